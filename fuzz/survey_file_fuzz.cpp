// Feeds arbitrary bytes to the survey file reader as each of its four kinds.

#include "modeller/tools3d/SurveyImport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (SurveyFileKind kind :
         {SurveyFileKind::station, SurveyFileKind::survey, SurveyFileKind::coordinate, SurveyFileKind::sectioned}) {
        const SurveyReading reading = parseSurveyText(text, kind);
        if (reading.badLine < 0 || (reading.badLine != 0 && kind != SurveyFileKind::coordinate)) __builtin_trap();
        for (const auto& [name, at] : reading.points)
            if (name.empty()) __builtin_trap();  // a point always has a name
        (void)surveyOffset(reading, kind);
    }
    return 0;
}
