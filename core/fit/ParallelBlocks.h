#pragma once

#include <algorithm>

// Splits [0, count) into blocks of a fixed size and runs work(block, begin,
// end) on every block, on up to `threads` threads (0: from the hardware).
// The block boundaries never depend on the thread count, so a caller that
// combines per-block results in block order gets the same answer however
// many threads ran.
//
// The threads are one process-wide set of workers started on first use and
// kept for the life of the process: a fit labels its cloud dozens of times,
// and starting threads for every labelling cost more than small labellings
// themselves. One call uses the workers at a time; a call that finds them
// busy (an engine on another thread) runs its blocks on its own thread.
namespace parallelblocks {

constexpr int blockSize = 1 << 13;
// Fewer points than this run on the calling thread. A labelling of a block
// takes some tens of microseconds; waking the workers, and on a busy machine
// waiting for each to be scheduled and to finish the block it took, costs
// more than that, so for a dozen blocks the threads lose time under load (a
// sphere fit of 100,000 points: 9.5 ms inline, 12 ms on the workers at a
// load of 25; one of 200,000 gains a little from them even then).
constexpr int minimumForThreads = 16 * blockSize;
// From this many points up to minimumForThreads the workers take part
// while they keep up: on a quiet machine they halve such a fit's
// refinement, but a worker descheduled inside its block holds up the
// caller for its whole wait to run again. A call that waited that way for
// a worker keeps the next smaller ones on their calling threads for a while.
constexpr int minimumForPromptThreads = 8 * blockSize;

// False for a while after a call waited on a worker late with its block.
bool workersPrompt();

inline int blockCount(int count) { return count <= 0 ? 0 : (count + blockSize - 1) / blockSize; }

// Threads a call with `threads` (0: from the hardware, at most 8) would use.
int threadsFor(int threads);

// Runs body(context, block) for every block of [0, blocks), on the calling
// thread and up to threads - 1 workers (at most 16 threads in all).
void runBlocks(int blocks, int threads, void (*body)(void*, int), void* context);

// As runBlocks, but when another call holds the workers it runs nothing and
// answers false, so that the caller can choose another way.
bool tryRunBlocks(int blocks, int threads, void (*body)(void*, int), void* context);

// As runBlocks, but when another call holds the workers the blocks run on
// threads started for this call (as many as the workers would have been,
// fewer if the system refuses more), for work that would otherwise wait
// behind a long call on another thread.
void runBlocksOnAnyThreads(int blocks, int threads, void (*body)(void*, int), void* context);

template <typename Work>
void run(int count, int threads, Work&& work)
{
    const int blocks = blockCount(count);
    auto one = [&](int b) { work(b, b * blockSize, std::min(count, (b + 1) * blockSize)); };
    if (count < minimumForPromptThreads || threads == 1 || (count < minimumForThreads && !workersPrompt())) {
        for (int b = 0; b < blocks; ++b)
            one(b);
        return;
    }
    using One = decltype(one);
    runBlocks(
        blocks, threads, [](void* c, int b) { (*static_cast<One*>(c))(b); }, &one);
}

}  // namespace parallelblocks
