#include "LargeBuffer.h"

#include "core/fit/ParallelBlocks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <mutex>
#include <new>
#include <vector>
#ifdef __linux__
#include <pthread.h>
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
struct Header {
    // The length of the mapping from the caller's memory on (a page for
    // the header lies before it), or 0 when the block came from the
    // allocator.
    size_t mappedLength;
    size_t unused;
};
static_assert(sizeof(Header) % alignof(std::max_align_t) == 0);

constexpr size_t hugePage = size_t(2) << 20;
// Below this the allocator serves requests well enough. Mapped lengths go
// in steps of a huge page, so that requests of about the same size find
// each other's mappings.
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
// start on a huge page boundary, so that a system that backs mappings with
// huge pages of its own accord can do so for all of them. Huge pages are
// not asked for: where the system grants them only on request it may stall
// the faulting thread to make one, for far longer than 4 KB pages cost.
// The header lies in a page of its own, so that writing it does not fault
// in the start of the data on the allocating thread, which is often not
// the thread that fills that part.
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
#ifdef MADV_DONTFORK
    // A child process never needs scan memory (libraries fork only to start
    // another program: the desktop bus's launcher, a helper), and a fork
    // that shared these pages would leave every one of them to be faulted
    // in again, copied or not, at the next write: hundreds of megabytes of
    // kept mappings for a scan load.
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTFORK);
#endif
    return reinterpret_cast<void*>(data);
}

// Mappings given back are kept, up to a bound, for the next requests of
// about their size: a viewer loads scan after scan of much the same size,
// and fresh memory costs far more than reused memory, since every page
// must be found, cleared and mapped (on a virtual machine often backed by
// the host first). Kept mappings are marked free to the system, which may
// take their pages back under memory pressure (they then read as zero,
// which is fine for memory that promises no contents); until it does, they
// are reused with no fault at all.
class KeptMappings {
public:
    // A kept mapping of at least `length` bytes and not much more, or
    // nullptr; `length` is set to the length of the one given.
    void* take(size_t& length)
    {
        std::lock_guard<std::mutex> lock(mutex);
        size_t best = kept.size();
        for (size_t i = 0; i < kept.size(); ++i)
            if (kept[i].length >= length && kept[i].length - length <= length / 4 && (best == kept.size() || kept[i].length < kept[best].length))
                best = i;
        if (best == kept.size())
            return nullptr;
        const Kept found = kept[best];
        kept.erase(kept.begin() + std::ptrdiff_t(best));
        total -= found.length;
        length = found.length;
        return found.data;
    }

    // Keeps the mapping of `length` bytes at `data` (with its header page
    // before it), or unmaps it when it is larger than the bound; the oldest
    // kept mappings make room for it.
    void give(void* data, size_t length)
    {
        if (length > bound()) {
            unmap(data, length);
            return;
        }
#ifdef MADV_FREE
        // Before it can be taken again: a later write must win over this.
        ::madvise(data, length, MADV_FREE);
#endif
        std::vector<Kept> dropped;
        {
            std::lock_guard<std::mutex> lock(mutex);
            while (total + length > bound() && !kept.empty()) {
                dropped.push_back(kept.front());
                total -= kept.front().length;
                kept.erase(kept.begin());
            }
            try {
                kept.push_back(Kept{data, length});
                total += length;
                data = nullptr;
            } catch (const std::bad_alloc&) {
            }
        }
        if (data)
            unmap(data, length);
        for (const Kept& k : dropped)
            unmap(k.data, k.length);
    }

    // Around a fork: the list is held while the process is copied, and the
    // child forgets it, since its copy has none of the mappings (see
    // mapAfterHeaderPage) and must not hand them out.
    void holdForFork() { mutex.lock(); }
    void releaseAfterFork(bool inChild)
    {
        if (inChild) {
            kept.clear();
            total = 0;
        }
        mutex.unlock();
    }

    size_t bytesKept()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return total;
    }

    void releaseAll()
    {
        std::vector<Kept> dropped;
        {
            std::lock_guard<std::mutex> lock(mutex);
            dropped.swap(kept);
            total = 0;
        }
        for (const Kept& k : dropped)
            unmap(k.data, k.length);
    }

private:
    struct Kept {
        void* data;
        size_t length;
    };

    static void unmap(void* data, size_t length)
    {
        ::munmap(static_cast<uint8_t*>(data) - pageSize(), pageSize() + length);
    }

    // An eighth of the machine's memory, at most 512 MB.
    static size_t bound()
    {
        static const size_t value = [] {
            const long pages = ::sysconf(_SC_PHYS_PAGES);
            const size_t physical = pages > 0 ? size_t(pages) * pageSize() : 0;
            return std::min(physical / 8, size_t(512) << 20);
        }();
        return value;
    }

    std::mutex mutex;
    std::vector<Kept> kept;
    size_t total = 0;
};

KeptMappings& keptMappings()
{
    // Never destroyed: masks of static objects may be freed after the
    // end of main.
    static KeptMappings* mappings = [] {
        KeptMappings* made = new KeptMappings;
        ::pthread_atfork([] { keptMappings().holdForFork(); }, [] { keptMappings().releaseAfterFork(false); },
                         [] { keptMappings().releaseAfterFork(true); });
        return made;
    }();
    return *mappings;
}
#endif

}  // namespace

namespace {

constexpr size_t readiedBand = size_t(4) << 20;

// A block of `bytes` and whether it is a fresh mapping, which reads zero.
void* allocate(size_t bytes, bool& fresh)
{
    fresh = false;
    if (bytes > SIZE_MAX - 4 * hugePage)
        return nullptr;
#ifdef __linux__
    if (mapLargeRequests && bytes >= mappedFrom) {
        size_t length = (bytes + hugePage - 1) / hugePage * hugePage;
        void* memory = keptMappings().take(length);
        if (!memory) {
            memory = mapAfterHeaderPage(length);
            fresh = memory != nullptr;
        }
        if (memory) {
            Header* header = static_cast<Header*>(memory) - 1;
            header->mappedLength = length;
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

// Readies `bytes` at `memory` to be filled: reused memory is cleared, and a
// fresh mapping (which reads zero) has its pages faulted in writable, in
// bands of a few megabytes on the workers. Pages faulted in band by band,
// one thread to a band, cost a fraction of what the same pages cost when
// the threads that fill a picture row by row meet in every part of it.
void ready(void* memory, size_t bytes, bool fresh)
{
    struct Bands {
        uint8_t* data;
        size_t bytes;
        bool fresh;
    } bands{static_cast<uint8_t*>(memory), bytes, fresh};
    const auto one = [](void* context, int b) {
        const Bands& all = *static_cast<const Bands*>(context);
        const size_t from = size_t(b) * readiedBand;
        const size_t length = std::min(readiedBand, all.bytes - from);
        if (!all.fresh) {
            std::memset(all.data + from, 0, length);
            return;
        }
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
        // Where the system cannot do it, the filling faults the pages in.
        ::madvise(all.data + from, length, MADV_POPULATE_WRITE);
#endif
    };
    const int count = int((bytes + readiedBand - 1) / readiedBand);
    if (count <= 2) {
        for (int b = 0; b < count; ++b)
            one(&bands, b);
        return;
    }
    parallelblocks::runBlocks(count, 0, one, &bands);
}

}  // namespace

void* largeAllocate(size_t bytes)
{
    bool fresh = false;
    return allocate(bytes, fresh);
}

void* largeAllocateZeroed(size_t bytes)
{
    bool fresh = false;
    void* memory = allocate(bytes, fresh);
    if (memory)
        ready(memory, bytes, fresh);
    return memory;
}

void largeFree(void* memory)
{
    if (!memory)
        return;
    Header* header = static_cast<Header*>(memory) - 1;
#ifdef __linux__
    if (header->mappedLength) {
        keptMappings().give(memory, header->mappedLength);
        return;
    }
#endif
    std::free(header);
}

size_t largeBytesKept()
{
#ifdef __linux__
    return keptMappings().bytesKept();
#else
    return 0;
#endif
}

void largeReleaseKept()
{
#ifdef __linux__
    keptMappings().releaseAll();
#endif
}
