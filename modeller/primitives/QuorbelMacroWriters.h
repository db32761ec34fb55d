#pragma once
// The plant-design macro writers: each turns one geometric primitive into
// the lines of one macro element (cylinder, sloped cylinder, circular torus,
// snout, dish, panel) on the macro file of the export in progress, and the
// phrases of lengths, directions and positions those lines are made of.
// Lengths are metres; positions get the export's system translation.

#include "core/Vector.h"

#include <string>
#include <vector>

// One inner loop of a panel: vertices in boundary order and one fillet
// radius a vertex (above 0.00001: a rounded vertex); the caller owns both.
struct PanelLoop {
    int count = 0;
    const Vector* vertices = nullptr;
    const float* filletRadii = nullptr;
};

// "%.1fmm" of the length in millimetres.
std::string formatMillimetres(double metres);
// "x <bearing> y <elevation> z" in degrees, four decimals; a vertical
// direction has the bearing 90.
std::string formatDirectionAngles(const Vector& direction);
// "POS X .. Y .. Z .. wrt /*" of position + translation.
std::string formatQuorbelPosition(const Vector& position, const Vector& translation);

// Replaces each rounded vertex by the fourth corner of the parallelogram of
// its neighbours. Loops of fewer than three vertices stay as they are.
void reflectFilletVertices(Vector* vertices, const float* filletRadii, int count);

// A name may be null (absent): the element is then created unnamed. Names
// are the user's: line breaks and quotes in them are written as '_'.
void writeQuorbelCylinder(const char* name, const Vector& start, const Vector& end, double radius);
void writeQuorbelSlopedCylinder(const char* name, const Vector& start, const Vector& end, double radius,
                                double holeRadius, const Vector& referenceDirection, const Vector& bottomFace,
                                const Vector& topFace);
void writeQuorbelTorus(const char* name, const Vector& yAxis, const Vector& zAxis, const Vector& position,
                       double bendRadius, double tubeRadius, double angleDegrees);
void writeQuorbelSnout(const char* name, const Vector& start, const Vector& end, double bottomRadius,
                       double topRadius, double height);
// One loop of a panel in the panel's frame (rotation row-major, acting on
// vertex - origin); fillet radii may be null.
void writeQuorbelPolygonLoop(double height, const float* filletRadii, const Vector* vertices, int count,
                             const Vector& origin, const double rotation[9]);
// The dishes take generated element names.
void writeQuorbelDish(const Vector& position, double height, const Vector& axis, double radius);
void writeQuorbelSphereDishes(const Vector& centre, double radius);
void writeQuorbelPointDish(const Vector& centre, double radius);
// A panel of the outer loop and the inner loops in order; an outer loop of
// fewer than three vertices writes nothing, and so does such an inner loop.
void writeQuorbelPanel(const char* name, const Vector& normal, double thickness, const Vector* outer, int outerCount,
                       const float* outerFilletRadii, const std::vector<PanelLoop>& innerLoops);
