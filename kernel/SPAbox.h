#pragma once
// Axis-aligned box. The empty box has low = (+1e37)^3 and high = (-1e37)^3,
// so folding min/max over it keeps the caller's start values.

#include "SPAvector.h"

class SPAtransf;

class SPAbox {
public:
    SPAbox();  // empty
    explicit SPAbox(const SPAposition& p);
    SPAbox(const SPAposition& a, const SPAposition& b);  // any two opposite corners

    const SPAposition& low() const { return lo_; }
    const SPAposition& high() const { return hi_; }
    SPAposition mid() const { return interpolate(0.5, lo_, hi_); }
    logical empty() const;

    SPAbox& operator|=(const SPAbox& o);
    SPAbox& operator|=(const SPAposition& p);
    logical operator>>(const SPAposition& p) const;  // contains, with SPAresabs
    bool operator==(const SPAbox& o) const { return lo_ == o.lo_ && hi_ == o.hi_; }

private:
    SPAposition lo_, hi_;
};

SPAbox operator|(const SPAbox& a, const SPAbox& b);
// The box of the transformed corners.
SPAbox operator*(const SPAbox& b, const SPAtransf& t);
