// The freedesktop.org trash: sources under the names users give them (long
// ones, Japanese titles that pass the limit in bytes, names with blanks and
// percent signs) go into a home trash of the test's own, under an entry
// name that fits beside its ".trashinfo", and their information file names
// where each was, so that a file manager puts it back. A trash that cannot
// be written leaves the source where it is, with the reason, at once.

#include "platform/freedesktop_trash.h"
#include "platform/native_names.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

using namespace kestrova::platform;
using kestrova::test::makeFolderUnwritable;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The "Path=" and "DeletionDate=" of an information file.
struct TrashInfo {
    QString path;
    QDateTime deleted;
};
TrashInfo readInfo(const QString& infoFile)
{
    TrashInfo info;
    const QList<QByteArray> lines = readAll(infoFile).split('\n');
    EXPECT_EQ(lines.value(0), QByteArray("[Trash Info]"));
    for (const QByteArray& line : lines) {
        if (line.startsWith("Path="))
            info.path = nameOfNative(QByteArray::fromPercentEncoding(line.mid(5)));
        else if (line.startsWith("DeletionDate="))
            info.deleted =
                QDateTime::fromString(QString::fromLatin1(line.mid(13)), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    }
    return info;
}

class FreedesktopTrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sources")));
    }
    QString sources() const { return dir.filePath(QStringLiteral("sources")); }
    QString trash() const { return dir.filePath(QStringLiteral("share/Trash")); }

    QTemporaryDir dir;
};

TEST_F(FreedesktopTrashTest, ASourceGoesUnderAnEntryThatFitsAndItsInfoNamesWhereItWas)
{
    const QString japanese = QString::fromUtf8("\xe5\xa4\x9c").repeated(81) + QStringLiteral(".mp4"); // 247 bytes
    const struct {
        const char* what;
        QString name;
    } cases[] = {
        {"a plain name", QStringLiteral("clip.mp4")},
        {"blanks, percent signs and a hash", QStringLiteral("my clip 100% #2.mov")},
        {"the name 250 bytes long", QStringLiteral("n").repeated(246) + QStringLiteral(".mkv")},
        {"the longest name there is", QStringLiteral("l").repeated(251) + QStringLiteral(".mkv")},
        {"an 81-character Japanese title", japanese},
        {"no extension, 255 bytes", QStringLiteral("x").repeated(255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = sources() + QLatin1Char('/') + c.name;
        const QByteArray bytes = QByteArray("the source's bytes: ") + c.what;
        ASSERT_TRUE(write(source, bytes));
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QElapsedTimer clock;
        clock.start();
        const TrashMove move = moveToFreedesktopTrash(source, trash());
        EXPECT_LT(clock.elapsed(), kestrova::test::patientMs(10000));
        ASSERT_TRUE(move.moved) << move.refusal.toStdString();
        EXPECT_FALSE(QFileInfo::exists(source));
        const QFileInfo entry(move.trashedAs);
        EXPECT_EQ(entry.absolutePath(), trash() + QStringLiteral("/files"));
        EXPECT_EQ(readAll(move.trashedAs), bytes);
        const QByteArray entryName = QFile::encodeName(entry.fileName());
        EXPECT_LE(entryName.size() + qsizetype(strlen(".trashinfo")), 255);
        // Its extension stays, and the cut leaves whole characters.
        EXPECT_EQ(entry.suffix(), QFileInfo(c.name).suffix());
        EXPECT_EQ(QString::fromUtf8(entryName).toUtf8(), entryName);
        const QString infoFile = trash() + QStringLiteral("/info/") + entry.fileName() + QStringLiteral(".trashinfo");
        ASSERT_TRUE(QFileInfo::exists(infoFile));
        const TrashInfo info = readInfo(infoFile);
        EXPECT_EQ(info.path, source);
        EXPECT_TRUE(info.deleted.isValid());
        EXPECT_GE(info.deleted, before);
        // The file manager's way back: the entry renamed to its Path=.
        ASSERT_TRUE(QFile::rename(move.trashedAs, info.path));
        EXPECT_EQ(readAll(source), bytes);
        ASSERT_TRUE(QFile::remove(infoFile));
        ASSERT_TRUE(QFile::remove(source));
    }
}

// A name whose bytes are not UTF-8 (Latin-1, in a folder named so too)
// goes into the trash under its own bytes, and "Path=" holds those bytes
// percent-encoded, as a file manager reads them back.
TEST_F(FreedesktopTrashTest, ANameThatIsNotUtf8GoesUnderItsBytesAndPathHoldsThem)
{
    const QByteArray folderBytes = QFile::encodeName(sources()) + "/d\xe9j\xe0 vu";
    ASSERT_EQ(::mkdir(folderBytes.constData(), 0700), 0);
    const QByteArray sourceBytes = folderBytes + "/caf\xe9 100%.mp4";
    const QString source = nameOfNative(sourceBytes);
    ASSERT_TRUE(write(source, "Latin-1"));
    struct ::stat st {};
    ASSERT_EQ(::lstat(sourceBytes.constData(), &st), 0);

    const TrashMove move = moveToFreedesktopTrash(source, trash());
    ASSERT_TRUE(move.moved) << move.refusal.toStdString();
    EXPECT_NE(::lstat(sourceBytes.constData(), &st), 0);
    const QByteArray files = QFile::encodeName(trash()) + "/files/";
    EXPECT_EQ(nativeName(move.trashedAs), files + "caf\xe9 100%.mp4");
    EXPECT_EQ(readAll(move.trashedAs), QByteArray("Latin-1"));
    const QString infoFile =
        trash() + QStringLiteral("/info/") + QFileInfo(move.trashedAs).fileName() + QStringLiteral(".trashinfo");
    EXPECT_TRUE(readAll(infoFile).contains("\nPath=" + sourceBytes.toPercentEncoding("/") + '\n'))
        << readAll(infoFile).toStdString();
    EXPECT_TRUE(readAll(infoFile).contains("/d%E9j%E0%20vu/caf%E9%20100%25.mp4\n"));
    const TrashInfo info = readInfo(infoFile);
    EXPECT_EQ(info.path, source);
    // The way back, by the bytes of "Path=".
    ASSERT_EQ(::rename(nativeName(move.trashedAs).constData(), nativeName(info.path).constData()), 0);
    EXPECT_EQ(readAll(source), QByteArray("Latin-1"));
}

TEST_F(FreedesktopTrashTest, NamesTrashedBeforeAreNotReplaced)
{
    const QString longName = QStringLiteral("t").repeated(250) + QStringLiteral(".mp4");
    for (const QString& name : {QStringLiteral("take.mp4"), longName}) {
        SCOPED_TRACE(name.left(20).toStdString());
        QStringList entries;
        for (int i = 0; i < 4; ++i) {
            const QString source = sources() + QLatin1Char('/') + name;
            ASSERT_TRUE(write(source, QByteArray::number(i)));
            const TrashMove move = moveToFreedesktopTrash(source, trash());
            ASSERT_TRUE(move.moved) << move.refusal.toStdString();
            entries << move.trashedAs;
        }
        EXPECT_EQ(QSet<QString>(entries.begin(), entries.end()).size(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(readAll(entries[i]), QByteArray::number(i));
            EXPECT_EQ(readInfo(trash() + QStringLiteral("/info/") + QFileInfo(entries[i]).fileName()
                               + QStringLiteral(".trashinfo"))
                          .path,
                      sources() + QLatin1Char('/') + name);
        }
    }
    // An entry left in "files" without its information file keeps its name.
    const QString orphan = trash() + QStringLiteral("/files/orphan.mp4");
    ASSERT_TRUE(write(orphan, "orphan"));
    ASSERT_TRUE(write(sources() + QStringLiteral("/orphan.mp4"), "new"));
    const TrashMove move = moveToFreedesktopTrash(sources() + QStringLiteral("/orphan.mp4"), trash());
    ASSERT_TRUE(move.moved);
    EXPECT_NE(move.trashedAs, orphan);
    EXPECT_EQ(readAll(orphan), QByteArray("orphan"));
    EXPECT_FALSE(QFileInfo::exists(trash() + QStringLiteral("/info/orphan.mp4.trashinfo")));
}

TEST_F(FreedesktopTrashTest, ATrashThatCannotBeWrittenLeavesTheSourceWhereItIsAndSaysWhy)
{
    const QString source = sources() + QLatin1Char('/') + QStringLiteral("s").repeated(246) + QStringLiteral(".mp4");
    ASSERT_TRUE(write(source, "kept"));
    ASSERT_TRUE(QDir().mkpath(trash() + QStringLiteral("/info")));
    ASSERT_TRUE(QDir().mkpath(trash() + QStringLiteral("/files")));
    const QString info = trash() + QStringLiteral("/info");
    if (!makeFolderUnwritable(info, true)) {
        makeFolderUnwritable(info, false);
        GTEST_SKIP() << "the test's folder cannot be made read-only here";
    }
    QElapsedTimer clock;
    clock.start();
    const TrashMove move = moveToFreedesktopTrash(source, trash());
    const qint64 took = clock.elapsed();
    ASSERT_TRUE(makeFolderUnwritable(info, false));
    EXPECT_FALSE(move.moved);
    EXPECT_LT(took, kestrova::test::patientMs(10000));
    EXPECT_EQ(readAll(source), QByteArray("kept"));
    EXPECT_TRUE(move.refusal.contains(QDir::toNativeSeparators(info))) << move.refusal.toStdString();
    EXPECT_TRUE(move.refusal.contains(QStringLiteral("cannot be written"))) << move.refusal.toStdString();
    EXPECT_EQ(QDir(trash() + QStringLiteral("/files")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());

    // Something else than a folder in the trash's place.
    ASSERT_TRUE(QDir(trash() + QStringLiteral("/files")).removeRecursively());
    ASSERT_TRUE(write(trash() + QStringLiteral("/files"), "not a folder"));
    const TrashMove blocked = moveToFreedesktopTrash(source, trash());
    EXPECT_FALSE(blocked.moved);
    EXPECT_TRUE(blocked.refusal.contains(QStringLiteral("is not a folder"))) << blocked.refusal.toStdString();
    EXPECT_EQ(readAll(source), QByteArray("kept"));
    EXPECT_EQ(QDir(info).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

    // A source that is not there.
    const TrashMove gone = moveToFreedesktopTrash(sources() + QStringLiteral("/gone.mp4"), trash());
    EXPECT_FALSE(gone.moved);
    EXPECT_FALSE(gone.refusal.isEmpty());
}

// A source on another device than the home trash (a small tmpfs, as root;
// skipped elsewhere) goes to the trash of its own device's top folder:
// "$top/.Trash/$uid" where the administrator made .Trash sticky, else
// "$top/.Trash-$uid"; "Path=" then goes from the top folder.
TEST_F(FreedesktopTrashTest, ASourceOnAnotherDeviceGoesToTheTrashOfItsTopFolder)
{
    const QString top = dir.filePath(QStringLiteral("drive"));
    kestrova::test::FullDiskFolder drive(top, 1024);
    if (!drive.isMounted()) {
        GTEST_SKIP() << drive.skipReason().toStdString();
    }
    ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/films")));
    const QString uid = QString::number(::getuid());
    const QString name = QStringLiteral("f").repeated(248) + QStringLiteral(".mp4");
    const QString source = top + QStringLiteral("/films/") + name;

    ASSERT_TRUE(write(source, "on the drive"));
    const TrashMove own = moveToFreedesktopTrash(source, trash());
    ASSERT_TRUE(own.moved) << own.refusal.toStdString();
    EXPECT_EQ(QFileInfo(own.trashedAs).absolutePath(),
              top + QStringLiteral("/.Trash-") + uid + QStringLiteral("/files"));
    EXPECT_EQ(readAll(own.trashedAs), QByteArray("on the drive"));
    EXPECT_EQ(readInfo(top + QStringLiteral("/.Trash-") + uid + QStringLiteral("/info/")
                       + QFileInfo(own.trashedAs).fileName() + QStringLiteral(".trashinfo"))
                  .path,
              QStringLiteral("films/") + name);
    EXPECT_FALSE(QFileInfo::exists(trash()));

    // The administrator's shared trash, sticky: the user's folder in it.
    ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/.Trash")));
    ASSERT_EQ(::chmod(QFile::encodeName(top + QStringLiteral("/.Trash")).constData(), 01777), 0);
    ASSERT_TRUE(write(source, "again"));
    const TrashMove shared = moveToFreedesktopTrash(source, trash());
    ASSERT_TRUE(shared.moved) << shared.refusal.toStdString();
    EXPECT_EQ(QFileInfo(shared.trashedAs).absolutePath(),
              top + QStringLiteral("/.Trash/") + uid + QStringLiteral("/files"));
    EXPECT_EQ(readAll(shared.trashedAs), QByteArray("again"));

    // Not sticky: it is not used.
    ASSERT_EQ(::chmod(QFile::encodeName(top + QStringLiteral("/.Trash")).constData(), 0777), 0);
    ASSERT_TRUE(write(source, "third"));
    const TrashMove unsafe = moveToFreedesktopTrash(source, trash());
    ASSERT_TRUE(unsafe.moved) << unsafe.refusal.toStdString();
    EXPECT_EQ(QFileInfo(unsafe.trashedAs).absolutePath(),
              top + QStringLiteral("/.Trash-") + uid + QStringLiteral("/files"));

    // In a folder whose name is not UTF-8: the same trash, "Path=" its bytes.
    const QByteArray latinFolder = QFile::encodeName(top) + "/d\xe9j\xe0";
    ASSERT_EQ(::mkdir(latinFolder.constData(), 0700), 0);
    const QString latin = nameOfNative(latinFolder + "/caf\xe9.mp4");
    ASSERT_TRUE(write(latin, "Latin-1"));
    const TrashMove raw = moveToFreedesktopTrash(latin, trash());
    ASSERT_TRUE(raw.moved) << raw.refusal.toStdString();
    EXPECT_EQ(nativeName(raw.trashedAs), QFile::encodeName(top) + "/.Trash-" + uid.toLatin1() + "/files/caf\xe9.mp4");
    EXPECT_TRUE(readAll(top + QStringLiteral("/.Trash-") + uid + QStringLiteral("/info/")
                        + QFileInfo(raw.trashedAs).fileName() + QStringLiteral(".trashinfo"))
                    .contains("\nPath=d%E9j%E0/caf%E9.mp4\n"));
}

TEST(TrashEntryName, KeepsTheExtensionAndWholeCharacters)
{
    const struct {
        QByteArray name;
        long nameMax;
        int n;
        QByteArray expected;
    } cases[] = {
        {"clip.mp4", 255, 0, "clip.mp4"},
        {"clip.mp4", 255, 3, "clip-3.mp4"},
        {"abcdefghij.mp4", 24, 0, "abcdefghij.mp4"},                                         // 14 + 10 = 24
        {"abcdefghijk.mp4", 24, 0, "abcdefghij.mp4"},                                        // one too many
        {"abcdefghijk.mp4", 24, 12, "abcdefg-12.mp4"},                                       // room for the number
        {"\xe5\xa4\x9c\xe5\xa4\x9c\xe5\xa4\x9c.mp4", 22, 0, "\xe5\xa4\x9c\xe5\xa4\x9c.mp4"}, // not half a character
        {"\xe5\xa4\x9c\xe5\xa4\x9c\xe5\xa4\x9c.mp4", 20, 0, "\xe5\xa4\x9c\xe5\xa4\x9c.mp4"}, // cut at a character's end
        {".hidden", 255, 2, ".hidden-2"}, // a leading dot is no extension
        {"x.averyveryverylongextension", 30, 0, "x.averyveryverylonge"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(trashEntryName(c.name, c.nameMax, c.n), c.expected);
    }
    EXPECT_EQ(trashEntryName("clip.mp4", 12, 0), QByteArray("cl"));
    EXPECT_EQ(trashEntryName("clip.mp4", 10, 0), QByteArray());
}

} // namespace
