#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// One allocation that many scan lines point into: the line records of an
// image read from a file in one piece, or the samples of all lines of an
// image inflated together. Each line that points into it holds one
// reference, and the last reference frees it, so memory goes back as soon
// as no line needs it. References may be dropped from any thread.
class SharedLineBuffer {
public:
    // A buffer of `bytes` uninitialised bytes holding one reference (the
    // caller's), or nullptr when the memory cannot be had.
    static SharedLineBuffer* create(size_t bytes);

    uint8_t* data() { return bytes; }
    size_t size() const { return length; }

    void retain() { references.fetch_add(1, std::memory_order_relaxed); }
    void release();

    SharedLineBuffer(const SharedLineBuffer&) = delete;
    SharedLineBuffer& operator=(const SharedLineBuffer&) = delete;

private:
    SharedLineBuffer(uint8_t* memory, size_t size) : bytes(memory), length(size) {}
    ~SharedLineBuffer();

    uint8_t* bytes;
    size_t length;
    std::atomic<uint32_t> references{1};
};
