// Names whose bytes are not UTF-8 (a Latin-1 "café.mp4" made on another
// system): kept byte for byte from the file system to a QString and back,
// and worked on through Qt's own file classes as the files they are, where
// Qt alone would take them as another name or not list them at all.

#include "platform/native_names.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrova::platform;

namespace {

QByteArray bytesOfFile(const QByteArray& path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "(none)";
    char buffer[256];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, qsizetype(n));
    ::close(fd);
    return bytes;
}

bool writeBytes(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
    ::close(fd);
    return ok;
}

} // namespace

TEST(NativeNames, EveryByteStringComesBackAsItWas)
{
    const QByteArray cases[] = {
        "plain.mp4",
        "caf\xe9.mp4",                     // Latin-1
        "caf\xc3\xa9.mp4",                 // the same in UTF-8
        "\xff\xfe\x80",                    // no UTF-8 at all
        "\xc3",                            // a cut sequence at the end
        "\xc0\xaf.mkv",                    // an overlong "/"
        "\xed\xb3\xa9.mkv",                // a surrogate written as UTF-8
        "\xf4\x90\x80\x80",                // past U+10FFFF
        "\xf0\x9f\x8e\xac clip.mov",       // a character past the BMP
        "mixed \xe9\xc3\xa9\xe9 \xe2\x82", // valid and not, side by side
        "\xee\xbf\xa9 and \xe9",           // a character of the escapes' own range, and its byte
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toHex(' ').toStdString());
        EXPECT_EQ(nativeName(nameOfNative(bytes)), bytes);
        EXPECT_EQ(holdsRawBytes(nameOfNative(bytes)),
                  QString::fromUtf8(bytes).toUtf8() != bytes || bytes.contains("\xee\xbf\xa9"));
    }
    // Any bytes at all.
    QRandomGenerator random(7);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes(qsizetype(random.bounded(1, 24)), Qt::Uninitialized);
        for (char& c : bytes)
            c = char(random.bounded(1, 256));
        ASSERT_EQ(nativeName(nameOfNative(bytes)), bytes) << bytes.toHex(' ').toStdString();
    }
    // UTF-8 names are Qt's own, both ways.
    const QString utf8 = QStringLiteral("Caf\u00e9 \u65e5\u672c \U0001F3AC.mkv");
    EXPECT_EQ(nativeName(utf8), QFile::encodeName(utf8));
    EXPECT_EQ(nameOfNative(utf8.toUtf8()), utf8);
    EXPECT_EQ(shownName(nameOfNative("caf\xe9.mp4")), QStringLiteral("caf\u00e9.mp4"));
    // Such a name is text Qt's regular expressions read like any other.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^caf.\\.mp4$")).match(nameOfNative("caf\xe9.mp4")).hasMatch());
}

// A name is looked at four characters at a time: a character of the raw
// bytes' range is found at every place, and its neighbours never are.
TEST(NativeNames, ARawByteIsFoundWhereverItStands)
{
    const std::pair<char16_t, bool> characters[] = {{0xEF80, true},  {0xEFE9, true},  {0xEFFF, true},
                                                    {0xEF7F, false}, {0xF000, false}, {0xFF80, false},
                                                    {0x6F80, false}, {0xE980, false}, {u'/', false}};
    for (const auto& [character, raw] : characters) {
        for (int length = 1; length <= 11; ++length) {
            for (int at = 0; at < length; ++at) {
                QString name(length, QLatin1Char('a'));
                name[at] = QChar(character);
                EXPECT_EQ(holdsRawBytes(name), raw) << std::hex << int(character) << " at " << at << " of " << length;
            }
        }
    }
    EXPECT_FALSE(holdsRawBytes(QString()));
}

TEST(NativeNames, URIsCarryTheBytes)
{
    const QString name = nameOfNative("/tmp/x y/caf\xe9%.mkv");
    EXPECT_EQ(fileUriOf(name), QByteArray("file:///tmp/x%20y/caf%E9%25.mkv"));
    EXPECT_EQ(fileUriOf(QStringLiteral("/tmp/clip (1), a+b;c.mkv")), QByteArray("file:///tmp/clip%20(1),%20a+b;c.mkv"));
    EXPECT_EQ(localFileOf(fileUrlOf(name)), name);
    EXPECT_EQ(localFileOf(QUrl::fromEncoded("file:///tmp/caf%E9.mkv")), nameOfNative("/tmp/caf\xe9.mkv"));
    EXPECT_EQ(localFileOf(QUrl::fromEncoded("file:///tmp/caf%C3%A9.mkv")), QStringLiteral("/tmp/caf\u00e9.mkv"));
    EXPECT_TRUE(localFileOf(QUrl(QStringLiteral("https://example.com/a.mkv"))).isEmpty());
}

TEST(NativeNames, QtFileClassesWorkOnTheFileTheNameNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    // A Latin-1 name beside the UTF-8 name Qt would take it for.
    ASSERT_TRUE(writeBytes(folder + "/caf\xe9.mp4", "latin-1"));
    ASSERT_TRUE(writeBytes(folder + "/caf\xef\xbf\xbd.mp4", "the other file"));
    const QString name = nameOfNative(folder + "/caf\xe9.mp4");

    const QFileInfo info(name);
    EXPECT_TRUE(info.exists());
    EXPECT_TRUE(info.isFile());
    EXPECT_FALSE(info.isDir());
    EXPECT_FALSE(info.isSymLink());
    EXPECT_EQ(info.size(), 7);
    EXPECT_EQ(info.fileName(), nameOfNative("caf\xe9.mp4"));
    EXPECT_EQ(info.absoluteFilePath(), name);
    EXPECT_EQ(info.absolutePath(), dir.path());
    EXPECT_EQ(info.suffix(), QStringLiteral("mp4"));
    EXPECT_EQ(info.canonicalFilePath(),
              nameOfNative(QFile::encodeName(QFileInfo(dir.path()).canonicalFilePath()) + "/caf\xe9.mp4"));
    EXPECT_TRUE(info.isReadable());
    struct ::stat st {};
    ASSERT_EQ(::stat((folder + "/caf\xe9.mp4").constData(), &st), 0);
    EXPECT_EQ(info.lastModified().toMSecsSinceEpoch(), qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    EXPECT_TRUE(QFile::exists(name));

    // Read, appended to, read again.
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("latin-1"));
    }
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::Append));
        EXPECT_EQ(file.write(" more"), 5);
    }
    EXPECT_EQ(bytesOfFile(folder + "/caf\xe9.mp4"), QByteArray("latin-1 more"));
    EXPECT_EQ(bytesOfFile(folder + "/caf\xef\xbf\xbd.mp4"), QByteArray("the other file"));

    // Written anew, under a new Latin-1 name and over an old one.
    const QString made = nameOfNative(folder + "/na\xefve.mkv");
    {
        QFile file(made);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("new file");
    }
    EXPECT_EQ(bytesOfFile(folder + "/na\xefve.mkv"), QByteArray("new file"));
    {
        QFile file(made);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("short");
    }
    EXPECT_EQ(bytesOfFile(folder + "/na\xefve.mkv"), QByteArray("short"));
    QFile exclusive(made);
    EXPECT_FALSE(exclusive.open(QIODevice::NewOnly));

    // Renamed to and from Latin-1 names, never over another file; removed.
    const QString renamed = nameOfNative(folder + "/r\xe9sum\xe9.mkv");
    EXPECT_TRUE(QFile::rename(made, renamed));
    EXPECT_EQ(bytesOfFile(folder + "/r\xe9sum\xe9.mkv"), QByteArray("short"));
    EXPECT_FALSE(QFile::rename(renamed, name));
    EXPECT_EQ(bytesOfFile(folder + "/caf\xe9.mp4"), QByteArray("latin-1 more"));
    EXPECT_TRUE(QFile::rename(renamed, dir.filePath(QStringLiteral("plain.mkv"))));
    EXPECT_EQ(bytesOfFile(folder + "/plain.mkv"), QByteArray("short"));
    EXPECT_TRUE(QFile::copy(name, dir.filePath(QStringLiteral("copy.mp4"))));
    EXPECT_EQ(bytesOfFile(folder + "/copy.mp4"), QByteArray("latin-1 more"));
    EXPECT_TRUE(QFile::remove(name));
    EXPECT_FALSE(QFileInfo::exists(name));
    EXPECT_EQ(bytesOfFile(folder + "/caf\xef\xbf\xbd.mp4"), QByteArray("the other file"));

    // A link of such a name that leads nowhere is a link, not a file.
    ASSERT_EQ(::symlink("/nonexistent/target", (folder + "/l\xefnk.mkv").constData()), 0);
    const QFileInfo link(nameOfNative(folder + "/l\xefnk.mkv"));
    EXPECT_FALSE(link.exists());
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), QStringLiteral("/nonexistent/target"));
}

TEST(NativeNames, FoldersOfSuchNamesAreMadeAndListed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    const QString deep = nameOfNative(folder + "/\xc9t\xe9/cl\xefps");
    EXPECT_TRUE(QDir(deep).mkpath(QStringLiteral(".")));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    ASSERT_TRUE(writeBytes(folder + "/\xc9t\xe9/cl\xefps/a\xe9.mp4", "a"));
    ASSERT_TRUE(writeBytes(folder + "/\xc9t\xe9/cl\xefps/b.mp4", "bb"));
    ASSERT_TRUE(writeBytes(folder + "/\xc9t\xe9/top.mp4", "c"));

    // Listed by its bytes; from then on, Qt's listing of the folder too.
    const std::vector<FolderEntry> top = folderEntries(dir.path());
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].name, nameOfNative("\xc9t\xe9"));
    EXPECT_TRUE(top[0].isFolder);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{top[0].name});

    // A folder of such a name lists every entry, filtered and sorted as Qt does.
    QStringList files = QDir(deep).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{nameOfNative("a\xe9.mp4"), QStringLiteral("b.mp4")}));
    const QFileInfoList infos =
        QDir(nameOfNative(folder + "/\xc9t\xe9")).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    ASSERT_EQ(infos.size(), 2);
    EXPECT_EQ(infos[0].fileName(), nameOfNative("cl\xefps"));
    EXPECT_TRUE(infos[0].isDir());
    EXPECT_EQ(infos[1].fileName(), QStringLiteral("top.mp4"));
    EXPECT_EQ(infos[1].size(), 1);
    EXPECT_TRUE(QDir(deep).removeRecursively());
    EXPECT_FALSE(QFileInfo::exists(deep));
}

// A file of such a name written by the program itself (an output named
// after its source) is listed in its folder from then on.
TEST(NativeNames, AFolderListsTheNamesWrittenInIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString output = dir.filePath(QStringLiteral("out/")) + nameOfNative("caf\xe9.mp4");
    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("out"))).mkpath(QStringLiteral(".")));
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files),
              QStringList{QFileInfo(output).fileName()});
    EXPECT_TRUE(QDir(dir.path()).removeRecursively());
}

// A folder never looked at before, once read by its bytes (as the file
// chooser lists it), is known to hold names of raw bytes: Qt's own listing
// of it then lists them too. A folder without any is left to Qt.
TEST(NativeNames, AFolderReadByItsBytesListsEveryName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path()) + "/unseen";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    ASSERT_TRUE(writeBytes(folder + "/plain.mkv", "p"));
    ASSERT_TRUE(writeBytes(folder + "/caf\xe9.mkv", "c"));
    const QString unseen = QFile::decodeName(folder);
    EXPECT_EQ(QDir(unseen).entryList(QDir::Files), QStringList{QStringLiteral("plain.mkv")});
    EXPECT_EQ(readFolder(unseen).value_or(std::vector<FolderEntry>()).size(), 2u);
    EXPECT_EQ(QDir(unseen).entryList(QDir::Files, QDir::Name),
              (QStringList{nameOfNative("caf\xe9.mkv"), QStringLiteral("plain.mkv")}));
    EXPECT_TRUE(isKnownRawFolder(unseen + QStringLiteral("/")));
    EXPECT_TRUE(isKnownRawFolder(unseen + QStringLiteral("/./")));
    EXPECT_TRUE(isKnownRawFolder(dir.path() + QStringLiteral("//unseen")));
    EXPECT_TRUE(isKnownRawFolder(dir.path() + QStringLiteral("/plain/../unseen")));
    EXPECT_TRUE(isKnownRawFolder(unseen + QStringLiteral("/deeper/..")));
    EXPECT_FALSE(isKnownRawFolder(unseen + QStringLiteral("/..")));

    const QString plain = dir.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("plain")));
    ASSERT_TRUE(writeBytes(QFile::encodeName(plain) + "/clip.mkv", "p"));
    EXPECT_EQ(readFolder(plain).value_or(std::vector<FolderEntry>()).size(), 1u);
    EXPECT_FALSE(isKnownRawFolder(plain));
    EXPECT_FALSE(takenByBytes(plain));
    EXPECT_FALSE(isKnownRawFolder(dir.filePath(QStringLiteral("unseez")))); // of a known folder's length
    EXPECT_FALSE(takenByBytes(plain + QStringLiteral("/clip.mkv")));
    EXPECT_TRUE(takenByBytes(unseen));
    EXPECT_TRUE(takenByBytes(nameOfNative(folder + "/caf\xe9.mkv")));
    EXPECT_FALSE(readFolder(dir.filePath(QStringLiteral("missing"))).has_value());
}
