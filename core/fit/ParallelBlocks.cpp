#include "ParallelBlocks.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace parallelblocks {

namespace {

constexpr unsigned maximumThreads = 8;

class Workers
{
public:
    Workers()
    {
        const unsigned hw = std::thread::hardware_concurrency();
        const unsigned wanted = (hw == 0 ? 1u : std::min(hw, maximumThreads)) - 1u;
        try {
            for (unsigned i = 0; i < wanted; ++i)
                threads.emplace_back([this, i] { serve(static_cast<int>(i)); });
        } catch (const std::system_error&) {
            // Fewer workers than wanted: the calling threads take up the slack.
        }
    }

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

    int count() const { return static_cast<int>(threads.size()); }

    void run(int blocks, int helpers, void (*body)(void*, int), void* context)
    {
        std::unique_lock<std::mutex> submitting(submit, std::try_to_lock);
        if (!submitting.owns_lock() || helpers <= 0 || threads.empty()) {
            for (int b = 0; b < blocks; ++b)
                body(context, b);
            return;
        }
        {
            std::unique_lock<std::mutex> lock(mutex);
            // A worker still inside the previous job must leave it before
            // the job's fields are replaced.
            finished.wait(lock, [this] { return running == 0; });
            jobBody = body;
            jobContext = context;
            jobBlocks = blocks;
            jobHelpers = helpers;
            next.store(0);
            ++generation;
        }
        wake.notify_all();
        for (int b; (b = next.fetch_add(1)) < blocks;)
            body(context, b);
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [this] { return running == 0; });
    }

private:
    void serve(int index)
    {
        unsigned seen = 0;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop || generation != seen; });
            if (stop)
                return;
            seen = generation;
            if (index >= jobHelpers)
                continue;
            ++running;
            void (*body)(void*, int) = jobBody;
            void* context = jobContext;
            const int blocks = jobBlocks;
            lock.unlock();
            for (int b; (b = next.fetch_add(1)) < blocks;)
                body(context, b);
            lock.lock();
            if (--running == 0)
                finished.notify_all();
        }
    }

    std::mutex submit;
    std::mutex mutex;
    std::condition_variable wake, finished;
    std::vector<std::thread> threads;
    void (*jobBody)(void*, int) = nullptr;
    void* jobContext = nullptr;
    int jobBlocks = 0;
    int jobHelpers = 0;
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

} // namespace

int threadsFor(int threads)
{
    if (threads <= 0) {
        const unsigned hw = std::thread::hardware_concurrency();
        threads = static_cast<int>(hw == 0 ? 1u : std::min(hw, maximumThreads));
    }
    return threads;
}

void runBlocks(int blocks, int threads, void (*body)(void*, int), void* context)
{
    threads = std::min(threadsFor(threads), blocks);
    if (threads <= 1) {
        for (int b = 0; b < blocks; ++b)
            body(context, b);
        return;
    }
    workers().run(blocks, threads - 1, body, context);
}

} // namespace parallelblocks
