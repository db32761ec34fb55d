#include "ChunkQueue.h"

#include <cstring>
#include <new>

struct ChunkQueue::Block {
    Block* next;
    // Room for itemsPerBlock items follows the header.
    unsigned char* items() { return reinterpret_cast<unsigned char*>(this + 1); }
};

ChunkQueue::~ChunkQueue() { release(); }

void ChunkQueue::init(std::size_t itemSize)
{
    release();
    itemSize_ = itemSize;
}

ChunkQueue::Block* ChunkQueue::newBlock()
{
    void* raw = ::operator new(sizeof(Block) + itemsPerBlock * itemSize_);
    Block* block = static_cast<Block*>(raw);
    block->next = nullptr;
    ++blocks_;
    return block;
}

void ChunkQueue::release()
{
    while (read_) {
        Block* next = read_->next;
        ::operator delete(read_);
        read_ = next;
    }
    read_ = write_ = nullptr;
    readPos_ = writePos_ = 0;
    count_ = 0;
    blocks_ = 0;
}

void ChunkQueue::push(const void* item)
{
    if (count_ == 0) {
        // An empty queue starts over in a fresh block.
        release();
        read_ = write_ = newBlock();
    }
    std::memcpy(write_->items() + static_cast<std::size_t>(writePos_) * itemSize_, item, itemSize_);
    ++count_;
    if (++writePos_ == itemsPerBlock) {
        Block* block = newBlock();
        write_->next = block;
        write_ = block;
        writePos_ = 0;
    }
}

bool ChunkQueue::pop(void* item)
{
    if (count_ == 0)
        return false;
    std::memcpy(item, read_->items() + static_cast<std::size_t>(readPos_) * itemSize_, itemSize_);
    --count_;
    if (++readPos_ == itemsPerBlock) {
        Block* next = read_->next;
        ::operator delete(read_);
        --blocks_;
        read_ = next;
        readPos_ = 0;
    }
    if (count_ == 0)
        release();
    return true;
}
