#pragma once
// A node's rigid transform in its two-matrix form: rotationMatrix =
// [R 0; 0 1] with R = rotvec2mat(-r), translationMatrix = identity with its
// bottom row (R t, 1), both row-major for row vectors, so that
// p' = p translationMatrix rotationMatrix = Rot(r) p + t; read by OpenGL as
// column-major, multiplying by rotationMatrix and then translationMatrix
// places the node's frame in its parent's.

#include "core/Vector.h"

class RotVkNode;
class threeDrawClass_c;

void identityMatrix(double m[16]);
void rigidTransformMatrices(const Vector& rotation, const Vector& translation, double rotationMatrix[16],
                            double translationMatrix[16]);
void rigidTransformFromMatrices(const double rotationMatrix[16], const double translationMatrix[16],
                                Vector& rotation, Vector& translation);
// c = translationMatrix rotationMatrix s q (row-vector order): the rotation
// out is c with the bottom row (0, 0, 0, 1); the translation out is identity
// with the bottom row of c times the transpose of the rotation out.
void composeRigidTransform(const double rotationMatrix[16], const double q[16], const double translationMatrix[16],
                           const double s[16], double rotationOut[16], double translationOut[16]);
// inverse(a) b of the nodes' own transforms, as rotation vector and translation.
void relativeNodeTransform(const RotVkNode* a, const RotVkNode* b, Vector& rotation, Vector& translation);
// Adds degrees to component 0, 1 or 2 of the node's rotation vector and
// refreshes the node's matrices and kernel node.
void stepNodeRotation(int component, RotVkNode* node, double degrees);
// 4x4 row-major product out = a b (out may not alias).
// Makes the window's two view matrices the rigid motion of the 3x3 rotation
// D and translation v and, in view mode 1, moves the eye with the view.
void setViewMotion(threeDrawClass_c* window, const double D[9], const Vector& v);
void multiply4(const double a[16], const double b[16], double out[16]);
void transpose4(const double a[16], double out[16]);
