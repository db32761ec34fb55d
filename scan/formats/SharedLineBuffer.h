#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// One allocation that many scan lines point into: line records of an image
// read from a file in one piece. Each line whose block lies in it holds
// one reference, and the last reference frees it, so the memory goes back
// as soon as no line needs its block. References may be dropped from any
// thread (lines are inflated side by side).
class SharedLineBuffer {
public:
    // A buffer of `bytes` uninitialised bytes holding one reference (the
    // caller's), or nullptr when the memory cannot be had.
    static SharedLineBuffer* create(size_t bytes);
    // The same for a buffer filled once and kept (a piece of a file read
    // side by side), from largeAllocate
    // (LargeBuffer.h) rather than the allocator.
    static SharedLineBuffer* createLarge(size_t bytes);

    uint8_t* data() { return bytes; }
    size_t size() const { return length; }

    void retain() { references.fetch_add(1, std::memory_order_relaxed); }
    void release();

    SharedLineBuffer(const SharedLineBuffer&) = delete;
    SharedLineBuffer& operator=(const SharedLineBuffer&) = delete;

private:
    SharedLineBuffer(uint8_t* memory, size_t size) : bytes(memory), length(size) {}
    ~SharedLineBuffer();
    static SharedLineBuffer* make(size_t bytes, bool large);

    uint8_t* bytes;
    size_t length;
    std::atomic<uint32_t> references{1};
    // From largeAllocate rather than the allocator.
    bool large = false;
};
