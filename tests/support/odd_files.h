#pragma once

// Things that are not regular files, made where a kept file would stand: a
// folder, a named pipe, a device node and a socket, each reached directly
// or through a link. The device node is the null device's, made by the
// test in its own folder (mknod, where the test may make nodes; elsewhere a
// named pipe stands in for it).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstring>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace kestrova::test {

enum class OddKind { Folder, NamedPipe, Device, Socket };

inline const char* oddKindName(OddKind kind)
{
    switch (kind) {
    case OddKind::Folder:
        return "a folder";
    case OddKind::NamedPipe:
        return "a named pipe";
    case OddKind::Device:
        return "a device";
    case OddKind::Socket:
        return "a socket";
    }
    return "";
}

// Makes the thing at `path`; false when it could not be made. A device that
// may not be made becomes a named pipe (and `kind` says so).
inline bool makeOddFile(OddKind& kind, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case OddKind::Folder:
        return QDir().mkpath(path);
    case OddKind::NamedPipe:
        return ::mkfifo(name.constData(), 0600) == 0;
    case OddKind::Device:
        if (::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0)
            return true;
        kind = OddKind::NamedPipe;
        return ::mkfifo(name.constData(), 0600) == 0;
    case OddKind::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (name.size() >= qsizetype(sizeof address.sun_path))
            return false;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    }
    }
    return false;
}

// What stands at a path, as lstat and stat tell it: compared before and
// after, it shows whether anything was put in its place.
struct FileKind {
    mode_t linkMode = 0;   // lstat
    mode_t targetMode = 0; // stat
    dev_t device = 0;      // the node's device numbers
    ino_t inode = 0;
    bool operator==(const FileKind&) const = default;
};

inline FileKind fileKindAt(const QString& path)
{
    FileKind kind;
    struct ::stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &st) == 0)
        kind.linkMode = st.st_mode;
    if (::stat(name.constData(), &st) == 0) {
        kind.targetMode = st.st_mode;
        kind.device = st.st_rdev;
        kind.inode = st.st_ino;
    }
    return kind;
}

} // namespace kestrova::test
