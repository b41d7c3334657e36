// The one checked save: a file is replaced only by a whole new one; a write
// or flush that fails (a full disk, injected or real) leaves the old file
// byte for byte, and no temporary file behind.

#include "platform/checked_save.h"

#include "platform/checked_read.h"
#include "support/odd_files.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <fcntl.h>

using namespace kestrova;
using namespace kestrova::platform;
using kestrova::test::fileBytes;

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

} // namespace

TEST(CheckedSave, ReplacesTheFileWholeAndLeavesNoTemporary)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("kestrova5.ini"));
    writeBytes(path, "old");
    const QByteArray bytes = QByteArray("new line\r\n").repeated(5000); // past any buffer
    EXPECT_EQ(saveFile(path, bytes), std::nullopt);
    EXPECT_EQ(fileBytes(path), bytes);
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("kestrova5.ini")});

    // An empty file is a whole file too.
    EXPECT_EQ(saveFile(path, QByteArray()), std::nullopt);
    EXPECT_EQ(QFileInfo(path).size(), 0);
    // A folder that is not there: the reason, nothing made.
    const std::optional<QString> missing = saveFile(dir.filePath(QStringLiteral("gone/x.ini")), "x");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->isEmpty());
}

TEST(CheckedSave, AnInjectedFlushFailureKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("kestrova5.ini"));
    const QString other = dir.filePath(QStringLiteral("other.ini"));
    const QByteArray old = QByteArray("old settings\r\n").repeated(100);
    writeBytes(path, old);
    setSaveFaultForTesting([&](const QString& target) -> std::optional<QString> {
        if (target == path)
            return QStringLiteral("No space left on device");
        return std::nullopt;
    });

    EXPECT_EQ(saveFile(path, "new"), QStringLiteral("No space left on device"));
    // The device form (a picture's encoder) goes through the same check.
    CheckedSave picture(path);
    ASSERT_TRUE(picture.open());
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    picture.noteDeviceResult(image.save(&picture.device(), "PNG"));
    EXPECT_FALSE(picture.commit());
    EXPECT_EQ(picture.errorString(), QStringLiteral("No space left on device"));
    // Another file is not touched by the fault.
    EXPECT_EQ(saveFile(other, "other"), std::nullopt);
    setSaveFaultForTesting({});

    EXPECT_EQ(fileBytes(path), old);
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("kestrova5.ini"), QStringLiteral("other.ini")}));
}

TEST(CheckedSave, AFailedWriterIsNotCommitted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("icon.png"));
    writeBytes(path, "old");
    {
        CheckedSave save(path);
        ASSERT_TRUE(save.open());
        ASSERT_TRUE(save.write("half a pic", 10));
        save.noteDeviceResult(false, QStringLiteral("the encoder failed"));
        EXPECT_FALSE(save.write("ture", 4));
        EXPECT_FALSE(save.commit());
        EXPECT_EQ(save.errorString(), QStringLiteral("the encoder failed"));
    }
    {
        // Dropped without commit(): nothing changes.
        CheckedSave save(path);
        ASSERT_TRUE(save.open());
        ASSERT_TRUE(save.write("new", 3));
    }
    EXPECT_EQ(fileBytes(path), QByteArray("old"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("icon.png")});
}

// A real full disk: a 1 MB tmpfs filled with dd. A write smaller than the
// file buffer succeeds and only the flush meets ENOSPC; the rename must not
// follow.
TEST(CheckedSave, AFullDiskKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("disk"));
    test::FullDiskFolder disk(folder);
    if (!disk.isMounted()) {
        GTEST_SKIP() << disk.skipReason().toStdString();
    }
    const QString path = folder + QStringLiteral("/kestrova5.ini");
    const QByteArray old = QByteArray("old settings\r\n").repeated(300);
    writeBytes(path, old);
    ASSERT_TRUE(disk.fill());

    for (const qsizetype size : {qsizetype(3000), qsizetype(200000)}) {
        SCOPED_TRACE(size);
        const std::optional<QString> reason = saveFile(path, QByteArray(size, 'n'));
        ASSERT_TRUE(reason);
        EXPECT_TRUE(reason->contains(QStringLiteral("No space left on device"))) << reason->toStdString();
        EXPECT_EQ(fileBytes(path), old);
        EXPECT_EQ(entries(folder), (QStringList{QStringLiteral("filler"), QStringLiteral("kestrova5.ini")}));
    }
}

TEST(CheckedSave, AFailureIsToldOnceUntilTheFileIsSavedAgain)
{
    const QString path = QStringLiteral("/nowhere/kestrova5.ini");
    EXPECT_TRUE(isNewSaveFailure(path));
    EXPECT_FALSE(isNewSaveFailure(path));
    EXPECT_TRUE(isNewSaveFailure(QStringLiteral("/nowhere/other.ini")));
    noteFileSaved(path);
    EXPECT_TRUE(isNewSaveFailure(path));
    const QString message = saveFailureMessage(path, QStringLiteral("No space left on device"));
    EXPECT_TRUE(message.contains(path));
    EXPECT_TRUE(message.contains(QStringLiteral("No space left on device")));
}

TEST(CheckedSave, StaleTemporariesAreRemovedAndNothingElse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList kept = {QStringLiteral("kestrova5.ini"),
                              QStringLiteral("kestrova5.ini.bak"),
                              QStringLiteral("kestrova5.ini.1234567"),
                              QStringLiteral("kestrova5.ini.ab-def"),
                              QStringLiteral("mine.prf"),
                              QStringLiteral("mine.prf.abc12"),
                              QStringLiteral("xprf.abcdef"),
                              QStringLiteral(".abcdef"),
                              QStringLiteral("clip.mp4.Ab12Cd")};
    // Names are matched without regard to case, as the folder's name filters do.
    const QStringList stale = {QStringLiteral("kestrova5.ini.Xa9bQz"), QStringLiteral("mine.prf.000000"),
                               QStringLiteral("Other.PRF.q1w2e3"), QStringLiteral("KESTROVA5.INI.zzzzzz")};
    for (const QString& name : kept + stale)
        writeBytes(dir.filePath(name), "x");
    QStringList removed =
        removeStaleSaveTemporaries(dir.path(), {QStringLiteral("kestrova5.ini"), QStringLiteral("*.prf")});
    removed.sort();
    QStringList expected;
    for (const QString& name : stale)
        expected << dir.filePath(name);
    expected.sort();
    EXPECT_EQ(removed, expected);
    QStringList left = kept;
    left.sort();
    EXPECT_EQ(entries(dir.path()), left);
}

// Only a regular file is replaced. A folder, a named pipe, a device node or
// a socket in the target's place, or a link to one or to nothing, is
// refused with the reason and stays what it was; nothing is written beside
// it. A link to a regular file is written through: the link stays, its
// target gets the bytes. The one reader refuses the same things at once (no open of a pipe
// waits for a writer).
TEST(CheckedSave, OnlyARegularFileIsReplacedAndALinkIsWrittenThrough)
{
    using namespace kestrova::test;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (OddKind kind : {OddKind::Folder, OddKind::NamedPipe, OddKind::Device, OddKind::Socket}) {
        for (const bool linked : {false, true}) {
            const QString folder = dir.filePath(QStringLiteral("%1-%2").arg(int(kind)).arg(linked));
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString node = folder + QStringLiteral("/node");
            ASSERT_TRUE(makeOddFile(kind, node));
            SCOPED_TRACE(std::string(oddKindName(kind)) + (linked ? " through a link" : ""));
            const QString path = linked ? folder + QStringLiteral("/kestrova5.ini") : node;
            if (linked) {
                ASSERT_TRUE(QFile::link(node, path));
            }
            const FileKind before = fileKindAt(path);
            const QStringList namesBefore = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

            const std::optional<QString> refused = saveFile(path, "settings");
            ASSERT_TRUE(refused);
            EXPECT_TRUE(refused->contains(QLatin1String(oddKindName(kind)))) << refused->toStdString();
            EXPECT_TRUE(refused->contains(linked ? QStringLiteral("not to a regular file")
                                                 : QStringLiteral("not a regular file")))
                << refused->toStdString();
            EXPECT_EQ(fileKindAt(path), before);
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), namesBefore);
            EXPECT_TRUE(saveFailureMessage(path, *refused).contains(QStringLiteral("keeps what it held")));

            const RegularFileRead read = readRegularFile(path, 1024);
            EXPECT_FALSE(read.bytes);
            EXPECT_FALSE(read.missing);
            EXPECT_TRUE(read.error.contains(QLatin1String(oddKindName(kind)))) << read.error.toStdString();
            QFile file;
            EXPECT_TRUE(openRegularFileForReading(file, path));
            EXPECT_FALSE(file.isOpen());
            QString why;
            EXPECT_EQ(openRegularFileDescriptor(path, O_WRONLY | O_APPEND | O_CREAT, 0600, &why), -1);
            EXPECT_FALSE(why.isEmpty());
            EXPECT_EQ(fileKindAt(path), before);
        }
    }

    // Links to a regular file, one and two deep: written through.
    const QString target = dir.filePath(QStringLiteral("real/kestrova5.ini"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("real"))));
    writeBytes(target, "old");
    const QString link = dir.filePath(QStringLiteral("link.ini"));
    const QString second = dir.filePath(QStringLiteral("second.ini"));
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(QFile::link(link, second));
    for (const QString& path : {link, second}) {
        const QByteArray bytes = "through " + QFile::encodeName(path);
        EXPECT_EQ(saveFile(path, bytes), std::nullopt);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_TRUE(QFileInfo(second).isSymLink());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
        EXPECT_EQ(fileBytes(target), bytes);
        EXPECT_EQ(fileBytes(path), bytes);
        EXPECT_EQ(readRegularFile(path, 1024).bytes, std::optional<QByteArray>(bytes));
        EXPECT_EQ(entries(dir.filePath(QStringLiteral("real"))), QStringList{QStringLiteral("kestrova5.ini")});
    }
    // A link to nothing is refused like the other kinds: nothing is made
    // where it points (wherever that is), and it stays a link to nothing.
    // Read, it holds nothing.
    for (const char* target : {"real/made.ini", "nowhere/made.ini"}) {
        const QString dangling = dir.filePath(QStringLiteral("dangling.ini"));
        QFile::remove(dangling);
        const QString pointed = dir.filePath(QLatin1String(target));
        ASSERT_TRUE(QFile::link(pointed, dangling));
        EXPECT_EQ(readRegularFile(dangling, 1024).missing, true);
        const std::optional<QString> refused = saveFile(dangling, "made");
        EXPECT_EQ(refused, QStringLiteral("it is a link to nothing (") + pointed + "), not to a regular file");
        QString why;
        EXPECT_EQ(openRegularFileDescriptor(dangling, O_WRONLY | O_APPEND | O_CREAT, 0600, &why), -1);
        EXPECT_EQ(why, refused.value_or(QString()));
        EXPECT_TRUE(QFileInfo(dangling).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(pointed));
        EXPECT_EQ(entries(dir.filePath(QStringLiteral("real"))), QStringList{QStringLiteral("kestrova5.ini")});
    }
    // A file over the limit is not read.
    const RegularFileRead large = readRegularFile(target, 3);
    EXPECT_TRUE(large.tooLarge);
    EXPECT_FALSE(large.bytes);
}
