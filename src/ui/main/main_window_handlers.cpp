// The main window's events and the handlers of its controls.

#include "ui/main/main_window.h"

#include "app/appearance.h"
#include "app/file_types.h"
#include "app/fonts.h"
#include "app/image_assets.h"
#include "app/messages.h"
#include "app/theme.h"
#include "batch/batch_state.h"
#include "batch/module_state.h"
#include "prefs/preferences.h"
#include "prefs/settings_file.h"
#include "prefs/ui/window_preferences.h"
#include "ui/main/anchors.h"
#include "ui/main/canvas.h"
#include "ui/main/list_box.h"
#include "ui/main/mode_timer.h"
#include "ui/main/page_panel.h"
#include "ui/main/search_field.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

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

// Transparency t (0 opaque .. 100 invisible) as a painter opacity.
qreal opacityOf(qreal transparency)
{
    return 1.0 - transparency / 100.0;
}

void drawTextAt(QPainter& g, qreal x, qreal baseline, const QString& text)
{
    g.drawText(QPointF(x, baseline), text);
}

// The drop hint of both empty-batch pages: a band from the middle to the
// right edge with "Drop Media Here" in it.
void paintDropHint(QPainter& g, qreal w, qreal h)
{
    g.fillRect(QRectF(0, 0, w, h), ListBackgroundColor);
    g.fillRect(QRectF(w * 0.5, h - 300, w * 0.5, 130), DropHintTextColor);
    const QString hint = QStringLiteral("Drop Media Here");
    g.setFont(fitFont(designFont(QStringLiteral("Corbel Light"), 48), hint, w * 0.5 - 30));
    g.setPen(QColor(0xFF, 0xFF, 0xFF));
    drawTextAt(g, w * 0.5 + 20, h - 225, hint);
}

struct PaneEntry {
    const char* caption;
    Boolean MainWindow::*flag;
    int bandFirst;
    int bandLast;
    QRect fill; // x and width are set from the pane's width
    int iconTop;
    int baseline;
};

const PaneEntry kPaneEntries[] = {
    {"Add Files", &MainWindow::AddVlakHighlighted, 1, 50, QRect(0, 0, 0, 50), 14, 30},
    {"Remove All", &MainWindow::RemoveVlakHighlighted, 51, 100, QRect(0, 51, 0, 51), 66, 82},
    {"Start All", &MainWindow::StartVlakHighlighted, 101, 150, QRect(0, 101, 0, 51), 116, 132},
    {"Merge", &MainWindow::MergeVlakHighlighted, 151, 200, QRect(0, 151, 0, 51), 166, 181},
    {"Make DVD", &MainWindow::DVDIsoVlakHighlighted, 201, 250, QRect(0, 201, 0, 51), 216, 231},
    {"to Images", &MainWindow::toImagesVlakHighlighted, 251, 300, QRect(0, 251, 0, 51), 265, 280},
    {"to Movie", &MainWindow::toMovieVlakHighlighted, 301, 350, QRect(0, 301, 0, 51), 316, 330},
    {"Extract Sub", &MainWindow::ExtractSubsVlakHighlighted, 351, 400, QRect(0, 351, 0, 51), 366, 380},
};

} // namespace

// ---------------------------------------------------------------------------
// Window events

void MainWindow::Event_Open()
{
    // The window manager draws the title bar here; there is nothing to turn
    // off in it.
    SelectedBatchIndex = -1;
    m_dropFileTypes = MediaFileTypes();
    setAcceptDrops(true);
    DropExtensions.clear();
    for (const char* part : kDropExtensions)
        DropExtensions += QString::fromLatin1(part);
    hide();

    const bool dark = IsDarkAppearance();
    QPalette background = palette();
    background.setColor(QPalette::Window, dark ? QColor(0x11, 0x11, 0x11) : QColor(0xFF, 0xFF, 0xFF));
    setPalette(background);
    SetThemeValues(dark, ThemeWriter::MainWindowOpen);

    // The left pane starts narrow.
    const QRect centre = PagePanel1->geometry();
    PagePanel1->setGeometry(50, centre.top(), centre.width() + 80, centre.height());
    CanvasLeftPane->resize(50, CanvasLeftPane->height());
    m_anchors->apply();

    BatchItems.clear();
    initialiseSearchDataBase();
    iniAnimBlocs();
}

bool MainWindow::Event_CancelClose(bool appQuitting)
{
    if (AnyItemConverting()) {
        ShowMessage(QStringLiteral("Encoding is in progress.\n\nYou cannot quit Kestrova when encoding is in "
                                   "progress.\nPlease wait until encoding is finished or cancel converting first."),
                    QString(), this);
        return true;
    }
    if (appQuitting && !SettingsWereReset)
        SavePreferences();
    return false;
}

void MainWindow::Event_Close()
{
    QCoreApplication::quit();
}

void MainWindow::Event_DropObject(const QMimeData* data, int action)
{
    Q_UNUSED(action);
    if (!data || !data->hasUrls())
        return;
    std::vector<File> files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files.push_back(makeFile(url.toLocalFile()));
    }
    if (!files.empty() && filesDropped)
        filesDropped(files);
}

// ---------------------------------------------------------------------------
// Own methods

void MainWindow::ChangeMainPanel(Integer page)
{
    if (PagePanel1->selectedPanelIndex() == page)
        return;
    PagePanel1->setSelectedPanelIndex(int(page));
    PagePanel1->update();
}

Integer MainWindow::checkHoogte()
{
    // The advanced settings window reports its page selector's row here once
    // it exists; until then no page is selected.
    return 0;
}

void MainWindow::showNotification(const File& file)
{
    Q_UNUSED(file);
}

void MainWindow::initialiseSearchDataBase()
{
    SearchDataBase.clear();
}

void MainWindow::SearchMenuContent() {}

void MainWindow::RemoveBatchFile() {}

void MainWindow::iniAnimBlocs()
{
    static const QPoint squares[8] = {{1, 1},     {53, 1},    {105, 1}, {105, 53},
                                      {105, 105}, {53, 105},  {1, 105}, {1, 53}};
    animpics.clear();
    for (int k = 0; k < 8; ++k) {
        QImage frame(155, 155, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        QPainter g(&frame);
        for (int i = 0; i < 8; ++i) {
            if (i != k)
                g.fillRect(QRect(squares[i], QSize(50, 50)), QColor(235, 235, 235));
        }
        g.fillRect(QRect(squares[k], QSize(50, 50)), QColor(145, 145, 145));
        g.end();
        animpics.push_back(frame);
    }
}

// ---------------------------------------------------------------------------
// Timers

void MainWindow::BatchHandlerTimer_Action()
{
    // Jobs are started once the encoding engine is connected here; until
    // then the scheduler has nothing to start.
    BatchHandlerTimer->setPeriod(1000);
    BatchHandlerTimer->setMode(ModeTimer::ModeOff);
}

void MainWindow::ProgressUpdateTimer_Action()
{
    ProgressUpdateTimer->setMode(ModeTimer::ModeOff);
    for (int row = 0; row < BatchListBox->rowCount(); ++row) {
        if (BatchItems.isValidIndex(row) && BatchItems.at(row)->IsConverting)
            BatchListBox->viewport()->update(BatchListBox->visualRect(BatchListBox->model()->index(row, 0)));
    }
    ProgressUpdateTimer->setMode(ModeTimer::ModeMultiple);
}

void MainWindow::StartEncodingTimer_Action()
{
    StartEncodingTimer->setMode(ModeTimer::ModeOff);
}

void MainWindow::Updater_Action()
{
    Updater->setMode(ModeTimer::ModeOff);
    if (updateCheckStarter)
        updateCheckStarter();
}

void MainWindow::animationTimer_Action()
{
    animbloc = animbloc < 7 ? animbloc + 1 : 0;
    CanvasAnimation->invalidate();
}

// ---------------------------------------------------------------------------
// Left action pane

void MainWindow::CanvasLeftPane_Paint(QPainter& g, const QRect& areas)
{
    Q_UNUSED(areas);
    const int w = CanvasLeftPane->width();
    const bool full = !BatchItems.isEmpty() && CurrentFFmpegExecutable;
    const bool converting = AnyItemConverting();
    g.setRenderHint(QPainter::TextAntialiasing, true);
    const QFont font = designFont(QStringLiteral("Segoe"), 13);
    for (int i = 0; i < 8; ++i) {
        if (i > 0 && !full)
            break;
        const PaneEntry& entry = kPaneEntries[i];
        PictureRef icon;
        QString caption = QString::fromLatin1(entry.caption);
        switch (i) {
        case 0: icon = IconAddFiles; break;
        case 1: icon = IconRemoveAll; break;
        case 2:
            icon = converting ? IconStop : IconStartAll;
            if (converting)
                caption = QStringLiteral("Stop");
            break;
        case 3: icon = IconMerge; break;
        case 4: icon = IconMakeDVD; break;
        case 5: icon = IconToImages; break;
        case 6: icon = IconToMovie; break;
        default: icon = IconExtractSubs; break;
        }
        const bool highlighted = this->*entry.flag;
        g.setFont(font);
        if (highlighted) {
            QRect fill = entry.fill;
            fill.setWidth(w);
            g.setOpacity(1.0);
            g.fillRect(fill, LeftPaneHoverFillColor);
            g.setOpacity(opacityOf(40));
            if (icon)
                icon->draw(g, QPointF(16, entry.iconTop));
            g.setOpacity(1.0);
            g.setPen(i == 6 ? QColor(0, 0, 0) : ThemeTextColor);
        } else {
            g.setOpacity(i == 1 ? opacityOf(30) : 1.0);
            if (icon)
                icon->draw(g, QPointF(16, entry.iconTop));
            g.setOpacity(1.0);
            g.setPen(ThemeTextColor);
        }
        drawTextAt(g, 55, entry.baseline, caption);
    }
    if (full) {
        g.setPen(ListBackgroundColor);
        g.drawLine(QPointF(w, 0), QPointF(w, CanvasLeftPane->height()));
    }
}

void MainWindow::CanvasLeftPane_MouseMove(int x, int y)
{
    Q_UNUSED(x);
    if (LeftPaneBusy)
        return;
    for (const PaneEntry& entry : kPaneEntries) {
        const bool inside = y >= entry.bandFirst && y <= entry.bandLast;
        if (this->*entry.flag != inside) {
            this->*entry.flag = inside;
            CanvasLeftPane->invalidate();
        }
    }
}

void MainWindow::CanvasLeftPane_MouseExit()
{
    for (const PaneEntry& entry : kPaneEntries)
        this->*entry.flag = false;
    CanvasLeftPane->invalidate();
}

bool MainWindow::CanvasLeftPane_MouseDown(int, int)
{
    return true;
}

void MainWindow::CanvasLeftPane_MouseUp(int, int) {}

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
    WindowPreferences& preferences = WindowPreferences::instance();
    preferences.show();
    preferences.raise();
    preferences.activateWindow();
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
    CanvasSettings1->invalidate();
    CanvasSettings3->invalidate();
    CanvasSettings2->invalidate();
}

void MainWindow::Label1_Open()
{
    QPalette p = Label1->palette();
    p.setColor(QPalette::WindowText, ThemeTextColor);
    Label1->setPalette(p);
}

void MainWindow::Label2_Open()
{
    QPalette p = Label2->palette();
    p.setColor(QPalette::WindowText, ThemeTextColor);
    Label2->setPalette(p);
}

void MainWindow::DataSocket_PageReceived(const QString&, int, const QString&) {}

void MainWindow::DataSocket_Error(int) {}

void MainWindow::CanvasSettings1_Paint(QPainter& g, const QRect&)
{
    drawHeaderIcon(g, IconHelp, helpOver ? 55 : 0);
}

bool MainWindow::CanvasSettings1_MouseDown(int, int)
{
    return false;
}

void MainWindow::CanvasSettings1_MouseEnter()
{
    helpOver = true;
    CanvasSettings1->invalidate();
}

void MainWindow::CanvasSettings1_MouseExit()
{
    helpOver = false;
    settingsOver = false;
    CanvasSettings1->invalidate();
    CanvasSettings2->invalidate();
    CanvasSettings->invalidate();
    CanvasSettings3->invalidate();
}

void MainWindow::CanvasSettings2_Paint(QPainter& g, const QRect&)
{
    drawHeaderIcon(g, RightToolBarWatchFolder, helpOver ? 55 : 0);
}

bool MainWindow::CanvasSettings2_MouseDown(int, int)
{
    return false;
}

void MainWindow::CanvasSettings2_MouseEnter()
{
    helpOver = true;
    CanvasSettings2->invalidate();
}

void MainWindow::CanvasSettings2_MouseExit()
{
    helpOver = false;
    settingsOver = false;
    CanvasSettings2->invalidate();
    CanvasSettings3->invalidate();
    CanvasSettings1->invalidate();
    CanvasSettings->invalidate();
}

void MainWindow::CanvasSettings2_Open()
{
    RightToolBarWatchFolder =
        IsDarkAppearance() ? ImageAssets::watchFolderIconx1white() : ImageAssets::watchFolderIconx1();
}

void MainWindow::CanvasSettings3_Paint(QPainter& g, const QRect&)
{
    drawHeaderIcon(g, IconFFmpegManager, helpOver ? 55 : 26);
}

bool MainWindow::CanvasSettings3_MouseDown(int, int)
{
    return true;
}

void MainWindow::CanvasSettings3_MouseEnter()
{
    helpOver = true;
    CanvasSettings3->invalidate();
}

void MainWindow::CanvasSettings3_MouseExit()
{
    helpOver = false;
    settingsOver = false;
    CanvasSettings3->invalidate();
    CanvasSettings2->invalidate();
    CanvasSettings1->invalidate();
    CanvasSettings->invalidate();
}

void MainWindow::CanvasSettings3_MouseUp(int, int) {}

// ---------------------------------------------------------------------------
// Batch list

bool MainWindow::BatchListBox_CellTextPaint(QPainter&, int, int, int, int)
{
    return false;
}

bool MainWindow::BatchListBox_MouseDown(int, int)
{
    return false;
}

bool MainWindow::BatchListBox_CellBackgroundPaint(QPainter& g, int row, int column)
{
    Q_UNUSED(column);
    const QRectF cell(0, 0, BatchListBox->columnWidth(0), BatchListBox->defaultRowHeight());
    g.fillRect(cell, ListBackgroundColor);
    if (row == BatchListBox->rowCount()) {
        const QString hint = QStringLiteral("Drop Media Files Here");
        g.setFont(fitFont(designFont(QStringLiteral("Segoe UI Light"), 24), hint, cell.width() - 8));
        g.setPen(QColor(160, 160, 160));
        const qreal width = QFontMetricsF(g.font()).horizontalAdvance(hint);
        g.drawText(QPointF((cell.width() - width) / 2, 64), hint);
    }
    return true;
}

bool MainWindow::BatchListBox_CellClick(int, int, int, int)
{
    return false;
}

void MainWindow::BatchListBox_MouseMove(int, int) {}

void MainWindow::BatchListBox_MouseExit() {}

bool MainWindow::BatchListBox_KeyDown(const QString&)
{
    return false;
}

void MainWindow::BatchListBox_KeyUp(const QString&) {}

bool MainWindow::BatchListBox_ConstructContextualMenu(int, int)
{
    return false;
}

bool MainWindow::BatchListBox_DragOver(int x, int y, const QMimeData*, int)
{
    Q_UNUSED(x);
    DragOverRow = BatchListBox->rowFromY(y);
    return false;
}

void MainWindow::BatchListBox_DropObject(const QMimeData* data, int action)
{
    Event_DropObject(data, action);
}

void MainWindow::BatchListBox_Open()
{
    BatchListBox->setDefaultRowHeight(int(BatchRowHeight));
    BatchListBox->acceptFileDrop(MediaFileTypes());
}

// ---------------------------------------------------------------------------
// Empty-batch pages and the pane toggles

void MainWindow::Canvas1_Paint(QPainter& g, const QRect&)
{
    g.setRenderHint(QPainter::TextAntialiasing, true);
    paintDropHint(g, Canvas1->width(), Canvas1->height());
}

void MainWindow::Canvas2_Paint(QPainter& g, const QRect&)
{
    const qreal w = Canvas2->width();
    const qreal h = Canvas2->height();
    g.setRenderHint(QPainter::TextAntialiasing, true);
    paintDropHint(g, w, h);
    const int x = int(w * 0.5 + 20);

    const QString prompt = QStringLiteral("To extend the functionality of Kestrova you need to install FFmpeg");
    g.setFont(fitFont(designFont(QStringLiteral("Corbel Light"), 21), prompt, w - x - 8));
    g.setPen(QColor(0xB0, 0x00, 0x00));
    drawTextAt(g, x - 1, h - 144, prompt);

    const QString sentence = QStringLiteral("Click the Install FFmpeg button to add a FFmpeg file.");
    g.setFont(fitFont(designFont(QStringLiteral("Corbel Light"), 16), sentence, w - (x + 110)));
    g.setPen(QColor(0, 0, 0));
    drawTextAt(g, x + 110, h - 119, sentence);

    startButtonRect = QRectF(x, h - 134, 100, 22);
    g.fillRect(startButtonRect, InstallFFmpegOver ? QColor(0x55, 0x55, 0xFF) : QColor(0x88, 0x88, 0x88));
    const QString caption = QStringLiteral("Install FFmpeg");
    g.setFont(fitFont(designFont(QStringLiteral("Corbel Light"), 14), caption, 100 - 9));
    g.setPen(QColor(0xFF, 0xFF, 0xFF));
    drawTextAt(g, startButtonRect.left() + 7, startButtonRect.top() + 15, caption);
}

bool MainWindow::Canvas2_MouseDown(int, int)
{
    return false;
}

void MainWindow::Canvas2_MouseMove(int x, int y)
{
    if (!startButtonRect.isNull())
        InstallFFmpegOver = startButtonRect.contains(QPointF(x, y));
    Canvas2->invalidate();
}

void MainWindow::CanvasLeftPaneSize_Paint(QPainter& g, const QRect&)
{
    const int w = CanvasLeftPaneSize->width();
    g.setPen(ThemeTextColor);
    for (int y : {0, 6, 12})
        g.drawLine(0, y, w, y);
}

bool MainWindow::CanvasLeftPaneSize_MouseDown(int, int)
{
    const QRect centre = PagePanel1->geometry();
    if (centre.left() < 56) {
        PagePanel1->setGeometry(130, centre.top(), centre.width() - 80, centre.height());
        CanvasLeftPane->resize(130, CanvasLeftPane->height());
    } else {
        PagePanel1->setGeometry(50, centre.top(), centre.width() + 80, centre.height());
        CanvasLeftPane->resize(50, CanvasLeftPane->height());
    }
    m_anchors->apply();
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
    if (BatchRowHeight == 68) {
        for (int y : {0, 6, 12})
            g.drawRect(QRectF(0.5, y + 0.5, w - 1, 3 - 1));
    } else {
        for (int y : {0, 8})
            g.drawRect(QRectF(0.5, y + 0.5, w - 1, 6 - 1));
    }
}

bool MainWindow::CanvasListboxHeight_MouseDown(int, int)
{
    BatchRowHeight = BatchRowHeight == 180 ? 68 : 180;
    BatchListBox->setDefaultRowHeight(int(BatchRowHeight));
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

bool MainWindow::SettingsListbox_CellTextPaint(QPainter&, int, int, int, int)
{
    return false;
}

bool MainWindow::SettingsListbox_CellClick(int, int, int, int)
{
    return false;
}

void MainWindow::SettingsListbox_MouseMove(int, int) {}

void MainWindow::SettingsListbox_MouseExit()
{
    mouserow2 = 0;
    mouseOverEditButton = false;
    SettingsListbox->viewport()->update();
}

bool MainWindow::SettingsListbox_CellBackgroundPaint(QPainter& g, int, int column)
{
    g.fillRect(QRectF(0, 0, SettingsListbox->columnWidth(column), SettingsListbox->defaultRowHeight()),
               ListBackgroundColor);
    return true;
}

void MainWindow::CanvasTopIcons_Paint(QPainter&, const QRect&) {}

bool MainWindow::CanvasTopIcons_MouseDown(int, int)
{
    return true;
}

void MainWindow::CanvasTopIcons_MouseUp(int, int) {}

void MainWindow::CanvasTopIcons_MouseMove(int x, int)
{
    const int w = CanvasTopIcons->width();
    plusVideoHit = x >= 2 && x <= 38;
    plusAudioHit = x >= 39 && x <= 75;
    plusSubsHit = x >= 76 && x <= 109;
    plusFilterHit = x >= 110 && x <= 148;
    plusTrimHit = x >= 149 && x <= 180;
    plusMetaHit = x >= 181 && x <= 211;
    plusChapterHit = x >= 212 && x <= w;
    CanvasTopIcons->invalidate();
}

void MainWindow::CanvasTopIcons_MouseExit()
{
    plusVideoHit = plusAudioHit = plusSubsHit = plusFilterHit = false;
    plusTrimHit = plusMetaHit = plusChapterHit = false;
    CanvasTopIcons->invalidate();
}

void MainWindow::Canvas3_Paint(QPainter& g, const QRect&)
{
    const qreal w = Canvas3->width();
    const qreal h = Canvas3->height();
    if (IsDarkAppearance())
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

void MainWindow::CanvasAnimation_Paint(QPainter& g, const QRect&)
{
    if (animpics.empty())
        return;
    if (IsDarkAppearance())
        g.setOpacity(opacityOf(70));
    const QImage& frame = animpics[size_t(animbloc)];
    g.drawImage(QPointF(40, CanvasAnimation->height() / 3.0), frame);
}

void MainWindow::PushButton1_Action() {}

void MainWindow::PushButton2_Action() {}

void MainWindow::CanvasPresetSelectorLeftPage_Paint(QPainter&, const QRect&) {}

void MainWindow::CanvasPresetSelectorLeftPage_MouseUp(int, int) {}

bool MainWindow::CanvasPresetSelectorLeftPage_MouseDown(int, int)
{
    return true;
}

void MainWindow::CanvasPresetSelectorLeftPage_MouseEnter()
{
    canvaspresetselectorOver = true;
    CanvasPresetSelectorLeftPage->invalidate();
}

void MainWindow::CanvasPresetSelectorLeftPage_MouseExit()
{
    canvaspresetselectorOver = false;
    CanvasPresetSelectorLeftPage->invalidate();
}

void MainWindow::CanvasSavePreset_Paint(QPainter&, const QRect&) {}

void MainWindow::CanvasSavePreset_MouseEnter()
{
    canvassaveselectorOver = true;
    CanvasSavePreset->invalidate();
}

void MainWindow::CanvasSavePreset_MouseExit()
{
    canvassaveselectorOver = false;
    CanvasSavePreset->invalidate();
}

bool MainWindow::CanvasSavePreset_MouseDown(int, int)
{
    return true;
}

void MainWindow::CanvasSavePreset_MouseUp(int, int) {}

void MainWindow::SearchField1_TextChanged() {}

void MainWindow::SearchField1_keyUp(const QString&) {}

} // namespace kestrova
