#include "platform/memory_prefault.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kestrova::platform {

std::jthread prefaultBeside(const void* memory, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (!memory || bytes == 0 || pageSize <= 0)
        return {};
    const auto page = static_cast<std::uintptr_t>(pageSize);
    const auto start = reinterpret_cast<std::uintptr_t>(memory) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(memory) + bytes;
    // A range no longer mapped makes madvise fail; one mapped again gets its
    // pages. Neither changes any data.
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the address of the caller's own mapping, given back to the kernel
    return std::jthread([start, end] { madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE); });
#else
    (void)memory;
    (void)bytes;
    return {};
#endif
}

} // namespace kestrova::platform
