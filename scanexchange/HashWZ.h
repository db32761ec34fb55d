#pragma once

#include "Npoint.h"
#include "Xpoint.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

// The scan processor's hash grid: 1000003 buckets keyed by 64-bit pixel or
// voxel numbers (never negative), each bucket a small array that grows five
// entries at a time. The first record stored under a key stays; entries are
// never removed. Walking goes by ascending bucket (key modulo 1000003) and,
// within a bucket, insertion order; a grid must not be inserted into while
// it is walked.
template <typename T>
class HashWZ {
public:
    static constexpr int64_t kBuckets = 1000003;
    static constexpr int32_t kGrowth = 5;
    // A bucket's count is 16 bits wide.
    static constexpr int32_t kBucketLimit = 32767;

    HashWZ() { allocate(); }
    virtual ~HashWZ() { release(); }
    HashWZ(const HashWZ&) = delete;
    HashWZ& operator=(const HashWZ&) = delete;

    bool isAllocated() const { return allocated_; }
    // Drops every entry and the buckets; the grid is unallocated afterwards.
    void release()
    {
        if (buckets_)
            for (int64_t b = 0; b < kBuckets; ++b)
                delete[] buckets_[b].entries;
        buckets_.reset();
        allocated_ = false;
        allocatedSlots_ = 0;
        currentBucket_ = 0;
        position_ = 0;
    }

    // Stores a copy of the record unless the key is there already (true
    // either way). False when the grid is unallocated, the key's bucket is
    // full, or memory runs out (the grid is then released).
    bool insert(int64_t key, const T& record)
    {
        if (!allocated_ || key < 0)
            return false;
        Bucket& bucket = buckets_[key % kBuckets];
        for (int32_t k = 0; k < bucket.count; ++k)
            if (bucket.entries[k].key == key)
                return true;
        if (bucket.count < bucket.capacity) {
            bucket.entries[bucket.count].key = key;
            bucket.entries[bucket.count].record = record;
            ++bucket.count;
            return true;
        }
        if (bucket.count >= kBucketLimit)
            return false;
        const int32_t capacity = std::min<int32_t>(bucket.capacity + kGrowth, kBucketLimit);
        Entry* grown = new (std::nothrow) Entry[std::size_t(capacity)];
        if (!grown) {
            release();
            return false;
        }
        for (int32_t k = 0; k < bucket.count; ++k)
            grown[k] = bucket.entries[k];
        delete[] bucket.entries;
        bucket.entries = grown;
        allocatedSlots_ += capacity - bucket.capacity;
        bucket.capacity = int16_t(capacity);
        bucket.entries[bucket.count].key = key;
        bucket.entries[bucket.count].record = record;
        ++bucket.count;
        return true;
    }

    T* find(int64_t key)
    {
        if (!allocated_ || key < 0)
            return nullptr;
        Bucket& bucket = buckets_[key % kBuckets];
        for (int32_t k = 0; k < bucket.count; ++k)
            if (bucket.entries[k].key == key)
                return &bucket.entries[k].record;
        return nullptr;
    }

    T* first()
    {
        if (!allocated_)
            return nullptr;
        return walkFrom(0);
    }

    T* next()
    {
        if (!allocated_ || currentBucket_ >= kBuckets)
            return nullptr;
        Bucket& bucket = buckets_[currentBucket_];
        if (position_ + 1 < bucket.count) {
            ++position_;
            return &bucket.entries[position_].record;
        }
        return walkFrom(currentBucket_ + 1);
    }

    int64_t count() const
    {
        if (!allocated_)
            return 0;
        int64_t total = 0;
        for (int64_t b = 0; b < kBuckets; ++b)
            total += buckets_[b].count;
        return total;
    }

    int64_t allocatedSlots() const { return allocatedSlots_; }
    // Capacity of the key's bucket, for tests of the growth rule.
    int32_t bucketCapacity(int64_t key) const
    {
        return allocated_ && key >= 0 ? buckets_[key % kBuckets].capacity : 0;
    }

private:
    struct Entry {
        int64_t key = 0;
        T record;
    };
    struct Bucket {
        int16_t capacity = 0;
        int16_t count = 0;
        Entry* entries = nullptr;
    };

    void allocate()
    {
        buckets_.reset(new (std::nothrow) Bucket[std::size_t(kBuckets)]);
        allocated_ = buckets_ != nullptr;
    }

    T* walkFrom(int64_t bucket)
    {
        for (int64_t b = bucket; b < kBuckets; ++b)
            if (buckets_[b].count > 0) {
                currentBucket_ = b;
                position_ = 0;
                return &buckets_[b].entries[0].record;
            }
        currentBucket_ = kBuckets;
        position_ = 0;
        return nullptr;
    }

    bool allocated_ = false;
    std::unique_ptr<Bucket[]> buckets_;
    int64_t allocatedSlots_ = 0;
    int64_t currentBucket_ = 0;
    int32_t position_ = 0;
};

extern template class HashWZ<Xpoint>;
extern template class HashWZ<Npoint>;
