// What a shared preset with 1 MB values costs the window: its load (refused
// at once, before any value reaches a row or a line) and the error log of a
// job whose output holds such a value (shown as its bounded tail). Both run
// on the main thread; the figures say how long the window does not answer.
//
//   bench_error_log_preset [megabytes]   (default 1 MB values, a 4x larger log)

#include "presets/preset_loader.h"
#include "presets/preset_messages.h"
#include "records/records.h"
#include "ui/aux/window_ffmpeg_log.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>

using namespace kestrova;

namespace {

class QuietPresetsHost : public PresetsHost {
public:
    void showMessage(const QString& message) override { last = message; }
    bool askQuestion(const QString&) override { return false; }
    QString last;
};

} // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const qsizetype megabytes = argc > 1 ? std::atoi(argv[1]) : 1;
    const qsizetype size = std::max<qsizetype>(1, megabytes) * 1024 * 1024;
    QuietPresetsHost host;
    setPresetsHost(&host);

    const QByteArray header = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>\r<key>EncodeContainer MP4</key>"
                              "<false/>\r<key>FileExtension .mp4</key><false/>\r";
    for (const char* key : {"MetadataTitle", "filterDrawTextText0", "GeneralVideoBrand"}) {
        const QByteArray bytes = header + "<key>" + key + ' ' + QByteArray(size, 'v') + "</key><false/>\r";
        BatchItem item;
        item.EncodeGeneralObject.push_back(std::make_shared<GeneralObject>());
        QElapsedTimer clock;
        clock.start();
        const bool loaded = applyPresetBytes(bytes, false, QStringLiteral("shared"), item);
        std::printf("preset with a %lld MB %-20s %s in %7.2f ms\n", (long long)megabytes, key,
                    loaded ? "loaded" : "refused", clock.nsecsElapsed() / 1e6);
    }

    const QString log = QStringLiteral("ffmpeg -i in.mp4 -metadata title=") + QString(4 * size, QLatin1Char('t'))
        + QStringLiteral("\nConversion failed!\n");
    QElapsedTimer clock;
    clock.start();
    WindowFFmpegLog* window = WindowFFmpegLog::showLog(log);
    QApplication::processEvents();
    std::printf("error log of a %lld MB output shown in %7.2f ms (%lld characters shown)\n", (long long)(4 * megabytes),
                clock.nsecsElapsed() / 1e6, (long long)WindowFFmpegLog::shownText(log).size());
    window->close();
    setPresetsHost(nullptr);
    return 0;
}
