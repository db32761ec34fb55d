#pragma once
// 3x3 matrix, row-major. v * M treats v as a row vector, M * v as a column vector.

#include "SPAvector.h"

class SPAmatrix {
public:
    SPAmatrix();  // identity
    SPAmatrix(const SPAvector& r0, const SPAvector& r1, const SPAvector& r2);

    double element(int i, int j) const { return m_[i][j]; }
    void set_element(int i, int j, double v) { m_[i][j] = v; }
    SPAvector row(int i) const { return {m_[i][0], m_[i][1], m_[i][2]}; }
    SPAvector column(int j) const { return {m_[0][j], m_[1][j], m_[2][j]}; }

    SPAmatrix transpose() const;
    // The inverse; a singular matrix gives the zero matrix.
    SPAmatrix inverse() const;
    double determinant() const;
    logical is_identity(double tol = SPAresnor) const;

    bool operator==(const SPAmatrix& o) const;

private:
    double m_[3][3];
};

SPAmatrix operator*(const SPAmatrix& a, const SPAmatrix& b);
SPAmatrix operator*(const SPAmatrix& a, double d);
SPAvector operator*(const SPAvector& v, const SPAmatrix& m);  // row vector
SPAvector operator*(const SPAmatrix& m, const SPAvector& v);  // column vector
SPAposition operator*(const SPAposition& p, const SPAmatrix& m);
