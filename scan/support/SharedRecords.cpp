#include "SharedRecords.h"

#include <QFont>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// Each thread its own: the text is the caller's until its next call on
// that thread, whichever threads format at once.
thread_local char fittingText[4096];
thread_local char matrixText[4096];

}  // namespace

int legacyFontWeight(const QFont& font)
{
    // Qt 6 weights (100 to 900) and the older scale's values for them; a
    // weight between two takes the nearer one.
    static const int table[][2] = {{100, 0}, {200, 12}, {300, 25}, {400, 50}, {500, 57}, {600, 63}, {700, 75}, {800, 81}, {900, 87}};
    const int weight = int(font.weight());
    int best = 0;
    for (int i = 1; i < 9; ++i)
        if (std::abs(table[i][0] - weight) < std::abs(table[best][0] - weight))
            best = i;
    return table[best][1];
}

std::string describeFont(const QFont& font)
{
    std::string text = font.family().toStdString() + "," + std::to_string(font.pointSize());
    switch (legacyFontWeight(font)) {
    case 25: text += ",Light,"; break;
    case 63: text += ",DemiBold,"; break;
    case 75: text += ",Bold,"; break;
    case 87: text += ",Black,"; break;
    default: text += ",Normal,"; break;
    }
    text += font.italic() ? "Italic" : "Not Italic";
    return text;
}

int consoleMessage(const char* text)
{
    std::printf("%s\n", text ? text : "");
    std::fflush(stdout);
    return 1;
}

const char* formatFittingText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(fittingText, sizeof fittingText, format, args);
    va_end(args);
    return fittingText;
}

const char* formatMatrixText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(matrixText, sizeof matrixText, format, args);
    va_end(args);
    return matrixText;
}
