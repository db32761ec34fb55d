/*
 * Creates and frees reference-counted buffers from one of two allocators. The large flag remembers
 * which, so that the last release() returns the memory to the right one.
 */
#include "SharedLineBuffer.h"

#include "LargeBuffer.h"

#include <cstdlib>
#include <new>

SharedLineBuffer* SharedLineBuffer::create(size_t bytes) { return make(bytes, false); }

SharedLineBuffer* SharedLineBuffer::createLarge(size_t bytes) { return make(bytes, true); }

SharedLineBuffer* SharedLineBuffer::make(size_t bytes, bool large)
{
    // Zero bytes still allocate one, so a null pointer here means failure.
    uint8_t* memory = static_cast<uint8_t*>(large ? largeAllocate(bytes) : std::malloc(bytes ? bytes : 1));
    if (!memory) return nullptr;
    SharedLineBuffer* buffer = new (std::nothrow) SharedLineBuffer(memory, bytes);
    if (!buffer) {
        if (large)
            largeFree(memory);
        else
            std::free(memory);
        return nullptr;
    }
    buffer->large = large;
    return buffer;
}

SharedLineBuffer::~SharedLineBuffer()
{
    if (large)
        largeFree(bytes);
    else
        std::free(bytes);
}

void SharedLineBuffer::release()
{
    // The acquire-release order makes other threads' earlier accesses finish before the delete.
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}
