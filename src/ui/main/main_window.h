#pragma once

// The main window: the batch list, the settings summary of the selected
// item, the painted left action pane, the header buttons and the right-hand
// editor pane. There is one instance, created on the first request for it;
// other code reaches its controls through the members named after them.

#include "app/image_assets.h"
#include "records/records_fwd.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

class QLabel;
class QMenu;
class QMimeData;
class QPushButton;
class QTimer;

namespace kestrova {

class Anchors;
class Canvas;
class HttpSocket;
class MainWindowHosts;
class NotificationCenter;
class SearchResults;
struct FinishNotification;
class ListBox;
class OwnerDrawList;
class ModeTimer;
class PagePanel;
class SearchField;

// What a busy row shows of its job, line by line (JobFigureLine's order).
using JobFigureTexts = std::array<QString, 4>;

struct PaintAheadWork;
struct EmptyPageLook;
struct EmptyPageDrawnBeside;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // The open window; created (with its controls, then opened) when there
    // is none.
    static MainWindow& instance();
    // instance() for the program's start: a window it creates leaves its
    // title unmeasured, for the start-up's fitTitles() once it has shown it.
    static MainWindow& instanceForStartup();
    // The open window, or null; creates nothing.
    static MainWindow* existing();

    ~MainWindow() override;

    // --- Design ---------------------------------------------------------
    static constexpr int DesignWidth = 1000;
    static constexpr int DesignHeight = 580;
    static constexpr int MaximumSize = 32000;
    // The batch list's foot left free for the counts while the left pane is
    // narrow, and the counts' design width.
    static constexpr int kNarrowPaneCountRoom = 25;
    static constexpr int kDesignCountWidth = 126;

    // Pages of PagePanelCentre.
    enum MainPage { BatchListPage = 0, DropMediaPage = 1, InstallFFmpegPage = 2 };
    // Pages of PagePanelRight.
    enum RightPage { ItemEditorPage = 0, NoSelectionPage = 1, BusyPage = 2, NoFFmpegPage = 3 };

    // --- Properties -----------------------------------------------------
    bool addTileHighlighted = false;
    qint64 ClickedRow = -1; // no row clicked yet
    bool dvdIsoTileHighlighted = false;
    qint64 InfoButtonPosX = 0;
    bool mergeTileHighlighted = false;
    bool removeTileHighlighted = false;
    bool startTileHighlighted = false;
    bool toImagesTileHighlighted = false;
    bool toMovieTileHighlighted = false;
    bool DetailedInformationHighlighted = false;
    bool ShowOutputInFolderHighlighted = false;
    bool CheckOnlineGhost = false;
    bool extractSubsTileHighlighted = false;
    qint64 leftMargin = 158;
    bool CheckPreviewHighlighted = false;
    bool ShowSourceInFolderHighlighted = false;
    bool DetailedInformationHighlightedOriginal = false;
    bool CheckEditHighlighted = false;
    qint64 heightOffset = 0;
    qint64 leftOffset = 0;
    PictureRef RightToolBarWatchFolder;
    QString destinationText;
    QString procentText;
    bool canvaspresetselectorOver = false;
    bool canvassaveselectorOver = false;

    // Hover and working state of the painted parts (read by their painters).
    bool mouseOverEditButton = false;
    qint64 hoveredSettingsRow = 0;
    bool plusAudioHit = false;
    bool plusVideoHit = false;
    bool plusSubsHit = false;
    bool plusFilterHit = false;
    bool plusMetaHit = false;
    bool settingsOver = false;
    bool plusChapterHit = false;
    bool plusTrimHit = false;
    bool helpOver = false;
    QRectF startButtonRect; // null until page 2 is first painted
    bool mouseOverAdvancedButton = false;
    bool mouseOverCodecButton = false;
    bool InstallFFmpegOver = false;

    // The desktop notification centre, made by the first notification and
    // released when the program quits; the notification shown last.
    std::unique_ptr<NotificationCenter> Center;
    std::shared_ptr<FinishNotification> currentNotification;

    // The frames of the busy animation (drawn at their first use) and the
    // one shown.
    const std::vector<QImage>& animationFrames();
    qint64 animationFrame() const { return animbloc; }

    // --- Controls, in creation order --------------------------------------
    ModeTimer* ProgressUpdateTimer = nullptr;
    ModeTimer* StartEncodingTimer = nullptr;
    Canvas* CanvasLeftPane = nullptr;
    Canvas* CanvasSettings = nullptr;
    QLabel* TitleLabel = nullptr;
    QLabel* SubtitleLabel = nullptr;
    HttpSocket* DataSocket = nullptr;
    ModeTimer* Updater = nullptr;
    Canvas* HelpButton = nullptr;
    Canvas* WatchFolderButton = nullptr;
    PagePanel* PagePanelCentre = nullptr;
    OwnerDrawList* BatchListBox = nullptr;
    Canvas* DropMediaCanvas = nullptr;
    Canvas* InstallFFmpegCanvas = nullptr;
    Canvas* CanvasLeftPaneSize = nullptr;
    Canvas* CanvasListboxHeight = nullptr;
    QLabel* filecountLabel = nullptr;
    Canvas* FFmpegInfoButton = nullptr;
    PagePanel* PagePanelRight = nullptr;
    OwnerDrawList* SettingsListbox = nullptr;
    Canvas* CanvasTopIcons = nullptr;
    Canvas* NoSelectionCanvas = nullptr;
    Canvas* CanvasAnimation = nullptr;
    QPushButton* InstallFFmpegButton = nullptr;
    QLabel* FFmpegNeededLabel = nullptr;
    QPushButton* MediaInfoButton = nullptr;
    Canvas* CanvasPresetSelectorLeftPage = nullptr;
    QLabel* EncodingPresetLabel = nullptr;
    Canvas* CanvasSavePreset = nullptr;
    SearchField* OptionSearchField = nullptr;

    // The names of the controls, in creation order.
    static QStringList controlNames();

    // --- Own methods -------------------------------------------------------
    // Selects a page of PagePanelCentre when it does not show it already.
    void ChangeMainPanel(qint64 page);
    // The window of an empty batch: the drop page, no row clicked or
    // selected, the right pane hidden.
    void showEmptyBatch();
    // The advanced settings window's height for the page it shows.
    qint64 advancedSettingsHeight();
    void showNotification(const File& file);
    void initialiseSearchDataBase();
    void SearchMenuContent();
    void RemoveBatchFile();
    // The settings windows' format lists follow the item the list now
    // selects (its container's rules, its own codecs), storing nothing.
    void fitSettingsListsTo(const BatchItemPtr& item);
    // After a paste of settings: the rows repainted and the summary built
    // again; with `intoShownItem` (the item the pane shows was pasted into)
    // its rules are redone first, for the format it has now.
    void showPastedSettings(bool intoShownItem);
    // Row `row` becomes the selected item and the clicked row, and the right
    // pane shows it: its settings (the lists fitted to it, the summary
    // built), or the busy page of a queued or running item. Every move of
    // the batch list's selection comes here (a click, the keys, Ctrl+A, a
    // removal, the row an import or a tool selects); the settings are not
    // built again while the summary shows that row's item already.
    void showSelectedRow(qint64 row);
    // The settings of the row that the last moves of the list's selection
    // left, where they still wait to be shown (followBatchSelection); true
    // when something was shown.
    bool showFollowedRow();
    // A row moved onto whose settings the pane shows a moment later.
    bool followedRowWaits() const { return !m_followedItem.expired(); }
    // The item the right pane stands for: the row moved onto, else the one
    // whose settings it shows; null when it shows none.
    BatchItemPtr paneItem() const;
    // After the list's rows were made again (RefreshBatchList), which drops
    // their selection: the row of `shown` is selected again; when `shown` has
    // left the batch, the last row is, as after a removal, so that the pane
    // never shows an item no row stands for.
    void keepPaneItemSelected(const BatchItemPtr& shown);
    // The item the settings summary was last built for (BuildSettingsList).
    void noteListedItem(const BatchItemPtr& item) { m_listedItem = item; }

    // Hands the window's growth to its edge-locked controls at once (it also
    // happens on every resize).
    // Lays the controls out for the window's size and re-fits the counts
    // label to the left column.
    void applyAnchors();
    void fitFileCountLabel();
    // A text of its own in the counts label ("Importing 2926/5000"), fitted
    // to one line as the counts are.
    void showFileCountText(const QString& text);
    // The left action pane open (130 wide, with its captions) or narrow
    // (50 wide, icons only); the page area's right edge stays.
    bool leftPaneOpen() const;
    void setLeftPaneOpen(bool open);

    // The one way the program ends (close button, "Quit" after the batch,
    // the reset of the settings): refused with a message while an item
    // converts; otherwise the settings file is written (not after a reset
    // or a crash) and the program quits. True when the program quits.
    bool quitProgram();

    // The operating system asked the program to end (SIGTERM, SIGINT,
    // SIGHUP): every job is stopped, as the program's end (a watch folder's
    // file whose job it stops is taken again at the next start), and once
    // none converts any more, or after a short wait for them, the program
    // ends through quitProgram(). Whatever windows or messages are open, its
    // event loops end within two seconds of the request.
    void quitWhenJobsHaveStopped();
    // Runs `step` on a later turn of the event loop once the window has
    // drawn its first frame (a window that is not drawn, being minimised
    // or on another desktop, runs it a second after it was asked for).
    void runAfterFirstFrame(std::function<void()> step);
    // Before the first show: makes the window's native window and the
    // memory its frames are drawn into, and has the system give that memory
    // its pages on a thread beside the show, so that no paint takes a fault
    // for each of them.
    void prepareFirstPaint();
    // Until the window system shows the window (a window manager takes a
    // few milliseconds to frame it), its widgets are painted one per turn of
    // the event loop, unseen: the faces, glyphs and pictures the first frame
    // needs are then ready when it is drawn.
    void paintAhead();
    // Before the first show: has the empty-batch page the window shows
    // (the drop page or the install page) drawn on a thread beside the
    // show, for the first frame's paint to draw. Once the first frame is
    // drawn, the page is painted as always.
    void drawEmptyPageBeside();
    // Before the window is made on the screen (and before the above): has
    // the page's texts fitted on that thread, which loads their faces there
    // while the window's making waits on the window system; the drawing
    // then finds them loaded.
    void fitEmptyPageBeside();
    // A paint has drawn the page drawn beside the show.
    bool emptyPageDrawnBesideShown() const { return m_emptyPageBesideShown; }
    // The title's labels take the largest size of their design font at
    // which their texts fit their boxes, and the counts label is fitted
    // (fitFileCountLabel(), which measures nothing before this). Measuring
    // loads the start's first faces, which takes milliseconds: the start-up
    // measures once the window has gone to the window manager, so that the
    // measuring runs while the window is being framed instead of before.
    // Once done, does nothing.
    void fitTitles();
    // The option search field. Making it lays out text, which loads a face
    // (and the system's font list, before any other text): the window's
    // making before its show lays out none, so the start-up makes the field
    // once the first frame is drawn, instance() with the window, and an
    // item shown in the editor before either makes it then. Once made, does
    // nothing.
    void makeSearchField();

    // The row Return and Space act on in each list (its current row, else
    // its first selected one, else the first), -1 in an empty list.
    int batchKeyRow() const;
    int settingsKeyRow() const;

    // The results of the option search while they are open, else null.
    SearchResults* searchMenu() const;
    // True while a search is due (the delay after the last key release runs).
    bool searchPending() const;

    // Outside work the window starts through these. The window puts the
    // real ones in place; tests set their own.
    std::function<void()> updateCheckStarter;                   // the Updater timer fired
    std::function<void(const std::vector<File>&)> filesDropped; // files dropped on the window or list

    // --- Window events -----------------------------------------------------
    // True keeps the window open. appQuitting: the whole program is quitting.
    bool Event_CancelClose(bool appQuitting);
    void Event_Close();
    void Event_DropObject(const QMimeData* data, int action);
    void Event_Open();

    // --- Control event handlers ------------------------------------------
    // After every pass of the batch scheduler: the progress repaint runs
    // while an item is queued or encoding, the busy animation then too while
    // its frames can be seen.
    void followActiveItems(bool anyActive);
    void ProgressUpdateTimer_Action();
    void StartEncodingTimer_Action();

    void CanvasLeftPane_Paint(QPainter& g, const QRect& areas);
    void CanvasLeftPane_MouseMove(int x, int y);
    void CanvasLeftPane_MouseExit();
    bool CanvasLeftPane_MouseDown(int x, int y);
    void CanvasLeftPane_MouseUp(int x, int y);

    void CanvasSettings_Paint(QPainter& g, const QRect& areas);
    bool CanvasSettings_MouseDown(int x, int y);
    void CanvasSettings_MouseEnter();
    void CanvasSettings_MouseExit();

    void TitleLabel_Open();
    void SubtitleLabel_Open();

    void DataSocket_PageReceived(const QString& url, int httpStatus, const QString& content);
    void DataSocket_Error(int code, const QString& reason);

    void Updater_Action();

    void HelpButton_Paint(QPainter& g, const QRect& areas);
    bool HelpButton_MouseDown(int x, int y);
    void HelpButton_MouseEnter();
    void HelpButton_MouseExit();
    // The help menu's "Check For Update..": the check the user asked for.
    void checkForUpdateOnRequest();

    void WatchFolderButton_Paint(QPainter& g, const QRect& areas);
    bool WatchFolderButton_MouseDown(int x, int y);
    void WatchFolderButton_MouseEnter();
    void WatchFolderButton_MouseExit();
    void WatchFolderButton_Open();

    void animationTimer_Action();

    bool BatchListBox_CellTextPaint(QPainter& g, int row, int column, int x, int y);
    // After the list painted thumbnails: those of the rows about to scroll
    // in are decoded at the next turns of the event loop.
    void askForThumbnailPrefetch();
    bool BatchListBox_MouseDown(int x, int y);
    // True when (x, y), in the row's coordinates, is on the source notice of
    // an idle row that shows one (RowSourceNoticeArea).
    bool overSourceNotice(qint64 row, int x, int y) const;
    bool BatchListBox_CellBackgroundPaint(QPainter& g, int row, int column);
    bool BatchListBox_CellClick(int row, int column, int x, int y);
    void BatchListBox_MouseMove(int x, int y);
    void BatchListBox_MouseExit();
    bool BatchListBox_KeyDown(const QString& key);
    void BatchListBox_KeyUp(const QString& key);
    bool BatchListBox_ConstructContextualMenu(int x, int y);
    bool BatchListBox_DragOver(int x, int y, const QMimeData* data, int action);
    void BatchListBox_DropObject(const QMimeData* data, int action);
    void BatchListBox_Open();

    void DropMediaCanvas_Paint(QPainter& g, const QRect& areas);
    void InstallFFmpegCanvas_Paint(QPainter& g, const QRect& areas);
    bool InstallFFmpegCanvas_MouseDown(int x, int y);
    void InstallFFmpegCanvas_MouseMove(int x, int y);

    void CanvasLeftPaneSize_Paint(QPainter& g, const QRect& areas);
    bool CanvasLeftPaneSize_MouseDown(int x, int y);
    void CanvasLeftPaneSize_MouseEnter();
    void CanvasLeftPaneSize_MouseExit();

    void CanvasListboxHeight_Paint(QPainter& g, const QRect& areas);
    bool CanvasListboxHeight_MouseDown(int x, int y);
    void CanvasListboxHeight_MouseEnter();
    void CanvasListboxHeight_MouseExit();

    void FFmpegInfoButton_Paint(QPainter& g, const QRect& areas);
    bool FFmpegInfoButton_MouseDown(int x, int y);
    void FFmpegInfoButton_MouseEnter();
    void FFmpegInfoButton_MouseExit();
    void FFmpegInfoButton_MouseUp(int x, int y);

    bool SettingsListbox_CellTextPaint(QPainter& g, int row, int column, int x, int y);
    bool SettingsListbox_CellClick(int row, int column, int x, int y);
    void SettingsListbox_MouseMove(int x, int y);
    void SettingsListbox_MouseExit();
    bool SettingsListbox_CellBackgroundPaint(QPainter& g, int row, int column);

    void CanvasTopIcons_Paint(QPainter& g, const QRect& areas);
    bool CanvasTopIcons_MouseDown(int x, int y);
    void CanvasTopIcons_MouseUp(int x, int y);
    void CanvasTopIcons_MouseMove(int x, int y);
    void CanvasTopIcons_MouseExit();

    void NoSelectionCanvas_Paint(QPainter& g, const QRect& areas);
    void CanvasAnimation_Paint(QPainter& g, const QRect& areas);

    void InstallFFmpegButton_Action();
    void MediaInfoButton_Action();

    void CanvasPresetSelectorLeftPage_Paint(QPainter& g, const QRect& areas);
    void CanvasPresetSelectorLeftPage_MouseUp(int x, int y);
    bool CanvasPresetSelectorLeftPage_MouseDown(int x, int y);
    void CanvasPresetSelectorLeftPage_MouseEnter();
    void CanvasPresetSelectorLeftPage_MouseExit();

    void CanvasSavePreset_Paint(QPainter& g, const QRect& areas);
    void CanvasSavePreset_MouseEnter();
    void CanvasSavePreset_MouseExit();
    bool CanvasSavePreset_MouseDown(int x, int y);
    void CanvasSavePreset_MouseUp(int x, int y);

    void OptionSearchField_TextChanged();
    void OptionSearchField_keyUp(const QString& key);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainWindow();

    void Layout();
    void CreateControls();
    void createPanesAndTimers();
    void createEditorPane();
    void openControls();
    void setUpAnimationFrames();
    const QImage& composedAnimationFrame(const QColor& background);
    // Where the frames stand in the animation's canvas, and one frame's
    // dark square there (the part that changes from one frame to the next).
    QPointF animationFrameOrigin() const;
    QRect animationSquareArea(qint64 frame) const;

    // The keyboard's way through the window: the buttons the canvases
    // paint, the rows' buttons and the Tab chain (main_window_keys.cpp).
    void setUpKeyboard();
    std::vector<QRect> leftPaneKeyButtons() const;
    const QFont& paneCaptionFont();
    struct {
        int width = -1;
        QFont application, font;
    } m_paneCaptions;
    std::vector<QRect> addBarKeyButtons() const;
    // Return or Space in the lists: the batch row's Start (Stop, Retry)
    // button, the settings row's Edit button. True when the key was taken.
    bool pressBatchRowButton();
    bool pressSettingsRowButton();

    // Action pane entries (the release handler's branches).
    void actionAddFiles();
    void actionRemoveAll();
    void actionStartOrStop();
    void actionMerge();
    void actionToImages();
    void actionToMovie();
    void actionMakeDVD();
    void actionExtractSubtitles();
    // Add bar buttons.
    void addVideoStream();
    void addAudioStream();
    void addTrimming();
    void addMetadata();
    void addChapters();
    // A tool that carries its job on the first row (the merge, the DVD, the
    // movie of images) takes that row as the selected one: the keys the
    // batch list held go to the tool's entry of the action pane (`entry`),
    // so that a Return after the tool presses no row's start button.
    void takeKeysFromBatchList(int entry);
    // Selects row `row` of the batch list and makes it the clicked row.
    void selectBatchRow(qint64 row);
    // Shows a window centred on the main window's height and the batch
    // list's middle.
    void placeOverBatchList(QWidget* window);

    // Places a control at window coordinates inside `container` (the window
    // or a page) and locks it to the given edges.
    void place(QWidget* control, QWidget* container, int left, int top, int width, int height, int edges);
    void drawHeaderIcon(QPainter& g, const PictureRef& picture, qreal transparency);

    ModeTimer* animationTimer = nullptr;
    Anchors* m_anchors = nullptr;
    std::unique_ptr<MainWindowHosts> m_hosts;
    QTimer* m_searchDelay = nullptr;
    QPointer<SearchResults> m_searchMenu; // clears itself when the list goes
    bool m_quitting = false;
    QTimer* m_quitWatch = nullptr; // waits for the stopped jobs to end
    // The system asked the program to end and the wait for its jobs is
    // over: a job still converting does not hold the quit up.
    bool m_endAsked = false;
    std::vector<std::function<void()>> m_afterFirstFrame;
    bool m_firstFrameDrawn = false;
    bool m_titlesFitted = false;
    // The editor's page in window coordinates when the window was made.
    QRect m_editorPageAtDesign;
    // Gives the backing store's memory its pages.
    std::jthread m_storePages;
    // The empty-batch page drawn beside the show, until the first frame.
    std::shared_ptr<EmptyPageDrawnBeside> m_emptyPageBeside;
    bool m_emptyPageBesideShown = false;
    EmptyPageLook emptyPageLook(bool installPage) const;
    // Draws the page drawn beside the show when `canvas` still looks and
    // measures as it did then.
    bool paintEmptyPageDrawnBeside(QPainter& g, const Canvas* canvas, const EmptyPageLook& look);
    // The canvas of the empty-batch page the first frame will show, while
    // the window is still to be shown and the page not yet handed to the
    // font thread (none otherwise, and none on the other pages).
    const Canvas* emptyPageBeforeShow() const;
    void paintAheadStep(std::shared_ptr<PaintAheadWork> work);
    void runFirstFrameSteps();
    QString m_dropFileTypes;
    std::vector<QImage> animpics;
    qint64 animbloc = 0;
    // The frames drawn over the right pane's background, opaque.
    std::vector<QImage> animComposed;
    QRgb animComposedBackground = 0;
    bool animComposedDark = false;
    // The last pass of the scheduler found an item queued or encoding.
    bool m_jobsActive = false;
    // Runs the busy animation's timer while jobs are active and its canvas
    // can be seen, stops it otherwise.
    void followAnimationCanvas();
    // What the progress repaint last asked the busy rows to show.
    struct ShownRowFigures {
        std::weak_ptr<BatchItem> item;
        int row = -1;
        int width = 0;
        bool large = false;
        int band = 0;             // the progress band's width in whole pixels
        JobFigureTexts figures{}; // the texts the row shows of its job, by line
        qint64 status = 0;        // the status button's state
        quint64 beat = 0;         // the second beat's count when they were asked for
    };
    std::unordered_map<const BatchItem*, ShownRowFigures> m_shownRowFigures;
    // Decodes the thumbnails of the rows about to scroll in, a few at a turn
    // of the event loop, after the list painted thumbnails.
    QTimer* m_thumbnailPrefetch = nullptr;
    void prefetchThumbnails();
    // The batch list's selection changed: the row it selects goes to the
    // right pane (showSelectedRow). That is the list's current row when a
    // click or a key moved it onto a selected row, else the first selected
    // row (Ctrl+A, a row selected by code); with none selected, the pane
    // stays as it is.
    // A move of the selection makes its row the selected item at once; the
    // settings of a burst of moves (an arrow key held down, Page Down
    // pressed again and again) are shown once, for the row the burst
    // leaves: kFollowPause after the last move, as the key is let go (its
    // release that is no repeat), or as soon as anything outside the list
    // is pressed or the pane is built for another reason, whichever comes
    // first.
    void followBatchSelection();
    void followRowSoon(qint64 row);
    void dropFollowedRow();
    // Row `row` (holding `item`) becomes the selected item and the clicked
    // row, and the pane shows its page; true when its settings are still to
    // be shown there.
    bool selectRowForPane(qint64 row, const BatchItemPtr& item);
    static constexpr int kFollowPause = 60; // ms; longer than a held key's repeat
    QTimer* m_followPause = nullptr;
    // A key other than a modifier is held down in the batch list: pressed
    // there and not let go yet (its repeats come as presses and releases
    // marked as repeats). The pause does not end its burst then: on a busy
    // machine a repeat may come later than the pause, and the pane built
    // between two repeats would hold the key. Its release shows the row; a
    // key held without moving the selection for kHeldKeyPause (at the end
    // of the list, a release lost) no longer holds the pane back.
    bool m_listKeyHeld = false;
    static constexpr int kHeldKeyPause = 1000; // ms
    QElapsedTimer m_lastFollowedMove;
    std::weak_ptr<BatchItem> m_followedItem;
    // Shows the waiting row before a press outside the list acts on it.
    QObject* m_followInputs = nullptr;
    // The list's current row that the pane last followed.
    int m_followedCurrentRow = -1;
    std::weak_ptr<BatchItem> m_listedItem;
    // The item whose row's Start button was clicked, which the start timer
    // starts, wherever the selection has moved meanwhile.
    std::weak_ptr<BatchItem> m_startButtonItem;
    // Whether the Alt key was held at that click.
    bool m_startButtonAlt = false;
};

} // namespace kestrova
