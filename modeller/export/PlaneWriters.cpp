/*
 * Writes flat plates, given by a normal, a thickness and an outline, as macro commands, DDP
 * records or volume list rows, and sends them to the CAD peer. The text writers derive what their
 * format needs, such as a view, a plane frame or a point total, and then emit the outline in the
 * caller's order. The senders put out counts ahead of the data they describe and finish by reading
 * an acknowledgement. Scale, axis signs and peer are taken from the shared export settings.
 */
#include "PlaneWriters.h"

#include "WriterSupport.h"
#include "ExportNames.h"
#include "PrimitiveWriters.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>

namespace {

// Common start of both plane messages. The fields carry no labels, so their order is the protocol.
void writeHead(QIODevice& peer, const char* kind, const Vector& normal, double thickness)
{
    // The length excludes the terminating zero, which is not sent either.
    const auto length = static_cast<std::int32_t>(std::strlen(kind));
    writeInt32(peer, length);
    peer.write(kind, length);
    writeFloat64(peer, normal.x);
    writeFloat64(peer, normal.y);
    writeFloat64(peer, normal.z);
    writeFloat64(peer, thickness);
}

void writePoints(QIODevice& peer, const Vector* points, int count)
{
    // The count goes first because nothing marks the end of the list.
    writeInt32(peer, count);
    for (int i = 0; i < count; ++i) {
        writeFloat64(peer, points[i].x);
        writeFloat64(peer, points[i].y);
        writeFloat64(peer, points[i].z);
    }
}

}  // namespace

void writeBasicShape(std::ostream& out, const Vector& n, double thickness, const Vector* points, int count)
{
    if (points == nullptr || count < 3)
        return;
    const double scale = primitiveExportSettings().macroScale;
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // V is the view in which the outline is drawn, W the one for the final point that directs the
    // extrusion. Both follow the largest component of the normal: (0.1, 0.9, 0.2) gives 3 and 4. A
    // normal mainly along z, or a tie for the largest, keeps 1 and 3.
    int V = 1, W = 3;
    if (ax > ay && ax > az) {
        V = 4;
        W = 1;
    } else if (ay > ax && ay > az) {
        V = 3;
        W = 4;
    }
    // Starting values for the bounding box; they work for scaled coordinates within ten million of
    // zero, where the first point replaces them all. The box is used to frame the view before
    // drawing.
    Vector max(-10000000.0, -10000000.0, -10000000.0), min(10000000.0, 10000000.0, 10000000.0);
    for (int i = 0; i < count; ++i) {
        const Vector p = points[i] * scale;
        max = Vector(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
        min = Vector(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
    }
    out << "MbeSendCommand \"WINDOW AREA EXTENDED \"\n"
        << "point.x = " << max.x << "\n"
        << "point.y = " << max.y << "\n"
        << "point.z = " << max.z << "\n"
        << "point2.x = " << min.x << "\n"
        << "point2.y = " << min.y << "\n"
        << "point2.z = " << min.z << "\n"
        << "MbeSendDragPoints point, point2, " << V << "%\n"
        << "MbeSendCommand \"ZOOM IN EXTENDED " << V << "\"\n"
        << "MbeSetAppVariable \"VIEWCTRL\", \"dialogInfo.p.zoomRatio\", 8#\n"
        << "    point.x = " << min.x << "#\n"
        << "    point.y = " << min.y << "#\n"
        << "    point.z = " << min.z << "#\n"
        << "MbeSendDataPoint point, 1%\n"
        << "endOfFilePos = MbeDgnInfo.endOfFile\n"
        << "MbeSendCommand \"PLACE SHAPE CONSTRAINED \"\n";
    for (int i = 0; i < count; ++i) {
        const Vector p = points[i] * scale;
        out << "point.x = " << p.x << "\n"
            << "point.y = " << p.y << "\n"
            << "point.z = " << p.z << "\n"
            << "MbeSendDataPoint point, " << V << "%\n";
    }
    // This point lies off the first corner, against the normal. The extrusion distance is locked
    // to the thickness below, so the point shows the side and not the amount.
    const Vector p0 = points[0] * scale - n * (scale * scale * 1000.0);
    out << "MbeSendCommand \"CLOSE \"\n"
        << "MbeSendCommand \"ZOOM OUT EXTENDED " << V << "\"\n"
        << "MbeLocateElement(endOfFilePos)\n"
        << "endOfFilePos = MbeDgnInfo.endOfFile\n"
        << "MbeSendCommand \"CONSTRUCT SURFACE PROJECTION \"\n"
        << "point.x = 0.0\n"
        << "point.y = 0.0\n"
        << "point.z = 0.0\n"
        << "MbeSendDataPoint point, " << V << "%\n"
        << "MbeSetAppVariable \"3DTOOLS\", \"ms3DToolSettings.extrude.distance.locked\", -1&\n"
        << "MbeSetScaledAppVar \"3DTOOLS\", \"ms3DToolSettings.extrude.distance.value\", " << thickness * scale << "\n"
        << "point.x = " << p0.x << "\n"
        << "point.y = " << p0.y << "\n"
        << "point.z = " << p0.z << "\n"
        << "MbeSendDataPoint point, " << W << "%\n"
        << "MbeLocateElement(endOfFilePos)\n"
        << "MbeSendCommand \"CHOOSE ALL \"\n"
        << "MbeSendKeyin \"change lock\"\n"
        << "MbeSendCommand \"CHOOSE NONE \"\n"
        << "\tMbeSendCommand \"NULL\"\n";
    out.flush();
    // The plate's commands depend on one another through endOfFilePos, so the macro may change
    // just here, after the last of them.
    continueMacroIfFull();
}

void writeDdpPlane(std::ostream& out, const std::string& name, const Vector& normal, double thickness,
                   const Vector* points, int count, bool hasHoles)
{
    if (points == nullptr || count < 1)
        return;
    // The plate's frame: m is the reversed unit normal, u runs along the first edge and b = m x u.
    // The first two points must therefore lie apart. A lone point has no edge and uses the x axis.
    const Vector m = unitVector(normal) * -1.0;
    const Vector u = count > 1 ? unitVector(points[1] - points[0]) : Vector(1, 0, 0);
    const Vector b = unitVector(crossProduct(m, u));
    out << (hasHoles ? "104 " : "004 ") << recordSafeName(name, 0) << '\n'
        << "904 " << formatExportMillimetres(points[0].x) << ' ' << formatExportMillimetres(points[0].y) << ' '
        << formatExportMillimetres(points[0].z) << '\n'
        << "904 " << formatDdpDirection(b) << ' ' << formatDdpDirection(m) << '\n'
        << "904 " << formatExportMillimetres(thickness) << '\n';
    for (int i = 0; i < count; ++i) {
        // Four pairs to a line, each line with its own prefix. The newline closes the line before,
        // so the first group has none, and the last line is closed after the loop. Six points give
        // lines of four and two.
        if (i % 4 == 0)
            out << (i ? "\n" : "") << "904 ";
        // Coordinates are relative to the first point, whose pair is thus 0, 0. With normal z and
        // first edge along x, b is (0, -1, 0), and a corner 2 m along x and 1 m along y becomes
        // 2000.0000 -1000.0000.
        const Vector d = points[i] - points[0];
        out << formatExportMillimetres(dotProduct(u, d)) << ' ' << formatExportMillimetres(dotProduct(b, d)) << ' ';
    }
    out << '\n';
    out.flush();
}

void writeEndNegative(std::ostream& out)
{
    out << "ENDNEGATIVE\n";
    out.flush();
}

void writeScadPlate(std::ostream& out, const std::string& name, const Vector& normal, double thickness,
                    const Vector* points, const int* loopSizes, int loopCount, int flag)
{
    // Plates have a number sequence of their own, apart from the settings' row counter, and it
    // runs on for as long as the program does.
    static int plateCounter = 1;
    PrimitiveExportSettings& s = primitiveExportSettings();
    Vector n = normal;
    // Rounding noise is removed before normalising, so that (1e-8, 0, 1) becomes exactly the z
    // axis.
    if (std::fabs(n.x) < 1e-6)
        n.x = 0.0;
    if (std::fabs(n.y) < 1e-6)
        n.y = 0.0;
    if (std::fabs(n.z) < 1e-6)
        n.z = 0.0;
    // A zero normal cannot be normalised and is written as zeros.
    if (vectorLength(n) > 0.0)
        n = unitVector(n);
    // The points of all loops lie in one array, so the sizes are summed to know how many to write.
    // Loops of 4 and 3 give a loop count of 2, a total of 7 and seven coordinate triples.
    int total = 0;
    for (int i = 0; i < loopCount; ++i)
        total += std::max(loopSizes[i], 0);
    out << plateCounter++ << ",\"" << recordSafeName(name, '"') << "\",\"Plates\"," << formatExportNumber(n.x * s.xSign)
        << ',' << formatExportNumber(n.y * s.ySign) << ',' << formatExportNumber(n.z) << ','
        << formatExportCentimetres(thickness) << ',' << flag << ',' << loopCount << ',' << total;
    for (int i = 0; i < loopCount; ++i)
        out << ',' << loopSizes[i];
    for (int i = 0; i < total && points; ++i)
        out << ',' << formatExportCentimetres(points[i].x * s.xSign) << ','
            << formatExportCentimetres(points[i].y * s.ySign) << ',' << formatExportCentimetres(points[i].z);
    out << std::endl;
}

void sendPlaneToCad(const Vector& normal, double thickness, const Vector* points, int count)
{
    QIODevice* peer = primitiveExportSettings().importPeer;
    if (peer == nullptr)
        return;
    writeHead(*peer, "Plane", normal, thickness);
    writePoints(*peer, points, count);
    readAcknowledgement(*peer);
}

void sendPlaneNegToCad(const Vector& normal, double thickness, const Vector* points, int count, int holeCount,
                       const int* holeSizes, int holePointCount, const Vector* holePoints)
{
    QIODevice* peer = primitiveExportSettings().importPeer;
    if (peer == nullptr)
        return;
    writeHead(*peer, "PlaneNeg", normal, thickness);
    writePoints(*peer, points, count);
    // Hole sizes precede one joined list of hole points and divide it up, so holePointCount must
    // equal their sum.
    writeInt32(*peer, holeCount);
    for (int i = 0; i < holeCount; ++i)
        writeInt32(*peer, holeSizes[i]);
    writePoints(*peer, holePoints, holePointCount);
    readAcknowledgement(*peer);
}
