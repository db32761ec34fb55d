#pragma once

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

// Splits [0, count) into blocks of a fixed size and runs work(block, begin,
// end) on every block, on up to `threads` threads (0: from the hardware).
// The block boundaries never depend on the thread count, so a caller that
// combines per-block results in block order gets the same answer however
// many threads ran.
namespace parallelblocks {

constexpr int blockSize = 1 << 15;
constexpr int minimumForThreads = 1 << 16;

inline int blockCount(int count) { return count <= 0 ? 0 : (count + blockSize - 1) / blockSize; }

template <typename Work>
void run(int count, int threads, Work&& work)
{
    const int blocks = blockCount(count);
    if (threads <= 0) {
        const unsigned hw = std::thread::hardware_concurrency();
        threads = hw == 0 ? 1 : static_cast<int>(std::min(hw, 8u));
    }
    threads = std::min(threads, blocks);
    if (count < minimumForThreads || threads <= 1) {
        for (int b = 0; b < blocks; ++b)
            work(b, b * blockSize, std::min(count, (b + 1) * blockSize));
        return;
    }
    auto stripe = [&](int t) {
        for (int b = t; b < blocks; b += threads)
            work(b, b * blockSize, std::min(count, (b + 1) * blockSize));
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(threads));
    int started = 0;
    try {
        for (; started < threads; ++started)
            pool.emplace_back(stripe, started);
    } catch (const std::system_error&) {
        // No more threads to be had: the calling thread takes the stripes
        // that found none, so every block still runs exactly once.
    }
    for (int t = started; t < threads; ++t)
        stripe(t);
    for (auto& th : pool)
        th.join();
}

} // namespace parallelblocks
