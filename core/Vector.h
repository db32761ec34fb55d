#pragma once

// 3-vector value types. They are plain records (trivially copyable, no
// virtual functions) because point clouds, voxel grids and fitter input keep
// them in large contiguous arrays.
//
// Conversions between the element types are explicit: an implicit narrowing
// (Vector -> FloatVector) or truncation (-> IntVector) would hide precision
// loss, and implicit widening would make mixed scalar expressions ambiguous.

#include <cmath>
#include <iosfwd>
#include <type_traits>

struct FloatVector;
struct IntVector;

struct Vector {
    double x, y, z;

    constexpr Vector(double x_ = 0.0, double y_ = 0.0, double z_ = 0.0) : x(x_), y(y_), z(z_) {}
    explicit Vector(const FloatVector& f);

    Vector& operator+=(const Vector& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    Vector& operator-=(const Vector& b)
    {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }

    // Turns (x, y) about the z axis by angle radians; z unchanged.
    void rotateAboutZ(double angle);
};

struct FloatVector {
    float x, y, z;

    constexpr FloatVector(float x_ = 0.0f, float y_ = 0.0f, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}
    explicit FloatVector(const Vector& v)
        : x(static_cast<float>(v.x)), y(static_cast<float>(v.y)), z(static_cast<float>(v.z)) {}

    FloatVector& operator+=(const FloatVector& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    FloatVector& operator-=(const FloatVector& b)
    {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
};

struct IntVector {
    int x, y, z;

    constexpr IntVector(int x_ = 0, int y_ = 0, int z_ = 0) : x(x_), y(y_), z(z_) {}
    // Truncates toward zero.
    explicit IntVector(const FloatVector& f)
        : x(static_cast<int>(f.x)), y(static_cast<int>(f.y)), z(static_cast<int>(f.z)) {}
    explicit IntVector(const Vector& v)
        : x(static_cast<int>(v.x)), y(static_cast<int>(v.y)), z(static_cast<int>(v.z)) {}
};

// Homogeneous point; callers pass w = 1 for points.
struct FloatVector4 {
    float x, y, z, w;

    constexpr FloatVector4(float x_ = 0.0f, float y_ = 0.0f, float z_ = 0.0f, float w_ = 0.0f)
        : x(x_), y(y_), z(z_), w(w_) {}
};

inline Vector::Vector(const FloatVector& f) : x(f.x), y(f.y), z(f.z) {}

static_assert(std::is_trivially_copyable_v<Vector> && sizeof(Vector) == 3 * sizeof(double));
static_assert(std::is_trivially_copyable_v<FloatVector> && sizeof(FloatVector) == 3 * sizeof(float));
static_assert(std::is_trivially_copyable_v<IntVector> && sizeof(IntVector) == 3 * sizeof(int));
static_assert(std::is_trivially_copyable_v<FloatVector4> && sizeof(FloatVector4) == 4 * sizeof(float));

// ---- Vector arithmetic -------------------------------------------------------

inline Vector operator+(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector operator-(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector operator-(const Vector& a) { return {-a.x, -a.y, -a.z}; }
inline Vector operator*(double s, const Vector& v) { return {s * v.x, s * v.y, s * v.z}; }
inline Vector operator*(const Vector& v, double s) { return {s * v.x, s * v.y, s * v.z}; }
inline Vector operator/(const Vector& v, double d)
{
    const double r = 1.0 / d;
    return {v.x * r, v.y * r, v.z * r};
}
inline Vector operator/(const Vector& v, int d) { return v / static_cast<double>(d); }
// Dot product.
inline double operator*(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline double dotProduct(const Vector& a, const Vector& b, bool clamp = false)
{
    double d = a * b;
    if (clamp)
        d = d > 1.0 ? 1.0 : (d < -1.0 ? -1.0 : d);
    return d;
}

inline Vector crossProduct(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline double vectorLengthSquared(const Vector& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
inline double vectorLength(const Vector& v) { return std::sqrt(vectorLengthSquared(v)); }

// Scales v to unit length in place and returns its former length; an exact
// zero vector is left as it is.
inline double normaliseInPlace(Vector& v)
{
    const double len = vectorLength(v);
    if (len != 0.0) {
        const double r = 1.0 / len;
        v.x *= r;
        v.y *= r;
        v.z *= r;
    }
    return len;
}

// Scales v to unit length in place and returns a copy of it.
inline Vector normalise(Vector& v)
{
    normaliseInPlace(v);
    return v;
}

inline Vector unitVector(const Vector& v)
{
    Vector u = v;
    normaliseInPlace(u);
    return u;
}

// Angle in [0, pi]; pi/2 when either operand is zero.
inline double angleBetween(const Vector& a, const Vector& b)
{
    return std::acos(dotProduct(unitVector(a), unitVector(b), true));
}

// A unit vector perpendicular to v (zero for a zero v).
Vector perpendicularVector(const Vector& v);

// ---- FloatVector arithmetic --------------------------------------------------

inline FloatVector operator+(const FloatVector& a, const FloatVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline FloatVector operator-(const FloatVector& a, const FloatVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline FloatVector operator-(const FloatVector& a) { return {-a.x, -a.y, -a.z}; }
inline FloatVector operator*(float s, const FloatVector& v) { return {s * v.x, s * v.y, s * v.z}; }
inline FloatVector operator*(const FloatVector& v, float s) { return {s * v.x, s * v.y, s * v.z}; }
inline FloatVector operator/(const FloatVector& v, float d)
{
    const float r = 1.0f / d;
    return {v.x * r, v.y * r, v.z * r};
}
inline FloatVector operator/(const FloatVector& v, int d) { return v / static_cast<float>(d); }
inline float operator*(const FloatVector& a, const FloatVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline float dotProduct(const FloatVector& a, const FloatVector& b, bool clamp = false)
{
    float d = a * b;
    if (clamp)
        d = d > 1.0f ? 1.0f : (d < -1.0f ? -1.0f : d);
    return d;
}

inline FloatVector crossProduct(const FloatVector& a, const FloatVector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float vectorLengthSquared(const FloatVector& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
inline float vectorLength(const FloatVector& v) { return std::sqrt(vectorLengthSquared(v)); }

inline FloatVector normalise(FloatVector& v)
{
    const float len = vectorLength(v);
    if (len != 0.0f) {
        const float r = 1.0f / len;
        v.x *= r;
        v.y *= r;
        v.z *= r;
    }
    return v;
}

inline FloatVector unitVector(const FloatVector& v)
{
    FloatVector u = v;
    return normalise(u);
}

inline float angleBetween(const FloatVector& a, const FloatVector& b)
{
    return std::acos(dotProduct(unitVector(a), unitVector(b), true));
}

// Computed in double, rounded to float.
FloatVector perpendicularVector(const FloatVector& v);

// ---- IntVector arithmetic ----------------------------------------------------

inline IntVector operator+(const IntVector& a, const IntVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline IntVector operator-(const IntVector& a, const IntVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// Voxel index to position: a float scale gives a FloatVector, a double scale a Vector.
inline FloatVector operator*(float s, const IntVector& v)
{
    return {s * static_cast<float>(v.x), s * static_cast<float>(v.y), s * static_cast<float>(v.z)};
}
inline FloatVector operator*(const IntVector& v, float s) { return s * v; }
inline Vector operator*(double s, const IntVector& v) { return {s * v.x, s * v.y, s * v.z}; }
inline Vector operator*(const IntVector& v, double s) { return s * v; }

// ---- Printing: "x,y,z" in the stream's number format, flushed, no line end ----

std::ostream& operator<<(std::ostream& os, const Vector& v);
std::ostream& operator<<(std::ostream& os, const FloatVector& v);
std::ostream& operator<<(std::ostream& os, const IntVector& v);

// ---- VectorArray -------------------------------------------------------------

// Growable point array of the fitting engine. `data` may be null with a
// non-zero `capacity`: that capacity is then the minimum of the first
// allocation.
struct VectorArray {
    Vector* data = nullptr;
    unsigned size = 0;
    unsigned capacity = 0;

    VectorArray() = default;
    explicit VectorArray(unsigned minimumCapacity) : capacity(minimumCapacity) {}
    VectorArray(const VectorArray& other);
    VectorArray(VectorArray&& other) noexcept;
    VectorArray& operator=(const VectorArray& other);
    VectorArray& operator=(VectorArray&& other) noexcept;
    ~VectorArray();

    Vector& operator[](unsigned i) { return data[i]; }
    const Vector& operator[](unsigned i) const { return data[i]; }

    // Sets the number of elements in use to n. Storage is reallocated when
    // growing past the capacity, or when shrinking with `shrink` set; then
    // the kept elements are copied and, with a source, every further element
    // of the new storage is filled from source[0], source[stride], ...
    // On allocation failure the array is left empty and the exception passes on.
    void resize(unsigned n, const Vector* source = nullptr, int stride = 1, bool shrink = false);
};
