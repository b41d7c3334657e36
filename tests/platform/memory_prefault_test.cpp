// Giving a new buffer its pages ahead of its first writes: every page of the
// range is then in memory, and nothing in it has changed.

#include "platform/memory_prefault.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

using namespace kestrova::platform;

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)

namespace {

// Shared memory as the window system hands out for a window's frames.
struct SharedPages {
    explicit SharedPages(size_t count) : page(size_t(sysconf(_SC_PAGESIZE))), bytes(count * page)
    {
        const int fd = memfd_create("prefault-test", 0);
        if (fd >= 0 && ftruncate(fd, off_t(bytes)) == 0) {
            void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            memory = mapped == MAP_FAILED ? nullptr : static_cast<unsigned char*>(mapped);
        }
        if (fd >= 0)
            close(fd);
    }
    ~SharedPages()
    {
        if (memory)
            munmap(memory, bytes);
    }
    size_t residentPages() const
    {
        std::vector<unsigned char> resident(bytes / page);
        if (mincore(memory, bytes, resident.data()) != 0)
            return 0;
        size_t count = 0;
        for (unsigned char r : resident)
            count += r & 1;
        return count;
    }
    size_t page;
    size_t bytes;
    unsigned char* memory = nullptr;
};

} // namespace

TEST(MemoryPrefault, GivesEveryPageOfTheRangeAndChangesNoData)
{
    SharedPages pages(64);
    ASSERT_NE(pages.memory, nullptr);
    std::memset(pages.memory + 3 * pages.page + 10, 0x5a, 100);
    ASSERT_LE(pages.residentPages(), 2u);

    // A buffer that neither starts nor ends on a page's edge.
    prefaultBeside(pages.memory + 100, pages.bytes - 200).join();

    EXPECT_EQ(pages.residentPages(), 64u);
    for (size_t i = 0; i < pages.bytes; ++i) {
        const bool written = i >= 3 * pages.page + 10 && i < 3 * pages.page + 110;
        ASSERT_EQ(pages.memory[i], written ? 0x5a : 0) << i;
    }
}

TEST(MemoryPrefault, NoBufferOrOneNoLongerMappedIsLeftAlone)
{
    EXPECT_FALSE(prefaultBeside(nullptr, 4096).joinable());
    unsigned char byte = 7;
    EXPECT_FALSE(prefaultBeside(&byte, 0).joinable());

    unsigned char* gone = nullptr;
    size_t bytes = 0;
    {
        SharedPages pages(16);
        ASSERT_NE(pages.memory, nullptr);
        gone = pages.memory;
        bytes = pages.bytes;
    }
    prefaultBeside(gone, bytes).join(); // fails quietly
    EXPECT_EQ(byte, 7);
}

#endif
