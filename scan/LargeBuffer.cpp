#include "LargeBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#ifdef __linux__
#include <sys/mman.h>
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

// Every block starts with this header; the caller's memory follows it,
// aligned as the allocator's own.
struct Header
{
    // The length of the mapping that starts at the header, or 0 when the
    // block came from the allocator.
    size_t mappedLength;
    size_t unused;
};
static_assert(sizeof(Header) % alignof(std::max_align_t) == 0);

constexpr size_t hugePage = size_t(2) << 20;
// Below this the allocator serves requests well enough, and the part of
// the last huge page left unused would be a large share of the mapping.
constexpr size_t mappedFrom = size_t(4) << 20;

#ifdef __linux__
// A mapping a huge page longer than needed, trimmed to start on a huge
// page boundary so that every huge page of it can be one.
void* mapAligned(size_t length)
{
    void* raw = ::mmap(nullptr, length + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t at = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t start = (at + hugePage - 1) & ~uintptr_t(hugePage - 1);
    if (start > at)
        ::munmap(raw, start - at);
    const size_t tail = hugePage - (start - at);
    if (tail > 0)
        ::munmap(reinterpret_cast<void*>(start + length), tail);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(start);
}
#endif

} // namespace

void* largeAllocate(size_t bytes)
{
    if (bytes > SIZE_MAX - sizeof(Header) - 2 * hugePage)
        return nullptr;
    const size_t total = sizeof(Header) + bytes;
#ifdef __linux__
    if (mapLargeRequests && bytes >= mappedFrom) {
        const size_t length = (total + hugePage - 1) / hugePage * hugePage;
        if (void* memory = mapAligned(length)) {
            Header* header = static_cast<Header*>(memory);
            header->mappedLength = length;
            return header + 1;
        }
    }
#endif
    Header* header = static_cast<Header*>(std::malloc(total));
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
        ::munmap(header, header->mappedLength);
        return;
    }
#endif
    std::free(header);
}
