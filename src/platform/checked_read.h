#pragma once

// The one way the program opens a file it keeps for reading (the settings
// file, presets, the saved-preset list, the watch-folder files, chapter
// files, the journal of reservations), and the kind test the checked save
// makes before it writes one.
//
// Such a file is a regular file, reached through its links or not. Anything
// else in its place (a folder, a named pipe, a device, a socket, or a link
// to one of them) is refused with the reason, without being opened: an
// open of a named pipe would wait for a writer, one of a device could act
// on it. The kind is read before the open; the open itself does not wait
// (a pipe put in the file's place after the test), and the opened file is
// tested again.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

namespace kestrova::platform {

// Why `path` (after its links) is not a regular file: "it is a named pipe,
// not a regular file", "it is a link to a device (/dev/null), not to a
// regular file", "it is a link to nothing (/gone/file), not to a regular
// file" (a write through it would make the file wherever it points).
// nullopt for a regular file and for a path where nothing stands.
std::optional<QString> notRegularFileReason(const QString& path);

// What a media file that is no regular file is ("a named pipe (FIFO)", "a
// socket", "a character device", "a block device", "a folder"); nullopt for
// a regular file (or a link to one) and for a path that is not there. A
// source of that kind is never handed to ffmpeg: its open of a pipe would
// wait for a writer that may never come.
std::optional<QString> notARegularFileKind(const QString& path);

// Why the link at `path` leads to no file ("is a link to nothing
// (<target>)", "is a link that leads back to itself"); nullopt when it is
// no link, or a link to something, and when nothing is there at all.
std::optional<QString> brokenLinkReason(const QString& path);

// Where a write of `path` lands: the end of its chain of links, or `path`
// itself when it is no link. (A save writes through a link: the link stays,
// its target gets the new content.)
QString linkTargetOf(const QString& path);

// Opens `path` read-only into `file` when it is a regular file. nullopt
// when it is open; otherwise the reason (the system's for a missing or
// unreadable file, notRegularFileReason's for another kind of file).
std::optional<QString> openRegularFileForReading(QFile& file, const QString& path);

// A file descriptor of `path` opened with `flags` (O_CREAT among them, with
// `mode`), only when what stands there (after its links) is a regular file
// or nothing (a link to nothing is refused, and a file is made only where
// nothing stands); -1 with the reason in *error otherwise. For the files
// kept open or appended to (the journal).
int openRegularFileDescriptor(const QString& path, int flags, unsigned mode, QString* error = nullptr);

struct RegularFileRead {
    std::optional<QByteArray> bytes; // the whole file; nullopt when it was not read
    QString error;                   // why not (empty for a missing file)
    bool missing = false;            // nothing stands at the path
    bool tooLarge = false;           // larger than the limit: not read
};

// The whole regular file at `path`, up to `limit` bytes (a larger one is
// not read at all).
RegularFileRead readRegularFile(const QString& path, qint64 limit);

// The same for a file that only the program makes, in a folder of its own
// (a stream table it measured): read only when the path is itself a
// regular file, never through a link (a link in its place is refused as
// anything else that is not the program's file is), opened without
// waiting.
RegularFileRead readOwnRegularFile(const QString& path, qint64 limit);

// What stands at `path` that is not a regular file the program can
// replace, told as "a named pipe", "a folder", "a link", "a socket", "a
// device" or "a read-only file"; nullopt for a regular file it may write
// and for a path where nothing stands.
std::optional<QString> notOwnRegularFileKind(const QString& path);

} // namespace kestrova::platform
