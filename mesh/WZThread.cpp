/*
 * Runs a work item on a thread of its own and reports its end through a flag guarded by a mutex.
 * start() hands the argument to the new thread, entry() calls the work item and raises the flag,
 * and wait() sees it and joins, after which the argument record holds the results. The work items
 * here solve a sparse system or fit planes.
 */
#include "WZThread.h"

#include "PointNeighbours.h"
#include "SparseSolver.h"
#include "TangentPlanes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>

namespace {

// Counts from 1, so identifier 0 marks a thread that never started.
std::atomic<std::uint32_t> nextIdentifier{1};

}  // namespace

WZThread::~WZThread()
{
    if (thread_.joinable())
        thread_.join();
    delete functor_;
}

void WZThread::setFunctor(WZThreadFunctor* functor)
{
    // Setting the held item again must not delete it.
    if (functor == functor_)
        return;
    delete functor_;
    functor_ = functor;
}

int WZThread::start(void* argument)
{
    if (started_)
        return 1;
    argument_ = argument;
    ended_ = false;
    try {
        thread_ = std::thread(&WZThread::entry, this);
    } catch (const std::system_error&) {
        return 1;
    }
    started_ = true;
    identifier_ = nextIdentifier.fetch_add(1);
    return 0;
}

void WZThread::entry(WZThread* self)
{
    // A work item that throws (it can only run out of memory) ends its
    // thread without a result instead of ending the program.
    try {
        self->run(self->argument_);
    } catch (...) {
    }
    // Setting the flag under the mutex keeps a waiter from missing the signal between its test and
    // its sleep.
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->ended_ = true;
    self->endedSignal_.notify_all();
}

int WZThread::run(void* argument) { return functor_ ? functor_->run(argument, this) : 0; }

bool WZThread::wait(int milliseconds)
{
    if (!started_)
        return false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (milliseconds < 0)
            endedSignal_.wait(lock, [this] { return ended_; });
        else if (!endedSignal_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return ended_; }))
            return false;
    }
    // A repeated wait finds nothing left to join and still returns true.
    if (thread_.joinable())
        thread_.join();
    return true;
}

int CGNESolverSparse::run(void* argument, WZThread* t)
{
    thread = t;
    auto* problem = static_cast<CGNEProblem*>(argument);
    cgneSolveSparse(problem->matrix, problem->entryCount, problem->rowCount, problem->columnCount, problem->rhs,
                    problem->solution, problem->tolerance, problem->iterationLimit);
    return 0;
}

int FindPlaneFunctor::run(void* argument, WZThread* t)
{
    thread = t;
    auto* range = static_cast<FindPlaneRange*>(argument);
    range->failures = 0;
    if (!range->next) {
        range->failures = fitTangentPlanes(*range->fitter, range->points, range->visit, range->first, range->end);
        return 0;
    }
    // Runs of some milliseconds' work each.
    constexpr std::int32_t run = 2048;
    for (;;) {
        // With end 5000 and the counter at 0, the runs start at 0, 2048 and 4096, the last clipped
        // to 5000; the next draw gets 6144 and stops.
        const std::int32_t first = range->next->fetch_add(run, std::memory_order_relaxed);
        if (first >= range->end)
            break;
        range->failures +=
            fitTangentPlanes(*range->fitter, range->points, range->visit, first, std::min(range->end, first + run));
    }
    return 0;
}

PointShare pointShare(int count, int threads, int index)
{
    const int n = std::max(count, 0);
    const int t = std::max(threads, 1);
    // Rounded up: 10 points on 4 threads give [0, 3), [3, 6), [6, 9), [9, 10); 5 points leave the
    // last share empty at [5, 5).
    const long long share = (static_cast<long long>(n) + t - 1) / t;
    const long long first = std::min<long long>(share * index, n);
    const long long end = std::min<long long>(first + share, n);
    return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(end)};
}
