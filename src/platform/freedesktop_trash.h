#pragma once

// The desktop's trash as freedesktop.org's desktops keep it:
// a trash folder holds the trashed files in "files/" and, for each, an
// information file "info/<entry>.trashinfo" that names where it was
// ("Path=", its bytes percent-encoded) and when it was trashed
// ("DeletionDate="), so that a file manager can list it and put it back.
//
// A file on the home folder's device goes to the home trash
// ($XDG_DATA_HOME/Trash, "Path=" its absolute path); one on another device
// goes to the trash of the top folder of its mount: "$topdir/.Trash/$uid"
// where the administrator made "$topdir/.Trash" a sticky folder, else
// "$topdir/.Trash-$uid" ("Path=" then from the top folder). The file is
// only ever renamed: where neither trash can take it, it stays where it is
// and the reason says why; it is never copied or deleted instead.
//
// The entry's name is the file's own where it fits, else one cut short to
// leave room for ".trashinfo" within the file system's limit on one name
// (a name of 246 bytes or more would not fit): "Path=" keeps the original.
// An entry name already taken is tried again numbered, a bounded number of
// times. The information file is made first, exclusively (O_EXCL), then the
// file is renamed beside it without replacing anything there.

#include "platform/desktop_services.h"

#include <QByteArray>
#include <QString>

namespace kestrova::platform {

// Moves the file, folder or link (not followed) at `path` into the trash of
// its device, the home trash being `homeTrash` (made when missing).
TrashMove moveToFreedesktopTrash(const QString& path, const QString& homeTrash);

// The home trash of this user: "Trash" in the generic data location
// ($XDG_DATA_HOME, else ~/.local/share).
QString homeTrashFolder();

// The text of an information file: the original location, as it goes into
// "Path=" (absolute, or from the top folder), and the local time of now.
QByteArray trashInfoText(const QByteArray& originalLocation);

// The entry name for a file named `name` (bytes) in a trash whose names
// hold at most `nameMax` bytes, the information file's ".trashinfo"
// included, numbered `n` (0: not numbered): its extension kept, its stem
// cut short at a character's start where it must be.
QByteArray trashEntryName(const QByteArray& name, long nameMax, int n);

} // namespace kestrova::platform
