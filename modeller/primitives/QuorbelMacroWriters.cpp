/*
 * Writes geometric primitives as text elements to the macro file held in the shared export state.
 * The public writers do nothing without an open file. Outside macro mode the cylinder, sloped
 * cylinder and snout writers put out one plain line with start and end, while the torus, dish and
 * panel writers stay silent. In macro mode an element opens with the naming block, which advances
 * the shared label counter, and stays open until its END line, so child elements have to be
 * written in between. writeQuorbelPolygonLoop does not test the mode itself and relies on its
 * caller for that and for the enclosing element.
 */
#include "QuorbelMacroWriters.h"

#include "modeller/entities/PlantDesignExport.h"
#include "modeller/export/ExportNames.h"

#include "core/MatrixStack.h"

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <ostream>

namespace {

constexpr double kDegrees = 57.29577951308232;
// Radii in metres up to this value count as a sharp corner, both when vertices are reflected and
// when a loop is written.
constexpr double kFilletMinimum = 0.00001;

// Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN;
// 1.0000000000000002 is taken as 1 and gives 0.
double clampedAcos(double d) { return std::acos(d > 1.0 ? 1.0 : (d < -1.0 ? -1.0 : d)); }

// Angle between two unit vectors in degrees.
double unitAngle(const Vector& a, const Vector& b) { return clampedAcos(a * b) * kDegrees; }

std::ostream* macroOut() { return macroExportState().macroFile; }

bool macroMode() { return macroExportState().quorbelMacroMode; }

void line(std::ostream& out, const std::string& text) { out << text << std::endl; }

// The element's creation lines; an element the product already holds under
// the name is taken as it is and the macro goes on at the label.
void writeNamingBlock(std::ostream& out, const char* keyword, const char* name, const char* suffix = "")
{
    MacroExportState& s = macroExportState();
    // An unnamed element cannot clash with an existing name, so it needs no handler and uses up no
    // label.
    if (name == nullptr) {
        line(out, std::string("NEW ") + keyword);
        return;
    }
    // The number is read once for both places and advanced at the end, which keeps labels unique:
    // with the counter at 7 the handler and the label line both say /CONTINUE7, and the next named
    // element gets 8.
    const std::string label = std::to_string(s.labelCounter);
    // The name stands between single quotes in the macro, so that character is passed as the one
    // to replace. The suffix is added unchanged and must hold no quotes or line breaks.
    line(out, "!Name = '/" + recordSafeName(name, '\'') + suffix + "'");
    line(out, std::string("NEW ") + keyword + " $!Name");
    line(out, "handle(41,12)");
    line(out, std::string("  !Type = '") + keyword + "'");
    line(out, "  !Label = '/CONTINUE" + label + "'");
    line(out, "  golabel /CHANGENAME");
    line(out, "endhandle");
    line(out, "label /CONTINUE" + label);
    ++s.labelCounter;
}

void writePlainLine(std::ostream& out, const char* word, const Vector& start, const Vector& end)
{
    out << word << "  Start " << start.x << ' ' << start.y << ' ' << start.z << " End " << end.x << ' ' << end.y
        << ' ' << end.z << std::endl;
}

// Shear angles of an end face: about the element's x (the face tilted in
// x-z) and about y (atan2 of y over |x|, from the face vector itself).
void shearAngles(const Vector& face, double& aboutX, double& aboutY)
{
    aboutY = std::atan2(face.y, std::fabs(face.x)) * kDegrees;
    if (face.x == 0.0) {
        aboutX = std::nan("");  // no tilt direction: not a shear
        return;
    }
    // The axis points to the same side as the face, so the angle between them stays within 0 to
    // 90.
    const double sign = face.x / std::fabs(face.x);
    const Vector axis(sign, 0.0, 0.0);
    const Vector g = unitVector(Vector(face.x, 0.0, face.z));
    aboutX = unitAngle(g, axis);
    // The sign is that of x times z: a face of (1, 0, 1) gives 45, (1, 0, -1) gives -45. The test
    // for a positive angle comes first because parallel vectors have a zero cross product with no
    // direction to normalise.
    if (aboutX > 0.0 && unitVector(crossProduct(g, axis)).y < 0.0)
        aboutX = -aboutX;
}

void writeDish(std::ostream& out, const std::string& name, const char* suffix, const Vector& position, double height,
               double diameter, const Vector& direction)
{
    writeNamingBlock(out, "DISH", name.c_str(), suffix);
    line(out, formatQuorbelPosition(position, macroExportState().systemTranslation));
    line(out, "height  " + formatMillimetres(height));
    line(out, "diameter " + formatMillimetres(diameter));
    line(out, "ori Z is " + formatDirectionAngles(direction) + " wrt world");
    line(out, "END ");
}

}  // namespace

// Rounds to a tenth of a millimetre: 1.23456 becomes "1234.6mm".
std::string formatMillimetres(double metres)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1fmm", metres * 1000.0);
    return text;
}

// Splits a direction into a signed bearing from x in the horizontal plane and an elevation above
// it. For (0, -1, 1) the angle to +z is 45, so the elevation is 90 - 45 = 45; the flattened vector
// (0, -1, 0) is 90 from x and y is negative, which gives "x -90.0000 y 45.0000 z".
std::string formatDirectionAngles(const Vector& direction)
{
    Vector d = unitVector(direction);
    double elevation = 0.0;
    if (d.z > 0.0)
        elevation = 90.0 - unitAngle(d, Vector(0, 0, 1));
    else if (d.z < 0.0)
        elevation = unitAngle(d, Vector(0, 0, -1)) - 90.0;
    d.z = 0.0;
    // A nearly vertical direction leaves almost no horizontal part. It is not stretched to unit
    // length, which avoids dividing by almost zero; its product with x stays near 0 and the
    // bearing comes out at about 90, or -90 if y is slightly negative.
    if (vectorLength(d) > 0.0001)
        normaliseInPlace(d);
    double bearing = unitAngle(d, Vector(1, 0, 0));
    if (d.y < 0.0)
        bearing = -bearing;
    char text[96];
    std::snprintf(text, sizeof text, "x %.4f y %.4f z", bearing, elevation);
    return text;
}

std::string formatQuorbelPosition(const Vector& position, const Vector& translation)
{
    const Vector p = position + translation;
    return "POS X " + formatMillimetres(p.x) + " Y " + formatMillimetres(p.y) + " Z " + formatMillimetres(p.z) +
           " wrt /*";
}

// Works in place, so a step reads its neighbours as the earlier steps left them: the first vertex
// is done before the middle ones and the last one after them. Changing the order changes the
// result.
void reflectFilletVertices(Vector* v, const float* radii, int count)
{
    if (v == nullptr || radii == nullptr || count < 3)
        return;
    const int last = count - 1;
    if (radii[0] > kFilletMinimum)
        v[0] = v[last] + v[1] - v[0];
    for (int i = 1; i <= count - 2; ++i) {
        if (radii[i] > kFilletMinimum) {
            // With neighbours (4, 0) and (0, 4) a vertex at (3, 3) moves to (1, 1), its mirror
            // image about their midpoint.
            v[i] = v[i - 1] + v[i + 1] - v[i];
            ++i;  // the next vertex is taken as it stands
        }
    }
    if (radii[last] > kFilletMinimum)
        v[last] = v[count - 2] + v[0] - v[last];
}

// The naming block, position, orientation, diameter and height lines that
// both cylinder elements begin with; false (nothing written) for a cylinder
// without radius or length. The element's Y axis is `reference` made
// perpendicular to the cylinder's axis.
static bool writeCylinderHead(std::ostream& out, const char* keyword, const char* name, const Vector& start,
                              const Vector& end, double radius, const Vector& reference)
{
    Vector axis = end - start;
    const double height = vectorLength(start - end);
    const Vector middle = (start + end) / 2.0;
    normaliseInPlace(axis);
    // The two cross products keep the part of the reference that is square to the axis. Axis (0,
    // 0, 1) and reference (1, 0, 1) give u = (0, -1, 0) and y = (1, 0, 0). A reference parallel to
    // the axis would leave no direction.
    const Vector u = unitVector(crossProduct(reference, axis));
    const Vector y = unitVector(crossProduct(axis, u));
    // Tested before the first line is written, so that on false the caller can return without an
    // END. The negated comparisons also turn away NaN.
    if (!(radius > 0.0) || !(height > 0.0))
        return false;
    writeNamingBlock(out, keyword, name);
    line(out, formatQuorbelPosition(middle, macroExportState().systemTranslation));
    line(out, "ORI Y is  " + formatDirectionAngles(y) + " wrt world and Z is " + formatDirectionAngles(axis) +
                  " wrt world ");
    line(out, "DIAM " + formatMillimetres(2.0 * radius));
    line(out, "HEIG " + formatMillimetres(height));
    // The element is still open here; the caller adds its own lines and the END.
    return true;
}

void writeQuorbelCylinder(const char* name, const Vector& start, const Vector& end, double radius)
{
    std::ostream* out = macroOut();
    if (out == nullptr)
        return;
    if (!macroMode()) {
        writePlainLine(*out, "Pipe", start, end);
        return;
    }
    // A round cylinder looks the same at any turn about its axis, so any perpendicular will do as
    // reference.
    const Vector reference(perpendicularVector(FloatVector(end - start)));
    if (writeCylinderHead(*out, "CYLI", name, start, end, radius, reference))
        line(*out, "END ");
}

void writeQuorbelSlopedCylinder(const char* name, const Vector& start, const Vector& end, double radius,
                                double holeRadius, const Vector& referenceDirection, const Vector& bottomFace,
                                const Vector& topFace)
{
    std::ostream* out = macroOut();
    if (out == nullptr)
        return;
    if (!macroMode()) {
        writePlainLine(*out, "Pipe", start, end);
        return;
    }
    if (!writeCylinderHead(*out, "SLCYLI", name, start, end, radius, referenceDirection))
        return;
    const double height = vectorLength(start - end);
    double xb = 0.0, yb = 0.0, xt = 0.0, yt = 0.0;
    shearAngles(bottomFace, xb, yb);
    shearAngles(topFace, xt, yt);
    // The y shear of the top face is written with the opposite sign to that of the bottom face.
    yt = -yt;
    // Negated so that the NaN shearAngles gives for a face without an x component ends up here
    // too, along with zero and negative angles. The element is then closed with its head lines
    // alone.
    if (!(xt > 0.0)) {
        line(*out, "END ");
        return;
    }
    // The shear lines need six decimals; the stream keeps the notation.
    *out << std::fixed << std::setprecision(6);
    *out << "XbShear " << xb << std::endl;
    *out << "YbShear " << yb << std::endl;
    *out << "XtShear " << xt << std::endl;
    *out << "YtShear " << yt << std::endl;
    // The hole is a child element, closed by its own END before the one of the cylinder. It is
    // longer than the cylinder by five hole radii: height 2 and hole radius 0.1 give 2500.0mm.
    if (holeRadius > 0.0) {
        line(*out, "NEW NCYL");
        line(*out, "DIAM " + formatMillimetres(2.0 * holeRadius));
        line(*out, "HEIG " + formatMillimetres(5.0 * holeRadius + height));
        line(*out, "END ");
    }
    line(*out, "END ");
}

// The radii are measured to the inner and outer edge of the tube: bend 0.3 and tube 0.05 give
// 250.0mm and 350.0mm. The angle is printed in the stream's current notation, so 90 appears as
// 90.000000 once a sheared cylinder has been written to the same stream.
void writeQuorbelTorus(const char* name, const Vector& yAxis, const Vector& zAxis, const Vector& position,
                       double bendRadius, double tubeRadius, double angleDegrees)
{
    std::ostream* out = macroOut();
    if (out == nullptr || !macroMode())
        return;
    writeNamingBlock(*out, "CTOR", name);
    line(*out, formatQuorbelPosition(position, macroExportState().systemTranslation));
    line(*out, "rinside " + formatMillimetres(bendRadius - tubeRadius));
    line(*out, "routside " + formatMillimetres(bendRadius + tubeRadius));
    *out << "angle " << angleDegrees << std::endl;
    line(*out, "ori Y is " + formatDirectionAngles(yAxis) + " wrt world and Z is " + formatDirectionAngles(zAxis) +
                   " wrt world");
    line(*out, "END");
}

// The height is written as passed in and not derived from start and end, which supply the middle
// and the axis; the caller has to keep them consistent.
void writeQuorbelSnout(const char* name, const Vector& start, const Vector& end, double bottomRadius,
                       double topRadius, double height)
{
    std::ostream* out = macroOut();
    if (out == nullptr)
        return;
    if (!macroMode()) {
        writePlainLine(*out, "Cone", start, end);
        return;
    }
    const Vector axis = unitVector(end - start);
    const Vector middle = (start + end) / 2.0;
    writeNamingBlock(*out, "SNOUT", name);
    line(*out, formatQuorbelPosition(middle, macroExportState().systemTranslation));
    line(*out, "DTOP " + formatMillimetres(2.0 * topRadius));
    line(*out, "DBOT " + formatMillimetres(2.0 * bottomRadius));
    line(*out, "HEIG " + formatMillimetres(height));
    line(*out, "ori Z is " + formatDirectionAngles(axis) + " wrt world");
    line(*out, "END ");
}

void writeQuorbelPolygonLoop(double height, const float* filletRadii, const Vector* vertices, int count,
                             const Vector& origin, const double r[9])
{
    std::ostream* out = macroOut();
    if (out == nullptr || vertices == nullptr || count < 3)
        return;
    line(*out, "new PLOOP");
    line(*out, "height " + formatMillimetres(height));
    for (int i = 0; i < count; ++i) {
        // Vertices are relative to the panel's origin, which already carries the system
        // translation, so it is not added again here.
        const Vector d = vertices[i] - origin;
        // Rows 0 and 1 of the rotation give the in-plane coordinates. The third is not computed,
        // as the loop is written at z 0.0.
        const double lx = r[0] * d.x + r[1] * d.y + r[2] * d.z;
        const double ly = r[3] * d.x + r[4] * d.y + r[5] * d.z;
        line(*out, "new PAVERT");
        *out << "pos x " << formatMillimetres(lx) << " y " << formatMillimetres(ly) << " z 0.0 wrt PLOO";
        // The fillet radius is a bare number of millimetres without the "mm" of the other lengths:
        // 0.05 is written as 50.
        if (filletRadii && filletRadii[i] > kFilletMinimum)
            *out << " Fradius " << static_cast<double>(filletRadii[i]) * 1000.0;
        *out << std::endl;
        line(*out, "END ");
    }
    line(*out, "END ");
}

void writeQuorbelDish(const Vector& position, double height, const Vector& axis, double radius)
{
    std::ostream* out = macroOut();
    if (out == nullptr || !macroMode())
        return;
    // The name is generated after the checks above, so none is used up when nothing is written.
    writeDish(*out, nextExportElementName(), "", position, height, 2.0 * radius, axis);
}

void writeQuorbelSphereDishes(const Vector& centre, double radius)
{
    std::ostream* out = macroOut();
    if (out == nullptr || !macroMode())
        return;
    // One generated name serves both halves, told apart by the suffixes. They share the centre and
    // have the radius as height, one facing up and one down, and so form the sphere.
    const std::string name = nextExportElementName();
    writeDish(*out, name, "_1", centre, radius, 2.0 * radius, Vector(0, 0, 1));
    writeDish(*out, name, "_2", centre, radius, 2.0 * radius, Vector(0, 0, -1));
}

void writeQuorbelPointDish(const Vector& centre, double radius)
{
    std::ostream* out = macroOut();
    if (out == nullptr || !macroMode())
        return;
    // A point is shown by the downward half alone.
    writeDish(*out, nextExportElementName(), "", centre, radius, 2.0 * radius, Vector(0, 0, -1));
}

void writeQuorbelPanel(const char* name, const Vector& normal, double thickness, const Vector* outer, int outerCount,
                       const float* outerFilletRadii, const std::vector<PanelLoop>& innerLoops)
{
    std::ostream* out = macroOut();
    if (out == nullptr || !macroMode() || outer == nullptr || outerCount < 3)
        return;
    // The first vertex is the origin for the outer and the inner loops alike, which keeps the
    // openings in place relative to the outline. It must differ from the second vertex, or the x
    // direction below is undefined.
    const Vector o = outer[0];
    const Vector e1 = unitVector(outer[1] - o);
    const Vector n = -normal;
    // z cross x gives y, so the frame of e1, y and the reversed normal is right-handed.
    const Vector y = unitVector(crossProduct(n, e1));
    const double p[3] = {e1.x, e1.y, e1.z}, q[3] = {1, 0, 0};
    const double r[3] = {n.x, n.y, n.z}, s[3] = {0, 0, 1};
    double rotationVector[3] = {0, 0, 0};
    double rotation[9];
    // Solves for the rotation that takes the first edge to x and the reversed normal to z. An
    // outline starting (1, 1, 0), (3, 1, 0) thus has its second vertex at x 2000.0mm, y 0.0mm.
    r3solve(p, q, r, s, rotationVector);
    rotvec2mat(rotationVector, rotation);

    writeNamingBlock(*out, "PANEL", name);
    line(*out, formatQuorbelPosition(o, macroExportState().systemTranslation));
    line(*out, "ori Y is " + formatDirectionAngles(y) + " wrt world and Z is  " + formatDirectionAngles(n) +
                   " wrt world");
    writeQuorbelPolygonLoop(thickness, outerFilletRadii, outer, outerCount, o, rotation);
    // Inner loops follow the outline inside the same PANEL with the same thickness and rotation,
    // so they have to come before its END.
    for (const PanelLoop& loop : innerLoops)
        writeQuorbelPolygonLoop(thickness, loop.filletRadii, loop.vertices, loop.count, o, rotation);
    line(*out, "END ");
}
