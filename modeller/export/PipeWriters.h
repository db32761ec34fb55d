#pragma once
// The cylinder writers of the MicroStation BASIC, DDP and visiPlan exports
// and the CAD link's pipe sender: pipes and flanges write themselves through
// them. Settings (macro scale, row counter, signs, import peer) are those of
// PrimitiveWriters.h.

#include "core/Vector.h"

#include <iosfwd>
#include <string>

// The BASIC block that places a cylinder of the radius from start to end,
// lengths in the macro scale.
void writeBasicCylinder(std::ostream& out, const Vector& start, const Vector& end, double radius);
// The DDP pipe record ("002 " and the element name the caller draws): mid point, length, diameter, the cut
// angles of both end faces, and the frame's two directions.
void writeDdpPipe(std::ostream& out, const std::string& name, const Vector& start, const Vector& end, double radius,
                  const Vector& reference, const Vector& faceNormal1, const Vector& faceNormal2);
// One "Cylinders" row of the visiPlan volume list; raises the row counter.
void writeAsciiCylinder(std::ostream& out, const std::string& name, const Vector& start, const Vector& end,
                        double radius);
// One "Flanges" row: the type names the axis the flange lies along ("Cylx",
// "Cyly", "Cylz" or "Cyl"), reversed to point up that axis.
// The object listing's block of a pipe or flange ("Extruded Section", its
// type, name, ends, length and radius).
void writeListingCylinder(std::ostream& out, const char* type, const std::string& name, const Vector& start,
                          const Vector& end, double radius);
void writeAsciiFlange(std::ostream& out, const std::string& name, const Vector& start, const Vector& end,
                      double radius);
// Pushes a "Pipe" object (start, end, radius) to the import peer; nothing without one.
void sendPipeToCad(const Vector& start, const Vector& end, double radius);
