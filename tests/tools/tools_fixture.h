#pragma once

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/state_reset.h"
#include "cmdline/common/cmdline_host.h"
#include "cmdline/encode_starter.h"
#include "engine/batch_scheduler.h"
#include "engine/engine_host.h"
#include "media/import_driver.h"
#include "platform/desktop_services.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/preferences.h"
#include "prefs/working_folders.h"
#include "presets/preset_loader.h"
#include "records/batch_item.h"
#include "rules/container_rules.h"
#include "support/import_files.h"
#include "support/test_clip.h"
#include "support/test_support.h"
#include "tools/job_factory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Readable texts in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace kestrova::test {

// A folder of its own for each test, and tiny clips made with ffmpeg.
class ToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        initialiseModuleState();
        batchScheduler().reset();
        // The jobs of every kind, as the program makes them.
        installJobFactory();
        prefs() = Preferences{};
        ASSERT_TRUE(dir.isValid());
    }

    void requireFFmpeg()
    {
        if (ffmpeg().isEmpty()) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
    }
    static QString ffmpeg() { return findTool(QStringLiteral("ffmpeg")); }
    // True once the item's job has left the scheduler's queue and ended.
    static bool jobDone(const BatchItemPtr& item)
    {
        return !batchScheduler().isQueued(item) && !item->Engine && !item->IsConverting && item->status == StatusIdle;
    }
    static QString ffprobe() { return findTool(QStringLiteral("ffprobe")); }

    // Inputs of a generated clip: 160x120 test picture / a sine tone.
    static QStringList videoSource(double seconds, const QString& size = QStringLiteral("160x120"))
    {
        return QStringList{QStringLiteral("-v"), QStringLiteral("error")} + testPictureInput(size, 25, seconds);
    }
    static QStringList audioSource(double seconds)
    {
        return QStringList{QStringLiteral("-v"), QStringLiteral("error")} + testToneInput(seconds);
    }

    // Imports the files with the defaults, as Add Files does; the items
    // made, in order, or none when the import did not make one per file.
    static std::vector<BatchItemPtr> importFiles(const QStringList& paths) { return importFilesAndWait(paths); }
    static BatchItemPtr importFile(const QString& path) { return importFileAndWait(path); }
    // The item at index takes a built-in container preset, as the presets
    // menu gives it.
    static void useContainerPreset(qint64 index, const QString& container, const QString& preset)
    {
        batchListView().SelectedBatchIndex = index;
        ApplyContainerRules(BatchItems.at(index), container, false);
        LoadPreset(*BatchItems.at(index), preset, 1);
    }

    QString writeText(const QString& name, const QString& text)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
        return path;
    }

    // An MKV with video 0:0, audio 0:1, subrip 0:2 ("Hello <i>world</i>")
    // and ass 0:3.
    QString makeSubtitledMovie(const QString& path)
    {
        const QString srt = writeText(QStringLiteral("in.srt"),
                                      QStringLiteral("1\n00:00:00,000 --> 00:00:00,800\nHello <i>world</i>\n"));
        QStringList args = videoSource(1);
        args << audioSource(1).mid(2) << QStringLiteral("-i") << srt << QStringLiteral("-i") << srt;
        for (const char* map : {"0:v", "1:a", "2:s", "3:s"})
            args << QStringLiteral("-map") << QLatin1String(map);
        args << QStringLiteral("-c:v") << QStringLiteral("mpeg4") << QStringLiteral("-c:a") << QStringLiteral("mp2")
             << QStringLiteral("-c:s:0") << QStringLiteral("subrip") << QStringLiteral("-c:s:1")
             << QStringLiteral("ass") << QStringLiteral("-y") << path;
        EXPECT_EQ(runTool(ffmpeg(), args), 0);
        return path;
    }

    QTemporaryDir dir;
};

// What a tool job tells the windows, recorded.
class RecordingToolHost : public EngineHost {
public:
    void showErrorLog(const BatchItemPtr&, const QString& log, const QString& reason) override
    {
        errorLogs << log;
        errorReasons << reason;
    }
    void showMessage(const QString& message) override { messages << message; }
    void resetMakeISOWindow() override { ++isoResets; }
    bool discBurnChecked() override { return burn; }
    QStringList errorLogs;
    QStringList errorReasons;
    QStringList messages;
    int isoResets = 0;
    bool burn = false;
};

// What a start asks of the windows, recorded; the command-line editor is
// what the test makes it.
class RecordingCmdlineHost : public CmdlineHost {
public:
    void showMessage(const QString& message, const QString& explanation) override
    {
        messages << message + QStringLiteral(" | ") + explanation;
    }
    bool editCommandLine(const BatchItemPtr& item) override
    {
        if (editor)
            editor(item);
        return editorQuits;
    }
    QStringList messages;
    std::function<void(const BatchItemPtr&)> editor;
    bool editorQuits = false; // the editor's answer: true calls the start off
};

// A tool job on real ffmpeg: the per-user folder, the executable, a
// recording host, the output folder, the start's messages and the trash.
class ToolJobTest : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        requireFFmpeg();
        ASSERT_TRUE(platform::ensureUserDataFolder());
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpeg());
        workingFolders().OutputPath = makeFile(dir.path());
        setEngineHost(&host);
        setCmdlineHost(&starts);
        platform::setTrashServiceForTesting(&trash);
    }
    void TearDown() override
    {
        // Released controllers and runners go before the next test.
        runEventsUntil([] { return false; }, 20);
        setEngineHost(nullptr);
        setCmdlineHost(nullptr);
        platform::setTrashServiceForTesting(nullptr);
        BatchItems.clear();
        ToolsTest::TearDown();
    }

    // "Send Source File to the Trash" is on; a tool's job made of many
    // sources sends none of them, and every one is still in its place.
    void expectSourcesInPlace(const std::vector<BatchItemPtr>& items) const
    {
        EXPECT_TRUE(prefs().PrefSendtoTrash);
        EXPECT_TRUE(trash.moved().isEmpty()) << trash.moved().join(QLatin1Char('\n')).toStdString();
        for (const BatchItemPtr& item : items) {
            ASSERT_TRUE(item && item->sourcePath);
            EXPECT_TRUE(QFileInfo::exists(item->sourcePath->path())) << item->sourcePath->path().toStdString();
        }
    }

    RecordingToolHost host;
    RecordingCmdlineHost starts;
    QStringList& messages = starts.messages; // what the start told the user
    platform::FakeTrash trash;
};

} // namespace kestrova::test
