#include "scan/formats/LargeBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>
#ifdef __linux__
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

// Small and large requests (the large ones mapped on their own, across
// huge page boundaries and not a whole number of them) give memory that
// holds every byte asked for, aligned as the allocator's, until freed.
TEST(LargeBuffer, EveryRequestHoldsItsBytesUntilFreed)
{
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

TEST(LargeBuffer, ImpossibleRequestsFail)
{
    EXPECT_EQ(largeAllocate(SIZE_MAX), nullptr);
    EXPECT_EQ(largeAllocate(SIZE_MAX - 8), nullptr);
}

// Memory given back is handed out again: blocks alive at the same time,
// taken and given back on several threads at once, must never share bytes.
TEST(LargeBuffer, BlocksAliveTogetherNeverOverlap)
{
    const size_t sizes[] = {size_t(5) << 20, (size_t(6) << 20) + 100, size_t(9) << 20};
    auto work = [&](unsigned seed, bool& good) {
        good = true;
        for (int round = 0; round < 6; ++round) {
            uint8_t* blocks[3];
            for (int i = 0; i < 3; ++i) {
                blocks[i] = static_cast<uint8_t*>(largeAllocate(sizes[i]));
                if (!blocks[i]) {
                    good = false;
                    return;
                }
                std::memset(blocks[i], int(seed * 16 + unsigned(i)), sizes[i]);
            }
            for (int i = 0; i < 3; ++i) {
                const uint8_t mark = uint8_t(seed * 16 + unsigned(i));
                for (size_t k = 0; k < sizes[i]; k += 65521) good &= blocks[i][k] == mark;
                good &= blocks[i][sizes[i] - 1] == mark;
            }
            for (int i = 0; i < 3; ++i) largeFree(blocks[(i + round) % 3]);
        }
    };
    bool good[4] = {};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t) threads.emplace_back(work, t + 1, std::ref(good[t]));
    for (std::thread& t : threads) t.join();
    for (unsigned t = 0; t < 4; ++t) EXPECT_TRUE(good[t]) << t;
}

#if defined(__SANITIZE_ADDRESS__)
#define LARGE_BUFFERS_FROM_THE_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define LARGE_BUFFERS_FROM_THE_ALLOCATOR 1
#endif
#endif

// A freed large block is kept for the next request until the kept ones are
// released; after that, requests are served afresh.
TEST(LargeBuffer, KeptBlocksGoBackWhenReleased)
{
#ifdef LARGE_BUFFERS_FROM_THE_ALLOCATOR
    GTEST_SKIP() << "sanitizer builds take every request from the allocator";
#endif
    const size_t size = size_t(9) << 20;
    largeReleaseKept();
    EXPECT_EQ(largeBytesKept(), 0u);
    largeFree(largeAllocate(size));
    EXPECT_GE(largeBytesKept(), size);
    largeReleaseKept();
    EXPECT_EQ(largeBytesKept(), 0u);
    uint8_t* again = static_cast<uint8_t*>(largeAllocate(size));
    ASSERT_NE(again, nullptr);
    std::memset(again, 0x5A, size);
    EXPECT_EQ(again[size - 1], 0x5A);
    largeFree(again);
    largeReleaseKept();
}

// Zeroed requests read zero throughout whatever memory serves them: the
// allocator's (small), a fresh mapping, or a kept one that the block freed
// before it had filled; a large one is readied in several bands.
TEST(LargeBuffer, ZeroedRequestsReadZeroWhereverTheirMemoryWasBefore)
{
    struct Case {
        size_t size;
        bool reuse;  // a block of the same size filled and freed just before
    };
    const Case cases[] = {
        {0, false},
        {1, true},
        {4096, true},
        {(size_t(4) << 20) - 1, true},
        {(size_t(11) << 20) + 12345, false},
        {(size_t(11) << 20) + 12345, true},
        {(size_t(37) << 20) + 3, false},
        {(size_t(37) << 20) + 3, true},
    };
    for (const Case& c : cases) {
        largeReleaseKept();
        if (c.reuse) {
            uint8_t* before = static_cast<uint8_t*>(largeAllocate(c.size));
            ASSERT_NE(before, nullptr) << c.size;
            std::memset(before, 0xC3, c.size);
            largeFree(before);
        }
        uint8_t* memory = static_cast<uint8_t*>(largeAllocateZeroed(c.size));
        ASSERT_NE(memory, nullptr) << c.size;
        EXPECT_EQ(std::count(memory, memory + c.size, uint8_t(0)), std::ptrdiff_t(c.size)) << c.size << " " << c.reuse;
        std::memset(memory, 0x3C, c.size);
        if (c.size) {
            EXPECT_EQ(memory[c.size - 1], 0x3C) << c.size;
        }
        largeFree(memory);
    }
    largeReleaseKept();
}

#ifdef __linux__
// A child process (a library starting a helper program forks first) must not
// cost the scan's memory anything: a large block stays writable in place, so
// filling it again after the fork faults in none of its pages.
TEST(LargeBuffer, AForkLeavesLargeBlocksWritableInPlace)
{
#ifdef LARGE_BUFFERS_FROM_THE_ALLOCATOR
    GTEST_SKIP() << "sanitizer builds take every request from the allocator";
#endif
    const size_t size = size_t(16) << 20;
    uint8_t* memory = static_cast<uint8_t*>(largeAllocate(size));
    ASSERT_NE(memory, nullptr);
    std::memset(memory, 0x11, size);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    rusage before{}, after{};
    ::getrusage(RUSAGE_THREAD, &before);
    std::memset(memory, 0x22, size);
    ::getrusage(RUSAGE_THREAD, &after);
    EXPECT_LT(after.ru_minflt - before.ru_minflt, long(size / 4096 / 16));
    EXPECT_EQ(memory[size - 1], 0x22);
    largeFree(memory);
    largeReleaseKept();
}

// A child that goes on with the scan library rather than starting another
// program has none of the parent's large blocks: one kept in the parent is
// not handed to the child, whose request is mapped afresh and can be used.
TEST(LargeBuffer, AChildProcessIsNotGivenTheParentsKeptBlocks)
{
#ifdef LARGE_BUFFERS_FROM_THE_ALLOCATOR
    GTEST_SKIP() << "sanitizer builds take every request from the allocator";
#endif
    const size_t size = size_t(16) << 20;
    void* kept = largeAllocate(size);
    ASSERT_NE(kept, nullptr);
    largeFree(kept);
    ASSERT_GE(largeBytesKept(), size);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        uint8_t* memory = static_cast<uint8_t*>(largeAllocate(size));
        if (!memory)
            ::_exit(2);
        std::memset(memory, 0x33, size);
        const bool written = memory[0] == 0x33 && memory[size - 1] == 0x33;
        largeFree(memory);
        ::_exit(written ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the child ended on signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    largeReleaseKept();
}
#endif
