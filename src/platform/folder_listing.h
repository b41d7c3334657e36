#pragma once

// What the program's file chooser shows of a folder, read by the folder's
// bytes: each name as the file system has it (platform/native_names.h), with
// what a stat of it tells. These calls wait on a folder that does not answer
// (a dead network mount), for ever on a hard one: the chooser makes them
// beside the window (platform/path_look.h), never on its thread.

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
};

struct FolderListing {
    QString folder;                   // the folder read (where asked, the nearest above one that is none)
    bool isFolder = false;            // false: `folder` is no folder (missing, a file); nothing listed
    std::vector<ListedEntry> entries; // without "." and ".."; empty when it cannot be read
};

// Lists `folder`, a stat of each entry (links followed). With `orAbove`, a
// path that is no folder is left for the nearest folder above it.
FolderListing listFolder(const QString& folder, bool orAbove = false);

enum class PathKind { Missing, File, Folder };

struct TypedPath {
    QString path; // the file's own name
    PathKind kind = PathKind::Missing;
};

// The file a path typed by a person names. A name of raw bytes is shown as
// their Latin-1 characters, and typed so: each part of the path that names
// no entry as typed, but is shown so by an entry of raw bytes of its folder,
// is that entry's own name.
TypedPath lookUpTypedPath(const QString& path);

} // namespace kestrova::platform
