#pragma once

// File names as the file system has them. A Unix name is bytes; most are
// UTF-8, but a name made on another system (an old camera's card, a zip made
// on Windows) can hold Latin-1 or other bytes that are not UTF-8, which Qt's
// own conversion turns into U+FFFD and so into another name.
//
// Here a name is held in a QString with each byte that is not part of valid
// UTF-8 kept as one private use character, U+EF80 to U+EFFF (the byte plus
// 0xEF00). For every byte string b, nativeName(nameOfNative(b)) == b; for
// every name that is valid UTF-8 (and holds none of those characters) both
// are Qt's own conversions.
//
// Such a name works with QFile, QFileInfo and QDir: the first one made
// installs a file engine (platform/native_name_engine.h) that opens, stats,
// renames and lists it by its bytes. Outside Qt's file classes (a system
// call, a child's arguments, a URI) a name is turned into bytes with
// nativeName.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

class QUrl;

namespace kestrova::platform {

// The bytes a name stands for (what a system call is given).
QByteArray nativeName(QStringView name);

// The name of bytes the file system gave (readdir, argv, a percent-decoded
// URI), keeping every byte that is not UTF-8.
QString nameOfNative(QByteArrayView bytes);

// How many bytes at the end of `bytes` start a UTF-8 character whose last
// bytes have not come yet (a piece of a stream cut inside one); 0 if none.
qsizetype unfinishedTail(QByteArrayView bytes);

// True when the name holds bytes that are not UTF-8.
bool holdsRawBytes(QStringView name);

// The name as a person reads it: each byte that is not UTF-8 shown as its
// Latin-1 character (the encoding such names nearly always come from).
QString shownName(const QString& name);

// A local file URI of a name ("file:///..."), its bytes percent-encoded.
QByteArray fileUriOf(const QString& path);
QUrl fileUrlOf(const QString& path);

// The local file a URI names, or an empty string when it names none.
QString localFileOf(const QUrl& url);

// The names in a folder, each with its bytes kept (Qt's own listing leaves
// out every name that is not UTF-8). Without "." and "..", in the order the
// file system lists them; empty when the folder cannot be read.
struct FolderEntry {
    QString name;
    bool isFolder = false;
    bool isLink = false;
};
std::vector<FolderEntry> folderEntries(const QString& folder);
// The same, nullopt when the folder cannot be read (an empty folder lists
// no entries); `error`, where given, then holds why (an errno).
std::optional<std::vector<FolderEntry>> readFolder(const QString& folder, int* error = nullptr);

// Notes that a name of raw bytes is in use (the engine opens, stats or makes
// it): its folder is known to hold such names from then on.
void noteNameInUse(const QString& path);

// True for a folder known to hold names of raw bytes (one such name has been
// listed in it or used in it): Qt's listing of it goes through the engine.
bool isKnownRawFolder(const QString& path);

// True for a path that Qt's file classes have to take by its bytes: a name
// that holds raw bytes, or a folder known to hold such names. Asked of
// every path once the names engine is installed (platform/native_name_engine.h),
// so it costs a file operation next to nothing.
bool takenByBytes(const QString& path);

} // namespace kestrova::platform
