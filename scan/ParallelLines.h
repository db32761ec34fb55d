#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// Runs work(i) for i in [0, count) on a few threads. Scan lines are
// independent, so their compression and inflation split this way.
template <class Work>
void parallelForLines(int count, Work work, unsigned maxThreads = 0)
{
    unsigned threads = maxThreads ? maxThreads : std::thread::hardware_concurrency();
    threads = std::clamp(threads, 1u, 16u);
    if (count < 64 || threads == 1) {
        for (int i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::atomic<int> next{0};
    auto run = [&] {
        for (;;) {
            const int start = next.fetch_add(16);
            if (start >= count)
                return;
            const int stop = std::min(count, start + 16);
            for (int i = start; i < stop; ++i)
                work(i);
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(run);
    run();
    for (std::thread& t : pool)
        t.join();
}
