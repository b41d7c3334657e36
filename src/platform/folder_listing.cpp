#include "platform/folder_listing.h"

#include "platform/native_names.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace kestrova::platform {

namespace {

PathKind kindOf(const QByteArray& path)
{
    struct ::stat st {};
    if (::stat(path.constData(), &st) != 0)
        return PathKind::Missing;
    return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::File;
}

QString parentOf(const QString& path)
{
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

} // namespace

FolderListing listFolder(const QString& folder, bool orAbove)
{
    FolderListing listing;
    listing.folder = QDir::cleanPath(folder);
    if (orAbove) {
        while (listing.folder != QLatin1String("/") && kindOf(nativeName(listing.folder)) != PathKind::Folder)
            listing.folder = parentOf(listing.folder);
    }
    const QByteArray encoded = nativeName(listing.folder);
    listing.isFolder = kindOf(encoded) == PathKind::Folder;
    if (!listing.isFolder)
        return listing;
    for (FolderEntry& entry : folderEntries(listing.folder)) {
        ListedEntry listed;
        const QByteArray path = encoded + (encoded.endsWith('/') ? "" : "/") + nativeName(entry.name);
        struct ::stat st {};
        if (::stat(path.constData(), &st) == 0) {
            listed.isFolder = S_ISDIR(st.st_mode);
            listed.isExecutable = S_ISREG(st.st_mode) && ::access(path.constData(), X_OK) == 0;
            listed.size = qint64(st.st_size);
            listed.modified = QDateTime::fromSecsSinceEpoch(qint64(st.st_mtim.tv_sec));
        } else {
            // A link to nothing: listed as it stands.
            listed.isFolder = entry.isFolder;
        }
        listed.name = std::move(entry.name);
        listing.entries.push_back(std::move(listed));
    }
    return listing;
}

TypedPath lookUpTypedPath(const QString& path)
{
    TypedPath found;
    found.path = QDir::cleanPath(path);
    found.kind = kindOf(nativeName(found.path));
    if (found.kind != PathKind::Missing || !found.path.startsWith(QLatin1Char('/')) || !mayBeShownRaw(found.path))
        return found;
    // Part by part from the root: a part of no entry is looked for among the
    // names of raw bytes of the folder it is in.
    QString at = QStringLiteral("/");
    const QStringList parts = found.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QString next = joined(at, part);
        if (kindOf(nativeName(next)) == PathKind::Missing && mayBeShownRaw(part)) {
            for (const FolderEntry& entry : folderEntries(at)) {
                if (holdsRawBytes(entry.name) && shownName(entry.name) == part) {
                    next = joined(at, entry.name);
                    break;
                }
            }
        }
        at = next;
    }
    found.path = at;
    found.kind = kindOf(nativeName(at));
    return found;
}

} // namespace kestrova::platform
