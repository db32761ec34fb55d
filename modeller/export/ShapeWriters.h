#pragma once
// The writers and CAD-link senders of cones, bends and dished ends: the
// MicroStation BASIC blocks, the DDP records, the visiPlan rows and the
// import-channel objects. As the other primitive writers, each writes to the
// stream it is given; lengths are metres as the objects supply them.

#include "core/Vector.h"

#include <iosfwd>
#include <string>

// The cone's BASIC lines: the cone key-in, the start as a data point, both
// radii as tool settings, the end as a data point and the NULL command. The
// direction and length are accepted for the senders' common argument list.
void writeBasicCone(std::ostream& out, const Vector& start, double startRadius, const Vector& direction,
                    double length, double endRadius, const Vector& end);
// Pushes a "Cone" object (start, start radius, direction, length, end
// radius, end) to the import peer; nothing without one.
void sendConeToCad(const Vector& start, double startRadius, const Vector& direction, double length,
                   double endRadius, const Vector& end);
// The BASIC "PLACE TORUS" block of a bend (angle in degrees).
void writeBasicTorus(std::ostream& out, const Vector& start, const Vector& end, const Vector& centre,
                     double bendRadius, double tubeRadius, double angleDegrees);
// Pushes a "Bend" object: the 3 x 3 orientation row by row, then start, end,
// centre, bend radius, tube radius and angle (radians).
void sendBendToCad(const double orientation[9], const Vector& start, const Vector& end, const Vector& centre,
                   double bendRadius, double tubeRadius, double angleRadians);
// The DDP cone record "000 " under the element name given (the caller takes
// a new one for each cone): middle, length and both diameters, direction.
void writeDdpCone(std::ostream& out, const std::string& name, const Vector& start, const Vector& end,
                  double startRadius, double endRadius, double reserved1, double reserved2, const Vector& direction,
                  double length);
// The DDP bend record "001 ": centre, inner and outer radius with the angle
// (degrees), and the directions of the bend's frame.
void writeDdpBend(std::ostream& out, const std::string& name, const Vector& start, const Vector& end,
                  const Vector& centre, double bendRadius, double tubeRadius, double angleDegrees);
// The ASCII rows of a bend: a sphere at each end ("_start", "_end") and
// the tube between them, all of the tube radius; each raises the row counter.
void writeAsciiBend(std::ostream& out, const std::string& name, const Vector& start, const Vector& end,
                    const Vector& centre, double bendRadius, double tubeRadius, double angleDegrees);
// Pushes a "Dished" object: the orientation row by row, then six points.
void sendDishedToCad(const double orientation[9], const Vector& a, const Vector& b, const Vector& c,
                     const Vector& d, const Vector& e, const Vector& f);
