#include "SectionWriters.h"

#include "ExportNames.h"
#include "PrimitiveWriters.h"

#include <QFile>
#include <QIODevice>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

namespace {

std::string stepReal(double value)
{
    char text[64];
    // A negative zero (a negated axis) is written as 0.
    std::snprintf(text, sizeof text, "%.8f", value == 0.0 ? 0.0 : value);
    return text;
}

std::string stepTriple(const Vector& v)
{
    return "(" + stepReal(v.x) + "," + stepReal(v.y) + "," + stepReal(v.z) + ")";
}

constexpr const char* millimetreUnit = "LENGTH_UNIT()\nNAMED_UNIT(*)\nSI_UNIT(.MILLI.,.METRE.)\n";

void writeUnitEntities(std::ostream& out, bool inches)
{
    out << "#37=(\nNAMED_UNIT(*)\nPRESSURE_UNIT()\nSI_UNIT(.KILO.,.PASCAL.)\n);\n";
    // The inch is defined by its millimetres and gives its dimensions: only
    // an SI unit may leave a named unit's dimensions to be derived (*).
    if (inches)
        out << "#1=DIMENSIONAL_EXPONENTS(" << stepReal(1) << ",0.,0.,0.,0.,0.,0.);\n"
            << "#2=(\n"
            << millimetreUnit << ");\n"
            << "#3=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(" << stepReal(25.4) << "),#2);\n";
    for (int id : {38, 39}) {
        out << "#" << id << "=(\n";
        if (inches)
            out << "CONVERSION_BASED_UNIT('INCH',#3)\nLENGTH_UNIT()\nNAMED_UNIT(#1)\n";
        else
            out << millimetreUnit;
        out << ");\n";
    }
}

void appendHex(std::string& out, unsigned value, int digits)
{
    static const char hex[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += hex[(value >> shift) & 0xF];
}

// A STEP string of the text's characters: the exchange structure holds only
// the printable ASCII characters in a string, so the apostrophe and the
// backslash are doubled, line breaks made '_' (no text ends the record
// early), ISO 8859-1 characters written as \X\hh and every other one as
// \X2\hhhh\X0\ (\X4\ beyond 16 bits).
std::string stepStringOf(const QString& text)
{
    std::string out = "'";
    for (const char32_t c : text.toUcs4()) {
        if (c == '\r' || c == '\n') {
            out += '_';
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
            if (c == '\'' || c == '\\')
                out += char(c);
        } else if (c >= 0xA0 && c <= 0xFF) {
            out += "\\X\\";
            appendHex(out, c, 2);
        } else {
            const bool wide = c > 0xFFFF;
            out += wide ? "\\X4\\" : "\\X2\\";
            appendHex(out, c, wide ? 8 : 4);
            out += "\\X0\\";
        }
    }
    return out + "'";
}

}  // namespace

std::string stepString(const std::string& text)
{
    // The suite's names are ISO 8859-1 text.
    return stepStringOf(QString::fromLatin1(text.data(), qsizetype(text.size())));
}

std::string stepFileNameString(const std::string& path)
{
    // A file name is its bytes: UTF-8 where it is valid, and a byte that is
    // not (a name from an older system) is taken as its ISO 8859-1
    // character, so that the header still names the file. A sequence is
    // valid when it is one character that gives the same bytes again.
    QString text;
    for (std::size_t i = 0; i < path.size();) {
        std::size_t taken = 0;
        for (std::size_t length = 1; length <= 4 && i + length <= path.size() && taken == 0; ++length) {
            const QByteArray bytes(path.data() + i, qsizetype(length));
            const QString character = QString::fromUtf8(bytes);
            if (character.toUcs4().size() == 1 && character.toUtf8() == bytes) {
                text += character;
                taken = length;
            }
        }
        if (taken == 0) {
            text += QChar(char16_t(static_cast<unsigned char>(path[i])));
            taken = 1;
        }
        i += taken;
    }
    return stepStringOf(text);
}

void writeStepMember(std::ostream& out, const StepMember& m, int& memberCount)
{
    const bool inches = m.units == 1 || m.units == 2;
    const double factor = inches ? 39.3700787 : 1000.0;
    const Vector axis = unitVector(m.axis);
    const Vector ref = unitVector(m.referenceDirection);
    const int b = 100 * memberCount;
    auto id = [b](int k) { return "#" + std::to_string(b + k); };
    const std::string name = stepString(m.memberName);
    out << id(10) << "=COORD_SYSTEM_CARTESIAN_3D('coord_system','',$,3," << id(15) << ");\n"
        << id(11) << "=DIRECTION('Direction'," << stepTriple(axis) << ");\n"
        << id(13) << "=DIRECTION('Direction'," << stepTriple(ref) << ");\n"
        << id(14) << "=CARTESIAN_POINT('Origin'," << stepTriple(m.location * factor) << ");\n"
        << id(15) << "=AXIS2_PLACEMENT_3D('Axis3d'," << id(14) << "," << id(11) << "," << id(13) << ");\n"
        << id(19) << "=SECTION_PROFILE(1," << stepString(m.profileName) << ",$,$,5,.F.);\n"
        << id(22) << "=POSITIVE_LENGTH_MEASURE_WITH_UNIT(POSITIVE_LENGTH_MEASURE("
        << stepReal(std::fabs(m.length) * factor) << "),#39);\n"
        << id(23) << "=(\nPART(.UNDEFINED.,$)\nPART_PRISMATIC()\nPART_PRISMATIC_SIMPLE(" << id(19) << ","
        << id(22) << ",$,$)\nSTRUCTURAL_FRAME_ITEM(1,'Part',$)\nSTRUCTURAL_FRAME_PRODUCT($)\n);\n"
        << id(24) << "=DESIGN_PART(" << name << "," << id(23) << ",(" << id(33) << "),(" << id(10) << "));\n"
        << id(33) << "=ASSEMBLY_DESIGN_STRUCTURAL_MEMBER_LINEAR(1," << name << ",$,$,0,.LOW.,.F.,.F.,\n"
        << "$,$,.F.,.UNDEFINED_ROLE.,.PRIMARY_MEMBER.,.UNDEFINED.);\n"
        << id(36) << "=(\nGLOBAL_UNIT_ASSIGNED_CONTEXT((#37))\nREPRESENTATION_CONTEXT('Context for Material Property',\n"
        << "'Material Properties')\n);\n";
    if (memberCount == 0)
        writeUnitEntities(out, inches);
    out << id(40) << "=(\nGEOMETRIC_REPRESENTATION_CONTEXT(3)\nGLOBAL_UNIT_ASSIGNED_CONTEXT((#38))\n"
        << "REPRESENTATION_CONTEXT('Context for linear units','Linear_Units')\n);\n"
        << id(41) << "=REPRESENTATION('Length Representation',(" << id(15) << ")," << id(40) << ");\n";
    out.flush();
    ++memberCount;
}

void writeStepHeader(std::ostream& out, const std::string& fileName, const std::string& author,
                     const std::string& organisation, const std::string& title)
{
    // Names inside comments must not end the comment, and the exchange
    // structure holds printable ASCII alone, comments included.
    std::string commentName = recordSafeName(organisation, 0);
    for (char& c : commentName)
        if (c < 0x20 || c >= 0x7F)
            c = '_';
    for (std::size_t at = commentName.find("*/"); at != std::string::npos; at = commentName.find("*/", at))
        commentName[at] = '_';
    // The description is a list of strings: the title as one, then the
    // separator the exchange structure wants before the next parameter.
    out << "ISO-10303-21;\nHEADER;\n/* Generated by " << commentName << "\n * using DEVUrevazi\n */\n\n"
        << "FILE_DESCRIPTION(\n/* description */ (\n"
        << stepString("created by " + title) << "),\n"
        << "/* implementation_level */ '2;1');\n\n"
        << "FILE_NAME(\n/* name */ " << stepFileNameString(fileName) << ",\n/* time_stamp */ '2009-12-03T10:42:18+00:00',\n"
        << "/* author */ (" << stepString(author) << "),\n/* organization */ (" << stepString(organisation) << "),\n"
        << "/* preprocessor_version */ 'DEVUrevazi',\n/* originating_system */ "
        << stepString(organisation + " DEVUrevazi") << ",\n"
        << "/* authorisation */ '');\n\n"
        << "FILE_SCHEMA (('STRUCTURAL_FRAME_SCHEMA'));\nENDSEC;\n\nDATA;\n";
}

void writeStepTrailer(std::ostream& out) { out << "ENDSEC;\nEND-ISO-10303-21;\n"; }
