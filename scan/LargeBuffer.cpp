#include "LargeBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool mapLargeRequests = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool mapLargeRequests = false;
#else
constexpr bool mapLargeRequests = true;
#endif
#else
constexpr bool mapLargeRequests = true;
#endif

// Every block has this header just before the caller's memory, which is
// aligned as the allocator's own.
struct Header
{
    // The length of the mapping that starts at the header's page, or 0
    // when the block came from the allocator.
    size_t mappedLength;
    size_t unused;
};
static_assert(sizeof(Header) % alignof(std::max_align_t) == 0);

constexpr size_t hugePage = size_t(2) << 20;
// Below this the allocator serves requests well enough, and the part of
// the last huge page left unused would be a large share of the mapping.
constexpr size_t mappedFrom = size_t(4) << 20;

#ifdef __linux__
size_t pageSize()
{
    static const size_t size = [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        return page > 0 ? size_t(page) : size_t(4096);
    }();
    return size;
}

// Maps one ordinary page for the header followed by `length` bytes that
// start on a huge page boundary, so that every huge page of them can be
// one. The header lies in a page of its own: writing it must not fault in
// (and clear) the first huge page on the allocating thread, which is
// often not the thread that fills that part.
void* mapAfterHeaderPage(size_t length)
{
    const size_t page = pageSize();
    const size_t total = page + length + hugePage;
    void* raw = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t at = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t data = (at + page + hugePage - 1) & ~uintptr_t(hugePage - 1);
    const uintptr_t first = data - page;
    if (first > at)
        ::munmap(raw, first - at);
    const uintptr_t end = data + length;
    if (at + total > end)
        ::munmap(reinterpret_cast<void*>(end), at + total - end);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(data), length, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(data);
}
#endif

} // namespace

void* largeAllocate(size_t bytes)
{
    if (bytes > SIZE_MAX - 4 * hugePage)
        return nullptr;
#ifdef __linux__
    if (mapLargeRequests && bytes >= mappedFrom) {
        const size_t length = (bytes + hugePage - 1) / hugePage * hugePage;
        if (void* memory = mapAfterHeaderPage(length)) {
            Header* header = static_cast<Header*>(memory) - 1;
            header->mappedLength = pageSize() + length;
            return memory;
        }
    }
#endif
    Header* header = static_cast<Header*>(std::malloc(sizeof(Header) + bytes));
    if (!header)
        return nullptr;
    header->mappedLength = 0;
    return header + 1;
}

void largeFree(void* memory)
{
    if (!memory)
        return;
    Header* header = static_cast<Header*>(memory) - 1;
#ifdef __linux__
    if (header->mappedLength) {
        ::munmap(static_cast<uint8_t*>(memory) - pageSize(), header->mappedLength);
        return;
    }
#endif
    std::free(header);
}
