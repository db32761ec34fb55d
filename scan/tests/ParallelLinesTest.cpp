#include "scan/support/ParallelLines.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Runs parallelForLines and answers how often each index was visited.
std::vector<int> visits(int count, unsigned threads)
{
    std::vector<std::atomic<int>> seen(size_t(count > 0 ? count : 0));
    parallelForLines(
        count, [&](int i) { seen[size_t(i)].fetch_add(1); }, threads);
    std::vector<int> out;
    for (auto& s : seen)
        out.push_back(s.load());
    return out;
}

}  // namespace

TEST(ParallelLines, EveryLineOnceForAnyCountAndThreads)
{
    for (int count : {0, 1, 63, 64, 65, 1000, 4097, 100003})
        for (unsigned threads : {0u, 1u, 2u, 3u, 8u, 16u, 40u}) {
            const std::vector<int> seen = visits(count, threads);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(seen[size_t(i)], 1) << "line " << i << " of " << count << ", " << threads << " threads";
        }
}

// Work that splits its own lines finds the workers taken by the outer call
// and must still see every line once.
TEST(ParallelLines, NestedCallsCompleteEveryLine)
{
    constexpr int outer = 200, inner = 300;
    std::vector<std::atomic<int>> seen(size_t(outer) * inner);
    parallelForLines(
        outer, [&](int i) {
            parallelForLines(
                inner, [&](int j) { seen[size_t(i) * inner + size_t(j)].fetch_add(1); }, 4);
        },
        8);
    for (size_t k = 0; k < seen.size(); ++k)
        ASSERT_EQ(seen[k].load(), 1) << k;
}

// Two images read on two threads at once: one of them gets the workers, the
// other its own threads; both complete.
TEST(ParallelLines, CallsFromSeveralThreadsAtOnce)
{
    constexpr int callers = 4, lines = 5000, rounds = 20;
    std::vector<std::vector<std::atomic<int>>> seen(callers);
    for (auto& s : seen)
        s = std::vector<std::atomic<int>>(size_t(lines));
    std::vector<std::thread> threads;
    for (int c = 0; c < callers; ++c)
        threads.emplace_back([&, c] {
            for (int r = 0; r < rounds; ++r)
                parallelForLines(
                    lines, [&](int i) { seen[size_t(c)][size_t(i)].fetch_add(1); }, 8);
        });
    for (auto& t : threads)
        t.join();
    for (int c = 0; c < callers; ++c)
        for (int i = 0; i < lines; ++i)
            ASSERT_EQ(seen[size_t(c)][size_t(i)].load(), rounds) << c << " " << i;
}

// A throwing line reaches the caller, and the workers serve the next call.
TEST(ParallelLines, ExceptionReachesTheCaller)
{
    EXPECT_THROW(parallelForLines(
                     10000, [](int i) {
                         if (i == 7777)
                             throw std::runtime_error("bad line");
                     },
                     8),
                 std::runtime_error);
    const std::vector<int> seen = visits(10000, 8);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(seen[size_t(i)], 1) << i;
}
