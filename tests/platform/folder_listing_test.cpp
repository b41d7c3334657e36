// What the file chooser reads of a folder: every name by its bytes (a
// Latin-1 "café.mkv" as itself, not the UTF-8 name of what it shows), links
// followed for what they are (one to nothing, one that leads back into
// itself, as such), a path typed as it is shown taken for the file it
// shows, however deep its name of raw bytes lies; new folders numbered
// beside the ones standing, and a rename that never replaces an entry.

#include "platform/folder_listing.h"
#include "platform/native_names.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrova::platform;

namespace {

// Goes through open() with the bytes as given, so a name that is not UTF-8 reaches the disk
// without any conversion by Qt. The umask may narrow the mode, and an existing file is emptied
// first.
bool makeFileAt(const QByteArray& path, mode_t mode = 0644)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    // A short write counts as failure, since the listing test relies on a size of exactly 4.
    const bool ok = ::write(fd, "data", 4) == 4;
    ::close(fd);
    return ok;
}

// Builds one folder with a Latin-1 name that holds five entries: two files, one of them
// executable, and three links that lead to a folder, to nothing and to themselves. The tests
// address it by bytes through root and by text through dir.
class FolderListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = QFile::encodeName(dir.path());
        // In these literals a hex escape runs on for as long as hex digits follow, so "\xe9" has
        // to be followed by something like "/" or "." and not by a letter from a to f.
        ASSERT_EQ(::mkdir(QByteArray(root + "/\xc9t\xe9").constData(), 0755), 0);
        ASSERT_TRUE(makeFileAt(root + "/\xc9t\xe9/caf\xe9.mkv"));
        ASSERT_TRUE(makeFileAt(root + "/\xc9t\xe9/run", 0755));
        // Link targets are relative to the folder that holds the link, so ".." leads to root,
        // while "gone" and "loop" are looked up beside the links themselves.
        ASSERT_EQ(::symlink("..", QByteArray(root + "/\xc9t\xe9/up").constData()), 0);
        ASSERT_EQ(::symlink("gone", QByteArray(root + "/\xc9t\xe9/broken").constData()), 0);
        ASSERT_EQ(::symlink("loop", QByteArray(root + "/\xc9t\xe9/loop").constData()), 0);
    }

    QTemporaryDir dir;
    QByteArray root;
};

TEST_F(FolderListingTest, EveryEntryIsListedByItsBytesWithWhatItIs)
{
    const FolderListing listing = listFolder(nameOfNative(root + "/\xc9t\xe9"));
    ASSERT_TRUE(listing.isFolder);
    struct Seen {
        bool isFolder;
        bool isExecutable;
        qint64 size;
        int linkError;
    };
    // Keyed by native bytes, so that two names which look alike on screen stay apart.
    std::map<QByteArray, Seen> seen;
    for (const ListedEntry& entry : listing.entries)
        seen[nativeName(entry.name)] = {entry.isFolder, entry.isExecutable, entry.size, entry.linkError};
    // Has to come before the lookups below: operator[] adds a blank entry for a missing name,
    // which would change the count. Such a blank also has linkError 0 and isFolder false, which is
    // why the later checks ask count() first.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(listing.error, 0);
    EXPECT_EQ(seen["broken"].linkError, ENOENT) << "a link to nothing";
    EXPECT_EQ(seen["loop"].linkError, ELOOP) << "a link that leads back into itself";
    EXPECT_EQ(seen["caf\xe9.mkv"].linkError, 0);
    EXPECT_EQ(seen["up"].linkError, 0);
    EXPECT_TRUE(seen.count("caf\xe9.mkv") && !seen["caf\xe9.mkv"].isFolder && seen["caf\xe9.mkv"].size == 4
                && !seen["caf\xe9.mkv"].isExecutable);
    EXPECT_TRUE(seen.count("run") && seen["run"].isExecutable);
    EXPECT_TRUE(seen.count("up") && seen["up"].isFolder) << "a link to a folder is one";
    EXPECT_TRUE(seen.count("broken") && !seen["broken"].isFolder);

    // A folder that is gone: none, or the nearest one above it.
    const QString gone = nameOfNative(root + "/\xc9t\xe9/gone/deeper");
    EXPECT_FALSE(listFolder(gone).isFolder);
    // With the second argument true the listing climbs: "gone/deeper" and "gone" are both missing,
    // so it settles on the folder above them.
    const FolderListing above = listFolder(gone, true);
    EXPECT_TRUE(above.isFolder);
    EXPECT_EQ(above.folder, nameOfNative(root + "/\xc9t\xe9"));
}

TEST_F(FolderListingTest, APathTypedAsShownIsTheFileItShows)
{
    // The root as a user would see and type it, in contrast to nameOfNative, whose result leads
    // back to the exact bytes.
    const QString shownRoot = QFile::decodeName(root);
    struct Case {
        const char* what;
        QString typed;
        QByteArray own; // under the test's folder
        PathKind kind;
    };
    // Typed text holds "é" as a character, which encodes to two bytes in UTF-8, while the disk has
    // the single byte E9, so the lookup must match by what is shown. "/Été/new.mkv" takes the raw
    // bytes for the folder that exists and keeps the new last part. "/Ete" matches nothing, so the
    // rest stays as typed and "é" becomes C3 A9. The trailing slash of "/Été/" is dropped.
    const Case cases[] = {
        {"a file in a folder of raw bytes", shownRoot + QStringLiteral("/Été/café.mkv"), "/\xc9t\xe9/caf\xe9.mkv",
         PathKind::File},
        {"that folder", shownRoot + QStringLiteral("/Été/"), "/\xc9t\xe9", PathKind::Folder},
        {"its own name", nameOfNative(root + "/\xc9t\xe9/caf\xe9.mkv"), "/\xc9t\xe9/caf\xe9.mkv", PathKind::File},
        {"a new name in it", shownRoot + QStringLiteral("/Été/new.mkv"), "/\xc9t\xe9/new.mkv", PathKind::Missing},
        {"a name of no file", shownRoot + QStringLiteral("/Ete/café.mkv"), "/Ete/caf\xc3\xa9.mkv", PathKind::Missing},
        {"a link to nothing", shownRoot + QStringLiteral("/Été/broken"), "/\xc9t\xe9/broken", PathKind::BrokenLink},
        {"a link loop", shownRoot + QStringLiteral("/Été/loop"), "/\xc9t\xe9/loop", PathKind::LinkLoop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TypedPath found = lookUpTypedPath(c.typed);
        // Compared as bytes, since a path that merely looks right could still name another file.
        EXPECT_EQ(nativeName(found.path), root + c.own);
        EXPECT_EQ(found.kind, c.kind);
    }
}

TEST_F(FolderListingTest, NewFoldersAreNumberedAndARenameReplacesNothing)
{
    const QString folder = nameOfNative(root + "/\xc9t\xe9");
    const QString name = QStringLiteral("New Folder");
    // The first folder gets the plain name; numbering starts at 2, once that name is taken.
    EXPECT_EQ(makeFolderIn(folder, name).name, name);
    const MadeFolder second = makeFolderIn(folder, name);
    EXPECT_EQ(second.name, QStringLiteral("New Folder 2"));
    EXPECT_EQ(second.error, 0);
    // A missing parent is reported and not created along the way.
    EXPECT_EQ(makeFolderIn(nameOfNative(root + "/none"), name).error, ENOENT);

    // A folder is renamed onto a file here. Plain rename() would answer ENOTDIR, so EEXIST shows
    // that the refusal is about the name being taken.
    EXPECT_EQ(renameIn(folder, QStringLiteral("New Folder 2"), nameOfNative("caf\xe9.mkv")), EEXIST);
    EXPECT_EQ(renameIn(folder, QStringLiteral("New Folder 2"), QStringLiteral("Clips")), 0);
    // Relies on the rename just above, and on a typed path that mixes a folder name of raw bytes
    // with ordinary text.
    EXPECT_EQ(lookUpTypedPath(folder + QStringLiteral("/Clips")).kind, PathKind::Folder);
    EXPECT_EQ(lookUpTypedPath(folder + nameOfNative("/caf\xe9.mkv")).kind, PathKind::File) << "replaced";
    EXPECT_EQ(writeError(folder), 0);
    // Zero means no error: the folder can be written to and the file in it can be read, both
    // reached through names that are not UTF-8.
    EXPECT_EQ(readError(folder + nameOfNative("/caf\xe9.mkv")), 0);
}

} // namespace
