#include "SharedLineBuffer.h"

#include <cstdlib>
#include <new>

SharedLineBuffer* SharedLineBuffer::create(size_t bytes) {
    uint8_t* memory = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (!memory) return nullptr;
    SharedLineBuffer* buffer = new (std::nothrow) SharedLineBuffer(memory, bytes);
    if (!buffer) std::free(memory);
    return buffer;
}

SharedLineBuffer::~SharedLineBuffer() { std::free(bytes); }

void SharedLineBuffer::release() {
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}
