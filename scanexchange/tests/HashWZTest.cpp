/*
 * Pins down what HashWZ promises its callers, with Xpoint and Npoint as records: first insert
 * wins, buckets grow in steps up to a limit, and the walk has a fixed order. Keys that differ by
 * multiples of kBuckets are used to fill one chosen bucket. The walk's position is kept in the
 * grid itself, so first() has to come before next().
 */
#include "HashWZ.h"

#include <gtest/gtest.h>

#include <vector>

TEST(HashWZ, TheFirstRecordUnderAKeyStaysAndIsCountedOnce)
{
    HashWZ<Xpoint> grid;
    ASSERT_TRUE(grid.isAllocated());
    EXPECT_TRUE(grid.insert(42, Xpoint(1, 2)));
    // True means that the key is present, not that this record was stored: find still gives (1, 2)
    // afterwards.
    EXPECT_TRUE(grid.insert(42, Xpoint(3, 4)));
    EXPECT_EQ(grid.count(), 1);
    ASSERT_NE(grid.find(42), nullptr);
    EXPECT_EQ(grid.find(42)->column, 1);
    EXPECT_EQ(grid.find(42)->row, 2);
    EXPECT_EQ(grid.find(43), nullptr);
}

TEST(HashWZ, ABucketGrowsByFiveKeepingItsEntriesInOrder)
{
    HashWZ<Npoint> grid;
    const int64_t b = HashWZ<Npoint>::kBuckets;
    for (int k = 0; k < 5; ++k)
        ASSERT_TRUE(grid.insert(7 + k * b, Npoint(uint16_t(k), 0, float(k), 0, 0)));
    EXPECT_EQ(grid.bucketCapacity(7), 5);
    // Keys 7, 7 + b up to 7 + 4b have filled the five slots; the sixth key takes the bucket from 5
    // to 10.
    ASSERT_TRUE(grid.insert(7 + 5 * b, Npoint(5, 0, 5, 0, 0)));
    EXPECT_EQ(grid.bucketCapacity(7), 10);
    // The total equals the one bucket's capacity, so buckets without entries hold no slots.
    EXPECT_EQ(grid.allocatedSlots(), 10);
    int expected = 0;
    for (Npoint* p = grid.first(); p; p = grid.next())
        EXPECT_EQ(p->column, expected++);
    EXPECT_EQ(expected, 6);
}

TEST(HashWZ, TheWalkGoesByBucketThenInsertionOrderAndReachesTheLastBucket)
{
    HashWZ<Xpoint> grid;
    const int64_t b = HashWZ<Xpoint>::kBuckets;
    EXPECT_EQ(grid.first(), nullptr);
    const struct {
        int64_t key;
        int column;
    } inserts[] = {
        {b - 1, 9}, {5 + b, 2}, {5, 1}, {3, 0}};
    for (const auto& i : inserts)
        ASSERT_TRUE(grid.insert(i.key, Xpoint(i.column, 0)));
    // Bucket 3, then bucket 5 in insertion order (5 + b before 5), then b - 1.
    std::vector<int> walked;
    for (Xpoint* p = grid.first(); p; p = grid.next())
        walked.push_back(p->column);
    EXPECT_EQ(walked, (std::vector<int>{0, 2, 1, 9}));
    // Asking again after the end gives null again and does not restart the walk.
    EXPECT_EQ(grid.next(), nullptr);
}

TEST(HashWZ, AFullBucketRefusesTheInsertAndKeepsItsEntries)
{
    HashWZ<Xpoint> grid;
    const int64_t b = HashWZ<Xpoint>::kBuckets;
    for (int k = 0; k < HashWZ<Xpoint>::kBucketLimit; ++k)
        ASSERT_TRUE(grid.insert(11 + k * b, Xpoint(k, 0))) << k;
    // Only this key's bucket is full. The refusal must leave the grid allocated and the count
    // unchanged.
    EXPECT_FALSE(grid.insert(11 + int64_t(HashWZ<Xpoint>::kBucketLimit) * b, Xpoint(-1, 0)));
    EXPECT_TRUE(grid.isAllocated());
    EXPECT_EQ(grid.count(), HashWZ<Xpoint>::kBucketLimit);
    // A key already present still answers true, and other buckets take keys.
    EXPECT_TRUE(grid.insert(11, Xpoint(5, 5)));
    EXPECT_TRUE(grid.insert(12, Xpoint(5, 5)));
    // Record 32766 went in during round k = 32766 of the loop, so finding it shows that entries
    // this deep in a bucket stay reachable.
    ASSERT_NE(grid.find(11 + 32766 * b), nullptr);
    EXPECT_EQ(grid.find(11 + 32766 * b)->column, 32766);
}

TEST(HashWZ, AReleasedGridHoldsNothingAndTakesNothing)
{
    HashWZ<Npoint> grid;
    ASSERT_TRUE(grid.insert(1, Npoint()));
    grid.release();
    EXPECT_FALSE(grid.isAllocated());
    EXPECT_EQ(grid.count(), 0);
    // An insert after release() is refused; it does not allocate the grid anew.
    EXPECT_FALSE(grid.insert(2, Npoint()));
    EXPECT_EQ(grid.find(1), nullptr);
    EXPECT_EQ(grid.first(), nullptr);
}
