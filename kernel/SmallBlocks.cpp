#include "SmallBlocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kernel_blocks {

#ifdef KERNEL_BLOCKS_FROM_HEAP

void* allocate(std::size_t size)
{
    return ::operator new(size);
}
void release(void* block, std::size_t) noexcept { ::operator delete(block); }

void* allocate_entity(std::size_t size)
{
    return ::operator new(size);
}
void release_entity(void* block, std::size_t) noexcept { ::operator delete(block); }
bool mark_entity(const void*) noexcept { return false; }
bool unmark_entity(const void*) noexcept { return false; }
bool entity_marked(const void*) noexcept { return false; }
std::vector<void*> marked_entities() { return {}; }

#else

namespace {

constexpr std::size_t classCount = largest / grain;
constexpr std::size_t slabBytes = 256 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

// Slabs are cut from regions of one large page each, on a boundary of its
// size and asked to lie on a large page where the system has them: a model
// of millions of entities spans thousands of slabs, and an entity met at
// random (a pointer fixed, a ring walked) then costs no page-table walk of
// its own. A region is taken only when the last one is used up, so the
// memory held stays within one region of what the blocks take.
constexpr std::size_t regionBytes = std::size_t(2) << 20;
static_assert(regionBytes % slabBytes == 0, "a region holds whole slabs");

char* takeRegion()
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Twice the size is mapped so that an aligned region lies inside; the
    // ends around it go back at once.
    void* mapped = ::mmap(nullptr, 2 * regionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto at = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t start = (at + regionBytes - 1) & ~std::uintptr_t(regionBytes - 1);
    if (start > at)
        ::munmap(mapped, start - at);
    if (start + regionBytes < at + 2 * regionBytes)
        ::munmap(reinterpret_cast<void*>(start + regionBytes), at + 2 * regionBytes - (start + regionBytes));
    // Only advice: a system without large pages to spare gives small ones.
    ::madvise(reinterpret_cast<void*>(start), regionBytes, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(start);
#else
    return static_cast<char*>(::operator new(regionBytes, std::align_val_t(regionBytes)));
#endif
}

// An entity slab starts with one bit per grain of the slab, set where a
// live entity's block starts; it lies at an address that is a multiple of
// its size, so a block's slab is its address with the low bits cleared.
constexpr std::size_t markWords = slabBytes / grain / 64;
constexpr std::size_t markBytes = markWords * sizeof(std::uint64_t);

struct Pool {
    explicit Pool(bool marks) : marked(marks) {}

    const bool marked;
    FreeBlock* free[classCount] = {};
    char* next = nullptr;  // the unused end of the newest slab
    char* end = nullptr;
    char* regionNext = nullptr;  // the slabs not yet cut from the newest region
    char* regionEnd = nullptr;
    std::vector<void*> slabs;
    // The marked slabs' addresses in ascending order.
    std::vector<std::uintptr_t> bases;

    char* carve(std::size_t bytes)
    {
        if (static_cast<std::size_t>(end - next) < bytes) {
            // What is left of the old slab (less than one block) is dropped.
            if (regionNext == regionEnd) {
                regionNext = takeRegion();
                regionEnd = regionNext + regionBytes;
            }
            char* slab = regionNext;
            regionNext += slabBytes;
            if (marked) {
                std::memset(slab, 0, markBytes);
                const auto at = reinterpret_cast<std::uintptr_t>(slab);
                bases.insert(std::upper_bound(bases.begin(), bases.end(), at), at);
                recentSlab(at) = at;
                next = slab + markBytes;
            } else {
                next = slab;
            }
            slabs.push_back(slab);
            end = slab + slabBytes;
        }
        char* block = next;
        next += bytes;
        return block;
    }

    // Slabs lately found among the bases, by their number's low bits: the
    // entities made or fixed together lie in a few slabs at a time (one per
    // class being made), so a slab is searched for once, not once for each
    // of its entities among thousands of slabs. Slabs are never handed back,
    // so a slab noted here stays one. Each thread keeps its own notes.
    static std::uintptr_t& recentSlab(std::uintptr_t base) noexcept
    {
        thread_local std::uintptr_t recent[64] = {};
        return recent[(base / slabBytes) % 64];
    }

    // The word and bit of a block's mark; null for an address outside the slabs.
    std::uint64_t* markOf(const void* block, std::uint64_t& bit) const noexcept
    {
        const auto at = reinterpret_cast<std::uintptr_t>(block);
        const std::uintptr_t base = at & ~std::uintptr_t(slabBytes - 1);
        if (base == 0)
            return nullptr;
        std::uintptr_t& seen = recentSlab(base);
        if (seen != base) {
            if (!std::binary_search(bases.begin(), bases.end(), base))
                return nullptr;
            seen = base;
        }
        const std::size_t grainAt = (at - base) / grain;
        bit = std::uint64_t(1) << (grainAt % 64);
        return reinterpret_cast<std::uint64_t*>(base) + grainAt / 64;
    }

    void* take(std::size_t size)
    {
        const std::size_t c = classOf(size);
        if (FreeBlock* b = free[c]) {
            free[c] = b->next;
            return b;
        }
        return carve((c + 1) * grain);
    }

    void give(void* block, std::size_t size) noexcept
    {
        const std::size_t c = classOf(size);
        FreeBlock* b = static_cast<FreeBlock*>(block);
        b->next = free[c];
        free[c] = b;
    }

    static std::size_t classOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / grain; }
};

// Made on first use and never destroyed: entities ended by other static
// objects' destructors still find them.
Pool& pool()
{
    static Pool* p = new Pool(false);
    return *p;
}

Pool& entityPool()
{
    static Pool* p = new Pool(true);
    return *p;
}

// Sizes beyond the slabs' largest class come from the heap, whichever pool.
void* takeFrom(Pool& slabs, std::size_t size)
{
    return size > largest ? ::operator new(size) : slabs.take(size);
}

void giveTo(Pool& slabs, void* block, std::size_t size) noexcept
{
    if (block == nullptr)
        return;
    if (size > largest)
        ::operator delete(block);
    else
        slabs.give(block, size);
}

}  // namespace

void* allocate(std::size_t size) { return takeFrom(pool(), size); }
void release(void* block, std::size_t size) noexcept { giveTo(pool(), block, size); }
void* allocate_entity(std::size_t size) { return takeFrom(entityPool(), size); }
void release_entity(void* block, std::size_t size) noexcept { giveTo(entityPool(), block, size); }

bool mark_entity(const void* block) noexcept
{
    std::uint64_t bit = 0;
    std::uint64_t* word = entityPool().markOf(block, bit);
    if (word == nullptr)
        return false;
    *word |= bit;
    return true;
}

bool unmark_entity(const void* block) noexcept
{
    std::uint64_t bit = 0;
    std::uint64_t* word = entityPool().markOf(block, bit);
    if (word == nullptr)
        return false;
    *word &= ~bit;
    return true;
}

bool entity_marked(const void* block) noexcept
{
    std::uint64_t bit = 0;
    const std::uint64_t* word = entityPool().markOf(block, bit);
    return word != nullptr && (*word & bit) != 0;
}

std::vector<void*> marked_entities()
{
    std::vector<void*> out;
    for (const std::uintptr_t base : entityPool().bases) {
        const auto* words = reinterpret_cast<const std::uint64_t*>(base);
        for (std::size_t w = 0; w < markWords; ++w)
            for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
                const auto grainAt = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
                out.push_back(reinterpret_cast<void*>(base + grainAt * grain));
            }
    }
    return out;
}

#endif

namespace {
constexpr std::size_t kLargePage = std::size_t(2) << 20;
constexpr std::size_t kLargeTable = 2 * kLargePage;
}  // namespace

void* allocate_table(std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes >= kLargeTable) {
        const std::size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
        void* table = std::aligned_alloc(kLargePage, rounded);
        if (table == nullptr)
            throw std::bad_alloc();
        // Only advice: a system without large pages to spare gives small ones.
        ::madvise(table, rounded, MADV_HUGEPAGE);
        return table;
    }
#endif
    return ::operator new(bytes);
}

void release_table(void* table, std::size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes >= kLargeTable) {
        std::free(table);
        return;
    }
#endif
    ::operator delete(table);
}

}  // namespace kernel_blocks
