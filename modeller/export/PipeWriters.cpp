/*
 * Writes cylinders, given as two end points and a radius in metres, to the macro, DDP, volume list
 * and listing formats, and sends them to the CAD peer. Each function works out the axis, length or
 * frame its format needs and emits one complete object. The scale, row counter, axis signs and
 * peer come from the shared export settings, so these must be set before the first call. The
 * volume list rows advance that shared counter, and the macro writer may cause the numbered macro
 * to roll over to a new file.
 */
#include "PipeWriters.h"

#include "WriterSupport.h"
#include "ExportNames.h"
#include "PrimitiveWriters.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace {

constexpr double kDegrees = 57.29577951308232;

Vector cross(const Vector& a, const Vector& b)
{
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The cut angles (about x, about y) of a face normal in the pipe's frame a, b, axis.
void cutAngles(const Vector& n, const Vector& a, const Vector& b, const Vector& axis, double& aboutX, double& aboutY)
{
    // The components of the normal along the frame give the slope of the face. Reversing the
    // normal changes both signs and leaves the ratio, so it may point into or out of the pipe.
    // Components of 0.5 along a and 0.866 along the axis give about -30 degrees; a component
    // within 0.000001 of zero counts as a square cut.
    const double nx = n * a, ny = n * b, nz = n * axis;
    aboutY = std::fabs(nx) > 0.000001 ? std::atan2(-nx / nz, 1.0) * kDegrees : 0.0;
    aboutX = std::fabs(ny) > 0.000001 ? std::atan2(-ny / nz, 1.0) * kDegrees : 0.0;
}

}  // namespace

void writeBasicCylinder(std::ostream& out, const Vector& start, const Vector& end, double radius)
{
    const double scale = primitiveExportSettings().macroScale;
    const Vector s = start * scale, e = end * scale;
    out << "\t MbeSendCommand \"ACTIVE LEVEL 2\"\n"
        << "\t MbeSendCommand \"ACTIVE COLOR 4\"\n"
        << "endOfFilePos = MbeDgnInfo.endOfFile\n"
        << "'\tSend a keyin that can be a command string\n"
        << "MbeSendKeyin \"place cylinder radius " << radius * scale << " \"\n"
        << "'\tSend a data point to the current command\n"
        << "\t point.x = " << s.x << "\n"
        << "\t point.y = " << s.y << "\n"
        << "\t point.z = " << s.z << "\n"
        << "\t MbeSendDataPoint point, 1%\n"
        << "\n"
        << "\t point.x = " << e.x << "\n"
        << "\t point.y = " << e.y << "\n"
        << "\t point.z = " << e.z << "\n"
        << "\t MbeSendDataPoint point, 1%\n";
    writeBasicClosingLines(out);
    // Done after the block is complete, so that a change of macro falls between two cylinders and
    // never inside one.
    continueMacroIfFull();
}

void writeDdpPipe(std::ostream& out, const std::string& name, const Vector& start, const Vector& end, double radius,
                  const Vector& reference, const Vector& faceNormal1, const Vector& faceNormal2)
{
    const Vector axis = unitVector(end - start);
    // Builds a right-handed frame around the axis. b ends up as the reference with its part along
    // the axis removed: reference x and axis z give a = (0, -1, 0) and b = (1, 0, 0).
    Vector a = cross(reference, axis);
    // A reference parallel to the axis has no cross product to normalise, so some perpendicular is
    // taken instead.
    if (vectorLength(a) < 1e-12)
        a = perpendicularVector(axis);
    a = unitVector(a);
    const Vector b = unitVector(cross(axis, a));
    const Vector mid = (start + end) * 0.5;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cutAngles(faceNormal1, a, b, axis, x1, y1);
    cutAngles(faceNormal2, a, b, axis, x2, y2);
    // The position is the middle of the pipe, not its start. The cut angles of the second face
    // come before those of the first.
    out << "002 " << name << '\n'
        << "902 " << formatExportMillimetres(mid.x) << ' ' << formatExportMillimetres(mid.y) << ' '
        << formatExportMillimetres(mid.z) << '\n'
        << "902 " << formatExportMillimetres(vectorLength(end - start)) << ' ' << formatExportMillimetres(2.0 * radius)
        << ' ' << x2 << ' ' << y2 << ' ' << x1 << ' ' << y1 << '\n'
        << "902 " << formatDdpDirection(b) << ' ' << formatDdpDirection(axis) << '\n';
    out.flush();
}

void writeAsciiCylinder(std::ostream& out, const std::string& name, const Vector& start, const Vector& end,
                        double radius)
{
    PrimitiveExportSettings& s = primitiveExportSettings();
    const Vector d = unitVector(end - start);
    // The signs are applied to position and direction alike, so a mirrored row keeps the pipe
    // along its mirrored axis. The inner radius is the outer one less 0.005 m: a radius of 0.1
    // gives 10.0000 and 9.5000.
    out << s.rowCounter << ",\"" << recordSafeName(name, '"') << "\",\"Cylinders\","
        << formatExportCentimetres(start.x * s.xSign) << ',' << formatExportCentimetres(start.y * s.ySign) << ','
        << formatExportCentimetres(start.z) << ',' << formatExportCentimetres(radius) << ','
        << formatExportCentimetres(radius - 0.005) << ',' << formatExportCentimetres(vectorLength(end - start)) << ','
        << formatExportNumber(d.x * s.xSign) << ',' << formatExportNumber(d.y * s.ySign) << ','
        << formatExportNumber(d.z) << ",20,1,\"Iron\",\"Tube\"" << std::endl;
    // Cylinder, flange and sphere rows draw their numbers from this one counter, so it must rise
    // once per row.
    ++s.rowCounter;
}

void writeListingCylinder(std::ostream& out, const char* type, const std::string& name, const Vector& start,
                          const Vector& end, double radius)
{
    out << "Extruded Section \n"
        << "Type " << type << "\n"
        << "Name " << name << "\n"
        << "Start " << start.x << " " << start.y << " " << start.z << "\n"
        << "End " << end.x << " " << end.y << " " << end.z << "\n"
        << "Length " << vectorLength(end - start) << "\n"
        << "Radius " << radius << "\n";
}

void writeAsciiFlange(std::ostream& out, const std::string& name, const Vector& start, const Vector& end,
                      double radius)
{
    PrimitiveExportSettings& s = primitiveExportSettings();
    Vector d = unitVector(end - start);
    Vector at = start;
    std::string type = "Cyl";
    const Vector axes[3] = {Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)};
    const char letters[3] = {'x', 'y', 'z'};
    for (int i = 0; i < 3; ++i) {
        const double k = d * axes[i];
        // The limit accepts directions within about 1.1 degrees of an axis; a more oblique flange
        // keeps the plain "Cyl" and its own start and direction.
        if (std::fabs(k) > 0.9998) {
            type += letters[i];
            // Turning the direction round needs the other end as base, or the flange would move by
            // its length. One from z = 2 to z = 1.9 is written from 190.0000 upwards with length
            // 10.0000.
            if (k < 0.0) {
                d = -d;
                at = end;
            }
            break;
        }
    }
    out << s.rowCounter << ",\"" << recordSafeName(name, '"') << "\",\"Flanges\","
        << formatExportCentimetres(at.x * s.xSign) << ',' << formatExportCentimetres(at.y * s.ySign) << ','
        << formatExportCentimetres(at.z) << ',' << formatExportCentimetres(radius) << ','
        << formatExportCentimetres(radius - 0.005) << ',' << formatExportCentimetres(vectorLength(end - start)) << ','
        << formatExportNumber(d.x * s.xSign) << ',' << formatExportNumber(d.y * s.ySign) << ','
        << formatExportNumber(d.z) << ",20,1,\"Iron\",\"" << type << '"' << std::endl;
    ++s.rowCounter;
}

void sendPipeToCad(const Vector& start, const Vector& end, double radius)
{
    QIODevice* peer = primitiveExportSettings().importPeer;
    if (peer == nullptr || !peer->isOpen())
        return;
    const char kind[] = "Pipe";
    writeInt32(*peer, 4);
    // Four bytes, without the terminating zero, to match the length just sent.
    peer->write(kind, 4);
    for (double v : {start.x, start.y, start.z, end.x, end.y, end.z, radius})
        writeFloat64(*peer, v);
    // Takes at most four reply bytes that have already arrived and does not wait for more.
    if (peer->bytesAvailable() > 0)
        peer->read(std::min<qint64>(4, peer->bytesAvailable()));
}
