#include "SectionWriters.h"

#include "ExportNames.h"
#include "PrimitiveWriters.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

namespace {

void writeBasicPoint(std::ostream& out, const Vector& p)
{
    out << "\t point.x = " << p.x << "#\n"
        << "\t point.y = " << p.y << "#\n"
        << "\t point.z = " << p.z << "#\n"
        << "\t MbeSendDataPoint point, 1%\n";
}

std::string stepReal(double value)
{
    char text[64];
    // A negative zero (a negated axis) is written as 0.
    std::snprintf(text, sizeof text, "%.6f", value == 0.0 ? 0.0 : value);
    return text;
}

std::string stepTriple(const Vector& v)
{
    return "(" + stepReal(v.x) + "," + stepReal(v.y) + "," + stepReal(v.z) + ")";
}

// A STEP string: the quote doubled, line breaks made '_'.
std::string stepString(const std::string& text)
{
    std::string out = "'";
    for (char c : recordSafeName(text, 0)) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

}  // namespace

void writeMbePlane(std::ostream& out, const Vector& normal, double thickness, const Vector* points, int count)
{
    if (points == nullptr || count < 3)
        return;
    const double scale = primitiveExportSettings().macroScale;
    out << "'\tPlace the profile as a shape\n"
        << "endOfFilePos = MbeDgnInfo.endOfFile\n"
        << "\t MbeSendCommand \"PLACE SHAPE CONSTRAINED \"\n";
    for (int i = 0; i < count; ++i)
        writeBasicPoint(out, points[i] * scale);
    writeBasicPoint(out, points[0] * scale);
    out << "\t MbeSendReset\n"
        << "'\tExtrude it along its normal\n"
        << "\t MbeSendCommand \"CONSTRUCT SURFACE PROJECTION \"\n"
        << "\t MbeSetAppVariable \"3DTOOLS\", \"ms3DToolSettings.extrude.distanceLocked\", -1&\n"
        << "\t MbeSetScaledAppVar \"3DTOOLS\", \"ms3DToolSettings.extrude.distance\", " << thickness * scale
        << "#\n";
    writeBasicPoint(out, points[0] * scale);
    writeBasicPoint(out, (points[0] + normal * thickness) * scale);
    out << "MbeLocateElement(endOfFilePos)\n"
        << "MbeSendCommand \"CHOOSE ELEMENT \"\n"
        << "MbeSendCommand \"CHOOSE NONE \"\n"
        << "\tMbeSendCommand \"NULL\"\n";
    out.flush();
}

void sendPlaneToCad(const Vector& normal, double thickness, const Vector* points, int count)
{
    QIODevice* peer = primitiveExportSettings().importPeer;
    if (peer == nullptr || !peer->isOpen() || points == nullptr || count < 0)
        return;
    auto writeRaw = [&](const void* data, int size) { peer->write(static_cast<const char*>(data), size); };
    const char kind[] = "Plane";
    const std::int32_t length = 5;
    writeRaw(&length, 4);
    writeRaw(kind, 5);
    const double head[4] = {normal.x, normal.y, normal.z, thickness};
    writeRaw(head, sizeof head);
    const std::int32_t n = count;
    writeRaw(&n, 4);
    for (int i = 0; i < count; ++i) {
        const double p[3] = {points[i].x, points[i].y, points[i].z};
        writeRaw(p, sizeof p);
    }
    if (peer->bytesAvailable() > 0)
        peer->read(std::min<qint64>(4, peer->bytesAvailable()));
}

void writeDdpPlate(std::ostream& out, const std::string& name, const Vector& normal, double thickness,
                   const Vector* points, int count, bool hasHoles)
{
    if (points == nullptr || count < 1)
        return;
    out << "004 " << recordSafeName(name, 0) << '\n'
        << "904 " << formatExportMillimetres(thickness) << ' ' << formatDdpDirection(normal) << ' ' << count
        << (hasHoles ? " 1" : " 0") << '\n';
    for (int i = 0; i < count; ++i)
        out << "904 " << formatExportMillimetres(points[i].x) << ' ' << formatExportMillimetres(points[i].y) << ' '
            << formatExportMillimetres(points[i].z) << '\n';
    out.flush();
}

void writeDdpEndNegative(std::ostream& out)
{
    out << "ENDNEGATIVE\n";
    out.flush();
}

void writeStepMember(std::ostream& out, const StepMember& m, int& next)
{
    const double factor = (m.units == 1 || m.units == 2) ? 39.3700787 : 1000.0;
    const Vector axis = unitVector(m.axis);
    const Vector ref = unitVector(m.referenceDirection);
    const int first = next;
    const int system = first, axisId = first + 1, refId = first + 2, point = first + 3, placement = first + 4,
              profile = first + 5, length = first + 6, part = first + 7, design = first + 8, member = first + 9;
    next = first + 10;
    const std::string name = stepString(m.memberName);
    out << "#" << system << "=COORD_SYSTEM_CARTESIAN_3D('',$,3,#" << placement << ");\n"
        << "#" << axisId << "=DIRECTION(''," << stepTriple(axis) << ");\n"
        << "#" << refId << "=DIRECTION(''," << stepTriple(ref) << ");\n"
        << "#" << point << "=CARTESIAN_POINT(''," << stepTriple(m.location * factor) << ");\n"
        << "#" << placement << "=AXIS2_PLACEMENT_3D(''," << "#" << point << ",#" << axisId << ",#" << refId
        << ");\n"
        << "#" << profile << "=SECTION_PROFILE(" << stepString(m.profileName) << ",$,$,$,$,.T.);\n"
        << "#" << length << "=POSITIVE_LENGTH_MEASURE_WITH_UNIT(POSITIVE_LENGTH_MEASURE("
        << stepReal(std::fabs(m.length) * factor) << "),$);\n"
        << "#" << part << "=PART_PRISMATIC_SIMPLE(" << name << ",$,$,#" << profile << ",#" << length << ");\n"
        << "#" << design << "=DESIGN_PART(" << name << ",$,$,#" << part << ");\n"
        << "#" << member << "=LINEAR_MEMBER(" << name << ",$,$,#" << design << ",#" << system << ");\n";
    out.flush();
}
