#pragma once
// The reconstruction's stages that split over threads: fixed blocks of
// points (or corners) on the process's shared workers, on the calling
// thread alone for one block or one thread. The blocks never depend on the
// thread count, and every stage writes only its own items, so the result
// is the same however many threads ran.

#include "core/fit/ParallelBlocks.h"

#include <algorithm>
#include <cstddef>
#include <vector>

template <typename Work>
void runMeshBlocks(int count, int threads, Work&& work)
{
    const int blocks = parallelblocks::blockCount(count);
    auto one = [&](int b) {
        work(b, b * parallelblocks::blockSize, std::min(count, (b + 1) * parallelblocks::blockSize));
    };
    if (blocks <= 1 || threads == 1) {
        for (int b = 0; b < blocks; ++b)
            one(b);
        return;
    }
    using One = decltype(one);
    parallelblocks::runBlocks(
        blocks, threads, [](void* c, int b) { (*static_cast<One*>(c))(b); }, &one);
}

// Sorts the items on up to `threads` threads: fixed blocks sorted side by
// side, then merged in pairs, level by level, through a second array. The
// result is the sorted sequence, so for distinct items it is the one a
// single sort gives.
template <typename T>
void sortOnThreads(std::vector<T>& items, int threads)
{
    const int count = static_cast<int>(items.size());
    if (parallelblocks::blockCount(count) <= 1 || threads == 1) {
        std::sort(items.begin(), items.end());
        return;
    }
    runMeshBlocks(count, threads, [&items](int, int first, int end) {
        std::sort(items.begin() + first, items.begin() + end);
    });
    std::vector<T> merged(items.size());
    struct Level {
        std::vector<T>* from;
        std::vector<T>* to;
        std::size_t width;
    };
    for (std::size_t width = parallelblocks::blockSize; width < items.size(); width *= 2) {
        Level level{&items, &merged, width};
        const auto pairs = static_cast<int>((items.size() + 2 * width - 1) / (2 * width));
        parallelblocks::runBlocks(
            pairs, threads,
            [](void* c, int pair) {
                const Level& l = *static_cast<const Level*>(c);
                const std::size_t n = l.from->size();
                const std::size_t first = static_cast<std::size_t>(pair) * 2 * l.width;
                const std::size_t middle = std::min(n, first + l.width), end = std::min(n, first + 2 * l.width);
                const auto at = [](std::vector<T>& v, std::size_t i) { return v.begin() + static_cast<std::ptrdiff_t>(i); };
                std::merge(at(*l.from, first), at(*l.from, middle), at(*l.from, middle), at(*l.from, end), at(*l.to, first));
            },
            &level);
        items.swap(merged);
    }
}
