/*
 * Checks WZThread and the work that runs on it: timed waiting, ownership of work items, the split
 * of points into ranges, sparse solving and plane fitting. The threading tests follow one path:
 * hand a heap-allocated functor to a thread, start it with a pointer to its argument, wait, then
 * read what the run wrote through that pointer. The argument has to stay at its address until the
 * wait returns. The solver and plane tests compare floating-point results exactly, since threading
 * must not change a single bit.
 */
#include "mesh/SparseSolver.h"
#include "mesh/WZThread.h"

#include "CloudSupport.h"

#include "core/fit/RobustFitter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// A work item that runs until the test lets it go.
class Gate : public WZThreadFunctor {
public:
    explicit Gate(std::atomic<bool>& open, int* deleted = nullptr) : open_(open), deleted_(deleted) {}
    // Counts deletions through the optional counter, which is how a test sees when a thread object
    // lets go of its work item.
    ~Gate() override
    {
        if (deleted_)
            ++*deleted_;
    }
    int run(void* argument, WZThread* thread) override
    {
        // Yields instead of blocking, so the run ends only after the test stores true in the flag;
        // a test that waits without a limit has to open the gate first.
        while (!open_.load())
            std::this_thread::yield();
        *static_cast<WZThread**>(argument) = thread;
        return 0;
    }

private:
    std::atomic<bool>& open_;
    int* deleted_;
};

// An exception that leaves the top function of a plain std::thread ends the process, so this item
// shows whether WZThread stops it before that point.
class Thrower : public WZThreadFunctor {
public:
    int run(void*, WZThread*) override { throw std::bad_alloc(); }
};

TEST(WZThread, WaitHonoursItsTimeOut)
{
    // Declared before the thread, and so destroyed after it: the gate keeps a reference to this
    // flag.
    std::atomic<bool> open{false};
    WZThread thread;
    thread.setFunctor(new Gate(open));
    WZThread* ranOn = nullptr;
    ASSERT_EQ(thread.start(&ranOn), 0);
    EXPECT_TRUE(thread.started());
    EXPECT_NE(thread.identifier(), 0u);
    // The gate is still closed, so a zero time-out has to come back with false at once.
    EXPECT_FALSE(thread.wait(0));
    EXPECT_EQ(thread.start(&ranOn), 1);  // one run per thread object
    open = true;
    EXPECT_TRUE(thread.wait(-1));
    EXPECT_EQ(ranOn, &thread);
    EXPECT_TRUE(thread.wait(0));  // an ended thread stays ended
}

TEST(WZThread, ASecondWorkItemDeletesTheFirstAndTheThreadDeletesTheLast)
{
    std::atomic<bool> open{true};
    int deleted = 0;
    {
        // The inner scope ends the thread object before the second count is read; neither gate is
        // ever run.
        WZThread thread;
        thread.setFunctor(new Gate(open, &deleted));
        thread.setFunctor(new Gate(open, &deleted));
        EXPECT_EQ(deleted, 1);
    }
    EXPECT_EQ(deleted, 2);
}

TEST(WZThread, NeverStartedThreadsAreNotWaitedForAndThrowingItemsEndTheirThread)
{
    {
        WZThread idle;
        // Even an unlimited wait has to return here, with false, because no run exists that could
        // end.
        EXPECT_FALSE(idle.wait(-1));
        EXPECT_FALSE(idle.started());
    }
    WZThread thread;
    thread.setFunctor(new Thrower);
    ASSERT_EQ(thread.start(nullptr), 0);
    EXPECT_TRUE(thread.wait(-1));
}

TEST(WZThread, ThreeSolversShareOneMatrix)
{
    // x, y and z of four unknowns, each coordinate on its own thread.
    const std::vector<SparseEntry> a = {{0, 0, 2.0}, {0, 1, 1.0}, {1, 1, 1.0}, {2, 2, 3.0}, {3, 3, 1.0}, {4, 0, 1.0}, {4, 3, -1.0}, {5, 2, 1.0}, {5, 1, 1.0}};
    const double rhs[3][6] = {{1, 2, 3, 4, 5, 6}, {-1, 0, 2, 1, 0.5, 3}, {0, 0, 0, 1, 1, 1}};
    // Sized before any thread starts, because each thread is given the address of its element and
    // a growing vector would move them.
    std::vector<CGNEProblem> problems(3);
    WZThread threads[3];
    for (int c = 0; c < 3; ++c) {
        threads[c].setFunctor(new CGNESolverSparse);
        problems[c] = {a.data(), rhs[c], nullptr, static_cast<std::int32_t>(a.size()), 6, 4, 1e-10, 200};
    }
    for (int c = 0; c < 3; ++c)
        ASSERT_EQ(threads[c].start(&problems[c]), 0);
    for (int c = 0; c < 3; ++c)
        ASSERT_TRUE(threads[c].wait(-1));
    for (int c = 0; c < 3; ++c) {
        // The solver leaves an array in the problem, and the caller has to free it; the unique_ptr
        // does so even when an assertion leaves the test early.
        std::unique_ptr<double[]> solution(problems[c].solution);
        ASSERT_NE(solution, nullptr);
        EXPECT_EQ(static_cast<CGNESolverSparse*>(threads[c].functor())->thread, &threads[c]);
        // The same system solved by a direct call, with the same 1e-10 and 200, serves as the
        // reference.
        double* alone = nullptr;
        cgneSolveSparse(a.data(), static_cast<int>(a.size()), 6, 4, rhs[c], alone, 1e-10, 200);
        std::unique_ptr<double[]> ownedAlone(alone);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(solution[i], alone[i]) << c << " " << i;
    }
}

TEST(WZThread, SharesCutThePointsIntoConsecutiveRanges)
{
    struct Case {
        int count, threads;
        std::vector<PointShare> shares;
    };
    // The expected shares are the count divided by the threads, rounded up: 10 over 3 gives 4, 4
    // and the remaining 2. With more threads than points, as in 3 over 5, the last shares are
    // empty and start at the count.
    const Case cases[] = {
        {10, 3, {{0, 4}, {4, 8}, {8, 10}}},
        {1000, 3, {{0, 334}, {334, 668}, {668, 1000}}},
        {3, 5, {{0, 1}, {1, 2}, {2, 3}, {3, 3}, {3, 3}}},
        {7, 1, {{0, 7}}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < c.threads; ++i) {
            const PointShare s = pointShare(c.count, c.threads, i);
            EXPECT_EQ(s.first, c.shares[static_cast<std::size_t>(i)].first) << c.count << "/" << c.threads << " " << i;
            EXPECT_EQ(s.end, c.shares[static_cast<std::size_t>(i)].end) << c.count << "/" << c.threads << " " << i;
        }
}

// The planes of a noisy sphere on the given number of threads.
struct FittedPlane {
    bool has;
    PlaneCore plane;
};

int quiet(const char*, int) { return 0; }

// Uses EXPECT and not ASSERT inside, because gtest's ASSERT macros return without a value and so
// need a void function.
std::vector<FittedPlane> planesOn(int threadCount, int& failures)
{
    setFitterMessageHook(quiet);
    NeighbourCloud cloud;
    makeSphere(cloud, 1500, 1.0f, {});
    for (std::size_t i = 0; i < cloud.points.size(); ++i) {
        // Roughness and a stray point in every seven, so that the robust
        // fit has to draw samples.
        float wobble = 0.003f * static_cast<float>(static_cast<int>(i * 7919 % 13) - 6) / 6.0f;
        // The roughness runs from -0.003 to 0.003. For i = 3 it is 0 (23757 % 13 is 6), and the
        // stray offset makes the factor 1.06, four times the inlier threshold of 0.015 away from
        // the surface.
        if (i % 7 == 3)
            wobble += 0.06f;
        cloud.points[i].at = cloud.points[i].at * (1.0f + wobble);
    }
    cloud.search(0.15);
    const int n = cloud.size();
    std::vector<std::unique_ptr<RobustFitter>> fitters;
    std::vector<FindPlaneRange> ranges(static_cast<std::size_t>(threadCount));
    // Declared after the fitters and ranges, so the threads are destroyed first, while the objects
    // they were pointed at still exist.
    std::vector<WZThread> threads(static_cast<std::size_t>(threadCount));
    for (int t = 0; t < threadCount; ++t) {
        // One fitter per thread with equal settings, so that no fitter is shared between running
        // threads.
        fitters.push_back(std::make_unique<RobustFitter>(256, nullptr));
        fitters.back()->setInlierThreshold(0.015);
        fitters.back()->setLabellingThreads(1);
        const PointShare s = pointShare(n, threadCount, t);
        ranges[static_cast<std::size_t>(t)] = {fitters.back().get(), cloud.points.data(), s.first, s.end, -1};
        threads[static_cast<std::size_t>(t)].setFunctor(new FindPlaneFunctor);
    }
    for (int t = 0; t < threadCount; ++t)
        EXPECT_EQ(threads[static_cast<std::size_t>(t)].start(&ranges[static_cast<std::size_t>(t)]), 0);
    // All threads have to end before the hook is reset and the points are read below.
    for (int t = 0; t < threadCount; ++t)
        EXPECT_TRUE(threads[static_cast<std::size_t>(t)].wait(-1));
    resetFitterMessageHook();
    std::vector<FittedPlane> planes;
    int none = 0;
    for (const MeshPoint& p : cloud.points) {
        none += !p.hasPlane;
        planes.push_back({p.hasPlane, p.plane});
    }
    failures = 0;
    for (const FindPlaneRange& r : ranges)
        failures += r.failures;
    // The failures reported by the ranges have to add up to the points left without a plane; the
    // limit of a tenth keeps the later comparison from passing on mostly empty results.
    EXPECT_EQ(failures, none);
    EXPECT_LT(none, n / 10);
    return planes;
}

TEST(WZThread, PlanesComeOutTheSameWhateverTheThreadCount)
{
    int oneFailures = 0, fourFailures = 0, sevenFailures = 0;
    const auto one = planesOn(1, oneFailures);
    const auto four = planesOn(4, fourFailures);
    const auto seven = planesOn(7, sevenFailures);
    EXPECT_EQ(oneFailures, fourFailures);
    EXPECT_EQ(oneFailures, sevenFailures);
    ASSERT_EQ(one.size(), four.size());
    ASSERT_EQ(one.size(), seven.size());
    for (std::size_t i = 0; i < one.size(); ++i) {
        for (const auto* other : {&four, &seven}) {
            const FittedPlane& a = one[i];
            const FittedPlane& b = (*other)[i];
            ASSERT_EQ(a.has, b.has) << i;
            if (!a.has)
                continue;
            // Exact equality is intended: a plane may depend on its point, but not on which range
            // or fitter handled it.
            EXPECT_EQ(a.plane.normal.x, b.plane.normal.x) << i;
            EXPECT_EQ(a.plane.normal.y, b.plane.normal.y) << i;
            EXPECT_EQ(a.plane.normal.z, b.plane.normal.z) << i;
            EXPECT_EQ(a.plane.distance, b.plane.distance) << i;
        }
    }
}

}  // namespace
