/*
 * Implements the out-of-line vector operations and the storage handling of VectorArray, which owns
 * its buffer and reallocates it only through resize or assignment.
 */
#include "Vector.h"

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <utility>

void Vector::rotateAboutZ(double angle)
{
    const double r = std::sqrt(x * x + y * y);
    const double t = std::atan2(y, x) + angle;
    x = r * std::cos(t);
    y = r * std::sin(t);
}

Vector perpendicularVector(const Vector& v)
{
    // Dropping the smallest component leaves the two larger ones to swap, with one negated, so the
    // result cannot be nearly zero for a non-zero v. For (0, 0, 1) the x axis is chosen and the
    // result is (0, 1, 0).
    const Vector u = unitVector(v);
    const double ax = std::fabs(u.x), ay = std::fabs(u.y), az = std::fabs(u.z);
    // Smallest component's axis; ties go to x, then y.
    if (az < ax && az < ay)
        return unitVector(Vector(u.y, -u.x, 0.0));
    if (ay < ax)
        return unitVector(Vector(-u.z, 0.0, u.x));
    return unitVector(Vector(0.0, u.z, -u.y));
}

FloatVector perpendicularVector(const FloatVector& v)
{
    return FloatVector(perpendicularVector(Vector(v)));
}

std::ostream& operator<<(std::ostream& os, const Vector& v)
{
    return os << v.x << ',' << v.y << ',' << v.z << std::flush;
}

std::ostream& operator<<(std::ostream& os, const FloatVector& v)
{
    return os << v.x << ',' << v.y << ',' << v.z << std::flush;
}

std::ostream& operator<<(std::ostream& os, const IntVector& v)
{
    return os << v.x << ',' << v.y << ',' << v.z << std::flush;
}

VectorArray::VectorArray(const VectorArray& other) : size(other.size), capacity(other.capacity)
{
    // The whole capacity is copied, not just the elements in use. Without storage only the
    // requested minimum carries over.
    if (other.data) {
        data = new Vector[capacity];
        std::copy(other.data, other.data + capacity, data);
    }
}

VectorArray::VectorArray(VectorArray&& other) noexcept
    : data(std::exchange(other.data, nullptr)),
      size(std::exchange(other.size, 0u)),
      capacity(std::exchange(other.capacity, 0u))
{
}

VectorArray& VectorArray::operator=(const VectorArray& other)
{
    if (this != &other) {
        // The copy is made before anything is released, so a failed allocation leaves this array
        // as it was.
        VectorArray copy(other);
        *this = std::move(copy);
    }
    return *this;
}

VectorArray& VectorArray::operator=(VectorArray&& other) noexcept
{
    if (this != &other) {
        delete[] data;
        data = std::exchange(other.data, nullptr);
        size = std::exchange(other.size, 0u);
        capacity = std::exchange(other.capacity, 0u);
    }
    return *this;
}

VectorArray::~VectorArray()
{
    delete[] data;
}

void VectorArray::resize(unsigned n, const Vector* source, int stride, bool shrink)
{
    const unsigned current = data ? capacity : 0;

    if (n == 0) {
        if (shrink) {
            delete[] data;
            data = nullptr;
            capacity = 0;
        }
        size = 0;
        return;
    }
    // The storage is reused and the source is not read; elements between the old and the new size
    // keep what they held.
    if (n == current || (n < current && !shrink)) {
        size = n;
        return;
    }

    // A recorded capacity without storage is a requested minimum.
    const unsigned newCapacity = (!data && capacity > n) ? capacity : n;
    Vector* fresh = nullptr;
    try {
        fresh = new Vector[newCapacity];
    } catch (...) {
        delete[] data;
        data = nullptr;
        size = 0;
        capacity = 0;
        throw;
    }

    const unsigned kept = data ? std::min(n, size) : 0;
    if (kept)
        std::copy(data, data + kept, fresh);
    // Filling runs to the new capacity, not to n, so the source must reach that far: with a
    // recorded minimum of 10, resize(3, source) reads 10 elements. The old storage is released
    // only afterwards, so the source may point into it.
    if (source) {
        for (unsigned i = kept; i < newCapacity; ++i)
            fresh[i] = source[static_cast<std::ptrdiff_t>(i - kept) * stride];
    }

    delete[] data;
    data = fresh;
    capacity = newCapacity;
    size = n;
}
