// The watch files in a per-user folder whose disk is slow to answer (a
// home folder on a share, a disk a busy machine syncs for long): the files
// a watched folder's steps save (the folder list, the known files, the
// pending files and the log) are written beside the window, so that the
// window's thread makes no call there while a file is listed, settles and
// is sent; once the folder answers, each file holds what the last save
// gave it.

#include "tools/watch_folders_fixture.h"

#include "platform/native_names.h"
#include "platform/user_folders.h"
#include "support/stalling_file_system.h"

namespace kestrova::test {
namespace {

class WatchFileWritesTest : public WatchFoldersTest {
protected:
    void SetUp() override
    {
        WatchFoldersTest::SetUp();
        controller.reset();
        WatchFolderServices s = services();
        s.savesBeside = true;
        controller = std::make_unique<WatchFolderController>(std::move(s));
    }
    void TearDown() override
    {
        stallingFileSystemWatch(nullptr);
        waitForWatchFileWrites(patientMs(10000));
        WatchFoldersTest::TearDown();
    }
};

TEST_F(WatchFileWritesTest, AFileIsListedAndSentWithoutTheWindowWritingTheWatchFiles)
{
    const QString in = watchedFolder();
    ASSERT_TRUE(waitForWatchFileWrites(patientMs(10000)));
    const QString clip = in + QStringLiteral("/a.mp4");
    write(clip, "a clip");

    const QByteArray userFolder = platform::nativeName(platform::userDataFolder());
    stallingFileSystemWatch(userFolder.constData());
    stallingFileSystemHold(1, patientMs(30000));
    scanFolders();
    checkFolders();
    for (int i = 0; i < 4 && imports.empty(); ++i)
        tick();
    ASSERT_EQ(imports.size(), 1U);
    EXPECT_EQ(imports.front().files, QStringList{clip});
    // The log and the rows saved at each step waited beside the window.
    EXPECT_EQ(takeMainThreadCalls(), QStringList());
    EXPECT_GT(stallingFileSystemWaitingCount() + stallingFileSystemHeldCount(), 0);

    stallingFileSystemHold(0, 0);
    ASSERT_TRUE(waitForWatchFileWrites(patientMs(10000)));
    EXPECT_TRUE(watchData().contains(platform::nativeName(clip)));
    EXPECT_TRUE(fileBytes(watchFilePath(WatchLogFileName)).contains("Sent to Kestrova for encoding to"));
}

} // namespace
} // namespace kestrova::test
