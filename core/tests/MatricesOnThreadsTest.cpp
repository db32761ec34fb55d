// The matrix routines on several threads at once: every result must equal
// the one-thread result bit for bit, every thread's stack marks must come
// back to where they were, and each thread sees only its own matrixStatus.

#include "core/Matrix.h"
#include "core/MatrixStack.h"
#include "core/PrincipalAxes.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int threadCount = 4;

struct RotationCase {
    std::array<double, 3> vector;
    std::array<double, 9> matrix;  // rotvec2mat of vector
    std::array<double, 3> solved;  // r3solve carrying x to Rx and y to Ry
    std::array<double, 9> axes;    // eigenDecompose of a symmetric matrix built from it
};

bool sameBits(const double* a, const double* b, int n)
{
    return std::memcmp(a, b, sizeof(double) * static_cast<std::size_t>(n)) == 0;
}

std::array<double, 9> symmetricOf(const std::array<double, 3>& v)
{
    return {4.0 + v[0], v[1], v[2], v[1], 2.0 + v[1], v[0] * v[2], v[2], v[0] * v[2], 1.0 + v[2]};
}

// Each quantity computed with null destinations wherever the routine
// accepts one, so that the stack carries every intermediate.
void compute(const std::array<double, 3>& v, double* matrix, double* solved, double* axes)
{
    const int mark = mmark();
    const double* R = rotvec2mat(v.data(), nullptr);
    const double x[3] = {1.0, 0.0, 0.0};
    const double y[3] = {0.0, 1.0, 0.0};
    const double* q = mmul(3, 3, 1, R, x, nullptr);
    const double* s = mmul(3, 3, 1, R, y, nullptr);
    r3solve(x, q, y, s, solved);
    mcopy(9, R, matrix);
    mrelease(mark);

    const std::array<double, 9> a = symmetricOf(v);
    PrincipalAxes pa;
    pa.eigenDecompose(3, a.data(), axes);
}

std::vector<RotationCase> tabledCases()
{
    std::vector<RotationCase> cases;
    for (int i = 0; i < 32; ++i) {
        const double t = 0.1 + 0.09 * i;
        RotationCase c{};
        c.vector = {t * std::cos(1.3 * i), t * std::sin(0.7 * i), 0.4 * std::cos(2.1 * i)};
        compute(c.vector, c.matrix.data(), c.solved.data(), c.axes.data());
        cases.push_back(c);
    }
    return cases;
}

// Runs work(id) on each of the threads at once; what they wrote to standard
// error (the stack's overflow reports).
template <class Work>
std::string errorsOfWorkOnThreads(const Work& work)
{
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int id = 0; id < threadCount; ++id)
        threads.emplace_back(work, id);
    for (std::thread& t : threads)
        t.join();
    return testing::internal::GetCapturedStderr();
}

TEST(MatrixStackThreads, RoutinesOnSeveralThreadsGiveTheOneThreadResults)
{
    const std::vector<RotationCase> cases = tabledCases();
    constexpr int rounds = 20000;
    std::atomic<int> wrongResults{0};
    std::atomic<int> movedMarks{0};
    std::atomic<int> unreleased{0};
    std::latch start(threadCount);

    auto work = [&](int id) {
        start.arrive_and_wait();
        const int base = mmark();
        for (int round = 0; round < rounds; ++round) {
            const RotationCase& c = cases[(round + id * 7) % cases.size()];
            // rotvec2mat's answer lives on the stack: it must stay intact while
            // this thread goes on taking and releasing space above it.
            const int mark = mmark();
            const double* R = rotvec2mat(c.vector.data(), nullptr);
            if (mmark() != mark + 9)
                ++movedMarks;
            double solved[3];
            const double x[3] = {1.0, 0.0, 0.0};
            const double y[3] = {0.0, 1.0, 0.0};
            r3solve(x, mmul(3, 3, 1, R, x, nullptr), y, mmul(3, 3, 1, R, y, nullptr), solved);
            if (!sameBits(R, c.matrix.data(), 9) || !sameBits(solved, c.solved.data(), 3))
                ++wrongResults;
            mrelease(mark);
            if (mmark() != mark)
                ++movedMarks;
            if (round % 8 == 0) {
                double matrix[9], again[3], axes[9];
                compute(c.vector, matrix, again, axes);
                if (!sameBits(matrix, c.matrix.data(), 9) || !sameBits(again, c.solved.data(), 3) ||
                    !sameBits(axes, c.axes.data(), 9))
                    ++wrongResults;
            }
        }
        if (mmark() != base || mstackOverflowBlocks() != 0)
            ++unreleased;
    };

    const std::string err = errorsOfWorkOnThreads(work);

    EXPECT_EQ(wrongResults.load(), 0);
    EXPECT_EQ(movedMarks.load(), 0);
    EXPECT_EQ(unreleased.load(), 0);
    EXPECT_TRUE(err.empty()) << "no thread may run out of stack or fail a rotation: " << err.substr(0, 200);
}

// Each thread exhausts its own stack: the overflow blocks are that thread's,
// the other threads' stacks and blocks are untouched, and a thread that never
// took space sees an empty stack.
TEST(MatrixStackThreads, EachThreadOverflowsToTheHeapOnItsOwn)
{
    std::latch full(threadCount);
    std::latch checked(threadCount);
    std::atomic<int> faults{0};
    const int callerMark = mmark();
    double* callerSpace = mtmp(100);
    mfill(100, callerSpace, -7.0);

    auto work = [&](int id) {
        if (mmark() != 0 || mstackOverflowBlocks() != 0)
            ++faults;
        double* stack = mtmp(mstackCapacity);
        mfill(mstackCapacity, stack, id);
        double* first = mtmp(300);  // beyond this thread's stack: from the heap
        const int inner = mmark();
        double* second = mtmp(40);
        mfill(300, first, id + 0.25);
        mfill(40, second, id + 0.5);
        if (mstackOverflowBlocks() != 2 || inner != mstackCapacity + 300)
            ++faults;
        full.arrive_and_wait();  // every thread holds its overflow blocks now

        for (int i = 0; i < mstackCapacity; ++i)
            if (stack[i] != id)
                ++faults;
        for (int i = 0; i < 300; ++i)
            if (first[i] != id + 0.25)
                ++faults;
        for (int i = 0; i < 40; ++i)
            if (second[i] != id + 0.5)
                ++faults;
        mrelease(inner);
        if (mstackOverflowBlocks() != 1 || first[299] != id + 0.25)
            ++faults;
        checked.arrive_and_wait();
        mrelease(0);
        if (mstackOverflowBlocks() != 0 || mmark() != 0)
            ++faults;
    };

    const std::string err = errorsOfWorkOnThreads(work);

    EXPECT_EQ(faults.load(), 0);
    std::string expected;
    for (int i = 0; i < 2 * threadCount; ++i)
        expected += "mat mtmp(): stack overflow\n";
    EXPECT_EQ(err, expected);
    // The calling thread's own space and marks are as it left them.
    EXPECT_EQ(mmark(), callerMark + 100);
    EXPECT_EQ(mstackOverflowBlocks(), 0);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(callerSpace[i], -7.0) << i;
    mrelease(callerMark);
}

// One thread keeps failing an assignment (status 17) while others run the
// singular value decomposition, which clears the status around its work and
// puts the caller's back: neither may see the other's status.
TEST(MatrixStatusThreads, EachThreadLatchesAndRestoresOnlyItsOwnStatus)
{
    const MatrixMessageHook savedHook = matrixMessageHook;
    matrixMessageHook = [](const char*, int) { return 1; };
    constexpr int rounds = 3000;
    std::atomic<int> failingWrong{0};
    std::atomic<int> solverWrong{0};
    std::latch start(threadCount);

    auto failing = [&] {
        start.arrive_and_wait();
        const Matrix big(3, 3, 1.0);
        Matrix small(2, 2, 0.0);
        for (int round = 0; round < rounds * 4; ++round) {
            matrixStatus = 0;
            small = big;
            if (matrixStatus != 17)
                ++failingWrong;
        }
    };
    auto solving = [&](int id) {
        start.arrive_and_wait();
        const double values[4] = {1.0 + id, 2.0, 3.0, 4.0 - id};
        const Matrix a(2, 2, values);
        for (int round = 0; round < rounds; ++round) {
            matrixStatus = round % 2 == 0 ? 0 : -1;
            const int before = matrixStatus;
            Matrix *u = nullptr, *w = nullptr, *v = nullptr;
            Matrix::SVDecmp(a, &u, &w, &v);
            if (matrixStatus != before || !u || !w || !v)
                ++solverWrong;
            delete u;
            delete w;
            delete v;
        }
    };

    std::vector<std::thread> threads;
    threads.emplace_back(failing);
    for (int id = 1; id < threadCount; ++id)
        threads.emplace_back(solving, id);
    for (std::thread& t : threads)
        t.join();
    matrixMessageHook = savedHook;

    EXPECT_EQ(failingWrong.load(), 0);
    EXPECT_EQ(solverWrong.load(), 0);
}

std::atomic<int> programReports{0};
std::atomic<int> scopeReports{0};
int countProgramReport(const char*, int)
{
    ++programReports;
    return 1;
}
int countScopeReport(const char*, int)
{
    ++scopeReports;
    return 1;
}

// One thread answers its own reports through a scope of its own while
// another reports at the same time: each report reaches the hook of its
// own thread, and the program's hook is never swapped.
TEST(MatrixStatusThreads, AThreadsOwnHookTakesOnlyThatThreadsReports)
{
    const MatrixMessageHook savedHook = matrixMessageHook;
    matrixMessageHook = countProgramReport;
    programReports = 0;
    scopeReports = 0;
    constexpr int rounds = 2000;
    std::latch start(2);
    auto fail = [] {
        const Matrix big(3, 3, 1.0);
        Matrix small(2, 2, 0.0);
        small = big;
    };
    std::thread scoped([&] {
        const ThreadMatrixMessageHook answered(countScopeReport);
        start.arrive_and_wait();
        for (int i = 0; i < rounds; ++i)
            fail();
    });
    std::thread plain([&] {
        start.arrive_and_wait();
        for (int i = 0; i < rounds; ++i)
            fail();
    });
    scoped.join();
    plain.join();
    const MatrixMessageHook installed = matrixMessageHook;
    matrixMessageHook = savedHook;

    EXPECT_EQ(scopeReports.load(), rounds);
    EXPECT_EQ(programReports.load(), rounds);
    EXPECT_EQ(installed, &countProgramReport);
}

}  // namespace
