/*
 * Runs small row-major matrix routines over a scratch stack that each thread owns. A routine
 * handed a null destination takes its result space from mtmp, and that space stays valid until
 * mrelease goes back to a mark at or below it. rotvec2mat and r3rotation are built on the
 * element-wise routines: they take a mark, chain calls with null destinations, write the answer to
 * out and release. A result that must outlive the release therefore needs its space taken before
 * the mark.
 */
#include "MatrixStack.h"

#include "Vector.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// Heap space standing in for stack space past the capacity; start is compared with a mark to
// decide when it can go.
struct OverflowBlock {
    int start;  // logical position where it was taken
    std::unique_ptr<double[]> data;
};

// One scratch stack per thread, so that routines given a null destination
// can run on several threads at once. The doubles are allocated at a
// thread's first use, so threads that never take scratch space pay nothing
// for it.
struct ScratchStack {
    std::unique_ptr<double[]> base;

    // Logical top of the stack. Beyond mstackCapacity it keeps counting, so
    // that marks taken while the stack is exhausted still nest; the doubles
    // above the capacity live in heap blocks.
    int top = 0;

    // Ascending by start, because marks nest.
    std::vector<OverflowBlock> overflowBlocks;

    // The first call allocates zeroed doubles, but space taken again after a release holds
    // whatever was left there.
    double* doubles()
    {
        if (!base)
            base = std::make_unique<double[]>(mstackCapacity);
        return base.get();
    }
};

thread_local ScratchStack scratch;

double* take(int n)
{
    return mtmp(n);
}

// Rounding can push a cosine just past 1, to 1.0000000000000002 say, where acos would return NaN.
double clampUnit(double v)
{
    return v > 1.0 ? 1.0 : (v < -1.0 ? -1.0 : v);
}

double dot3(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Rotation angle about the unit axis a that carries u into w, in [0, pi].
double rotationAngle(const double* w, const double* u, const double* a)
{
    // When u and w make the same angle with a, their projections onto the plane normal to a both
    // have squared length 1 - au * au, and the dot product of the projections is w.u - au * au.
    // With a = z, u = x and w = y, q is 0 and the angle pi/2. u must not lie along a, or the
    // divisor is 0.
    const double au = dot3(a, u);
    const double q = (dot3(w, u) - au * au) / (1.0 - au * au);
    return std::acos(clampUnit(q));
}

}  // namespace

// ---- temporary stack ---------------------------------------------------------

double* mtmp(int n)
{
    ScratchStack& st = scratch;
    // A request for nothing takes nothing, so no element at this address belongs to the caller.
    // The min keeps the address within the array, or one past its end, when top has counted beyond
    // the capacity.
    if (n <= 0)
        return st.doubles() + std::min(st.top, mstackCapacity);
    // Subtracting n from the capacity, rather than adding it to top, cannot overflow an int. With
    // top = 9990, n = 10 still fits and brings top to 10000, while n = 11 goes to the heap.
    if (st.top <= mstackCapacity - n) {
        double* p = st.doubles() + st.top;
        st.top += n;
        return p;
    }
    std::fputs("mat mtmp(): stack overflow\n", stderr);
    // start is the top before this block is counted, so a mark taken just before the call equals
    // it and frees the block on release. Growing the vector moves the owners, not the doubles, so
    // addresses given out earlier stay valid.
    st.overflowBlocks.push_back({st.top, std::unique_ptr<double[]>(new double[n])});
    // With top = 9990 and n = 20 the logical top becomes 10010, and further requests go to the
    // heap until a release brings it down.
    st.top += n;
    return st.overflowBlocks.back().data.get();
}

int mmark()
{
    // May exceed mstackCapacity while heap blocks are in use.
    return scratch.top;
}

void mrelease(int mark)
{
    ScratchStack& st = scratch;
    if (mark < 0)
        mark = 0;
    // Starts ascend, so popping from the back until one lies below the mark frees just the blocks
    // at or above it. With blocks at 9990 and 10010, releasing to 10010 frees the second and keeps
    // the first.
    while (!st.overflowBlocks.empty() && st.overflowBlocks.back().start >= mark)
        st.overflowBlocks.pop_back();
    // The old top is not consulted, so marks have to be released in nested order.
    st.top = mark;
}

int mstackOverflowBlocks()
{
    return static_cast<int>(scratch.overflowBlocks.size());
}

// ---- element-wise and block routines -------------------------------------------

double* mfill(int n, double* out, double value)
{
    if (!out)
        out = take(n);
    for (int i = 0; i < n; ++i)
        out[i] = value;
    return out;
}

double* mident(int rows, int cols, double* out)
{
    if (!out)
        out = take(rows * cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            out[i * cols + j] = (i == j) ? 1.0 : 0.0;
    return out;
}

double* mcopy(int n, const double* src, double* out)
{
    if (!out)
        out = take(n);
    // The copy runs forward, so an out that begins inside src, past its first element, would read
    // values already overwritten.
    if (out != src)
        for (int i = 0; i < n; ++i)
            out[i] = src[i];
    return out;
}

double* mgetsub(int /*srcRows*/, int srcCols, int row0, int col0, int rows, int cols,
                const double* src, double* out)
{
    if (!out)
        out = take(rows * cols);
    // The caller keeps the block inside src. Taking the top left 3 x 3 of a matrix with srcCols =
    // 4, element (1, 2) comes from src[6].
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            out[i * cols + j] = src[(row0 + i) * srcCols + col0 + j];
    return out;
}

double* mputsub(int rows, int cols, int dstRows, int dstCols, int row0, int col0,
                const double* src, double* out)
{
    if (!out)
        out = take(dstRows * dstCols);
    // Elements of the destination outside the block keep their former contents.
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            out[(row0 + i) * dstCols + col0 + j] = src[i * cols + j];
    return out;
}

double* madd(int n, const double* a, const double* b, double* out)
{
    if (!out)
        out = take(n);
    for (int i = 0; i < n; ++i)
        out[i] = a[i] + b[i];
    return out;
}

double* msub(int n, const double* a, const double* b, double* out)
{
    if (!out)
        out = take(n);
    for (int i = 0; i < n; ++i)
        out[i] = a[i] - b[i];
    return out;
}

double* mscale(int n, double x, const double* v, double* out)
{
    if (!out)
        out = take(n);
    // Each element depends only on the one at the same index, so out may be v; r3rotation relies
    // on this to flip and normalise its axis in place.
    for (int i = 0; i < n; ++i)
        out[i] = x * v[i];
    return out;
}

double* mtrans(int rows, int cols, const double* a, double* out)
{
    if (!out)
        out = take(rows * cols);
    // The result has rows columns, hence the stride: for a 2 x 3 input, element (0, 2) moves from
    // a[2] to out[4].
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            out[j * rows + i] = a[i * cols + j];
    return out;
}

double* mmul(int rows, int inner, int cols, const double* a, const double* b, double* out)
{
    if (!out)
        out = take(rows * cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            double s = 0.0;
            for (int k = 0; k < inner; ++k)
                s += a[i * inner + k] * b[k * cols + j];
            out[i * cols + j] = s;
        }
    return out;
}

// ---- rotations -------------------------------------------------------------------

double* rotvec2mat(const double* v, double* out)
{
    const double x = v[0], y = v[1], z = v[2];
    const double t = std::sqrt(x * x + y * y + z * z);
    // Taken before the mark, so that the release at the end gives back only the intermediates.
    if (!out)
        out = take(9);
    const int mark = mmark();
    // A zero vector would make the quotients below 0 / 0.
    if (t > -1e-9 && t < 1e-9) {
        mident(3, 3, out);
    } else {
        // k is the cross-product matrix of the unscaled v, so dividing by t and t * t replaces
        // normalising the axis: R = I + (sin t / t) k + ((1 - cos t) / t^2) k k. For v = (0, 0,
        // pi/2) the rows come out as (0, -1, 0), (1, 0, 0), (0, 0, 1), which carries x into y.
        const double k[9] = {0.0, -z, y, z, 0.0, -x, -y, x, 0.0};
        double* kk = mmul(3, 3, 3, k, k, nullptr);
        double* sum = madd(9, mident(3, 3, nullptr), mscale(9, std::sin(t) / t, k, nullptr), nullptr);
        madd(9, sum, mscale(9, (1.0 - std::cos(t)) / (t * t), kk, nullptr), out);
    }
    for (int i = 0; i < 9; ++i)
        out[i] = clampUnit(out[i]);
    mrelease(mark);
    return out;
}

double* mat2rotvec(const double* R, double* out)
{
    if (!out)
        out = take(3);
    // The trace of a rotation by t is 1 + 2 cos t. A quarter turn about z has the diagonal 0, 0,
    // 1, so c = 0 and t = pi/2.
    const double c = clampUnit((R[0] + R[4] + R[8] - 1.0) / 2.0);
    const double t = std::acos(c);
    double axis[3];
    // Without a turn there is no axis to find, and sin(t) would be a vanishing divisor.
    if (t < 1e-9) {
        out[0] = out[1] = out[2] = 0.0;
        return out;
    }
    if (std::numbers::pi - t < 0.001) {
        // Near a half turn the antisymmetric part vanishes: take the axis
        // from the diagonal, z (then y) non-negative.
        const double a = (R[0] + 1.0) / 2.0;
        const double b = (R[4] + 1.0) / 2.0;
        const double c2 = (R[8] + 1.0) / 2.0;
        if (c2 > 1e-9) {
            axis[0] = std::sqrt(a);
            axis[1] = std::sqrt(b);
            axis[2] = std::sqrt(c2);
            // R[6] + R[2] is 4xz at a half turn; with z taken positive, its sign is the sign of x.
            if (R[6] + R[2] < 0.0)
                axis[0] = -axis[0];
            if (R[7] + R[5] < 0.0)
                axis[1] = -axis[1];
        } else if (b > 1e-9) {
            axis[0] = std::sqrt(a);
            axis[1] = std::sqrt(b);
            axis[2] = 0.0;
            if (R[3] + R[1] < 0.0)
                axis[0] = -axis[0];
        } else {
            axis[0] = 1.0;
            axis[1] = 0.0;
            axis[2] = 0.0;
        }
        // Short of an exact half turn the squares do not quite sum to 1, and the result's length
        // has to be t.
        const double len = std::sqrt(dot3(axis, axis));
        if (len > 0.0)
            for (double& e : axis)
                e /= len;
    } else {
        // R minus its transpose is 2 sin t times the cross-product matrix of the axis. For a
        // quarter turn about z, R[3] - R[1] = 2 and d = 2, so the z component is 1.
        const double d = 2.0 * std::sin(t);
        axis[0] = (R[7] - R[5]) / d;
        axis[1] = (R[2] - R[6]) / d;
        axis[2] = (R[3] - R[1]) / d;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = t * axis[i];
    return out;
}

int r3rotation(const double* p, const double* q, const double* r, const double* s, double* out)
{
    if (!out)
        return 0;
    const int mark = mmark();
    // A rotation keeps the angle between two vectors, so q.s has to match p.r. p and r must not be
    // nearly equal or opposite, since vectors on one line leave the turn about that line
    // undetermined.
    const bool ok =
        std::fabs(dot3(q, q) - 1.0) <= 0.1 && std::fabs(dot3(s, s) - 1.0) <= 0.1 &&
        std::fabs(dot3(p, p) - 1.0) <= 0.1 && std::fabs(dot3(r, r) - 1.0) <= 0.1 &&
        std::fabs(dot3(q, s) - dot3(p, r)) <= 0.1 &&
        mnorm(3, msub(3, p, r, nullptr)) >= 0.1 && mnorm(3, madd(3, p, r, nullptr)) >= 0.1;
    if (!ok) {
        std::fputs("initial conditions not met\n", stderr);
        mrelease(mark);
        return 0;
    }
    double* d1 = msub(3, q, p, nullptr);
    double* d2 = msub(3, s, r, nullptr);
    const double n1 = mnorm(3, d1);
    const double n2 = mnorm(3, d2);
    double axis[3];
    if (n1 < 0.001 && n2 < 0.001) {
        mfill(3, out, 0.0);
    } else if (n1 < 0.001) {
        // A vector that stays put lies on the axis, and the other pair gives the angle. That angle
        // is never negative, so the sense of the turn goes into the axis: with q = z, r = x and s
        // = -y, r x s is -z, and the axis is flipped to -z with angle pi/2.
        mcopy(3, q, axis);
        if (dot3(axis, vcross(r, s, nullptr)) < 0.0)
            mscale(3, -1.0, axis, axis);
        mscale(3, rotationAngle(s, r, axis), axis, out);
    } else if (n2 < 0.001) {
        mcopy(3, s, axis);
        if (dot3(axis, vcross(p, q, nullptr)) < 0.0)
            mscale(3, -1.0, axis, axis);
        mscale(3, rotationAngle(q, p, axis), axis, out);
    } else {
        double* u1 = mscale(3, 1.0 / n1, d1, nullptr);
        double* u2 = mscale(3, 1.0 / n2, d2, nullptr);
        // Each displacement is perpendicular to the axis, so their cross product lies along it
        // unless they are parallel. Testing unit copies keeps the threshold independent of how far
        // the vectors move.
        if (mnorm(3, vcross(u1, u2, nullptr)) > 0.001) {
            vcross(d1, d2, axis);
        } else {
            // Parallel displacements: the axis lies in the plane of p and r.
            const double k = dot3(d1, d2) / (2.0 * (1.0 - dot3(q, p)));
            // For unit vectors 2 (1 - q.p) is the squared length of d1, so k is the ratio of d2 to
            // d1, and k p - r is perpendicular to both displacements.
            msub(3, mscale(3, k, p, nullptr), r, axis);
        }
        // rotationAngle needs a unit axis.
        mscale(3, 1.0 / mnorm(3, axis), axis, axis);
        if (dot3(axis, vcross(p, q, nullptr)) < 0.0 || dot3(axis, vcross(r, s, nullptr)) < 0.0)
            mscale(3, -1.0, axis, axis);
        // Consistent input gives the same angle twice; the mean splits the difference that the
        // tolerances above let through.
        const double angle = (rotationAngle(q, p, axis) + rotationAngle(s, r, axis)) / 2.0;
        mscale(3, angle, axis, out);
    }
    mrelease(mark);
    return 1;
}

int r3solve(const double* p, const double* q, const double* r, const double* s, double* out)
{
    // When the input is turned down, out keeps its former contents.
    r3rotation(p, q, r, s, out);
    return 1;
}

// ---- other routines ----------------------------------------------------------------

double mnorm(int n, const double* v)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += v[i] * v[i];
    return std::sqrt(s);
}

double* vcross(const double* a, const double* b, double* out)
{
    if (!out)
        out = take(3);
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
    return out;
}

double* mtranssq(int n, double* a)
{
    // Starting j at i + 1 swaps each pair once; a full range would swap it back.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            std::swap(a[i * n + j], a[j * n + i]);
    return a;
}

void mfprint(FILE* stream, const char* format, int rows, int cols, const double* m)
{
    // format is applied to one double at a time, so it must hold a single floating-point
    // conversion.
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j)
            std::fprintf(stream, format, m[i * cols + j]);
        std::fputc('\n', stream);
    }
}

void mprint(int rows, int cols, const double* m)
{
    mfprint(stdout, " %12.5e", rows, cols, m);
}

void mmul33(const double* a, const double* b, double* out)
{
    // With a null out the product would land in stack space whose address is dropped here.
    mmul(3, 3, 3, a, b, out);
}

void mxform33(const double* m, const Vector& v, Vector& out)
{
    const Vector p = v;  // out may be v
    out.x = m[0] * p.x + m[1] * p.y + m[2] * p.z;
    out.y = m[3] * p.x + m[4] * p.y + m[5] * p.z;
    out.z = m[6] * p.x + m[7] * p.y + m[8] * p.z;
}

void mxformPoint(const double* m, const Vector& p, Vector& out)
{
    const Vector q = p;
    // The translation sits in the last column, elements 3, 7 and 11.
    out.x = m[0] * q.x + m[1] * q.y + m[2] * q.z + m[3];
    out.y = m[4] * q.x + m[5] * q.y + m[6] * q.z + m[7];
    out.z = m[8] * q.x + m[9] * q.y + m[10] * q.z + m[11];
}

void mxformPointF(const double* m, const FloatVector& p, FloatVector& out)
{
    // All coordinates are read before the first write, so out may be p.
    const double x = p.x, y = p.y, z = p.z;
    out.x = static_cast<float>(m[0] * x + m[1] * y + m[2] * z + m[3]);
    out.y = static_cast<float>(m[4] * x + m[5] * y + m[6] * z + m[7]);
    out.z = static_cast<float>(m[8] * x + m[9] * y + m[10] * z + m[11]);
}

void mxform4(const double* m, const double* p, double* out)
{
    // p needs only three elements, while out receives four.
    const double x = p[0], y = p[1], z = p[2];
    out[0] = m[0] * x + m[1] * y + m[2] * z + m[3];
    out[1] = m[4] * x + m[5] * y + m[6] * z + m[7];
    out[2] = m[8] * x + m[9] * y + m[10] * z + m[11];
    out[3] = m[12] * x + m[13] * y + m[14] * z + 1.0;
}
