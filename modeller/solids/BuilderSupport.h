#pragma once
// Small pieces the solid builders share: conversions between the program's
// vectors and the kernel's, the seam direction of circles made face by face,
// and the shells around one face.

#include "core/Vector.h"
#include "kernel/SPAvector.h"

class BODY;
class FACE;

inline SPAposition toPosition(const Vector& v) { return {v.x, v.y, v.z}; }
inline SPAvector toSpaVector(const Vector& v) { return {v.x, v.y, v.z}; }
inline Vector toVector(const SPAposition& p) { return {p.x(), p.y(), p.z()}; }
inline Vector toVector(const SPAvector& v) { return {v.x(), v.y(), v.z()}; }

// The longest of x × d, y × d and z × d (a later one only when strictly
// longer), made unit: the direction of a circle's start point about d.
SPAunit_vector seamDirection(const SPAunit_vector& d);

// BODY -> LUMP -> SHELL around a chain of faces starting at face.
BODY* bodyAroundFaces(FACE* face);
