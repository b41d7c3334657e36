// Reads a large settings file the way the start-up does and prints how long
// the reader took. The file holds a whole settings text whose executable
// count claims 10000 entries (none of them there), with filler between the
// entries until the file has the asked size: every lookup of a missing
// entry used to scan the rest of the file.
//
//   bench_settings_read [size in MB, default 10]

#include "batch/state_reset.h"
#include "platform/user_folders.h"
#include "prefs/output_choice.h"
#include "prefs/preferences.h"
#include "prefs/settings_file.h"
#include "prefs/window_places.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

using namespace kestrova;

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    const int megabytes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10;

    initialiseModuleState();
    applyStartupChoices();
    setMainScreenSizeForTesting(QSize(1920, 1080));
    if (!platform::ensureUserDataFolder())
        return 1;
    prefs().PrefKeepDate = true;
    SavePreferences();
    QFile file(settingsFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QByteArray text = file.readAll();
    file.close();

    // Filler between the presets and the executable count, then the count.
    const qsizetype at = text.indexOf("<key>FFmpegBinaryCount");
    text.replace("<key>FFmpegBinaryCount 0 </key>", "<key>FFmpegBinaryCount 10000 </key>");
    const QByteArray line = "<!-- filler filler filler filler filler filler filler filler filler -->\r\n";
    QByteArray filler;
    while (text.size() + filler.size() < qsizetype(megabytes) * 1024 * 1024)
        filler += line;
    text.insert(at, filler);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return 1;
    file.close();

    initialiseModuleState();
    prefs() = Preferences{};
    applyStartupChoices();
    QElapsedTimer timer;
    timer.start();
    LoadPreferences();
    const qint64 elapsed = timer.elapsed();
    std::printf("settings file of %.1f MB read in %lld ms (PrefKeepDate read back: %s)\n",
                double(text.size()) / (1024 * 1024), static_cast<long long>(elapsed),
                prefs().PrefKeepDate ? "yes" : "no");
    return prefs().PrefKeepDate ? 0 : 1;
}
