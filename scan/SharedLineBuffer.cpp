#include "SharedLineBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

#ifdef __linux__
// Buffers of a whole image's lines (tens of megabytes) are mapped on their
// own, in huge pages where the system allows: faulting them in costs one
// fault per 2 MB instead of one per 4 KB page, and inflating threads that
// fault side by side contend far less; the whole buffer goes back in one
// unmapping. Other buffers come from the allocator, which recycles them
// from one load to the next.
constexpr size_t mappedFrom = size_t(4) << 20;
constexpr size_t hugePage = size_t(2) << 20;

size_t mappedLength(size_t bytes)
{
    return (bytes + hugePage - 1) / hugePage * hugePage;
}
#endif

uint8_t* allocate(size_t bytes, bool large, bool& mapped)
{
    mapped = false;
#ifdef __linux__
    if (large && bytes >= mappedFrom) {
        // Mapped a huge page longer than needed and trimmed to start on a
        // huge page boundary, so that every huge page of it can be one.
        const size_t length = mappedLength(bytes);
        void* raw = ::mmap(nullptr, length + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw != MAP_FAILED) {
            const uintptr_t at = reinterpret_cast<uintptr_t>(raw);
            const uintptr_t start = (at + hugePage - 1) & ~uintptr_t(hugePage - 1);
            if (start > at)
                ::munmap(raw, start - at);
            if (hugePage - (start - at) > 0)
                ::munmap(reinterpret_cast<void*>(start + length), hugePage - (start - at));
            void* memory = reinterpret_cast<void*>(start);
#ifdef MADV_HUGEPAGE
            ::madvise(memory, length, MADV_HUGEPAGE);
#endif
            mapped = true;
            return static_cast<uint8_t*>(memory);
        }
    }
#else
    (void)large;
#endif
    return static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
}

} // namespace

SharedLineBuffer* SharedLineBuffer::create(size_t bytes) { return make(bytes, false); }

SharedLineBuffer* SharedLineBuffer::createLarge(size_t bytes) { return make(bytes, true); }

SharedLineBuffer* SharedLineBuffer::make(size_t bytes, bool large) {
    bool mapped = false;
    uint8_t* memory = allocate(bytes, large, mapped);
    if (!memory) return nullptr;
    SharedLineBuffer* buffer = new (std::nothrow) SharedLineBuffer(memory, bytes);
    if (buffer) {
        buffer->mapped = mapped;
        return buffer;
    }
#ifdef __linux__
    if (mapped) {
        ::munmap(memory, mappedLength(bytes));
        return nullptr;
    }
#endif
    std::free(memory);
    return nullptr;
}

SharedLineBuffer::~SharedLineBuffer() {
#ifdef __linux__
    if (mapped) {
        ::munmap(bytes, mappedLength(length));
        return;
    }
#endif
    std::free(bytes);
}

void SharedLineBuffer::release() {
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}
