// A watched folder's listings on a file system that stalls
// (support/stalling_file_system.h), beside a watched folder that answers:
// whether the listing is the first one of Add Folder (with its look at
// whether the folder is empty), of the start-up (with its look at whether
// each stored folder is still there) or of the eye that switches watching
// on, or a later rescan of a watched folder, the window's thread makes no
// call in the held folder, its event loop keeps turning, the log and the
// folder's row say that it does not answer, and the other folder's file is
// sent meanwhile. Once the folder answers, it is watched (or, not empty at
// Add Folder, refused with the message), and the files already there are
// taken as before: none at Add Folder, those that came while the program
// was closed at the start-up, the one that came while a rescan was held.

#include "tools/watch_folders_fixture.h"

#include "platform/path_look.h"
#include "support/main_thread_beat.h"
#include "support/stalling_file_system.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>

namespace kestrova::test {
namespace {

enum class Listing { AddFolder, AddFolderNotEmpty, StartUp, Eye, Rescan };

struct ListingCase {
    const char* name;
    Listing listing;
};

const QString NotEmpty = QStringLiteral(
    "There are already files in the selected directory.\n\nPlease make sure it is empty before adding a watch folder.");

class WatchFolderListingStallTest : public WatchFoldersTest, public ::testing::WithParamInterface<ListingCase> {
protected:
    void SetUp() override
    {
        WatchFoldersTest::SetUp();
        remakeController();
    }
    void TearDown() override
    {
        stallingFileSystemWatch(nullptr);
        WatchFoldersTest::TearDown();
    }
    // The folders' rescans run beside the window, on their own period; a
    // folder that does not answer is told past the program's own bound.
    void remakeController()
    {
        controller.reset();
        WatchFolderServices s = services();
        s.makeWatcher = [] { return std::make_unique<platform::PollingDirectoryWatcher>(nullptr, true, 50); };
        s.lookBound = platform::kPathLookBound;
        controller = std::make_unique<WatchFolderController>(std::move(s));
    }

    const WatchFolderItem* folderItem(const QString& path) const
    {
        for (const auto& item : controller->WatchFolder) {
            if (item->volumetoWatch == path)
                return item.get();
        }
        return nullptr;
    }
    bool imported(const QString& path) const
    {
        return std::any_of(imports.begin(), imports.end(),
                           [&](const ImportCall& call) { return call.files.contains(path); });
    }
    // Checks and ticks (without waiting for a held look) until `path` is sent.
    bool sent(const QString& path)
    {
        return runEventsUntil(
            [&] {
                checkFolders();
                if (!imported(path) && controller->TimerCheckFilesToSend().mode() != WatchTimer::Off)
                    controller->TimerCheckFilesToSend().fire();
                return imported(path);
            },
            60000);
    }
};

TEST_P(WatchFolderListingStallTest, AHeldListingHoldsOnlyItsFolderAndNeverTheWindow)
{
    const ListingCase& c = GetParam();
    const QString held = QDir(dir.path()).absoluteFilePath(QStringLiteral("held"));
    const QString free = folder(QStringLiteral("free"));
    const QString waiting = held + QStringLiteral("/waiting.mp4");

    // The held folder brought to where its listing is asked, while it answers.
    switch (c.listing) {
    case Listing::AddFolder:
        folder(QStringLiteral("held"));
        break;
    case Listing::AddFolderNotEmpty:
        folder(QStringLiteral("held"));
        write(waiting, "there before Add Folder");
        break;
    case Listing::StartUp:
        // Watched in an earlier run; a file came while the program was closed.
        folder(QStringLiteral("held"));
        ASSERT_TRUE(addFolder(held));
        ASSERT_TRUE(addFolder(free));
        remakeController();
        write(waiting, "came while closed");
        break;
    case Listing::Eye:
        // Not there at Add Folder: listed, not watched; made since.
        ASSERT_TRUE(addFolder(held));
        ASSERT_FALSE(controller->WatchFolder[0]->WatchFolderisEnable);
        ASSERT_TRUE(controller->WatchFolder[0]->WFTimer() == nullptr);
        folder(QStringLiteral("held"));
        break;
    case Listing::Rescan:
        folder(QStringLiteral("held"));
        ASSERT_TRUE(addFolder(held));
        break;
    }
    if (c.listing != Listing::StartUp) {
        ASSERT_TRUE(addFolder(free));
    }
    messages.clear();

    // From here on the folder holds every call but the window's thread's,
    // which are counted.
    MainThreadBeat beat;
    stallingFileSystemWatch(held.toUtf8().constData());
    stallingFileSystemHold(1, patientMs(120000));
    beat.startMeasuring();
    switch (c.listing) {
    case Listing::AddFolder:
    case Listing::AddFolderNotEmpty:
        controller->addFolder(held);
        break;
    case Listing::StartUp:
        controller->open();
        break;
    case Listing::Eye:
        controller->toggleFolder(0);
        break;
    case Listing::Rescan: {
        // Written by another program while the folder's rescans hold.
        write(dir.filePath(QStringLiteral("made.mp4")), "came while held");
        ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {dir.filePath(QStringLiteral("made.mp4")), waiting}), 0);
        break;
    }
    }
    const QString notice = platform::notAnsweringText(held + QLatin1Char('/'));
    ASSERT_TRUE(runEventsUntil([&] { return controller->log().contains(notice); }, 30000))
        << controller->log().toStdString();
    // The folder's row says so, and the other folder goes on.
    const WatchFolderItem* row = folderItem(held);
    ASSERT_TRUE(row);
    EXPECT_TRUE(c.listing == Listing::Rescan ? row->rescanHeld() : row->listingHeld());
    EXPECT_TRUE(controller->folderDoesNotAnswer(held));
    ASSERT_TRUE(runEventsUntil([&] { return folderItem(free) && folderItem(free)->WFTimer(); }, 30000));
    ASSERT_TRUE(controller->setEnabled(true));
    const QString other = free + QStringLiteral("/other.mp4");
    write(other, "free clip");
    ASSERT_TRUE(sent(other)) << statuses().join(u',').toStdString();
    ASSERT_TRUE(beat.beatsOn());
    EXPECT_LT(beat.stopMeasuring(), qint64(patientMs(300))) << "the window's thread stood still";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_GT(stallingFileSystemHeldCount(), 0);
    if (c.listing == Listing::AddFolder || c.listing == Listing::AddFolderNotEmpty) {
        EXPECT_FALSE(watchFile(WatchFoldersFileName).contains(held.toUtf8()))
            << "a folder being added is kept once it is taken";
    }

    // The folder answers.
    stallingFileSystemHold(0, 0);
    ASSERT_TRUE(runEventsUntil(
        [&] { return !folderItem(held) || (!folderItem(held)->listing() && !folderItem(held)->rescanHeld()); }, 60000));
    const QStringList calls = takeMainThreadCalls();
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u'\n').toStdString();
    stallingFileSystemWatch(nullptr);
    EXPECT_FALSE(controller->folderDoesNotAnswer(held));

    if (c.listing == Listing::AddFolderNotEmpty) {
        EXPECT_EQ(messages, QStringList{NotEmpty});
        EXPECT_FALSE(folderItem(held)) << "its row goes";
        EXPECT_EQ(watchFile(WatchFoldersFileName), (free + QStringLiteral("+++MOV Container [.mov]+++\r\n")).toUtf8());
        EXPECT_FALSE(imported(waiting));
        return;
    }
    ASSERT_TRUE(folderItem(held));
    EXPECT_TRUE(folderItem(held)->WatchFolderisEnable);
    ASSERT_TRUE(folderItem(held)->WFTimer());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(watchFile(WatchFoldersFileName).contains(held.toUtf8()));
    if (c.listing == Listing::StartUp || c.listing == Listing::Rescan) {
        // The file that came while the program was closed, or while the
        // folder did not answer, is new.
        ASSERT_TRUE(sent(waiting)) << statuses().join(u',').toStdString();
    } else {
        const QString clip = held + QStringLiteral("/clip.mp4");
        write(clip, "held clip");
        ASSERT_TRUE(sent(clip)) << statuses().join(u',').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Listings, WatchFolderListingStallTest,
                         ::testing::Values(ListingCase{"AddFolder", Listing::AddFolder},
                                           ListingCase{"AddFolderNotEmpty", Listing::AddFolderNotEmpty},
                                           ListingCase{"StartUp", Listing::StartUp}, ListingCase{"Eye", Listing::Eye},
                                           ListingCase{"Rescan", Listing::Rescan}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrova::test
