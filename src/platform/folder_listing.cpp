/*
 * Turns path strings into native bytes and asks the file system what a path names, what a folder
 * holds, and whether entries can be read, made or renamed. kindOf sorts a path by stat and errno;
 * listFolder uses it to climb to a folder, lookUpTypedPath to match typed names part by part.
 * Failures come back as errno values, and no state is kept between calls.
 */
#include "platform/folder_listing.h"

#include "platform/native_names.h"

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace kestrova::platform {

namespace {

TypedPath kindOf(const QString& path)
{
    TypedPath found;
    found.path = path;
    const QByteArray encoded = nativeName(path);
    struct ::stat st {};
    if (::stat(encoded.constData(), &st) == 0) {
        found.kind = S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::File;
        return found;
    }
    // Saved before lstat below can overwrite errno. ENOTDIR counts as missing too: with a file /a,
    // the path /a/b names nothing.
    const int error = errno;
    if (error == ELOOP) {
        found.kind = PathKind::LinkLoop;
    } else if (error == ENOENT || error == ENOTDIR) {
        // A link standing there leads to nothing.
        struct ::stat link {};
        found.kind = ::lstat(encoded.constData(), &link) == 0 && S_ISLNK(link.st_mode) ? PathKind::BrokenLink
                                                                                       : PathKind::Missing;
    } else {
        found.kind = PathKind::Unreachable;
        found.error = error;
    }
    return found;
}

QString parentOf(const QString& path)
{
    // /a/b gives /a; /a (slash at 0) and a name without a slash (-1) both give /, so climbing by
    // this ends at the root.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// A name a person may have typed as a name of raw bytes is shown: one with a
// character of U+0080 to U+00FF.
bool mayBeShownRaw(const QString& name)
{
    return std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() >= 0x80 && c.unicode() <= 0xFF; });
}

int accessError(const QString& path, int mode)
{
    return ::faccessat(AT_FDCWD, nativeName(path).constData(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

} // namespace

FolderListing listFolder(const QString& folder, bool orAbove)
{
    FolderListing listing;
    listing.folder = QDir::cleanPath(folder);
    if (orAbove) {
        // Broken links, loops and unreachable places are climbed past as well. The root ends the
        // loop untested, so the kind is taken afresh below.
        while (listing.folder != QLatin1String("/") && kindOf(listing.folder).kind != PathKind::Folder)
            listing.folder = parentOf(listing.folder);
    }
    const TypedPath kind = kindOf(listing.folder);
    listing.isFolder = kind.kind == PathKind::Folder;
    if (!listing.isFolder) {
        listing.error = kind.error;
        return listing;
    }
    const QByteArray encoded = nativeName(listing.folder);
    std::optional<std::vector<FolderEntry>> entries = readFolder(listing.folder, &listing.error);
    // isFolder stays true here, which tells a folder that cannot be read from a path that is no
    // folder.
    if (!entries)
        return listing;
    for (FolderEntry& entry : *entries) {
        ListedEntry listed;
        const QByteArray path = encoded + (encoded.endsWith('/') ? "" : "/") + nativeName(entry.name);
        struct ::stat st {};
        if (::stat(path.constData(), &st) == 0) {
            listed.isFolder = S_ISDIR(st.st_mode);
            // Limited to regular files, since on a folder X_OK means that it may be searched.
            listed.isExecutable = S_ISREG(st.st_mode) && ::faccessat(AT_FDCWD, path.constData(), X_OK, AT_EACCESS) == 0;
            listed.size = qint64(st.st_size);
            listed.modified = QDateTime::fromSecsSinceEpoch(qint64(st.st_mtim.tv_sec));
        } else {
            // A link whose target cannot be reached: listed as what it is,
            // with the link's own date.
            listed.linkError = errno == 0 ? ENOENT : errno;
            // linkError is read before this call, which may overwrite errno. If lstat fails too,
            // modified stays null and the entry is still listed.
            if (::lstat(path.constData(), &st) == 0)
                listed.modified = QDateTime::fromSecsSinceEpoch(qint64(st.st_mtim.tv_sec));
        }
        listed.name = std::move(entry.name);
        listing.entries.push_back(std::move(listed));
    }
    return listing;
}

TypedPath lookUpTypedPath(const QString& path)
{
    const QString cleaned = QDir::cleanPath(path);
    TypedPath found = kindOf(cleaned);
    // Only a missing absolute path with a character of U+0080 to U+00FF is worth the folder reads
    // below.
    if (found.kind != PathKind::Missing || !cleaned.startsWith(QLatin1Char('/')) || !mayBeShownRaw(cleaned))
        return found;
    // Part by part from the root: a part of no entry is looked for among the
    // names of raw bytes of the folder it is in.
    QString at = QStringLiteral("/");
    const QStringList parts = cleaned.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QString next = joined(at, part);
        // An entry that exists as typed wins over one merely shown so. Where nothing matches, the
        // typed part stays and the last kindOf judges the path with it.
        if (kindOf(next).kind == PathKind::Missing && mayBeShownRaw(part)) {
            for (const FolderEntry& entry : folderEntries(at)) {
                if (holdsRawBytes(entry.name) && shownName(entry.name) == part) {
                    next = joined(at, entry.name);
                    break;
                }
            }
        }
        at = next;
    }
    return kindOf(at);
}

int readError(const QString& path)
{
    return accessError(path, R_OK);
}

int writeError(const QString& folder)
{
    return accessError(folder, W_OK | X_OK);
}

MadeFolder makeFolderIn(const QString& folder, const QString& name)
{
    MadeFolder made;
    // mkdir itself is the test for a free name, with no look beforehand: if Music and Music 2
    // exist, the third try makes Music 3. After 999 taken names, error is EEXIST and name is
    // empty.
    for (int number = 1; number < 1000; ++number) {
        const QString candidate = number == 1 ? name : QStringLiteral("%1 %2").arg(name).arg(number);
        if (::mkdir(nativeName(joined(folder, candidate)).constData(), 0777) == 0) {
            made.name = candidate;
            made.error = 0;
            return made;
        }
        made.error = errno;
        if (made.error != EEXIST)
            return made;
    }
    return made;
}

int renameIn(const QString& folder, const QString& from, const QString& to)
{
    const QByteArray source = nativeName(joined(folder, from));
    const QByteArray target = nativeName(joined(folder, to));
    // Never over an entry that stands there already.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // Any other errno, EEXIST among them, is final; these two can mean that the flag or the call
    // is not supported.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system that cannot rename so: looked at first.
    struct ::stat st {};
    // lstat, so that a link to nothing at the target counts as taken too.
    if (::lstat(target.constData(), &st) == 0)
        return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

} // namespace kestrova::platform
