#pragma once
// The plate writers of the MicroStation BASIC, DDP and visiPlan/SCAD exports
// and the CAD link's plane senders. Lengths are metres as the objects supply
// them; every writer writes to the stream it is given.

#include "core/Vector.h"

#include <iosfwd>
#include <string>

// The BASIC block that places the outline as a shape and extrudes it by
// the thickness along the normal, lengths in the macro scale. Nothing for
// fewer than three points.
void writeBasicShape(std::ostream& out, const Vector& normal, double thickness, const Vector* points, int count);
// One DDP plate record ("004 " or, with holes, "104 " and the name): the
// first point, the frame directions, the thickness and the outline in the
// plate's own 2D frame, four points a line.
void writeDdpPlane(std::ostream& out, const std::string& name, const Vector& normal, double thickness,
                   const Vector* points, int count, bool hasHoles);
// The line after a plate's hole records.
void writeEndNegative(std::ostream& out);
// One plate row of the visiPlan/SCAD exports: the outline loop and its holes
// one after the other in points, loopSizes[0..loopCount-1] points each.
void writeScadPlate(std::ostream& out, const std::string& name, const Vector& normal, double thickness,
                    const Vector* points, const int* loopSizes, int loopCount, int flag);

// Import-channel "Plane" (normal, thickness, outline) and "PlaneNeg" (the
// same with the hole sizes and hole points); nothing without a peer.
void sendPlaneToCad(const Vector& normal, double thickness, const Vector* points, int count);
void sendPlaneNegToCad(const Vector& normal, double thickness, const Vector* points, int count, int holeCount,
                       const int* holeSizes, int holePointCount, const Vector* holePoints);
