// The polling directory watcher and the completeness checks of a file: its
// stamp read from the open file and whether a process writes it.

#include "platform/directory_watcher.h"
#include "platform/native_names.h"
#include "platform/open_files.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>

namespace kestrova::platform {

void PrintTo(const DirectoryChange& change, std::ostream* os)
{
    *os << change.action << " " << change.path.toStdString();
}

bool operator==(const DirectoryChange& a, const DirectoryChange& b)
{
    return a.path == b.path && a.action == b.action;
}

} // namespace kestrova::platform

namespace kestrova::test {
namespace {

using platform::DirectoryChange;
using platform::PollingDirectoryWatcher;

constexpr int Flags = platform::WatchFileNameChanges | platform::WatchLastWriteChanges;
constexpr int Added = platform::DirectoryChangeAdded;
constexpr int Removed = platform::DirectoryChangeRemoved;

void touch(const QString& path, const QByteArray& bytes = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

std::vector<DirectoryChange> drain(platform::DirectoryWatcher& watcher)
{
    std::vector<DirectoryChange> changes;
    while (const auto change = watcher.nextChange())
        changes.push_back(*change);
    return changes;
}

// A file system lister that cannot read the folders a test names.
class FailingLister : public platform::DirectoryLister {
public:
    std::optional<std::vector<platform::DirectoryEntry>> list(const QString& folder) override
    {
        if (failing.contains(folder))
            return std::nullopt;
        return real.list(folder);
    }
    QSet<QString> failing;
    platform::FileSystemLister real;
};

class WatcherTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(WatcherTest, OnlyAReadableFolderIsWatched)
{
    touch(path(QStringLiteral("file.mp4")));
    for (const QString& folder : {path(QStringLiteral("missing")), path(QStringLiteral("file.mp4")), QString()}) {
        PollingDirectoryWatcher watcher(nullptr, false);
        EXPECT_FALSE(watcher.addDirectory(folder, true, Flags)) << folder.toStdString();
        watcher.rescanNow();
        EXPECT_FALSE(watcher.nextChange());
    }
    PollingDirectoryWatcher watcher(nullptr, false);
    EXPECT_TRUE(watcher.addDirectory(dir.path(), true, Flags));
    EXPECT_FALSE(watcher.addDirectory(dir.path(), true, Flags)) << "a watcher takes one folder";
}

TEST_F(WatcherTest, NewAndRemovedFilesOfTheWholeTreeComeInPathOrder)
{
    touch(path(QStringLiteral("before.mp4")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    PollingDirectoryWatcher watcher(nullptr, false);
    ASSERT_TRUE(watcher.addDirectory(dir.path(), true, Flags));
    watcher.rescanNow();
    EXPECT_TRUE(drain(watcher).empty()) << "what was there at the start is no change";

    touch(path(QStringLiteral("z.mp4")));
    touch(path(QStringLiteral("m.txt")));
    touch(path(QStringLiteral("a.MOV")));
    touch(path(QStringLiteral(".hidden.mp4")));
    touch(path(QStringLiteral("sub/x.mp")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub/deeper")));
    touch(path(QStringLiteral("sub/deeper/y.mkv")));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("before.mp4"))));
    watcher.rescanNow();
    const std::vector<DirectoryChange> expected = {
        {path(QStringLiteral(".hidden.mp4")), Added},
        {path(QStringLiteral("a.MOV")), Added},
        {path(QStringLiteral("before.mp4")), Removed},
        {path(QStringLiteral("m.txt")), Added},
        {path(QStringLiteral("sub/deeper/y.mkv")), Added},
        {path(QStringLiteral("sub/x.mp")), Added},
        {path(QStringLiteral("z.mp4")), Added},
    };
    EXPECT_EQ(drain(watcher), expected);

    // The queue hands each change out once; a scan that finds nothing new
    // adds nothing.
    watcher.rescanNow();
    EXPECT_FALSE(watcher.nextChange());

    // A whole subfolder deleted: its files are removed.
    ASSERT_TRUE(QDir(path(QStringLiteral("sub"))).removeRecursively());
    watcher.rescanNow();
    const std::vector<DirectoryChange> gone = {{path(QStringLiteral("sub/deeper/y.mkv")), Removed},
                                               {path(QStringLiteral("sub/x.mp")), Removed}};
    EXPECT_EQ(drain(watcher), gone);
}

// A name that is not UTF-8 (Latin-1) is seen as the file it is, in a folder
// named so too, and its stamp read by its bytes.
TEST_F(WatcherTest, ANameThatIsNotUtf8IsSeenByItsBytes)
{
    PollingDirectoryWatcher watcher(nullptr, false);
    ASSERT_TRUE(watcher.addDirectory(dir.path(), true, Flags));
    watcher.rescanNow();
    const QByteArray folder = QFile::encodeName(dir.path()) + "/d\xe9j\xe0";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QByteArray file = folder + "/caf\xe9.mp4";
    FILE* made = std::fopen(file.constData(), "w");
    ASSERT_NE(made, nullptr);
    std::fputs("five!", made);
    std::fclose(made);
    watcher.rescanNow();
    const QString name = platform::nameOfNative(file);
    EXPECT_EQ(drain(watcher), (std::vector<DirectoryChange>{{name, Added}}));
    const std::optional<platform::FileStamp> stamp = platform::readFileStamp(name);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->size, 5);
    ASSERT_EQ(::unlink(file.constData()), 0);
    watcher.rescanNow();
    EXPECT_EQ(drain(watcher), (std::vector<DirectoryChange>{{name, Removed}}));
}

TEST_F(WatcherTest, ARenameIsTheOldNameRemovedAndTheNewOneAdded)
{
    PollingDirectoryWatcher watcher(nullptr, false);
    ASSERT_TRUE(watcher.addDirectory(dir.path(), true, Flags));
    touch(path(QStringLiteral("clip.mp4.part")));
    watcher.rescanNow();
    EXPECT_EQ(drain(watcher), (std::vector<DirectoryChange>{{path(QStringLiteral("clip.mp4.part")), Added}}));
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("clip.mp4.part")), path(QStringLiteral("clip.mp4"))));
    watcher.rescanNow();
    EXPECT_EQ(drain(watcher),
              (std::vector<DirectoryChange>{{path(QStringLiteral("clip.mp4")), Added},
                                            {path(QStringLiteral("clip.mp4.part")), Removed}}));
}

TEST_F(WatcherTest, AFolderThatCannotBeReadKeepsItsFiles)
{
    // Tests run as root, who reads every folder: the lister is told to fail.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("share/inner")));
    touch(path(QStringLiteral("share/a.mp4")));
    touch(path(QStringLiteral("share/inner/b.mp4")));
    auto lister = std::make_shared<FailingLister>();
    PollingDirectoryWatcher watcher(lister, false);
    ASSERT_TRUE(watcher.addDirectory(dir.path(), true, Flags));

    lister->failing.insert(path(QStringLiteral("share")));
    watcher.rescanNow();
    EXPECT_FALSE(watcher.nextChange()) << "an unreadable share is not an empty one";
    // While it cannot be read, nothing in it changes as far as we know.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("share/a.mp4"))));
    touch(path(QStringLiteral("top.mp4")));
    watcher.rescanNow();
    EXPECT_EQ(drain(watcher), (std::vector<DirectoryChange>{{path(QStringLiteral("top.mp4")), Added}}));

    // Back again: what happened meanwhile shows.
    lister->failing.clear();
    watcher.rescanNow();
    EXPECT_EQ(drain(watcher), (std::vector<DirectoryChange>{{path(QStringLiteral("share/a.mp4")), Removed}}));

    // The root itself unreadable: nothing is removed either.
    lister->failing.insert(dir.path());
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("top.mp4"))));
    watcher.rescanNow();
    EXPECT_FALSE(watcher.nextChange());
}

TEST_F(WatcherTest, LinksAreNotFollowedAndOneLevelIsOneLevel)
{
    QTemporaryDir elsewhere;
    touch(elsewhere.filePath(QStringLiteral("outside.mp4")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    PollingDirectoryWatcher recursive(nullptr, false);
    PollingDirectoryWatcher flat(nullptr, false);
    ASSERT_TRUE(recursive.addDirectory(dir.path(), true, Flags));
    ASSERT_TRUE(flat.addDirectory(dir.path(), false, Flags));
    ASSERT_TRUE(QFile::link(elsewhere.path(), path(QStringLiteral("linked"))));
    touch(path(QStringLiteral("sub/inner.mp4")));
    recursive.rescanNow();
    flat.rescanNow();
    // The link is a name in the folder, not a way into another tree.
    EXPECT_EQ(drain(recursive),
              (std::vector<DirectoryChange>{{path(QStringLiteral("linked")), Added},
                                            {path(QStringLiteral("sub/inner.mp4")), Added}}));
    EXPECT_EQ(drain(flat), (std::vector<DirectoryChange>{{path(QStringLiteral("linked")), Added}}));
}

TEST_F(WatcherTest, RescansOnAWorkerPostTheirChanges)
{
    auto watcher = std::make_unique<PollingDirectoryWatcher>(nullptr, true, 20);
    ASSERT_TRUE(watcher->addDirectory(dir.path(), true, Flags));
    touch(path(QStringLiteral("clip.mp4")));
    std::optional<DirectoryChange> change;
    EXPECT_TRUE(runEventsUntil([&] { return (change = watcher->nextChange()).has_value(); }, 5000));
    EXPECT_EQ(change, (DirectoryChange{path(QStringLiteral("clip.mp4")), Added}));
    // Dropped while a rescan may run: the worker's result goes nowhere.
    touch(path(QStringLiteral("more.mp4")));
    QThread::msleep(25);
    watcher.reset();
    runEventsUntil([] { return false; }, 100);
}

// ---------------------------------------------------------------- completeness

TEST_F(WatcherTest, AStampIsReadFromTheOpenFileAndOnlyForARegularFile)
{
    const QString file = path(QStringLiteral("clip.mp4"));
    touch(file, QByteArray(100, 'x'));
    const auto first = platform::readFileStamp(file);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 100);
    EXPECT_EQ(first->modified / 1000000, QFileInfo(file).lastModified().toMSecsSinceEpoch());
    // Grown by a writer: the stamp says so at once.
    QFile writer(file);
    ASSERT_TRUE(writer.open(QIODevice::Append));
    QThread::msleep(20);
    writer.write(QByteArray(50, 'y'));
    writer.flush();
    const auto grown = platform::readFileStamp(file);
    ASSERT_TRUE(grown);
    EXPECT_EQ(grown->size, 150);
    EXPECT_GT(grown->modified, first->modified);

    EXPECT_FALSE(platform::readFileStamp(path(QStringLiteral("missing.mp4"))));
    EXPECT_FALSE(platform::readFileStamp(dir.path()));
    // A named pipe is no file, and reading its stamp does not wait for a writer.
    const QString pipe = path(QStringLiteral("pipe.mp4"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_FALSE(platform::readFileStamp(pipe));
}

TEST_F(WatcherTest, AFileHeldOpenForWritingIsSeenUntilItIsClosed)
{
    const QString file = path(QStringLiteral("clip.mp4"));
    touch(file, "start");
    platform::ProcOpenFileCheck check;
    EXPECT_FALSE(check.isOpenForWriting(file));
    EXPECT_FALSE(check.isOpenForWriting(path(QStringLiteral("missing.mp4"))));

    // Read by another program: not written.
    QProcess reader;
    reader.start(QStringLiteral("tail"), {QStringLiteral("-f"), file});
    ASSERT_TRUE(waitForStart(reader));
    // Once it has the file open.
    const QString target = QFileInfo(file).canonicalFilePath();
    const auto readerHasIt = [&] {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(reader.processId());
        for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (QFile::symLinkTarget(fds + QLatin1Char('/') + fd) == target)
                return true;
        return false;
    };
    ASSERT_TRUE(runEventsUntil(readerHasIt));
    EXPECT_FALSE(check.isOpenForWriting(file));
    reader.kill();
    waitForEnd(reader);

    // Written by another program that keeps it open.
    QProcess writer;
    // Each piece it reads is written at once (bs=).
    writer.start(QStringLiteral("dd"),
                 {QStringLiteral("of=") + file, QStringLiteral("bs=65536"), QStringLiteral("status=none")});
    ASSERT_TRUE(waitForStart(writer));
    writer.write("half of it");
    ASSERT_TRUE(runEventsUntil([&] { return QFileInfo(file).size() == 10; }, 5000));
    EXPECT_TRUE(check.isOpenForWriting(file));
    // Its name through a link is the same file.
    ASSERT_TRUE(QFile::link(file, path(QStringLiteral("link.mp4"))));
    EXPECT_TRUE(check.isOpenForWriting(path(QStringLiteral("link.mp4"))));
    writer.closeWriteChannel();
    ASSERT_TRUE(waitForEnd(writer));
    EXPECT_FALSE(check.isOpenForWriting(file));

    // This program's own writer counts as well.
    QFile own(file);
    ASSERT_TRUE(own.open(QIODevice::ReadWrite));
    EXPECT_TRUE(check.isOpenForWriting(file));
}

} // namespace
} // namespace kestrova::test
