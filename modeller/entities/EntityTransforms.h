#pragma once
// Conversions between kernel transforms, the program's 4x4 placement
// matrices (row-major, rows 0-2 the linear part, row 3 the translation) and
// rotation vectors (axis times angle in radians); and the transform between
// the frames of two entities.

#include "core/Vector.h"
#include "kernel/SPAtransf.h"

class ENTITY;
class RotVkNode;
class ThreeDEntity;

// The entity's kernel transform in matrix form and 1; the identity and 0 when it has none.
int getBodyTransformMatrix(const ENTITY* entity, double out[16]);
bool transfToMatrix(const SPAtransf& transform, double out[16]);
// As transfToMatrix with the nine linear elements clamped to [-1, 1].
int transfToMatrixClamped(const SPAtransf& transform, double out[16]);
// r := -mat2rotvec(upper-left 3x3), t := row 3.
void matrixToRotationTranslation(const double matrix[16], Vector& r, Vector& t);
// translate(t) x rotate(|r|, r).
SPAtransf makeTransfFromRotation(const Vector& r, const Vector& t);
// g x rotate(|r|, r) x translate(t).
SPAtransf composeTransfFromRotation(const SPAtransf& g, const Vector& r, const Vector& t);
void placementMatrix(const Vector& r, const Vector& t, double out[16]);
// mat2rotvec of the transpose of the transform's affine part.
Vector transfRotationVector(const SPAtransf& transform);
// rotate(|r|, r) (the identity for a zero vector).
SPAtransf rotationTransf(const Vector& r);
// The program-wide working transform of the placement operations.
SPAtransf& workingTransform();

// Carries coordinates of A's frame (its host node A and parent entity A)
// into B's frame: inverse(T_A) x T_B with T = ThreeDEntity::getTransfToWorld
// (with own). The identity when the kernel reports an error on the way.
SPAtransf getRelativeTransform(const RotVkNode* nodeA, const RotVkNode* nodeB, const ThreeDEntity* entityA,
                               const ThreeDEntity* entityB);
