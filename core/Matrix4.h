#pragma once

// 4 x 4 matrices held as 16 doubles, as OpenGL and the plan and link code
// keep them. Inversion does not care about the layout: the inverse of the
// transpose is the transpose of the inverse, so a row-major matrix gives its
// row-major inverse and a column-major one its column-major inverse.

// out = the inverse of m; false (out untouched) when m is singular to
// working precision, judged relative to its largest pivot so that the
// answer does not depend on the matrix's scale. out may be m.
bool invertMatrix4(const double m[16], double out[16]);
