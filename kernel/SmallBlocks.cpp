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
    std::vector<void*> slabs;
    // The marked slabs' addresses in ascending order.
    std::vector<std::uintptr_t> bases;
    std::uintptr_t newest = 0;

    char* carve(std::size_t bytes)
    {
        if (static_cast<std::size_t>(end - next) < bytes) {
            // What is left of the old slab (less than one block) is dropped.
            char* slab;
            if (marked) {
                slab = static_cast<char*>(::operator new(slabBytes, std::align_val_t(slabBytes)));
                std::memset(slab, 0, markBytes);
                const auto at = reinterpret_cast<std::uintptr_t>(slab);
                bases.insert(std::upper_bound(bases.begin(), bases.end(), at), at);
                newest = at;
                next = slab + markBytes;
            } else {
                slab = static_cast<char*>(::operator new(slabBytes));
                next = slab;
            }
            slabs.push_back(slab);
            end = slab + slabBytes;
        }
        char* block = next;
        next += bytes;
        return block;
    }

    // The word and bit of a block's mark; null for an address outside the slabs.
    std::uint64_t* markOf(const void* block, std::uint64_t& bit) const noexcept
    {
        const auto at = reinterpret_cast<std::uintptr_t>(block);
        const std::uintptr_t base = at & ~std::uintptr_t(slabBytes - 1);
        if (base == 0 || (base != newest && !std::binary_search(bases.begin(), bases.end(), base)))
            return nullptr;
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
