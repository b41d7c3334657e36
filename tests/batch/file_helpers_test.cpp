#include "batch/batch_list.h"
#include "batch/file_helpers.h"
#include "platform/file_manager.h"

#include "batch_fixture.h"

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
        ASSERT_TRUE(tmp.isValid());
    }
    QString path(const QString& rel) const { return tmp.path() + QLatin1Char('/') + rel; }
    void touch(const QString& rel) const
    {
        QDir().mkpath(QFileInfo(path(rel)).path());
        QFile f(path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QTemporaryDir tmp;
};

} // namespace

TEST_F(FileHelpers, OutputFileProposal)
{
    struct Case {
        const char* source; // relative to the temporary folder
        const char* extension;
        std::vector<const char*> files, folders, danglingLinks; // in out/
        bool sameAsSource;
        const char* want; // relative to the temporary folder
    };
    const Case cases[] = {
        {"src/clip.mp4", ".mkv", {}, {}, {}, false, "out/clip.mkv"},
        {"src/clip.mp4", ".mkv", {"clip.mkv"}, {}, {}, false, "out/clip_0.mkv"},
        {"src/clip.mp4", ".mkv", {"clip.mkv", "clip_0.mkv"}, {}, {}, false, "out/clip_1.mkv"},
        {"src/clip.mp4", ".mkv", {}, {"clip.mkv"}, {}, false, "out/clip_0.mkv"},
        {"src/clip.mp4", ".mkv", {}, {}, {"clip.mkv"}, false, "out/clip_0.mkv"},
        {"src/clip.mp4", "mkv", {"clip.mkv"}, {}, {}, false, "out/clip_0.mkv"},
        {"src/clip.mp4", ".mp4", {"clip.mp4"}, {}, {}, true, "src/clip_0.mp4"},
        {"src/my.holiday.mp4", ".mkv", {}, {}, {}, false, "out/my.holiday.mkv"},
        {"src/take.mp4.part2.mp4", ".mov", {}, {}, {}, false, "out/take.mp4.part2.mov"},
        {"src/clip", ".mkv", {}, {}, {}, false, "out/clip.mkv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " " << c.extension << " -> " << c.want);
        QDir(tmp.path()).removeRecursively();
        QDir().mkpath(path(QStringLiteral("out")));
        touch(QString::fromUtf8(c.source));
        for (const char* f : c.files)
            touch(QStringLiteral("out/") + QString::fromUtf8(f));
        for (const char* d : c.folders)
            QDir().mkpath(path(QStringLiteral("out/") + QString::fromUtf8(d)));
        for (const char* l : c.danglingLinks)
            ASSERT_EQ(::symlink("/nonexistent/target",
                                QFile::encodeName(path(QStringLiteral("out/") + QString::fromUtf8(l))).constData()),
                      0);

        InitialiseModuleState();
        auto item = makeItem();
        item->sourcePath = makeFile(path(QString::fromUtf8(c.source)));
        item->destinationPath = makeFile(path(QStringLiteral("out")));
        item->EncodeFileExtension = QString::fromUtf8(c.extension);
        BatchItems.append(item);

        const File got = GetOutputFile(item->sourcePath, 0, c.sameAsSource);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->path(), path(QString::fromUtf8(c.want)));
    }
}

TEST_F(FileHelpers, OutputFileProposalLimitsAndErrors)
{
    QDir().mkpath(path(QStringLiteral("out")));
    touch(QStringLiteral("out/clip.mkv"));
    for (int n = 0; n <= 100; ++n)
        touch(QStringLiteral("out/clip_%1.mkv").arg(n));
    auto item = makeItem();
    item->sourcePath = makeFile(path(QStringLiteral("clip.mp4")));
    item->destinationPath = makeFile(path(QStringLiteral("out")));
    item->EncodeFileExtension = QStringLiteral(".mkv");
    BatchItems.append(item);
    EXPECT_EQ(GetOutputFile(item->sourcePath, 0, false)->path(), path(QStringLiteral("out/clip_100.mkv")));

    // A folder that does not exist holds nothing.
    item->destinationPath = makeFile(path(QStringLiteral("missing")));
    EXPECT_EQ(GetOutputFile(item->sourcePath, 0, false)->path(), path(QStringLiteral("missing/clip.mkv")));

    EXPECT_THROW(GetOutputFile(nullptr, 0, false), NilObjectException);
    EXPECT_THROW(GetOutputFile(item->sourcePath, 1, false), OutOfBoundsException);
    item->destinationPath.reset();
    EXPECT_THROW(GetOutputFile(item->sourcePath, 0, false), NilObjectException);
}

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
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("tree/locked.txt"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("tree/sub/y.txt"))));

    // Go on: everything else goes, the first code comes back, the folder stays.
    EXPECT_EQ(DeleteFolderTree(makeFile(path(QStringLiteral("tree"))), true), EBUSY);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("tree/locked.txt"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("tree/z.txt"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("tree/sub"))));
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
    ASSERT_EQ(::chmod(locked.constData(), 0555), 0);

    const Integer code = DeleteFolderTree(makeFile(path(QStringLiteral("tree"))), true);
    EXPECT_NE(code, 0);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("tree/locked/x.txt"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("tree/z.txt"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("tree/other"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("tree"))));

    touch(QStringLiteral("tree/w.txt"));
    EXPECT_NE(DeleteFolderTree(makeFile(path(QStringLiteral("tree"))), false), 0);
    ::chmod(locked.constData(), 0755);
}

TEST_F(FileHelpers, RevealGoesToTheFileManagerWhole)
{
    platform::FakeFileManager fake;
    platform::setFileManagerForTesting(&fake);
    touch(QStringLiteral("a & b; $(x) `y`.mkv"));
    RevealInExplorer(nullptr);
    RevealInExplorer(makeFile(path(QStringLiteral("missing.mkv"))));
    RevealInExplorer(makeFile(path(QStringLiteral("a & b; $(x) `y`.mkv"))));
    platform::setFileManagerForTesting(nullptr);
    ASSERT_EQ(fake.revealed.size(), 1);
    EXPECT_EQ(fake.revealed[0], path(QStringLiteral("a & b; $(x) `y`.mkv")));
}
