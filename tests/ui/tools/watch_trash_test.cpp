// Watched sources sent to the desktop's trash (the real one, in the tests'
// own data location) at the end of their jobs: a name of 250 bytes, which
// leaves no room in the trash for ".trashinfo" beside it, goes under a
// shorter entry whose information file keeps the original path; a trash
// that cannot be written leaves the source where it is, the row and the
// watch log saying why, and the program goes on with its next file.

#include "watch_window_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_state.h"
#include "engine/after_job.h"
#include "platform/freedesktop_trash.h"
#include "prefs/preferences.h"
#include "records/batch_item.h"
#include "ui/main/batch_list_view.h"

#include <QElapsedTimer>
#include <QTimer>

#include <unistd.h>

namespace kestrova::test {
namespace {

class WatchTrashTest : public WatchEncodeTest {
protected:
    void SetUp() override
    {
        WatchEncodeTest::SetUp();
        if (IsSkipped())
            return;
        prefs().PrefSendtoTrash = true;
        QDir(platform::homeTrashFolder()).removeRecursively();
    }
    void TearDown() override
    {
        makeFolderUnwritable(platform::homeTrashFolder() + QStringLiteral("/info"), false);
        QDir(platform::homeTrashFolder()).removeRecursively();
        WatchEncodeTest::TearDown();
    }
    // The long-named clip moved into the folder, and the program's event
    // loop followed until its item is encoded: a timer of the test's own
    // counts the turns it was given meanwhile.
    BatchItemPtr encodeLongNamed(const QString& in, const QString& name, int* beats)
    {
        const QString staged = dir.filePath(QStringLiteral("staged.mp4"));
        EXPECT_TRUE(makeTestClip(staged, 0.5));
        EXPECT_TRUE(QFile::rename(staged, in + QLatin1Char('/') + name));
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [beats] { ++*beats; });
        beat.start(20);
        scanFolders();
        EXPECT_TRUE(runUntilEncoded(int(BatchItems.count()) + 1)) << statuses().join(QLatin1Char(',')).toStdString();
        // What the job's ending does after its item is converted (the
        // trash among it) is done beside the window: once its job is gone,
        // every step of it is done.
        runEventsUntil(jobsEnded, 10000);
        return BatchItems.isEmpty() ? nullptr : BatchItems.at(BatchItems.lastIndex());
    }
};

TEST_F(WatchTrashTest, ASourceNamedWith250BytesGoesToTheTrashUnderAShorterEntry)
{
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("MP4 Container [.mp4]"));
    const QString name = QStringLiteral("a").repeated(246) + QStringLiteral(".mov");
    ASSERT_EQ(QFile::encodeName(name).size(), 250);
    int beats = 0;
    const BatchItemPtr item = encodeLongNamed(in, name, &beats);
    ASSERT_TRUE(item);
    const QString source = in + QLatin1Char('/') + name;
    EXPECT_TRUE(item->IsConverted);
    EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString();
    EXPECT_GT(beats, 0);
    EXPECT_TRUE(item->sourceInTrash) << item->sourceKept.toStdString();
    EXPECT_EQ(rowSourceNotice(*item).left(engine::sourceInTrashText().size()), engine::sourceInTrashText());
    EXPECT_FALSE(QFileInfo::exists(source));

    const QDir files(platform::homeTrashFolder() + QStringLiteral("/files"));
    const QStringList entries = files.entryList(QDir::Files);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_LT(QFile::encodeName(entries[0]).size(), 246);
    EXPECT_EQ(probedSeconds(files.filePath(entries[0])), probedSeconds(item->outputFile->path()));
    const QByteArray info =
        readAll(platform::homeTrashFolder() + QStringLiteral("/info/") + entries[0] + QStringLiteral(".trashinfo"));
    EXPECT_TRUE(info.startsWith("[Trash Info]\n")) << info.data();
    EXPECT_TRUE(info.contains("\nPath=" + QFile::encodeName(source).toPercentEncoding("/") + '\n')) << info.data();
    EXPECT_TRUE(info.contains("\nDeletionDate=")) << info.data();
}

TEST_F(WatchTrashTest, ATrashThatCannotBeWrittenLeavesTheSourceInPlaceWithTheReason)
{
    const QString info = platform::homeTrashFolder() + QStringLiteral("/info");
    ASSERT_TRUE(QDir().mkpath(info));
    ASSERT_TRUE(QDir().mkpath(platform::homeTrashFolder() + QStringLiteral("/files")));
    if (!makeFolderUnwritable(info, true)) {
        GTEST_SKIP() << "the trash cannot be made read-only here";
    }
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("MP4 Container [.mp4]"));
    const QString name = QStringLiteral("b").repeated(246) + QStringLiteral(".mov");
    int beats = 0;
    const BatchItemPtr item = encodeLongNamed(in, name, &beats);
    ASSERT_TRUE(item);
    const QString source = in + QLatin1Char('/') + name;
    EXPECT_TRUE(item->IsConverted);
    EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString();
    EXPECT_GT(beats, 0);
    EXPECT_FALSE(item->sourceInTrash);
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_TRUE(item->sourceKept.contains(QDir::toNativeSeparators(info))) << item->sourceKept.toStdString();
    EXPECT_EQ(rowSourceNotice(*item).left(40), engine::sourceKeptText(item->sourceKept).left(40));
    const QString log = controller().log();
    EXPECT_EQ(log.count(QDir::toNativeSeparators(source) + QStringLiteral("\nNot sent to the Trash: ")
                        + item->sourceKept + QStringLiteral(". The source stays where it is.")),
              1)
        << log.toStdString();

    // The next file is taken and encoded as ever.
    const BatchItemPtr next = encodeLongNamed(in, QStringLiteral("next.mov"), &beats);
    ASSERT_TRUE(next);
    EXPECT_NE(next, item);
    EXPECT_TRUE(next->IsConverted);
    EXPECT_TRUE(QFileInfo::exists(in + QStringLiteral("/next.mov")));
}

} // namespace
} // namespace kestrova::test
