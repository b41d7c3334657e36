/*
 * Shows the watched folders and their log, and passes what the user does to a
 * WatchFolderController that holds the state. A click, button or box calls the controller, and its
 * signals bring the list and the log view up to date. The list rows are painted here by hand from
 * the controller's WatchFolder vector, with the row number as the index into it, and the click
 * zones go with that painting. Closing has three outcomes, decided in Event_CancelClose(): the
 * program is ending, the window merely hides while watching is on, or everything is closed and the
 * window deleted.
 */
#include "ui/tools/window_watch_folder.h"

#include "app/dialogs.h"
#include "app/image_assets.h"
#include "app/main_window_host.h"
#include "app/messages.h"
#include "app/shown_title.h"
#include "app/theme.h"
#include "app/ui_services.h"
#include "batch/program_end.h"
#include "controls/anchors.h"
#include "controls/menu_text.h"
#include "controls/owner_draw_list.h"
#include "platform/native_names.h"
#include "platform/user_folders.h"
#include "presets/builtin_presets.h"
#include "presets/user_presets.h"
#include "tools/watch_folder_presets.h"
#include "ui/aux/aux_window.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardPaths>

namespace kestrova {

namespace {

// Empty means the program's own services. It is read once, in the window's constructor, so a
// replacement must be set before the window is made.
std::function<WatchFolderServices()> g_makeServices;

constexpr int RowHeight = 40;
constexpr int EyeZoneRight = 22;
constexpr int ButtonInset = 65; // the button's left edge from the list's right edge

// A row of the preset menu: its pick, kept in the action's data.
QVariant pickData(const WatchPresetPick& pick)
{
    // Three strings in a fixed order that pickOf() relies on: the text, the user preset's file
    // name (empty for a built-in one), and "1" for a title or an empty string for a real preset.
    return QStringList{pick.text, pick.userFile, pick.title ? QStringLiteral("1") : QString()};
}

WatchPresetPick pickOf(const QAction* action)
{
    const QStringList data = action->data().toStringList();
    // An action that carries no data, such as the title of the user presets' submenu, yields an
    // empty list here and is read as a title, not as a preset.
    if (data.size() != 3)
        return {QString(), QString(), true};
    return {data.at(0), data.at(1), !data.at(2).isEmpty()};
}

void addPick(QMenu& menu, const WatchPresetPick& pick)
{
    // The caption goes through menuEntryText() and may differ from the preset's name, so the pick
    // is kept in the data and never read back from the caption.
    menu.addAction(menuEntryText(pick.text))->setData(pickData(pick));
}

// The user presets of the folders' menu: none while the per-user folder holds
// fewer than two entries.
std::vector<UserPresetEntry> menuUserPresets()
{
    const QDir folder(platform::userDataFolder());
    if (!folder.exists()
        || folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size() < 2)
        return {};
    return listUserPresets();
}

QFont textFont(int pixelSize)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

void WindowWatchFolderNew::setServicesForTesting(std::function<WatchFolderServices()> make)
{
    g_makeServices = std::move(make);
}

WindowWatchFolderNew::WindowWatchFolderNew() : SingleWindow(Qt::Window)
{
    // The controller takes its services at construction and keeps them for the life of the window.
    WatchFolderServices services = g_makeServices ? g_makeServices() : WatchFolderServices::program();
    m_controller = std::make_unique<WatchFolderController>(std::move(services));

    setObjectName(QStringLiteral("WindowWatchFolderNew"));
    setShownTitle(*this, QStringLiteral("Watch Folders"));
    // Closing this window must not count as closing the last one, which would make Qt end the
    // application, for example while the main window is hidden.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    resize(DesignWidth, DesignHeight);
    setMinimumSize(630, 400);
    setMaximumSize(32000, 32000);
    createControls();

    WatchFolderController& c = *m_controller;
    connect(&c, &WatchFolderController::foldersChanged, this, &WindowWatchFolderNew::refreshListBox);
    connect(&c, &WatchFolderController::logAppended, this, [this](const QString& text) {
        // The window goes with the program: its log is the controller's,
        // written at the end.
        if (programIsEnding())
            return;
        QScrollBar* bar = WatchFolderLog->verticalScrollBar();
        // Measured before the insertion, which raises the maximum. A reader who has scrolled up
        // stays there; a view at the end keeps following the log.
        const bool atEnd = bar->value() == bar->maximum();
        // A cursor of its own does the insertion, so a selection the user has made in the log is
        // not replaced by the new text.
        QTextCursor end(WatchFolderLog->document());
        end.movePosition(QTextCursor::End);
        end.insertText(platform::shownName(text));
        if (atEnd)
            bar->setValue(bar->maximum());
    });
    connect(&c, &WatchFolderController::logFrontDropped, this, [this](qsizetype chars) {
        if (programIsEnding())
            return;
        // The lines past those the log keeps go from the front; what is in
        // view stays where it is.
        QScrollBar* bar = WatchFolderLog->verticalScrollBar();
        const bool atEnd = bar->value() == bar->maximum();
        QTextCursor front(WatchFolderLog->document());
        // characterCount() includes the closing paragraph mark, so the last valid position is one
        // less: a log of "abc" counts 4 and allows position 3. The limit is applied before the
        // cast to int and keeps a larger count from giving an invalid position.
        front.setPosition(int(std::min<qsizetype>(chars, WatchFolderLog->document()->characterCount() - 1)),
                          QTextCursor::KeepAnchor);
        front.removeSelectedText();
        if (atEnd)
            bar->setValue(bar->maximum());
    });
    connect(&c, &WatchFolderController::logReplaced, this, &WindowWatchFolderNew::showLog);

    // Comes last: it opens the controller, and the controls and connections above must be ready
    // for the signals that may follow.
    Event_Open();
}

WindowWatchFolderNew::~WindowWatchFolderNew() = default;

void WindowWatchFolderNew::createControls()
{
    m_anchors = new Anchors(this);
    using E = Anchors::Edge;

    // One column and fixed row heights; the three callbacks set below do the clicking and
    // painting, and the painter places its texts by hand within RowHeight.
    ListboxWatchFolders = new OwnerDrawList(1, QStringLiteral("*"), RowHeight, this);
    ListboxWatchFolders->setObjectName(QStringLiteral("ListboxWatchFolders"));
    ListboxWatchFolders->setFrameShape(QFrame::NoFrame);
    ListboxWatchFolders->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ListboxWatchFolders->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListboxWatchFolders->setSelectionMode(QAbstractItemView::SingleSelection);
    ListboxWatchFolders->onCellClick = [this](int row, int column, int x, int y) {
        return ListboxWatchFolders_CellClick(row, column, x, y);
    };
    ListboxWatchFolders->onCellTextPaint = [this](QPainter& g, int row, int column, int, int) {
        return ListboxWatchFolders_CellTextPaint(g, row, column);
    };
    ListboxWatchFolders->onCellBackgroundPaint = [this](QPainter& g, int row, int column) {
        return ListboxWatchFolders_CellBackgroundPaint(g, row, column);
    };
    aux::place(*m_anchors, ListboxWatchFolders, 0, 0, 678, 192, E::Left | E::Top | E::Right);

    const auto button = [this](const char* name, const QString& caption) {
        QPushButton* made = aux::makeButton(this, QLatin1String(name), caption);
        made->setFont(aux::systemFont(12));
        return made;
    };
    AddFolderButton = button("AddFolderButton", QStringLiteral("Add Folder"));
    aux::place(*m_anchors, AddFolderButton, 13, 197, 90, 20, E::Left | E::Top);
    connect(AddFolderButton, &QPushButton::clicked, this, &WindowWatchFolderNew::AddFolderButton_Action);
    RemoveFolderButton = button("RemoveFolderButton", QStringLiteral("Remove Folder"));
    aux::place(*m_anchors, RemoveFolderButton, 110, 197, 95, 20, E::Left | E::Top);
    connect(RemoveFolderButton, &QPushButton::clicked, this, &WindowWatchFolderNew::RemoveFolderButton_Action);

    const auto box = [this](const char* name, const QString& caption) {
        auto* made = new QCheckBox(caption, this);
        made->setObjectName(QLatin1String(name));
        made->setFont(aux::systemFont(11));
        return made;
    };
    CheckBoxEnableWatchFolder = box("CheckBoxEnableWatchFolder", QStringLiteral("Enable Watch Folder"));
    aux::place(*m_anchors, CheckBoxEnableWatchFolder, 20, 229, 239, 20, E::Left | E::Top);
    connect(CheckBoxEnableWatchFolder, &QCheckBox::toggled, this,
            &WindowWatchFolderNew::CheckBoxEnableWatchFolder_Action);
    HideMainWindowCheckBox = box("HideMainWindowCheckBox", QStringLiteral("Hide Kestrova window"));
    aux::place(*m_anchors, HideMainWindowCheckBox, 20, 250, 239, 20, E::Left | E::Top);
    connect(HideMainWindowCheckBox, &QCheckBox::toggled, this, &WindowWatchFolderNew::HideMainWindowCheckBox_Action);
    AlwaysOnTopCheckBox = box("AlwaysOnTopCheckBox", QStringLiteral("Keep Window always on top."));
    aux::place(*m_anchors, AlwaysOnTopCheckBox, 353, 250, 180, 20, E::Left | E::Top);
    connect(AlwaysOnTopCheckBox, &QCheckBox::toggled, this, &WindowWatchFolderNew::AlwaysOnTopCheckBox_Action);

    ClearLogButton = button("ClearLogButton", QStringLiteral("Clear Log"));
    aux::place(*m_anchors, ClearLogButton, 588, 259, 80, 22, E::Right | E::Top);
    connect(ClearLogButton, &QPushButton::clicked, this, &WindowWatchFolderNew::ClearLogButton_Action);

    // The log is the controller's text, shown: nothing reads it back.
    WatchFolderLog = aux::makeTextArea(this, QStringLiteral("WatchFolderLog"), true, 0);
    // With undo on, the document would record each line added or dropped and keep text that has
    // already left the log.
    WatchFolderLog->setUndoRedoEnabled(false);
    // The log alone is anchored to the bottom as well, so all extra height of the window goes to
    // it, while the list grows in width only.
    aux::place(*m_anchors, WatchFolderLog, 0, 293, 678, 185, E::Left | E::Top | E::Right | E::Bottom);

    aux::setTabChain({ListboxWatchFolders, AddFolderButton, RemoveFolderButton, CheckBoxEnableWatchFolder,
                      HideMainWindowCheckBox, AlwaysOnTopCheckBox, ClearLogButton, WatchFolderLog});
}

void WindowWatchFolderNew::showLog()
{
    // A file name's bytes that are not UTF-8 read as Latin-1.
    WatchFolderLog->setPlainText(platform::shownName(m_controller->log()));
    // Unlike an appended line, a replaced log puts the view at its end wherever it was scrolled
    // before.
    WatchFolderLog->moveCursor(QTextCursor::End);
}

// ---------------------------------------------------------------- window events

void WindowWatchFolderNew::Event_Open()
{
    // The light appearance has a white window; the dark one the desktop's.
    applySecondaryWindowBackground(this);
    m_controller->open();
}

// Returns true when the window is to stay alive and the close event must be refused. The order of
// the tests matters: a program that is ending saves and lets go even with watching enabled, which
// would otherwise hide the window and refuse the close.
bool WindowWatchFolderNew::Event_CancelClose(bool appQuitting)
{
    // The program ending is never held up here; the files whose items the
    // user took away stay done for the next start.
    if (appQuitting) {
        m_controller->noteItemsTheUserDropped();
        m_controller->saveAtProgramEnd();
        return false;
    }
    // Watching goes on behind a hidden window, so neither the controller nor the window may be
    // taken down here.
    if (CheckBoxEnableWatchFolder->isChecked()) {
        hide();
        return true;
    }
    // The box that brings the main window back goes away with this window, so a hidden main window
    // is shown first.
    if (HideMainWindowCheckBox->isChecked()) {
        if (QWidget* main = mainWindowHost().window())
            main->show();
    }
    m_controller->closeAll();
    WatchFoldersLoaded = false;
    // The next use makes a new window, which loads the folders again.
    deleteLater();
    return false;
}

void WindowWatchFolderNew::closeEvent(QCloseEvent* event)
{
    // The title bar's close button closes spontaneously; the program's own
    // close requests (the application quitting) are not spontaneous.
    if (Event_CancelClose(!event->spontaneous()))
        event->ignore();
    else
        event->accept();
}

// ---------------------------------------------------------------- the folder list

void WindowWatchFolderNew::refreshListBox()
{
    // Read before the rows are deleted, since the selection goes with them; -1 stands for none.
    const int selected = [this] {
        for (int row = 0; row < ListboxWatchFolders->rowCount(); ++row) {
            if (ListboxWatchFolders->isSelected(row))
                return row;
        }
        return -1;
    }();
    // A different count means a folder was added or removed, and the old row number may now belong
    // to another folder. With row 2 of 5 selected and row 0 removed, 5 is compared with 4 and
    // nothing is selected again.
    const bool sameRows = ListboxWatchFolders->rowCount() == int(m_controller->WatchFolder.size());
    ListboxWatchFolders->deleteAllRows();
    // The row's own text is just the last part of the path; the painter below takes the full path
    // from the controller.
    for (const auto& folder : m_controller->WatchFolder)
        ListboxWatchFolders->addRow(QDir(folder->volumetoWatch).dirName());
    // A change of a folder's preset or mark keeps the selection.
    if (sameRows && selected >= 0)
        ListboxWatchFolders->selectRow(selected);
    ListboxWatchFolders->invalidateAll();
}

bool WindowWatchFolderNew::ListboxWatchFolders_CellClick(int row, int, int x, int)
{
    // x runs from the left of the list. On a viewport 678 wide, 1 to 22 switches the folder on or
    // off and 614 to 677 opens the preset menu; the painted button covers 613 to 668, so the strip
    // to its right reacts too.
    const int width = ListboxWatchFolders->viewport()->width();
    if (x >= 1 && x <= EyeZoneRight)
        m_controller->toggleFolder(row);
    if (x > width - ButtonInset && x < width)
        selectPreset(row);
    return false;
}

bool WindowWatchFolderNew::ListboxWatchFolders_CellBackgroundPaint(QPainter& g, int, int)
{
    g.fillRect(QRect(QPoint(0, 0), ListboxWatchFolders->paintingCellSize()), ListBackgroundColor);
    return true;
}

bool WindowWatchFolderNew::ListboxWatchFolders_CellTextPaint(QPainter& g, int row, int column)
{
    if (column != 0)
        return true;
    const int width = ListboxWatchFolders->paintingCellSize().width();
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::TextAntialiasing);
    const std::vector<std::unique_ptr<WatchFolderItem>>& folders = m_controller->WatchFolder;
    // Guards the index into the vector: a row with no folder behind it gets the button and no
    // texts or eye.
    if (row >= 0 && size_t(row) < folders.size()) {
        const WatchFolderItem& folder = *folders[size_t(row)];
        g.setPen(ThemeTextColor);
        g.setFont(ListboxWatchFolders->font());
        g.drawText(36, 14, QDir::toNativeSeparators(folder.volumetoWatch));
        g.setFont(textFont(11));
        // What waits is told on the folder's row, as in the log.
        QString held;
        // A folder whose own listing is held comes first. The second text is for one that is
        // listed but whose files have to wait; otherwise nothing is added to the preset's name.
        if (folder.listingHeld())
            held = QStringLiteral("  (does not answer: watched once it answers)");
        else if (m_controller->folderDoesNotAnswer(folder.volumetoWatch))
            held = QStringLiteral("  (does not answer: its files wait)");
        g.drawText(36, 30, QStringLiteral("Encode to ") + folder.WatchFolderPreset + held);
        // Only the eye is drawn at this opacity; it is set back to 1 before the button.
        g.setOpacity(0.7);
        const PictureRef eye = folder.WatchFolderisEnable ? ImageAssets::eye25y() : ImageAssets::eye25();
        if (eye)
            eye->draw(g, QPointF(2, 5));
    }
    // The button is light grey in both appearances and drawn whole, its
    // caption dark where the theme's text is light (the dark appearance's):
    // see-through, or light on it, the caption would not read on a dark list.
    g.setOpacity(1);
    QPainterPath button;
    button.addRoundedRect(QRectF(width - ButtonInset, 10, 55, 18), 2.5, 2.5);
    g.fillPath(button, QColor(0xC0, 0xC0, 0xC0));
    g.setFont(textFont(10));
    // qGray() runs from 0 to 255: white text gives 255 and takes the list's background colour for
    // the caption, black text gives 0 and is used as it is.
    g.setPen(qGray(ThemeTextColor.rgb()) > 128 ? ListBackgroundColor : ThemeTextColor);
    g.drawText(width - 61, 23, QStringLiteral("Set Preset"));
    return true;
}

// Builds the menu anew for each opening and returns without waiting for a choice. The returned
// menu deletes itself once closed, so a caller must not keep the pointer; a row outside the list
// gives null.
QMenu* WindowWatchFolderNew::selectPreset(int row)
{
    if (row < 0 || size_t(row) >= m_controller->WatchFolder.size())
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const std::vector<WatchPresetSubmenu>& builtin = watchFolderPresetMenu();
    for (size_t i = 0; i < builtin.size(); ++i) {
        QMenu* submenu = menu->addMenu(menuEntryText(builtin[i].title));
        // The submenu's own entry is marked as a title, so it cannot be taken for a preset if it
        // is ever reported as chosen.
        submenu->menuAction()->setData(pickData({builtin[i].title, QString(), true}));
        for (const QString& entry : builtin[i].entries) {
            addPick(*submenu, {entry, QString(), false});
            // As the item's preset menu: a preset this ffmpeg cannot encode
            // is offered turned off.
            if (!missingEncoderOfPresetEntry(entry).isEmpty())
                submenu->actions().back()->setEnabled(false);
        }
        // Separators follow the first submenu and the last: with five submenus, after the first
        // and the fifth, the latter setting off the user presets. A single submenu gets one
        // separator.
        if (i == 0 || i + 1 == builtin.size())
            menu->addSeparator();
    }
    // The user presets, read afresh. With none, "User Presets" is a row of
    // its own, which chosen changes nothing.
    const QString usersTitle = QString::fromLatin1(UserPresetsTitle);
    const std::vector<UserPresetEntry> users = menuUserPresets();
    if (users.empty()) {
        addPick(*menu, {usersTitle, QString(), true});
    } else {
        QMenu* submenu = menu->addMenu(usersTitle);
        for (const UserPresetEntry& user : users)
            addPick(*submenu, {user.name, user.fileName, false});
    }

    // The folder by its handle: rows may change while the menu is open.
    const WatchFolderItem* folder = m_controller->WatchFolder[size_t(row)].get();
    // QMenu reports choices made in its submenus through the top menu's signal too, so this one
    // connection serves them all.
    connect(menu, &QMenu::triggered, this, [this, folder](QAction* action) {
        const auto& folders = m_controller->WatchFolder;
        // The row is looked up again at the time of the choice. If folder 0 was removed meanwhile,
        // the one opened at row 2 is found at 1; if the folder itself is gone, no row matches and
        // the choice is dropped.
        for (size_t i = 0; i < folders.size(); ++i) {
            if (folders[i].get() == folder) {
                m_controller->choosePreset(int(i), pickOf(action));
                return;
            }
        }
    });
    // popup() returns at once, unlike exec(), so the watching and the rest of the program run on
    // while the menu is open.
    menu->popup(QCursor::pos());
    return menu;
}

// ---------------------------------------------------------------- buttons and boxes

void WindowWatchFolderNew::AddFolderButton_Action()
{
    // The answer may come after this window has been closed and deleted; the guarded pointer is
    // then null and the answer is ignored. An empty folder name changes nothing either.
    QPointer<WindowWatchFolderNew> self(this);
    dialogs().askFolder(this, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                        QStringLiteral("Select Directory to watch"), QStringLiteral("Select Folder"),
                        [self](const QString& folder) {
                            if (self && !folder.isEmpty())
                                self->m_controller->addFolder(folder);
                        });
}

void WindowWatchFolderNew::RemoveFolderButton_Action()
{
    // The first selected row, as the list allows a single selection; with none, -1 is what the
    // controller receives.
    int selected = -1;
    for (int row = 0; row < ListboxWatchFolders->rowCount() && selected < 0; ++row) {
        if (ListboxWatchFolders->isSelected(row))
            selected = row;
    }
    m_controller->removeFolder(selected);
}

void WindowWatchFolderNew::ClearLogButton_Action()
{
    // The text area is left alone here; it changes through the controller's log signals, so the
    // two cannot be cleared separately.
    m_controller->clearLog();
}

void WindowWatchFolderNew::CheckBoxEnableWatchFolder_Action()
{
    const bool checked = CheckBoxEnableWatchFolder->isChecked();
    // setEnabled() answers with the state that holds afterwards, so a value other than the one
    // asked for means a refusal.
    if (m_controller->setEnabled(checked) != checked) {
        // Refused: the box is cleared again, and clearing it does nothing.
        const QSignalBlocker blocker(CheckBoxEnableWatchFolder);
        CheckBoxEnableWatchFolder->setChecked(false);
        return;
    }
    // Once watching is off a hidden main window comes back, though its box stays ticked; ticking
    // it anew is not needed for Event_CancelClose() to show the window again.
    if (!checked && HideMainWindowCheckBox->isChecked()) {
        if (QWidget* main = mainWindowHost().window())
            main->show();
    }
}

void WindowWatchFolderNew::HideMainWindowCheckBox_Action()
{
    // Without a main window the box has nothing to act on and just keeps its tick.
    QWidget* main = mainWindowHost().window();
    if (!main)
        return;
    // Hidden, not closed: the batch and its jobs go on.
    if (HideMainWindowCheckBox->isChecked())
        main->hide();
    else
        main->show();
}

void WindowWatchFolderNew::AlwaysOnTopCheckBox_Action()
{
    // The window keeps its place and size; only its stacking changes.
    const QRect frame = geometry();
    const bool shown = isVisible();
    // Changing a window flag makes Qt hide the window and may set it up anew, which is why its
    // geometry and visibility are noted beforehand. It is shown again only if it was visible, so a
    // hidden window does not appear through this.
    setWindowFlag(Qt::WindowStaysOnTopHint, AlwaysOnTopCheckBox->isChecked());
    setGeometry(frame);
    if (shown)
        show();
}

} // namespace kestrova
