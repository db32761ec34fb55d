/*
 * Implements matrix, transform and bounding-box arithmetic in row-vector form: points and vectors
 * multiply from the left, so a * b applies a first. A transform keeps its scale multiplied into
 * the matrix and adds its translation afterwards; its flags are worked out at construction, and
 * the products use the identity flag as a shortcut. An empty box has low above high, so unions can
 * grow from it.
 */
#include "SPAbox.h"
#include "SPAmatrix.h"
#include "SPAtransf.h"
#include "SPAvector.h"

#include <algorithm>
#include <cmath>

// The program defines its own (set to stdout before main); kernel tests and
// tools link with this one.
__attribute__((weak)) FILE* debug_file_ptr = stdout;

const SPAunit_vector x_axis(1, 0, 0);
const SPAunit_vector y_axis(0, 1, 0);
const SPAunit_vector z_axis(0, 0, 1);
const SPAposition SPAposition_origin(0, 0, 0);

// Crosses u with the axis along which u is shortest, which keeps the product of a unit u well away
// from zero. For u = (1, 0, 0) that is y, giving (0, 0, 1); on a tie with x, x is kept.
SPAunit_vector orthogonal(const SPAunit_vector& u)
{
    const double ax = std::fabs(u.x()), ay = std::fabs(u.y()), az = std::fabs(u.z());
    SPAvector axis(1, 0, 0);
    if (ay < ax && ay <= az)
        axis = SPAvector(0, 1, 0);
    else if (az < ax && az < ay)
        axis = SPAvector(0, 0, 1);
    return normalise(u * axis);
}

// --- SPAmatrix --------------------------------------------------------------

SPAmatrix::SPAmatrix() : m_{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}} {}

SPAmatrix::SPAmatrix(const SPAvector& r0, const SPAvector& r1, const SPAvector& r2)
    : m_{{r0.x(), r0.y(), r0.z()}, {r1.x(), r1.y(), r1.z()}, {r2.x(), r2.y(), r2.z()}}
{
}

SPAmatrix SPAmatrix::transpose() const
{
    return SPAmatrix(column(0), column(1), column(2));
}

double SPAmatrix::determinant() const
{
    return row(0) % (row(1) * row(2));
}

// An exactly zero determinant yields the zero matrix rather than an error, so a caller that may
// hold a singular matrix has to check.
SPAmatrix SPAmatrix::inverse() const
{
    const double d = determinant();
    if (d == 0.0)
        return SPAmatrix(SPAvector(), SPAvector(), SPAvector());
    // Columns of the inverse are the cross products of rows over the determinant.
    const SPAvector c0 = (row(1) * row(2)) / d;
    const SPAvector c1 = (row(2) * row(0)) / d;
    const SPAvector c2 = (row(0) * row(1)) / d;
    return SPAmatrix(c0, c1, c2).transpose();
}

logical SPAmatrix::is_identity(double tol) const
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(m_[i][j] - (i == j ? 1.0 : 0.0)) > tol)
                return FALSE;
    return TRUE;
}

bool SPAmatrix::operator==(const SPAmatrix& o) const
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (m_[i][j] != o.m_[i][j])
                return false;
    return true;
}

// Row i of the product is row i of a sent through b, which makes v * (a * b) equal to (v * a) * b.
SPAmatrix operator*(const SPAmatrix& a, const SPAmatrix& b)
{
    return SPAmatrix(a.row(0) * b, a.row(1) * b, a.row(2) * b);
}

SPAmatrix operator*(const SPAmatrix& a, double d)
{
    return SPAmatrix(a.row(0) * d, a.row(1) * d, a.row(2) * d);
}

SPAvector operator*(const SPAvector& v, const SPAmatrix& m)
{
    return v.x() * m.row(0) + v.y() * m.row(1) + v.z() * m.row(2);
}

SPAvector operator*(const SPAmatrix& m, const SPAvector& v)
{
    return {m.row(0) % v, m.row(1) % v, m.row(2) % v};
}

SPAposition operator*(const SPAposition& p, const SPAmatrix& m)
{
    return SPAposition(SPAvector(p.x(), p.y(), p.z()) * m);
}

// --- SPAtransf --------------------------------------------------------------

SPAtransf::SPAtransf(const SPAmatrix& affine, const SPAvector& translation, double scale)
    : a_(affine), t_(translation), s_(scale)
{
    classify();
}

void SPAtransf::classify()
{
    const double tol = 1e-10;
    const double det = a_.determinant();
    reflect_ = det < 0;
    // Rotation part: A with the uniform scale and any reflection taken out.
    const double s = s_ != 0 ? s_ : 1.0;
    // Rows come out with unit length if the recorded scale matches the matrix: 2 * identity with
    // scale 2 becomes the identity. diag(2, 1, 1) with scale 1.26 keeps a first row of length 1.59
    // and counts as shear.
    SPAmatrix r = a_ * (1.0 / s);
    shear_ = FALSE;
    for (int i = 0; i < 3 && !shear_; ++i) {
        if (std::fabs(r.row(i).len() - 1.0) > 1e-8)
            shear_ = TRUE;
        for (int j = i + 1; j < 3; ++j)
            if (std::fabs(r.row(i) % r.row(j)) > 1e-8)
                shear_ = TRUE;
    }
    // Negation turns a reflection into a proper rotation: diag(-1, 1, 1) becomes diag(1, -1, -1),
    // a half turn that sets rotate_, while a point mirror becomes the identity and does not.
    if (reflect_)
        r = r * -1.0;
    rotate_ = !shear_ && !r.is_identity(tol);
    // Zero tolerance, because the products drop an identity operand altogether and even a tiny
    // offset has to survive.
    identity_ = a_.is_identity(0.0) && t_.x() == 0 && t_.y() == 0 && t_.z() == 0;
}

SPAtransf SPAtransf::inverse() const
{
    const SPAmatrix ai = a_.inverse();
    // Solves q = p * A + t for p, so the old translation goes through the inverse matrix too:
    // scale 2 with translation (5, 0, 0) inverts to scale 0.5 with (-2.5, 0, 0).
    return SPAtransf(ai, -(t_ * ai), s_ != 0 ? 1.0 / s_ : 0.0);
}

void SPAtransf::print(FILE* fp) const
{
    if (!fp)
        fp = stdout;
    for (int i = 0; i < 3; ++i)
        std::fprintf(fp, "%.6f %.6f %.6f\n", a_.element(i, 0), a_.element(i, 1), a_.element(i, 2));
    std::fprintf(fp, "%.6f %.6f %.6f\n", t_.x(), t_.y(), t_.z());
    std::fprintf(fp, "scaling %.6f\n", s_);
}

SPAtransf operator*(const SPAtransf& a, const SPAtransf& b)
{
    if (a.identity())
        return b;
    if (b.identity())
        return a;
    // The translation of a is turned and scaled by b before b adds its own, since b acts on points
    // that a has already moved.
    return SPAtransf(a.affine() * b.affine(), a.translation() * b.affine() + b.translation(),
                     a.scaling() * b.scaling());
}

SPAposition operator*(const SPAposition& p, const SPAtransf& t)
{
    if (t.identity())
        return p;
    return p * t.affine() + t.translation();
}

SPAvector operator*(const SPAvector& v, const SPAtransf& t)
{
    // A vector is a difference of two positions, in which the translation cancels, so it is left
    // out here.
    return v * t.affine();
}

SPAunit_vector operator*(const SPAunit_vector& v, const SPAtransf& t)
{
    return normalise(static_cast<const SPAvector&>(v) * t.affine());
}

SPAposition& operator*=(SPAposition& p, const SPAtransf& t)
{
    p = p * t;
    return p;
}

SPAvector& operator*=(SPAvector& v, const SPAtransf& t)
{
    v = v * t;
    return v;
}

SPAtransf translate_transf(const SPAvector& v)
{
    return SPAtransf(SPAmatrix(), v);
}

SPAtransf rotate_transf(double angle, const SPAvector& axis)
{
    // The axis may have any nonzero length. The angle is in radians and right-handed: a quarter
    // turn about z takes x to y.
    const SPAunit_vector k = normalise(axis);
    if (k.len() == 0.0)
        return SPAtransf();
    const double c = std::cos(angle), s = std::sin(angle);
    // Row i is the image of unit axis e_i: e_i c + (k x e_i) s + k (k_i)(1 - c).
    SPAvector rows[3];
    for (int i = 0; i < 3; ++i) {
        SPAvector e;
        e.set_coordinate(i, 1.0);
        rows[i] = e * c + (k * e) * s + k * (k.coordinate(i) * (1 - c));
    }
    return SPAtransf(SPAmatrix(rows[0], rows[1], rows[2]), SPAvector());
}

SPAtransf scale_transf(double s)
{
    return SPAtransf(SPAmatrix() * s, SPAvector(), s);
}

SPAtransf make_transf(const SPAmatrix& affine, const SPAvector& translation)
{
    // The determinant of a uniform scale is its cube: 2 * identity has 8, which gives 2. The sign
    // is dropped because classify() records a reflection separately.
    return SPAtransf(affine, translation, std::cbrt(std::fabs(affine.determinant())));
}

SPAtransf applyRotationTranslation(const SPAvector& R, const SPAvector& T)
{
    // R is a rotation vector: its direction is the axis and its length the angle in radians. The
    // turn comes first, so T is not rotated.
    return rotate_transf(R.len(), R) * translate_transf(T);
}

// --- SPAbox -----------------------------------------------------------------

SPAbox::SPAbox() : lo_(1e37, 1e37, 1e37), hi_(-1e37, -1e37, -1e37) {}

SPAbox::SPAbox(const SPAposition& p) : lo_(p), hi_(p) {}

SPAbox::SPAbox(const SPAposition& a, const SPAposition& b)
    : lo_(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::min(a.z(), b.z())),
      hi_(std::max(a.x(), b.x()), std::max(a.y(), b.y()), std::max(a.z(), b.z()))
{
}

logical SPAbox::empty() const
{
    // Strict comparisons, so a flat box or a single point is not empty.
    return lo_.x() > hi_.x() || lo_.y() > hi_.y() || lo_.z() > hi_.z();
}

SPAbox& SPAbox::operator|=(const SPAbox& o)
{
    if (o.empty())
        return *this;
    for (int i = 0; i < 3; ++i) {
        lo_.set_coordinate(i, std::min(lo_.coordinate(i), o.lo_.coordinate(i)));
        hi_.set_coordinate(i, std::max(hi_.coordinate(i), o.hi_.coordinate(i)));
    }
    return *this;
}

SPAbox& SPAbox::operator|=(const SPAposition& p)
{
    return *this |= SPAbox(p);
}

logical SPAbox::operator>>(const SPAposition& p) const
{
    for (int i = 0; i < 3; ++i)
        if (p.coordinate(i) < lo_.coordinate(i) - SPAresabs || p.coordinate(i) > hi_.coordinate(i) + SPAresabs)
            return FALSE;
    return TRUE;
}

SPAbox operator|(const SPAbox& a, const SPAbox& b)
{
    SPAbox r = a;
    r |= b;
    return r;
}

// Transforms the eight corners, with bits 0, 1 and 2 of i choosing high or low in x, y and z, and
// boxes the results. The box encloses the moved one but can be larger: a unit square turned by 45
// degrees needs a width of 1.41. An empty box must return early, or its 1e37 limits would become a
// huge real box.
SPAbox operator*(const SPAbox& b, const SPAtransf& t)
{
    if (b.empty())
        return b;
    SPAbox r;
    for (int i = 0; i < 8; ++i) {
        const SPAposition c((i & 1) ? b.high().x() : b.low().x(), (i & 2) ? b.high().y() : b.low().y(),
                            (i & 4) ? b.high().z() : b.low().z());
        r |= c * t;
    }
    return r;
}
