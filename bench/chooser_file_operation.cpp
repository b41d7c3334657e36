// What a file chooser open beside the program costs the program's own file
// operations (a stat through QFileInfo, an open, read and close through
// QFile, on plain names in a plain folder, as the jobs make them): without
// a chooser ("none"), with the chooser open on a folder of plain names
// ("plain"), with it open on a folder that holds a Latin-1 name ("latin1":
// the names engine then installed), and with the engine installed by such
// a name met elsewhere but no chooser ("engine"), and with a window of the
// chooser's size and kind open that touches no file ("window": what any
// window open costs these operations). Each case runs in a
// process of its own, the cases taking turns round after round; each
// figure is the median over the rounds of a process's fastest batches, the
// ratio against no chooser in the same round. Run under a display, or it
// takes Qt's offscreen platform.
//
//   bench_chooser_file_operation [rounds, default 9] [operations per batch, default 20000]

#include "app/file_chooser.h"
#include "platform/native_name_engine.h"
#include "platform/native_names.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

using namespace kestrova;

namespace {

const char* const kCases[] = {"none", "plain", "latin1", "engine", "window"};

void runUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The fastest of several batches of `count` operations, in ns per
// operation (the batches a busy machine slowed left aside).
double nsPerOperation(int count, const std::function<void()>& operation)
{
    std::vector<double> batches;
    for (int batch = 0; batch < 15; ++batch) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < count; ++i)
            operation();
        batches.push_back(double(clock.nsecsElapsed()) / count);
    }
    std::sort(batches.begin(), batches.end());
    return batches[2];
}

// One case in this process: prints "stat <ns> open <ns> engine <0|1>".
int measure(const QString& which, int count)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString work = dir.filePath(QStringLiteral("work"));
    const QString shown = dir.filePath(QStringLiteral("shown"));
    QDir().mkpath(work);
    QDir().mkpath(shown);
    const QString file = work + QStringLiteral("/output.mkv");
    {
        QFile made(file);
        if (!made.open(QIODevice::WriteOnly) || made.write("data", 4) != 4)
            return 1;
    }
    for (int i = 0; i < 50; ++i)
        QFile(shown + QStringLiteral("/clip%1.mkv").arg(i)).open(QIODevice::WriteOnly);
    if (which == QLatin1String("latin1") || which == QLatin1String("engine")) {
        const QByteArray raw = QFile::encodeName(shown) + "/caf\xe9.mkv";
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return 1;
        ::close(fd);
    }

    if (which == QLatin1String("engine"))
        (void)platform::readFolder(shown);
    std::unique_ptr<FileChooser> chooser;
    if (which == QLatin1String("plain") || which == QLatin1String("latin1")) {
        chooser =
            std::make_unique<FileChooser>(nullptr, FileChooser::Mode::OpenFiles, QStringLiteral("Add Files"), shown);
        chooser->show();
        const int expected = which == QLatin1String("latin1") ? 51 : 50;
        runUntil([&] { return chooser->EntryList->topLevelItemCount() >= expected; });
    }

    std::unique_ptr<QDialog> window;
    if (which == QLatin1String("window")) {
        window = std::make_unique<QDialog>();
        auto* tree = new QTreeWidget(window.get());
        for (int i = 0; i < 50; ++i)
            tree->addTopLevelItem(
                new QTreeWidgetItem(QStringList{QStringLiteral("clip%1.mkv").arg(i), QStringLiteral("0 bytes")}));
        window->resize(760, 480);
        window->show();
        // Shown and painted, as the chooser is once its list is in.
        QElapsedTimer shownFor;
        shownFor.start();
        runUntil([&] { return window->isVisible() && shownFor.elapsed() >= 300; });
    }
    const double stat = nsPerOperation(count, [&] {
        if (!QFileInfo(file).exists())
            std::abort();
    });
    char buffer[8];
    const double open = nsPerOperation(count / 4, [&] {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly) || f.read(buffer, sizeof buffer) != 4)
            std::abort();
    });
    std::printf("stat %.1f open %.1f engine %d\n", stat, open, int(platform::nativeNameEngineInstalled()));
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && QByteArray(argv[1]) == "--measure") {
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return measure(QString::fromLatin1(argv[2]), QByteArray(argv[3]).toInt());
    }
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 9;
    const int count = argc > 2 ? std::max(100, QByteArray(argv[2]).toInt()) : 20000;

    std::map<QString, std::vector<double>> statRatio, openRatio, statNs, openNs;
    std::map<QString, int> engine;
    for (int round = 0; round < rounds; ++round) {
        std::map<QString, std::pair<double, double>> found;
        // Each round in another order, so that no case always goes first.
        std::vector<QString> order(std::begin(kCases), std::end(kCases));
        std::rotate(order.begin(), order.begin() + std::ptrdiff_t(size_t(round) % order.size()), order.end());
        for (const QString& which : order) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--measure"), which, QString::number(count)});
            if (!child.waitForFinished(300000) || child.exitCode() != 0) {
                std::fprintf(stderr, "the %s case failed\n", qPrintable(which));
                return 1;
            }
            const QStringList words = QString::fromLatin1(child.readAllStandardOutput()).split(u' ');
            if (words.size() < 6)
                return 1;
            found[which] = {words[1].toDouble(), words[3].toDouble()};
            engine[which] = words[5].trimmed().toInt();
        }
        for (const char* which : kCases) {
            statNs[which].push_back(found[which].first);
            openNs[which].push_back(found[which].second);
            statRatio[which].push_back(found[which].first / found[QStringLiteral("none")].first);
            openRatio[which].push_back(found[which].second / found[QStringLiteral("none")].second);
        }
    }
    std::printf("%d rounds, %d stats and %d opens per batch\n", rounds, count, count / 4);
    std::printf("%-8s %-7s %10s %8s %10s %8s\n", "chooser", "engine", "stat ns", "ratio", "open ns", "ratio");
    for (const char* which : kCases) {
        std::printf("%-8s %-7s %10.1f %8.3f %10.1f %8.3f\n", which, engine[which] ? "yes" : "no", median(statNs[which]),
                    median(statRatio[which]), median(openNs[which]), median(openRatio[which]));
    }
    return 0;
}
