#pragma once

#include "core/fit/ParallelBlocks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

// Runs work(i) for i in [0, count) on a few threads. Scan lines are
// independent, so their compression and inflation split this way.
//
// The lines go in chunks to the process's persistent workers (the ones the
// fits label with), so a scan read, which inflates its images and their
// preview lines in several calls, starts no thread of its own. When another
// call holds the workers (a fit or a scan on another thread, or work that
// itself splits lines), the call starts threads for itself as before.
// An exception thrown by work stops the remaining chunks and is thrown
// again on the calling thread.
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
    // Chunks large enough that taking one costs nothing beside inflating it
    // (an atomic increment against a millisecond of work), small enough that
    // a thread the system holds back late in the call delays it little.
    const int chunk = std::clamp(count / int(threads * 16), 16, 64);
    const int chunks = (count + chunk - 1) / chunk;

    struct Shared {
        Shared(Work& w, int n, int c) : work(w), count(n), chunk(c) {}
        Work& work;
        const int count, chunk;
        std::atomic<bool> failed{false};
        std::exception_ptr error;
        std::mutex errorLock;
    } shared(work, count, chunk);
    auto body = [](void* context, int c) {
        Shared& s = *static_cast<Shared*>(context);
        if (s.failed.load(std::memory_order_relaxed))
            return;
        try {
            const int stop = std::min(s.count, (c + 1) * s.chunk);
            for (int i = c * s.chunk; i < stop; ++i)
                s.work(i);
        } catch (...) {
            std::lock_guard<std::mutex> lock(s.errorLock);
            if (!s.error)
                s.error = std::current_exception();
            s.failed.store(true, std::memory_order_relaxed);
        }
    };
    parallelblocks::runBlocksOnAnyThreads(chunks, int(threads), body, &shared);
    if (shared.error)
        std::rethrow_exception(shared.error);
}
