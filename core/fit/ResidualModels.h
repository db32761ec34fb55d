#pragma once

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The geometric residuals of the fitted shapes with everything that depends
// only on the parameters worked out once: a labelling or a
// Levenberg-Marquardt pass builds one model per block of points and
// evaluates it inline for every point, where the per-point residual
// functions (planeResidual, ...) build one per call.
namespace residualmodels {

// The plane a x + b y + c z + d = 0; the residual is the signed distance.
struct Plane {
    static constexpr int parameterCount = 4;

    double a, b, c, d, u, t;

    explicit Plane(const double* p) : a(p[0]), b(p[1]), c(p[2]), d(p[3])
    {
        const double f = a * a + b * b + c * c;
        u = f == 0.0 ? 0.0 : 1.0 / std::sqrt(f);
        t = f == 0.0 ? 0.0 : 1.0 / f;
    }
    double residual(double x, double y, double z) const { return (a * x + b * y + c * z + d) * u; }
    double residual(double x, double y, double z, double* g) const
    {
        const double o = a * x + b * y + c * z + d;
        g[0] = u * (x - t * o * a);
        g[1] = u * (y - t * o * b);
        g[2] = u * (z - t * o * c);
        g[3] = u;
        return o * u;
    }
};

// Radius, centre.
struct Sphere {
    static constexpr int parameterCount = 4;

    double r, cx, cy, cz;

    explicit Sphere(const double* p) : r(p[0]), cx(p[1]), cy(p[2]), cz(p[3]) {}
    double residual(double x, double y, double z) const
    {
        const double dx = x - cx, dy = y - cy, dz = z - cz;
        return std::sqrt(dx * dx + dy * dy + dz * dz) - r;
    }
    double residual(double x, double y, double z, double* g) const
    {
        const double dx = x - cx, dy = y - cy, dz = z - cz;
        const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double inv = dist == 0.0 ? 0.0 : 1.0 / dist;
        g[0] = -1.0;
        g[1] = -dx * inv;
        g[2] = -dy * inv;
        g[3] = -dz * inv;
        return dist - r;
    }

#if defined(__SSE2__)
    // Two points at once, lane for lane the operations above (so the same
    // values bit for bit): the square roots and divisions, which take the
    // longest, go two to an instruction.
    static constexpr bool pairs = true;

    template <class P>
    void residuals(const P& a, const P& b, double* out) const
    {
        __m128d dist;
        distances(a, b, dist, nullptr);
        const __m128d res = _mm_sub_pd(dist, _mm_set1_pd(r));
        _mm_storel_pd(out, res);
        _mm_storeh_pd(out + 1, res);
    }
    template <class P>
    void residuals(const P& a, const P& b, double* out, double* ga, double* gb) const
    {
        __m128d dist, d[3];
        distances(a, b, dist, d);
        const __m128d nonZero = _mm_cmpneq_pd(dist, _mm_setzero_pd());
        const __m128d inv = _mm_and_pd(_mm_div_pd(_mm_set1_pd(1.0), dist), nonZero);
        const __m128d sign = _mm_set1_pd(-0.0);
        ga[0] = gb[0] = -1.0;
        for (int k = 0; k < 3; ++k) {
            const __m128d gk = _mm_mul_pd(_mm_xor_pd(d[k], sign), inv);
            _mm_storel_pd(ga + k + 1, gk);
            _mm_storeh_pd(gb + k + 1, gk);
        }
        const __m128d res = _mm_sub_pd(dist, _mm_set1_pd(r));
        _mm_storel_pd(out, res);
        _mm_storeh_pd(out + 1, res);
    }

private:
    template <class P>
    void distances(const P& a, const P& b, __m128d& dist, __m128d* d) const
    {
        const __m128d dx = _mm_sub_pd(_mm_set_pd(b.x, a.x), _mm_set1_pd(cx));
        const __m128d dy = _mm_sub_pd(_mm_set_pd(b.y, a.y), _mm_set1_pd(cy));
        const __m128d dz = _mm_sub_pd(_mm_set_pd(b.z, a.z), _mm_set1_pd(cz));
        dist = _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz)));
        if (d) {
            d[0] = dx;
            d[1] = dy;
            d[2] = dz;
        }
    }
#endif
};

// Theta, phi, radius, axis point. b and l are the point's coordinates
// across the axis, h the one that phi turns into l.
struct Cylinder {
    static constexpr int parameterCount = 6;

    double r, px, py, pz, st, ct, sp, cp;

    explicit Cylinder(const double* p)
        : r(p[2]), px(p[3]), py(p[4]), pz(p[5]), st(std::sin(p[0])), ct(std::cos(p[0])), sp(std::sin(p[1])),
          cp(std::cos(p[1]))
    {
    }
    double residual(double x, double y, double z) const
    {
        const double dx = x - px, dy = y - py, dz = z - pz;
        const double b = dx * ct - dz * st;
        const double l = dy * cp + (dz * ct + dx * st) * sp;
        return std::sqrt(b * b + l * l) - r;
    }
    double residual(double x, double y, double z, double* g) const
    {
        const double dx = x - px, dy = y - py, dz = z - pz;
        const double b = dx * ct - dz * st;
        const double h = dz * ct + dx * st;
        const double l = dy * cp + h * sp;
        const double t = std::sqrt(b * b + l * l);
        const double inv = t == 0.0 ? 0.0 : 1.0 / t;
        g[0] = (b * (-dx * st - dz * ct) + l * (b * sp)) * inv;
        g[1] = (l * (-dy * sp + h * cp)) * inv;
        g[2] = -1.0;
        g[3] = (b * (-ct) + l * (-st * sp)) * inv;
        g[4] = (l * (-cp)) * inv;
        g[5] = (b * st + l * (-ct * sp)) * inv;
        return t - r;
    }
};

// Theta, phi, half-angle, apex. v is the coordinate along the axis: in
// front of the apex the residual is the distance from the surface, behind
// it the distance from the apex.
struct Cone {
    static constexpr int parameterCount = 6;

    double px, py, pz, st, ct, sp, cp, sa, ca, ta;

    explicit Cone(const double* p)
        : px(p[3]), py(p[4]), pz(p[5]), st(std::sin(p[0])), ct(std::cos(p[0])), sp(std::sin(p[1])),
          cp(std::cos(p[1])), sa(std::sin(p[2])), ca(std::cos(p[2])), ta(std::tan(p[2]))
    {
    }
    double residual(double x, double y, double z) const
    {
        const double dx = x - px, dy = y - py, dz = z - pz;
        const double b = dx * ct - dz * st;
        const double h = dz * ct + dx * st;
        const double l = dy * cp + h * sp;
        const double v = cp * h - sp * dy;
        if (v > 0.0)
            return (std::sqrt(b * b + l * l) - v * ta) * ca;
        return std::sqrt(b * b + l * l + v * v);
    }
    double residual(double x, double y, double z, double* g) const
    {
        const double dx = x - px, dy = y - py, dz = z - pz;
        const double b = dx * ct - dz * st;
        const double h = dz * ct + dx * st;
        const double l = dy * cp + h * sp;
        const double v = cp * h - sp * dy;
        if (v > 0.0) {
            const double F = std::sqrt(b * b + l * l);
            const double inv = F == 0.0 ? 0.0 : 1.0 / F;
            const double dFt = (b * (-dx * st - dz * ct) + l * (b * sp)) * inv;
            const double dFp = (l * (-dy * sp + h * cp)) * inv;
            const double dFx = (b * (-ct) + l * (-st * sp)) * inv;
            const double dFy = (l * (-cp)) * inv;
            const double dFz = (b * st + l * (-ct * sp)) * inv;
            const double dvt = cp * b;
            const double dvp = -sp * h - cp * dy;
            g[0] = ca * dFt - sa * dvt;
            g[1] = ca * dFp - sa * dvp;
            g[2] = -F * sa - v * ca;
            g[3] = ca * dFx - sa * (-cp * st);
            g[4] = ca * dFy - sa * sp;
            g[5] = ca * dFz - sa * (-cp * ct);
            return (F - v * ta) * ca;
        }
        const double dist = std::sqrt(b * b + l * l + v * v);
        const double inv = dist == 0.0 ? 0.0 : 1.0 / dist;
        g[0] = g[1] = g[2] = 0.0;
        g[3] = -dx * inv;
        g[4] = -dy * inv;
        g[5] = -dz * inv;
        return dist;
    }
};

}  // namespace residualmodels
