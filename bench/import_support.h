#pragma once

// Shared pieces of the import benchmarks: a private home on the offscreen
// platform, generated clips, and the import's set-up.

#include "batch/state_reset.h"
#include "platform/process_runner.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "prefs/preferences.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace kestrova::bench {

// The system's load averages (over 1, 5 and 15 minutes) as /proc/loadavg
// gives them, the first `count` of them; "?" when it cannot be read.
inline QString loadAverages(int count = 1)
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, count - 1);
}

// Before the application object: the offscreen platform and `home` as HOME,
// with the standard paths in test mode.
inline void useOffscreenPrivateHome(const QTemporaryDir& home)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", home.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);
}

// The ffmpeg on PATH; empty (and said so) when there is none.
inline QString findFfmpeg()
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        std::fprintf(stderr, "ffmpeg is not installed\n");
    return ffmpeg;
}

// `count` hard links of one generated one-second clip (320x240 H.264 and
// AAC; copies where the file system has no links) in `dir`, named "clip NNN.mp4" with `digits` digits; empty (and said
// so) when the clip could not be made.
inline QStringList makeClips(const QString& ffmpeg, const QTemporaryDir& dir, int count, int digits)
{
    const QString source = dir.filePath(QStringLiteral("source.mp4"));
    const platform::RunResult made = platform::runToEnd(
        ffmpeg,
        {"-hide_banner", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-f", "lavfi", "-i",
         "sine=frequency=440:duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", source},
        120000);
    if (!made.started || made.timedOut || !QFile::exists(source)) {
        std::fprintf(stderr, "could not make the clip\n");
        return {};
    }
    QStringList files;
    for (int i = 0; i < count; ++i) {
        files << dir.filePath(QStringLiteral("clip %1.mp4").arg(i, digits, 10, QLatin1Char('0')));
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(files.last()).constData()) != 0)
            QFile::copy(source, files.last());
    }
    return files;
}

// The start-up's state, as far as an import needs it, with `ffmpeg`.
// Also checks that the built-in presets are beside the bench (build/bench/
// copies them there): without them each new item asks about its missing
// preset, and with a window up that question waits for an answer no one
// gives. False, with a message, when they are not.
[[nodiscard]] inline bool setUpImport(const QString& ffmpeg)
{
    if (!QFileInfo(platform::programPresetsFolder()).isDir()) {
        std::fprintf(stderr, "no built-in presets in %s: run the bench from the build's bench folder\n",
                     qPrintable(platform::programPresetsFolder()));
        return false;
    }
    initialiseModuleState();
    applyStartupChoices();
    platform::ensureUserDataFolder();
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpeg);
    prefs().PrefShowPassthruWizard = false;
    return true;
}

} // namespace kestrova::bench
