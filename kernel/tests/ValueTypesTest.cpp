/*
 * Checks the geometric value types and their free functions against small cases worked out by
 * hand: positions, vectors, unit vectors, matrices, transforms and boxes. Each test builds its own
 * values and shares no state with the others, so they can run in any order. Points and vectors are
 * rows multiplied from the left, so a product of transforms applies its left factor first, and
 * many expected values depend on that. Results of small whole-number arithmetic are compared
 * exactly, while those that go through sines, roots or inverses are mostly compared within a
 * tolerance.
 */
#include "ValueTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

void expectNear(const SPAposition& a, const SPAposition& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}

// Also takes unit vectors, as the orthogonal test passes them. The expectations are non-fatal, so
// one call reports each component that is off.
void expectNear(const SPAvector& a, const SPAvector& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}

TEST(ValueTypes, OperatorsOnPositionsAndVectors)
{
    const SPAposition p(1, 2, 3), q(4, 6, 3);
    const SPAvector d = q - p;
    EXPECT_EQ(d, SPAvector(3, 4, 0));
    EXPECT_EQ(p + d, q);
    EXPECT_EQ(q - d, p);
    EXPECT_DOUBLE_EQ(length(d), 5.0);
    EXPECT_DOUBLE_EQ(distance_to_point(p, q), 5.0);
    // Between two vectors % is the dot product, 4 + 10 + 18 = 32, and * is the cross product, so x
    // * y gives z.
    EXPECT_DOUBLE_EQ(SPAvector(1, 2, 3) % SPAvector(4, 5, 6), 32.0);
    EXPECT_EQ(SPAvector(1, 0, 0) * SPAvector(0, 1, 0), SPAvector(0, 0, 1));
    EXPECT_EQ(2.0 * SPAvector(1, 2, 3), SPAvector(2, 4, 6));
    EXPECT_EQ(SPAvector(2, 4, 6) / 2.0, SPAvector(1, 2, 3));
    EXPECT_EQ(-SPAvector(1, -2, 3), SPAvector(-1, 2, -3));
}

TEST(ValueTypes, UnitVectorNormalisesAndZeroStaysZero)
{
    const SPAunit_vector u(3, 0, 4);
    EXPECT_DOUBLE_EQ(u.x(), 0.6);
    EXPECT_DOUBLE_EQ(u.z(), 0.8);
    // A length of 1e-11 is not zero, yet it counts as having no direction: the result is the zero
    // vector, not (1, 0, 0).
    const SPAunit_vector z = normalise(SPAvector(1e-11, 0, 0));
    EXPECT_EQ(z, SPAvector(0, 0, 0));
    // Opposite directions count as parallel too; antiparallel is the narrower test.
    EXPECT_TRUE(parallel(SPAvector(1, 1, 0), SPAvector(-2, -2, 0)));
    EXPECT_TRUE(antiparallel(SPAvector(1, 1, 0), SPAvector(-2, -2, 0)));
    EXPECT_TRUE(perpendicular(SPAvector(1, 1, 0), SPAvector(1, -1, 5)));
    EXPECT_FALSE(perpendicular(SPAvector(1, 1, 0), SPAvector(1, 0, 0)));
}

TEST(ValueTypes, SamePointAtTheTolerance)
{
    const SPAposition p(0, 0, 0);
    // The limit is inclusive: a distance of exactly SPAresabs still matches, and one percent more
    // does not.
    EXPECT_TRUE(same_point(p, SPAposition(SPAresabs, 0, 0)));
    EXPECT_FALSE(same_point(p, SPAposition(1.01 * SPAresabs, 0, 0)));
    EXPECT_TRUE(same_point(p, SPAposition(0.5, 0, 0), 0.5));
    EXPECT_DOUBLE_EQ(SPAresabs, 1e-6);
    EXPECT_DOUBLE_EQ(SPAresnor, 1e-10);
}

TEST(ValueTypes, OrthogonalUsesTheSmallestComponentAxis)
{
    struct Case {
        SPAunit_vector in;
        SPAvector expected;
    };
    // Each expected value is the input crossed with the axis of its smallest component, before
    // normalising. For (3, 2, 1) that axis is z, and (3, 2, 1) * (0, 0, 1) = (2, -3, 0). On a tie
    // the earlier axis wins, which fixes the sign and direction callers get.
    const Case cases[] = {
        {SPAunit_vector(0, 0, 1), SPAvector(0, 1, 0)},   // x and y tie: x
        {SPAunit_vector(1, 0, 0), SPAvector(0, 0, 1)},   // y and z tie: y
        {SPAunit_vector(0, 1, 0), SPAvector(0, 0, -1)},  // x and z tie: x
        {SPAunit_vector(1, 1, 1), SPAvector(0, 1, -1)},  // all tie: x
        {SPAunit_vector(3, 2, 1), SPAvector(2, -3, 0)},  // z smallest
    };
    for (const Case& c : cases) {
        const SPAunit_vector o = orthogonal(c.in);
        expectNear(o, normalise(c.expected));
        EXPECT_NEAR(o % c.in, 0.0, 1e-12);
    }
}

TEST(ValueTypes, MatrixAlgebra)
{
    const SPAmatrix m(SPAvector(2, 0, 1), SPAvector(1, 3, 0), SPAvector(0, 1, 4));
    EXPECT_DOUBLE_EQ(m.determinant(), 2 * 12 - 0 + 1 * 1);
    EXPECT_EQ(m.row(1), SPAvector(1, 3, 0));
    EXPECT_EQ(m.column(2), SPAvector(1, 0, 4));
    // Element (1, 0) of m is 1 while element (0, 1) is 0, so an unswapped index would show.
    EXPECT_DOUBLE_EQ(m.transpose().element(0, 1), 1.0);
    const SPAmatrix id = m * m.inverse();
    EXPECT_TRUE(id.is_identity(1e-12));
    // A vector on the left picks out a row, one on the right a column.
    EXPECT_EQ(SPAvector(1, 0, 0) * m, m.row(0));
    EXPECT_EQ(m * SPAvector(1, 0, 0), m.column(0));
}

TEST(ValueTypes, CompositionAppliesTheLeftTransformFirst)
{
    const SPAtransf t = translate_transf(SPAvector(1, 0, 0));
    const SPAtransf r = rotate_transf(M_PI / 2, SPAvector(0, 0, 1));
    const SPAposition o(0, 0, 0);
    // Translate then rotate: (1,0,0) -> (0,1,0).
    expectNear(o * (t * r), SPAposition(0, 1, 0));
    // Rotate then translate: (0,0,0) -> (1,0,0).
    expectNear(o * (r * t), SPAposition(1, 0, 0));
    expectNear(o * (t * r), (o * t) * r);
}

TEST(ValueTypes, RotationMapsXToYAndAffineRowsAreAxisImages)
{
    // The axis has length 2, so this also checks that its length does not affect the rotation.
    const SPAtransf r = rotate_transf(M_PI / 2, SPAvector(0, 0, 2));
    expectNear(SPAposition(1, 0, 0) * r, SPAposition(0, 1, 0));
    // With row vectors, row n of the affine part is the image of axis n: x goes to y, y to -x, and
    // z stays.
    expectNear(r.affine().row(0), SPAvector(0, 1, 0));
    expectNear(r.affine().row(1), SPAvector(-1, 0, 0));
    expectNear(r.affine().row(2), SPAvector(0, 0, 1));
    EXPECT_TRUE(r.rotate());
    EXPECT_FALSE(r.reflect());
    EXPECT_FALSE(r.shear());
    EXPECT_FALSE(r.identity());
    // Rodrigues about a general axis keeps the axis fixed.
    const SPAvector k(1, 2, 3);
    const SPAtransf g = rotate_transf(0.7, k);
    expectNear(k * g, k);
}

TEST(ValueTypes, InverseUndoesTheTransform)
{
    const SPAtransf t = rotate_transf(0.3, SPAvector(1, 1, 0)) * translate_transf(SPAvector(4, -2, 7)) *
                        scale_transf(2.5);
    // Affine part, translation and scaling are checked separately, since the scale factor is also
    // held as a value of its own.
    const SPAtransf i = t.inverse() * t;
    EXPECT_TRUE(i.affine().is_identity(1e-12));
    expectNear(i.translation(), SPAvector(0, 0, 0), 1e-12);
    EXPECT_NEAR(i.scaling(), 1.0, 1e-12);
    const SPAposition p(1, 2, 3);
    expectNear((p * t) * t.inverse(), p, 1e-12);
}

TEST(ValueTypes, ScalingAndFlags)
{
    EXPECT_TRUE(SPAtransf().identity());
    EXPECT_DOUBLE_EQ(SPAtransf().scaling(), 1.0);
    const SPAtransf s = scale_transf(3.0);
    EXPECT_DOUBLE_EQ(s.scaling(), 3.0);
    EXPECT_FALSE(s.rotate());
    EXPECT_EQ(SPAposition(1, 1, 1) * s, SPAposition(3, 3, 3));
    EXPECT_DOUBLE_EQ((s * rotate_transf(1.0, SPAvector(0, 1, 0))).scaling(), 3.0);
    // Negating one axis makes the determinant -1, which is what reflect reports.
    const SPAtransf m = make_transf(SPAmatrix(SPAvector(-1, 0, 0), SPAvector(0, 1, 0), SPAvector(0, 0, 1)),
                                    SPAvector(0, 0, 0));
    EXPECT_TRUE(m.reflect());
    // The first row (1, 0.5, 0) is not perpendicular to the second, so the axes no longer map to a
    // right-angled frame.
    const SPAtransf sh = make_transf(SPAmatrix(SPAvector(1, 0.5, 0), SPAvector(0, 1, 0), SPAvector(0, 0, 1)),
                                     SPAvector(0, 0, 0));
    EXPECT_TRUE(sh.shear());
}

TEST(ValueTypes, VectorsTransformLinearlyAndUnitVectorsRenormalise)
{
    const SPAtransf t = translate_transf(SPAvector(5, 5, 5)) * scale_transf(2);
    // A vector ignores the translation but takes the scale; a unit vector is brought back to
    // length 1 afterwards.
    EXPECT_EQ(SPAvector(1, 0, 0) * t, SPAvector(2, 0, 0));
    const SPAunit_vector u = SPAunit_vector(1, 0, 0) * t;
    EXPECT_EQ(u, SPAvector(1, 0, 0));
}

TEST(ValueTypes, ApplyRotationTranslationRotatesFirst)
{
    // The quarter turn about z takes (1, 0, 0) to (0, 1, 0), and the translation adds 1 in z.
    const SPAtransf t = applyRotationTranslation(SPAvector(0, 0, M_PI / 2), SPAvector(0, 0, 1));
    expectNear(SPAposition(1, 0, 0) * t, SPAposition(0, 1, 1));
}

TEST(ValueTypes, PrintFormat)
{
    const SPAtransf t = translate_transf(SPAvector(1, 2, 3)) * scale_transf(2);
    char buf[512] = {};
    // One byte is held back so that the zero-filled buffer stays terminated whatever is written.
    FILE* f = fmemopen(buf, sizeof buf - 1, "w");
    ASSERT_NE(f, nullptr);
    t.print(f);
    // Closing flushes the stream, so buf must not be compared before this.
    std::fclose(f);
    EXPECT_STREQ(buf,
                 "2.000000 0.000000 0.000000\n"
                 "0.000000 2.000000 0.000000\n"
                 "0.000000 0.000000 2.000000\n"
                 "2.000000 4.000000 6.000000\n"
                 "scaling 2.000000\n");
}

TEST(ValueTypes, BoxStartsEmptyAndGrows)
{
    SPAbox b;
    EXPECT_TRUE(b.empty());
    // The empty box is inside out, low above high, so the first thing merged in replaces both
    // ends.
    EXPECT_EQ(b.low(), SPAposition(1e37, 1e37, 1e37));
    EXPECT_EQ(b.high(), SPAposition(-1e37, -1e37, -1e37));
    // The corners come in mixed order and are sorted per axis, giving low (-1, 0, 3) and high (1,
    // 2, 5). The point on the next line then lowers z to 0 and raises y to 4.
    b |= SPAbox(SPAposition(1, 2, 3), SPAposition(-1, 0, 5));
    b |= SPAposition(0, 4, 0);
    EXPECT_EQ(b.low(), SPAposition(-1, 0, 0));
    EXPECT_EQ(b.high(), SPAposition(1, 4, 5));
    EXPECT_EQ(b.mid(), SPAposition(0, 2, 2.5));
    // Merging an empty box must leave the extents alone.
    b |= SPAbox();
    EXPECT_EQ(b.low(), SPAposition(-1, 0, 0));
    EXPECT_TRUE(b >> SPAposition(0, 1, 1));
    // y = 5 lies beyond the high of 4, and one axis outside is enough to reject the point.
    EXPECT_FALSE(b >> SPAposition(0, 5, 1));
    const SPAbox moved = b * translate_transf(SPAvector(1, 1, 1));
    EXPECT_EQ(moved.low(), SPAposition(0, 1, 1));
}

}  // namespace
