// The time the batch list takes to repaint while the user scrolls through
// and selects in a batch of 1000 items, in the large and the compact rows.
// Each step scrolls by one row, selects the row now on top and repaints the
// whole visible list at once; the figure is the time of that repaint (the
// event loop runs between the steps, as between a user's scroll steps).
// Beside it stands the processor time the process used for the repaint, all
// threads: on a busy machine the wall time also holds the waits for a
// processor and, on a real display, for the X server (each paint of the
// window starts with a round trip to it). Below it stands the scroll step
// that came before the repaint, as the user's scroll runs it: the scroll,
// the selection and the event loop's paints of what they changed.
//
// It measures at the design size and at 1920x1080; with --maximised the
// second size is the window maximised on its screen instead, as a user sees
// it on a full-HD desktop (run it under a display with a window manager:
// QT_QPA_PLATFORM=xcb, e.g. Xvfb 1920x1080 with openbox).
//
// With --shot PREFIX it saves the list as the display shows it after each
// run (the top row selected), as PREFIX-WIDTHxHEIGHT-large.png and
// -compact.png, to compare the pixels of two builds.
//
//   bench_batch_list_paint [steps] [--maximised] [--shot PREFIX]   (default 300 per layout)

#include "window_support.h"

#include "app/appearance.h"
#include "app/file_types.h"
#include "app/theme.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/state_reset.h"
#include "controls/owner_draw_list.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "prefs/preferences.h"
#include "prefs/working_folders.h"
#include "records/records.h"
#include "ui/main/batch_list_view.h"
#include "ui/main/main_window.h"
#include "ui/main/settings_list.h"

#include <QApplication>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kestrova;

namespace {

QImage thumbnail(int i)
{
    QImage image(240, 180, QImage::Format_RGB32);
    QPainter g(&image);
    for (int band = 0; band < 8; ++band)
        g.fillRect(band * 30, 0, 30, 180, QColor::fromHsv((band * 45 + i) % 360, 200, 220));
    return image;
}

BatchItemPtr makeItem(const QTemporaryDir& dir, int i)
{
    auto item = std::make_shared<BatchItem>();
    item->sourcePath = makeFile(dir.filePath(QStringLiteral("holiday film part %1.mkv").arg(i)));
    item->destinationPath = makeFile(dir.path());
    item->Filesize = QStringLiteral("%1.25 MB").arg(100 + i);
    item->PlayTime = QStringLiteral("00:42:17.36");
    item->EncodeContainer = QStringLiteral("MOV");
    item->EncodeFileExtension = QStringLiteral(".mov");
    item->EncodePresetName = QStringLiteral("MOV Container [.mov]");
    item->VideoDisplayInfo = QStringLiteral("H264 (HIGH) 1920x1080 SAR 1:1 DAR 16:9 25 FPS 8000 KB/S");
    item->AudioDisplayInfo = QStringLiteral("AAC (LC) 48000HZ STEREO 192KB/S (DEFAULT)");
    item->SubtitlesStreamsLanguages = QStringLiteral("ENG, FRE, GER");
    item->VideoResolution = QStringLiteral("1920x1080");
    item->VideoFPS = QStringLiteral("25");
    item->AudioChannels = QStringLiteral("Stereo");
    item->AudioSampleRate = QStringLiteral("48000 Hz");
    item->AudioBitrate = QStringLiteral("192 kb/s");
    item->screenshot = thumbnail(i);
    item->EncodeGeneralObject.push_back(std::make_shared<GeneralObject>());
    item->EncodeAdvancedObject.push_back(std::make_shared<AdvancedObject>());
    auto video = std::make_shared<VideoObject>();
    video->codec = QStringLiteral("H264");
    video->resolution = QStringLiteral("Original");
    video->fps = QStringLiteral("Original");
    video->CRF = 21;
    item->EncodeVideoStreamsObjects.push_back(video);
    for (int a = 0; a < 2; ++a) {
        auto audio = std::make_shared<AudioObject>();
        audio->codec = QStringLiteral("AAC");
        audio->channels = audio->sampelrate = audio->bitrate = QStringLiteral("Original");
        item->EncodeAudioStreamsObjects.push_back(audio);
    }
    item->EncodeSubtitleObjects.push_back(std::make_shared<SubtitleObject>());
    item->EncodeFilterObjects.push_back(std::make_shared<FilterObject>());
    // Every seventh item converting, every eleventh done.
    if (i % 7 == 3) {
        item->IsConverting = true;
        item->status = StatusEncoding;
        item->Encoding_Progress = (i * 13) % 100;
        item->EncodedFileSize = QStringLiteral("120.00 MB (300.00 MB)");
        item->EncodeElapsedTime = QStringLiteral("03:12");
        item->EncodeRemainingTime = QStringLiteral("-04:40");
        item->Encoding_FPS = QStringLiteral("(75.0 FPS)");
        item->StatusText = QStringLiteral("Processing to MOV Container [.mov]");
    }
    if (i % 11 == 5)
        item->IsConverted = true;
    return item;
}

struct Figures {
    double mean;
    double p95;
    double max;
    double cpu; // processor time of the whole process, mean per repaint
    int rowsShown;
    // The scroll step before the repaint: the scroll, the selection and the
    // event loop's paints of what they changed (the rows that came in and
    // the two whose selection changed), wall and processor time, mean.
    double stepMean;
    double stepCpu;
};

Figures run(MainWindow& window, int rowHeight, int steps)
{
    OwnerDrawList& list = *window.BatchListBox;
    batchListView().BatchRowHeight = rowHeight;
    list.setDefaultRowHeight(rowHeight);
    list.scrollToTop();
    QCoreApplication::processEvents();
    std::vector<double> ms;
    double cpu = 0;
    double stepMs = 0;
    double stepCpu = 0;
    QElapsedTimer clock;
    for (int step = 0; step < steps; ++step) {
        const int top = step % (list.rowCount() - 10);
        const double stepCpuBefore = bench::processCpuMs();
        clock.start();
        list.verticalScrollBar()->setValue(top);
        list.selectRow(top);
        // What the event loop does between a user's scroll steps (the
        // thumbnails about to scroll in are decoded there).
        QCoreApplication::processEvents();
        stepMs += double(clock.nsecsElapsed()) / 1e6;
        stepCpu += bench::processCpuMs() - stepCpuBefore;
        const double cpuBefore = bench::processCpuMs();
        clock.start();
        list.viewport()->repaint();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        cpu += bench::processCpuMs() - cpuBefore;
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    return {sum / double(ms.size()),    sorted[size_t(double(sorted.size()) * 0.95)], sorted.back(),
            cpu / double(ms.size()),    list.viewport()->height() / rowHeight + 1,    stepMs / double(ms.size()),
            stepCpu / double(ms.size())};
}

// The pixel format the window's painting goes into.
const char* backingStoreFormat(QWidget& window)
{
    QBackingStore* store = window.backingStore();
    if (!store)
        return "none";
    const QImage* image = dynamic_cast<QImage*>(store->paintDevice());
    if (!image)
        return "not an image";
    switch (image->format()) {
    case QImage::Format_RGB32:
        return "RGB32";
    case QImage::Format_ARGB32_Premultiplied:
        return "ARGB32 premultiplied";
    case QImage::Format_RGB16:
        return "RGB16";
    default:
        return "another format";
    }
}

// Saves the list as the display shows it, scrolled to the top with the
// top row selected.
void saveShot(MainWindow& window, const QString& path)
{
    OwnerDrawList& list = *window.BatchListBox;
    list.verticalScrollBar()->setValue(0);
    list.selectRow(0);
    QCoreApplication::processEvents();
    list.viewport()->repaint();
    QCoreApplication::processEvents();
    QWidget& viewport = *list.viewport();
    const QPoint at = viewport.mapTo(&window, QPoint(0, 0));
    const QImage shot =
        window.screen()->grabWindow(window.winId(), at.x(), at.y(), viewport.width(), viewport.height()).toImage();
    if (!shot.save(path))
        std::printf("(could not save %s)\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    int steps = 300;
    bool maximised = false;
    QString shots;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--maximised")
            maximised = true;
        else if (QByteArray(argv[i]) == "--shot" && i + 1 < argc)
            shots = QString::fromLocal8Bit(argv[++i]);
        else if (const int n = QString::fromLocal8Bit(argv[i]).toInt(); n > 0)
            steps = n;
    }

    initialiseModuleState();
    applyStartupChoices();
    prefs().PrefAfterFinished = AfterFinishedDoNothing;
    BuildMediaFileTypes();
    FixedAppearance dark(true);
    setAppearanceSourceForTesting(&dark);
    QTemporaryDir dir;
    workingFolders().OutputPath = makeFile(dir.path());
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(QStringLiteral("/usr/bin/ffmpeg"));

    MainWindow& window = MainWindow::instance();
    setThemeValues(true);
    for (int i = 0; i < 1000; ++i)
        BatchItems.append(makeItem(dir, i));
    RefreshBatchList();
    batchListView().SelectedBatchIndex = 0;
    window.ChangeMainPanel(MainWindow::BatchListPage);
    window.show();
    QCoreApplication::processEvents();

    for (const bool large : {false, true}) {
        if (large && maximised) {
            window.showMaximized();
            bench::waitForMaximised(window);
            if (!window.isMaximized())
                std::printf("(the window was not maximised: no window manager?)\n");
        } else {
            window.resize(large ? QSize(1920, 1080) : QSize(MainWindow::DesignWidth, MainWindow::DesignHeight));
            QCoreApplication::processEvents();
        }
        const QWidget& list = *window.BatchListBox;
        std::printf("batch list of %lld items, list %dx%d%s, %s, device pixel ratio %.2f, %.0f dpi, backing store "
                    "%s\n",
                    BatchItems.count(), list.width(), list.height(), large && maximised ? " (window maximised)" : "",
                    qPrintable(QGuiApplication::platformName()), list.devicePixelRatioF(), double(list.logicalDpiY()),
                    backingStoreFormat(window));
        for (int height : {180, 68}) {
            const Figures f = run(window, height, steps);
            std::printf("  %s rows (%d visible): repaint of the list per step: mean %.2f ms, p95 %.2f ms, max "
                        "%.2f ms; processor time %.2f ms\n",
                        height == 180 ? "large" : "compact", f.rowsShown, f.mean, f.p95, f.max, f.cpu);
            std::printf("    the scroll step before it (scroll, selection, the event loop's paints of what they "
                        "changed): mean %.2f ms, processor time %.2f ms\n",
                        f.stepMean, f.stepCpu);
            if (!shots.isEmpty())
                saveShot(window,
                         QStringLiteral("%1-%2x%3-%4.png")
                             .arg(shots)
                             .arg(list.width())
                             .arg(list.height())
                             .arg(height == 180 ? QStringLiteral("large") : QStringLiteral("compact")));
        }
    }
    return 0;
}
