/*
 * Holds the geometry carried by model entities: surfaces and curves that map parameters to points,
 * points back to parameters, and either to normals or derivatives. Saving writes a class's id,
 * then its base's part, then its own fields, and restoring reads those fields back in the same
 * order, so the two must change together. A transform enters through the base class's
 * apply_transform, which guards against repeats and calls backup() before the derived class's
 * transform_geometry changes any field. Static objects at the end register each class by its saved
 * name under its parent, so that restore can find it.
 */
#include "Geometry.h"
#include "KernelEntityImpl.h"
#include "SPAtransf.h"
#include "restore_def.h"

#include <cmath>

using namespace kernel_impl;

namespace {
constexpr double kTwoPi = 6.283185307179586476925286766559;

// Right-handed frame (x, y) perpendicular to n.
void frame(const SPAunit_vector& n, SPAunit_vector& x, SPAunit_vector& y)
{
    // orthogonal() picks one perpendicular out of infinitely many, and y = n x x then completes
    // the frame so that x cross y gives n. The frame isn't stored: param and eval rebuild it from
    // the normal, and they agree only because the same normal yields the same x.
    x = orthogonal(n);
    y = normalise(n * x);
}

// Brings an angle into the range from 0 to two pi. fmod keeps the sign of its argument, so a
// negative remainder needs one more turn: -pi/2 stays -pi/2 after fmod and becomes 3 pi/2.
double wrap_angle(double a)
{
    a = std::fmod(a, kTwoPi);
    if (a < 0)
        a += kTwoPi;
    return a;
}
}  // namespace

// --- SURFACE ---------------------------------------------------------------------

KERNEL_COMMON_IMPL(SURFACE, ENTITY, "surface", SURFACE_TYPE, SURFACE_LEVEL)
SURFACE::SURFACE() = default;
SURFACE::~SURFACE() = default;
void SURFACE::save_fields(ENTITY_LIST& list) const
{
    // The id goes out before the base's part, so a plane's record begins with "plane", then
    // "surface", then the common entity data, and ends with the plane's own fields.
    write_id_level("surface", SURFACE_LEVEL);
    ENTITY::save_common(list);
}
void SURFACE::restore_fields() { ENTITY::restore_common(); }
void SURFACE::copy_fields(ENTITY_LIST& list, const SURFACE* src) { ENTITY::copy_common(list, src); }
void SURFACE::fix_fields(ENTITY** array) { ENTITY::fix_common(array, SCAN_RESTORE); }
// The base class has no shape, so its evaluators return default values whatever the argument. A
// derived class that doesn't override one of them inherits that default silently.
SPApar_pos SURFACE::param(const SPAposition&) const { return SPApar_pos(); }
SPAposition SURFACE::eval_position(const SPApar_pos&) const { return SPAposition(); }
SPAunit_vector SURFACE::eval_normal(const SPApar_pos&) const { return SPAunit_vector(); }
void SURFACE::transform_geometry(const SPAtransf&) {}
// One surface can be reached more than once in a single transform, for instance from several faces
// that share it. The done list makes sure it is moved only once; without it a shift by 10 would
// become 20 on the second visit. The two logical arguments are ignored here.
void SURFACE::apply_transform(const SPAtransf& t, ENTITY_LIST& done, logical, logical)
{
    if (done.lookup(this) >= 0)
        return;
    done.add(this);
    // Must come before transform_geometry, while the fields still hold their old values. The
    // transform_geometry overrides neither call backup() nor look at the done list, so they rely
    // on being reached through here.
    backup();
    transform_geometry(t);
}

// --- PLANE -------------------------------------------------------------------------

KERNEL_COMMON_IMPL(PLANE, SURFACE, "plane", PLANE_TYPE, PLANE_LEVEL)
PLANE::PLANE() = default;
PLANE::~PLANE() = default;
PLANE::PLANE(const SPAposition& root, const SPAunit_vector& normal) : root_(root), normal_(normal)
{
    require_direction(normal_);
}
void PLANE::save_fields(ENTITY_LIST& list) const
{
    write_id_level("plane", PLANE_LEVEL);
    SURFACE::save_fields(list);
    write_position(root_);
    write_vector(normal_);
}
void PLANE::restore_fields()
{
    // The base reads its part first, mirroring save_fields. The ids written by write_id_level
    // aren't read here, so the stream must already stand past them.
    SURFACE::restore_fields();
    root_ = read_position();
    normal_ = read_vector();
}
void PLANE::copy_fields(ENTITY_LIST& list, const PLANE* src)
{
    SURFACE::copy_fields(list, src);
    root_ = src->root_;
    normal_ = src->normal_;
}
// The plane's own fields are plain values without entity pointers, so only the base has indices to
// turn into pointers. The same holds for the other geometry classes here.
void PLANE::fix_fields(ENTITY** array) { SURFACE::fix_fields(array); }
void PLANE::set_root_point(const SPAposition& p)
{
    backup();
    root_ = p;
}
void PLANE::set_normal(const SPAunit_vector& n)
{
    // Checked before backup() and the assignment, so the plane isn't touched until the check has
    // returned.
    require_direction(n);
    backup();
    normal_ = n;
}
// Projects the offset from the root onto the two frame axes, so u and v are lengths. A point off
// the plane gets the parameters of its foot on the plane, because the part along the normal is
// dropped.
SPApar_pos PLANE::param(const SPAposition& pos) const
{
    SPAunit_vector x, y;
    frame(normal_, x, y);
    const SPAvector d = pos - root_;
    return SPApar_pos(d % x, d % y);
}
SPAposition PLANE::eval_position(const SPApar_pos& uv) const
{
    SPAunit_vector x, y;
    frame(normal_, x, y);
    return root_ + uv.u * x + uv.v * y;
}
SPAunit_vector PLANE::eval_normal(const SPApar_pos&) const { return normal_; }
void PLANE::transform_geometry(const SPAtransf& t)
{
    // Only root and normal are moved; the parameter axes follow from the new normal. A point's (u,
    // v) may therefore differ after a transform, and parameters kept from before must be computed
    // again.
    root_ = root_ * t;
    normal_ = normal_ * t;
}

// --- CONE -------------------------------------------------------------------------

KERNEL_COMMON_IMPL(CONE, SURFACE, "cone", CONE_TYPE, CONE_LEVEL)
CONE::CONE() = default;
CONE::~CONE() = default;
// The length of major_axis is the radius at the centre's height, ratio scales the minor axis
// against it, and sine and cosine give the half angle. A sine of 0 makes a cylinder.
CONE::CONE(const SPAposition& centre, const SPAunit_vector& normal, const SPAvector& major_axis, double ratio,
           double sine, double cosine)
    : centre_(centre), normal_(normal), major_(major_axis), ratio_(ratio), sine_(sine), cosine_(cosine)
{
    require_direction(normal_);
    require_direction(major_);
}
void CONE::save_fields(ENTITY_LIST& list) const
{
    write_id_level("cone", CONE_LEVEL);
    SURFACE::save_fields(list);
    write_position(centre_);
    write_vector(normal_);
    write_vector(major_);
    write_real(ratio_);
    write_real(sine_);
    write_real(cosine_);
}
void CONE::restore_fields()
{
    SURFACE::restore_fields();
    centre_ = read_position();
    normal_ = read_vector();
    major_ = read_vector();
    ratio_ = read_real();
    sine_ = read_real();
    cosine_ = read_real();
}
void CONE::copy_fields(ENTITY_LIST& list, const CONE* src)
{
    SURFACE::copy_fields(list, src);
    centre_ = src->centre_;
    normal_ = src->normal_;
    major_ = src->major_;
    ratio_ = src->ratio_;
    sine_ = src->sine_;
    cosine_ = src->cosine_;
}
void CONE::fix_fields(ENTITY** array) { SURFACE::fix_fields(array); }
// u is the angle around the axis measured from the major axis, and v is the signed height along
// the normal. The distance from the axis isn't used, so a point off the surface keeps its own
// height and angle.
SPApar_pos CONE::param(const SPAposition& pos) const
{
    const SPAvector d = pos - centre_;
    const double h = d % normal_;
    const SPAvector radial = d - h * normal_;
    const SPAunit_vector mx = normalise(major_);
    const SPAunit_vector my = normalise(normal_ * mx);
    // Dividing the minor component by the ratio undoes the squash of an elliptical section, so
    // that u matches the angle eval_position takes. A ratio of 0 is replaced by 1 to avoid
    // dividing by zero.
    const double r = ratio_ != 0 ? ratio_ : 1.0;
    return SPApar_pos(wrap_angle(std::atan2((radial % my) / r, radial % mx)), h);
}
SPAposition CONE::eval_position(const SPApar_pos& uv) const
{
    const double m = major_.len();
    // The radius grows with height by the tangent of the half angle. With a major length of 2,
    // sine 0.6 and cosine 0.8, v = 4 gives 2 + 3 = 5, and k below becomes 2.5. A zero cosine has
    // no tangent, so the radius then stays at m.
    const double rad = cosine_ != 0 ? m + uv.v * sine_ / cosine_ : m;
    // k rescales the whole ellipse, minor axis included, so the section keeps its ratio at each
    // height. It reaches 0 at the apex, and the test on m avoids a division by zero.
    const double k = m > 0 ? rad / m : 0.0;
    const SPAvector minor = ratio_ * (normal_ * major_);
    return centre_ + uv.v * normal_ + k * (std::cos(uv.u) * major_ + std::sin(uv.u) * minor);
}
SPAunit_vector CONE::eval_normal(const SPApar_pos& uv) const
{
    const SPAvector minor = ratio_ * (normal_ * major_);
    const SPAunit_vector radial = normalise(std::cos(uv.u) * major_ + std::sin(uv.u) * minor);
    // The outward radial direction is tilted against the axis by the half angle. For a cylinder
    // with cosine 1 it is purely radial; a negative cosine turns it inward. The height uv.v has no
    // influence.
    return normalise(cosine_ * radial - sine_ * normal_);
}
void CONE::transform_geometry(const SPAtransf& t)
{
    centre_ = centre_ * t;
    normal_ = normal_ * t;
    // The major vector carries any scaling in its length. Ratio, sine and cosine have no dimension
    // and stay as they are.
    major_ = major_ * t;
}

// --- SPHERE ---------------------------------------------------------------------

KERNEL_COMMON_IMPL(SPHERE, SURFACE, "sphere", SPHERE_TYPE, SPHERE_LEVEL)
SPHERE::SPHERE() = default;
SPHERE::~SPHERE() = default;
SPHERE::SPHERE(const SPAposition& centre, double radius) : centre_(centre), radius_(radius) {}
void SPHERE::save_fields(ENTITY_LIST& list) const
{
    write_id_level("sphere", SPHERE_LEVEL);
    SURFACE::save_fields(list);
    write_position(centre_);
    write_real(radius_);
}
void SPHERE::restore_fields()
{
    SURFACE::restore_fields();
    centre_ = read_position();
    radius_ = read_real();
}
void SPHERE::copy_fields(ENTITY_LIST& list, const SPHERE* src)
{
    SURFACE::copy_fields(list, src);
    centre_ = src->centre_;
    radius_ = src->radius_;
}
void SPHERE::fix_fields(ENTITY** array) { SURFACE::fix_fields(array); }
// u is the longitude and v the latitude about the global z axis, not about an axis of the sphere.
// At the centre there is no direction, so the default parameters are returned before the division
// by the length.
SPApar_pos SPHERE::param(const SPAposition& pos) const
{
    const SPAvector d = pos - centre_;
    const double l = d.len();
    if (l == 0)
        return SPApar_pos();
    // Rounding can push z / l slightly beyond 1 in size, where asin gives NaN, hence the clamp. u
    // is wrapped to a full turn, while v runs from -pi/2 to pi/2.
    return SPApar_pos(wrap_angle(std::atan2(d.y(), d.x())), std::asin(std::max(-1.0, std::min(1.0, d.z() / l))));
}
SPAposition SPHERE::eval_position(const SPApar_pos& uv) const
{
    return centre_ + radius_ * SPAvector(std::cos(uv.v) * std::cos(uv.u), std::cos(uv.v) * std::sin(uv.u), std::sin(uv.v));
}
SPAunit_vector SPHERE::eval_normal(const SPApar_pos& uv) const
{
    return SPAunit_vector(std::cos(uv.v) * std::cos(uv.u), std::cos(uv.v) * std::sin(uv.u), std::sin(uv.v));
}
void SPHERE::transform_geometry(const SPAtransf& t)
{
    centre_ = centre_ * t;
    // A sphere stores no orientation, so a rotation only moves the centre. The poles stay on the
    // global z direction, and a surface point's (u, v) can change.
    radius_ *= t.scaling();
}

// --- TORUS ----------------------------------------------------------------------

KERNEL_COMMON_IMPL(TORUS, SURFACE, "torus", TORUS_TYPE, TORUS_LEVEL)
TORUS::TORUS() = default;
TORUS::~TORUS() = default;
TORUS::TORUS(const SPAposition& centre, const SPAunit_vector& normal, double major, double minor)
    : centre_(centre), normal_(normal), major_(major), minor_(minor)
{
    require_direction(normal_);
}
void TORUS::save_fields(ENTITY_LIST& list) const
{
    write_id_level("torus", TORUS_LEVEL);
    SURFACE::save_fields(list);
    write_position(centre_);
    write_vector(normal_);
    write_real(major_);
    write_real(minor_);
}
void TORUS::restore_fields()
{
    SURFACE::restore_fields();
    centre_ = read_position();
    normal_ = read_vector();
    major_ = read_real();
    minor_ = read_real();
}
void TORUS::copy_fields(ENTITY_LIST& list, const TORUS* src)
{
    SURFACE::copy_fields(list, src);
    centre_ = src->centre_;
    normal_ = src->normal_;
    major_ = src->major_;
    minor_ = src->minor_;
}
void TORUS::fix_fields(ENTITY** array) { SURFACE::fix_fields(array); }
// Finds u around the axis first, then the point of the centre circle at that angle, and measures v
// around the tube from there. With major 5 and minor 1, a point 5 from the axis and 1 above the
// centre has only a component along the normal left, so v is pi/2.
SPApar_pos TORUS::param(const SPAposition& pos) const
{
    SPAunit_vector x, y;
    frame(normal_, x, y);
    const SPAvector d = pos - centre_;
    const double u = wrap_angle(std::atan2(d % y, d % x));
    const SPAvector ring = major_ * (std::cos(u) * x + std::sin(u) * y);
    const SPAvector rel = d - ring;
    const SPAunit_vector out = normalise(ring);
    // Unlike u, v isn't wrapped: it comes straight from atan2 and lies between -pi and pi, with 0
    // on the outer side of the tube. Code that compares v values has to allow for the negative
    // half.
    return SPApar_pos(u, std::atan2(rel % normal_, rel % out));
}
SPAposition TORUS::eval_position(const SPApar_pos& uv) const
{
    SPAunit_vector x, y;
    frame(normal_, x, y);
    const SPAvector radial = std::cos(uv.u) * x + std::sin(uv.u) * y;
    return centre_ + (major_ + minor_ * std::cos(uv.v)) * radial + minor_ * std::sin(uv.v) * normal_;
}
SPAunit_vector TORUS::eval_normal(const SPApar_pos& uv) const
{
    SPAunit_vector x, y;
    frame(normal_, x, y);
    const SPAvector radial = std::cos(uv.u) * x + std::sin(uv.u) * y;
    return normalise(std::cos(uv.v) * radial + std::sin(uv.v) * normal_);
}
void TORUS::transform_geometry(const SPAtransf& t)
{
    centre_ = centre_ * t;
    normal_ = normal_ * t;
    // Both radii are plain numbers that the point and vector transforms don't reach, so the scale
    // has to be applied to each by hand.
    major_ *= t.scaling();
    minor_ *= t.scaling();
}

// --- SPLINE ---------------------------------------------------------------------

KERNEL_COMMON_IMPL(SPLINE, SURFACE, "spline", SPLINE_TYPE, SPLINE_LEVEL)
SPLINE::SPLINE() = default;
SPLINE::~SPLINE() = default;
// The surface is a single bicubic Bezier patch. Its 16 control points are stored with u as the
// slow index: point (i, j) is at 4 * i + j, so (2, 3) is element 11. Saving, copying and
// evaluation rely on this order.
SPLINE::SPLINE(const SPAposition net[16])
{
    for (int i = 0; i < 16; ++i)
        net_[i] = net[i];
}
void SPLINE::save_fields(ENTITY_LIST& list) const
{
    write_id_level("spline", SPLINE_LEVEL);
    SURFACE::save_fields(list);
    for (const SPAposition& p : net_)
        write_position(p);
}
void SPLINE::restore_fields()
{
    SURFACE::restore_fields();
    for (SPAposition& p : net_)
        p = read_position();
}
void SPLINE::copy_fields(ENTITY_LIST& list, const SPLINE* src)
{
    SURFACE::copy_fields(list, src);
    for (int i = 0; i < 16; ++i)
        net_[i] = src->net_[i];
}
void SPLINE::fix_fields(ENTITY** array) { SURFACE::fix_fields(array); }
namespace {
// Fills b with the four cubic Bernstein weights at t and d with their derivatives. The weights add
// up to 1 and the derivatives to 0: at t = 0.5, b is 0.125, 0.375, 0.375, 0.125 and d is -0.75,
// -0.75, 0.75, 0.75.
void bernstein(double t, double b[4], double d[4])
{
    const double s = 1 - t;
    b[0] = s * s * s;
    b[1] = 3 * t * s * s;
    b[2] = 3 * t * t * s;
    b[3] = t * t * t;
    d[0] = -3 * s * s;
    d[1] = 3 * s * s - 6 * t * s;
    d[2] = 6 * t * s - 3 * t * t;
    d[3] = 3 * t * t;
}
}
SPAposition SPLINE::eval_position(const SPApar_pos& uv) const
{
    double bu[4], du[4], bv[4], dv[4];
    bernstein(uv.u, bu, du);
    bernstein(uv.v, bv, dv);
    SPAvector acc;
    // Points can't be weighted and added directly, so the sum runs over offsets from a default
    // position, which is added back at the end. As the weights add up to 1, that reference point
    // cancels out.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            acc += bu[i] * bv[j] * (net_[4 * i + j] - SPAposition());
    return SPAposition() + acc;
}
SPAunit_vector SPLINE::eval_normal(const SPApar_pos& uv) const
{
    double bu[4], du[4], bv[4], dv[4];
    bernstein(uv.u, bu, du);
    bernstein(uv.v, bv, dv);
    SPAvector su, sv;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const SPAvector p = net_[4 * i + j] - SPAposition();
            // One direction is differentiated while the other keeps its plain weights, which gives
            // the two tangents. Their cross product, u tangent first, fixes the side the normal
            // points to.
            su += du[i] * bv[j] * p;
            sv += bu[i] * dv[j] * p;
        }
    return normalise(su * sv);
}
SPApar_pos SPLINE::param(const SPAposition& pos) const
{
    // Nearest point of a grid, refined once around the best cell.
    SPApar_pos best;
    // Larger than any squared distance expected here, so the first grid point replaces it. The
    // best result is kept across passes, so a finer pass can't make it worse, and on a tie the
    // earlier point stays.
    double bestd = 1e300;
    double lo_u = 0, lo_v = 0, span = 1.0;
    // Three passes of 17 by 17 points each, 867 evaluations in all. The step shrinks from 1/16 to
    // 1/128 to 1/1024, so the answer is a grid point and not an exact foot. The first, coarse pass
    // decides which region the later ones search.
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i <= 16; ++i)
            for (int j = 0; j <= 16; ++j) {
                // A window centred on a best point near the border reaches outside the patch, so
                // samples are clamped to the range 0 to 1. Some of them then fall on the same
                // border point, which does no harm.
                const SPApar_pos uv(std::min(1.0, std::max(0.0, lo_u + span * i / 16)),
                                    std::min(1.0, std::max(0.0, lo_v + span * j / 16)));
                const double d = (eval_position(uv) - pos).len_sq();
                if (d < bestd) {
                    bestd = d;
                    best = uv;
                }
            }
        // The new window is one eighth as wide and centred on the best point, so it reaches one
        // old step to either side: after the first pass, 1/16 each way.
        span /= 8;
        lo_u = best.u - span / 2;
        lo_v = best.v - span / 2;
    }
    return best;
}
// Moving the control points moves the whole patch exactly, because a Bezier patch is an affine
// combination of them. The parameters of a surface point therefore stay the same.
void SPLINE::transform_geometry(const SPAtransf& t)
{
    for (SPAposition& p : net_)
        p = p * t;
}

// --- CURVE -------------------------------------------------------------------------

KERNEL_COMMON_IMPL(CURVE, ENTITY, "curve", CURVE_TYPE, CURVE_LEVEL)
CURVE::CURVE() = default;
CURVE::~CURVE() = default;
void CURVE::save_fields(ENTITY_LIST& list) const
{
    write_id_level("curve", CURVE_LEVEL);
    ENTITY::save_common(list);
}
void CURVE::restore_fields() { ENTITY::restore_common(); }
void CURVE::copy_fields(ENTITY_LIST& list, const CURVE* src) { ENTITY::copy_common(list, src); }
void CURVE::fix_fields(ENTITY** array) { ENTITY::fix_common(array, SCAN_RESTORE); }
SPAposition CURVE::eval(double) const { return SPAposition(); }
double CURVE::param(const SPAposition&) const { return 0.0; }
SPAvector CURVE::eval_deriv(double) const { return SPAvector(); }
void CURVE::transform_geometry(const SPAtransf&) {}
// Works as SURFACE::apply_transform does: a curve shared by several edges is moved once per done
// list, and backup() precedes the change.
void CURVE::apply_transform(const SPAtransf& t, ENTITY_LIST& done, logical, logical)
{
    if (done.lookup(this) >= 0)
        return;
    done.add(this);
    backup();
    transform_geometry(t);
}

// --- STRAIGHT ------------------------------------------------------------------------

KERNEL_COMMON_IMPL(STRAIGHT, CURVE, "straight", STRAIGHT_TYPE, STRAIGHT_LEVEL)
STRAIGHT::STRAIGHT() = default;
STRAIGHT::~STRAIGHT() = default;
STRAIGHT::STRAIGHT(const SPAposition& root, const SPAunit_vector& dir) : root_(root), dir_(dir)
{
    require_direction(dir_);
}
void STRAIGHT::save_fields(ENTITY_LIST& list) const
{
    write_id_level("straight", STRAIGHT_LEVEL);
    CURVE::save_fields(list);
    write_position(root_);
    write_vector(dir_);
}
void STRAIGHT::restore_fields()
{
    CURVE::restore_fields();
    root_ = read_position();
    dir_ = read_vector();
}
void STRAIGHT::copy_fields(ENTITY_LIST& list, const STRAIGHT* src)
{
    CURVE::copy_fields(list, src);
    root_ = src->root_;
    dir_ = src->dir_;
}
void STRAIGHT::fix_fields(ENTITY** array) { CURVE::fix_fields(array); }
SPAposition STRAIGHT::eval(double t) const { return root_ + t * dir_; }
// The inverse of eval for points on the line, because dir_ has unit length and t is thus a
// distance from the root. Other points get the parameter of their perpendicular foot.
double STRAIGHT::param(const SPAposition& pos) const { return (pos - root_) % dir_; }
SPAvector STRAIGHT::eval_deriv(double) const { return dir_; }
void STRAIGHT::transform_geometry(const SPAtransf& t)
{
    root_ = root_ * t;
    // The direction stays a unit vector, so scaling shows up in the parameters: after scaling by
    // 2, the point that was at t = 3 is at t = 6.
    dir_ = dir_ * t;
}

// --- ELLIPSE ----------------------------------------------------------------------

KERNEL_COMMON_IMPL(ELLIPSE, CURVE, "ellipse", ELLIPSE_TYPE, ELLIPSE_LEVEL)
ELLIPSE::ELLIPSE() = default;
ELLIPSE::~ELLIPSE() = default;
// The length of major_axis is the major radius, and ratio is minor over major, so 1 gives a
// circle. The parameter starts at the major axis and turns towards normal cross major.
ELLIPSE::ELLIPSE(const SPAposition& centre, const SPAunit_vector& normal, const SPAvector& major_axis, double ratio)
    : centre_(centre), normal_(normal), major_(major_axis), ratio_(ratio)
{
    require_direction(normal_);
    require_direction(major_);
}
void ELLIPSE::save_fields(ENTITY_LIST& list) const
{
    write_id_level("ellipse", ELLIPSE_LEVEL);
    CURVE::save_fields(list);
    write_position(centre_);
    write_vector(normal_);
    write_vector(major_);
    write_real(ratio_);
}
void ELLIPSE::restore_fields()
{
    CURVE::restore_fields();
    centre_ = read_position();
    normal_ = read_vector();
    major_ = read_vector();
    ratio_ = read_real();
}
void ELLIPSE::copy_fields(ENTITY_LIST& list, const ELLIPSE* src)
{
    CURVE::copy_fields(list, src);
    centre_ = src->centre_;
    normal_ = src->normal_;
    major_ = src->major_;
    ratio_ = src->ratio_;
}
void ELLIPSE::fix_fields(ENTITY** array) { CURVE::fix_fields(array); }
SPAposition ELLIPSE::eval(double t) const
{
    return centre_ + std::cos(t) * major_ + std::sin(t) * ratio_ * (normal_ * major_);
}
double ELLIPSE::param(const SPAposition& pos) const
{
    const SPAvector d = pos - centre_;
    const SPAvector minor = normal_ * major_;
    const double m2 = major_.len_sq();
    // A zero major axis would mean dividing by zero; such an ellipse is a single point, so 0
    // serves as its parameter.
    if (m2 == 0)
        return 0.0;
    const double r = ratio_ != 0 ? ratio_ : 1.0;
    return wrap_angle(std::atan2((d % minor) / (m2 * r), (d % major_) / m2));
}
SPAvector ELLIPSE::eval_deriv(double t) const
{
    return -std::sin(t) * major_ + std::cos(t) * ratio_ * (normal_ * major_);
}
void ELLIPSE::transform_geometry(const SPAtransf& t)
{
    centre_ = centre_ * t;
    normal_ = normal_ * t;
    // Scaling is carried by the length of the major vector, from which eval also derives the minor
    // axis, so ratio_ needs no change.
    major_ = major_ * t;
}

// --- INTCURVE, PCURVE --------------------------------------------------------------

KERNEL_COMMON_IMPL(INTCURVE, CURVE, "intcurve", INTCURVE_TYPE, INTCURVE_LEVEL)
INTCURVE::INTCURVE() = default;
INTCURVE::~INTCURVE() = default;
// Writes its id and the curve's part but no shape data of its own, so restoring and copying also
// just pass to the base.
void INTCURVE::save_fields(ENTITY_LIST& list) const
{
    write_id_level("intcurve", INTCURVE_LEVEL);
    CURVE::save_fields(list);
}
void INTCURVE::restore_fields() { CURVE::restore_fields(); }
void INTCURVE::copy_fields(ENTITY_LIST& list, const INTCURVE* src) { CURVE::copy_fields(list, src); }
void INTCURVE::fix_fields(ENTITY** array) { CURVE::fix_fields(array); }

// PCURVE derives directly from ENTITY and not from CURVE, so its record has no "curve" level, and
// it is registered among the entity's subclasses below.
KERNEL_COMMON_IMPL(PCURVE, ENTITY, "pcurve", PCURVE_TYPE, PCURVE_LEVEL)
PCURVE::PCURVE() = default;
PCURVE::~PCURVE() = default;
void PCURVE::save_fields(ENTITY_LIST& list) const
{
    write_id_level("pcurve", PCURVE_LEVEL);
    ENTITY::save_common(list);
}
void PCURVE::restore_fields() { ENTITY::restore_common(); }
void PCURVE::copy_fields(ENTITY_LIST& list, const PCURVE* src) { ENTITY::copy_common(list, src); }
void PCURVE::fix_fields(ENTITY** array) { ENTITY::fix_common(array, SCAN_RESTORE); }

// --- registration -------------------------------------------------------------------

namespace {
// Heads of the lists of registered subclasses, one for each class that is registered. They are
// constant-initialised to null, which happens before the restore_def constructors below run.
restore_def* SURFACE_subclasses = nullptr;
restore_def* CURVE_subclasses = nullptr;
restore_def* no_subclasses = nullptr;
restore_def* plane_leaf = nullptr;
restore_def* cone_leaf = nullptr;
restore_def* sphere_leaf = nullptr;
restore_def* torus_leaf = nullptr;
restore_def* spline_leaf = nullptr;
restore_def* straight_leaf = nullptr;
restore_def* ellipse_leaf = nullptr;
restore_def* intcurve_leaf = nullptr;

// The name must equal the one the class passes to write_id_level, since that is what stands in the
// file. The first argument places the class under its parent and the last is its own list, so a
// new surface type needs a definition here with SURFACE_subclasses as its parent.
restore_def surface_def(ENTITY_subclasses, "surface", nullptr, SURFACE::restore_entity, SURFACE_subclasses);
restore_def plane_def(SURFACE_subclasses, "plane", nullptr, PLANE::restore_entity, plane_leaf);
restore_def cone_def(SURFACE_subclasses, "cone", nullptr, CONE::restore_entity, cone_leaf);
restore_def sphere_def(SURFACE_subclasses, "sphere", nullptr, SPHERE::restore_entity, sphere_leaf);
restore_def torus_def(SURFACE_subclasses, "torus", nullptr, TORUS::restore_entity, torus_leaf);
restore_def spline_def(SURFACE_subclasses, "spline", nullptr, SPLINE::restore_entity, spline_leaf);
restore_def curve_def(ENTITY_subclasses, "curve", nullptr, CURVE::restore_entity, CURVE_subclasses);
restore_def straight_def(CURVE_subclasses, "straight", nullptr, STRAIGHT::restore_entity, straight_leaf);
restore_def ellipse_def(CURVE_subclasses, "ellipse", nullptr, ELLIPSE::restore_entity, ellipse_leaf);
restore_def intcurve_def(CURVE_subclasses, "intcurve", nullptr, INTCURVE::restore_entity, intcurve_leaf);
restore_def pcurve_def(ENTITY_subclasses, "pcurve", nullptr, PCURVE::restore_entity, no_subclasses);
}  // namespace

// Referenced by the restore code so that these registrations are always linked.
void kernel_link_geometry() {}
