#include "platform/open_files.h"

#include "platform/native_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kestrova::platform {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool isNumber(const char* text)
{
    if (!*text)
        return false;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return false;
    }
    return true;
}

// The access mode of an open file from its fdinfo text ("flags:\t0100002").
bool fdinfoWrites(const char* fdinfoPath)
{
    const int fd = ::open(fdinfoPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const FdCloser closer{fd};
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    if (n <= 0)
        return false;
    text[n] = 0;
    const char* flags = std::strstr(text, "flags:");
    if (!flags)
        return false;
    const unsigned long mode = std::strtoul(flags + 6, nullptr, 8) & O_ACCMODE;
    return mode == O_WRONLY || mode == O_RDWR;
}

} // namespace

std::optional<FileStamp> readFileStamp(const QString& path)
{
    const QByteArray encoded = nativeName(path);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    const FdCloser closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileStamp{qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + qint64(info.st_mtim.tv_nsec)};
}

bool ProcOpenFileCheck::isOpenForWriting(const QString& path)
{
    return !openForWritingAmong({path}).isEmpty();
}

QSet<QString> ProcOpenFileCheck::openForWritingAmong(const QStringList& paths)
{
    // The links in /proc/<pid>/fd name the file by its real path. Only the
    // links are read: looking at the files they lead to could wait on a
    // share. One walk for every file asked: a walk reads every open file of
    // every process, and a folder taking hundreds of files at once would
    // walk it hundreds of times.
    std::map<QByteArray, QStringList> byTarget;
    size_t longest = 0;
    for (const QString& path : paths) {
        char* real = ::realpath(nativeName(path).constData(), nullptr);
        if (!real)
            continue;
        const QByteArray target(real);
        std::free(real);
        byTarget[target] << path;
        longest = std::max(longest, size_t(target.size()));
    }
    QSet<QString> writing;
    if (byTarget.empty())
        return writing;
    std::unique_ptr<DIR, DirCloser> proc(opendir("/proc"));
    if (!proc)
        return writing;
    // One byte more than the longest target: a longer link is no match.
    QByteArray link(qsizetype(longest) + 2, Qt::Uninitialized);
    while (const dirent* process = readdir(proc.get())) {
        if (!isNumber(process->d_name))
            continue;
        const QByteArray fdFolder = QByteArray("/proc/") + process->d_name + "/fd";
        std::unique_ptr<DIR, DirCloser> fds(opendir(fdFolder.constData()));
        if (!fds)
            continue;
        while (const dirent* fd = readdir(fds.get())) {
            if (!isNumber(fd->d_name))
                continue;
            const QByteArray linkPath = fdFolder + '/' + fd->d_name;
            const ssize_t n = ::readlink(linkPath.constData(), link.data(), size_t(link.size()));
            if (n <= 0 || size_t(n) > longest)
                continue;
            const auto found = byTarget.find(QByteArray(link.constData(), qsizetype(n)));
            if (found == byTarget.end())
                continue;
            const QByteArray info = QByteArray("/proc/") + process->d_name + "/fdinfo/" + fd->d_name;
            if (!fdinfoWrites(info.constData()))
                continue;
            for (const QString& path : found->second)
                writing.insert(path);
            byTarget.erase(found);
            if (byTarget.empty())
                return writing;
        }
    }
    return writing;
}

namespace {

// Whether the process has ended (gone, or a zombie whose descriptors are
// closed).
bool processEnded(long pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ESRCH;
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return true;
    text[n] = '\0';
    // "pid (name) S ...": the name may hold anything, the state follows
    // its last parenthesis.
    const char* close = std::strrchr(text, ')');
    if (!close || close[1] != ' ')
        return false;
    return close[2] == 'Z' || close[2] == 'X';
}

} // namespace

std::optional<bool> lockTakersEnded(int fd)
{
    struct ::stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    std::unique_ptr<FILE, int (*)(FILE*)> locks(std::fopen("/proc/locks", "re"), &std::fclose);
    if (!locks)
        return std::nullopt;
    bool found = false;
    char line[512];
    while (std::fgets(line, sizeof line, locks.get())) {
        // "1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF"; a waiter's
        // line ("1: -> FLOCK ...") holds nothing.
        char kind[16];
        long pid = 0;
        unsigned major = 0;
        unsigned minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(line, "%*d: %15s %*s %*s %ld %x:%x:%llu", kind, &pid, &major, &minor, &inode) != 5)
            continue;
        if (std::strcmp(kind, "FLOCK") != 0 || major != ::major(st.st_dev) || minor != ::minor(st.st_dev)
            || inode != static_cast<unsigned long long>(st.st_ino))
            continue;
        found = true;
        if (!processEnded(pid))
            return false;
    }
    if (!found)
        return std::nullopt;
    return true;
}

} // namespace kestrova::platform
