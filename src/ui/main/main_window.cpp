#include "ui/main/main_window.h"

#include "app/file_types.h"
#include "app/fonts.h"
#include "app/shown_title.h"
#include "app/startup_marks.h"
#include "app/theme.h"
#include "batch/batch_state.h"
#include "batch/program_end.h"
#include "controls/anchors.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "controls/page_panel.h"
#include "controls/screen_keeper.h"
#include "controls/window_focus.h"
#include "engine/batch_scheduler.h"
#include "engine/main_engine.h"
#include "ffmpeg/measured_tables.h"
#include "platform/http_socket.h"
#include "platform/memory_prefault.h"
#include "platform/user_folders.h"
#include "prefs/window_places.h"
#include "ui/aux/window_update.h"
#include "ui/main/main_window_hosts.h"
#include "ui/main/mode_timer.h"
#include "ui/main/notification_center.h"
#include "ui/main/search_field.h"
#include "ui/tools/dropped_files.h"

#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace kestrova {

namespace {

MainWindow* g_instance = nullptr;

// The title's texts and the widths of their boxes.
const QString kTitle = QStringLiteral("Kestrova 5");
constexpr int kTitleRoom = 175;
const QString kSubtitle = QStringLiteral("A Comprehensive Media Tool ");
constexpr int kSubtitleRoom = 210;

QFont titleDesignFont()
{
    return designFont(QStringLiteral("Corbel Light"), 32);
}

QFont subtitleDesignFont()
{
    return designFont(QStringLiteral("Corbel Light"), 16);
}

constexpr int L = Anchors::Left;
constexpr int T = Anchors::Top;
constexpr int R = Anchors::Right;
constexpr int B = Anchors::Bottom;

// After the system asked the program to end: how long the endings of its
// stopped jobs are waited for (their ffmpeg is killed at once; what a run
// left unfinished goes at the very end, whether its ending came or not),
// and when the event loops end whatever holds the quit up.
constexpr int kJobStopWaitMs = 400;
constexpr int kEndDeadlineMs = 1600;

ModeTimer* makeTimer(QObject* owner, const char* name, int periodMs)
{
    auto* timer = new ModeTimer(owner, periodMs, ModeTimer::ModeOff);
    timer->setObjectName(QString::fromLatin1(name));
    return timer;
}

Canvas* makeCanvas(const char* name, const QString& tooltip = {})
{
    auto* canvas = new Canvas;
    canvas->setObjectName(QString::fromLatin1(name));
    canvas->setToolTip(tooltip);
    return canvas;
}

QLabel* makeLabel(const char* name, const QString& text, const QFont& font, QRgb colour, Qt::Alignment alignment,
                  bool multiline)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(alignment);
    label->setWordWrap(multiline);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(colour));
    label->setPalette(palette);
    return label;
}

QPushButton* makeButton(const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

MainWindow& MainWindow::instance()
{
    const bool made = !g_instance;
    MainWindow& window = instanceForStartup();
    if (made) {
        window.makeSearchField();
        window.fitTitles();
    }
    return window;
}

MainWindow& MainWindow::instanceForStartup()
{
    if (!g_instance) {
        auto* window = new MainWindow;
        window->Event_Open();
        startupMark("main window's opening");
        window->openControls();
    }
    return *g_instance;
}

MainWindow* MainWindow::existing()
{
    return g_instance;
}

MainWindow::MainWindow() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("MainWindow"));
    // This window and every one opened after it open within their screen,
    // and take the keyboard focus as they open.
    keepWindowsOnScreen();
    followWindowKeys(this);
    m_anchors = new Anchors(this);
    Layout();
    CreateControls();
    g_instance = this;

    // The outside work the window starts.
    updateCheckStarter = [this] { requestVersionFile(*DataSocket, CheckOnlineGhost); };
    filesDropped = [](const std::vector<File>& files) { AddDroppedFiles(files); };
    // The option search runs half a second after the last key release.
    m_searchDelay = new QTimer(this);
    m_searchDelay->setSingleShot(true);
    m_searchDelay->setInterval(500);
    connect(m_searchDelay, &QTimer::timeout, this, [this] {
        // A dialog opened meanwhile (Add Files, a message) keeps the keys:
        // no results pop up over it.
        if (!QApplication::activeModalWidget())
            SearchMenuContent();
    });

    // The engine, the import, the executable routines and the job starters
    // report to this window while it exists.
    m_hosts = std::make_unique<MainWindowHosts>(*this);
}

MainWindow::~MainWindow()
{
    m_hosts.reset();
    if (g_instance == this)
        g_instance = nullptr;
}

QStringList MainWindow::controlNames()
{
    return {QStringLiteral("ProgressUpdateTimer"), QStringLiteral("StartEncodingTimer"),
            QStringLiteral("CanvasLeftPane"),      QStringLiteral("CanvasSettings"),
            QStringLiteral("TitleLabel"),          QStringLiteral("SubtitleLabel"),
            QStringLiteral("DataSocket"),          QStringLiteral("Updater"),
            QStringLiteral("HelpButton"),          QStringLiteral("WatchFolderButton"),
            QStringLiteral("animationTimer"),      QStringLiteral("PagePanelCentre"),
            QStringLiteral("BatchListBox"),        QStringLiteral("DropMediaCanvas"),
            QStringLiteral("InstallFFmpegCanvas"), QStringLiteral("CanvasLeftPaneSize"),
            QStringLiteral("CanvasListboxHeight"), QStringLiteral("filecountLabel"),
            QStringLiteral("FFmpegInfoButton"),    QStringLiteral("PagePanelRight"),
            QStringLiteral("SettingsListbox"),     QStringLiteral("CanvasTopIcons"),
            QStringLiteral("NoSelectionCanvas"),   QStringLiteral("CanvasAnimation"),
            QStringLiteral("InstallFFmpegButton"), QStringLiteral("FFmpegNeededLabel"),
            QStringLiteral("MediaInfoButton"),     QStringLiteral("CanvasPresetSelectorLeftPage"),
            QStringLiteral("EncodingPresetLabel"), QStringLiteral("CanvasSavePreset"),
            QStringLiteral("OptionSearchField")};
}

void MainWindow::Layout()
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(DesignWidth, DesignHeight);
    setMaximumSize(MaximumSize, MaximumSize);
    resize(DesignWidth, DesignHeight);
    setShownTitle(*this, QString());
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xFF));
    setPalette(background);
}

void MainWindow::CreateControls()
{
    createPanesAndTimers();
    startupMark("main window's panes, header and title");
    createEditorPane();
    startupMark("main window's editor pane");
    setUpKeyboard();
}

void MainWindow::place(QWidget* control, QWidget* container, int left, int top, int width, int height, int edges)
{
    // Positions are given in window coordinates; a page lies where its
    // panel lies.
    QPoint origin(0, 0);
    if (container != this)
        origin = container->mapTo(this, QPoint(0, 0));
    control->setParent(container);
    control->setGeometry(left - origin.x(), top - origin.y(), width, height);
    // A panel's pages take its size now, so that controls placed on them
    // start from the panel's design size.
    if (auto* panel = qobject_cast<PagePanel*>(control)) {
        for (int i = 0; i < panel->pageCount(); ++i)
            panel->page(i)->setGeometry(panel->contentsRect());
    }
    m_anchors->lock(control, edges);
}

void MainWindow::createPanesAndTimers()
{
    ProgressUpdateTimer = makeTimer(this, "ProgressUpdateTimer", 500);
    connect(ProgressUpdateTimer, &QTimer::timeout, this, &MainWindow::ProgressUpdateTimer_Action);

    StartEncodingTimer = makeTimer(this, "StartEncodingTimer", 25);
    connect(StartEncodingTimer, &QTimer::timeout, this, &MainWindow::StartEncodingTimer_Action);

    CanvasLeftPane = makeCanvas("CanvasLeftPane");
    place(CanvasLeftPane, this, 0, 48, 130, 510, L | T | B);
    CanvasLeftPane->onPaint = [this](QPainter& g, const QRect& a) { CanvasLeftPane_Paint(g, a); };
    CanvasLeftPane->onMouseMove = [this](int x, int y) { CanvasLeftPane_MouseMove(x, y); };
    CanvasLeftPane->onMouseExit = [this] { CanvasLeftPane_MouseExit(); };
    CanvasLeftPane->onMouseDown = [this](int x, int y) { return CanvasLeftPane_MouseDown(x, y); };
    CanvasLeftPane->onMouseUp = [this](int x, int y) { CanvasLeftPane_MouseUp(x, y); };

    CanvasSettings = makeCanvas("CanvasSettings", QStringLiteral("Options"));
    place(CanvasSettings, this, 951, 6, 38, 38, T | R);
    CanvasSettings->onPaint = [this](QPainter& g, const QRect& a) { CanvasSettings_Paint(g, a); };
    CanvasSettings->onMouseDown = [this](int x, int y) { return CanvasSettings_MouseDown(x, y); };
    CanvasSettings->onMouseEnter = [this] { CanvasSettings_MouseEnter(); };
    CanvasSettings->onMouseExit = [this] { CanvasSettings_MouseExit(); };

    // In their design fonts until fitTitles() measures them.
    TitleLabel = makeLabel("TitleLabel", kTitle, titleDesignFont(), 0x414141, Qt::AlignLeft | Qt::AlignVCenter, false);
    place(TitleLabel, this, 101, -7, kTitleRoom, 43, L | T);

    SubtitleLabel =
        makeLabel("SubtitleLabel", kSubtitle, subtitleDesignFont(), 0x626262, Qt::AlignLeft | Qt::AlignVCenter, false);
    place(SubtitleLabel, this, 295, 5, kSubtitleRoom, 29, L | T);

    DataSocket = new HttpSocket(this);
    DataSocket->setObjectName(QStringLiteral("DataSocket"));
    connect(DataSocket, &HttpSocket::pageReceived, this, &MainWindow::DataSocket_PageReceived);
    connect(DataSocket, &HttpSocket::error, this, &MainWindow::DataSocket_Error);

    Updater = makeTimer(this, "Updater", 1000);
    connect(Updater, &QTimer::timeout, this, &MainWindow::Updater_Action);

    HelpButton = makeCanvas("HelpButton", QStringLiteral("Help"));
    place(HelpButton, this, 903, 6, 38, 38, T | R);
    HelpButton->onPaint = [this](QPainter& g, const QRect& a) { HelpButton_Paint(g, a); };
    HelpButton->onMouseDown = [this](int x, int y) { return HelpButton_MouseDown(x, y); };
    HelpButton->onMouseEnter = [this] { HelpButton_MouseEnter(); };
    HelpButton->onMouseExit = [this] { HelpButton_MouseExit(); };

    WatchFolderButton = makeCanvas("WatchFolderButton", QStringLiteral("Watch Folder"));
    place(WatchFolderButton, this, 853, 6, 38, 38, T | R);
    WatchFolderButton->onPaint = [this](QPainter& g, const QRect& a) { WatchFolderButton_Paint(g, a); };
    WatchFolderButton->onMouseDown = [this](int x, int y) { return WatchFolderButton_MouseDown(x, y); };
    WatchFolderButton->onMouseEnter = [this] { WatchFolderButton_MouseEnter(); };
    WatchFolderButton->onMouseExit = [this] { WatchFolderButton_MouseExit(); };
    WatchFolderButton->onOpen = [this] { WatchFolderButton_Open(); };

    animationTimer = makeTimer(this, "animationTimer", 450);
    connect(animationTimer, &QTimer::timeout, this, &MainWindow::animationTimer_Action);

    PagePanelCentre = new PagePanel(3);
    PagePanelCentre->setObjectName(QStringLiteral("PagePanelCentre"));
    place(PagePanelCentre, this, 130, 48, 870, 535, L | T | R | B);
    PagePanelCentre->setSelectedPanelIndex(BatchListPage);

    BatchListBox = new OwnerDrawList(1, QStringLiteral("*"), 180);
    BatchListBox->setObjectName(QStringLiteral("BatchListBox"));
    BatchListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    place(BatchListBox, PagePanelCentre->page(BatchListPage), 130, 48, 614, 534, L | T | R | B);
    // Its rows, and the places of the rows below the last one, paint every
    // pixel of the list: nothing is painted under them first.
    BatchListBox->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    BatchListBox->onCellTextPaint = [this](QPainter& g, int r, int c, int x, int y) {
        return BatchListBox_CellTextPaint(g, r, c, x, y);
    };
    BatchListBox->onMouseDown = [this](int x, int y) { return BatchListBox_MouseDown(x, y); };
    BatchListBox->onCellBackgroundPaint = [this](QPainter& g, int r, int c) {
        return BatchListBox_CellBackgroundPaint(g, r, c);
    };
    BatchListBox->onCellClick = [this](int r, int c, int x, int y) { return BatchListBox_CellClick(r, c, x, y); };
    BatchListBox->onMouseMove = [this](int x, int y) { BatchListBox_MouseMove(x, y); };
    BatchListBox->onMouseExit = [this] { BatchListBox_MouseExit(); };
    BatchListBox->onKeyDown = [this](const QString& key) { return BatchListBox_KeyDown(key); };
    BatchListBox->onKeyUp = [this](const QString& key) { BatchListBox_KeyUp(key); };
    BatchListBox->onConstructContextualMenu = [this](int x, int y) {
        return BatchListBox_ConstructContextualMenu(x, y);
    };
    BatchListBox->onDragOver = [this](int x, int y, const QMimeData* d, int a) {
        return BatchListBox_DragOver(x, y, d, a);
    };
    BatchListBox->onDropObject = [this](const QMimeData* d, int a) { BatchListBox_DropObject(d, a); };
    BatchListBox->onOpen = [this] { BatchListBox_Open(); };
    // Ahead of every other listener of the selection (the trimming window
    // asks which item is selected).
    connect(BatchListBox->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { followBatchSelection(); });
    connect(BatchListBox->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { followBatchSelection(); });
    // Whether a key is held in it (m_listKeyHeld).
    BatchListBox->installEventFilter(this);

    DropMediaCanvas = makeCanvas("DropMediaCanvas");
    place(DropMediaCanvas, PagePanelCentre->page(DropMediaPage), 130, 48, 870, 515, L | T | R | B);
    DropMediaCanvas->onPaint = [this](QPainter& g, const QRect& a) { DropMediaCanvas_Paint(g, a); };

    InstallFFmpegCanvas = makeCanvas("InstallFFmpegCanvas");
    place(InstallFFmpegCanvas, PagePanelCentre->page(InstallFFmpegPage), 130, 48, 870, 515, L | T | R | B);
    InstallFFmpegCanvas->onPaint = [this](QPainter& g, const QRect& a) { InstallFFmpegCanvas_Paint(g, a); };
    InstallFFmpegCanvas->onMouseDown = [this](int x, int y) { return InstallFFmpegCanvas_MouseDown(x, y); };
    InstallFFmpegCanvas->onMouseMove = [this](int x, int y) { InstallFFmpegCanvas_MouseMove(x, y); };

    CanvasLeftPaneSize = makeCanvas("CanvasLeftPaneSize", QStringLiteral("Toggle Toolbar"));
    place(CanvasLeftPaneSize, this, 14, 10, 24, 18, L | T);
    CanvasLeftPaneSize->onPaint = [this](QPainter& g, const QRect& a) { CanvasLeftPaneSize_Paint(g, a); };
    CanvasLeftPaneSize->onMouseDown = [this](int x, int y) { return CanvasLeftPaneSize_MouseDown(x, y); };
    CanvasLeftPaneSize->onMouseEnter = [this] { CanvasLeftPaneSize_MouseEnter(); };
    CanvasLeftPaneSize->onMouseExit = [this] { CanvasLeftPaneSize_MouseExit(); };

    CanvasListboxHeight = makeCanvas("CanvasListboxHeight", QStringLiteral("Toggle Batch List Height"));
    place(CanvasListboxHeight, this, 60, 10, 24, 18, L | T);
    CanvasListboxHeight->onPaint = [this](QPainter& g, const QRect& a) { CanvasListboxHeight_Paint(g, a); };
    CanvasListboxHeight->onMouseDown = [this](int x, int y) { return CanvasListboxHeight_MouseDown(x, y); };
    CanvasListboxHeight->onMouseEnter = [this] { CanvasListboxHeight_MouseEnter(); };
    CanvasListboxHeight->onMouseExit = [this] { CanvasListboxHeight_MouseExit(); };

    QFont countFont = font();
    countFont.setPixelSize(12);
    filecountLabel = makeLabel("filecountLabel", QStringLiteral("No Files"), countFont, 0x000000,
                               Qt::AlignLeft | Qt::AlignBottom, true);
    place(filecountLabel, this, 4, 558, 126, 19, L | B);

    FFmpegInfoButton = makeCanvas("FFmpegInfoButton", QStringLiteral("FFmpeg Information"));
    place(FFmpegInfoButton, this, 801, 7, 38, 38, T | R);
    FFmpegInfoButton->onPaint = [this](QPainter& g, const QRect& a) { FFmpegInfoButton_Paint(g, a); };
    FFmpegInfoButton->onMouseDown = [this](int x, int y) { return FFmpegInfoButton_MouseDown(x, y); };
    FFmpegInfoButton->onMouseEnter = [this] { FFmpegInfoButton_MouseEnter(); };
    FFmpegInfoButton->onMouseExit = [this] { FFmpegInfoButton_MouseExit(); };
    FFmpegInfoButton->onMouseUp = [this](int x, int y) { FFmpegInfoButton_MouseUp(x, y); };

    PagePanelRight = new PagePanel(4);
    PagePanelRight->setObjectName(QStringLiteral("PagePanelRight"));
    place(PagePanelRight, this, 744, 45, 256, 533, T | R | B);
    PagePanelRight->setSelectedPanelIndex(ItemEditorPage);
    PagePanelRight->setVisible(false);
    // It covers the right part of the centre pane.
    PagePanelRight->setAutoFillBackground(true);
}

void MainWindow::createEditorPane()
{
    QWidget* editorPage = PagePanelRight->page(ItemEditorPage);

    SettingsListbox = new OwnerDrawList(3, QStringLiteral("*,0,0"), 56);
    SettingsListbox->setObjectName(QStringLiteral("SettingsListbox"));
    SettingsListbox->setSelectionMode(QAbstractItemView::SingleSelection);
    place(SettingsListbox, editorPage, 746, 162, 252, 408, T | R | B);
    SettingsListbox->onCellTextPaint = [this](QPainter& g, int r, int c, int x, int y) {
        return SettingsListbox_CellTextPaint(g, r, c, x, y);
    };
    SettingsListbox->onCellClick = [this](int r, int c, int x, int y) { return SettingsListbox_CellClick(r, c, x, y); };
    SettingsListbox->onMouseMove = [this](int x, int y) { SettingsListbox_MouseMove(x, y); };
    SettingsListbox->onMouseExit = [this] { SettingsListbox_MouseExit(); };
    SettingsListbox->onCellBackgroundPaint = [this](QPainter& g, int r, int c) {
        return SettingsListbox_CellBackgroundPaint(g, r, c);
    };

    CanvasTopIcons = makeCanvas("CanvasTopIcons");
    place(CanvasTopIcons, editorPage, 746, 74, 254, 40, T | R);
    CanvasTopIcons->onPaint = [this](QPainter& g, const QRect& a) { CanvasTopIcons_Paint(g, a); };
    CanvasTopIcons->onMouseDown = [this](int x, int y) { return CanvasTopIcons_MouseDown(x, y); };
    CanvasTopIcons->onMouseUp = [this](int x, int y) { CanvasTopIcons_MouseUp(x, y); };
    CanvasTopIcons->onMouseMove = [this](int x, int y) { CanvasTopIcons_MouseMove(x, y); };
    CanvasTopIcons->onMouseExit = [this] { CanvasTopIcons_MouseExit(); };

    NoSelectionCanvas = makeCanvas("NoSelectionCanvas");
    place(NoSelectionCanvas, PagePanelRight->page(NoSelectionPage), 744, 45, 254, 515, T | R | B);
    NoSelectionCanvas->onPaint = [this](QPainter& g, const QRect& a) { NoSelectionCanvas_Paint(g, a); };

    CanvasAnimation = makeCanvas("CanvasAnimation");
    place(CanvasAnimation, PagePanelRight->page(BusyPage), 756, 48, 238, 515, T | R | B);
    CanvasAnimation->onPaint = [this](QPainter& g, const QRect& a) { CanvasAnimation_Paint(g, a); };
    CanvasAnimation->installEventFilter(this);
    // It paints all of itself, background included.
    CanvasAnimation->setAttribute(Qt::WA_OpaquePaintEvent);

    QWidget* noFFmpegPage = PagePanelRight->page(NoFFmpegPage);
    InstallFFmpegButton = makeButton("InstallFFmpegButton", QStringLiteral("Install FFmpeg"));
    place(InstallFFmpegButton, noFFmpegPage, 768, 120, 212, 22, T | R);
    connect(InstallFFmpegButton, &QPushButton::clicked, this, &MainWindow::InstallFFmpegButton_Action);

    FFmpegNeededLabel =
        makeLabel("FFmpegNeededLabel",
                  QStringLiteral("When you want to encode media files, the optional ffmpeg executable needs to "
                                 "be installed."),
                  font(), 0x000000, Qt::AlignHCenter | Qt::AlignTop, true);
    place(FFmpegNeededLabel, noFFmpegPage, 772, 156, 208, 61, L | T | R);

    MediaInfoButton = makeButton("MediaInfoButton", QStringLiteral("View Detailed Media Info"));
    place(MediaInfoButton, noFFmpegPage, 768, 76, 212, 22, T | R);
    connect(MediaInfoButton, &QPushButton::clicked, this, &MainWindow::MediaInfoButton_Action);

    CanvasPresetSelectorLeftPage = makeCanvas("CanvasPresetSelectorLeftPage");
    place(CanvasPresetSelectorLeftPage, editorPage, 749, 133, 220, 23, L | T | R);
    CanvasPresetSelectorLeftPage->onPaint = [this](QPainter& g, const QRect& a) {
        CanvasPresetSelectorLeftPage_Paint(g, a);
    };
    CanvasPresetSelectorLeftPage->onMouseUp = [this](int x, int y) { CanvasPresetSelectorLeftPage_MouseUp(x, y); };
    CanvasPresetSelectorLeftPage->onMouseDown = [this](int x, int y) {
        return CanvasPresetSelectorLeftPage_MouseDown(x, y);
    };
    CanvasPresetSelectorLeftPage->onMouseEnter = [this] { CanvasPresetSelectorLeftPage_MouseEnter(); };
    CanvasPresetSelectorLeftPage->onMouseExit = [this] { CanvasPresetSelectorLeftPage_MouseExit(); };

    EncodingPresetLabel = makeLabel("EncodingPresetLabel", QStringLiteral("Encoding Preset"), font(), 0x000000,
                                    Qt::AlignLeft | Qt::AlignVCenter, false);
    place(EncodingPresetLabel, editorPage, 749, 115, 95, 17, L | T);

    CanvasSavePreset = makeCanvas("CanvasSavePreset");
    place(CanvasSavePreset, editorPage, 972, 133, 22, 23, L | T);
    CanvasSavePreset->onPaint = [this](QPainter& g, const QRect& a) { CanvasSavePreset_Paint(g, a); };
    CanvasSavePreset->onMouseEnter = [this] { CanvasSavePreset_MouseEnter(); };
    CanvasSavePreset->onMouseExit = [this] { CanvasSavePreset_MouseExit(); };
    CanvasSavePreset->onMouseDown = [this](int x, int y) { return CanvasSavePreset_MouseDown(x, y); };
    CanvasSavePreset->onMouseUp = [this](int x, int y) { CanvasSavePreset_MouseUp(x, y); };

    // The search field is made later (makeSearchField()); it is placed
    // where the page lies now.
    m_editorPageAtDesign = QRect(editorPage->mapTo(this, QPoint(0, 0)), editorPage->size());

    // Keyboard order: the batch list, then the editor's list and search
    // field, then the two buttons of the no-FFmpeg page.
    setTabOrder(BatchListBox, SettingsListbox);
    setTabOrder(SettingsListbox, InstallFFmpegButton);
    setTabOrder(InstallFFmpegButton, MediaInfoButton);
}

void MainWindow::makeSearchField()
{
    if (OptionSearchField)
        return;
    QWidget* editorPage = PagePanelRight->page(ItemEditorPage);
    OptionSearchField = new SearchField;
    OptionSearchField->setObjectName(QStringLiteral("OptionSearchField"));
    OptionSearchField->setPlaceholderText(QStringLiteral("Search FFmpeg Option"));
    OptionSearchField->setMaximumRecentItems(5);
    OptionSearchField->setParent(editorPage);
    OptionSearchField->setGeometry(QRect(747, 48, 253, 24).translated(-m_editorPageAtDesign.topLeft()));
    m_anchors->lockPlacedFor(OptionSearchField, T | R, m_editorPageAtDesign.size());
    connect(OptionSearchField, &QLineEdit::textChanged, this, [this] { OptionSearchField_TextChanged(); });
    connect(OptionSearchField, &SearchField::keyUp, this, &MainWindow::OptionSearchField_keyUp);
    setTabOrder(SettingsListbox, OptionSearchField);
    setTabOrder(OptionSearchField, InstallFFmpegButton);
    // Made before its page shows, it shows with the page.
    if (editorPage->isVisible())
        OptionSearchField->show();
}

void MainWindow::fitTitles()
{
    if (m_titlesFitted)
        return;
    m_titlesFitted = true;
    TitleLabel->setFont(fitFont(titleDesignFont(), kTitle, kTitleRoom));
    SubtitleLabel->setFont(fitFont(subtitleDesignFont(), kSubtitle, kSubtitleRoom));
    fitFileCountLabel();
    // The action pane's captions too: their face is then loaded before the
    // first frame's paint.
    paneCaptionFont();
}

void MainWindow::openControls()
{
    // The controls open after the window: the labels then take the theme
    // colours the window has just set for the appearance in effect.
    TitleLabel_Open();
    SubtitleLabel_Open();
    WatchFolderButton->runOpen();
    BatchListBox->runOpen();
    // The other labels were designed black, which the dark background would
    // swallow: they take the theme's text colour too.
    for (QLabel* label : {filecountLabel, FFmpegNeededLabel, EncodingPresetLabel}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, ThemeTextColor);
        label->setPalette(p);
    }
}

void MainWindow::applyAnchors()
{
    m_anchors->apply();
    fitFileCountLabel();
}

void MainWindow::fitFileCountLabel()
{
    // The counts keep to one line at their design place under the action
    // pane. In the open pane they keep to the pane's width and the font
    // shrinks a little before the text would have to break. The narrow pane
    // is too narrow for any of the texts: there the batch list ends above
    // the window's foot and the counts run along it, as wide as they need,
    // up to the list's right edge.
    // Measuring waits for fitTitles() as well, which fits the counts too.
    if (!m_titlesFitted)
        return;
    QLabel* label = filecountLabel;
    const int bottom = CanvasLeftPane->geometry().bottom() + 19; // the design's 558 + 19 - 1
    const int paneWidth = qMax(CanvasLeftPane->width() - 4, 20);
    const int room = leftPaneOpen()
        ? paneWidth
        : qMax(BatchListBox->mapTo(this, QPoint(BatchListBox->width(), 0)).x() - 8, paneWidth);
    QFont font = label->font();
    int textWidth = 0;
    for (int size = 12; size >= 8; --size) {
        font.setPixelSize(size);
        textWidth = QFontMetrics(font).horizontalAdvance(label->text());
        if (textWidth <= room)
            break;
    }
    int height = qMax(19, QFontMetrics(font).height());
    if (textWidth > room) {
        // Counts in the thousands in the open pane: the design font,
        // broken between the words and growing up into the pane's foot.
        font.setPixelSize(12);
        height = QFontMetrics(font).boundingRect(QRect(0, 0, room, 1000), Qt::TextWordWrap, label->text()).height();
    }
    label->setFont(font);
    const int width = leftPaneOpen() ? room : qMin(qMax(textWidth + 2, kDesignCountWidth), room);
    label->setGeometry(4, bottom - height + 1, width, height);
}

void MainWindow::showFileCountText(const QString& text)
{
    if (filecountLabel->text() == text)
        return;
    filecountLabel->setText(text);
    fitFileCountLabel();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyAnchors();
}

bool MainWindow::quitProgram()
{
    if (m_quitting)
        return true;
    if (Event_CancelClose(true))
        return false;
    m_quitting = true;
    // Nothing starts from here on (an import's next item, a watch folder's
    // next file, a queued job).
    markProgramEnding();
    measuredTables().stopAll();
    hide();
    Event_Close();
    return true;
}

void MainWindow::quitWhenJobsHaveStopped()
{
    if (m_quitting || m_quitWatch)
        return;
    // The window goes with the program: nothing of it is drawn again while
    // the jobs stop, on a machine that may give the program little time.
    hide();
    stopEveryJob(StopCause::ProgramEnd);
    // Whatever holds the quit up then (a message waiting for its answer, a
    // window that does not close), the event loops end.
    QTimer::singleShot(kEndDeadlineMs, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    auto asked = std::make_shared<QElapsedTimer>();
    asked->start();
    m_quitWatch = new QTimer(this);
    m_quitWatch->setInterval(50);
    connect(m_quitWatch, &QTimer::timeout, this, [this, asked] {
        if (AnyItemConverting() && asked->elapsed() < kJobStopWaitMs)
            return;
        m_quitWatch->stop();
        // A job that has not ended by now goes with the program, its ffmpeg
        // with it.
        m_endAsked = true;
        quitProgram();
    });
    m_quitWatch->start();
}

void MainWindow::runAfterFirstFrame(std::function<void()> step)
{
    m_afterFirstFrame.push_back(std::move(step));
    if (m_firstFrameDrawn)
        QTimer::singleShot(0, this, &MainWindow::runFirstFrameSteps);
    else if (m_afterFirstFrame.size() == 1)
        QTimer::singleShot(1000, this, &MainWindow::runFirstFrameSteps);
}

struct PaintAheadWork {
    std::vector<QPointer<QWidget>> pieces;
    size_t next = 0;
};

void MainWindow::prepareFirstPaint()
{
    if (isVisible() || m_firstFrameDrawn)
        return;
    create();
    QBackingStore* store = backingStore();
    if (!store)
        return;
    store->resize(size());
    if (QPaintDevice* device = store->paintDevice(); device && device->devType() == QInternal::Image) {
        const auto* image = static_cast<const QImage*>(device);
        m_storePages = platform::prefaultBeside(image->constBits(), size_t(image->sizeInBytes()));
    }
}

void MainWindow::paintAhead()
{
    if (m_firstFrameDrawn || !windowHandle() || windowHandle()->isExposed() || !backingStore())
        return;
    auto work = std::make_shared<PaintAheadWork>();
    for (QWidget* widget : findChildren<QWidget*>()) {
        if (widget->isVisible() && !widget->isWindow() && !widget->visibleRegion().isEmpty())
            work->pieces.emplace_back(widget);
    }
    // The small ones first: the window system's exposure then finds the loop
    // between two short pieces more often than in the middle of a long one.
    const auto area = [](const QPointer<QWidget>& w) { return w->width() * w->height(); };
    std::stable_sort(work->pieces.begin(), work->pieces.end(),
                     [&](const auto& a, const auto& b) { return area(a) < area(b); });
    paintAheadStep(std::move(work));
}

void MainWindow::paintAheadStep(std::shared_ptr<PaintAheadWork> work)
{
    // Each widget is painted alone, without its children, which are pieces
    // of their own; the window itself is not one, as its paint marks the
    // first frame. The pieces go where the frame will be drawn, which needs
    // no memory of its own; the frame paints over all of it. Once it is
    // drawn, what is left would only cost time.
    QBackingStore* store = backingStore();
    if (!store || m_firstFrameDrawn)
        return;
    while (work->next < work->pieces.size()) {
        const QPointer<QWidget> widget = work->pieces[work->next++];
        if (!widget || !widget->isVisible())
            continue;
        if (store->size() != size())
            store->resize(size());
        const QPoint at = widget->mapTo(this, QPoint());
        store->beginPaint(QRegion(QRect(at, widget->size())));
        widget->render(store->paintDevice(), at, QRegion(), QWidget::DrawWindowBackground);
        store->endPaint();
        break;
    }
    if (work->next < work->pieces.size())
        QTimer::singleShot(0, this, [this, work = std::move(work)] { paintAheadStep(work); });
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!m_firstFrameDrawn) {
        // The frame reaches the screen when this paint has ended.
        m_firstFrameDrawn = true;
        QTimer::singleShot(0, this, &MainWindow::runFirstFrameSteps);
    }
}

void MainWindow::runFirstFrameSteps()
{
    m_firstFrameDrawn = true;
    m_emptyPageBeside.reset();
    const std::vector<std::function<void()>> steps = std::move(m_afterFirstFrame);
    m_afterFirstFrame.clear();
    for (const auto& step : steps)
        step();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the program, through the one quit path.
    if (m_quitting || quitProgram())
        event->accept();
    else
        event->ignore();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (dropMatchesFilter(m_dropFileTypes, event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (dropMatchesFilter(m_dropFileTypes, event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    if (!dropMatchesFilter(m_dropFileTypes, event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    Event_DropObject(event->mimeData(), int(event->proposedAction()));
}

} // namespace kestrova
