#pragma once
// The placement arithmetic of the object placement dialog: a cached 4 x 4
// row-major matrix (rotation in rows 0-2, translation in row 3, the layout of
// a kernel transform) split into a rotation vector and a translation and
// built back, and the nudges of the arrow buttons. Kept in a namespace of
// its own: the object classes carry the same operations under the same names.

#include "core/Vector.h"
#include "kernel/SPAtransf.h"

namespace placementmath {

constexpr double radiansPerDegree = 0.017453292519943295;
constexpr double degreesPerRadian = 57.29577951308232;

// r is the negated rotation vector of the upper-left 3 x 3 block, t elements
// 12 to 14, so that placementMatrix(r, t) gives a rigid matrix back.
void matrixToRotationTranslation(const double matrix[16], Vector& r, Vector& t);
// The matrix of x -> R(r) x + t: rotvec2mat(-r) in the upper-left block
// (acting on row vectors), t in row 3.
void placementMatrix(const Vector& r, const Vector& t, double matrix[16]);

SPAtransf matrixToTransf(const double matrix[16]);
// The transform's affine part (each element clamped to [-1, 1]) in rows 0-2,
// its translation in row 3, column 3 (0, 0, 0, 1).
void transfToMatrixClamped(const SPAtransf& transform, double matrix[16]);

// rotate(|r|, r) x translate(t) of the matrix's split.
SPAtransf workingTransform(const double matrix[16]);
// The placement moved by distance along axis, after its rotation and
// translation.
void translatePlacement(double matrix[16], const Vector& axis, double distance);
// The placement turned by angle (radians) about axis through point.
void rotatePlacement(double matrix[16], const SPAtransf& working, const Vector& axis, double angle,
                     const Vector& point);
// One round trip through rotation vector and translation: drops scale and shear.
void normalisePlacement(double matrix[16]);

// The unit axes carried, as directions, through a transform.
void frameAxes(const SPAtransf& toWorld, Vector axes[3]);

}  // namespace placementmath
