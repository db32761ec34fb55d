// Vector and homogeneous-transform operations of Matrix: 3 x 1 columns as
// vectors, 4 x 4 matrices as rigid transforms [R t; 0 0 0 1].

#include "Matrix.h"

#include "MatrixStack.h"
#include "Vector.h"

#include <cmath>

namespace {

bool isColumn(const Matrix& m) { return m.cols == 1; }
bool isRow(const Matrix& m) { return m.rows == 1; }

}  // namespace

double Matrix::dotProduct(const Matrix& a, const Matrix& b, bool clamp)
{
    double d = 0.0;
    if (isColumn(a) && isColumn(b)) {
        // Two columns of equal length give a 1 x 1 product, whose single element is the answer; an
        // empty product counts as 0.
        const Matrix p = transpose(a) * b;
        d = p.count() > 0 ? p.data[0] : 0.0;
    } else if (isRow(a) && isRow(b)) {
        const Matrix p = a * transpose(b);
        d = p.count() > 0 ? p.data[0] : 0.0;
    } else {
        matrixError(40, 0);
        return 0.0;
    }
    // For unit vectors this keeps a rounding excess from making the result an invalid argument to
    // acos.
    if (clamp)
        d = d > 1.0 ? 1.0 : (d < -1.0 ? -1.0 : d);
    return d;
}

double Matrix::length() const
{
    if (!isColumn(*this) && !isRow(*this)) {
        matrixError(38, 0);
        return 0.0;
    }
    // The clamp has to be off: (3, 4, 0) gives 25 and a length of 5, where a clamped product would
    // give 1.
    return std::sqrt(dotProduct(*this, *this, false));
}

Matrix Matrix::normalise(const Matrix& v)
{
    if (!isColumn(v)) {
        matrixError(11, 0);
        return Matrix();
    }
    double len = std::sqrt(dotProduct(v, v, false));
    // After the report the divisor becomes 1, so a near-zero vector comes back as it was instead
    // of being divided by almost nothing.
    if (len < 1e-9) {
        matrixError(10, 0);
        len = 1.0;
    }
    Matrix result(v.rows, 1, 0.0);
    for (int i = 0; i < result.count() && i < v.count(); ++i)
        result.data[i] = v.data[i] / len;
    return result;
}

Matrix Matrix::crossProduct(const Matrix& a, const Matrix& b)
{
    Matrix result(3, 1, 0.0);
    if (a.rows != 3 || a.cols != 1 || b.rows != 3 || b.cols != 1) {
        matrixError(15, 0);
        return result;
    }
    // Writing into a separate result satisfies vcross's rule that out differ from its inputs.
    if (a.data && b.data && result.data)
        vcross(a.data, b.data, result.data);
    return result;
}

Vector Matrix::matrixToVector(const Matrix& m)
{
    if ((!isColumn(m) && !isRow(m)) || m.size < 1 || m.size > 4 || !m.data) {
        matrixError(39, 0);
        return Vector(0, 0, 0);
    }
    // Absent components stay 0 and a fourth is ignored, so a homogeneous (x, y, z, 1) gives (x, y,
    // z) with no division by the last element.
    Vector v(m.data[0], 0, 0);
    if (m.size >= 2)
        v.y = m.data[1];
    if (m.size >= 3)
        v.z = m.data[2];
    return v;
}

Matrix Matrix::expToMat() const
{
    Matrix result(3, 3, 0.0);
    // A row and a column both hold the rotation vector as three consecutive doubles, so either
    // shape will do.
    if (size != 3 || (!isColumn(*this) && !isRow(*this))) {
        matrixError(3, 0);
        return result;
    }
    if (data && result.data)
        rotvec2mat(data, result.data);
    return result;
}

Matrix Matrix::matToExp() const
{
    Matrix result(3, 1, 0.0);
    if (rows == 3 && cols == 3) {
        if (data && result.data)
            mat2rotvec(data, result.data);
    } else if (rows == 4 && cols == 4) {
        if (data && result.data) {
            double R[9];
            // Within a 4 x 4 the rotation's rows start at elements 0, 4 and 8; mat2rotvec expects
            // nine doubles in a run.
            mgetsub(4, 4, 0, 0, 3, 3, data, R);
            mat2rotvec(R, result.data);
        }
    } else {
        matrixError(2, 0);
    }
    return result;
}

void Matrix::getRT(Matrix& r, Matrix& t) const
{
    if (rows != 4 || cols != 4) {
        matrixError(1, 0);
        return;
    }
    // r receives a 3 x 1 rotation vector, whereas setRT takes a 3 x 3 matrix; expToMat turns the
    // one into the other.
    r = matToExp();
    Matrix translation(3, 1, 0.0);
    if (data && translation.data) {
        translation.data[0] = data[3];
        translation.data[1] = data[7];
        translation.data[2] = data[11];
    }
    t = translation;
}

void Matrix::setRT(const Matrix& r, const Matrix& t)
{
    if (rows != 4 || cols != 4 || !data)
        return;
    // A part whose shape does not fit is skipped and its elements stay as they were. A 3 x 1
    // rotation vector passed as r, for instance, is not inserted.
    if (r.rows == 3 && r.cols == 3)
        r.insert(0, 0, *this);
    if (t.rows == 3 && t.cols == 1)
        t.insert(0, 3, *this);
    // Rewritten on every call that gets this far, so the bottom row is that of a rigid transform
    // whatever it held before.
    data[12] = 0.0;
    data[13] = 0.0;
    data[14] = 0.0;
    data[15] = 1.0;
}

Matrix Matrix::invHMatrix(const Matrix& h)
{
    Matrix result(4, 4, 0.0);
    if (h.rows != 4 || h.cols != 4) {
        matrixError(16, 0);
        return result;
    }
    if (!h.data || !result.data)
        return result;
    // The inverse of a rotation is its transpose, so the inverse transform is [R^T, -R^T t]. With
    // R the identity and t = (1, 2, 3), the last column becomes (-1, -2, -3, 1). This holds for
    // rigid transforms only, not for scale or shear.
    double Rt[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            Rt[i * 3 + j] = h.data[j * 4 + i];
    const double t[3] = {h.data[3], h.data[7], h.data[11]};
    double back[3];
    mmul(3, 3, 1, Rt, t, back);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            result.data[i * 4 + j] = Rt[i * 3 + j];
        // Subtracting from 0.0 gives a plain 0 for a zero component, where negation would give -0.
        result.data[i * 4 + 3] = 0.0 - back[i];
    }
    result.data[15] = 1.0;
    return result;
}

Matrix Matrix::inverseRotate(const Matrix& h) const
{
    // The receiving point must hold at least (x, y, z).
    if (h.rows != 4 || h.cols != 4 || count() < 3 || !h.data) {
        matrixError(1, 0);
        return Matrix(4, 1, 1.0);
    }
    // Only the transposed rotation is applied; h's translation plays no part. For a quarter turn
    // about z, (0, 1, 0) becomes (1, 0, 0), and the fourth element of the result stays 1.
    double Rt[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            Rt[i * 3 + j] = h.data[j * 4 + i];
    Vector p(data[0], data[1], data[2]);
    Vector q;
    mxform33(Rt, p, q);
    Matrix result(4, 1, 1.0);
    if (result.data) {
        result.data[0] = q.x;
        result.data[1] = q.y;
        result.data[2] = q.z;
    }
    return result;
}
