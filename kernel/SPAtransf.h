#pragma once
// Affine transform in the row-vector convention: p * T = p * A + t, where A
// (affine()) includes any scale and its row i is the image of unit axis i.
// a * b applies a first, then b.

#include "SPAmatrix.h"

#include <cstdio>

extern FILE* debug_file_ptr;  // defined by the program; the kernel's weak default is stdout

class SPAtransf {
public:
    SPAtransf() = default;  // identity
    // The scale passed is the uniform factor already contained in affine.
    SPAtransf(const SPAmatrix& affine, const SPAvector& translation, double scale = 1.0);

    const SPAmatrix& affine() const { return a_; }
    const SPAvector& translation() const { return t_; }
    double scaling() const { return s_; }

    logical identity() const { return identity_; }
    logical rotate() const { return rotate_; }
    logical reflect() const { return reflect_; }
    logical shear() const { return shear_; }

    SPAtransf inverse() const;

    // Three rows of A, then t, each "%.6f %.6f %.6f\n", then "scaling %.6f\n".
    // A null file prints to stdout.
    void print(FILE* fp = debug_file_ptr) const;

    bool operator==(const SPAtransf& o) const { return a_ == o.a_ && t_ == o.t_ && s_ == o.s_; }

private:
    void classify();

    SPAmatrix a_;
    SPAvector t_;
    double s_ = 1.0;
    logical identity_ = TRUE, rotate_ = FALSE, reflect_ = FALSE, shear_ = FALSE;
};

SPAtransf operator*(const SPAtransf& a, const SPAtransf& b);
SPAposition operator*(const SPAposition& p, const SPAtransf& t);
SPAvector operator*(const SPAvector& v, const SPAtransf& t);            // linear part only
SPAunit_vector operator*(const SPAunit_vector& v, const SPAtransf& t);  // renormalised
SPAposition& operator*=(SPAposition& p, const SPAtransf& t);
SPAvector& operator*=(SPAvector& v, const SPAtransf& t);

SPAtransf translate_transf(const SPAvector& v);
// Right-handed rotation by angle (radians) about an axis through the origin.
SPAtransf rotate_transf(double angle, const SPAvector& axis);
SPAtransf scale_transf(double s);
SPAtransf make_transf(const SPAmatrix& affine, const SPAvector& translation);
// The rotation of |R| about R, followed by the translation T.
SPAtransf applyRotationTranslation(const SPAvector& R, const SPAvector& T);
