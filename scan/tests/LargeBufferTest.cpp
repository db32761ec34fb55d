#include "LargeBuffer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// Small and large requests (the large ones mapped on their own, across
// huge page boundaries and not a whole number of them) give memory that
// holds every byte asked for, aligned as the allocator's, until freed.
TEST(LargeBuffer, EveryRequestHoldsItsBytesUntilFreed) {
    const size_t sizes[] = {0, 1, 4096, (size_t(4) << 20) - 1, size_t(4) << 20, (size_t(11) << 20) + 12345};
    for (const size_t size : sizes) {
        uint8_t* memory = static_cast<uint8_t*>(largeAllocate(size));
        ASSERT_NE(memory, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % alignof(std::max_align_t), 0u) << size;
        std::memset(memory, 0xA5, size);
        for (size_t i = 0; i < size; i += 4093) ASSERT_EQ(memory[i], 0xA5) << size << " " << i;
        if (size) {
            EXPECT_EQ(memory[size - 1], 0xA5) << size;
        }
        largeFree(memory);
    }
    largeFree(nullptr);
}

TEST(LargeBuffer, ImpossibleRequestsFail) {
    EXPECT_EQ(largeAllocate(SIZE_MAX), nullptr);
    EXPECT_EQ(largeAllocate(SIZE_MAX - 8), nullptr);
}
