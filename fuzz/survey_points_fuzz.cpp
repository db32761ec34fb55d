// Feeds arbitrary bytes to the reader of survey point files (name,x,y,z
// lines): every point it hands on has a name and a finite position, and it
// never counts more points than the text has lines.

#include "modeller/view3d/WindowClipping.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, Vector> points;
    const int count = readSurveyPointText(text, points);
    const auto lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (count < 0 || count > lines || points.size() > static_cast<std::size_t>(count)) __builtin_trap();
    for (const auto& [name, at] : points)
        if (name.empty() || !std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z)) __builtin_trap();
    return 0;
}
