#pragma once
// Placing an entity by a rotation vector (axis scaled to the angle in
// radians) and a translation, as the builders, the model tree and the objects
// place their bodies.

#include "core/Vector.h"

class ENTITY;

// Turns the entity about R's direction by |R| radians, then moves it by T:
// two kernel transform calls. A failed call is reported in the run log and
// the placement goes on with the next one.
void applyRotationTranslation(const Vector& R, const Vector& T, ENTITY* entity);
