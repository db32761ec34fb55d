/*
 * Counts how many of a scan's points two limit masks hide, then words the result for the run log
 * and, past half, for a list of warnings. The count splits the columns into those read by several
 * threads and those read on the calling thread, and sums both into one LimitTally. The report
 * works from that tally alone and never touches the scan. Warnings collect in a list per thread,
 * so they must be fetched on the thread that reported them.
 */
#include "LimitReport.h"

#include "ProcessorLog.h"

#include "core/NativePath.h"
#include "core/fit/ParallelBlocks.h"
#include "core/PathFunctions.h"
#include "scan/formats/VxImage.h"
#include "scan/formats/VxLine.h"
#include "scan/images/WZCImageCore.h"
#include "scan/masks/ImageMask.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <vector>

namespace {

// Columns counted together, row by row: one row's pixels of neighbouring
// columns share a mask word.
constexpr int kColumnGroup = 64;

bool hides(const ImageMask* mask, int row, int column)
{
    // A missing mask, or a pixel beyond the mask's edge, hides nothing; a 0 bit marks a hidden
    // pixel. Negative positions are not checked, as the callers count up from 0.
    return mask && row < mask->getHeight() && column < mask->getWidth() && mask->testPixel(row, column) == 0;
}

void tallyPixel(uint16_t range, const ImageMask* low, const ImageMask* high, int row, int column, LimitTally& tally)
{
    if (range == 0)
        return;
    ++tally.points;
    // A pixel hidden by both masks counts once, so removed can't exceed points.
    if (hides(low, row, column) || hides(high, row, column))
        ++tally.removed;
}

}  // namespace

LimitTally countLimitedPoints(WZCImageCore& scan, int nearOrLowMask, int farOrHighMask)
{
    LimitTally tally;
    const ImageMask* low = scan.findMask(nearOrLowMask);
    const ImageMask* high = scan.findMask(farOrHighMask);
    VxImage& range = scan.rangeImageRef();
    const int columns = std::min(range.getSizeX(), scan.getSizeX());
    const int rows = std::min(range.getSizeY(), scan.getSizeY());
    if (columns <= 0 || rows <= 0)
        return tally;
    // Lines of plain samples are read where they lie, by several threads at
    // once (a read changes nothing); a compressed line, and every line of a
    // packed image, is read through getPixel on this thread, since
    // inflating a line may change it. The tallies are sums: the same in any
    // order.
    const bool plainImage = range.getPackX() == 1 && range.getPackY() == 1;
    // A column left null here is skipped by the threads: it is either empty or waiting in
    // readOneByOne, so no column is counted twice.
    std::vector<const VxLine*> plainLines(static_cast<std::size_t>(columns), nullptr);
    std::vector<int> readOneByOne;
    for (int column = 0; column < columns; ++column) {
        const VxLine* line = range.getLine(column);
        if (!line || line->getStatus() == VxLine::LineEmpty)
            continue;
        if (plainImage && line->getStatus() != VxLine::LineCompressed)
            plainLines[std::size_t(column)] = line;
        else
            readOneByOne.push_back(column);
    }
    // Rounded up so that a partial last group is kept: 130 columns make 3 groups, the last holding
    // columns 128 and 129.
    const int groups = (columns + kColumnGroup - 1) / kColumnGroup;
    std::vector<LimitTally> groupTallies(static_cast<std::size_t>(groups));
    struct Context {
        const std::vector<const VxLine*>* lines;
        std::vector<LimitTally>* tallies;
        const ImageMask *low, *high;
        int columns, rows;
    } context{&plainLines, &groupTallies, low, high, columns, rows};
    // Each group writes only its own tally, so no lock is needed. The context and tallies live in
    // this stack frame and are summed right after, which relies on the call returning only once
    // every group is done.
    parallelblocks::runBlocksOnAnyThreads(
        groups, 0,
        [](void* c, int group) {
            const Context& x = *static_cast<const Context*>(c);
            const int first = group * kColumnGroup, end = std::min(x.columns, first + kColumnGroup);
            LimitTally& t = (*x.tallies)[std::size_t(group)];
            for (int row = 0; row < x.rows; ++row)
                for (int column = first; column < end; ++column)
                    if (const VxLine* line = (*x.lines)[std::size_t(column)])
                        tallyPixel(line->getSample(uint32_t(row)), x.low, x.high, row, column, t);
        },
        &context);
    for (const LimitTally& t : groupTallies) {
        tally.points += t.points;
        tally.removed += t.removed;
    }
    for (int column : readOneByOne)
        for (int row = 0; row < rows; ++row)
            tallyPixel(range.getPixel(column, row), low, high, row, column, tally);
    return tally;
}

void reportLimit(const std::string& scanName, const std::string& limit, int minimum, int maximum,
                 const LimitTally& tally)
{
    const std::string counts = std::to_string(tally.removed) + " of " + std::to_string(tally.points) + " points";
    const std::string bounds = std::to_string(minimum) + " to " + std::to_string(maximum);
    processorlog::logLine((limit + " limit " + bounds + " removed " + counts + " of " + nativePath(scanName)).c_str());
    // Exactly half gives no warning: 50 of 100 does not pass, 51 of 100 does (102 > 100).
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
    // The reference is to the calling thread's own list, which is destroyed when that thread ends;
    // copy the entries out before then.
    return warnings;
}
