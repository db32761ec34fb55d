#pragma once
// The plane operations the section and pipe tools share: the pick of a
// section's two construction planes, the frame of a section profile between
// them, trimming a plane to its line with another, and making a pipe, cone or
// section end in a plane (members of threeDrawClass_c; see ThreeDrawClass.h).

#include "core/Vector.h"

class Global3DEntity;
class PlaneObject;

// What prepareProfile takes and gives.
struct ProfileRequest {
    PlaneObject* first = nullptr;
    PlaneObject* second = nullptr;
    Vector referenceX;
    Vector referenceZ;
    int sectionKind = 0;
    // Out: the rotation vector that turns the profile's frame into the
    // model's, the origin, the extrusion depth, the scale (1) and the offset
    // of the planes' mid-centroid from each plane along its normal.
    Vector rotation;
    Vector origin;
    double depth = 0;
    double scale = 0;
    double firstOffset = 0;
    double secondOffset = 0;
};

// The name of a section kind in the construction-plane prompts and the two
// prompt suffixes; false for a kind the pick does not know.
bool constructionPlaneNames(int sectionKind, const char*& name, const char*& firstSuffix, const char*& secondSuffix);

// Trims the plane to its line of intersection with the other plane: 1, or 0
// when they do not intersect (told in an error box).
int intersectPlaneWithPlane(Global3DEntity* plane, Global3DEntity* otherPlane);
