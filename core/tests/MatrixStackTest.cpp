/*
 * Exercises the stack that hands out temporary doubles and the free matrix functions that take
 * their result space from it when given a null destination. Space is taken by moving a mark
 * forward and given back by releasing to an earlier mark; a request that no longer fits is
 * reported on standard error and served from the heap. The fixture notes the mark before a test
 * and releases to it afterwards, so the tests can leave chained temporaries behind. Matrices are
 * flat row-major arrays, and rotations appear either as 3 x 3 matrices or as vectors along the
 * axis whose length is the angle in radians.
 */
#include "core/MatrixStack.h"
#include "core/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double pi = std::numbers::pi;

// Every test gives the temporary stack back as it found it.
class MatrixStackTest : public ::testing::Test {
protected:
    void SetUp() override { mark = mmark(); }
    void TearDown() override
    {
        // The release has to come before the check, because it is what frees heap blocks a test
        // still holds, such as the one from the request for three times the capacity.
        mrelease(mark);
        EXPECT_EQ(mstackOverflowBlocks(), 0);
    }
    int mark = 0;
};

// The expected list sets how many elements are read, so actual must hold at least that many;
// anything beyond them goes unchecked.
void expectMatrixNear(const double* actual, const std::vector<double>& expected, double tol = 1e-12)
{
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tol) << "element " << i;
}

bool overlaps(const double* a, int na, const double* b, int nb)
{
    // Both ranges are half open, so blocks that merely touch do not overlap: with a at 0 for 4 and
    // b at 4 for 4, the second comparison is 4 < 4 and the result is false.
    return a < b + nb && b < a + na;
}

TEST_F(MatrixStackTest, FillingTheStackExactlyIsSilentAndOneMoreReportsOverflow)
{
    // Emptying the stack first makes the next request exactly as large as the free space, whatever
    // the mark was on entry.
    mrelease(0);
    testing::internal::CaptureStderr();
    double* all = mtmp(mstackCapacity);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(mmark(), mstackCapacity);

    testing::internal::CaptureStderr();
    // The mark already stands at the capacity, so even one double does not fit. The caller still
    // gets space of its own, apart from the full stack.
    double* extra = mtmp(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "mat mtmp(): stack overflow\n");
    EXPECT_FALSE(overlaps(all, mstackCapacity, extra, 1));
    mrelease(mark);
}

TEST_F(MatrixStackTest, ExhaustedStackNeverHandsOutSpaceStillInUse)
{
    const int free = mstackCapacity - mmark();
    // Leaves 100 doubles free at the end. The index written into each element lets the last loops
    // find an overwrite anywhere in the block.
    double* big = mtmp(free - 100);
    for (int i = 0; i < free - 100; ++i)
        big[i] = i;

    testing::internal::CaptureStderr();
    double* a = mtmp(500);  // crosses the end: served from the heap
    const int inner = mmark();
    // Fifty doubles would fit in the 100 left on the stack, yet two blocks are expected below:
    // while a is held on the heap, later requests go there as well.
    double* b = mtmp(50);  // stack still exhausted
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("mat mtmp(): stack overflow"), std::string::npos);
    EXPECT_EQ(mstackOverflowBlocks(), 2);
    EXPECT_FALSE(overlaps(big, free - 100, a, 500));
    EXPECT_FALSE(overlaps(big, free - 100, b, 50));
    EXPECT_FALSE(overlaps(a, 500, b, 50));
    for (int i = 0; i < 500; ++i)
        a[i] = -1.0;
    for (int i = 0; i < 50; ++i)
        b[i] = -2.0;

    // Releasing to a mark taken after a keeps a alive.
    mrelease(inner);
    // The block of b was taken after the inner mark and is gone; that of a was taken before it and
    // stays.
    EXPECT_EQ(mstackOverflowBlocks(), 1);
    testing::internal::CaptureStderr();
    double* c = mtmp(20);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(overlaps(a, 500, c, 20));
    EXPECT_FALSE(overlaps(big, free - 100, c, 20));
    for (int i = 0; i < 20; ++i)
        c[i] = -3.0;
    // ASSERT stops at the first wrong element, where EXPECT could print hundreds of failures for
    // one overwrite.
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(a[i], -1.0);
    for (int i = 0; i < free - 100; ++i)
        ASSERT_EQ(big[i], i);

    // Releasing below a frees the heap blocks; the stack serves again.
    const int beforeA = mark + free - 100;
    // The mark plus all that was free, less 100, is where the stack stood just after big was
    // taken, so big itself stays in use.
    mrelease(beforeA);
    EXPECT_EQ(mstackOverflowBlocks(), 0);
    EXPECT_EQ(mmark(), beforeA);
    // Exactly the 100 doubles left over are asked for, which must fit without a report.
    testing::internal::CaptureStderr();
    mtmp(100);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(MatrixStackTest, ARequestLargerThanTheWholeStackIsServed)
{
    testing::internal::CaptureStderr();
    double* huge = mtmp(mstackCapacity * 3);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    // Writing the last element uses the block to its full length, not just its start.
    huge[mstackCapacity * 3 - 1] = 1.0;
    EXPECT_EQ(mstackOverflowBlocks(), 1);
}

TEST_F(MatrixStackTest, MarkIsRestoredAfterChainedTemporaries)
{
    const int m = mmark();
    const double a[4] = {1, 2, 3, 4};
    // The transpose and the sum stay on the stack while the product is formed: 4 + 4 + 4 doubles,
    // and 9 more for the rotation. One release gives back all 21.
    mmul(2, 2, 2, mtrans(2, 2, a, nullptr), madd(4, a, a, nullptr), nullptr);
    rotvec2mat(a, nullptr);
    EXPECT_GT(mmark(), m);
    mrelease(m);
    EXPECT_EQ(mmark(), m);
    // A request of nothing takes nothing: it points where the next one starts.
    double* const nothing = mtmp(0);
    EXPECT_EQ(mmark(), m);
    EXPECT_EQ(mtmp(1), nothing);
    mrelease(m);
}

TEST_F(MatrixStackTest, NullDestinationsTakeTheTabledCounts)
{
    const double src[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    int before = mmark();
    // Moves the starting point on after each check, so one routine's count is measured apart from
    // the others although nothing is released in between.
    auto check = [&](const char* name, int taken) {
        EXPECT_EQ(mmark() - before, taken) << name;
        before = mmark();
    };
    mfill(5, nullptr, 1.0);
    check("mfill", 5);
    mident(2, 3, nullptr);
    check("mident", 6);
    mcopy(7, src, nullptr);
    check("mcopy", 7);
    mgetsub(3, 4, 1, 1, 2, 2, src, nullptr);
    check("mgetsub", 4);
    // The space taken is that of the whole 5 x 6 destination, 30 doubles, not that of the 2 x 2
    // block put into it.
    mputsub(2, 2, 5, 6, 0, 0, src, nullptr);
    check("mputsub", 30);
    madd(3, src, src, nullptr);
    check("madd", 3);
    msub(3, src, src, nullptr);
    check("msub", 3);
    mscale(3, 2.0, src, nullptr);
    check("mscale", 3);
    mtrans(3, 4, src, nullptr);
    check("mtrans", 12);
    mmul(3, 4, 2, src, src, nullptr);
    check("mmul", 6);
    rotvec2mat(src, nullptr);
    check("rotvec2mat", 9);
    mat2rotvec(src, nullptr);
    check("mat2rotvec", 3);
    vcross(src, src + 3, nullptr);
    check("vcross", 3);
}

TEST_F(MatrixStackTest, ElementRoutines)
{
    expectMatrixNear(mident(2, 3, nullptr), {1, 0, 0, 0, 1, 0});

    const double src[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};  // 3 x 4
    // The arguments after the source size are the first row, the first column and the block size.
    // Element (1, 2) is src[1 * 4 + 2] = 6, and the row below starts at 10.
    expectMatrixNear(mgetsub(3, 4, 1, 2, 2, 2, src, nullptr), {6, 7, 10, 11});

    double dst[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    const double block[4] = {1, 2, 3, 4};
    // Four elements change; the 9s around them show that the rest of the destination is left
    // alone.
    mputsub(2, 2, 3, 3, 1, 1, block, dst);
    expectMatrixNear(dst, {9, 9, 9, 9, 1, 2, 9, 3, 4});

    expectMatrixNear(mtrans(3, 4, src, nullptr), {0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11});
    const double a[6] = {1, 2, 3, 4, 5, 6};     // 2 x 3
    const double b[6] = {7, 8, 9, 10, 11, 12};  // 3 x 2
    // The first element is 1 * 7 + 2 * 9 + 3 * 11 = 58.
    expectMatrixNear(mmul(2, 3, 2, a, b, nullptr), {58, 64, 139, 154});

    double inPlace[3] = {1, 2, 3};
    // The destination may be the same array as the sources.
    madd(3, inPlace, inPlace, inPlace);
    expectMatrixNear(inPlace, {2, 4, 6});
    mscale(3, 0.5, inPlace, inPlace);
    expectMatrixNear(inPlace, {1, 2, 3});
    const double v3[3] = {3, 4, 12};
    EXPECT_DOUBLE_EQ(mnorm(3, v3), 13.0);

    double sq[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    mtranssq(3, sq);
    expectMatrixNear(sq, {1, 4, 7, 2, 5, 8, 3, 6, 9});

    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    expectMatrixNear(vcross(x, y, nullptr), {0, 0, 1});
}

TEST_F(MatrixStackTest, RotationVectorToMatrix)
{
    struct Case {
        std::vector<double> v;
        std::vector<double> R;
    };
    // The second vector is about 5e-10 long. Its sine terms would be of that size and fail the
    // tolerance of 1e-12, so such a short vector has to give the plain identity.
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {{1e-10, -5e-10, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {{0, 0, pi / 2}, {0, -1, 0, 1, 0, 0, 0, 0, 1}},
        {{pi / 2, 0, 0}, {1, 0, 0, 0, 0, -1, 0, 1, 0}},
        {{0, pi, 0}, {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
    };
    for (const Case& c : cases) {
        double R[9];
        EXPECT_EQ(rotvec2mat(c.v.data(), R), R);
        expectMatrixNear(R, c.R, 1e-12);
        // These bounds have no tolerance: rounding must not push an element even slightly past 1,
        // where an arc cosine would give NaN.
        for (double e : R) {
            EXPECT_LE(e, 1.0);
            EXPECT_GE(e, -1.0);
        }
    }
}

TEST_F(MatrixStackTest, MatrixToRotationVector)
{
    struct Case {
        std::vector<double> R;
        std::vector<double> v;
    };
    // At half a turn v and -v have the same matrix, so the sign is a convention; the positive axis
    // is expected for x, y and z alike.
    const Case cases[] = {
        {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}},
        {{-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, pi}},  // half turn about z
        {{1, 0, 0, 0, -1, 0, 0, 0, -1}, {pi, 0, 0}},  // half turn about -x: canonical sign
        {{-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, pi, 0}},
        {{0, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, pi / 2}},
    };
    for (const Case& c : cases) {
        double v[3];
        mat2rotvec(c.R.data(), v);
        expectMatrixNear(v, c.v, 1e-12);
    }
}

TEST_F(MatrixStackTest, RotationVectorRoundTrip)
{
    const std::vector<std::vector<double>> axes = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 2, 3}, {-1, 0.5, -0.2}};
    for (const auto& axis : axes) {
        const double len = mnorm(3, axis.data());
        // The angles stay below pi because a longer turn has the same matrix as a shorter one
        // about the opposite axis and could not come back as it went in.
        for (double angle : {0.01, 0.5, 1.0, 2.0, 3.0, pi - 0.002}) {
            double v[3], R[9], back[3];
            for (int i = 0; i < 3; ++i)
                v[i] = axis[i] / len * angle;
            rotvec2mat(v, R);
            mat2rotvec(R, back);
            expectMatrixNear(back, {v[0], v[1], v[2]}, 1e-9);
        }
    }
}

TEST_F(MatrixStackTest, TransformRoutines)
{
    const double R[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    Vector out;
    mxform33(R, Vector(1, 2, 3), out);
    EXPECT_DOUBLE_EQ(out.x, -2);
    EXPECT_DOUBLE_EQ(out.y, 1);
    EXPECT_DOUBLE_EQ(out.z, 3);

    // The translation sits in the fourth column: (1, 2, 3) turns to (-2, 1, 3) and then moves by
    // (10, 20, 30).
    const double T[16] = {0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};
    mxformPoint(T, Vector(1, 2, 3), out);
    EXPECT_DOUBLE_EQ(out.x, 8);
    EXPECT_DOUBLE_EQ(out.y, 21);
    EXPECT_DOUBLE_EQ(out.z, 33);

    FloatVector fout;
    mxformPointF(T, FloatVector(1.5f, 2.0f, 3.0f), fout);
    EXPECT_FLOAT_EQ(fout.x, 8.0f);
    EXPECT_FLOAT_EQ(fout.y, 21.5f);
    EXPECT_FLOAT_EQ(fout.z, 33.0f);

    // The fourth component adds 1, whatever m(3,3) holds.
    const double H[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 2};
    const double p[3] = {1, 1, 1};
    double h[4];
    // The last row gives 1 + 2 + 3 = 6 and the added 1 makes 7; using the 2 stored in the corner
    // would give 8.
    mxform4(H, p, h);
    expectMatrixNear(h, {1, 1, 1, 7});

    double c[9];
    mmul33(R, R, c);
    expectMatrixNear(c, {-1, 0, 0, 0, -1, 0, 0, 0, 1});
}

TEST_F(MatrixStackTest, PrintFormats)
{
    const double m[4] = {1, -2, 0.5, 1e6};
    testing::internal::CaptureStdout();
    // Each number fills 13 columns, so a minus sign does not shift the columns, and no blank
    // follows the last one in a row.
    mprint(2, 2, m);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  1.00000e+00 -2.00000e+00\n  5.00000e-01  1.00000e+06\n");
}

// The rotation sought carries p to q and r to s.
struct RotationCase {
    const char* name;
    std::vector<double> p, q, r, s;
    int result;
    std::vector<double> v;  // expected when result is 1
};

TEST_F(MatrixStackTest, RotationCarryingTwoVectors)
{
    const double h = std::sqrt(0.5);
    // The refused cases do not fix a rotation: with r along p or against it the turn about that
    // line stays open, a length of 1.2 is not a unit vector, and in the last one p and r are
    // perpendicular while q and s coincide.
    const RotationCase cases[] = {
        {"identity", {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, 1, {0, 0, 0}},
        {"r stays put", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}, 1, {0, 0, pi / 2}},
        {"p stays put", {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, {pi / 2, 0, 0}},
        {"general", {1, 0, 0}, {0, 1, 0}, {0, h, h}, {-h, 0, h}, 1, {0, 0, pi / 2}},
        {"p equals r", {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, 0, {}},
        {"p opposite r", {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, 0, {}},
        {"non-unit", {1.2, 0, 0}, {0, 1.2, 0}, {0, 0, 1}, {0, 0, 1}, 0, {}},
        {"angles differ", {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, 0, {}},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The 7s show whether a refused call wrote to its destination.
        double out[3] = {7, 7, 7};
        testing::internal::CaptureStderr();
        const int m = mmark();
        const int result = r3rotation(c.p.data(), c.q.data(), c.r.data(), c.s.data(), out);
        EXPECT_EQ(mmark(), m);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.result);
        if (c.result == 1) {
            EXPECT_EQ(err, "");
            expectMatrixNear(out, c.v, 1e-9);
        } else {
            EXPECT_EQ(err, "initial conditions not met\n");
            expectMatrixNear(out, {7, 7, 7});
        }
        testing::internal::CaptureStderr();
        // r3solve returns 1 for the refused inputs as well; what it writes for them is not checked
        // here.
        EXPECT_EQ(r3solve(c.p.data(), c.q.data(), c.r.data(), c.s.data(), out), 1);
        testing::internal::GetCapturedStderr();
    }
    const double x[3] = {1, 0, 0};
    EXPECT_EQ(r3rotation(x, x, x, x, nullptr), 0);
}

TEST_F(MatrixStackTest, RotationCarryingTwoVectorsReproducesARotation)
{
    // A rotation that moves both p and r, recovered through the general branch.
    const double v[3] = {0.3, -0.4, 0.5};
    double R[9];
    rotvec2mat(v, R);
    // Both vectors are of unit length, since 0.36 + 0.64 = 1, as r3rotation requires.
    const double p[3] = {1, 0, 0}, r[3] = {0, 0.6, 0.8};
    double q[3], s[3];
    mmul(3, 3, 1, R, p, q);
    mmul(3, 3, 1, R, r, s);
    double out[3];
    EXPECT_EQ(r3rotation(p, q, r, s, out), 1);
    expectMatrixNear(out, {0.3, -0.4, 0.5}, 1e-9);
}

}  // namespace
