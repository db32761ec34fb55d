#include "core/Matrix4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Row-major product, enough to check a result against the identity.
void multiplyRows(const double a[16], const double b[16], double out[16])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = s;
        }
}

void expectIdentity(const double m[16], double tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], (i % 5 == 0) ? 1.0 : 0.0, tolerance) << "element " << i;
}

}  // namespace

TEST(Matrix4, InvertsInEitherLayoutAndInPlace)
{
    // A rotation about z by 30 degrees with scale 2 and a translation, row-major.
    const double c = std::cos(M_PI / 6) * 2, s = std::sin(M_PI / 6) * 2;
    const double rows[16] = {c, -s, 0, 5, s, c, 0, -3, 0, 0, 2, 7, 0, 0, 0, 1};
    double inverse[16];
    ASSERT_TRUE(invertMatrix4(rows, inverse));
    double product[16];
    multiplyRows(rows, inverse, product);
    expectIdentity(product, 1e-12);
    // The translation part of the inverse undoes the translation.
    EXPECT_NEAR(inverse[0] * 5 + inverse[1] * -3 + inverse[2] * 7 + inverse[3], 0.0, 1e-12);

    // The transposed (column-major) matrix gives the transposed inverse.
    double columns[16], columnInverse[16];
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            columns[k * 4 + r] = rows[r * 4 + k];
    ASSERT_TRUE(invertMatrix4(columns, columnInverse));
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(columnInverse[k * 4 + r], inverse[r * 4 + k], 1e-12);

    double inPlace[16];
    std::copy(rows, rows + 16, inPlace);
    ASSERT_TRUE(invertMatrix4(inPlace, inPlace));
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(inPlace[i], inverse[i], 1e-12);
}

TEST(Matrix4, SingularAndNonFiniteMatricesAreRefusedAndTheOutputKept)
{
    const double zero[16] = {};
    const double flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};      // z scaled to nothing
    const double repeated[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1};  // rows 0 and 1 dependent
    double notFinite[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    notFinite[3] = std::nan("");
    for (const double* m : {zero, flat, repeated, static_cast<const double*>(notFinite)}) {
        double out[16];
        std::fill(out, out + 16, 42.0);
        EXPECT_FALSE(invertMatrix4(m, out));
        for (double v : out)
            EXPECT_EQ(v, 42.0);
    }
}

TEST(Matrix4, TinyAndHugeScalesAreStillInvertible)
{
    // A view of a plant in kilometres and one of a fitting in microns: the
    // test is relative, so neither is taken for singular.
    for (double scale : {1e-9, 1e-5, 1e5, 1e9}) {
        const double m[16] = {scale, 0, 0, 1, 0, scale, 0, 2, 0, 0, scale, 3, 0, 0, 0, 1};
        double inverse[16], product[16];
        ASSERT_TRUE(invertMatrix4(m, inverse)) << scale;
        multiplyRows(m, inverse, product);
        expectIdentity(product, 1e-9);
    }
}
