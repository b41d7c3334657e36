// The import of a clip whose folder does not answer (support/stalling_file_system.h):
// its look at the clip's place (what kind of file it is, its length, the
// subtitle file of its name beside it) waits beside the window, which
// keeps turning and says which folder does not answer; once the folder
// answers, the clip comes in with its subtitle file, and the window's
// thread made no call there all along. So does a preset file a watched
// folder sends: it is read and copied to the per-user folder beside the
// window.

#include "batch/batch_list.h"
#include "batch/state_reset.h"
#include "media/fake_import_host.h"
#include "media/import_driver.h"
#include "media/probe_parsers.h"
#include "platform/path_look.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/preferences.h"
#include "records/batch_item.h"
#include "records/subtitle_record.h"
#include "support/main_thread_beat.h"
#include "support/stalling_file_system.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace kestrova::test {
namespace {

// The import on its own, with the ffmpeg on the path, and nothing of it
// left for the next test.
class HeldImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (findTool(QStringLiteral("ffmpeg")).isEmpty())
            GTEST_SKIP() << "ffmpeg is needed";
        initialiseModuleState();
        setImportHost(&host);
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(findTool(QStringLiteral("ffmpeg")));
    }
    void TearDown() override
    {
        stallingFileSystemWatch(nullptr);
        setImportHost(nullptr);
        BatchItems.clear();
        initialiseModuleState();
    }

    FakeImportHost host;
};

TEST_F(HeldImportTest, AClipsPlaceIsLookedAtBesideTheWindowAndItComesInOnceItsFolderAnswers)
{
    prefs().PrefShowPassthruWizard = false;
    prefs().PrefSubsAutoAdding = SubsAutoAddingSoft;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir(dir.path()).absolutePath();
    const QString clip = folder + QStringLiteral("/film.mp4");
    ASSERT_TRUE(makeTestClip(clip));
    QFile srt(folder + QStringLiteral("/film.srt"));
    ASSERT_TRUE(srt.open(QIODevice::WriteOnly));
    srt.write("1\n00:00:00,000 --> 00:00:00,500\nHello\n\n");
    srt.close();
    const qint64 clipSize = QFileInfo(clip).size();

    MainThreadBeat beat;
    stallingFileSystemWatch(folder.toUtf8().constData());
    stallingFileSystemHold(1, patientMs(120000));
    beat.startMeasuring();
    ImportFilesToBatch({makeFile(clip)});
    const QString notice = platform::notAnsweringText(clip);
    ASSERT_TRUE(runEventsUntil([&] { return host.progress.contains(notice); }, 30000))
        << host.progress.join(u'\n').toStdString();
    ASSERT_TRUE(beat.beatsOn());
    EXPECT_LT(beat.stopMeasuring(), qint64(patientMs(300))) << "the window's thread stood still";
    EXPECT_TRUE(importIsRunning());
    EXPECT_TRUE(BatchItems.isEmpty()) << "nothing is made of a file before its place answers";
    EXPECT_GT(stallingFileSystemHeldCount(), 0);

    stallingFileSystemHold(0, 0);
    ASSERT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 60000));
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = BatchItems.at(0);
    // Its length as the look beside the window read it.
    EXPECT_EQ(item->Filesize, FormatFileSize(clipSize));
    ASSERT_EQ(item->EncodeSubtitleObjects.size(), 1u);
    EXPECT_EQ(item->EncodeSubtitleObjects[0]->Type, QStringLiteral("Soft"));
    EXPECT_EQ(item->EncodeSubtitleObjects[0]->ExternalSoftSubtitleFile->path(), srt.fileName());
    const QStringList calls = takeMainThreadCalls();
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u'\n').toStdString();
}

TEST_F(HeldImportTest, APresetFileAWatchedFolderSendsIsCopiedBesideTheWindowOnceItsFolderAnswers)
{
    ASSERT_TRUE(platform::ensureUserDataFolder());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir(dir.path()).absolutePath();
    const QString preset = folder + QStringLiteral("/Held Night.prf");
    const QByteArray text = "<key>EncodePreset Held Night</key>\n<key>EncodePresetName Held Night</key>\n";
    {
        QFile file(preset);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    const QString copy = platform::userDataFolder() + QStringLiteral("/Held Night.prf");
    QFile::remove(copy);
    const auto removeCopy = qScopeGuard([&copy] { QFile::remove(copy); });

    MainThreadBeat beat;
    stallingFileSystemWatch(folder.toUtf8().constData());
    stallingFileSystemHold(1, patientMs(120000));
    beat.startMeasuring();
    // As the watch folder sends it.
    ImportRequest request;
    request.files.push_back(makeFile(preset));
    request.fromWatchFolder = true;
    ImportFilesToBatch(std::move(request));
    const QString notice = platform::notAnsweringText(preset);
    ASSERT_TRUE(runEventsUntil([&] { return host.progress.contains(notice); }, 30000))
        << host.progress.join(u'\n').toStdString();
    ASSERT_TRUE(beat.beatsOn());
    EXPECT_LT(beat.stopMeasuring(), qint64(patientMs(300))) << "the window's thread stood still";
    EXPECT_TRUE(importIsRunning());
    EXPECT_FALSE(QFileInfo::exists(copy));

    stallingFileSystemHold(0, 0);
    ASSERT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 60000));
    const QStringList calls = takeMainThreadCalls();
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u'\n').toStdString();
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), text);
    EXPECT_EQ(host.messages, QStringList{presetsFoundMessage()});
    EXPECT_TRUE(BatchItems.isEmpty());
}

} // namespace
} // namespace kestrova::test
