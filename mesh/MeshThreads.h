#pragma once
// The reconstruction's stages that split over threads: fixed blocks of
// points (or corners) on the process's shared workers, on the calling
// thread alone for one block or one thread. The blocks never depend on the
// thread count, and every stage writes only its own items, so the result
// is the same however many threads ran.

#include "core/fit/ParallelBlocks.h"

#include <algorithm>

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
