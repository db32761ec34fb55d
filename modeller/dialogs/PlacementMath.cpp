/*
 * Converts between the cached matrix, a rotation vector with a translation, and kernel transforms,
 * and applies moves and turns. A nudge turns the matrix into a transform, multiplies the change on
 * the right and writes the result back over the matrix. Kernel transforms act on row vectors, so
 * the left factor of a product acts first.
 */
#include "PlacementMath.h"

#include "core/MatrixStack.h"

#include <algorithm>

namespace placementmath {

namespace {

SPAvector toSpa(const Vector& v)
{
    return SPAvector(v.x, v.y, v.z);
}

}  // namespace

void matrixToRotationTranslation(const double matrix[16], Vector& r, Vector& t)
{
    double block[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            block[i * 3 + j] = matrix[i * 4 + j];
    double v[3];
    mat2rotvec(block, v);
    // 0 - v, not -v: a zero component stays +0 and never prints as "-0".
    r = Vector(0.0 - v[0], 0.0 - v[1], 0.0 - v[2]);
    t = Vector(matrix[12], matrix[13], matrix[14]);
}

void placementMatrix(const Vector& r, const Vector& t, double matrix[16])
{
    // Undoes the sign change made in matrixToRotationTranslation; the two must stay opposite for a
    // round trip to keep the rotation.
    const double negated[3] = {-r.x, -r.y, -r.z};
    double block[9];
    rotvec2mat(negated, block);
    double rotation[16];
    mident(4, 4, rotation);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rotation[i * 4 + j] = block[i * 3 + j];
    const double point[4] = {t.x, t.y, t.z, 1.0};
    double v[4];
    // The translation is turned first because the product below turns it back: row 3 becomes v
    // times the rotation, which is t again, as a rotation's transpose is its inverse.
    mmul(4, 4, 1, rotation, point, v);
    double translation[16];
    mident(4, 4, translation);
    translation[12] = v[0];
    translation[13] = v[1];
    translation[14] = v[2];
    mmul(4, 4, 4, translation, rotation, matrix);
}

SPAtransf matrixToTransf(const double m[16])
{
    const SPAmatrix affine(SPAvector(m[0], m[1], m[2]), SPAvector(m[4], m[5], m[6]), SPAvector(m[8], m[9], m[10]));
    return make_transf(affine, SPAvector(m[12], m[13], m[14]));
}

void transfToMatrixClamped(const SPAtransf& transform, double matrix[16])
{
    mident(4, 4, matrix);
    const SPAmatrix& a = transform.affine();
    // Rounding can leave a cosine a hair above 1, which the clamp cuts back.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            matrix[i * 4 + j] = std::clamp(a.element(i, j), -1.0, 1.0);
    const SPAvector& t = transform.translation();
    matrix[12] = t.x();
    matrix[13] = t.y();
    matrix[14] = t.z();
}

SPAtransf workingTransform(const double matrix[16])
{
    Vector r, t;
    matrixToRotationTranslation(matrix, r, t);
    return rotate_transf(vectorLength(r), toSpa(r)) * translate_transf(toSpa(t));
}

void translatePlacement(double matrix[16], const Vector& axis, double distance)
{
    const SPAtransf working = workingTransform(matrix) * translate_transf(toSpa(distance * axis));
    transfToMatrixClamped(working, matrix);
}

void rotatePlacement(double matrix[16], const SPAtransf& working, const Vector& axis, double angle,
                     const Vector& point)
{
    // Shifts the point to the origin, turns, shifts back. With point (1, 0, 0) and 90 degrees
    // about z, a placement at (2, 0, 0) passes (1, 0, 0) and (0, 1, 0) and ends at (1, 1, 0).
    const SPAtransf turned = working * translate_transf(-toSpa(point)) * rotate_transf(angle, toSpa(axis)) *
                             translate_transf(toSpa(point));
    transfToMatrixClamped(turned, matrix);
}

void normalisePlacement(double matrix[16])
{
    Vector r, t;
    matrixToRotationTranslation(matrix, r, t);
    placementMatrix(r, t, matrix);
}

void frameAxes(const SPAtransf& toWorld, Vector axes[3])
{
    for (int i = 0; i < 3; ++i) {
        SPAvector e;
        e.set_coordinate(i, 1.0);
        const SPAunit_vector carried = SPAunit_vector(e) * toWorld;
        axes[i] = Vector(carried.x(), carried.y(), carried.z());
    }
}

}  // namespace placementmath
