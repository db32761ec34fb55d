/*
 * Holds the settings, number formats and numbered macro files on which the export writers rely,
 * and writes or sends spheres, layers and cells. Macro text goes through a stream named in the
 * settings; openNumberedMacro gives it a file and a Sub heading, the writers append blocks, and
 * continueMacroIfFull ends a full macro and starts the next. The stream may be an ordinary file
 * stream or the one from replacedMacroStream, whose output is passed on to a file that has to be
 * committed at closing. A macro must be opened before blocks are written and closed for its result
 * to be known.
 */
#include "PrimitiveWriters.h"

#include "WriterSupport.h"
#include "ExportNames.h"

#include "core/NativePath.h"
#include "core/ReplaceFile.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <ostream>

namespace {

constexpr double kDegrees = 57.29577951308232;

std::string fixed4(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// Rounding can leave a unit vector's component slightly above 1, for which acos would return NaN
// and "nan" would reach the file.
double clampedAcos(double d) { return std::acos(d > 1.0 ? 1.0 : (d < -1.0 ? -1.0 : d)); }

}  // namespace

PrimitiveExportSettings& primitiveExportSettings()
{
    // One instance for the whole program: counters and signs changed through the reference are
    // seen by the writers at once.
    static PrimitiveExportSettings settings;
    return settings;
}

std::string formatExportMillimetres(double metres) { return fixed4(metres * 1000.0); }
std::string formatExportCentimetres(double metres) { return fixed4(metres * 100.0); }
std::string formatExportNumber(double value) { return fixed4(value); }

// Gives the bearing in the xy plane, from -180 to 180 degrees from x, then the elevation, from -90
// to 90. (0, 1, 1) becomes "90.0000 45.0000". The parameter is a copy, so normalising it does not
// touch the caller's vector.
std::string formatDdpDirection(Vector direction)
{
    normaliseInPlace(direction);
    double elevation = 0.0;
    if (direction.z > 0.0)
        elevation = 90.0 - clampedAcos(direction.z) * kDegrees;
    else if (direction.z < 0.0)
        elevation = clampedAcos(-direction.z) * kDegrees - 90.0;
    // Elevation has been taken, so the vector is flattened and made unit length again for the
    // bearing. A vertical direction leaves nothing to normalise; its x of 0 then yields a bearing
    // of 90, so straight up is "90.0000 90.0000".
    direction.z = 0.0;
    if (vectorLength(direction) > 0.0001)
        normaliseInPlace(direction);
    double bearing = clampedAcos(direction.x) * kDegrees;
    if (direction.y < 0.0)
        bearing = -bearing;
    char text[96];
    std::snprintf(text, sizeof text, "%.4f %.4f", bearing, elevation);
    return text;
}

namespace {
ExportMessageFunction exportMessageFunction = nullptr;
}

void setExportMessageCallback(ExportMessageFunction function) { exportMessageFunction = function; }

void reportExportMessage(const std::string& text, int kind)
{
    // Without a callback the message goes to the error stream, and the kind is dropped.
    if (exportMessageFunction)
        exportMessageFunction(text.c_str(), kind);
    else
        std::cerr << text << std::endl;
}

std::string exportFileComponent(const std::string& name)
{
    std::string out = name;
    for (char& c : out) {
        // As a signed char, a byte of an accented UTF-8 letter would be negative, count as below
        // 0x20 and be replaced.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '/' || c == '\\' || c == ':' || c == '"')
            c = '_';
    }
    // Path separators are already gone; this also removes the parent directory name, while single
    // dots stay. "A/B..C" becomes "A_B__C".
    for (std::size_t at = out.find(".."); at != std::string::npos; at = out.find("..", at))
        out.replace(at, 2, "__");
    // An empty name still has to give a usable file name part.
    if (out.empty())
        out = "_";
    return out;
}

// A quote would end the BASIC string literal and a line break its statement. Backslashes are kept,
// as the text may be a path.
std::string basicQuotedText(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c == '"' || c == '\r' || c == '\n')
            c = '_';
    return out;
}

namespace {

// Forwards a stream's bytes to the replacement file of the numbered macro
// being written, so the stream the writers hold stays the same when one
// macro ends and the next begins.
class MacroFileBuffer : public std::streambuf {
public:
    // The target is not owned. It must be cleared before the file it belongs to is destroyed.
    void setTarget(std::streambuf* target) { target_ = target; }

protected:
    int_type overflow(int_type c) override
    {
        // Without a target the write fails and the stream goes bad, so output between two macros
        // is not taken for written.
        if (target_ == nullptr)
            return traits_type::eof();
        return traits_type::eq_int_type(c, traits_type::eof()) ? traits_type::not_eof(c) : target_->sputc(traits_type::to_char_type(c));
    }
    std::streamsize xsputn(const char* text, std::streamsize n) override
    {
        return target_ ? target_->sputn(text, n) : 0;
    }
    int sync() override { return target_ ? target_->pubsync() : -1; }
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        // tellp() arrives here, and the size check in continueMacroIfFull depends on it; the base
        // class would answer -1.
        return target_ ? target_->pubseekoff(off, dir, which) : pos_type(off_type(-1));
    }

private:
    std::streambuf* target_ = nullptr;
};

MacroFileBuffer macroFileBuffer;
// Non-null just while a macro of the replaced stream is open, which is how numberedMacroOpen
// recognises one.
std::unique_ptr<ReplaceFile> macroFile;
std::string macroFileName;

bool isReplacedMacroStream(const std::ostream* stream) { return stream == &replacedMacroStream(); }

bool numberedMacroOpen()
{
    const PrimitiveExportSettings& s = primitiveExportSettings();
    if (s.numberedMacro == nullptr)
        return false;
    if (isReplacedMacroStream(s.numberedMacro))
        return macroFile != nullptr;
    // For other streams, just a file stream can be open; with any other kind the size check does
    // nothing.
    auto* file = dynamic_cast<std::ofstream*>(s.numberedMacro);
    return file != nullptr && file->is_open();
}

}  // namespace

std::ostream& replacedMacroStream()
{
    static std::ostream stream(&macroFileBuffer);
    return stream;
}

bool openNumberedMacro()
{
    PrimitiveExportSettings& s = primitiveExportSettings();
    if (s.numberedMacro == nullptr)
        return false;
    std::ostream& macro = *s.numberedMacro;
    const std::string number = std::to_string(s.macroCounter);
    // The export's name comes from a group the user named: it names one
    // file in the macro folder and nothing else.
    const std::string name = exportFileComponent(s.exportName);
    const std::string path = s.macroDirectory + "/" + name + "_" + number + ".bas";
    bool opened = false;
    // Error flags left by an earlier macro would silence all output to the new one.
    macro.clear();
    if (isReplacedMacroStream(&macro)) {
        macroFile = std::make_unique<ReplaceFile>(suitePath(path), true);
        opened = macroFile->isOpen();
        if (!opened)
            macroFile.reset();
        macroFileName = path;
        macroFileBuffer.setTarget(opened ? macroFile->out().rdbuf() : nullptr);
    } else if (auto* file = dynamic_cast<std::ofstream*>(&macro)) {
        file->open(path, std::ios::out | std::ios::trunc);
        opened = file->is_open();
    }
    // The master macro calls the numbered one by key-in, so this name must agree with the path
    // built above: export name "Unit" and counter 2 give Unit_2.bas in both.
    if (s.masterMacro)
        *s.masterMacro << "MbeSendKeyin \"macro " << basicQuotedText(s.macroDirectory) << '\\' << name << '_'
                       << number << ".bas \"\n";
    if (!opened) {
        // The failed state makes the stream ignore blocks that writers may still send.
        macro.setstate(std::ios::failbit);
        reportExportMessage("continueMacroIfFull: could not open the macro " + name + '_' + number + ".bas", 1);
        return false;
    }
    // Taken before the heading, so the heading counts towards the macro's size.
    s.macroStartPosition = macro.tellp();
    // At the default six digits 12345.678 would be written as 12345.7.
    macro.precision(8);
    macro << "Sub main\n"
          << "Dim point As MbePoint, point2 As MbePoint\n"
          << "Dim endOfFilePos as Long\n";
    return true;
}

bool closeNumberedMacro()
{
    PrimitiveExportSettings& s = primitiveExportSettings();
    if (s.numberedMacro == nullptr)
        return false;
    if (isReplacedMacroStream(s.numberedMacro)) {
        if (!macroFile)
            return false;
        // The order matters: flush while the target is still attached, detach it, then commit. A
        // failed flush marks the stream bad, and good() then prevents the commit. "End Sub" is not
        // added here, so the caller has to write it first.
        s.numberedMacro->flush();
        macroFileBuffer.setTarget(nullptr);
        const bool written = s.numberedMacro->good() && macroFile->commit();
        if (!written)
            reportExportMessage(
                "The macro " + nativePath(macroFileName) + " could not be written: " + macroFile->errorText(), 1);
        macroFile.reset();
        return written;
    }
    auto* file = dynamic_cast<std::ofstream*>(s.numberedMacro);
    if (file == nullptr)
        return false;
    file->close();
    // Covers errors of the closing itself and of earlier writes, since the fail state persists.
    return !file->fail();
}

void continueMacroIfFull()
{
    PrimitiveExportSettings& s = primitiveExportSettings();
    if (!numberedMacroOpen())
        return;
    // Checked between blocks, so a macro can exceed the limit by up to one block. On a failed
    // stream tellp() is -1, the size stays below the limit and no new macro is begun.
    const std::streamoff size = static_cast<std::streamoff>(s.numberedMacro->tellp()) - s.macroStartPosition;
    if (size <= kMacroSizeLimit)
        return;
    *s.numberedMacro << "End Sub\n";
    closeNumberedMacro();
    // Raised before reopening, because the counter is part of the file name; otherwise the macro
    // just finished would be overwritten.
    ++s.macroCounter;
    openNumberedMacro();
}

void writeBasicSphere(std::ostream& out, const Vector& centre, double radius)
{
    const double scale = primitiveExportSettings().macroScale;
    const Vector c = centre * scale;
    out << "\t MbeSendCommand \"ACTIVE LEVEL 4\"\n"
        << "\t MbeSendCommand \"ACTIVE COLOR 6\"\n"
        << "'\tStart a command\n"
        << "endOfFilePos = MbeDgnInfo.endOfFile\n"
        << "\t MbeSendCommand \"PLACE SPHERE ICON \"\n"
        << "\n"
        << "'\tSet a variable associated with a dialog box\n"
        << "\t MbeSetAppVariable \"3DTOOLS\", \"ms3DToolSettings.sphere.radius.locked\", -1&\n"
        << "\n"
        << "\t MbeSetScaledAppVar \"3DTOOLS\", \"ms3DToolSettings.sphere.radius.value\", " << radius * scale << "#\n"
        << "\n"
        << "'\tSend a data point to the current command\n"
        << "\t point.x = " << c.x << "#\n"
        << "\t point.y = " << c.y << "#\n"
        << "\t point.z = " << c.z << "#\n"
        << "\t MbeSendDataPoint point, 1%\n"
        << "\n"
        << "\t point.x = " << c.x << "#\n"
        << "\t point.y = " << c.y + 0.6005 << "#\n"
        << "\t point.z = " << c.z << "#\n"
        << "\t MbeSendDataPoint point, 1%\n";
    writeBasicClosingLines(out);
    continueMacroIfFull();
}

void writeDdpSphere(std::ostream& out, const std::string& name, const Vector& centre, double radius)
{
    const std::string safe = recordSafeName(name, 0);
    const std::string diameter = formatExportMillimetres(2.0 * radius);
    // A sphere is two half records, named with 1 and 2 after the element name and facing up and
    // down.
    for (int half = 1; half <= 2; ++half) {
        out << "003 " << safe << half << '\n'
            << "903 " << formatExportMillimetres(centre.x) << ' ' << formatExportMillimetres(centre.y) << ' '
            << formatExportMillimetres(centre.z) << '\n'
            << "903 " << diameter << ' ' << diameter << '\n'
            << "903 " << formatDdpDirection(Vector(0.0, 0.0, half == 1 ? 1.0 : -1.0)) << '\n';
    }
    out.flush();
}

void writeAsciiSphere(std::ostream& out, const std::string& name, const Vector& centre, double radius)
{
    PrimitiveExportSettings& s = primitiveExportSettings();
    // Four blank fields stand where a cylinder row has its length and direction, which keeps the
    // later columns in place.
    out << s.rowCounter << ",\"" << recordSafeName(name, '"') << "\",\"Spheres\","
        << formatExportCentimetres(centre.x * s.xSign) << ',' << formatExportCentimetres(centre.y * s.ySign) << ','
        << formatExportCentimetres(centre.z) << ',' << formatExportCentimetres(radius) << ','
        << formatExportCentimetres(radius - 0.005) << ",, , , ,20,1,\"Iron\",\"HSfeer\"" << std::endl;
    ++s.rowCounter;
}

void sendSphereToCad(const Vector& centre, double radius)
{
    QIODevice* peer = primitiveExportSettings().importPeer;
    if (peer == nullptr || !peer->isOpen())
        return;
    const double values[4] = {centre.x, centre.y, centre.z, radius};
    sendImportObject(*peer, "Sphere", values, 4);
}

void sendLayersToCad(int objectLevel, int objectColour, int objectWeight, int centrelineLevel, int centrelineColour)
{
    QIODevice* peer = primitiveExportSettings().importPeer;
    if (peer == nullptr || !peer->isOpen())
        return;
    writeImportKind(*peer, "Layers");
    // Five integers without labels: the peer can tell them apart by this order alone.
    for (int value : {objectLevel, objectColour, objectWeight, centrelineLevel, centrelineColour})
        writeInt32(*peer, value);
    readAcknowledgement(*peer);
}

void sendCellToCad(const std::string& libraryName, const std::string& cellName, const double rotation[9],
                   const Vector& origin)
{
    QIODevice* peer = primitiveExportSettings().importPeer;
    if (peer == nullptr || !peer->isOpen())
        return;
    // Rotation, origin, library name and cell name follow in that order, and the acknowledgement
    // is read after the last.
    writeImportKind(*peer, "Cell");
    for (int i = 0; i < 9; ++i)
        writeFloat64(*peer, rotation[i]);
    writeFloat64(*peer, origin.x);
    writeFloat64(*peer, origin.y);
    writeFloat64(*peer, origin.z);
    writeImportText(*peer, libraryName);
    writeImportText(*peer, cellName);
    readAcknowledgement(*peer);
}
