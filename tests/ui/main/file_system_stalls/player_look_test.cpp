// The start-up's look for VLC on the PATH never waits on the window's
// thread: a folder of the PATH whose every path call is watched and held
// (support/stalling_file_system.h) holds the look alone. The settings read
// meanwhile keep a stored choice of "VLC Player" as it stands; once the
// folder answers, the rows are what the PATH holds, and a choice of a
// player that is not there goes back to "FFplay", as the reader puts back
// any row that is gone.

#include "prefs/settings_fixture.h"

#include "support/main_thread_beat.h"
#include "support/stalling_file_system.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>

namespace kestrova::test {
namespace {

struct PlayerCase {
    const char* name;
    bool vlcOnThePath; // an executable "vlc" in the held folder
};

void PrintTo(const PlayerCase& c, std::ostream* out)
{
    *out << c.name;
}

class PlayerLookTest : public SettingsTest, public ::testing::WithParamInterface<PlayerCase> {
protected:
    void TearDown() override
    {
        stallingFileSystemWatch(nullptr);
        // The next test finds the rows of a VLC player, as the fixture has it.
        setMachineRowsForTesting(8, true);
        SettingsTest::TearDown();
    }
};

TEST_P(PlayerLookTest, AHeldPathFolderHoldsNoStartAndTheStoredPlayerIsKeptWhileItIsThere)
{
    const PlayerCase& c = GetParam();
    // Stored by an earlier run that had VLC.
    prefs().PrefPreviewPlayer = PreviewPlayerVLC;
    SavePreferences();

    QTemporaryDir mount;
    ASSERT_TRUE(mount.isValid());
    const QString bin = QDir(mount.path()).absoluteFilePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    if (c.vlcOnThePath) {
        QFile vlc(bin + QStringLiteral("/vlc"));
        ASSERT_TRUE(vlc.open(QIODevice::WriteOnly));
        vlc.write("#!/bin/sh\nexit 0\n");
        vlc.close();
        ASSERT_TRUE(vlc.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // The machine's reading taken while the PATH is still the machine's.
    machineSlowness();
    // The held folder is the PATH's only one: what it holds decides.
    const QByteArray path = qgetenv("PATH");
    const auto pathBack = qScopeGuard([&] { qputenv("PATH", path); });
    qputenv("PATH", QFile::encodeName(bin));

    // A new start: the rows made anew, the folder held.
    startFresh();
    forgetMachineRowsForTesting();
    stallingFileSystemWatch(QDir(mount.path()).absolutePath().toUtf8().constData());
    stallingFileSystemHold(1, patientMs(300000));
    MainThreadBeat beat;
    beat.startMeasuring();
    startVlcPlayerLook();
    LoadPreferences();
    // Told after what the reader asked for, in the order asked (not once
    // the test is over).
    bool told = false;
    QObject listening;
    whenPreviewPlayerRowsKnown(&listening, [&told] { told = true; });
    ASSERT_TRUE(runEventsUntil([] { return stallingFileSystemWaitingCount() > 0; }))
        << "the look did not reach the folder";
    QCoreApplication::processEvents();
    EXPECT_FALSE(previewPlayerRowsKnown());
    EXPECT_EQ(prefs().PrefPreviewPlayer, PreviewPlayerVLC) << "the stored choice was dropped before the look answered";
    ASSERT_TRUE(beat.beatsOn()) << "the event loop stood still";
    EXPECT_LT(beat.stopMeasuring(), qint64(patientMs(300))) << "the start waited on the held folder";
    const QStringList calls = takeMainThreadCalls();
    EXPECT_TRUE(calls.isEmpty()) << calls.join(QLatin1Char('\n')).toStdString();

    stallingFileSystemHold(0, 0);
    ASSERT_TRUE(runEventsUntil([&] { return told; }));
    EXPECT_TRUE(previewPlayerRowsKnown());
    if (c.vlcOnThePath) {
        EXPECT_EQ(PrefPreviewPlayerRows(), (QStringList{QStringLiteral("FFplay"), QStringLiteral("VLC Player")}));
        EXPECT_EQ(prefs().PrefPreviewPlayer, PreviewPlayerVLC);
    } else {
        EXPECT_EQ(PrefPreviewPlayerRows(), QStringList{QStringLiteral("FFplay")});
        EXPECT_EQ(prefs().PrefPreviewPlayer, PreviewPlayerDefault);
    }
}

const PlayerCase playerCases[] = {{"VlcThere", true}, {"VlcGone", false}};

INSTANTIATE_TEST_SUITE_P(Start, PlayerLookTest, ::testing::ValuesIn(playerCases),
                         [](const ::testing::TestParamInfo<PlayerCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrova::test
