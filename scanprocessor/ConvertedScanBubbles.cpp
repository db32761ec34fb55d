/*
 * Turns a loaded converted scan into a bubble file along two routes. writeBubbleFromScan opens a
 * BubbleFileWriter, sets its angles, fills it column by column, writes the header and hands the
 * writer back still open, so the file is finished when the caller closes or destroys it.
 * writeEnhancedBubble copies photograph colours pixel by pixel into a local BubbleStore and
 * releases it before returning. In the writer, open has to come first: setAngles divides by the
 * picture's size, and fill returns at once without a picture.
 */
#include "ConvertedScanBubbles.h"

#include "ColourGenerationHelper.h"
#include "ProcessorLog.h"

#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "scan/bubbles/BubbleFromScan.h"
#include "scan/images/WZCImage.h"
#include "scan/support/ScanHooks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace {

constexpr double degreesPerRadian = 57.29577951308232;
// Serves both as the range grid's setting and as the loop test in writeEnhancedBubble, so the two
// stay in step.
constexpr int bubbleRangeSubsample = 4;

// A range count as a bubble range cell: counts past 16 bits (and the empty
// marker itself) leave the cell empty.
uint16_t rangeCell(uint32_t range)
{
    // A plain cast would wrap: 70000 would become 4464, a believable but wrong range. 65534 is the
    // largest count that is kept.
    return range >= 65535 ? uint16_t(65535) : uint16_t(range);
}

}  // namespace

BubbleFileWriter::BubbleFileWriter()
{
    // Starting values: fill replaces the version and the range unit with the scan's, and
    // writeBubbleFromScan sets its own subsample before it opens the file.
    setFileVersion(4);
    setRangeSubsample(1);
    setRangeUnit(1.0f);
    setCreateInFile(true);
}

BubbleFileWriter::~BubbleFileWriter()
{
    if (opened && inMemory) {
        std::cout << "Deleting intensityArray" << std::endl;
        std::cout << "Deleting rangeArray" << std::endl;
    }
    std::cout << "Deleting filledArray" << std::endl;
    // The result is dropped here; a caller who must know whether the file was put in place calls
    // close() itself.
    close();
}

uint8_t* BubbleFileWriter::open(const std::string& name, int32_t w, int32_t h)
{
    if (opened)
        return writablePixels();
    if (w <= 0 || h <= 0)
        return nullptr;
    std::string target = name;
    std::replace(target.begin(), target.end(), '/', '\\');
    setCreateInFile(true);
    int result = create(target, w, h, nullptr);
    // Only this result leads to the second attempt in memory; other failures fall through to the
    // null return below.
    if (result == -2) {
        scanMessage("Failed to create bubble file " + target + " !\nDisk Full?", 0);
        // The picture lives in memory from here on; the target name is
        // removed so that no stale bubble stands for this scan.
        std::remove(nativePath(target).c_str());
        setCreateInFile(false);
        result = create(target, w, h, nullptr);
    }
    if (result != 1)
        return nullptr;
    opened = true;
    // Asks the store what it really uses, which covers both the first and the second create.
    inMemory = !isFileBacked();
    filled.assign(std::size_t(w), 0);
    return writablePixels();
}

void BubbleFileWriter::setAngles(float startAzimuth, float endAzimuth, float startElevation, float endElevation)
{
    setAzimuth(startAzimuth, endAzimuth);
    setElevation(startElevation, endElevation);
    const float azimuthSpan = endAzimuth - startAzimuth;
    const float elevationSpan = endElevation - startElevation;
    if (azimuthSpan > 0 && elevationSpan > 0) {
        // The picture holds two halves, so the azimuth span covers half its width: 7200 columns
        // over 180 degrees give 20 columns per degree and 7200 per turn. The per-radian and
        // per-turn values read the per-degree ones back and must be set after them. With an empty
        // or negative span all of them keep their former values.
        setColumnsPerDegree(float(getWidth() / 2) / azimuthSpan);
        setRowsPerDegree(float(getHeight()) / elevationSpan);
        setRowsPerRadian(float(double(getRowsPerDegree()) * degreesPerRadian));
        setColumnsPerTurn(int32_t(double(getColumnsPerDegree()) * 360.0));
        setRowsPerTurn(int32_t(double(getRowsPerDegree()) * 360.0));
    }
}

void BubbleFileWriter::fill(WZCImage& scan, BubbleStepFunction step, int columnStep, int firstColumn, int endColumn,
                            bool correction)
{
    if (!writablePixels())
        return;
    setFileVersion(scan.getBubbleVersion());
    setRangeUnit(scan.getBubbleRangeScale());
    std::fill(filled.begin(), filled.end(), 0);

    const int columns = scan.getSizeX(), rows = scan.getSizeY();
    ColourGenerationHelper photograph;
    uint8_t found = 0;
    photograph.loadPhotograph(scan.getPath(), found, columns, rows, getCentreOffset(), scan.getRowOffset(), true);
    // A pixel of this file is one byte, so a photograph serves only when it is indexed; otherwise
    // colourAt stays unset and no palette is stored.
    const bool coloured = found == 1 && photograph.format() == QImage::Format_Indexed8;
    BubbleColumnWalk walk;
    if (step)
        walk.progress = step;
    walk.columnStep = columnStep;
    walk.firstColumn = firstColumn;
    walk.endColumn = endColumn;
    if (coloured) {
        // Always 256 entries: a table of 200 colours leaves entries 200 to 255 at 0.
        std::vector<int32_t> entries(256, 0);
        const QList<QRgb> table = photograph.colorTable();
        for (int i = 0; i < 256 && i < table.size(); ++i)
            entries[std::size_t(i)] = int32_t(table[i]);
        setPalette(entries);
        setColourMode(2);
        // Holds the photograph by reference, so the walk must not be used after this method
        // returns.
        walk.colourAt = [&photograph, correction](int c, int r) {
            return uint8_t(photograph.getColourIndexAtPixel(c, r, 0, correction));
        };
    }
    walkBubbleColumns(*this, scan, walk);
}

bool BubbleFileWriter::close()
{
    return release();
}

std::unique_ptr<BubbleFileWriter> writeBubbleFromScan(WZCImage* scan, const std::string& path,
                                                      BubbleStepFunction step, int columnStep, bool lineRange,
                                                      bool correction)
{
    if (!scan)
        return nullptr;
    auto writer = std::make_unique<BubbleFileWriter>();
    double start = 0, end = 0;
    int startLine = 0, stopLine = 0, endLine = 0;
    scan->getAzimuthRange(lineRange, start, end, startLine, stopLine, endLine);
    const double overlap = scan->getOverlap();
    scan->rebuildDrawMask();

    std::cout << "Start angle: " << start << std::endl;
    std::cout << "End angle:   " << end << std::endl;
    std::cout << "startLine, stopLine, endLine " << startLine << " " << stopLine << " " << endLine << std::endl;
    std::cout << "WZC Overlap: " << overlap << std::endl;
    std::cout << "endLine - stopLine: " << endLine - stopLine << std::endl;

    // A negative overlap is replaced by the line difference: 12.7 gives 12, while -1 with endLine
    // 5000 and stopLine 4980 gives 20. It is set before fill, which passes it on to the
    // photograph.
    writer->setCentreOffset(overlap >= 0 ? int32_t(std::trunc(overlap)) : endLine - stopLine);
    writer->setRangeSubsample(bubbleRangeSubsample);

    // The new file replaces an older bubble of that name only once it is
    // complete; no ".old" copy is kept. Nothing else is deleted: the path
    // may name the scan itself.
    const std::string name = replaceExtension(toBackslashes(path), ".int");
    // Two columns per line, matching the halved width in setAngles; endLine 0 makes open answer
    // null.
    if (!writer->open(name, 2 * endLine, scan->getSizeY()))
        return nullptr;
    writer->setAngles(float(start * degreesPerRadian), float(end * degreesPerRadian), 0.0f,
                      float(scan->getSizeY() * scan->rowElevationStepDegrees()));
    writer->fill(*scan, step, columnStep, 0, writer->getWidth(), correction);
    // Comes after fill, which still changes the version, range unit, palette and colour mode.
    writer->writeHeader();
    return writer;
}

bool writeEnhancedBubble(WZCImage* scan, const std::string& path, int colourMode, uint8_t& found, bool correction)
{
    found = 0;
    if (!scan)
        return false;
    processorlog::setProcessingStatus("Saving Bubble Image");
    const int columns = scan->getSizeX(), rows = scan->getSizeY();
    double start = 0, end = 0;
    int startLine = 0, stopLine = 0, endLine = 0;
    scan->getAzimuthRange(true, start, end, startLine, stopLine, endLine);
    const int32_t overlap = int32_t(std::trunc(scan->getOverlap()));
    const double rowAngle = scan->rowAngleStep();

    ColourGenerationHelper photograph;
    photograph.loadPhotograph(scan->getPath(), found, columns, rows, overlap, scan->getRowOffset(), false);
    // Decided before any folder or file is touched. After this point found stays 1, so a caller
    // can tell a failed write from a missing photograph.
    if (found != 1) {
        found = 0;
        return false;
    }
    found = 1;
    const std::string folder = pathDirectory(toBackslashes(path));
    if (!folder.empty() && !pathExists(folder)) {
        std::error_code error;
        // The error code form does not throw; a folder that could not be made is not reported
        // here, and the result of create decides.
        std::filesystem::create_directories(nativePath(folder), error);
    }

    BubbleStore store;
    store.setRangeSubsample(bubbleRangeSubsample);
    store.setCreateInFile(true);
    store.setWidth(columns);
    store.setHeight(rows);
    store.setCentreOffset(overlap);
    store.setElevation(0.0f, float(rows * rowAngle));
    store.setAzimuth(float(start * degreesPerRadian), float(end * degreesPerRadian));
    store.setRangeUnit(scan->getBubbleRangeScale());
    store.setFileVersion(scan->getBubbleVersion());
    store.setColourMode(colourMode);

    processorlog::setProcessingStatus("Saving Bubble Image");
    processorlog::resetProcessingProgress(columns);
    // Has to run before create, while the earlier file of that name is still there.
    BubbleStore::keepOldCopy(path);
    if (store.create(path, columns, rows, nullptr) != 1)
        return false;
    for (int i = 0; i < columns; ++i) {
        if (i % 50 == 0)
            processorlog::setProcessingProgressValue(i);
        // Ranges are stored where both coordinates are multiples of 4: column 8, row 12 sets a
        // cell, column 8, row 13 does not. Note the argument order below: isValid takes the row
        // first, rangeAt the column.
        const bool rangeColumn = i % bubbleRangeSubsample == 0;
        for (int j = 0; j < rows; ++j) {
            store.setPixel(i, j, photograph.getColourAtPixel(i, j, 0, correction));
            if (rangeColumn && j % bubbleRangeSubsample == 0)
                store.setRange(i, j, scan->isValid(j, i) ? rangeCell(scan->rangeAt(i, j)) : uint16_t(65535));
        }
    }
    // The loop reports only every 50th column, so 120 columns would otherwise end at 100.
    processorlog::setProcessingProgressValue(columns);
    return store.release();
}
