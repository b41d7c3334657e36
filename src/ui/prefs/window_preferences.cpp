/*
 * Builds the options window, ties its controls to prefs(), and handles the destination folder and
 * the user presets in steps of their own. instance() makes the window once: the constructor places
 * the controls, the opening steps add rows, bindToPreferences() connects the controls and
 * showPreferenceValues() fills them, in that order. From then on a changed control writes to
 * prefs() and the settings are saved a moment later; m_showingValues keeps the window's own
 * filling from being stored. A new destination is looked at beside the window, and only the answer
 * to the latest request is used. Closing hides the window unless the program is quitting.
 */
#include "ui/prefs/window_preferences.h"

#include "app/appearance.h"
#include "app/dialogs.h"
#include "app/fonts.h"
#include "app/main_window_host.h"
#include "app/messages.h"
#include "app/shown_title.h"
#include "app/theme.h"
#include "batch/batch_list.h"
#include "batch/file_helpers.h"
#include "controls/list_box.h"
#include "controls/page_panel.h"
#include "platform/checked_read.h"
#include "platform/path_look.h"
#include "platform/user_folders.h"
#include "prefs/preferences.h"
#include "prefs/prefs_host.h"
#include "prefs/settings_file.h"
#include "prefs/user_preset_menu.h"
#include "prefs/working_folders.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QScreen>

namespace kestrova {

// ---------------------------------------------------------------- TabLabel

void TabLabel::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // The press is recorded only when the handler returns true. With no handler, or with false,
    // the press goes on to QLabel and the release that follows does not call onMouseUp.
    m_pressed = onMouseDown && onMouseDown(p.x(), p.y());
    if (m_pressed)
        event->accept();
    else
        QLabel::mousePressEvent(event);
}

void TabLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (m_pressed && onMouseUp) {
        // Cleared before the call, so a handler that runs an event loop of its own finds no press
        // still pending. One accepted press gives at most one onMouseUp.
        m_pressed = false;
        onMouseUp(p.x(), p.y());
        event->accept();
        return;
    }
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------- form helpers

namespace {

// Set on first use by instance(). The window has no parent widget that would delete it, so this
// pointer is what keeps hold of it; the destructor clears it, after which instance() would build a
// new window.
WindowPreferences* s_instance = nullptr;

// The pages begin below the tab labels; the form gives every place in
// window coordinates.
constexpr int kPageTop = 27;
// The size that the form's "default" stands for.
constexpr int kDefaultFontSize = 13;
// The form's controls use the system font.
QFont controlFont(int pixelSize)
{
    return designFont(QStringLiteral("System"), pixelSize);
}

// Room taken by a check box's indicator.
constexpr int kCheckIndicatorWidth = 24;

void placeOnPage(QWidget* control, int left, int top, int width, int height)
{
    // Pages sit in the panel, which starts 27 pixels down the window, so a control's top on its
    // page is that much less: the Destination Folder button, given at 40, lies at 13. The left
    // edge needs no shift because the panel starts at 0.
    control->setGeometry(left, top - kPageTop, width, height);
}

Label* pageLabel(QWidget* page, const QString& text, int left, int top, int width, int height, int size)
{
    auto* label = new Label(text, page);
    label->setFont(fitFont(controlFont(size), text, width));
    // Right alignment makes a caption end close to its control: "Preview Player" starts at 136, is
    // 102 wide and so ends at 238, 12 pixels before its popup at 250.
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setAttribute(Qt::WA_TranslucentBackground);
    placeOnPage(label, left, top, width, height);
    return label;
}

CheckBox* checkBox(QWidget* page, const QString& caption, bool checked, int left, int top, int width, int height)
{
    auto* box = new CheckBox(caption, page);
    // The caption gets only the width that the indicator leaves: the "Prefix" box is 68 wide, so
    // its text is fitted into 44.
    box->setFont(fitFont(controlFont(14), caption, width - kCheckIndicatorWidth));
    box->setValue(checked); // before any handler is connected
    placeOnPage(box, left, top, width, height);
    return box;
}

PopupMenu* popupMenu(QWidget* page, const QStringList& rows, int selected, int left, int top, int width, int height)
{
    auto* popup = new PopupMenu(page);
    popup->setFont(controlFont(14));
    // Rows go in before the selection, since an index needs its row to be there. No handler is
    // connected yet, so this first selection stores nothing in prefs().
    popup->addRows(rows);
    popup->setSelectedRowIndex(selected);
    placeOnPage(popup, left, top, width, height);
    return popup;
}

ComboBox* comboBox(QWidget* page, const QStringList& rows, int left, int top, int width, int height)
{
    auto* combo = new ComboBox(page);
    combo->setFont(controlFont(kDefaultFontSize));
    combo->addRows(rows);
    combo->setSelectedRowIndex(0);
    combo->setCompleter(nullptr); // typed text is not completed
    placeOnPage(combo, left, top, width, height);
    return combo;
}

TextField* textField(QWidget* page, const QString& text, int left, int top, int width, int height, int size)
{
    auto* field = new TextField(page);
    field->setFont(controlFont(size));
    field->setText(text);
    placeOnPage(field, left, top, width, height);
    return field;
}

// A field that takes up to seven digits.
void digitsOnly(TextField* field, const QString& placeholder)
{
    // The pattern also accepts an empty field, which then shows the placeholder; the largest entry
    // is 9999999. The validator is a child of the field and is deleted with it.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), field));
    field->setPlaceholderText(placeholder);
}

QFrame* separator(QWidget* page, int left, int top, int width, int height)
{
    auto* line = new QFrame(page);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    placeOnPage(line, left, top, width, height);
    return line;
}

PushButton* pushButton(QWidget* page, const QString& caption, int left, int top, int width, int height, int size)
{
    auto* button = new PushButton(caption, page);
    // The caption is fitted into 12 pixels less than the button's width, which leaves room for the
    // button's edges.
    button->setFont(fitFont(controlFont(size), caption, width - 12));
    placeOnPage(button, left, top, width, height);
    return button;
}

TabLabel* tabLabel(QWidget* window, const QString& text, int left, int width)
{
    auto* label = new TabLabel(text, window);
    QFont font = controlFont(16);
    font.setBold(true);
    label->setFont(fitFont(font, text, width));
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    // Placed in window coordinates and not through placeOnPage(): the labels are children of the
    // window, so they stay in view whichever page is selected. They end at 22, above the panel's
    // start at 27.
    label->setGeometry(left, 2, width, 20);
    return label;
}

void plainOrWarningNotice(QWidget* parent, bool warning, const QString& text)
{
    if (warning) {
        dialogs().warning(parent, text);
        return;
    }
    // The first sentence as the message, the rest below it.
    const qsizetype split = text.indexOf(QStringLiteral("\n\n"));
    // For "Done.", a blank line and "Restart.", the break is found at 5: left(5) gives "Done." and
    // mid(7) gives "Restart.", so both line breaks drop out. Only the first blank line splits; a
    // text without one is shown whole as the message.
    if (split < 0)
        showMessageBox(text, QString(), parent);
    else
        showMessageBox(text.left(split), text.mid(split + 2), parent);
}

} // namespace

// ---------------------------------------------------------------- instance

WindowPreferences& WindowPreferences::instance()
{
    if (!s_instance) {
        // The pointer is set before the opening steps run, so code reached from them that asks for
        // instance() gets this window and does not start a second one.
        s_instance = new WindowPreferences();
        // The opening steps, with every control in place.
        s_instance->PrefPreviewPlayer_Open();
        // Rows must come before values: a stored core choice of row 5 needs that row in the popup,
        // which the constructor fills with two at most. Binding must come before
        // showPreferenceValues(), because that runs the setters which the binding registers.
        s_instance->Event_Open();
        s_instance->bindToPreferences();
        s_instance->showPreferenceValues();
    }
    return *s_instance;
}

// Reaches the window without building it; the result is null until instance() has run, so callers
// have to check it.
WindowPreferences* WindowPreferences::existing()
{
    return s_instance;
}

void WindowPreferences::destroyInstanceForTesting()
{
    // Deleting a null pointer does nothing, so this may also be called when no window was made.
    delete s_instance;
    s_instance = nullptr;
}

WindowPreferences::~WindowPreferences()
{
    // Covers a window that is deleted by another route than destroyInstanceForTesting(), so that
    // existing() does not hand out a dead pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

WindowPreferences::WindowPreferences() : QWidget(nullptr)
{
    Layout();
    CreateControls();

    // The folder dialog, the permission test and the notices go through replaceable functions. An
    // empty chooseDestinationFolder counts as a cancelled dialog and an empty isFolderWritable as
    // no permission, but showNotice is called without a check and must stay set.
    chooseDestinationFolder = [this] {
        return dialogs().chooseFolder(this, QStringLiteral("Destination Directory"), defaultOutputFolderPath());
    };
    isFolderWritable = [](const QString& folder) { return QFileInfo(folder).isWritable(); };
    showNotice = [this](bool warning, const QString& text) { plainOrWarningNotice(this, warning, text); };
}

void WindowPreferences::Layout()
{
    setShownTitle(*this, QStringLiteral("Options"));
    // CustomizeWindowHint turns off the default title bar buttons, so only the title and the close
    // button are asked for; the window has a fixed size and needs no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(550, 600);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 255, 255));
    setPalette(p);
    // Centres the window on the primary screen: at 1920 x 1080 with its origin at 0,0 it goes to
    // 685,240. The screen's origin is added because it need not be zero with several screens. With
    // no screen the position is left to the window system.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void WindowPreferences::CreateControls()
{
    createPagePanel();
    createPageControls();
}

void WindowPreferences::createPagePanel()
{
    PagePanelPreferences = new PagePanel(4, this);
    // The panel takes what the tab strip leaves of the window's height: 600 - 27 = 573. A change
    // of kPageTop or of the fixed size has to be carried over here.
    PagePanelPreferences->setGeometry(0, kPageTop, 550, 573);
    PagePanelPreferences->setSelectedPanelIndex(GeneralPage);
    QWidget* general = PagePanelPreferences->page(GeneralPage);
    QWidget* convert = PagePanelPreferences->page(ConvertPage);

    ResetSettingsButton = pushButton(general, QStringLiteral("Reset Settings"), 151, 434, 251, 24, kDefaultFontSize);
    // Starts with the first row alone; PrefPreviewPlayer_Open() appends the others once they are
    // known. value(0) gives an empty string instead of failing when the list has no rows.
    PrefPreviewPlayer = popupMenu(general, {PrefPreviewPlayerRows().value(0)}, 0, 250, 379, 260, 22);
    PreviewPlayerLabel = pageLabel(general, QStringLiteral("Preview Player"), 136, 381, 102, 21, 14);
    PrefAnalyzeduration = textField(general, QStringLiteral("100"), 430, 329, 80, 22, kDefaultFontSize);
    digitsOnly(PrefAnalyzeduration, QStringLiteral("Default is 100"));
    AnalyzeDurationLabel = pageLabel(general, QStringLiteral("Analyze Duration"), 323, 329, 100, 20, kDefaultFontSize);
    PrefProbeSize = textField(general, QStringLiteral("50"), 136, 329, 80, 22, kDefaultFontSize);
    digitsOnly(PrefProbeSize, QStringLiteral("Default is 50"));
    ProbeSizeLabel = pageLabel(general, QStringLiteral("Probe Size"), 62, 329, 67, 20, kDefaultFontSize);
    PrefShowPassthruWizard =
        checkBox(general, QStringLiteral("Use PassThru Wizard when adding files"), true, 29, 268, 270, 20);
    PrefHideVideoThumbnail = checkBox(general, QStringLiteral("Hide Video Thumbnail"), false, 29, 238, 170, 20);
    PrefStartEncodingAfterAddingFiles =
        checkBox(general, QStringLiteral("Start Encoding after adding files"), false, 29, 208, 230, 20);
    PrefEditMessageMetadataRotate =
        checkBox(general, QStringLiteral("Show Message when Metadata Rotation is detected"), true, 29, 178, 359, 20);
    PrefSCloseSettingsWindowWhenConverting =
        checkBox(general, QStringLiteral("Close Settings window when starting encoding"), true, 29, 148, 321, 20);
    GeneralOptionsSeparator = separator(general, 20, 121, 510, 21);
    // The processor rows are added when the window opens.
    PrefCoreSelecting = popupMenu(general, PrefCoreSelectingRows().mid(0, 2), 0, 250, 86, 260, 22);
    CPUCoresLabel = pageLabel(general, QStringLiteral("CPU Cores to use"), 119, 87, 119, 21, 14);
    PrefMaxBatchThreads = popupMenu(general, PrefMaxBatchThreadsRows(), 0, 250, 47, 260, 22);
    MaxBatchThreadsLabel = pageLabel(general, QStringLiteral("Max. batch threads"), 107, 48, 131, 21, 14);

    // Its longest row ("Ask to Add as Soft or Hard burning subtitles") shows
    // whole: the popup runs on to the page's right margin, its font a little
    // smaller where that is not enough.
    PrefSubsAutoAdding = popupMenu(convert, PrefSubsAutoAddingRows(), 1, 250, 527, 288, 22);
    PrefSubsAutoAdding->fitFontToRows();
    RelatedSubtitlesLabel = pageLabel(convert, QStringLiteral("Related Subtitle Files"), 100, 528, 138, 21, 14);
    PrefSubsCharsetEncoding = popupMenu(convert, PrefSubsCharsetEncodingRows(), 1, 250, 490, 260, 22);
    SubsCharsetLabel = pageLabel(convert, QStringLiteral("Default Subs Charset Encoding"), 30, 491, 208, 21, 14);
    SubtitleDefaultsSeparator = separator(convert, 11, 469, 527, 15);
    PrefShowNotification = checkBox(convert, QStringLiteral("Show Notification"), false, 250, 448, 145, 20);
    PrefSendtoTrash = checkBox(convert, QStringLiteral("Send Source File to the Trash"), false, 250, 423, 211, 20);
    PrefAfterFinished = popupMenu(convert, PrefAfterFinishedRows(), 1, 250, 389, 260, 22);
    WhenFinishedLabel = pageLabel(convert, QStringLiteral("When Finished"), 140, 390, 98, 21, 14);
    WhenFinishedSeparator = separator(convert, 11, 369, 527, 15);
    PrefEditCommandLine =
        checkBox(convert, QStringLiteral("Enable FFmpeg commandline editing"), false, 20, 341, 262, 20);
    CommandLineSeparator = separator(convert, 11, 323, 527, 15);
}

void WindowPreferences::createPageControls()
{
    QWidget* general = PagePanelPreferences->page(GeneralPage);
    QWidget* convert = PagePanelPreferences->page(ConvertPage);
    QWidget* latest = PagePanelPreferences->page(LatestVersionPage);
    QWidget* presets = PagePanelPreferences->page(PresetManagerPage);

    PrefSuffixText = comboBox(convert, prefPrefixTextRows(), 360, 293, 150, 20);
    PrefSuffix = checkBox(convert, QStringLiteral("Suffix"), false, 279, 294, 69, 20);
    PrefPrefixText = comboBox(convert, prefPrefixTextRows(), 100, 293, 150, 20);
    PrefPrefix = checkBox(convert, QStringLiteral("Prefix"), false, 20, 294, 68, 20);
    PrefKeepDate = checkBox(convert, QStringLiteral("Keep Original Creation/Modified Date from source file"), false, 20,
                            262, 375, 20);
    PrefDeleteTargetFileafterError =
        checkBox(convert, QStringLiteral("Delete target file after FFmpeg error"), true, 20, 230, 262, 20);
    PrefDeleteTargetFile =
        checkBox(convert, QStringLiteral("Delete target file after quitting converting"), true, 20, 199, 289, 20);
    PrefOverwriteFiles = checkBox(convert, QStringLiteral("Always overwrite files"), false, 20, 168, 166, 20);
    PrefSubFolderName = textField(convert, QString(), 321, 135, 217, 22, kDefaultFontSize);
    SubFolderNameLabel = pageLabel(convert, QStringLiteral("Subfolder name"), 198, 136, 111, 21, 14);
    PrefUseSubFolder = checkBox(convert, QStringLiteral("Convert to sub folder"), false, 20, 137, 166, 20);
    PrefOutputFolderSameAsSource =
        checkBox(convert, QStringLiteral("Destination folder is same as source"), false, 20, 105, 262, 20);
    PrefAskForFileName =
        checkBox(convert, QStringLiteral("Always request for destination filename"), false, 20, 75, 277, 20);
    PrefOutputFolder = textField(convert, QString(), 176, 41, 362, 22, 14);
    DestinationFolderButton = pushButton(convert, QStringLiteral("Destination Folder"), 11, 40, 153, 24, 14);
    CheckLatestFFmpegButton = pushButton(latest, QStringLiteral("Check For Latest FFmpeg"), 165, 508, 209, 25, 14);
    CheckLatestFFmpegButton->setVisible(false);
    RemovePresetButton = pushButton(presets, QStringLiteral("Remove Preset"), 406, 564, 129, 24, 14);
    OpenPresetFolderButton = pushButton(presets, QStringLiteral("Open Preset Folder"), 15, 564, 143, 24, 14);

    UserPresetList = new ListBox(2, QStringLiteral("*,0"), 24, presets);
    UserPresetList->setFont(controlFont(11));
    UserPresetList->setHorizontalHeaderLabels({QStringLiteral("User Preset"), QString()});
    UserPresetList->horizontalHeader()->show();
    UserPresetList->setSelectionMode(QAbstractItemView::SingleSelection);
    UserPresetList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    placeOnPage(UserPresetList, 0, 27, 549, 519);
    // Column 0 is painted here and gets true; the other column returns false. The rectangle starts
    // at 4 and is 8 narrower than the column, which leaves 4 pixels free on both sides. Without a
    // valid theme colour the window palette's text colour is used.
    UserPresetList->onCellTextPaint = [this](QPainter& g, int row, int column, int, int) {
        if (column != 0)
            return false;
        const QColor color = ThemeTextColor.isValid() ? ThemeTextColor : palette().color(QPalette::Text);
        g.setPen(color);
        g.setFont(UserPresetList->font());
        g.drawText(QRect(4, 0, UserPresetList->columnWidth(0) - 8, UserPresetList->rowHeight(row)),
                   Qt::AlignVCenter | Qt::AlignLeft, UserPresetList->cellText(row, 0));
        return true;
    };

    PreviewPlayerSeparator = separator(general, 20, 355, 510, 21);
    PrefOpenOptionWindow = checkBox(general, QStringLiteral("Show Edit window when adding Audio, Subtitle, Filter, .."),
                                    true, 29, 297, 389, 20);
    GeneralTab = tabLabel(this, QStringLiteral("General"), 10, 86);
    ConvertTab = tabLabel(this, QStringLiteral("Convert"), 108, 71);
    PresetManagerTab = tabLabel(this, QStringLiteral("Preset Manager"), 191, 134);

    // The handlers of the form; the option controls are bound to prefs()
    // once the window has opened.
    connect(ResetSettingsButton, &QPushButton::clicked, this, &WindowPreferences::ResetSettingsButton_Action);
    connect(PrefHideVideoThumbnail, &CheckBox::changed, this, &WindowPreferences::PrefHideVideoThumbnail_Action);
    connect(DestinationFolderButton, &QPushButton::clicked, this, &WindowPreferences::DestinationFolderButton_Action);
    connect(PrefOutputFolder, &QLineEdit::editingFinished, this, &WindowPreferences::PrefOutputFolder_EditingFinished);
    connect(CheckLatestFFmpegButton, &QPushButton::clicked, this, &WindowPreferences::CheckLatestFFmpegButton_Action);
    connect(RemovePresetButton, &QPushButton::clicked, this, &WindowPreferences::RemovePresetButton_Action);
    connect(OpenPresetFolderButton, &QPushButton::clicked, this, &WindowPreferences::OpenPresetFolderButton_Action);
    // The list and the tab labels take plain callbacks, not signals. They capture this, which
    // holds because these controls are children of the window and are deleted along with it.
    UserPresetList->onKeyDown = [this](const QString& key) { return UserPresetList_KeyDown(key); };
    UserPresetList->onCellBackgroundPaint = [this](QPainter& g, int row, int column) {
        return UserPresetList_CellBackgroundPaint(g, row, column);
    };
    GeneralTab->onMouseDown = [this](int x, int y) { return GeneralTab_MouseDown(x, y); };
    GeneralTab->onMouseUp = [this](int x, int y) { GeneralTab_MouseUp(x, y); };
    ConvertTab->onMouseDown = [this](int x, int y) { return ConvertTab_MouseDown(x, y); };
    ConvertTab->onMouseUp = [this](int x, int y) { ConvertTab_MouseUp(x, y); };
    PresetManagerTab->onMouseDown = [this](int x, int y) { return PresetManagerTab_MouseDown(x, y); };
    PresetManagerTab->onMouseUp = [this](int x, int y) { PresetManagerTab_MouseUp(x, y); };
}

// ---------------------------------------------------------------- binding

namespace {

// Stores a control's value into its preference; a new value is saved with
// the settings a moment later.
template <class T, class V>
void storePreference(T Preferences::*field, const V& value)
{
    // The value is turned into the preference's own type before it is compared, so a popup's int
    // row index is compared as qint64. An unchanged value ends here and asks for no save.
    T& stored = prefs().*field;
    if (stored == T(value))
        return;
    stored = T(value);
    saveSettingsSoon();
}

} // namespace

void WindowPreferences::bindControl(CheckBox* box, bool Preferences::*field)
{
    // A binding has two halves: this connection carries the box's value to prefs(), and the entry
    // in m_showValues carries it back. While values are being shown, a changed signal raised by
    // setValue() must not be taken for the user's choice, hence the flag.
    connect(box, &CheckBox::changed, this, [this, box, field] {
        if (!m_showingValues)
            storePreference(field, box->value());
    });
    m_showValues.push_back([box, field] { box->setValue(prefs().*field); });
}

void WindowPreferences::bindControl(PopupMenu* popup, qint64 Preferences::*field)
{
    connect(popup, &PopupMenu::changed, this, [this, popup, field] {
        // A popup with nothing selected has a negative index. That is not stored, so the
        // preference keeps the last real row.
        if (!m_showingValues && popup->selectedRowIndex() >= 0)
            storePreference(field, popup->selectedRowIndex());
    });
    m_showValues.push_back([popup, field] { popup->setSelectedRowIndex(int(prefs().*field)); });
}

// Shared by TextField and ComboBox, which only need changed, text() and setText() under these
// names and no common base class. The two bindControl() overloads below pass their control on to
// it.
template <class TextControl>
void WindowPreferences::bindText(TextControl* control, QString Preferences::*field)
{
    connect(control, &TextControl::changed, this, [this, control, field] {
        if (!m_showingValues)
            storePreference(field, control->text());
    });
    m_showValues.push_back([control, field] { control->setText(prefs().*field); });
}

void WindowPreferences::bindControl(TextField* field, QString Preferences::*member)
{
    bindText(field, member);
}

void WindowPreferences::bindControl(ComboBox* combo, QString Preferences::*member)
{
    bindText(combo, member);
}

// Every option control stores its value into prefs() when it changes,
// except while the window itself shows the values of prefs(). The controls
// carry the names of the preferences' rows.
void WindowPreferences::bindToPreferences()
{
// Each preference row in the included list expands to one bindControl() call, whose overload
// follows from the types of the control and the field; the other two row kinds expand to nothing.
// A preference row therefore needs a control member of the same name, or this does not compile.
// Call it once only: a second run would connect every control twice.
#define KESTROVA_PREFERENCE(Type, Name, ...) bindControl(Name, &Preferences::Name);
#define KESTROVA_FILE_SETTING(...)
#define KESTROVA_SETTINGS_GROUP(Group)
#include "prefs/preference_rows.inc"
#undef KESTROVA_FILE_SETTING
#undef KESTROVA_PREFERENCE
#undef KESTROVA_SETTINGS_GROUP
}

void WindowPreferences::showPreferenceValues()
{
    // A setter may lead back here while values are being shown. The nested call leaves at once;
    // otherwise it would clear m_showingValues at its end and let the rest of the outer loop store
    // into prefs().
    if (m_showingValues)
        return;
    m_showingValues = true;
    for (const auto& show : m_showValues)
        show();
    m_showingValues = false;
}

// ---------------------------------------------------------------- opening

void WindowPreferences::Event_Open()
{
    // The light appearance has a white window; the dark one keeps the
    // desktop's own background.
    if (isDarkAppearance()) {
        // Takes back the white palette that Layout() sets without asking for the appearance.
        setAutoFillBackground(false);
        setPalette(QPalette());
    } else {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(255, 255, 255));
        // The text colour is set together with the background, so that a desktop palette with
        // light text stays readable on white.
        p.setColor(QPalette::WindowText, QColor(0, 0, 0));
        setPalette(p);
    }
    // "Use k Cores" for k = 1 .. the processor count.
    const QStringList& rows = PrefCoreSelectingRows();
    // Counting starts at the rows already present: with two from the constructor, i begins at 2
    // and no row is added twice. Running this again adds nothing.
    for (qsizetype i = PrefCoreSelecting->rowCount(); i < rows.size(); ++i)
        PrefCoreSelecting->addRow(rows.at(i));
}

void WindowPreferences::PrefPreviewPlayer_Open()
{
    // "VLC Player" when a VLC player is installed (looked for on PATH,
    // beside the window): added once the look has answered.
    const bool known = previewPlayerRowsKnown();
    // Whether the rows were known is read before the call, because by the time the callback runs
    // they are known in either case. If they were known from the start, instance() shows the
    // values after this step and no extra pass is needed here.
    whenPreviewPlayerRowsKnown(this, [this, known] {
        const QStringList& rows = PrefPreviewPlayerRows();
        for (qsizetype i = PrefPreviewPlayer->rowCount(); i < rows.size(); ++i)
            PrefPreviewPlayer->addRow(rows.at(i));
        // Rows that came after the window was made: the choice shows again.
        if (!known)
            showPreferenceValues();
    });
}

// ---------------------------------------------------------------- actions

void WindowPreferences::ResetSettingsButton_Action()
{
    resetSettingsFile();
    showNotice(false, QStringLiteral("Kestrova settings are now reset.\n\nPlease Quit Kestrova and restart."));
    mainWindowHost().requestQuit();
}

void WindowPreferences::PrefHideVideoThumbnail_Action()
{
    // The batch list draws thumbnails only with the wide margin; it takes
    // the new layout at its next paint. (The settings reader reports the
    // margin itself; showing prefs() in the window reports nothing.)
    if (m_showingValues)
        return;
    // Reads the box and not prefs(): this slot is connected when the controls are made, before any
    // binding, and Qt runs slots in the order of connection, so the preference may still hold the
    // old value here.
    const bool hidden = PrefHideVideoThumbnail->value();
    prefsHost().batchListMarginChanged(hidden ? 32 : 158);
}

namespace {

QString destinationInUse()
{
    // Gives an empty string while no destination is set, so callers can compare and print it
    // without a null check.
    return workingFolders().OutputPath ? workingFolders().OutputPath->nativePath() : QString();
}

} // namespace

void WindowPreferences::useDestination(const QString& folder)
{
    // OutputPath is changed first, and the field and the preference both take their text from it.
    // All three then have the same spelling, and a later end of editing sees the field equal to
    // destinationInUse() and does nothing.
    workingFolders().OutputPath = makeFile(folder);
    PrefOutputFolder->setText(workingFolders().OutputPath->nativePath());
    prefs().PrefOutputFolder = workingFolders().OutputPath->nativePath();
    saveSettingsSoon();
    if (!BatchItems.isEmpty())
        showNotice(false,
                   QStringLiteral("The new destination directory will be used for newly added batch files.\n\n"
                                  "The current batch file(s) will use the previous destination directory."));
}

void WindowPreferences::lookAtDestination(const QString& folder, bool make,
                                          std::function<void(const DestinationLook& look)> then)
{
    // The folder may be on a mount that does not answer: it is looked at
    // (and made) beside the window, and the answer taken only while it is
    // still the last folder asked for. Past the look's bound the window
    // says so, without waiting; the destination stays until the answer.
    const quint64 asked = ++m_destinationAsked;
    ++m_destinationLooks;
    // The test is copied here so that the work beside the window uses its own copy and does not
    // touch the window's members.
    const std::function<bool(const QString&)> writable = isFolderWritable;
    platform::valueBeside<DestinationLook>(
        this, {folder},
        [folder, make, writable] {
            DestinationLook look;
            const QFileInfo info(folder);
            // A plain file is reported before anything else, so no folder is made at its path and
            // the caller can name the exact reason.
            look.isFile = info.exists() && !info.isDir();
            if (look.isFile)
                return look;
            // A missing folder is made only when the caller asks for it: a typed path passes true,
            // the folder dialog passes false. mkpath() also creates missing parents. The
            // permission is tested only once the folder is there.
            look.there = info.exists() || (make && QDir().mkpath(folder));
            look.writable = look.there && writable && writable(folder);
            return look;
        },
        [this, asked, then = std::move(then)](DestinationLook look) {
            // Counted down for an overtaken answer too, because m_destinationLooks counts looks
            // that are still running, not answers that were used.
            --m_destinationLooks;
            if (asked == m_destinationAsked)
                then(look);
        },
        [this, asked](const QString& heldOn) {
            // A request that has been overtaken stays silent, since its folder no longer matters
            // to the user.
            if (asked != m_destinationAsked)
                return;
            dialogs().passingMessage(
                this, QStringLiteral("Options"), platform::notAnsweringText(heldOn),
                QStringLiteral("The destination stays %1 until it answers.").arg(destinationInUse()));
        });
}

void WindowPreferences::DestinationFolderButton_Action()
{
    const QString folder = chooseDestinationFolder ? chooseDestinationFolder() : QString();
    if (folder.isEmpty())
        return;
    // Nothing is created for a folder picked in the dialog. If it has vanished since,
    // look.writable is false as well, because it depends on the folder being there, and the
    // permission notice is shown.
    lookAtDestination(folder, false, [this, folder](const DestinationLook& look) {
        if (!look.writable) {
            showNotice(true,
                       QDir::toNativeSeparators(folder) + QStringLiteral("\r\r")
                           + QStringLiteral("you do not have writting permission for this directory"));
            return;
        }
        useDestination(folder);
    });
}

void WindowPreferences::PrefOutputFolder_EditingFinished()
{
    const QString typed = PrefOutputFolder->text().trimmed();
    // Nothing is done while the window fills its own fields, while a notice or the taking of a
    // folder is under way, when the text already names the destination in use, or when this same
    // text is still being looked at.
    if (m_showingValues || m_takingDestination || typed == destinationInUse() || typed == m_destinationTyped)
        return;
    // Brings the text to one form before it is used: "/videos/old/../new/" becomes "/videos/new".
    const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(typed));
    // Holds its own copies of this and the typed text, since it is also called from the look's
    // answer, long after this method has returned.
    const auto refuse = [this, typed](const QString& reason) {
        // The notices take the focus away from the field, which ends its
        // editing once more.
        m_takingDestination = true;
        const auto done = qScopeGuard([this] { m_takingDestination = false; });
        showNotice(true,
                   QStringLiteral("The destination folder \"%1\" cannot be used: %2.\n\nThe destination "
                                  "stays %3.")
                       .arg(typed, reason, destinationInUse()));
        // Puts the field back to the destination that stays in force, so the next end of editing
        // finds it unchanged and does not repeat the refusal.
        PrefOutputFolder->setText(destinationInUse());
        prefs().PrefOutputFolder = destinationInUse();
    };
    // A relative path such as "videos" is refused, because its meaning would depend on the
    // program's current directory.
    if (typed.isEmpty() || !QDir::isAbsolutePath(folder))
        return refuse(QStringLiteral("it is not a full folder path"));
    // Asked once: the field's editing ends again as the focus leaves it.
    m_destinationTyped = typed;
    lookAtDestination(folder, true, [this, folder, typed, refuse](const DestinationLook& look) {
        // Cleared before the answer is judged, so that the same path can be typed and tried again
        // after a refusal.
        m_destinationTyped.clear();
        if (look.isFile)
            return refuse(QStringLiteral("it is a file, not a folder"));
        if (!look.there)
            return refuse(QStringLiteral("it does not exist and could not be made"));
        if (!look.writable)
            return refuse(QStringLiteral("you do not have writing permission for it"));
        // useDestination() may show a notice when batch files exist, and that takes the focus from
        // the field. The flag keeps the resulting end of editing from starting over, and the guard
        // resets it on every way out.
        m_takingDestination = true;
        const auto done = qScopeGuard([this] { m_takingDestination = false; });
        useDestination(folder);
    });
}

void WindowPreferences::CheckLatestFFmpegButton_Action()
{
    // Does nothing as long as no lookup function has been set.
    if (startLatestVersionLookup)
        startLatestVersionLookup();
}

// The true result makes TabLabel remember the press; with false the release would not reach
// GeneralTab_MouseUp(), and the page would not change. The other two tabs work the same way.
bool WindowPreferences::GeneralTab_MouseDown(int, int)
{
    return true;
}

void WindowPreferences::GeneralTab_MouseUp(int, int)
{
    PagePanelPreferences->setSelectedPanelIndex(GeneralPage);
}

bool WindowPreferences::ConvertTab_MouseDown(int, int)
{
    return true;
}

void WindowPreferences::ConvertTab_MouseUp(int, int)
{
    PagePanelPreferences->setSelectedPanelIndex(ConvertPage);
}

bool WindowPreferences::PresetManagerTab_MouseDown(int, int)
{
    return true;
}

void WindowPreferences::PresetManagerTab_MouseUp(int, int)
{
    // The folder is read on each click and before the page comes up, so presets saved since the
    // last visit can appear.
    loadUserPresetsIntoList();
    PagePanelPreferences->setSelectedPanelIndex(PresetManagerPage);
}

// True means the close was turned into hiding, which keeps the window and its controls for the
// next use; false lets the close go ahead because the program is quitting. Either way the
// destination field is handled first, though its look may answer only after the window is hidden.
bool WindowPreferences::Event_CancelClose(bool appQuitting)
{
    // A folder still being typed is taken or refused as the window goes.
    PrefOutputFolder_EditingFinished();
    if (appQuitting)
        return false;
    hide();
    return true;
}

void WindowPreferences::closeEvent(QCloseEvent* event)
{
    // The title bar's close button closes spontaneously; the program's own
    // close requests (the application quitting) are not spontaneous.
    if (Event_CancelClose(!event->spontaneous()))
        event->ignore();
    else
        event->accept();
}

void WindowPreferences::keyPressEvent(QKeyEvent* event)
{
    // Only a plain Escape hides the window; with a modifier held the key goes on to QWidget. The
    // result of Event_CancelClose() is not needed, since no close event is waiting for an answer.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        Event_CancelClose(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

void WindowPreferences::showEvent(QShowEvent* event)
{
    // The window is kept between uses and prefs() may have changed meanwhile, so the controls are
    // filled again each time it is shown.
    showPreferenceValues();
    QWidget::showEvent(event);
}

// ---------------------------------------------------------------- user presets

bool WindowPreferences::loadUserPresetsIntoList()
{
    const QDir folder(platform::userDataFolder());
    if (!folder.exists())
        return false;
    // Hidden and system entries are read as well, and NoSort leaves them in the order the file
    // system gives, which becomes the order of the rows.
    const QFileInfoList items =
        folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    if (items.size() < 2)
        return false;
    // Emptied just before refilling; without this, each click on the tab would add the same
    // presets again.
    UserPresetList->deleteAllRows();
    for (const QFileInfo& item : items) {
        // Each row keeps the path of its own file; folders, pipes, devices
        // and sockets are not presets.
        if (!item.fileName().endsWith(QLatin1String(".prf"), Qt::CaseInsensitive)
            || platform::notRegularFileReason(item.absoluteFilePath()))
            continue;
        // Column 0 gets the name to show and column 1 the full path. removeSelectedPresets() works
        // from column 1, so both cells must be set for the same, newly added row.
        UserPresetList->addRow(item.fileName());
        UserPresetList->setCellText(UserPresetList->lastIndex(), 1, item.absoluteFilePath());
    }
    return false;
}

void WindowPreferences::removeSelectedPresets()
{
    // Made absolute because it is compared below as text with the absolute folder of each file.
    const QString folder = QDir(platform::userDataFolder()).absolutePath();
    // The selected rows are taken first: removing a row may move the
    // selection to a neighbour.
    std::vector<int> selected;
    // Collected from the bottom up, so that a removal does not shift the rows still to go: with
    // rows 1 and 3 selected, 3 goes first and 1 keeps its place. In the other order, index 3 would
    // by then point at the old row 4.
    for (int row = UserPresetList->rowCount() - 1; row >= 0; --row) {
        if (UserPresetList->selectionModel()->isRowSelected(row, QModelIndex()))
            selected.push_back(row);
    }
    for (const int row : selected) {
        // Only a ".prf" file of the per-user folder is ever deleted.
        const QFileInfo file(UserPresetList->cellText(row, 1));
        // A path in a subfolder fails the comparison, as its absolutePath() differs from the
        // folder. Where a test fails, the file stays and only the row is taken off the list.
        if (file.fileName().endsWith(QLatin1String(".prf"), Qt::CaseInsensitive) && file.absolutePath() == folder
            && !file.isDir())
            QFile::remove(file.absoluteFilePath());
        UserPresetList->removeRow(row);
        userPresetMenu().UserPresetFolderCount = 0;
    }
    // The selection may have moved to a neighbour after the removals; cleared, it cannot make the
    // next key press delete a preset that was not chosen.
    if (!selected.empty())
        UserPresetList->clearSelection();
}

void WindowPreferences::RemovePresetButton_Action()
{
    removeSelectedPresets();
}

bool WindowPreferences::UserPresetList_KeyDown(const QString& key)
{
    // Character codes 8 and 127 are backspace and delete in ASCII; both do the same as the Remove
    // Preset button.
    if (key == QString(QChar(8)) || key == QString(QChar(127)))
        removeSelectedPresets();
    return false;
}

void WindowPreferences::OpenPresetFolderButton_Action()
{
    // The file manager is asked beside the window.
    showInFolder(makeFile(platform::userDataFolder()));
}

bool WindowPreferences::UserPresetList_CellBackgroundPaint(QPainter& g, int row, int column)
{
    // Row numbers start at 0, so rows 0, 2, 4 and so on get the list's background colour, and the
    // odd ones stay as they are.
    if (row % 2 != 0)
        return false;
    g.fillRect(QRect(0, 0, UserPresetList->columnWidth(column), UserPresetList->defaultRowHeight()),
               ListBackgroundColor);
    return false;
}

} // namespace kestrova
