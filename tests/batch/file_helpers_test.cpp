#include "batch/batch_list.h"
#include "batch/file_helpers.h"
#include "platform/file_manager.h"

#include "batch_fixture.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::test;

namespace {

class FileHelpers : public BatchTest {
protected:
    void SetUp() override
    {
        BatchTest::SetUp();
        // A fatal failure here keeps the test body from running. Without a folder tmp.path() is
        // empty, and path("tree") would name "/tree" at the root.
        ASSERT_TRUE(tmp.isValid());
    }
    QString path(const QString& rel) const { return tmp.path() + QLatin1Char('/') + rel; }
    // Makes the parent folders first and empties a file that already exists. A failed assertion
    // returns from this helper only, and the calling test goes on.
    void touch(const QString& rel) const
    {
        QDir().mkpath(QFileInfo(path(rel)).path());
        QFile f(path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QTemporaryDir tmp;
};

} // namespace

TEST_F(FileHelpers, DeleteFolderTree)
{
    // Nothing to delete.
    EXPECT_EQ(DeleteFolderTree(nullptr, false), 0);
    EXPECT_EQ(DeleteFolderTree(makeFile(QString()), false), 0);
    EXPECT_EQ(DeleteFolderTree(makeFile(path(QStringLiteral("missing"))), false), 0);

    // A tree with hidden entries and links: the links go, their targets stay.
    touch(QStringLiteral("keep/target.txt"));
    QDir().mkpath(path(QStringLiteral("keep/dir")));
    touch(QStringLiteral("tree/a.txt"));
    touch(QStringLiteral("tree/.hidden"));
    touch(QStringLiteral("tree/sub/.deeper/b.txt"));
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("keep/target.txt"))).constData(),
                        QFile::encodeName(path(QStringLiteral("tree/link.txt"))).constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("keep/dir"))).constData(),
                        QFile::encodeName(path(QStringLiteral("tree/sub/dirlink"))).constData()),
              0);
    // QFileInfo::exists follows links and answers false for this one, yet the entry still keeps
    // its folder from being empty, so it has to be unlinked like the others.
    ASSERT_EQ(::symlink("/nonexistent", QFile::encodeName(path(QStringLiteral("tree/dangling"))).constData()), 0);
    EXPECT_EQ(DeleteFolderTree(makeFile(path(QStringLiteral("tree"))), false), 0);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("tree"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("keep/target.txt"))));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("keep/dir"))).isDir());

    // A link to a folder given as the folder itself: only the link goes.
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("keep"))).constData(),
                        QFile::encodeName(path(QStringLiteral("keeplink"))).constData()),
              0);
    EXPECT_EQ(DeleteFolderTree(makeFile(path(QStringLiteral("keeplink"))), true), 0);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("keep/target.txt"))));
}

// Every entry named "locked..." refuses to go, as a busy file would.
class RefuseLocked : public EntryRemover {
public:
    // Gives 0 or an errno value. The prefix is matched against the last part of the path only:
    // "tree/locked.txt" is refused, "locked/x.txt" would not be. A link to a folder has to come
    // with isFolder false, since rmdir fails on a link.
    int remove(const QString& path, bool isFolder) override
    {
        if (QFileInfo(path).fileName().startsWith(QLatin1String("locked")))
            return EBUSY;
        const QByteArray native = QFile::encodeName(path);
        return (isFolder ? ::rmdir(native.constData()) : ::unlink(native.constData())) == 0 ? 0 : errno;
    }
};

TEST_F(FileHelpers, DeleteFolderTreeStopsOrGoesOnAfterAFailure)
{
    RefuseLocked remover;
    setEntryRemoverForTesting(&remover);
    touch(QStringLiteral("tree/locked.txt"));
    touch(QStringLiteral("tree/sub/y.txt"));
    touch(QStringLiteral("tree/z.txt"));

    // Stop at the first failure: the sub-folders and the folder itself stay.
    EXPECT_EQ(DeleteFolderTree(makeFile(path(QStringLiteral("tree"))), false), EBUSY);
    // Nothing is expected of z.txt here, as it may go before or after the refusal.
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("tree/locked.txt"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("tree/sub/y.txt"))));

    // Go on: everything else goes, the first code comes back, the folder stays.
    EXPECT_EQ(DeleteFolderTree(makeFile(path(QStringLiteral("tree"))), true), EBUSY);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("tree/locked.txt"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("tree/z.txt"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("tree/sub"))));
    // With locked.txt left inside, rmdir on the folder could only fail as not empty; the code
    // expected above is still EBUSY, from the file.
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("tree"))));
    setEntryRemoverForTesting(nullptr);
}

TEST_F(FileHelpers, DeleteFolderTreeReportsARealFailure)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root can delete inside read-only folders";
    }
    // "locked" cannot lose its entries; everything else can go.
    touch(QStringLiteral("tree/locked/x.txt"));
    touch(QStringLiteral("tree/other/y.txt"));
    touch(QStringLiteral("tree/z.txt"));
    const QByteArray locked = QFile::encodeName(path(QStringLiteral("tree/locked")));
    // Removing an entry needs write permission on the folder that holds it, not on the file. With
    // 0555 the folder can still be listed and entered, but x.txt cannot go.
    ASSERT_EQ(::chmod(locked.constData(), 0555), 0);

    const qint64 code = DeleteFolderTree(makeFile(path(QStringLiteral("tree"))), true);
    EXPECT_NE(code, 0);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("tree/locked/x.txt"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("tree/z.txt"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("tree/other"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("tree"))));

    touch(QStringLiteral("tree/w.txt"));
    // "locked" is still read-only during this call; its permissions come back afterwards so that
    // the temporary folder can be cleared.
    EXPECT_NE(DeleteFolderTree(makeFile(path(QStringLiteral("tree"))), false), 0);
    ::chmod(locked.constData(), 0755);
}

TEST_F(FileHelpers, RevealGoesToTheFileManagerWhole)
{
    platform::FakeFileManager fake;
    platform::setFileManagerForTesting(&fake);
    // The name holds spaces and characters a shell would act on; it has to arrive as one unchanged
    // path.
    touch(QStringLiteral("a & b; $(x) `y`.mkv"));
    showInFolder(nullptr);
    showInFolder(makeFile(path(QStringLiteral("missing.mkv"))));
    showInFolder(makeFile(path(QStringLiteral("a & b; $(x) `y`.mkv"))));
    // Each file is looked for beside the window, the file manager shown
    // once it is found.
    EXPECT_TRUE(runEventsUntil([&fake] { return !fake.revealed().isEmpty(); }));
    // Reset before the fatal assertion below, which would otherwise leave the test with a pointer
    // to a destroyed object still installed.
    platform::setFileManagerForTesting(nullptr);
    // Fatal because the next line reads element 0, and the list is empty if the wait above ran
    // out. One entry also means the null and missing files revealed nothing.
    ASSERT_EQ(fake.revealed().size(), 1);
    EXPECT_EQ(fake.revealed()[0], path(QStringLiteral("a & b; $(x) `y`.mkv")));
}
