#include "ParallelBlocks.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace parallelblocks {

namespace {

// Fits use at most this many threads unless told otherwise.
constexpr unsigned defaultMaximumThreads = 8;
// Callers may ask for more, up to this many (the calling thread included).
constexpr int poolMaximumThreads = 16;

using Clock = std::chrono::steady_clock;
// A block takes some tens of microseconds, and a caller waits at most for
// the blocks the workers hold when it runs out. A call whose caller spent
// longer than this off its processor waited on a worker that lost its own
// inside a block, or was itself put aside for the workers it woke: on a
// busy machine both cost more than the workers give.
constexpr auto lateWait = std::chrono::microseconds(500);
// For this long after such a call, calls that may run on their own threads
// do so. The next call after it tries the workers again.
constexpr auto lateRespite = std::chrono::seconds(1);

// The calling thread's processor time; zero where the system has no such
// clock (then only the wait for the workers counts).
Clock::duration threadTime()
{
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0)
        return std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(t.tv_sec) +
                                                           std::chrono::nanoseconds(t.tv_nsec));
#endif
    return Clock::duration::zero();
}

// Clock ticks until which workers count as late (0: not late).
std::atomic<Clock::rep> lateUntil{0};

class Workers {
public:
    ~Workers()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_all();
        for (std::thread& t : threads)
            t.join();
    }

    // False, with no block run, when another call holds the workers.
    bool tryRun(int blocks, int helpers, void (*body)(void*, int), void* context)
    {
        // A flag rather than a mutex: the calling thread may be the owner
        // itself (a block that runs blocks), and locking a held mutex again
        // from its own thread is undefined.
        if (busy.exchange(true, std::memory_order_acquire))
            return false;
        const Clock::time_point start = Clock::now();
        const Clock::duration startTime = threadTime();
        struct Release {
            std::atomic<bool>& flag;
            ~Release() { flag.store(false, std::memory_order_release); }
        } release{busy};
        {
            std::unique_lock<std::mutex> lock(mutex);
            // A worker still inside the previous job must leave it before
            // the job's fields are replaced.
            finished.wait(lock, [this] { return running == 0; });
            grow(helpers);
            jobBody = body;
            jobContext = context;
            jobBlocks = blocks;
            jobHelpers = helpers;
            next.store(0);
            ++generation;
        }
        wake.notify_all();
        // The workers use the caller's context: they must be out of the job
        // before this returns, even when a block throws. The first exception
        // of any thread stops the blocks not yet taken and is thrown here.
        work(body, context, blocks);
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [this] { return running == 0; });
        const Clock::time_point joined = Clock::now();
        if ((joined - start) - (threadTime() - startTime) > lateWait)
            lateUntil.store((joined + lateRespite).time_since_epoch().count(), std::memory_order_relaxed);
        if (jobError) {
            std::exception_ptr error = std::move(jobError);
            jobError = nullptr;
            lock.unlock();
            std::rethrow_exception(error);
        }
        return true;
    }

private:
    void work(void (*body)(void*, int), void* context, int blocks)
    {
        try {
            for (int b; (b = next.fetch_add(1)) < blocks;)
                body(context, b);
        } catch (...) {
            next.store(blocks);
            std::lock_guard<std::mutex> lock(mutex);
            if (!jobError)
                jobError = std::current_exception();
        }
    }

    // Workers are started when a call first needs them and kept.
    void grow(int helpers)
    {
        try {
            while (static_cast<int>(threads.size()) < helpers) {
                const int index = static_cast<int>(threads.size());
                // It starts from the current generation, so it takes part in
                // the job being set up.
                threads.emplace_back([this, index, seen = generation] { serve(index, seen); });
            }
        } catch (const std::system_error&) {
            // Fewer workers than wanted: the calling thread takes up the slack.
        }
    }

    void serve(int index, unsigned seen)
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop || generation != seen; });
            if (stop)
                return;
            seen = generation;
            // A worker woken after the caller has taken every block (on a
            // busy machine, most of them) stays out of the job: counted in
            // it, a worker descheduled on its way out would hold up the
            // caller for nothing.
            if (index >= jobHelpers || next.load() >= jobBlocks)
                continue;
            ++running;
            void (*body)(void*, int) = jobBody;
            void* context = jobContext;
            const int blocks = jobBlocks;
            lock.unlock();
            work(body, context, blocks);
            lock.lock();
            if (--running == 0)
                finished.notify_all();
        }
    }

    std::atomic<bool> busy{false};
    std::mutex mutex;
    std::condition_variable wake, finished;
    std::vector<std::thread> threads;
    void (*jobBody)(void*, int) = nullptr;
    void* jobContext = nullptr;
    int jobBlocks = 0;
    int jobHelpers = 0;
    std::exception_ptr jobError;
    std::atomic<int> next{0};
    unsigned generation = 0;
    int running = 0;
    bool stop = false;
};

Workers& workers()
{
    static Workers w;
    return w;
}

}  // namespace

bool workersPrompt()
{
    const Clock::rep until = lateUntil.load(std::memory_order_relaxed);
    return until == 0 || Clock::now().time_since_epoch().count() >= until;
}

int threadsFor(int threads)
{
    if (threads <= 0) {
        const unsigned hw = std::thread::hardware_concurrency();
        threads = static_cast<int>(hw == 0 ? 1u : std::min(hw, defaultMaximumThreads));
    }
    return std::min(threads, poolMaximumThreads);
}

bool tryRunBlocks(int blocks, int threads, void (*body)(void*, int), void* context)
{
    threads = std::min(threadsFor(threads), blocks);
    if (threads <= 1) {
        for (int b = 0; b < blocks; ++b)
            body(context, b);
        return true;
    }
    return workers().tryRun(blocks, threads - 1, body, context);
}

void runBlocksOnAnyThreads(int blocks, int threads, void (*body)(void*, int), void* context)
{
    if (tryRunBlocks(blocks, threads, body, context))
        return;
    threads = threadsFor(threads);
    std::atomic<int> next{0};
    auto run = [&] {
        for (int b; (b = next.fetch_add(1)) < blocks;)
            body(context, b);
    };
    std::vector<std::thread> pool;
    try {
        for (int t = 1; t < threads && t < blocks; ++t)
            pool.emplace_back(run);
    } catch (const std::system_error&) {
        // Fewer threads: the calling thread takes up the rest.
    }
    run();
    for (std::thread& t : pool)
        t.join();
}

void runBlocks(int blocks, int threads, void (*body)(void*, int), void* context)
{
    if (!tryRunBlocks(blocks, threads, body, context))
        for (int b = 0; b < blocks; ++b)
            body(context, b);
}

}  // namespace parallelblocks
