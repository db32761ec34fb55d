#include "SmallBlocks.h"

#include <new>
#include <vector>

namespace kernel_blocks {

#ifdef KERNEL_BLOCKS_FROM_HEAP

void* allocate(std::size_t size)
{
    return ::operator new(size);
}
void release(void* block, std::size_t) noexcept { ::operator delete(block); }

#else

namespace {

constexpr std::size_t classCount = largest / grain;
constexpr std::size_t slabBytes = 256 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    FreeBlock* free[classCount] = {};
    char* next = nullptr;  // the unused end of the newest slab
    char* end = nullptr;
    std::vector<void*> slabs;

    char* carve(std::size_t bytes)
    {
        if (static_cast<std::size_t>(end - next) < bytes) {
            // What is left of the old slab (less than one block) is dropped.
            char* slab = static_cast<char*>(::operator new(slabBytes));
            slabs.push_back(slab);
            next = slab;
            end = slab + slabBytes;
        }
        char* block = next;
        next += bytes;
        return block;
    }
};

// Made on first use and never destroyed: entities ended by other static
// objects' destructors still find it.
Pool& pool()
{
    static Pool* p = new Pool;
    return *p;
}

std::size_t classOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / grain; }

}  // namespace

void* allocate(std::size_t size)
{
    if (size > largest)
        return ::operator new(size);
    Pool& p = pool();
    const std::size_t c = classOf(size);
    if (FreeBlock* b = p.free[c]) {
        p.free[c] = b->next;
        return b;
    }
    return p.carve((c + 1) * grain);
}

void release(void* block, std::size_t size) noexcept
{
    if (block == nullptr)
        return;
    if (size > largest) {
        ::operator delete(block);
        return;
    }
    Pool& p = pool();
    const std::size_t c = classOf(size);
    FreeBlock* b = static_cast<FreeBlock*>(block);
    b->next = p.free[c];
    p.free[c] = b;
}

#endif

}  // namespace kernel_blocks
