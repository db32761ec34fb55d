#pragma once
// Snapping a catalogue flange to its back face: the flange is picked in the
// 3D window, one point of its back face is measured in a bubble view of the
// scan, and the flange slides with its run along its axis until the back
// face passes through that point (a member of threeDrawClass_c; see
// ThreeDrawClass.h, kept beside the bubble viewer whose measuring it drives).

#include "core/Vector.h"

class threeDrawClass_c;

// The slide along the connector direction that brings a flange of the
// thickness with its connector at position, facing direction (unit), to a
// back face through measured: the measured point's distance from the
// connector plane, with the thickness added, or taken from the thickness
// when the point lies away from the connector.
double flangeBackFaceSlide(const Vector& measured, const Vector& position, const Vector& direction, double thickness,
                           bool awayFromConnector);

// The measurement of the back-face point: the world point measured, false
// when none was. By default a one-point pick in the active bubble viewer,
// read back from the annotation being made in the model's store; tests put
// their own in. Null restores the default; the previous one is answered.
using FlangeBackFaceMeasurement = bool (*)(threeDrawClass_c* window, Vector& measured);
FlangeBackFaceMeasurement setFlangeBackFaceMeasurement(FlangeBackFaceMeasurement measurement);
