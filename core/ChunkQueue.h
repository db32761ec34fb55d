#pragma once

#include <cstddef>

// A first-in-first-out queue of fixed-size items kept in blocks of 100, so
// that a region growing over millions of pixels or voxels allocates once per
// hundred items instead of once per item. Items are copied in and out as raw
// bytes: they must be trivially copyable.
class ChunkQueue {
public:
    static constexpr int itemsPerBlock = 100;

    ChunkQueue() = default;
    explicit ChunkQueue(std::size_t itemSize) { init(itemSize); }
    ~ChunkQueue();
    ChunkQueue(const ChunkQueue&) = delete;
    ChunkQueue& operator=(const ChunkQueue&) = delete;

    // Empties the queue (freeing its blocks) and sets the item size.
    void init(std::size_t itemSize);
    // Copies itemSize bytes from item onto the back of the queue.
    void push(const void* item);
    // Copies the oldest item into item and drops it; false when empty.
    bool pop(void* item);
    std::size_t size() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    // Blocks held now (an emptied block is freed as soon as it is read out).
    int blockCount() const { return blocks_; }

private:
    struct Block;
    Block* newBlock();
    void release();

    Block* read_ = nullptr;
    Block* write_ = nullptr;
    std::size_t itemSize_ = 0;
    int readPos_ = 0;
    int writePos_ = 0;
    std::size_t count_ = 0;
    int blocks_ = 0;
};

// The typed face of the queue.
template <typename T>
class TypedChunkQueue {
public:
    TypedChunkQueue() : queue_(sizeof(T)) {}
    void push(const T& item) { queue_.push(&item); }
    bool pop(T& item) { return queue_.pop(&item); }
    std::size_t size() const { return queue_.size(); }
    bool isEmpty() const { return queue_.isEmpty(); }

private:
    ChunkQueue queue_;
};
