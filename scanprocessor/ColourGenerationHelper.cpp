/*
 * Finds the photograph that belongs to a scan and answers colours or palette indices for scan
 * positions. loadPhotograph picks the picture, may halve it and reduce it to 256 colours, keeps it
 * in the QImage base and sets the placement fields, from a data file if one opens. Both getters
 * turn a scan position into a photograph pixel through photographPixel, and hand back the caller's
 * fallback while generatingInColour is false.
 */
#include "ColourGenerationHelper.h"

#include "ColourQuantiser.h"
#include "ProcessorLog.h"
#include "ProcessorTempFolder.h"

#include "core/NativeFile.h"
#include "core/NativePath.h"
#include "core/PathFunctions.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

// Each thread has its own copy, so the flag must be set on the thread that loads the photograph.
thread_local bool halfResolutionOutput = false;

namespace {

bool loadPicture(QImage& image, const std::string& path)
{
    QFile file;
    if (!openNativeFile(file, path, QIODevice::ReadOnly))
        return false;
    return image.load(&file, nullptr) && !image.isNull();
}

// Text without a leading number gives 0 and trailing text is ignored, so "12abc" gives 12. The
// limits matter where long is wider than int.
int decimalValue(const std::string& text)
{
    errno = 0;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return int(v);
}

const char* const notGenerating = "ColourGenerationHelper::getColourAtPixel called when generatingInColour is false";

}  // namespace

ColourGenerationHelper::ColourGenerationHelper() = default;

// Keys missing from the file leave their fields as they were. Lines without exactly one comma are
// skipped.
bool ColourGenerationHelper::readDataFile(const std::string& path)
{
    std::ifstream in(nativePath(path), std::ios::binary);
    if (!in.is_open())
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos || line.find(',', comma + 1) != std::string::npos)
            continue;
        const std::string key = line.substr(0, comma);
        const int value = decimalValue(line.substr(comma + 1));
        // subDraw is held at 1 or more because photographPixel divides by it.
        if (key == "xOrigin")
            xOrigin = value;
        else if (key == "yOrigin")
            yOrigin = value;
        else if (key == "subDraw")
            subdraw = value < 1 ? 1 : value;
        else if (key == "overlapInColourFile")
            overlapInColourFile = value != 0;
    }
    return true;
}

void ColourGenerationHelper::loadPhotograph(const std::string& scanPath, uint8_t& found, int columns, int rows,
                                            int scanOverlap, int scanRowOffset, bool reduce)
{
    scanColumns = columns;
    scanRows = rows;
    overlap = scanOverlap;
    rowOffset = scanRowOffset;

    // The order is the priority: the first candidate that opens and decodes wins, and a broken one
    // is passed over.
    const std::vector<std::string> candidates = {
        processorTempPath(replaceExtension(pathFileName(scanPath), "_half.png")),
        replaceExtension(scanPath, "_color.jpg"),
        replaceExtension(scanPath, "_color.JPG"),
        replaceExtension(scanPath, ".jpg"),
        replaceExtension(scanPath, ".JPG"),
    };
    QImage photograph;
    for (const std::string& candidate : candidates)
        if (loadPicture(photograph, candidate))
            break;
    if (photograph.isNull())
        return;
    if (halfResolutionOutput)
        photograph = photograph.scaled(photograph.width() / 2, photograph.height() / 2, Qt::IgnoreAspectRatio,
                                       Qt::FastTransformation);
    // The index getter needs 8 bits per pixel, which quantiseImage delivers; pictures already that
    // shallow keep their own palette.
    if (reduce && photograph.depth() > 8)
        quantiseImage(photograph, 2, 256);
    // Assigns the base part alone, so the scan geometry stored above survives.
    QImage::operator=(photograph);
    found = 1;
    generatingInColour = true;

    const std::string dataPath = replaceExtension(scanPath, ".data");
    if (readDataFile(dataPath)) {
        processorlog::logLine(("data file found for " + nativePath(scanPath)).c_str());
    } else {
        xOrigin = 0;
        yOrigin = scanRows - 1;
        subdraw = 1;
        overlapInColourFile = true;
    }
}

// Fails only for an empty picture. With a width of 1000, xOrigin 200 and subdraw 2, column 100
// gives -100, wraps to 900 and reads x = 450.
bool ColourGenerationHelper::photographPixel(int c, int r, bool correction, int& x, int& y) const
{
    const int w = width(), h = height();
    if (w <= 0 || h <= 0)
        return false;
    long long px = (long long)c - xOrigin;
    if (px < 0)
        px += w;
    px /= subdraw;
    if (px >= w)
        px -= w;
    // Positions further off than one turn wrap as well, never outside.
    px %= w;
    if (px < 0)
        px += w;
    long long pr = r;
    // Only columns right of the middle are shifted: with 2000 columns and rowOffset 3, row 10 is
    // read as 16 at column 1001 but stays 10 at column 1000.
    if (correction && c > scanColumns / 2)
        pr += 2LL * rowOffset;
    // Clamping before the division keeps y inside the picture for any subdraw of 1 or more.
    pr = std::max(0LL, std::min(pr, (long long)h - 1));
    x = int(px);
    y = int(pr / subdraw);
    return true;
}

uint32_t ColourGenerationHelper::getColourAtPixel(int column, int row, uint16_t fallback, bool correction) const
{
    if (!generatingInColour) {
        std::cout << notGenerating << std::endl;
        processorlog::logLine(notGenerating);
        return fallback;
    }
    int x = 0, y = 0;
    if (!photographPixel(column, row, correction, x, y))
        return fallback;
    return pixel(x, y);
}

// A picture that is not 8 bits deep has no usable index, so the low byte of the fallback is
// returned: 0x1234 gives 0x34.
uint8_t ColourGenerationHelper::getColourIndexAtPixel(int column, int row, uint16_t fallback, bool correction) const
{
    if (!generatingInColour) {
        std::cout << notGenerating << std::endl;
        processorlog::logLine(notGenerating);
        return uint8_t(fallback & 0xFF);
    }
    int x = 0, y = 0;
    if (depth() != 8 || !photographPixel(column, row, correction, x, y))
        return uint8_t(fallback & 0xFF);
    return uint8_t(pixelIndex(x, y));
}
