#include "LimitReport.h"

#include "ProcessorLog.h"

#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "scan/formats/VxImage.h"
#include "scan/formats/VxLine.h"
#include "scan/images/WZCImageCore.h"
#include "scan/masks/ImageMask.h"

#include <algorithm>
#include <cctype>

LimitTally countLimitedPoints(WZCImageCore& scan, int nearOrLowMask, int farOrHighMask)
{
    LimitTally tally;
    const ImageMask* low = scan.findMask(nearOrLowMask);
    const ImageMask* high = scan.findMask(farOrHighMask);
    VxImage& range = scan.rangeImageRef();
    const int columns = std::min(range.getSizeX(), scan.getSizeX());
    const int rows = std::min(range.getSizeY(), scan.getSizeY());
    auto hides = [](const ImageMask* mask, int row, int column) {
        return mask && row < mask->getHeight() && column < mask->getWidth() && mask->testPixel(row, column) == 0;
    };
    for (int column = 0; column < columns; ++column) {
        const VxLine* line = range.getLine(column);
        if (!line || line->getStatus() == VxLine::LineEmpty)
            continue;
        for (int row = 0; row < rows; ++row) {
            if (range.getPixel(column, row) == 0)
                continue;
            ++tally.points;
            if (hides(low, row, column) || hides(high, row, column))
                ++tally.removed;
        }
    }
    return tally;
}

void reportLimit(const std::string& scanName, const std::string& limit, int minimum, int maximum,
                 const LimitTally& tally)
{
    const std::string counts = std::to_string(tally.removed) + " of " + std::to_string(tally.points) + " points";
    const std::string bounds = std::to_string(minimum) + " to " + std::to_string(maximum);
    processorlog::logLine((limit + " limit " + bounds + " removed " + counts + " of " + nativePath(scanName)).c_str());
    if (tally.points > 0 && tally.removed * 2 > tally.points) {
        std::string lower = limit;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        limitWarnings().push_back("Warning: the " + lower + " limit (" + bounds + ") removed " + counts + " of " +
                                  pathFileName(toBackslashes(scanName)));
    }
}

std::vector<std::string>& limitWarnings()
{
    // Each thread its own: scans converted side by side keep theirs apart.
    thread_local std::vector<std::string> warnings;
    return warnings;
}
