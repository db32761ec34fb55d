#include "ShapeWriters.h"

#include "WriterSupport.h"
#include "ExportNames.h"
#include "PrimitiveWriters.h"

#include <QIODevice>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>

namespace {

// Kind name and payload of one import-channel object, then whatever
// acknowledgement bytes have arrived already (up to 4, not waited for).
void sendObject(const char* kind, const double* values, int count)
{
    QIODevice* peer = primitiveExportSettings().importPeer;
    if (peer == nullptr || !peer->isOpen())
        return;
    sendImportObject(*peer, kind, values, count);
}

double* putVector(double* to, const Vector& v)
{
    to[0] = v.x;
    to[1] = v.y;
    to[2] = v.z;
    return to + 3;
}

std::string millimetreTriple(const Vector& v)
{
    return formatExportMillimetres(v.x) + ' ' + formatExportMillimetres(v.y) + ' ' + formatExportMillimetres(v.z);
}

// The rows of the visiPlan volume list share their head and their tail.
void visiPlanRowHead(std::ostream& out, const std::string& name, const char* group, const Vector& p)
{
    const PrimitiveExportSettings& s = primitiveExportSettings();
    out << s.rowCounter << ",\"" << recordSafeName(name, '"') << "\",\"" << group << "\","
        << formatExportCentimetres(p.x * s.xSign) << ',' << formatExportCentimetres(p.y * s.ySign) << ','
        << formatExportCentimetres(p.z);
}

}  // namespace

void writeBasicCone(std::ostream& out, const Vector& start, double startRadius, const Vector&, double,
                    double endRadius, const Vector& end)
{
    const double scale = primitiveExportSettings().macroScale;
    const Vector s = start * scale, e = end * scale;
    out << "MbeSendKeyin \"place cone radius\"\n"
        << "    point.x = " << s.x << "#\n"
        << "    point.y = " << s.y << "#\n"
        << "    point.z = " << s.z << "#\n"
        << "MbeSendDataPoint point, 1%\n"
        << "MbeSetScaledAppVar \"\", \"tcb->cone_radius1\", " << startRadius * scale << "#\n"
        << "MbeSetScaledAppVar \"\", \"tcb->cone_radius2\", " << endRadius * scale << "#\n"
        << "    point.x = " << e.x << "#\n"
        << "    point.y = " << e.y << "#\n"
        << "    point.z = " << e.z << "#\n"
        << "MbeSendDataPoint point, 1%\n"
        << "\tMbeSendCommand \"NULL\"\n";
    out.flush();
    continueMacroIfFull();
}

void sendConeToCad(const Vector& start, double startRadius, const Vector& direction, double length,
                   double endRadius, const Vector& end)
{
    double values[12];
    double* p = putVector(values, start);
    *p++ = startRadius;
    p = putVector(p, direction);
    *p++ = length;
    *p++ = endRadius;
    putVector(p, end);
    sendObject("Cone", values, 12);
}

void writeBasicTorus(std::ostream& out, const Vector& start, const Vector& end, const Vector& centre,
                     double bendRadius, double tubeRadius, double angleDegrees)
{
    const double scale = primitiveExportSettings().macroScale;
    const Vector s = start * scale, e = end * scale, c = centre * scale;
    out << "\t MbeSendCommand \"ACTIVE LEVEL 3\"\n"
        << "\t MbeSendCommand \"ACTIVE COLOR 5\"\n"
        << "endOfFilePos = MbeDgnInfo.endOfFile\n"
        << "'\tStart a command\n"
        << "\t MbeSendCommand \"PLACE TORUS \"\n"
        << "'\tSend a data point to the current command\n"
        << "\t point.x = " << s.x << "\n"
        << "\t point.y = " << s.y << "\n"
        << "\t point.z = " << s.z << "\n"
        << "\t MbeSendDataPoint point, 1%\n"
        << "\n"
        << "'\tSet a variable associated with a dialog box\n"
        << "\t MbeSetAppVariable \"3DTOOLS\", \"ms3DToolSettings.torus.primaryRadius.locked\", -1&\n"
        << "\n"
        << "\t MbeSetScaledAppVar \"3DTOOLS\", \"ms3DToolSettings.torus.primaryRadius.value\", "
        << bendRadius * scale << "#\n"
        << "\n"
        << "\t MbeSetAppVariable \"3DTOOLS\", \"ms3DToolSettings.torus.secondaryRadius.locked\", -1&\n"
        << "\n"
        << "\t MbeSetScaledAppVar \"3DTOOLS\", \"ms3DToolSettings.torus.secondaryRadius.value\", "
        << tubeRadius * scale << "#\n"
        << "\n"
        << "\t MbeSetAppVariable \"3DTOOLS\", \"ms3DToolSettings.torus.angle.locked\", -1&\n"
        << "\n"
        << "\t MbeSetAppVariable \"3DTOOLS\", \"ms3DToolSettings.torus.angle.value\", " << angleDegrees << "#\n"
        << "\n"
        << "\t point.x =" << c.x << "#\n"
        << "\t point.y = " << c.y << "#\n"
        << "\t point.z = " << c.z << "#\n"
        << "\t MbeSendDataPoint point, 1%\n"
        << "\n"
        << "\t point.x = " << e.x << "#\n"
        << "\t point.y = " << e.y << "#\n"
        << "\t point.z = " << e.z << "#\n"
        << "\t MbeSendDataPoint point, 3%\n"
        << "MbeLocateElement(endOfFilePos)\n"
        << "MbeSendCommand \"CHOOSE ELEMENT \"\n"
        << "point.x = 0.0\n"
        << "point.y = 0.0\n"
        << "point.z = 0.0\n"
        << "MbeSendDataPoint point, 1%\n"
        << "MbeSendKeyin \"change lock\"\n"
        << "MbeSendCommand \"CHOOSE NONE \"\n"
        << "\tMbeSendCommand \"NULL\"\n";
    out.flush();
    continueMacroIfFull();
}

void sendBendToCad(const double orientation[9], const Vector& start, const Vector& end, const Vector& centre,
                   double bendRadius, double tubeRadius, double angleRadians)
{
    double values[21];
    std::copy(orientation, orientation + 9, values);
    double* p = putVector(values + 9, start);
    p = putVector(p, end);
    p = putVector(p, centre);
    *p++ = bendRadius;
    *p++ = tubeRadius;
    *p = angleRadians;
    sendObject("Bend", values, 21);
}

void writeDdpCone(std::ostream& out, const std::string& name, const Vector& start, const Vector& end,
                  double startRadius, double endRadius, double reserved1, double reserved2, const Vector&,
                  double length)
{
    out << "000 " << recordSafeName(name, 0) << '\n'
        << "900 " << millimetreTriple((start + end) / 2.0) << '\n'
        << "900 " << formatExportMillimetres(length) << ' ' << formatExportMillimetres(2.0 * endRadius) << ' '
        << formatExportMillimetres(2.0 * startRadius) << ' ' << formatExportMillimetres(reserved1) << ' '
        << formatExportMillimetres(reserved2) << '\n'
        << "900 " << formatDdpDirection(end - start) << '\n';
    out.flush();
}

void writeDdpBend(std::ostream& out, const std::string& name, const Vector& start, const Vector& end,
                  const Vector& centre, double bendRadius, double tubeRadius, double angleDegrees)
{
    const Vector u1 = unitVector(start - centre);
    const Vector u2 = unitVector(end - centre);
    const Vector s = unitVector(crossProduct(u2, u1));
    const Vector w = unitVector(crossProduct(s, u2));
    out << "001 " << recordSafeName(name, 0) << '\n'
        << "901 " << millimetreTriple(centre) << '\n'
        << "901 " << formatExportMillimetres(bendRadius - tubeRadius) << ' '
        << formatExportMillimetres(bendRadius + tubeRadius) << ' ' << angleDegrees << '\n'
        << "901 " << formatDdpDirection(w) << ' ' << formatDdpDirection(s) << '\n';
    out.flush();
}

void writeAsciiBend(std::ostream& out, const std::string& name, const Vector& start, const Vector& end,
                    const Vector&, double, double tubeRadius, double)
{
    writeAsciiSphere(out, name + "_start", start, tubeRadius);
    writeAsciiSphere(out, name + "_end", end, tubeRadius);
    PrimitiveExportSettings& s = primitiveExportSettings();
    const Vector axis = unitVector(end - start);
    visiPlanRowHead(out, name, "Cylinders", start);
    out << ',' << formatExportCentimetres(tubeRadius) << ',' << formatExportCentimetres(tubeRadius - 0.005) << ','
        << formatExportCentimetres(vectorLength(end - start)) << ',' << formatExportNumber(axis.x * s.xSign) << ','
        << formatExportNumber(axis.y * s.ySign) << ',' << formatExportNumber(axis.z)
        << ",20,1,\"Iron\",\"Tube\"" << std::endl;
    ++s.rowCounter;
}

void sendDishedToCad(const double orientation[9], const Vector& a, const Vector& b, const Vector& c,
                     const Vector& d, const Vector& e, const Vector& f)
{
    double values[27];
    std::copy(orientation, orientation + 9, values);
    double* p = values + 9;
    for (const Vector* v : {&a, &b, &c, &d, &e, &f})
        p = putVector(p, *v);
    sendObject("Dished", values, 27);
}
