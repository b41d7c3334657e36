// A folder of clips copied into a watched folder at once and encoded, four
// at a time, through the program's own watch path: the main window with
// its hosts, the watch-folders window's controller on the program's
// services (the polling watcher, the folder's check and the send timer on
// their own periods, the length checks of the settled files), the import
// and the batch scheduler. Its peer is "xargs -P 4" running the same ffmpeg
// lines (those the program built, each writing an output of its own), with
// the time the folder needs to see the files complete added: from the copy
// to the first hand-over, which no watcher can go below (a file is complete
// once it has stayed the same over a period).
//
// The runs go in pairs, the order alternating within the pairs, each with
// the machine's load (uptime) beside it; the figure is the ratio
// watch / (settle + xargs) of each pair.
//
//   bench_watch_folder_encode [pairs (3)] [clips (30)] [seconds per clip (2)]

#include "import_support.h"

#include "batch/batch_list.h"
#include "media/import_driver.h"
#include "platform/command_text.h"
#include "prefs/working_folders.h"
#include "records/records.h"
#include "tools/watch_folders.h"
#include "ui/main/main_window.h"
#include "ui/tools/window_watch_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kestrova;

namespace {

// An argument as xargs reads it back: every character that is not plainly
// part of a word behind a backslash.
QString forXargs(const QString& argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (!c.isLetterOrNumber() && !QStringLiteral("_./=:,+-").contains(c))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted;
}

struct WatchRun {
    double total = 0;
    double settle = 0;
    int encoded = 0;
    int mostAtOnce = 0;
    QStringList lines; // the lines of the items, outputs replaced by %OUT%
};

WatchRun runWatch(WatchFolderController& folders, WindowWatchFolderNew& watch, const QString& source, const QString& in,
                  const QString& out, int clips)
{
    WatchRun run;
    QDir().mkpath(in);
    QDir().mkpath(out);
    workingFolders().OutputPath = makeFile(out);
    BatchItems.clear();
    folders.clearLog();
    folders.addFolder(in);
    folders.WatchFolder.back()->WatchFolderPreset = QStringLiteral("MP4 Container [.mp4]");
    if (!watch.CheckBoxEnableWatchFolder->isChecked())
        watch.CheckBoxEnableWatchFolder->setChecked(true);
    // Each folder's first scan of its tree runs on a worker: it has seen
    // the empty folder before the clips come.
    QEventLoop settleLoop;
    QTimer::singleShot(2500, &settleLoop, &QEventLoop::quit);
    settleLoop.exec();

    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < clips; ++i)
        QFile::copy(source, in + QStringLiteral("/clip %1.mp4").arg(i, 2, 10, QLatin1Char('0')));
    qint64 firstHandOver = -1;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (firstHandOver < 0 && (importIsRunning() || !BatchItems.isEmpty()))
            firstHandOver = wall.elapsed();
        int converting = 0;
        int converted = 0;
        for (const BatchItemPtr& item : BatchItems) {
            converting += item->IsConverting;
            converted += item->IsConverted;
        }
        run.mostAtOnce = std::max(run.mostAtOnce, converting);
        if ((converted == clips && converting == 0 && !importIsRunning()) || wall.elapsed() > 600000)
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    run.total = double(wall.elapsed()) / 1000.0;
    run.settle = double(firstHandOver) / 1000.0;
    for (const BatchItemPtr& item : BatchItems) {
        run.encoded += item->IsConverted;
        QStringList args = platform::splitCommandLine(item->plan.encodeLine);
        for (QString& arg : args) {
            if (item->outputFile && arg == item->outputFile->path())
                arg = QStringLiteral("%OUT%/") + item->outputFile->name();
        }
        run.lines << args.join(QLatin1Char('\x1f'));
    }
    folders.removeFolder(int(folders.WatchFolder.size()) - 1);
    BatchItems.clear();
    return run;
}

// The lines through "xargs -P 4", their outputs in `out`; the wall time,
// negative when a run failed.
double runXargs(const QString& ffmpeg, const QStringList& lines, const QString& out, const QString& listFile)
{
    QDir().mkpath(out);
    QByteArray list;
    for (const QString& line : lines) {
        QStringList args = line.split(QLatin1Char('\x1f'));
        QStringList quoted;
        for (QString& arg : args)
            quoted << forXargs(arg.replace(QStringLiteral("%OUT%"), out));
        list += quoted.join(QLatin1Char(' ')).toUtf8() + '\n';
    }
    QFile file(listFile);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(list);
    file.close();
    QElapsedTimer wall;
    wall.start();
    QProcess xargs;
    xargs.setStandardInputFile(listFile);
    xargs.setStandardOutputFile(QProcess::nullDevice());
    xargs.setStandardErrorFile(QProcess::nullDevice());
    xargs.start(QStringLiteral("xargs"), {"-P", "4", "-L", "1", ffmpeg});
    xargs.waitForFinished(-1);
    const double seconds = double(wall.elapsed()) / 1000.0;
    const bool ok = xargs.exitStatus() == QProcess::NormalExit && xargs.exitCode() == 0
        && QDir(out).entryList(QDir::Files).size() == lines.size();
    return ok ? seconds : -seconds;
}

} // namespace

int main(int argc, char** argv)
{
    const int pairs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    const int clips = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 30;
    const int seconds = argc > 3 ? std::max(1, QString::fromLocal8Bit(argv[3]).toInt()) : 2;
    QTemporaryDir home;
    bench::useOffscreenPrivateHome(home);
    QApplication app(argc, argv);
    const QString ffmpeg = bench::findFfmpeg();
    if (ffmpeg.isEmpty())
        return 1;
    if (!bench::setUpImport(ffmpeg))
        return 1;
    prefs().PrefMaxBatchThreads = 3; // row "4": four jobs at once
    prefs().PrefShowNotification = false;
    prefs().PrefAfterFinished = AfterFinishedDoNothing;
    // The window installs the program's hosts.
    MainWindow& window = MainWindow::instance();
    window.show();

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.mp4"));
    const QString length = QString::number(seconds);
    const platform::RunResult made = platform::runToEnd(
        ffmpeg,
        {"-hide_banner", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=" + length, "-f", "lavfi",
         "-i", "sine=frequency=440:sample_rate=48000:duration=" + length, "-ac", "2", "-c:v", "libx264", "-pix_fmt",
         "yuv420p", "-c:a", "aac", source},
        120000);
    if (!made.started || made.timedOut || !QFile::exists(source)) {
        std::fprintf(stderr, "could not make the source\n");
        return 1;
    }
    WindowWatchFolderNew& watch = WindowWatchFolderNew::instance();
    WatchFolderController& folders = watch.controller();

    std::printf("%d clips of %d s (640x360 H.264 and AAC) copied into a watched folder at once, MP4 preset, four "
                "jobs at once\n",
                clips, seconds);
    std::vector<double> ratios;
    QStringList lines;
    bool ok = true;
    for (int p = 0; p < pairs; ++p) {
        WatchRun watched;
        double direct = 0;
        QString watchLoad;
        QString xargsLoad;
        const auto watchStep = [&] {
            watchLoad = bench::loadAverages(3);
            watched = runWatch(folders, watch, source, dir.filePath(QStringLiteral("in%1").arg(p)),
                               dir.filePath(QStringLiteral("out%1").arg(p)), clips);
            if (lines.isEmpty())
                lines = watched.lines;
        };
        const auto xargsStep = [&] {
            xargsLoad = bench::loadAverages(3);
            direct = runXargs(ffmpeg, lines, dir.filePath(QStringLiteral("x%1").arg(p)),
                              dir.filePath(QStringLiteral("lines.txt")));
        };
        // The first pair makes the lines; then the order alternates.
        if (p % 2 == 0) {
            watchStep();
            xargsStep();
        } else {
            xargsStep();
            watchStep();
        }
        if (p == 0 && !lines.isEmpty())
            std::printf("a line: %s\n",
                        lines[0].split(QLatin1Char('\x1f')).join(QLatin1Char(' ')).toLocal8Bit().constData());
        const double peer = watched.settle + direct;
        const double ratio = watched.total / peer;
        ratios.push_back(ratio);
        std::printf("pair %d (%s first): watch %.2f s (settle %.2f s, %d of %d encoded, at most %d at once; load %s), "
                    "xargs %.2f s (load %s), settle + xargs %.2f s, ratio %.3f\n",
                    p + 1, p % 2 == 0 ? "watch" : "xargs", watched.total, watched.settle, watched.encoded, clips,
                    watched.mostAtOnce, watchLoad.toLocal8Bit().constData(), direct,
                    xargsLoad.toLocal8Bit().constData(), peer, ratio);
        std::fflush(stdout);
        ok &= watched.encoded == clips && direct > 0;
    }
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    std::printf("\nwatch / (settle + xargs): median %.3f, best %.3f, worst %.3f over %d pairs%s\n",
                sorted[sorted.size() / 2], sorted.front(), sorted.back(), pairs, ok ? "" : " (SOME RUNS FAILED)");
    delete WindowWatchFolderNew::existing();
    delete MainWindow::existing();
    return ok ? 0 : 1;
}
