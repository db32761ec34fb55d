#include "ProgramConstants.h"

#include "MainWindowServices.h"

#include "core/KeyValueText.h"

#include <cmath>

const std::array<const char*, 6> placementParameterNames = {"posx", "posy", "posz", "orix", "oriy", "oriz"};
const std::array<const char*, 2> cylinderParameterNames = {"len", "radius"};
const std::array<const char*, 4> coneParameterNames = {"radius1", "radius2", "len", "offset"};
const std::array<const char*, 2> sphereParameterNames = {"radius", "sliceSize"};
const std::array<const char*, 3> torusParameterNames = {"radiusInternal", "radiusExternal", "angle"};
const std::array<const char*, 3> boxParameterNames = {"xlen", "ylen", "zlen"};
const std::array<const char*, 9> connectorParameterNames = {"posx", "posy", "posz", "normx", "normy",
                                                            "normz", "orthx", "orthy", "orthz"};

std::string componentSizeText = "1";
std::string macroPipingClassName = "ab";

std::string encodeParameterMap(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string text;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i)
            text += '-';
        text += entries[i].first;
        text += '+';
        text += escapeKeySigns(entries[i].second);
    }
    return text;
}

const std::array<DirectionWord, 6> directionWords = {{
    {1, 0, 0, "E"},
    {-1, 0, 0, "W"},
    {0, 1, 0, "N"},
    {0, -1, 0, "S"},
    {0, 0, 1, "U"},
    {0, 0, -1, "D"},
}};

const char* singleDirectionWord(double x, double y, double z)
{
    constexpr double limit = 0.999999;
    if (std::fabs(x) > limit)
        return x > 0 ? "E" : "W";
    if (std::fabs(y) > limit)
        return y > 0 ? "N" : "S";
    if (std::fabs(z) > limit)
        return z > 0 ? "U" : "D";
    return nullptr;
}

const std::array<std::array<double, 3>, 3> bubbleAxes = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
std::array<float, 3> viewRoutineVectorA = {1.3f, -1.5f, -1.9f};
std::array<float, 3> viewRoutineVectorB = {0.47f, 0.31f, 2.1f};
std::array<std::array<float, 4>, 30> viewRoutinePoints = [] {
    std::array<std::array<float, 4>, 30> points{};
    for (auto& p : points)
        p = {0, 0, 0, 1};
    return points;
}();

const std::array<std::array<float, 3>, 8> voxelCornerOffsets = {{
    {1, 0, 0},
    {0, 0, 0},
    {0, 0, 1},
    {1, 0, 1},
    {1, 1, 0},
    {0, 1, 0},
    {0, 1, 1},
    {1, 1, 1},
}};

std::array<QColor, 35> frameColours;

void fillFrameColours()
{
    for (int i = 0; i < 35; ++i)
        frameColours[static_cast<std::size_t>(i)] = colourByIndex(i);
}

const QColor& frameColour(int colourNumber)
{
    const int index = ((colourNumber % 35) + 35) % 35;
    return frameColours[static_cast<std::size_t>(index)];
}

const char* const centrePointTemplate =
    "<qt><table cellspacing=\"0\" cellpadding=\"0\"><tr><td width=\"20%\"><tr><td><i>Centre Point Start "
    "=</i></td><td><font color =\"darkgreen\">%s%s</td></tr><tr><td width=\"20%\"></td><td><font color "
    "=\"red\">%s%s</td></tr><tr><td width=\"20%\"></td><td><font color =\"blue\">%sEl</td></tr><tr><td><i>Centre "
    "Point End =</i></td><td><font color =\"darkgreen\">%s%s</td></tr><tr><td width=\"20%\"></td><td><font color "
    "=\"red\">%s%s</td></tr><tr><td width=\"20%\"></td><td><font color "
    "=\"blue\">%sEl</td></tr></table></qt>";

std::vector<unsigned>& captureBuffer()
{
    static std::vector<unsigned> buffer = [] {
        std::vector<unsigned> b;
        b.reserve(10485760);
        return b;
    }();
    return buffer;
}
