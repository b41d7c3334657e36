#pragma once

// What the program's file chooser shows of a folder, read by the folder's
// bytes: each name as the file system has it (platform/native_names.h), with
// what a stat of it tells. These calls wait on a folder that does not answer
// (a dead network mount), for ever on a hard one: the chooser makes them
// beside the window (platform/path_look.h), never on its thread.
//
// Access is judged by the program's effective ids (what its opens meet), not
// by the real ones that access(2) would take.

#include <QDateTime>
#include <QString>

#include <vector>

namespace kestrova::platform {

struct ListedEntry {
    QString name;              // its own name, bytes kept
    bool isFolder = false;     // a link to a folder counts as one
    bool isExecutable = false; // a file the user may run
    qint64 size = 0;
    QDateTime modified;
    // A link whose target cannot be reached: why its stat failed (an errno;
    // ENOENT: it leads to nothing, ELOOP: it leads back into itself). Its
    // size and date are then the link's own. 0 for every other entry.
    int linkError = 0;
};

struct FolderListing {
    QString folder;                   // the folder read (where asked, the nearest above one that is none)
    bool isFolder = false;            // false: `folder` is no folder (missing, a file); nothing listed
    std::vector<ListedEntry> entries; // without "." and ".."; empty when it cannot be read
    int error = 0;                    // why a folder could not be read (an errno: EACCES, permission denied)
};

// Lists `folder`, a stat of each entry (links followed). With `orAbove`, a
// path that is no folder is left for the nearest folder above it.
FolderListing listFolder(const QString& folder, bool orAbove = false);

// What a path names: nothing, a file or a folder; a link to nothing or one
// that leads back into itself; or a place the user may not look into
// (a folder on its way that cannot be searched: EACCES).
enum class PathKind { Missing, File, Folder, BrokenLink, LinkLoop, Unreachable };

struct TypedPath {
    QString path; // the file's own name
    PathKind kind = PathKind::Missing;
    int error = 0; // for Unreachable: why (an errno)
};

// The file a path typed by a person names. A name of raw bytes is shown as
// their Latin-1 characters, and typed so: each part of the path that names
// no entry as typed, but is shown so by an entry of raw bytes of its folder,
// is that entry's own name.
TypedPath lookUpTypedPath(const QString& path);

// 0 when the file at `path` can be opened for reading, else why not (an
// errno: EACCES, permission denied).
int readError(const QString& path);
// 0 when new entries can be made in `folder`, else why not (an errno:
// EACCES, EPERM for an immutable folder, EROFS).
int writeError(const QString& folder);

struct MadeFolder {
    QString name;  // the new folder's own name
    int error = 0; // why none was made (an errno)
};

// Makes a new folder in `folder` named `name`, or, where that stands
// already, "`name` 2", "`name` 3", ...
MadeFolder makeFolderIn(const QString& folder, const QString& name);

// Renames the entry `from` of `folder` to `to` (both names within it, their
// own); 0, or why not (an errno: EEXIST where `to` stands already).
int renameIn(const QString& folder, const QString& from, const QString& to);

} // namespace kestrova::platform
