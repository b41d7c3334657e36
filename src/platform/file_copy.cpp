#include "platform/file_copy.h"

#include <cerrno>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace kestrova::platform {

namespace {

// One system call moves at most this much, so that a copy reports an error
// soon after it happens.
constexpr size_t kChunk = size_t{64} * 1024 * 1024;
constexpr size_t kBuffer = size_t{1} * 1024 * 1024;

QString systemReason(int error)
{
    return qt_error_string(error);
}

// The copy through a buffer of the program's own, from `offset` on (where
// the system cannot copy between these two files itself).
std::optional<QString> copyThroughBuffer(int from, int to, off_t& offset)
{
    std::vector<char> buffer(kBuffer);
    for (;;) {
        const ssize_t got = ::pread(from, buffer.data(), buffer.size(), offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return systemReason(errno);
        }
        if (got == 0)
            return std::nullopt;
        ssize_t put = 0;
        while (put < got) {
            const ssize_t n = ::pwrite(to, buffer.data() + put, size_t(got - put), offset + put);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n < 0 ? systemReason(errno) : QStringLiteral("Nothing could be written");
            put += n;
        }
        offset += got;
    }
}

} // namespace

std::optional<QString> copyFileContents(int from, int to)
{
    loff_t in = 0;
    loff_t out = 0;
    bool bySystem = true;
    while (bySystem) {
        const ssize_t n = ::copy_file_range(from, &in, to, &out, kChunk, 0);
        if (n > 0)
            continue;
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EBADF)
            return systemReason(errno);
        bySystem = false;
    }
    off_t offset = off_t(out);
    if (!bySystem) {
        if (std::optional<QString> failed = copyThroughBuffer(from, to, offset))
            return failed;
    }
    if (::ftruncate(to, offset) != 0 || ::fsync(to) != 0)
        return systemReason(errno);
    return std::nullopt;
}

} // namespace kestrova::platform
