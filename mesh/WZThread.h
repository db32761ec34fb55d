#pragma once
// The mesh library's worker threads: a thread object runs one work item on a
// thread of its own with one argument record the caller prepares and reads
// back after the wait. Workers share no locks; each writes only its own
// record and the slice of shared data that record names.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class RobustFitter;
class WZThread;
struct MeshPoint;
struct SparseEntry;

class WZThreadFunctor {
public:
    virtual ~WZThreadFunctor() = default;
    virtual int run(void* argument, WZThread* thread) = 0;
};

class WZThread {
public:
    WZThread() = default;
    // Deletes the work item. A thread still running is waited for first:
    // its work item and argument must outlive it.
    virtual ~WZThread();
    WZThread(const WZThread&) = delete;
    WZThread& operator=(const WZThread&) = delete;

    // Takes the work item over, deleting the one held before.
    void setFunctor(WZThreadFunctor* functor);
    WZThreadFunctor* functor() const { return functor_; }
    // Runs the work item on a new thread with the argument: 0, or 1 when no
    // thread could be made (or this one was started before).
    int start(void* argument);
    // Calls the work item with the argument and this thread.
    virtual int run(void* argument);
    // True once the thread has ended; false when the time-out passed or the
    // thread never started. A negative time-out waits without limit.
    bool wait(int milliseconds);

    bool started() const { return started_; }
    std::uint32_t identifier() const { return identifier_; }

private:
    static void entry(WZThread* self);

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable endedSignal_;
    bool ended_ = false;
    bool started_ = false;
    std::uint32_t identifier_ = 0;
    void* argument_ = nullptr;
    WZThreadFunctor* functor_ = nullptr;
};

// One sparse least-squares solve: the matrix and right-hand side may be
// shared between threads, the solution vector is the record's own (a null
// one is allocated by the solver and then belongs to the caller).
struct CGNEProblem {
    const SparseEntry* matrix = nullptr;
    const double* rhs = nullptr;
    double* solution = nullptr;
    std::int32_t entryCount = 0;
    std::int32_t rowCount = 0;
    std::int32_t columnCount = 0;
    double tolerance = 0.00001;
    std::int32_t iterationLimit = 200;
};

class CGNESolverSparse : public WZThreadFunctor {
public:
    int run(void* argument, WZThread* thread) override;
    WZThread* thread = nullptr;
};

// The tangent planes of points [first, end) with the thread's own fitter.
struct FindPlaneRange {
    RobustFitter* fitter = nullptr;
    MeshPoint* points = nullptr;
    std::int32_t first = 0;
    std::int32_t end = 0;
    std::int32_t failures = 0;
    // The points in the order the shares are cut from, when not their own.
    MeshPoint* const* visit = nullptr;
    // When set, [first, end) is shared with other threads, which take runs
    // of it in turn from the next place this holds (first at the start):
    // a thread held up by the system leaves its work to the others.
    std::atomic<std::int32_t>* next = nullptr;
};

class FindPlaneFunctor : public WZThreadFunctor {
public:
    int run(void* argument, WZThread* thread) override;
    WZThread* thread = nullptr;
};

// The points of one share: ceil(count / threads) consecutive points each,
// clipped to the count.
struct PointShare {
    std::int32_t first, end;
};
PointShare pointShare(int count, int threads, int index);
