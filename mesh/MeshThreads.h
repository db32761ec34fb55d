#pragma once
// The reconstruction's stages that split over threads: fixed blocks of
// points (or corners) on the process's shared workers, on the calling
// thread alone for one block or one thread. The blocks never depend on the
// thread count, and every stage writes only its own items, so the result
// is the same however many threads ran.

#include "core/fit/ParallelBlocks.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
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

// A stable gathering on threads: counted(first, end) says how many items
// each fixed block of [0, count) gives; sized(total) then makes room for
// them, `total` being `base` plus all the counts; write(first, end, at)
// then writes a block's from place `at`, `base` plus the counts of the
// blocks before it: the places one pass in order would use.
template <typename Counted, typename Sized, typename Write>
void gatherInBlocks(int count, int threads, std::size_t base, Counted&& counted, Sized&& sized, Write&& write)
{
    std::vector<std::size_t> placed(static_cast<std::size_t>(parallelblocks::blockCount(count)) + 1, 0);
    runMeshBlocks(count, threads, [&](int block, int first, int end) {
        placed[static_cast<std::size_t>(block) + 1] = counted(first, end);
    });
    placed[0] = base;
    std::partial_sum(placed.begin(), placed.end(), placed.begin());
    sized(placed.back());
    runMeshBlocks(count, threads, [&](int block, int first, int end) {
        write(first, end, placed[static_cast<std::size_t>(block)]);
    });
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
