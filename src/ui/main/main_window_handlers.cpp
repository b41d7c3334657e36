// The main window's events and the handlers of its controls.

#include "ui/main/main_window.h"
#include "ui/tools/dropped_files.h"

#include "app/appearance.h"
#include "app/dialogs.h"
#include "app/file_types.h"
#include "app/fonts.h"
#include "app/image_assets.h"
#include "app/messages.h"
#include "app/startup_marks.h"
#include "app/theme.h"
#include "app/ui_services.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/batch_state.h"
#include "batch/program_end.h"
#include "controls/anchors.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "controls/page_panel.h"
#include "controls/window_focus.h"
#include "engine/after_job.h"
#include "platform/network_status.h"
#include "platform/path_look.h"
#include "platform/quit_signals.h"
#include "platform/thread_beside.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/preferences.h"
#include "prefs/settings_file.h"
#include "prefs/update_check.h"
#include "records/batch_item.h"
#include "ui/aux/window_about.h"
#include "ui/aux/window_update.h"
#include "ui/ffmpeg/window_ffmpeg_manager.h"
#include "ui/ffmpeg/window_install_ffmpeg.h"
#include "ui/main/mode_timer.h"
#include "ui/main/notification_center.h"
#include "ui/main/paint_helpers.h"
#include "ui/main/search_field.h"
#include "ui/prefs/window_preferences.h"
#include "ui/settings/window_advanced_settings.h"
#include "ui/tools/window_watch_folder.h"

#include <QApplication>
#include <QBackingStore>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <future>
#include <iterator>

namespace kestrova {

namespace {

// The accepted extensions of dropped files: four texts joined, each
// extension between two dots.
const char* const kDropExtensions[] = {
    ".prf.flv.mov.dv.vob.3gp.mkv.mka.mod.3g2.mtv.roq.gsm.mj2.mpc.mp4.m4v.mpe.mpeg.mpg.m1s.m1v.m1a.m75.m15.mp2.mpm."
    "mpv.mpa.m4a.m4r.mp3.swa.aac.adts.wav.bwf.flac.ogg.ac3.mp1.ape.wv.dca.ea3.mpc.mlp.sox.r3d.ogm.aiff.aif.aifc",
    ".cdda.mm.m2t.m2ts.ts.tod.mts.swf.nuv.pva.nsv.mvi.mlp.flic.fli.avs.flc.mxf.dvd.divx.xvid.h264.h265.264.265.smk."
    "qcp.oma.sox.ogm.ogv.trp.webm.rm.r3d.vdr.evo.gxf.cavs.rmvb.dvr-ms.amv.avi.wtv.wmv.wma.wm.asf.wvx.wmx.wax.asx",
    ".wmv.wma.wm.asf.ass.wvx.wmx.wax.asx.mpe.mpeg.mpg.m1s.m1v.m1a.m75.m15.mp2.mpm.mpv.mpa.caf.str.pss.m4s.dav.drc."
    "gifv.mng.yuv.m4p.svi.f4a.f4b.360.w64",
    ".avi.mp4.m4v.mpeg.mkv.mka.dv.divx.xvid.mov.mpg.mjpeg.ts.ps.m2ts.vob.mxf.webm.gfx.flv.ogg.3gp.ogv.asf.rm.cavs."
    "amv.mtv.h264.h265.hevc.m2v.mts.wmv.gif.png.bmp.jpg.jpeg.tif.tiff.ogm.mp3.aac.m4a.ac3.wav.pcm.wma.flac.alac.dts."
    "dpx.thd.aax.pvr.braw.opus.dtshd.",
};

// The hint of both empty-batch pages, centred on the page at every size
// and never cut: a band with "Drop Media Here" in it and, on the install
// page, a red line under it and the install button with a sentence beside
// it. The band is as wide as its widest line with 20 on each side (at least
// the design's 435), the lines each centred under it; the whole group (the
// band's 130 and the 58 of the lines below it) stands in the middle of the
// page, on both pages at the same place.
struct DropHintLayout {
    QRectF band;
    QFont hintFont, promptFont, sentenceFont, captionFont;
    QPointF hintAt, promptAt, sentenceAt;
    QRectF button;
};

const QString& hintText()
{
    static const QString text = QStringLiteral("Drop Media Here");
    return text;
}
const QString& promptText()
{
    static const QString text = QStringLiteral("To extend the functionality of Kestrova you need to install FFmpeg");
    return text;
}
const QString& sentenceText()
{
    static const QString text = QStringLiteral("Click the Install FFmpeg button to add a FFmpeg file.");
    return text;
}

// The button's caption is fitted only for the install page (`withButton`):
// its face would be loaded for nothing on the drop page, whose band still
// measures the install page's lines so as to stand where that page's does.
DropHintLayout dropHintLayout(qreal w, qreal h, bool withButton)
{
    constexpr qreal kMargin = 8, kPadding = 20, kGroupHeight = 130 + 58, kButtonWidth = 100, kGap = 10;
    const qreal room = qMax<qreal>(w - 2 * kMargin - 2 * kPadding, 1);
    DropHintLayout l;
    const QString family = QStringLiteral("Corbel Light");
    l.hintFont = fitFont(designFont(family, 48), hintText(), room);
    l.promptFont = fitFont(designFont(family, 21), promptText(), room);
    l.sentenceFont = fitFont(designFont(family, 16), sentenceText(), qMax<qreal>(room - kButtonWidth - kGap, 1));
    if (withButton)
        l.captionFont = fitFont(designFont(family, 14), QStringLiteral("Install FFmpeg"), kButtonWidth - 9);
    const qreal hintWidth = QFontMetricsF(l.hintFont).horizontalAdvance(hintText());
    const qreal promptWidth = QFontMetricsF(l.promptFont).horizontalAdvance(promptText());
    const qreal rowWidth = kButtonWidth + kGap + QFontMetricsF(l.sentenceFont).horizontalAdvance(sentenceText());
    const qreal bandWidth =
        qMin(std::max({hintWidth + 2 * kPadding, promptWidth + 2 * kPadding, rowWidth + 2 * kPadding, qreal(435)}),
             qMax<qreal>(w - 2 * kMargin, 1));
    const qreal left = std::floor((w - bandWidth) / 2);
    const qreal top = std::floor(qMax<qreal>(kMargin, (h - kGroupHeight) / 2));
    l.band = QRectF(left, top, w - 2 * left, 130);
    const qreal middle = l.band.center().x();
    l.hintAt = QPointF(std::floor(middle - hintWidth / 2), top + 75);
    l.promptAt = QPointF(std::floor(middle - promptWidth / 2), top + 156);
    const qreal rowLeft = std::floor(middle - rowWidth / 2);
    l.button = QRectF(rowLeft, top + 166, kButtonWidth, 22);
    l.sentenceAt = QPointF(rowLeft + kButtonWidth + kGap, top + 181);
    return l;
}

} // namespace

// What an empty-batch page's paint reads of the window and the theme, as a
// value: the page can then be drawn on another thread.
struct EmptyPageLook {
    bool installPage = false;
    bool buttonOver = false;
    QColor background, band, text;
    bool operator==(const EmptyPageLook&) const = default;
};

namespace {

// One of a page's texts: drawn at `at` (x and baseline) over ground of the
// colour `under`; the button's caption is drawn with the button.
struct PageText {
    QString text;
    QFont font;
    QColor pen, under;
    QPointF at;
    bool onButton = false;
};

// The page's solid ground (the background, the band and, on the install
// page, the button) and its texts, each over one colour.
struct PageGround {
    QRectF band, button;
    QColor buttonColour;
    std::vector<PageText> texts;
};

PageGround emptyPageGround(qreal w, qreal h, const EmptyPageLook& look)
{
    const DropHintLayout l = dropHintLayout(w, h, look.installPage);
    PageGround ground{l.band, {}, {}, {}};
    const QColor white(0xFF, 0xFF, 0xFF);
    ground.texts.push_back({hintText(), l.hintFont, white, look.band, l.hintAt});
    if (!look.installPage)
        return ground;
    ground.button = l.button;
    ground.buttonColour = look.buttonOver ? QColor(0x55, 0x55, 0xFF) : QColor(0x88, 0x88, 0x88);
    ground.texts.push_back({promptText(), l.promptFont, QColor(0xB0, 0x00, 0x00), look.background, l.promptAt});
    // Black would vanish on the dark background: the theme's text colour
    // (black in the light appearance).
    ground.texts.push_back({sentenceText(), l.sentenceFont, look.text, look.background, l.sentenceAt});
    ground.texts.push_back({QStringLiteral("Install FFmpeg"), l.captionFont, white, ground.buttonColour,
                            QPointF(l.button.left() + 7, l.button.top() + 15), true});
    return ground;
}

// The pages' canvases are not opaque: each paint of theirs comes after the
// window's background beneath them, which is most often the page's own
// colour (a fill of most of the window, which the page then leaves).
bool backgroundShowsThrough(const QWidget* canvas, const QColor& background)
{
    for (const QWidget* w = canvas; w; w = w->parentWidget()) {
        if (w->isWindow())
            return w->autoFillBackground() && w->palette().color(QPalette::Window) == background;
        if (w->autoFillBackground() || w->testAttribute(Qt::WA_OpaquePaintEvent))
            return false;
    }
    return false;
}

// Paints an empty-batch page's ground on `canvas`, in the order the page is
// painted in: the background, the band, then each text by `drawText(i)`,
// the button's fill just before its caption.
template <class DrawText>
void paintGround(QPainter& g, const QWidget* canvas, const EmptyPageLook& look, const PageGround& ground,
                 DrawText drawText)
{
    if (!backgroundShowsThrough(canvas, look.background))
        g.fillRect(QRectF(QPointF(0, 0), QSizeF(canvas->size())), look.background);
    g.fillRect(ground.band, look.band);
    for (size_t i = 0; i < ground.texts.size(); ++i) {
        if (ground.texts[i].onButton)
            g.fillRect(ground.button, ground.buttonColour);
        drawText(i);
    }
}

// Paints an empty-batch page on `canvas`: the hint and, on the install
// page, the line under it, the button and the sentence. Returns the
// button's place (null on the drop page).
QRectF paintEmptyPage(QPainter& g, const QWidget* canvas, const EmptyPageLook& look)
{
    g.setRenderHint(QPainter::TextAntialiasing, true);
    const PageGround ground = emptyPageGround(canvas->width(), canvas->height(), look);
    paintGround(g, canvas, look, ground, [&](size_t i) {
        const PageText& text = ground.texts[i];
        g.setFont(text.font);
        g.setPen(text.pen);
        drawTextAt(g, text.at.x(), text.at.y(), text.text);
    });
    return ground.button;
}

} // namespace

// The empty-batch page the first frame shows, its texts drawn by the
// start-up's font thread while the window is shown: they load three or four
// faces of their own, each with a font-configuration match, and their
// glyphs, which would otherwise take the main thread milliseconds of the
// first frame's paint. Each text is drawn over its ground's colour into a
// picture of its own size (a page-sized one would cost more in new memory
// than the drawing), which the paint puts where the text would be drawn,
// when the page still looks and measures as it did.
struct EmptyPageDrawnBeside {
    struct Piece {
        QPoint at;
        QImage picture;
    };
    EmptyPageLook look;
    QSize size;
    qreal ratio = 1;
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    // The ground, its texts without their fonts: a font's faces belong to
    // the thread that loaded them, and go with it.
    PageGround ground;
    std::vector<Piece> pieces; // one for each text
    // Every text was drawn: none failed to lie on one colour.
    bool complete = false;
    std::promise<void> drawn;
    std::future<void> ready = drawn.get_future();

    void draw()
    {
        ground = emptyPageGround(size.width(), size.height(), look);
        for (PageText& text : ground.texts) {
            // The box of the text's glyphs, with room for their smoothing,
            // in whole pixels: the glyphs fall on the same fractions of a
            // pixel as on the page.
            const QRect box = QFontMetricsF(text.font)
                                  .boundingRect(text.text)
                                  .translated(text.at)
                                  .adjusted(-2, -2, 2, 2)
                                  .toAlignedRect();
            const bool onOneColour = text.onButton ? ground.button.contains(box)
                : text.under == look.band          ? ground.band.contains(box)
                                                   : !ground.band.intersects(box) && !ground.button.intersects(box);
            if (!onOneColour)
                break;
            QImage picture(box.size() * ratio, format);
            picture.setDevicePixelRatio(ratio);
            picture.fill(text.under);
            QPainter g(&picture);
            g.setRenderHint(QPainter::TextAntialiasing, true);
            g.translate(-box.topLeft());
            g.setFont(text.font);
            g.setPen(text.pen);
            drawTextAt(g, text.at.x(), text.at.y(), text.text);
            g.end();
            pieces.push_back({box.topLeft(), std::move(picture)});
        }
        complete = pieces.size() == ground.texts.size();
        for (PageText& text : ground.texts)
            text.font = QFont();
    }
};

// ---------------------------------------------------------------------------
// Window events

void MainWindow::Event_Open()
{
    // The title bar is the window manager's: it has no attribute that would
    // hide its caption, icon or menu here, and the title is empty anyway.
    batchListView().SelectedBatchIndex = -1;
    m_dropFileTypes = MediaFileTypes();
    setAcceptDrops(true);
    QString& dropExtensions = droppedFileTypes().DropExtensions;
    dropExtensions.clear();
    for (const char* part : kDropExtensions)
        dropExtensions += QString::fromLatin1(part);
    hide();

    const bool dark = isDarkAppearance();
    QPalette background = palette();
    background.setColor(QPalette::Window, dark ? QColor(0x11, 0x11, 0x11) : QColor(0xFF, 0xFF, 0xFF));
    setPalette(background);
    setThemeValues(dark, ThemeWriter::MainWindowOpen);
    startupMark("main window's theme");

    // The left pane starts narrow; the start-up opens it as the settings
    // file (or a first start) has it, once the file is read.
    setLeftPaneOpen(false);

    BatchItems.clear();
    initialiseSearchDataBase();
    // The busy animation's frames are drawn when it first shows: the first
    // frame of the window has no use for them.
}

namespace {

// Whether the item's job waits on a folder that does not answer (for ever
// on a dead mount): its row says so, or a look is held in its output's or
// its source's folder.
bool waitsOnAFolder(const BatchItem& item)
{
    if (platform::isNotAnsweringText(item.StatusText))
        return true;
    for (const File& file : {item.outputFile, item.sourcePath}) {
        if (file && platform::folderIsHeld(QFileInfo(file->path()).absolutePath()))
            return true;
    }
    return false;
}

// The rows of the converting items, when every one of them is a job the
// user stopped that has not ended yet, or one that waits on a folder that
// does not answer; none otherwise. *held: one of them waits on a folder.
QStringList jobsThatCannotEnd(bool* held)
{
    QStringList rows;
    *held = false;
    for (const BatchItemPtr& item : BatchItems) {
        if (!item || !item->IsConverting)
            continue;
        const bool waits = waitsOnAFolder(*item);
        if (item->status != StatusStopRequested && !waits)
            return {};
        *held = *held || waits;
        const QString name = item->sourcePath ? item->sourcePath->name() : QString();
        rows << (item->StatusText.isEmpty() ? name : name + QStringLiteral(": ") + item->StatusText);
    }
    return rows;
}

} // namespace

bool MainWindow::Event_CancelClose(bool appQuitting)
{
    if (AnyItemConverting() && !m_endAsked) {
        bool held = false;
        if (const QStringList stopping = jobsThatCannotEnd(&held); !stopping.isEmpty()) {
            // Only jobs the user stopped, or that wait on a folder that does
            // not answer, hold the quit: the user may end them with the
            // program, as the system's quit signals do; what they leave is
            // cleared at the next start.
            const int quit = dialogs().question(
                this,
                held ? QStringLiteral("A job waits on a folder that does not answer.")
                     : QStringLiteral("A stopped job has not ended yet."),
                stopping.join(QLatin1Char('\n'))
                    + QStringLiteral("\n\nQuit Kestrova anyway? The job ends with it, and what it leaves behind is "
                                     "cleared at the next start."),
                {QStringLiteral("Quit"), QStringLiteral("Cancel")}, 1, 1);
            if (quit != 0)
                return true;
            // The program ends from here on: nothing new starts, and the
            // watch files are written once, at the very end.
            markProgramEnding();
            // The user's stop is how the stopped ones end: a watched
            // folder's file among them is done, not taken again at the next
            // start (one that only waits is taken again, as at any end).
            for (const BatchItemPtr& item : BatchItems) {
                if (item && item->IsConverting && item->fromWatchFolder && item->status == StatusStopRequested)
                    engine::logToWatchFolders(*item, QStringLiteral("Encoding cancelled by user."));
            }
            if (!platform::QuitSignals::requestQuit())
                QTimer::singleShot(0, this, [this] { quitWhenJobsHaveStopped(); });
            return true;
        }
        showMessageBox(QStringLiteral("Encoding is in progress.\n\nYou cannot quit Kestrova when encoding is in "
                                      "progress.\nPlease wait until encoding is finished or cancel converting first."),
                       QString(), this);
        return true;
    }
    if (!appQuitting)
        return false;
    // The writer itself writes nothing after a crash was noted. The program
    // is ending: a failed save is told here, before the window goes.
    if (!settingsGuards().SettingsWereReset) {
        if (const std::optional<QString> failure = SavePreferences(SaveFailureNotice::Caller))
            showMessageBox(QStringLiteral("Kestrova could not save its settings."), *failure, this);
    }
    Center.reset();
    return false;
}

void MainWindow::Event_Close()
{
    // Every other window is asked to close, and does what its close does;
    // one that refuses (a job's window, a question) does not hold the end
    // up, nor does a message waiting for its answer: the event loops end.
    QList<QPointer<QWidget>> others;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible())
            others << window;
    }
    for (const QPointer<QWidget>& window : others) {
        if (window && window->isVisible() && !window->close() && window)
            window->hide();
    }
    // A watch window not shown keeps watching until the end: what the end
    // told it is written now.
    if (WindowWatchFolderNew* watch = WindowWatchFolderNew::existing())
        watch->controller().saveAtProgramEnd();
    QCoreApplication::exit(0);
}

void MainWindow::showEmptyBatch()
{
    ChangeMainPanel(DropMediaPage);
    ClickedRow = -1;
    batchListView().SelectedBatchIndex = -1;
    DropMediaCanvas->invalidate();
    CanvasLeftPane->invalidate();
    PagePanelRight->setVisible(false);
}

void MainWindow::Event_DropObject(const QMimeData* data, int action)
{
    Q_UNUSED(action);
    if (!data || !data->hasUrls())
        return;
    const std::vector<File> files = droppedLocalFiles(data);
    if (files.empty())
        return;
    // The drop is handed on once the drag has ended, outside its event.
    QPointer<MainWindow> self(this);
    QTimer::singleShot(50, this, [self, files] {
        if (self && self->filesDropped)
            self->filesDropped(files);
    });
}

// ---------------------------------------------------------------------------
// Own methods

void MainWindow::ChangeMainPanel(qint64 page)
{
    if (PagePanelCentre->selectedPanelIndex() == page)
        return;
    PagePanelCentre->setSelectedPanelIndex(int(page));
    PagePanelCentre->update();
}

qint64 MainWindow::advancedSettingsHeight()
{
    static const qint64 heights[] = {490, 360, 560, 580, 500, 485, 570, 600, 575, 640, 565,
                                     450, 610, 370, 630, 200, 570, 570, 250, 380, 300, 250};
    const WindowAdvancedSettings* advanced = WindowAdvancedSettings::existing();
    if (!advanced)
        return 0;
    const int row = advanced->AdvancedPageSelector->selectedRowIndex();
    if (row < 0 || row >= int(std::size(heights)))
        return 0;
    return heights[row];
}

const std::vector<QImage>& MainWindow::animationFrames()
{
    if (animpics.empty())
        setUpAnimationFrames();
    return animpics;
}

namespace {

// Where each frame's dark square stands in the frame, clockwise from the
// top left; the seven others are drawn light.
constexpr QPoint animationSquares[8] = {{1, 1}, {53, 1}, {105, 1}, {105, 53}, {105, 105}, {53, 105}, {1, 105}, {1, 53}};
constexpr int animationSquareSide = 50;

} // namespace

QPointF MainWindow::animationFrameOrigin() const
{
    return QPointF(40, CanvasAnimation->height() / 3.0);
}

QRect MainWindow::animationSquareArea(qint64 frame) const
{
    const QPointF at = animationFrameOrigin() + QPointF(animationSquares[size_t(frame) % 8]);
    return QRectF(at, QSizeF(animationSquareSide, animationSquareSide)).toAlignedRect();
}

void MainWindow::setUpAnimationFrames()
{
    const auto& squares = animationSquares;
    const QSize side(animationSquareSide, animationSquareSide);
    animpics.clear();
    for (int k = 0; k < 8; ++k) {
        QImage frame(155, 155, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        QPainter g(&frame);
        for (int i = 0; i < 8; ++i) {
            if (i != k)
                g.fillRect(QRect(squares[i], side), QColor(235, 235, 235));
        }
        g.fillRect(QRect(squares[k], side), QColor(145, 145, 145));
        g.end();
        animpics.push_back(frame);
    }
}

// ---------------------------------------------------------------------------
// Header buttons

void MainWindow::drawHeaderIcon(QPainter& g, const PictureRef& picture, qreal transparency)
{
    if (!picture)
        return;
    g.setOpacity(opacityOf(transparency));
    picture->draw(g, QRectF(0, 0, 28, 28), QRectF(0, 0, 32, 32));
    g.setOpacity(1.0);
}

void MainWindow::CanvasSettings_Paint(QPainter& g, const QRect&)
{
    drawHeaderIcon(g, IconPreferences, settingsOver ? 55 : 0);
}

bool MainWindow::CanvasSettings_MouseDown(int, int)
{
    showInFront(WindowPreferences::instance());
    return false;
}

void MainWindow::CanvasSettings_MouseEnter()
{
    settingsOver = true;
    CanvasSettings->invalidate();
}

void MainWindow::CanvasSettings_MouseExit()
{
    settingsOver = false;
    helpOver = false;
    CanvasSettings->invalidate();
    HelpButton->invalidate();
    FFmpegInfoButton->invalidate();
    WatchFolderButton->invalidate();
}

void MainWindow::TitleLabel_Open()
{
    QPalette p = TitleLabel->palette();
    p.setColor(QPalette::WindowText, ThemeTextColor);
    TitleLabel->setPalette(p);
}

void MainWindow::SubtitleLabel_Open()
{
    QPalette p = SubtitleLabel->palette();
    p.setColor(QPalette::WindowText, ThemeTextColor);
    SubtitleLabel->setPalette(p);
}

void MainWindow::DataSocket_PageReceived(const QString&, int httpStatus, const QString& content)
{
    // The mode is the one in force when the answer arrives.
    reportUpdateAnswer(readVersionFile(httpStatus, content), CheckOnlineGhost);
}

void MainWindow::DataSocket_Error(int, const QString& reason)
{
    reportUpdateFailure(reason, CheckOnlineGhost);
}

void MainWindow::checkForUpdateOnRequest()
{
    // A build without an update address says so, connected or not.
    if (updateCheckHasAddress() && !platform::networkIsConnected()) {
        showMessageBox(
            QStringLiteral("No internet connection available.\n\nPlease make sure you have internet access."),
            QString(), this);
        return;
    }
    CheckOnlineGhost = false;
    requestVersionFile(*DataSocket, false);
}

void MainWindow::HelpButton_Paint(QPainter& g, const QRect&)
{
    drawHeaderIcon(g, IconHelp, helpOver ? 55 : 0);
}

bool MainWindow::HelpButton_MouseDown(int, int)
{
    // Built afresh on every press; it opens 10 right of and 14 below the
    // button's top left corner and does not wait for the choice.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("HelpMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(QStringLiteral("Check For Update..")), &QAction::triggered, this,
            &MainWindow::checkForUpdateOnRequest);
    connect(menu->addAction(QStringLiteral("Visit Kestrova website")), &QAction::triggered, this, [this] {
        const QString address = prefs().WebSiteAddress.trimmed();
        if (isSecureAddress(address))
            openWebPage(address);
        else if (address.isEmpty())
            showMessageBox(QStringLiteral("This build of Kestrova has no web site address."), QString(), this);
        else
            showMessageBox(
                QStringLiteral("The web site address %1 is not opened: only https addresses are.").arg(address),
                QString(), this);
    });
    connect(menu->addAction(QStringLiteral("About Kestrova")), &QAction::triggered, this,
            [] { WindowAbout::instance().showOverOwner(); });
    menu->popup(HelpButton->mapToGlobal(QPoint(10, 14)));
    return false;
}

void MainWindow::HelpButton_MouseEnter()
{
    helpOver = true;
    HelpButton->invalidate();
}

void MainWindow::HelpButton_MouseExit()
{
    helpOver = false;
    settingsOver = false;
    HelpButton->invalidate();
    WatchFolderButton->invalidate();
    CanvasSettings->invalidate();
    FFmpegInfoButton->invalidate();
}

void MainWindow::WatchFolderButton_Paint(QPainter& g, const QRect&)
{
    drawHeaderIcon(g, RightToolBarWatchFolder, helpOver ? 55 : 0);
}

bool MainWindow::WatchFolderButton_MouseDown(int, int)
{
    if (ffmpegCapabilities().CurrentFFmpegExecutable) {
        WindowWatchFolderNew& watch = WindowWatchFolderNew::instance();
        watch.show();
        watch.raise();
        return false;
    }
    const int answer = askQuestionBox(this, QStringLiteral("This feature needs FFmpeg to be installed."),
                                      QStringLiteral("Do you want to install FFmpeg now?"),
                                      {QStringLiteral("Install FFmpeg"), QStringLiteral("Cancel")}, 0, 1);
    if (answer == 0)
        WindowInstallFFmpeg::showModal(this);
    return false;
}

void MainWindow::WatchFolderButton_MouseEnter()
{
    helpOver = true;
    WatchFolderButton->invalidate();
}

void MainWindow::WatchFolderButton_MouseExit()
{
    helpOver = false;
    settingsOver = false;
    WatchFolderButton->invalidate();
    FFmpegInfoButton->invalidate();
    HelpButton->invalidate();
    CanvasSettings->invalidate();
}

void MainWindow::WatchFolderButton_Open()
{
    RightToolBarWatchFolder =
        isDarkAppearance() ? ImageAssets::watchFolderIconx1white() : ImageAssets::watchFolderIconx1();
}

void MainWindow::FFmpegInfoButton_Paint(QPainter& g, const QRect&)
{
    drawHeaderIcon(g, IconFFmpegManager, helpOver ? 55 : 26);
}

bool MainWindow::FFmpegInfoButton_MouseDown(int, int)
{
    return true;
}

void MainWindow::FFmpegInfoButton_MouseEnter()
{
    helpOver = true;
    FFmpegInfoButton->invalidate();
}

void MainWindow::FFmpegInfoButton_MouseExit()
{
    helpOver = false;
    settingsOver = false;
    FFmpegInfoButton->invalidate();
    WatchFolderButton->invalidate();
    HelpButton->invalidate();
    CanvasSettings->invalidate();
}

void MainWindow::FFmpegInfoButton_MouseUp(int, int)
{
    if (!ffmpegCapabilities().CurrentFFmpegExecutable)
        return;
    // Shows the window and makes the first listed executable the current one.
    WindowFFmpegManager::instance().showForHeaderButton();
}

// ---------------------------------------------------------------------------
// Empty-batch pages and the pane toggles

EmptyPageLook MainWindow::emptyPageLook(bool installPage) const
{
    return {installPage, installPage && InstallFFmpegOver, ListBackgroundColor, DropHintTextColor, ThemeTextColor};
}

const Canvas* MainWindow::emptyPageBeforeShow() const
{
    if (m_firstFrameDrawn || isVisible() || m_emptyPageBeside)
        return nullptr;
    const int page = PagePanelCentre->selectedPanelIndex();
    return page == InstallFFmpegPage ? InstallFFmpegCanvas : page == DropMediaPage ? DropMediaCanvas : nullptr;
}

void MainWindow::fitEmptyPageBeside()
{
    const Canvas* canvas = emptyPageBeforeShow();
    if (!canvas)
        return;
    m_anchors->apply();
    const QSize size = canvas->size();
    const bool installPage = canvas == InstallFFmpegCanvas;
    // The fonts fitted here go with the work; their faces stay loaded on
    // that thread for the drawing.
    platform::firstFrameWork().post([size, installPage] {
        try {
            (void)dropHintLayout(size.width(), size.height(), installPage);
        } catch (...) {
            // The drawing fits them again, and tells its own failure.
        }
    });
}

void MainWindow::drawEmptyPageBeside()
{
    const Canvas* canvas = emptyPageBeforeShow();
    if (!canvas)
        return;
    // A fractional ratio would put the page between device pixels.
    const qreal ratio = canvas->devicePixelRatioF();
    if (ratio != std::floor(ratio))
        return;
    // The window's size may not have reached the anchors yet (a hidden
    // window has its resize sent when it is shown).
    m_anchors->apply();
    auto beside = std::make_shared<EmptyPageDrawnBeside>();
    beside->look = emptyPageLook(canvas == InstallFFmpegCanvas);
    beside->size = canvas->size();
    beside->ratio = ratio;
    // Drawn in the frame's own format, the same glyphs blend the same way.
    if (QBackingStore* store = backingStore()) {
        if (QPaintDevice* device = store->paintDevice(); device && device->devType() == QInternal::Image)
            beside->format = static_cast<const QImage*>(device)->format();
    }
    const bool posted = platform::firstFrameWork().post([beside] {
        // The paint waits for this: it is told in every case, a failed
        // drawing left incomplete (the page is then painted as always).
        try {
            beside->draw();
        } catch (...) {
            beside->complete = false;
            beside->ground = PageGround(); // its fonts go on this thread
        }
        beside->drawn.set_value();
    });
    if (posted)
        m_emptyPageBeside = std::move(beside);
}

bool MainWindow::paintEmptyPageDrawnBeside(QPainter& g, const Canvas* canvas, const EmptyPageLook& look)
{
    if (!m_emptyPageBeside)
        return false;
    EmptyPageDrawnBeside& drawn = *m_emptyPageBeside;
    drawn.ready.wait();
    if (drawn.look != look || drawn.size != canvas->size() || drawn.ratio != canvas->devicePixelRatioF()
        || !drawn.complete)
        return false;
    paintGround(g, canvas, look, drawn.ground,
                [&](size_t i) { g.drawImage(drawn.pieces[i].at, drawn.pieces[i].picture); });
    if (look.installPage)
        startButtonRect = drawn.ground.button;
    m_emptyPageBesideShown = true;
    return true;
}

void MainWindow::DropMediaCanvas_Paint(QPainter& g, const QRect&)
{
    const EmptyPageLook look = emptyPageLook(false);
    if (!paintEmptyPageDrawnBeside(g, DropMediaCanvas, look))
        paintEmptyPage(g, DropMediaCanvas, look);
}

void MainWindow::InstallFFmpegCanvas_Paint(QPainter& g, const QRect&)
{
    const EmptyPageLook look = emptyPageLook(true);
    if (!paintEmptyPageDrawnBeside(g, InstallFFmpegCanvas, look))
        startButtonRect = paintEmptyPage(g, InstallFFmpegCanvas, look);
}

bool MainWindow::InstallFFmpegCanvas_MouseDown(int x, int y)
{
    // An added executable is always checked before it is stored.
    if (!startButtonRect.isNull() && startButtonRect.contains(QPointF(x, y)))
        WindowInstallFFmpeg::showModal(this);
    return false;
}

void MainWindow::InstallFFmpegCanvas_MouseMove(int x, int y)
{
    if (!startButtonRect.isNull())
        InstallFFmpegOver = startButtonRect.contains(QPointF(x, y));
    InstallFFmpegCanvas->invalidate();
}

void MainWindow::CanvasLeftPaneSize_Paint(QPainter& g, const QRect&)
{
    const int w = CanvasLeftPaneSize->width();
    g.setPen(ThemeTextColor);
    for (int y : {0, 6, 12})
        g.drawLine(0, y, w, y);
}

bool MainWindow::leftPaneOpen() const
{
    return PagePanelCentre && PagePanelCentre->geometry().left() >= 56;
}

void MainWindow::setLeftPaneOpen(bool open)
{
    if (open == leftPaneOpen())
        return;
    const QRect centre = PagePanelCentre->geometry();
    if (open) {
        PagePanelCentre->setGeometry(130, centre.top(), centre.width() - 80, centre.height());
        CanvasLeftPane->resize(130, CanvasLeftPane->height());
    } else {
        PagePanelCentre->setGeometry(50, centre.top(), centre.width() + 80, centre.height());
        CanvasLeftPane->resize(50, CanvasLeftPane->height());
    }
    // The narrow pane has no room for the counts: they run along the
    // window's foot under the batch list, which ends above them. The edge
    // locks keep the list's new height and place the counts.
    const int listRoom = open ? kNarrowPaneCountRoom : -kNarrowPaneCountRoom;
    BatchListBox->resize(BatchListBox->width(), BatchListBox->height() + listRoom);
    applyAnchors();
}

bool MainWindow::CanvasLeftPaneSize_MouseDown(int, int)
{
    setLeftPaneOpen(!leftPaneOpen());
    // Kept for the next start.
    prefs().LeftPaneOpen = leftPaneOpen();
    saveSettingsSoon();
    return false;
}

void MainWindow::CanvasLeftPaneSize_MouseEnter()
{
    helpOver = true;
    CanvasLeftPaneSize->invalidate();
}

void MainWindow::CanvasLeftPaneSize_MouseExit()
{
    helpOver = false;
    settingsOver = false;
    CanvasLeftPaneSize->invalidate();
}

void MainWindow::CanvasListboxHeight_Paint(QPainter& g, const QRect&)
{
    const int w = CanvasListboxHeight->width();
    g.setPen(ThemeTextColor);
    g.setBrush(Qt::NoBrush);
    if (batchListView().BatchRowHeight == 68) {
        for (int y : {0, 6, 12})
            g.drawRect(QRectF(0.5, y + 0.5, w - 1, 3 - 1));
    } else {
        for (int y : {0, 8})
            g.drawRect(QRectF(0.5, y + 0.5, w - 1, 6 - 1));
    }
}

bool MainWindow::CanvasListboxHeight_MouseDown(int, int)
{
    batchListView().BatchRowHeight = batchListView().BatchRowHeight == 180 ? 68 : 180;
    BatchListBox->setDefaultRowHeight(int(batchListView().BatchRowHeight));
    BatchListBox->viewport()->repaint();
    CanvasListboxHeight->repaint();
    return false;
}

void MainWindow::CanvasListboxHeight_MouseEnter()
{
    helpOver = true;
    CanvasListboxHeight->invalidate();
}

void MainWindow::CanvasListboxHeight_MouseExit()
{
    helpOver = false;
    settingsOver = false;
    CanvasListboxHeight->invalidate();
}

// ---------------------------------------------------------------------------
// Right pane

void MainWindow::NoSelectionCanvas_Paint(QPainter& g, const QRect&)
{
    const qreal w = NoSelectionCanvas->width();
    const qreal h = NoSelectionCanvas->height();
    if (isDarkAppearance())
        g.setOpacity(opacityOf(30));
    if (PictureRef picture = ImageAssets::EditBatchx1())
        picture->draw(g, QRectF(56, h / 2 - 146, 330, 152), QRectF(0, 0, 240, 110));
    const QString text = QStringLiteral("Select Batch File to Edit");
    g.setRenderHint(QPainter::TextAntialiasing, true);
    g.setFont(fitFont(designFont(QStringLiteral("System"), 14), text, w - 8));
    g.setPen(QColor(168, 168, 168));
    const qreal width = QFontMetricsF(g.font()).horizontalAdvance(text);
    drawTextAt(g, w / 2 - width / 2, h / 2 + 14, text);
}

const QImage& MainWindow::composedAnimationFrame(const QColor& background)
{
    const bool dark = isDarkAppearance();
    if (animComposed.empty() || animComposedBackground != background.rgba() || animComposedDark != dark) {
        animComposed.clear();
        for (const QImage& frame : animationFrames()) {
            QImage composed(frame.size(), QImage::Format_RGB32);
            composed.fill(background);
            QPainter g(&composed);
            if (dark)
                g.setOpacity(opacityOf(70));
            g.drawImage(0, 0, frame);
            g.end();
            animComposed.push_back(std::move(composed));
        }
        animComposedBackground = background.rgba();
        animComposedDark = dark;
    }
    return animComposed[size_t(animbloc)];
}

void MainWindow::CanvasAnimation_Paint(QPainter& g, const QRect& area)
{
    // The canvas is opaque (Qt paints nothing under it): it fills itself
    // with the right pane's background and draws the frame over it, composed
    // once with that background, so that a frame's change costs the two
    // squares that change.
    const QBrush background = PagePanelRight->palette().brush(PagePanelRight->backgroundRole());
    if (background.style() == Qt::SolidPattern && background.color().alpha() == 255) {
        // The composed frame is opaque: only what lies outside it is
        // filled. Its whole pixels a pixel in from its edges are its own
        // however its origin rounds; a frame's change (two squares) lies
        // within them and fills nothing.
        const QImage& frame = composedAnimationFrame(background.color());
        const QPointF origin = animationFrameOrigin();
        const QRect covered = QRectF(origin, QSizeF(frame.size())).toRect().adjusted(1, 1, -1, -1);
        for (const QRect& piece : QRegion(area).subtracted(covered))
            g.fillRect(piece, background);
        g.drawImage(origin, frame);
        return;
    }
    g.fillRect(area, background);
    if (isDarkAppearance())
        g.setOpacity(opacityOf(70));
    g.drawImage(animationFrameOrigin(), animationFrames()[size_t(animbloc)]);
}

} // namespace kestrova
