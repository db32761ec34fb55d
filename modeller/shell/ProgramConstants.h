#pragma once
// Names, keys, texts, vectors and tables several parts of the program read as
// constants or starting values.

#include <QColor>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Parameter names of the catalogue primitives, in the order they are looked up.
extern const std::array<const char*, 6> placementParameterNames;  // posx .. oriz
extern const std::array<const char*, 2> cylinderParameterNames;   // len, radius
extern const std::array<const char*, 4> coneParameterNames;       // radius1, radius2, len, offset
extern const std::array<const char*, 2> sphereParameterNames;     // radius, sliceSize
extern const std::array<const char*, 3> torusParameterNames;      // radiusInternal, radiusExternal, angle
extern const std::array<const char*, 3> boxParameterNames;        // xlen, ylen, zlen
extern const std::array<const char*, 9> connectorParameterNames;  // posx .. orthz
// The first name of the list the definition has no value for, or null when it has them all.
template <std::size_t N>
const char* firstMissingParameter(const std::array<const char*, N>& names, const std::map<std::string, double>& defined)
{
    for (const char* name : names)
        if (defined.find(name) == defined.end())
            return name;
    return nullptr;
}

// Attribute keys of catalogue components.
namespace componentKey {
inline constexpr const char* name = "cn";
inline constexpr const char* size = "sz";
inline constexpr const char* rating = "rt";
inline constexpr const char* typeCode = "oc";
inline constexpr const char* typeDescription = "ds";
inline constexpr const char* discipline = "dp";
inline constexpr const char* standard = "st";
inline constexpr const char* cellLibrary = "cl";
inline constexpr const char* connectors = "ct";
inline constexpr const char* bendAngle = "an";
inline constexpr const char* innerRadius = "ri";
inline constexpr const char* outerRadius = "ro";
}  // namespace componentKey

// key + "+" + value, entries joined by "-"; "+" and "-" inside a value get a "\".
std::string encodeParameterMap(const std::vector<std::pair<std::string, std::string>>& entries);

inline constexpr const char* asidePrefix = "m_";
inline constexpr const char* variableText = "VAR";
inline constexpr const char* connectorLineStart = "CON";
// Shared size text of the component engine; starts as "1".
extern std::string componentSizeText;
inline constexpr const char* noStandardText = "No standard set";
inline constexpr const char* notDefinedText = "WARNING NOT_DEFINED";
// The piping macro export's piping class name; starts as "ab".
extern std::string macroPipingClassName;
inline constexpr const char* macroNamePrefix = "M5_";
inline constexpr const char* scanImageCoreVersion = "01.00.00.05";
inline constexpr const char* componentEngineVersion = "01.00.00.07";

// The six export direction words and their unit vectors.
struct DirectionWord {
    double x, y, z;
    const char* word;
};
extern const std::array<DirectionWord, 6> directionWords;
// The one word for a direction with a component beyond 0.999999 in magnitude
// (x, then y, then z), else null.
const char* singleDirectionWord(double x, double y, double z);

extern const std::array<std::array<double, 3>, 3> bubbleAxes;
// Starting values of two vectors of a 3D-window routine, and its 30 points.
extern std::array<float, 3> viewRoutineVectorA, viewRoutineVectorB;
extern std::array<std::array<float, 4>, 30> viewRoutinePoints;
// Corner offsets of the unit voxel, by corner number.
extern const std::array<std::array<float, 3>, 8> voxelCornerOffsets;

// The backing frames' 35 colours: invalid until the first frame fills them.
extern std::array<QColor, 35> frameColours;
void fillFrameColours();
const QColor& frameColour(int colourNumber);

// The rich-text template of a measurement between two centre points (ten %s).
extern const char* const centrePointTemplate;

// Room for the cloud capture of the 3D window: 10,485,760 four-byte entries,
// made on first use.
std::vector<unsigned>& captureBuffer();
