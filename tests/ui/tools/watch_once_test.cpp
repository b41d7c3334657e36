// A watched file is encoded once however it comes and goes, through the
// real window, watch folders, import, scheduler and ffmpeg: moved out and
// back, it is taken at the tick after it is back, once; done and changed
// across a restart, or while its output folder is read-only, its new
// output replaces the old one under its name.

#include "watch_window_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_state.h"

#include <optional>

#include <sys/mount.h>
#include <unistd.h>

namespace kestrova::test {
namespace {

class WatchOnceTest : public WatchEncodeTest {
protected:
    QStringList outputs() const { return QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files); }
    int sentCount() const { return int(controller().log().count(QStringLiteral("Sent to Kestrova for encoding"))); }
};

TEST_F(WatchOnceTest, AFileMovedOutAndBackIsEncodedOnceAtTheTickAfterItIsBack)
{
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("MOV Container [.mov]"));
    const QString clip = in + QStringLiteral("/back.mov");
    const QString away = dir.filePath(QStringLiteral("back.mov"));
    ASSERT_TRUE(makeTestClip(away));
    ASSERT_TRUE(QFile::rename(away, clip));
    scanFolders();
    settle(); // measured
    // Moved out before it settled, for several ticks.
    ASSERT_TRUE(QFile::rename(clip, away));
    scanFolders();
    for (int i = 0; i < 4; ++i)
        settle();
    EXPECT_TRUE(BatchItems.isEmpty());
    EXPECT_EQ(controller().log().count(QStringLiteral(" - Removed from the Watch Folder.\nFile: \"") + clip), 1);

    // Back: sent at the tick after it is back, and encoded once.
    ASSERT_TRUE(QFile::rename(away, clip));
    scanFolders();
    settle();
    ASSERT_EQ(sentCount(), 1) << controller().log().toStdString();
    ASSERT_TRUE(runEventsUntil(
        [] { return BatchItems.count() == 1 && BatchItems.at(0)->IsConverted && !BatchItems.at(0)->IsConverting; },
        120000));
    for (int i = 0; i < 4; ++i)
        settle();
    EXPECT_EQ(BatchItems.count(), 1);
    EXPECT_EQ(outputs(), QStringList{QStringLiteral("back.mov")});
    EXPECT_EQ(sentCount(), 1) << controller().log().toStdString();

    // Moved out and back after its encode: known, not encoded again.
    ASSERT_TRUE(QFile::rename(clip, away));
    scanFolders();
    settle();
    ASSERT_TRUE(QFile::rename(away, clip));
    scanFolders();
    for (int i = 0; i < 4; ++i)
        settle();
    EXPECT_EQ(BatchItems.count(), 1);
    EXPECT_EQ(outputs(), QStringList{QStringLiteral("back.mov")});
    EXPECT_EQ(sentCount(), 1);
    EXPECT_EQ(
        controller().log().count(clip + QStringLiteral("\nBack in the Watch Folder as it left: not encoded again")), 1)
        << controller().log().toStdString();
}

TEST_F(WatchOnceTest, ADoneFileChangedAcrossARestartReplacesItsOutputInPlace)
{
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("MOV Container [.mov]"));
    const QString clip = in + QStringLiteral("/w083_fast.mp4");
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("one.mp4")), 1.0));
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("two.mp4")), 2.0));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("one.mp4")), clip));
    scanFolders();
    ASSERT_TRUE(runUntilEncoded(1)) << statuses().join(u',').toStdString();
    const QString output = BatchItems.at(0)->outputFile->path();
    EXPECT_EQ(QFileInfo(output).fileName(), QStringLiteral("w083_fast.mov"));
    EXPECT_NEAR(probedSeconds(output), 1.0, 0.2);

    // The program ends; the file is written anew before the next start.
    restart();
    ASSERT_TRUE(QFile::remove(clip));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("two.mp4")), clip));
    scanFolders();
    ASSERT_TRUE(runUntilEncoded(1)) << statuses().join(u',').toStdString();
    EXPECT_EQ(BatchItems.at(0)->outputFile->path(), output);
    EXPECT_EQ(outputs(), QStringList{QStringLiteral("w083_fast.mov")}) << "no numbered name beside a stale one";
    EXPECT_NEAR(probedSeconds(output), 2.0, 0.2) << "the new content";
    EXPECT_EQ(controller().log().count(QStringLiteral("Changed after it was sent: sent again, replacing ")
                                       + QDir::toNativeSeparators(output)),
              1)
        << controller().log().toStdString();
}

// The output folder mounted read-only over itself while it lives (root
// only: a plain folder's mode does not keep root out).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder) : m_folder(QFile::encodeName(folder))
    {
        if (::geteuid() != 0) {
            m_skip = "a folder is mounted read-only only by root";
            return;
        }
        if (::mount(m_folder.constData(), m_folder.constData(), nullptr, MS_BIND, nullptr) != 0) {
            m_skip = "the folder could not be mounted over itself";
            return;
        }
        m_mounted = true;
        if (::mount(nullptr, m_folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            m_skip = "the folder could not be made read-only";
    }
    ~ReadOnlyFolder() { writable(); }
    void writable()
    {
        if (m_mounted && ::umount(m_folder.constData()) != 0)
            ::umount2(m_folder.constData(), MNT_DETACH);
        m_mounted = false;
    }
    const char* skipReason() const { return m_skip; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    const char* m_skip = nullptr;
};

// A done file written anew while its output folder cannot be written: its
// earlier output cannot go yet, and the new content waits for the folder.
// Once the folder can be written, the new encode replaces the earlier
// output under its own name: no numbered name beside a stale output.
TEST_F(WatchOnceTest, ADoneFileChangedWhileItsOutputFolderIsReadOnlyReplacesItsOutputOnceItCanBeWritten)
{
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("MOV Container [.mov]"));
    const QString clip = in + QStringLiteral("/x.mp4");
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("one.mp4")), 1.0));
    ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("two.mp4")), 2.0));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("one.mp4")), clip));
    scanFolders();
    ASSERT_TRUE(runUntilEncoded(1)) << statuses().join(u',').toStdString();
    const QString output = dir.filePath(QStringLiteral("out/x.mov"));
    ASSERT_EQ(BatchItems.at(0)->outputFile->path(), output);

    std::optional<ReadOnlyFolder> readOnly(std::in_place, dir.filePath(QStringLiteral("out")));
    if (readOnly->skipReason())
        GTEST_SKIP() << readOnly->skipReason();
    ASSERT_TRUE(QFile::remove(clip));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("two.mp4")), clip));
    for (int i = 0; i < 6; ++i)
        settle();
    EXPECT_EQ(outputs(), QStringList{QStringLiteral("x.mov")});
    EXPECT_NEAR(probedSeconds(output), 1.0, 0.2) << "the earlier output stands while it cannot go";

    readOnly.reset();
    ASSERT_TRUE(runEventsUntil(
        [&] {
            settle();
            return std::any_of(BatchItems.begin(), BatchItems.end(),
                               [](const BatchItemPtr& item) { return item->IsConverted && !item->IsConverting; })
                && !AnyItemConvertingOrQueued();
        },
        120000))
        << statuses().join(u',').toStdString() << controller().log().toStdString();
    EXPECT_EQ(outputs(), QStringList{QStringLiteral("x.mov")}) << controller().log().toStdString();
    EXPECT_NEAR(probedSeconds(output), 2.0, 0.2) << "the new content under the real name";
    EXPECT_EQ(controller().log().count(QStringLiteral("replacing ") + QDir::toNativeSeparators(output)), 1)
        << controller().log().toStdString();
}

} // namespace
} // namespace kestrova::test
