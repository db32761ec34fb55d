#pragma once
// Drawing and small geometry the modelling tools, the scene drawing and the
// fitting front-end share beside the window's own members (declared with
// threeDrawClass_c). The drawing runs with the window's GL context current.

#include "core/Vector.h"

#include <array>
#include <string>
#include <vector>

class BODY;
class SPAtransf;
class ThreeDEntity;
class threeDrawClass_c;

// The direction through the transform's rotation and scaling, without its translation.
Vector transformDirection(const Vector& direction, const SPAtransf& transform);

// The 18 ring points (every 20 degrees) of a connector marker: the circle of
// the radius about the base point, turned so that z lies along the axis and
// lifted 0.001 of the axis off the base.
std::array<Vector, 18> connectorMarkerRing(const Vector& base, double radius, const Vector& axis);
// The tube marker of a connector: a triangle strip from the ring (red in
// mode 1, else blue) to the ring moved back by length along the axis
// (yellow); mode 0 also closes the ring with a blue cap.
void drawConnectorMarker(const Vector& base, double radius, const Vector& axis, double length, int mode);

// The twelve edges of the axis-aligned box over two corners given in any
// order: the four along x (axis 0, drawn red), along y (1, green), along z
// (2, blue).
struct BoxEdge {
    Vector from;
    Vector to;
    int axis = 0;
};
std::array<BoxEdge, 12> boxEdges(const float first[3], const float second[3]);
void drawBoxEdges(const float first[3], const float second[3]);
// The same in the frame of the 4x4 matrix (row-major: multiplied onto the
// modelview as its transpose), between a matrix push and pop.
void drawTransformedBoxEdges(const float first[3], const float second[3], const double matrix[16]);

// A pipe branch's members in the order of their connections (nothing for null).
void orderGroupBranch(ThreeDEntity* group);

// Clears a cached object of the window of the object's host node: with b
// the first (a set) or the third (a clear); without b, the second when a
// is set. Nothing during a bend drag, for a null object or one without a
// node or window.
void forgetCachedObject(ThreeDEntity* object, bool a, bool b);

// Of the planar faces of the body's first shell, the one whose plane lies
// nearest the point: its unit normal and n . point. False (outputs left as
// they were) when the body has no planar face.
bool nearestPlanarFace(BODY* body, const Vector& point, Vector& normal, double& offset);

// The labels of a chain of picked points: "[" position "]" units at every
// point, then the length of every segment at its midpoint.
struct ChainLabel {
    Vector at;
    std::string text;
};
std::vector<ChainLabel> pointChainLabels(const threeDrawClass_c& window, const std::vector<Vector>& points);
