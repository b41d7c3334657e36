// A watched folder on a file system that stalls (support/stalling_file_system.h),
// beside a watched folder that answers: whatever step a file of the held
// folder is at (settling, waiting for its hand-over, read against its
// header, sent and looked at for a change, renamed, or its job failed for
// its output folder on the held mount), the window's thread makes no call
// there, its event loop keeps turning, the log says which folder does not
// answer, and the other folder's file is sent meanwhile. Once the folder
// answers, its file goes on from where it waited.

#include "tools/watch_folders_fixture.h"

#include "platform/path_look.h"
#include "support/main_thread_beat.h"
#include "support/stalling_file_system.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace kestrova::test {
namespace {

// The step of the held folder's file as the folder stops answering.
enum class HeldAt { Settling, HandOver, Reading, SentChange, Rename, OutputFolder };

struct StallCase {
    const char* name;
    HeldAt at;
};

class WatchFolderStallTest : public WatchFoldersTest, public ::testing::WithParamInterface<StallCase> {
protected:
    void SetUp() override
    {
        WatchFoldersTest::SetUp();
        controller.reset();
        WatchFolderServices s = services();
        // The folders' rescans run beside the window, on their own period.
        s.makeWatcher = [] { return std::make_unique<platform::PollingDirectoryWatcher>(nullptr, true, 50); };
        // The held folder is told past the program's own bound.
        s.lookBound = platform::kPathLookBound;
        s.checkLength = [this](const QString& path,
                               std::function<void(const LengthReading&)> done) -> std::unique_ptr<QObject> {
            if (!answerLengths)
                return nullptr;
            auto run = std::make_unique<QObject>();
            lengthChecks.push_back({path, std::move(done), run.get()});
            return run;
        };
        realOpenCheck = true;
        controller = std::make_unique<WatchFolderController>(std::move(s));
    }
    void TearDown() override
    {
        stallingFileSystemWatch(nullptr);
        WatchFoldersTest::TearDown();
    }

    // The row of `path` (the last one); null when none.
    const PendingFile* rowOf(const QString& path) const
    {
        const std::vector<PendingFile>& rows = controller->pendingFiles();
        const auto found = std::find_if(rows.rbegin(), rows.rend(), [&](const auto& row) { return row.path == path; });
        return found == rows.rend() ? nullptr : &*found;
    }
    QString statusOf(const QString& path) const
    {
        const PendingFile* row = rowOf(path);
        return row ? row->status : QString();
    }
    bool imported(const QString& path) const
    {
        return std::any_of(imports.begin(), imports.end(),
                           [&](const ImportCall& call) { return call.files.contains(path); });
    }
    // Rescans and checks until every path is listed.
    bool listed(const QStringList& paths)
    {
        return runEventsUntil(
            [&] {
                checkFolders();
                return std::all_of(paths.begin(), paths.end(), [&](const QString& path) { return rowOf(path); });
            },
            30000);
    }
    // Ticks (without waiting for a held look) until `done`.
    bool tickUntil(const std::function<bool()>& done)
    {
        return runEventsUntil(
            [&] {
                if (!done() && controller->TimerCheckFilesToSend().mode() != WatchTimer::Off)
                    controller->TimerCheckFilesToSend().fire();
                return done();
            },
            60000);
    }
};

TEST_P(WatchFolderStallTest, AHeldFolderHoldsOnlyItsOwnFileAndNeverTheWindow)
{
    const StallCase& c = GetParam();
    const QString held = watchedFolder(QStringLiteral("held"));
    const QString free = folder(QStringLiteral("free"));
    ASSERT_TRUE(addFolder(free));
    QString clip = held + QStringLiteral("/a.mp4");
    const QString other = free + QStringLiteral("/b.mp4");
    write(clip, "held clip");
    ASSERT_TRUE(listed({clip}));

    // The held folder's file brought to its step while the folder answers.
    switch (c.at) {
    case HeldAt::Settling:
        break;
    case HeldAt::HandOver:
        importBusy = true;
        ASSERT_TRUE(tickUntil([&] { return statusOf(clip) == QLatin1String(PendingUploaded); }));
        break;
    case HeldAt::Reading:
        answerLengths = true;
        ASSERT_TRUE(tickUntil([&] { return !lengthChecks.empty(); }));
        break;
    case HeldAt::SentChange:
    case HeldAt::Rename:
    case HeldAt::OutputFolder:
        ASSERT_TRUE(tickUntil([&] { return statusOf(clip) == QLatin1String(PendingSent); }));
        break;
    }
    if (c.at == HeldAt::SentChange)
        write(clip, "held clip, written to again");
    if (c.at == HeldAt::Rename) {
        const QString renamed = held + QStringLiteral("/renamed.mp4");
        ASSERT_TRUE(QFile::rename(clip, renamed));
        clip = renamed;
        ASSERT_TRUE(listed({clip}));
    }
    if (c.at == HeldAt::OutputFolder) {
        // Its job failed for its output folder, on the held mount; the
        // file itself lies in the folder that answers.
        const QString moved = free + QStringLiteral("/a.mp4");
        write(moved, "clip of the full disk");
        ASSERT_TRUE(listed({moved}));
        ASSERT_TRUE(tickUntil([&] { return statusOf(moved) == QLatin1String(PendingSent); }));
        controller->watchedJobEnded(moved, QStringLiteral("failed\n\n"), WatchedJobEnd::Failed,
                                    QStringLiteral("No space left on device"), held + QStringLiteral("/a.mkv"));
        clip = moved;
    }
    const QString before = statusOf(clip);
    const int importsBefore = int(imports.size());
    importBusy = false;

    // From here on the folder holds every call but the window's thread's,
    // which are counted.
    MainThreadBeat beat;
    write(other, "free clip");
    stallingFileSystemWatch(QDir(held).absolutePath().toUtf8().constData());
    stallingFileSystemHold(1, patientMs(120000));
    beat.startMeasuring();
    if (c.at == HeldAt::Reading)
        lengthChecks.front().done({});
    ASSERT_TRUE(listed({other}));
    answerLengths = false;
    ASSERT_TRUE(tickUntil([&] { return imported(other); })) << statuses().join(u',').toStdString();
    const QString notice = platform::notAnsweringText(held + QLatin1Char('/'));
    ASSERT_TRUE(runEventsUntil([&] { return controller->log().contains(notice); }, 30000))
        << controller->log().toStdString();
    EXPECT_TRUE(controller->folderDoesNotAnswer(held));
    ASSERT_TRUE(beat.beatsOn());
    EXPECT_LT(beat.stopMeasuring(), qint64(patientMs(300))) << "the window's thread stood still";
    EXPECT_EQ(statusOf(clip), before) << "the held file waits where it was";
    EXPECT_EQ(int(imports.size()), importsBefore + 1) << "only the other folder's file went";
    // The folder's calls were held; one look at a time waits there (beside
    // its rescan), however many ticks came.
    EXPECT_GT(stallingFileSystemHeldCount(), 0);
    EXPECT_LE(stallingFileSystemWaitingCount(), 2);

    // The folder answers again: its file goes on.
    stallingFileSystemHold(0, 0);
    switch (c.at) {
    case HeldAt::Rename:
        ASSERT_TRUE(tickUntil([&] { return statusOf(clip) == QLatin1String(PendingSent); }));
        EXPECT_TRUE(controller->log().contains(clip + QStringLiteral("\nRenamed from ")));
        EXPECT_FALSE(imported(clip)) << "a renamed file is not sent again";
        break;
    default:
        ASSERT_TRUE(tickUntil([&] {
            return imports.size() > size_t(importsBefore + 1) && imports.back().files == QStringList{clip};
        })) << statuses().join(u',').toStdString()
            << "\n"
            << controller->log().toStdString();
        break;
    }
    // Told once, whether the folder's rescan or a look at its file found it.
    EXPECT_EQ(controller->log().count(notice), 1) << controller->log().toStdString();
    EXPECT_TRUE(runEventsUntil([&] {
        return controller->log().contains(QStringLiteral("The folder answers again: its files go on."));
    })) << controller->log().toStdString();
    EXPECT_EQ(controller->log().count(QStringLiteral("The folder answers again")), 1);
    const QStringList calls = takeMainThreadCalls();
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, WatchFolderStallTest,
    ::testing::Values(StallCase{"Settling", HeldAt::Settling}, StallCase{"HandOver", HeldAt::HandOver},
                      StallCase{"Reading", HeldAt::Reading}, StallCase{"SentChange", HeldAt::SentChange},
                      StallCase{"Rename", HeldAt::Rename}, StallCase{"OutputFolder", HeldAt::OutputFolder}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrova::test
