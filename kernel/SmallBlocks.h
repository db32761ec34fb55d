#pragma once
// Storage for the kernel's small objects (entities, bulletins): blocks
// carved from large slabs and kept on one free list per size class, so an
// entity made or ended costs a few instructions however large and however
// fragmented the program's heap has grown. Entities, like the registry of
// live ones, belong to one thread at a time: the lists take no lock.
// Slabs are kept for reuse, never handed back.

#include <cstddef>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KERNEL_BLOCKS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KERNEL_BLOCKS_FROM_HEAP 1
#endif
#endif

namespace kernel_blocks {

#ifdef KERNEL_BLOCKS_FROM_HEAP
// Under the address sanitizer every block is the heap's, so that a use
// after the end is still caught.
inline constexpr bool pooled = false;
#else
inline constexpr bool pooled = true;
#endif

// Sizes up to this come from the slabs; larger ones from the heap.
inline constexpr std::size_t largest = 512;
// Every block's size is a multiple of this, and so is its address.
inline constexpr std::size_t grain = 16;

void* allocate(std::size_t size);
// size: the size that allocate was given.
void release(void* block, std::size_t size) noexcept;

// Entities' blocks come from slabs of their own, each of which keeps one bit
// per block for an entity alive in it: making or ending an entity sets or
// clears a bit in its own slab instead of probing a table of every entity
// of the model, and no other object ever lies at an entity's old address.
void* allocate_entity(std::size_t size);
void release_entity(void* block, std::size_t size) noexcept;
// False for an address outside the entities' slabs (a large entity, one
// from the heap, one made elsewhere): its owner keeps count of it.
bool mark_entity(const void* block) noexcept;
bool unmark_entity(const void* block) noexcept;
bool entity_marked(const void* block) noexcept;
// Every marked block, in no particular order.
std::vector<void*> marked_entities();

// Storage for tables of millions of entries looked up at random (a board's
// record of a model's making, a large list's index): from a few megabytes
// on, it is asked to lie on the system's large pages, so that a look-up
// does not first walk the page tables for a page of its own. Smaller
// tables are the heap's.
void* allocate_table(std::size_t bytes);
// bytes: the size that allocate_table was given.
void release_table(void* table, std::size_t bytes) noexcept;

template <class T>
struct table_allocator {
    using value_type = T;
    table_allocator() = default;
    template <class U>
    table_allocator(const table_allocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(allocate_table(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { release_table(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const table_allocator<U>&) const noexcept
    {
        return true;
    }
};

}  // namespace kernel_blocks
