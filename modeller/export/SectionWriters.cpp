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
