/*
 * Checks the arithmetic of the double, float and integer vectors, their conversions and printing,
 * and the storage rules of VectorArray. Most double results go through expectNear, which compares
 * all three components. Several functions are tested for what they do to their argument as well as
 * for what they return. The array tests look at size, capacity and data together, because resize
 * may change the size while leaving the storage alone.
 */
#include "core/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace {

// An eps of 0 demands exact equality, used where values are only copied or zeroed and no rounding
// can occur.
void expectNear(const Vector& v, double x, double y, double z, double eps = 1e-12)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

TEST(VectorTest, DefaultIsZero)
{
    Vector a[3];
    for (const Vector& v : a)
        expectNear(v, 0, 0, 0, 0);
}

TEST(VectorTest, ArithmeticOperators)
{
    const Vector a(1, 2, 3), b(4, -5, 6);
    expectNear(a + b, 5, -3, 9);
    expectNear(a - b, -3, 7, -3);
    expectNear(2.0 * a, 2, 4, 6);
    expectNear(a * 2.0, 2, 4, 6);
    expectNear(b / 2.0, 2, -2.5, 3);
    // An integer divisor must not lead to integer division: -5 / 2 has to stay -2.5.
    expectNear(b / 2, 2, -2.5, 3);
    EXPECT_DOUBLE_EQ(a * b, 4 - 10 + 18);
    expectNear(crossProduct(Vector(1, 0, 0), Vector(0, 1, 0)), 0, 0, 1);
    expectNear(crossProduct(a, b), 2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4);
    Vector c = a;
    c += b;
    expectNear(c, 5, -3, 9);
    c -= b;
    expectNear(c, 1, 2, 3);
}

TEST(VectorTest, NormaliseZeroVectorIsUnchanged)
{
    Vector z;
    // Dividing by the zero length would give NaN, so a zero vector has to come back as it is.
    const Vector r = normalise(z);
    expectNear(r, 0, 0, 0, 0);
    expectNear(z, 0, 0, 0, 0);
    expectNear(unitVector(Vector()), 0, 0, 0, 0);
}

TEST(VectorTest, NormaliseInPlaceReturnsFormerLength)
{
    Vector v(3, 0, 4);
    EXPECT_DOUBLE_EQ(normaliseInPlace(v), 5.0);
    expectNear(v, 0.6, 0, 0.8);
    Vector w(0, 0, -2);
    // normalise changes its argument and also returns the result; unitVector below leaves its
    // argument alone.
    const Vector copy = normalise(w);
    expectNear(w, 0, 0, -1);
    expectNear(copy, 0, 0, -1);
    const Vector u(0, 3, 0);
    expectNear(unitVector(u), 0, 1, 0);
    expectNear(u, 0, 3, 0, 0);
}

TEST(VectorTest, DotProductClamp)
{
    const Vector v(2, 0, 0);
    EXPECT_DOUBLE_EQ(dotProduct(v, v, false), 4.0);
    // The flag limits the result to the range -1 to 1, the domain of acos, so 4 becomes 1.
    EXPECT_DOUBLE_EQ(dotProduct(v, v, true), 1.0);
    EXPECT_DOUBLE_EQ(dotProduct(v, -v, true), -1.0);
    const FloatVector f(2, 0, 0);
    EXPECT_FLOAT_EQ(dotProduct(f, f, false), 4.0f);
    EXPECT_FLOAT_EQ(dotProduct(f, f, true), 1.0f);
}

TEST(VectorTest, AngleBetween)
{
    struct Case {
        Vector a, b;
        double angle;
    };
    // A zero vector has no direction; its angle to anything is expected as a right angle, the arc
    // cosine of 0.
    const Case cases[] = {
        {{1, 0, 0}, {-2, 0, 0}, std::numbers::pi},
        {{1, 0, 0}, {0, 0, 0}, std::numbers::pi / 2},
        {{1, 0, 0}, {5, 0, 0}, 0.0},
        {{1, 0, 0}, {1, 1, 0}, std::numbers::pi / 4},
    };
    for (const Case& c : cases) {
        // The tolerance is wider than elsewhere because acos is steep near 1 and -1: an error of
        // 1e-16 in the cosine moves the angle by about 1e-8.
        EXPECT_NEAR(angleBetween(c.a, c.b), c.angle, 1e-7);
        EXPECT_NEAR(angleBetween(FloatVector(c.a), FloatVector(c.b)), c.angle, 1e-6);
    }
}

// The axis of the smallest component is the one furthest from parallel to the vector, so the cross
// product cannot come close to zero length. The expected values also fix the sign and which axis
// wins a tie.
TEST(VectorTest, PerpendicularVectorChoosesSmallestAxis)
{
    struct Case {
        Vector v, expected;
    };
    const double s13 = std::sqrt(13.0);
    const Case cases[] = {
        // Smallest component x: u x (1,0,0) ~ (0, 3, -2).
        {{1, 2, 3}, {0, 3 / s13, -2 / s13}},
        // x and y tie: goes to x, (0, 5, -1) normalised.
        {{1, 1, 5}, {0, 5 / std::sqrt(26.0), -1 / std::sqrt(26.0)}},
        // Smallest z.
        {{3, 2, 1}, {2 / s13, -3 / s13, 0}},
        // Smallest y.
        {{3, 1, 2}, {-2 / s13, 0, 3 / s13}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Vector p = perpendicularVector(c.v);
        expectNear(p, c.expected.x, c.expected.y, c.expected.z, 1e-12);
        EXPECT_NEAR(p * c.v, 0.0, 1e-12);
        const FloatVector pf = perpendicularVector(FloatVector(c.v));
        EXPECT_NEAR(pf.x, c.expected.x, 1e-6);
        EXPECT_NEAR(pf.y, c.expected.y, 1e-6);
        EXPECT_NEAR(pf.z, c.expected.z, 1e-6);
    }
}

TEST(VectorTest, ConversionsTruncateAndRound)
{
    // Conversion cuts towards zero: -1.7 becomes -1, where rounding down would give -2.
    const IntVector i(Vector(-1.7, 2.9, 0.5));
    EXPECT_EQ(i.x, -1);
    EXPECT_EQ(i.y, 2);
    EXPECT_EQ(i.z, 0);
    const IntVector j(FloatVector(-1.7f, 2.9f, 0.5f));
    EXPECT_EQ(j.x, -1);
    EXPECT_EQ(j.y, 2);
    EXPECT_EQ(j.z, 0);
    // 1e40 is beyond the largest float, about 3.4e38, and becomes infinity.
    const FloatVector f(Vector(0.1, 1e40, -2.5));
    EXPECT_EQ(f.x, 0.1f);
    EXPECT_TRUE(std::isinf(f.y));
    EXPECT_EQ(f.z, -2.5f);
    const Vector w(FloatVector(0.1f, 0, 0));
    // Widening keeps the float's rounding error, so the result equals 0.1f and not the double 0.1.
    EXPECT_EQ(w.x, static_cast<double>(0.1f));
}

TEST(VectorTest, IntVectorScaling)
{
    const IntVector i(1, -2, 3);
    // The factor's type decides the result: a float gives a FloatVector, a double a Vector, and
    // neither is cut back to integers.
    const FloatVector f = i * 0.5f;
    EXPECT_FLOAT_EQ(f.x, 0.5f);
    EXPECT_FLOAT_EQ(f.y, -1.0f);
    const Vector d = 0.25 * i;
    expectNear(d, 0.25, -0.5, 0.75);
    const IntVector s = i + IntVector(1, 1, 1), t = i - IntVector(1, 1, 1);
    EXPECT_EQ(s.y, -1);
    EXPECT_EQ(t.z, 2);
}

TEST(VectorTest, FloatVectorArithmetic)
{
    const FloatVector a(1, 2, 3), b(4, -5, 6);
    const FloatVector c = a + b, d = a - b, e = 2.0f * a, g = b / 2, h = b / 2.0f;
    EXPECT_FLOAT_EQ(c.y, -3);
    EXPECT_FLOAT_EQ(d.x, -3);
    EXPECT_FLOAT_EQ(e.z, 6);
    EXPECT_FLOAT_EQ(g.y, -2.5f);
    EXPECT_FLOAT_EQ(h.y, -2.5f);
    EXPECT_FLOAT_EQ(a * b, 12);
    EXPECT_FLOAT_EQ(vectorLength(FloatVector(3, 4, 0)), 5);
    EXPECT_FLOAT_EQ(vectorLengthSquared(FloatVector(3, 4, 0)), 25);
    const FloatVector x = crossProduct(FloatVector(0, 1, 0), FloatVector(0, 0, 1));
    EXPECT_FLOAT_EQ(x.x, 1);
}

TEST(VectorTest, FloatVector4CopiesAllFour)
{
    const FloatVector4 a(1, 2, 3, 1);
    FloatVector4 b(a);
    EXPECT_EQ(b.w, 1.0f);
    EXPECT_EQ(b.y, 2.0f);
    FloatVector4 c;
    c = a;
    EXPECT_EQ(c.z, 3.0f);
}

TEST(VectorTest, PrintingIsCommaSeparatedWithoutLineEnd)
{
    std::ostringstream os;
    os << Vector(1.5, -2, 0);
    EXPECT_EQ(os.str(), "1.5,-2,0");
    std::ostringstream fs;
    fs << FloatVector(0.25f, 1, -3) << '|' << IntVector(-1, 0, 7);
    EXPECT_EQ(fs.str(), "0.25,1,-3|-1,0,7");
}

TEST(VectorTest, RotateAboutZ)
{
    Vector v(1, 0, 7);
    // Turns the vector in place, from the x axis towards the y axis, and leaves z alone.
    v.rotateAboutZ(std::numbers::pi / 2);
    expectNear(v, 0, 1, 7, 1e-12);
}

TEST(VectorArrayTest, ResizeCases)
{
    Vector source[16];
    for (int i = 0; i < 16; ++i)
        source[i] = Vector(100 + i, 0, 0);

    // Gives each block a fresh array with room for 8 and 5 elements in use, element i holding (i,
    // i, i), so kept elements can be told from filled ones.
    auto makeArray = []() {
        VectorArray a(8);
        a.resize(5);
        for (unsigned i = 0; i < 5; ++i)
            a[i] = Vector(i, i, i);
        return a;
    };

    {  // Shrinking without the flag only sets the size.
        VectorArray a = makeArray();
        EXPECT_EQ(a.capacity, 8u);
        const Vector* before = a.data;
        a.resize(3);
        EXPECT_EQ(a.size, 3u);
        EXPECT_EQ(a.capacity, 8u);
        // The same pointer shows that no reallocation took place.
        EXPECT_EQ(a.data, before);
    }
    {  // Shrinking with the flag reallocates and keeps the first elements.
        VectorArray a = makeArray();
        a.resize(3, nullptr, 1, true);
        EXPECT_EQ(a.size, 3u);
        EXPECT_EQ(a.capacity, 3u);
        for (unsigned i = 0; i < 3; ++i)
            expectNear(a[i], i, i, i, 0);
    }
    {  // Growing with a strided source fills the rest.
        VectorArray a = makeArray();
        // The stride of 2 takes every second source element: a[5] gets source[0] and a[11] gets
        // source[12], still inside the 16 available.
        a.resize(12, source, 2);
        EXPECT_EQ(a.size, 12u);
        EXPECT_EQ(a.capacity, 12u);
        for (unsigned i = 0; i < 5; ++i)
            expectNear(a[i], i, i, i, 0);
        for (unsigned i = 5; i < 12; ++i)
            EXPECT_EQ(a[i].x, 100 + 2 * (i - 5));
    }
    {  // Growing without a source zero-fills.
        VectorArray a = makeArray();
        a.resize(10);
        for (unsigned i = 5; i < 10; ++i)
            expectNear(a[i], 0, 0, 0, 0);
    }
    {  // Zero with shrink frees everything; without only empties.
        VectorArray a = makeArray();
        a.resize(0);
        EXPECT_EQ(a.size, 0u);
        // Storage survives a plain resize to zero and can be used again; only the shrink flag
        // releases it.
        EXPECT_NE(a.data, nullptr);
        a.resize(0, nullptr, 1, true);
        EXPECT_EQ(a.data, nullptr);
        EXPECT_EQ(a.capacity, 0u);
    }
    {  // A recorded capacity without storage is the first allocation's minimum,
        // and a source fills up to that capacity.
        VectorArray a(6);
        // The source must hold enough elements for the capacity, not just the new size: six are
        // read here although the size becomes 2.
        a.resize(2, source, 1);
        EXPECT_EQ(a.size, 2u);
        EXPECT_EQ(a.capacity, 6u);
        for (unsigned i = 0; i < 6; ++i)
            EXPECT_EQ(a[i].x, 100 + i);
    }
}

TEST(VectorArrayTest, CopyAndMove)
{
    VectorArray a;
    a.resize(4);
    a[3] = Vector(1, 2, 3);
    VectorArray b(a);
    // A copy has storage of its own, so changing or destroying one array leaves the other intact.
    EXPECT_NE(b.data, a.data);
    expectNear(b[3], 1, 2, 3, 0);
    VectorArray c(std::move(b));
    // Moving hands the storage over and leaves the source with a null pointer, so the block has a
    // single owner.
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(c.size, 4u);
    c = a;
    expectNear(c[3], 1, 2, 3, 0);
}

}  // namespace
