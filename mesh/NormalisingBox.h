#pragma once

// The frame the mesh optimiser works in: the box's centre moved to the
// origin and its largest extent scaled to 1, so its constants and
// tolerances mean the same for every model size.

#include "core/Vector.h"

#include <algorithm>

struct NormalisingBox {
    Vector minimum;
    Vector maximum;
    Vector centre;
    double scale = 1.0;

    NormalisingBox() = default;
    // Per axis the smaller of the minima and the larger of the maxima.
    NormalisingBox(const Vector& a, const Vector& b)
        : minimum(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
          maximum(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z))
    {
        centre = (minimum + maximum) * 0.5;
        scale = std::max({maximum.x - minimum.x, maximum.y - minimum.y, maximum.z - minimum.z});
    }

    // A box of one point (or none) has no extent to scale by: 1 keeps the
    // frame a pure shift.
    double usableScale() const { return scale > 0.0 ? scale : 1.0; }
    Vector normalise(const Vector& p) const { return (p - centre) / usableScale(); }
    Vector restore(const Vector& p) const { return p * usableScale() + centre; }
};
