#pragma once
// Positions, vectors, unit vectors, parameter positions and intervals, with the
// kernel's tolerances. Positions and vectors are kept apart so that only the
// meaningful combinations compile.

#include "Logical.h"

#include <cmath>

inline constexpr double SPAresabs = 1e-6;   // distance below which points coincide
inline constexpr double SPAresnor = 1e-10;  // length below which a direction is zero

class SPAvector {
public:
    constexpr SPAvector() = default;
    constexpr SPAvector(double x, double y, double z) : c_{x, y, z} {}

    constexpr double x() const { return c_[0]; }
    constexpr double y() const { return c_[1]; }
    constexpr double z() const { return c_[2]; }
    constexpr double coordinate(int i) const { return c_[i]; }
    double& coordinate(int i) { return c_[i]; }
    void set_x(double v) { c_[0] = v; }
    void set_y(double v) { c_[1] = v; }
    void set_z(double v) { c_[2] = v; }
    void set_coordinate(int i, double v) { c_[i] = v; }

    SPAvector& operator+=(const SPAvector& o)
    {
        for (int i = 0; i < 3; ++i) c_[i] += o.c_[i];
        return *this;
    }
    SPAvector& operator-=(const SPAvector& o)
    {
        for (int i = 0; i < 3; ++i) c_[i] -= o.c_[i];
        return *this;
    }
    SPAvector& operator*=(double d)
    {
        for (double& v : c_) v *= d;
        return *this;
    }
    SPAvector& operator/=(double d)
    {
        for (double& v : c_) v /= d;
        return *this;
    }

    double len() const { return std::sqrt(c_[0] * c_[0] + c_[1] * c_[1] + c_[2] * c_[2]); }
    double len_sq() const { return c_[0] * c_[0] + c_[1] * c_[1] + c_[2] * c_[2]; }
    logical is_zero(double tol = SPAresabs) const { return len() <= tol; }

protected:
    double c_[3] = {0, 0, 0};
};

// A direction, normalised when it is made. A vector shorter than SPAresnor
// gives the zero vector and no error.
class SPAunit_vector : public SPAvector {
public:
    constexpr SPAunit_vector() = default;
    SPAunit_vector(double x, double y, double z) : SPAvector(x, y, z) { normalise_in_place(); }
    SPAunit_vector(const SPAvector& v) : SPAvector(v) { normalise_in_place(); }

private:
    void normalise_in_place()
    {
        const double l = len();
        if (l < SPAresnor) {
            c_[0] = c_[1] = c_[2] = 0;
            return;
        }
        for (double& v : c_) v /= l;
    }
};

class SPAposition {
public:
    constexpr SPAposition() = default;
    constexpr SPAposition(double x, double y, double z) : c_{x, y, z} {}
    explicit constexpr SPAposition(const SPAvector& v) : c_{v.x(), v.y(), v.z()} {}

    constexpr double x() const { return c_[0]; }
    constexpr double y() const { return c_[1]; }
    constexpr double z() const { return c_[2]; }
    constexpr double coordinate(int i) const { return c_[i]; }
    double& coordinate(int i) { return c_[i]; }
    void set_x(double v) { c_[0] = v; }
    void set_y(double v) { c_[1] = v; }
    void set_z(double v) { c_[2] = v; }
    void set_coordinate(int i, double v) { c_[i] = v; }

    SPAposition& operator+=(const SPAvector& v)
    {
        for (int i = 0; i < 3; ++i) c_[i] += v.coordinate(i);
        return *this;
    }
    SPAposition& operator-=(const SPAvector& v)
    {
        for (int i = 0; i < 3; ++i) c_[i] -= v.coordinate(i);
        return *this;
    }

private:
    double c_[3] = {0, 0, 0};
};

// Parameter-space position (u, v) on a surface.
class SPApar_pos {
public:
    constexpr SPApar_pos() = default;
    constexpr SPApar_pos(double u, double v) : u(u), v(v) {}
    double u = 0, v = 0;
};

// Closed parameter interval [start, end].
class SPAinterval {
public:
    constexpr SPAinterval() = default;
    constexpr SPAinterval(double s, double e) : s_(s), e_(e) {}
    constexpr double start_pt() const { return s_; }
    constexpr double end_pt() const { return e_; }
    constexpr double length() const { return e_ - s_; }
    constexpr double mid_pt() const { return 0.5 * (s_ + e_); }
    constexpr logical operator>>(double t) const { return t >= s_ && t <= e_; }
    constexpr bool operator==(const SPAinterval& o) const { return s_ == o.s_ && e_ == o.e_; }

private:
    double s_ = 0, e_ = 0;
};

// --- operators --------------------------------------------------------------

inline SPAvector operator-(const SPAposition& a, const SPAposition& b) { return {a.x() - b.x(), a.y() - b.y(), a.z() - b.z()}; }
inline SPAposition operator+(const SPAposition& p, const SPAvector& v) { return {p.x() + v.x(), p.y() + v.y(), p.z() + v.z()}; }
inline SPAposition operator+(const SPAvector& v, const SPAposition& p) { return p + v; }
inline SPAposition operator-(const SPAposition& p, const SPAvector& v) { return {p.x() - v.x(), p.y() - v.y(), p.z() - v.z()}; }
inline SPAvector operator+(const SPAvector& a, const SPAvector& b) { return {a.x() + b.x(), a.y() + b.y(), a.z() + b.z()}; }
inline SPAvector operator-(const SPAvector& a, const SPAvector& b) { return {a.x() - b.x(), a.y() - b.y(), a.z() - b.z()}; }
inline SPAvector operator-(const SPAvector& a) { return {-a.x(), -a.y(), -a.z()}; }
inline SPAunit_vector operator-(const SPAunit_vector& a) { return SPAunit_vector(SPAvector(-a.x(), -a.y(), -a.z())); }
inline SPAvector operator*(const SPAvector& v, double d) { return {v.x() * d, v.y() * d, v.z() * d}; }
inline SPAvector operator*(double d, const SPAvector& v) { return v * d; }
inline SPAvector operator/(const SPAvector& v, double d) { return {v.x() / d, v.y() / d, v.z() / d}; }
// Dot product.
inline double operator%(const SPAvector& a, const SPAvector& b) { return a.x() * b.x() + a.y() * b.y() + a.z() * b.z(); }
// Cross product.
inline SPAvector operator*(const SPAvector& a, const SPAvector& b)
{
    return {a.y() * b.z() - a.z() * b.y(), a.z() * b.x() - a.x() * b.z(), a.x() * b.y() - a.y() * b.x()};
}
inline bool operator==(const SPAvector& a, const SPAvector& b) { return a.x() == b.x() && a.y() == b.y() && a.z() == b.z(); }
inline bool operator==(const SPAposition& a, const SPAposition& b) { return a.x() == b.x() && a.y() == b.y() && a.z() == b.z(); }
inline bool operator==(const SPApar_pos& a, const SPApar_pos& b) { return a.u == b.u && a.v == b.v; }

// --- functions --------------------------------------------------------------

inline double length(const SPAvector& v) { return v.len(); }
inline SPAunit_vector normalise(const SPAvector& v) { return SPAunit_vector(v); }
inline double distance_to_point(const SPAposition& p, const SPAposition& q) { return (p - q).len(); }
inline logical same_point(const SPAposition& p, const SPAposition& q, double tol = SPAresabs)
{
    return distance_to_point(p, q) <= tol;
}
inline logical same_vector(const SPAvector& a, const SPAvector& b, double tol = SPAresabs)
{
    return (a - b).len() <= tol;
}
// True when the directions are parallel or antiparallel within an angular tolerance.
inline logical parallel(const SPAvector& a, const SPAvector& b, double tol = SPAresnor)
{
    const double la = a.len(), lb = b.len();
    if (la < SPAresnor || lb < SPAresnor) return TRUE;
    return (a * b).len() <= tol * la * lb;
}
inline logical antiparallel(const SPAvector& a, const SPAvector& b, double tol = SPAresnor)
{
    return parallel(a, b, tol) && (a % b) < 0;
}
inline logical perpendicular(const SPAvector& a, const SPAvector& b, double tol = SPAresnor)
{
    const double la = a.len(), lb = b.len();
    if (la < SPAresnor || lb < SPAresnor) return TRUE;
    return std::fabs(a % b) <= tol * la * lb;
}
inline SPAposition interpolate(double t, const SPAposition& a, const SPAposition& b) { return a + t * (b - a); }

// A unit vector perpendicular to u: u crossed with the axis of its smallest
// absolute component (ties go to x, then y, then z), normalised.
SPAunit_vector orthogonal(const SPAunit_vector& u);

extern const SPAunit_vector x_axis;
extern const SPAunit_vector y_axis;
extern const SPAunit_vector z_axis;
extern const SPAposition SPAposition_origin;  // (0, 0, 0)
