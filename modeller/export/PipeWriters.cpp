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
    continueMacroIfFull();
}

void writeDdpPipe(std::ostream& out, const std::string& name, const Vector& start, const Vector& end, double radius,
                  const Vector& reference, const Vector& faceNormal1, const Vector& faceNormal2)
{
    const Vector axis = unitVector(end - start);
    Vector a = cross(reference, axis);
    if (vectorLength(a) < 1e-12)
        a = perpendicularVector(axis);
    a = unitVector(a);
    const Vector b = unitVector(cross(axis, a));
    const Vector mid = (start + end) * 0.5;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cutAngles(faceNormal1, a, b, axis, x1, y1);
    cutAngles(faceNormal2, a, b, axis, x2, y2);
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
    out << s.rowCounter << ",\"" << recordSafeName(name, '"') << "\",\"Cylinders\","
        << formatExportCentimetres(start.x * s.xSign) << ',' << formatExportCentimetres(start.y * s.ySign) << ','
        << formatExportCentimetres(start.z) << ',' << formatExportCentimetres(radius) << ','
        << formatExportCentimetres(radius - 0.005) << ',' << formatExportCentimetres(vectorLength(end - start)) << ','
        << formatExportNumber(d.x * s.xSign) << ',' << formatExportNumber(d.y * s.ySign) << ','
        << formatExportNumber(d.z) << ",20,1,\"Iron\",\"Tube\"" << std::endl;
    ++s.rowCounter;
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
        if (std::fabs(k) > 0.9998) {
            type += letters[i];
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
    peer->write(kind, 4);
    for (double v : {start.x, start.y, start.z, end.x, end.y, end.z, radius})
        writeFloat64(*peer, v);
    if (peer->bytesAvailable() > 0)
        peer->read(std::min<qint64>(4, peer->bytesAvailable()));
}

namespace {

// The ISOGEN line forms: every line goes through a bounded buffer.
class PcfLines {
public:
    PcfLines(std::string& out, int ioUnits)
        : out_(out), inches_(ioUnits == 1 || ioUnits == 2), scale_(inches_ ? 39.37007874015748 : 1000.0)
    {
    }
    // Millimetre bores, whole inches (truncated) for inch output.
    double bore(double millimetres) const
    {
        return inches_ ? static_cast<double>(static_cast<long long>(millimetres * 0.04)) : millimetres;
    }
    void text(const std::string& line) { out_ += line + "\n"; }
    void end(const Vector& p, double b, const char* tail)
    {
        format("    END-POINT %.3f %.3f %.3f %.3f%s", p.x * scale_, p.y * scale_, p.z * scale_, bore(b), tail);
    }
    void point(const char* label, const Vector& p, const char* tail)
    {
        format("    %s %.3f %.3f %.3f%s", label, p.x * scale_, p.y * scale_, p.z * scale_, tail);
    }
    void pointWithBore(const char* label, const Vector& p, double b)
    {
        format("    %s %.3f %.3f %.3f %.3f", label, p.x * scale_, p.y * scale_, p.z * scale_, bore(b));
    }
    template <class... A>
    void format(const char* form, A... values)
    {
        char line[256];
        std::snprintf(line, sizeof line, form, values...);
        out_ += line;
        out_ += '\n';
    }
    double scale() const { return scale_; }

private:
    std::string& out_;
    bool inches_;
    double scale_;
};

}  // namespace

void writePcfPipe(std::string& out, const Vector& start, const Vector& end, double boreMillimetres,
                  const std::string& specification, const std::string& sizeText, int ioUnits)
{
    PcfLines lines(out, ioUnits);
    lines.text("PIPE");
    lines.end(start, boreMillimetres, " BW");
    lines.end(end, boreMillimetres, " BW");
    lines.text("    FABRICATION-ITEM");
    lines.text("    ITEM-CODE PIP" + sizeText);
    lines.format("    WEIGHT %.3f", 28.227);
    lines.text("    PIPING-SPEC " + specification);
}

void writePcfBlock(std::string& out, const PcfBlock& b, int ioUnits)
{
    PcfLines lines(out, ioUnits);
    auto p = [&](std::size_t i) { return i < b.points.size() ? b.points[i] : Vector(); };
    auto bore = [&](std::size_t i) {
        return b.bores.empty() ? 0.0 : (i < b.bores.size() ? b.bores[i] : b.bores.front());
    };
    const std::string S = "    PIPING-SPEC " + b.specification, K = "    SKEY " + b.symbolKey;
    auto w0 = [&] { lines.format("    WEIGHT %.3f", 0.0); };
    if (b.kind == "FLANGE") {
        lines.text("FLANGE");
        lines.end(p(0), bore(0), "");
        lines.end(p(1), bore(0), "");
        lines.text("    FABRICATION-ITEM");
        lines.text("    ITEM-CODE FLGWNK" + b.suffix);
        w0();
        lines.text(S);
        lines.text(K);
    } else if (b.kind == "FLANGE-BLIND") {
        lines.text("FLANGE-BLIND");
        lines.end(p(0), bore(0), "");
        lines.text("    FABRICATION-ITEM");
        lines.text("    ITEM-CODE FLGBLD6");
        w0();
        lines.text(S);
        lines.text(K);
        lines.end(p(1), bore(0), "");
        lines.text("    END-POSITION-CLOSED");
        lines.point("CO-ORDS", p(0), " ");
    } else if (b.kind == "VALVE") {
        lines.text("VALVE");
        lines.end(p(0), bore(0), "");
        lines.end(p(1), bore(0), "");
        lines.pointWithBore("CENTRE-POINT", p(2), bore(0));
        lines.text("    ERECTION-ITEM");
        lines.text("    ITEM-CODE VALVBAL6");
        w0();
        lines.text(S);
        lines.text(K);
        if (!b.tag.empty())
            lines.text("    TAG " + b.tag);
    } else if (b.kind == "ELBOW" || b.kind == "BEND") {
        const bool bend = b.kind == "BEND";
        lines.text(b.kind);
        lines.end(p(0), bore(0), " BW");
        lines.end(p(1), bore(0), " BW");
        lines.point("CENTRE-POINT", p(2), " ");
        lines.text(bend ? "    FABRICATION-ITEM" : "    ERECTION-ITEM");
        lines.text("    ITEM-CODE _0");
        w0();
        lines.text(S);
        lines.text(K);
        lines.format("    ANGLE %d", b.angle);
        if (bend)
            lines.format("    BEND-RADIUS %.3f", b.bendRadius * lines.scale());
    } else if (b.kind == "REDUCER-CONCENTRIC" || b.kind == "REDUCER-ECCENTRIC") {
        const bool concentric = b.kind == "REDUCER-CONCENTRIC";
        lines.text(b.kind);
        lines.end(p(0), bore(0), " ");
        lines.end(p(1), bore(1), " ");
        lines.text(K);
        lines.text("    FABRICATION-ITEM");
        lines.text(std::string("    ITEM-CODE ") + (concentric ? "REDCON" : "REDECC") + b.suffix);
        w0();
        lines.text(S);
    } else if (b.kind == "TEE") {
        const double b1 = bore(0), b2 = b.reducing ? bore(1) : b1, b3 = b.reducing ? bore(2) : b1;
        lines.text("TEE");
        lines.end(p(0), b1, "");
        lines.end(p(1), b2, "");
        lines.point("CENTRE-POINT", p(2), "");
        lines.pointWithBore("BRANCH1-POINT", p(3), b3);
        lines.text("    FABRICATION-ITEM");
        lines.text(std::string("    ITEM-CODE ") + (b.reducing ? "TEERED" : "TEESTR") + b.suffix);
        w0();
        lines.text(S);
        lines.text(K);
        lines.text("    ANGLE 9000");
    } else if (b.kind == "GASKET") {
        lines.text("GASKET");
        lines.end(p(0), bore(0), "");
        lines.end(p(1), bore(0), "");
        lines.text("    FABRICATION-ITEM");
        lines.text("    ITEM-CODE  1");
        lines.text("    WEIGHT  1.00000");
        lines.text("    COMPONENT-ATTRIBUTE2 GASKET");
        lines.text(S);
    } else if (b.kind == "WELD") {
        lines.text("WELD");
        lines.end(p(0), bore(0), "");
        lines.end(p(1), bore(0), "");
        lines.text("    SKEY WW");
        lines.text(S);
    } else if (b.kind == "CAP") {
        lines.text("CAP");
        lines.end(p(0), bore(0), "");
        lines.end(p(1), bore(0), "");
        lines.text(K);
        lines.text("    ITEM-CODE FLGBLD6");
        w0();
        lines.text(S);
    }
}

void sendCellToCad(const std::string& library, const std::string& cell, const double columns[9],
                   const Vector& origin)
{
    QIODevice* peer = primitiveExportSettings().importPeer;
    if (peer == nullptr || !peer->isOpen())
        return;
    const char kind[] = "Cell";
    writeInt32(*peer, 4);
    peer->write(kind, 4);
    for (int i = 0; i < 9; ++i)
        writeFloat64(*peer, columns[i]);
    for (double v : {origin.x, origin.y, origin.z})
        writeFloat64(*peer, v);
    for (const std::string* name : {&library, &cell}) {
        writeInt32(*peer, static_cast<std::int32_t>(name->size() + 1));
        peer->write(name->c_str(), static_cast<qint64>(name->size() + 1));
    }
    readAcknowledgement(*peer);
}
