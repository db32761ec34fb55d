// Partial loading bookkeeping and mixed-pixel masking of a scan.
#include "WZCImageCore.h"

#include "core/fit/ParallelBlocks.h"
#include "scan/masks/MixedPixelTest.h"

#include <algorithm>
#include <utility>
#include <vector>
#include <cmath>
#include <iostream>

namespace {

// Both ends count as inside, although endColumn is one past the last column of a box. Boxes that
// merely touch therefore take the overlap branches: with 100 to 200 loaded, a request for 200 to
// 300 loads just those columns and records 100 to 300.
bool inside(int value, int low, int high)
{
    return low <= value && value <= high;
}

}  // namespace

// Turns a request for columns into the boxes still to be read, and updates loadedBoxes as if that
// read had already happened. On return, requested holds the missing parts and is empty when
// nothing is missing, except on the early returns, which leave it as passed. The two flags are set
// to true here but never to false, so the caller has to initialise them.
bool WZCImageCore::loadPartialBoxes(LoadBoxList& requested, bool& loadAll, bool& newColumns)
{
    const int w = sizeX;
    LoadBoxList& loaded = loadedBoxes;
    // An empty request means the whole scan. loadedBoxes is not touched; the whole scan is
    // recorded through wholeScanLoaded, and not when headerOnly is set.
    if (requested.empty()) {
        loadAll = true;
        newColumns = true;
        if (!headerOnly)
            wholeScanLoaded = 1;
        return true;
    }
    // Nothing is loaded yet, so there is nothing to subtract: the request is read and recorded
    // exactly as given.
    if (loaded.empty()) {
        wholeScanLoaded = 0;
        loaded = requested;
        newColumns = true;
        return true;
    }
    // A merge further down can leave a single box from 0 to w without setting wholeScanLoaded; the
    // next call notices it here and sets the flag.
    if ((loaded.size() == 1 && loaded[0].firstColumn == 0 && loaded[0].endColumn == w) || wholeScanLoaded) {
        wholeScanLoaded = 1;
        return statusCode != 0;
    }
    auto box = [](int a, int b) { return LoadBox{a, b, 0}; };
    // A full-width request becomes the complement of what is loaded. With w = 360 and 100 to 200
    // loaded, it becomes 0 to 100 and 200 to 360. With two boxes loaded, the gap between them is
    // all that is missing.
    if (requested.size() == 1 && requested[0].firstColumn == 0 && requested[0].endColumn == w) {
        if (loaded.size() == 1)
            requested = {box(0, loaded[0].firstColumn), box(loaded[0].endColumn, w)};
        else
            requested = {box(loaded[0].endColumn, loaded[1].firstColumn)};
        loaded = {box(0, w)};
    } else {
        // Work on copies, because both lists are emptied and rebuilt below. A branch that leaves
        // requested empty thereby says that every wanted column is already present.
        const LoadBoxList r = requested;
        const LoadBoxList l = loaded;
        requested.clear();
        loaded.clear();
        if (l.size() == 1 && r.size() == 1) {
            // One box each: g to d is loaded, f to h is wanted. The result is always one loaded
            // box, so a gap between the two is read as well.
            const int g = l[0].firstColumn, d = l[0].endColumn;
            const int f = r[0].firstColumn, h = r[0].endColumn;
            const bool fIn = inside(f, g, d), hIn = inside(h, g, d);
            if (f == g && h == d) {
                loaded = {box(g, d)};
            } else if (fIn && hIn) {
                loaded = {box(g, d)};
            } else if (fIn) {
                requested = {box(d, h)};
                loaded = {box(g, h)};
            } else if (hIn) {
                requested = {box(f, g)};
                loaded = {box(f, d)};
            } else if (f <= g && h >= d) {
                // The request surrounds the loaded box, so the columns on either side of it are
                // read as two pieces.
                requested = {box(f, g), box(d, h)};
                loaded = {box(f, h)};
            } else if (f < d) {
                // The request lies wholly to the left. Reading up to g closes the gap: with 100 to
                // 200 loaded and 20 to 50 wanted, 20 to 100 is read and 20 to 200 recorded.
                requested = {box(f, g)};
                loaded = {box(f, d)};
            } else {
                requested = {box(d, h)};
                loaded = {box(g, h)};
            }
        } else if (l.size() == 1 && r.size() == 2) {
            // A pair of boxes stands for a range running across the seam of the scan: 0 to x and y
            // to w. The outer ends are taken for granted and never looked at, here and in the
            // branches below.
            const int g = l[0].firstColumn, d = l[0].endColumn;
            const int x = r[0].endColumn, y = r[1].firstColumn;
            bool added = false;
            if (x < g && d >= y) {
                requested.push_back(box(0, x));
                loaded.push_back(box(0, x));
                added = true;
            } else if (x < g) {
                // nothing yet
            } else if (x < d) {
                requested.push_back(box(0, g));
                loaded.push_back(box(0, d));
                added = true;
            } else {
                // The left piece reaches past the loaded box, so it is read whole, including the
                // columns from g to d that are already there.
                requested.push_back(box(0, x));
                loaded.push_back(box(0, x));
                added = true;
            }
            if (d < y && x >= g) {
                requested.push_back(box(y, w));
                loaded.push_back(box(y, w));
                added = true;
            } else if (d < y) {
                // nothing yet
            } else if (g < y) {
                requested.push_back(box(d, w));
                loaded.push_back(box(g, w));
                added = true;
            } else {
                requested.push_back(box(y, w));
                loaded.push_back(box(y, w));
                added = true;
            }
            // The loaded box lies strictly between the two wanted pieces. Three separate boxes
            // cannot be recorded, so the narrower gap is read too. With 100 to 200 loaded, x = 50,
            // y = 220 and w = 360, the right gap of 20 beats the left one of 50: 200 to 360 and 0
            // to 50 are read.
            if (!added) {
                if (y - d < g - x) {
                    requested = {box(d, w), box(0, x)};
                    loaded = {box(g, w), box(0, x)};
                } else {
                    requested = {box(0, g), box(y, w)};
                    loaded = {box(0, d), box(y, w)};
                }
            }
        } else if (l.size() == 2 && r.size() == 1) {
            const int x = l[0].endColumn, y = l[1].firstColumn;
            const int f = r[0].firstColumn, h = r[0].endColumn;
            // The request spans the whole gap between the loaded pieces, so filling that gap
            // completes the scan.
            if (f <= x && h >= y) {
                requested = {box(x, y)};
                loaded = {box(0, w)};
            } else {
                // Each loaded piece is handled in turn: kept as it is or extended towards the
                // request. Neither is added when the request lies strictly inside the gap, which
                // the added flag detects.
                bool added = false;
                if (f > x && h >= y) {
                    loaded.push_back(box(0, x));
                    added = true;
                } else if (f > x) {
                    // nothing yet
                } else if (x < h) {
                    requested.push_back(box(x, h));
                    loaded.push_back(box(0, h));
                    added = true;
                } else {
                    loaded.push_back(box(0, x));
                    added = true;
                }
                if (h < y && f <= x) {
                    loaded.push_back(box(y, w));
                    added = true;
                } else if (h < y) {
                    // nothing yet
                } else if (f < y) {
                    requested.push_back(box(f, y));
                    loaded.push_back(box(f, w));
                    added = true;
                } else {
                    loaded.push_back(box(y, w));
                    added = true;
                }
                if (!added) {
                    // The request touches neither loaded piece, so it is joined to the nearer one
                    // to stay within two boxes. With x = 50, y = 300 and a request for 200 to 280,
                    // the right gap of 20 is smaller than 150, so 200 to 300 is read.
                    if (y - h < f - x) {
                        requested = {box(f, y)};
                        loaded = {box(f, w), box(0, x)};
                    } else {
                        requested = {box(x, h)};
                        loaded = {box(0, h), box(y, w)};
                    }
                }
            }
        } else if (l.size() == 2 && r.size() == 2) {
            const int x = l[0].endColumn, y = l[1].firstColumn;
            const int xr = r[0].endColumn, yr = r[1].firstColumn;
            if (x < xr) {
                // Each side grows inwards to the wider of the two ranges. The min and max keep a
                // piece from running into columns the opposite loaded box already holds. Should
                // the recorded boxes now meet, the check further down merges them.
                requested.push_back(box(x, std::min(xr, y)));
                loaded.push_back(box(0, xr));
            } else {
                loaded.push_back(box(0, x));
            }
            if (yr < y) {
                requested.push_back(box(std::max(yr, x), y));
                loaded.push_back(box(yr, w));
            } else {
                loaded.push_back(box(y, w));
            }
        } else {
            // More than two boxes on either side: take everything.
            requested = {box(0, w)};
            loaded = {box(0, w)};
        }
    }
    if (!requested.empty()) {
        std::cout << "Loading boxes from " << requested[0].firstColumn << " to " << requested[0].endColumn;
        if (requested.size() > 1)
            std::cout << " and from " << requested[1].firstColumn << " to " << requested[1].endColumn;
        std::cout << std::endl;
    }
    // Restores the order that the next call relies on: the box starting at 0 first, the one ending
    // at w second. In a two-box result these outer ends are always covered, so boxes that touch or
    // overlap add up to the full width.
    if (loaded.size() == 2) {
        if (loaded[1].firstColumn < loaded[0].firstColumn)
            std::swap(loaded[0], loaded[1]);
        if (loaded[0].endColumn >= loaded[1].firstColumn)
            loaded = {box(0, w)};
    }
    if (!loaded.empty()) {
        std::cout << "Loaded boxes from " << loaded[0].firstColumn << " to " << loaded[0].endColumn;
        if (loaded.size() > 1)
            std::cout << " and from " << loaded[1].firstColumn << " to " << loaded[1].endColumn;
        std::cout << std::endl;
    }
    return true;
}

// Clears mask pixels whose range value is 0 or whose neighbours give more than the allowed number
// of votes. Columns are tested in parallel against read-only range data, while the mask itself is
// changed on the calling thread. Returns nullptr if no mask can be had.
ImageMask* WZCImageCore::mixedPixelMask(float incidenceAngle, int votes, bool inverted, int firstLine, int firstRow,
                                        int lastLine, int lastRow, bool showProgress)
{
    // A changed number of masks shows that getImageMask has just added this one. A new mask starts
    // with all pixels set; an existing one keeps its earlier clearings, so repeated calls add up.
    const size_t before = masks.size();
    ImageMask* mask = getImageMask(MixedPixelMask, false);
    if (!mask)
        return nullptr;
    if (masks.size() != before)
        mask->setAll(1);
    if (mask->isVisible() != inverted)
        mask->toggleVisible();

    MixedPixelTest test;
    // Angular steps to a neighbour, in radians: 0 for the next column, 1 for the next row, 2 for a
    // diagonal, combined by Pythagoras. With 36000 counts per revolution and 10 per line, t0 is pi
    // * 10 / 18000, or 0.1 degrees. A zero count per revolution gives a step of 0 instead of a
    // division by zero.
    const double halfA = azimuthCountsPerRevolution / 2.0;
    const double halfE = elevationCountsPerRevolution / 2.0;
    const double t0 = halfA != 0 ? M_PI * azimuthCountsPerLine / halfA : 0.0;
    const double t1 = halfE != 0 ? M_PI * rowStepValue / halfE : 0.0;
    const double t2 = std::sqrt(t0 * t0 + t1 * t1);
    const double angles[3] = {t0, t1, t2};
    for (int c = 0; c < 3; ++c) {
        test.cosine[c] = std::cos(angles[c]);
        test.sine[c] = std::sin(angles[c]);
    }
    // The threshold falls as the incidence angle nears 90 degrees: 80 gives tan(10 degrees), about
    // 0.176.
    test.threshold = std::fabs(std::tan((90.0 - incidenceAngle) * M_PI / 180.0));

    // Out-of-range limits fall back to the full scan. The loops stop before lastL - 1 and lastR -
    // 1, so a full run tests columns 2 to sizeX - 3 and rows 2 to sizeY - 3, and the neighbours of
    // a tested pixel stay within the scan.
    const int lastL = (lastLine < 1 || lastLine > sizeX - 1) ? sizeX - 1 : lastLine;
    const int lastR = (lastRow < 1 || lastRow > sizeY - 1) ? sizeY - 1 : lastRow;
    const int startL = firstLine < 1 ? 2 : firstLine + 1;
    const int startR = firstRow < 1 ? 2 : firstRow + 1;

    auto lineEmpty = [&](int i) {
        const VxLine* l = rangeImage.getLine(i);
        return !l || l->getStatus() == VxLine::LineEmpty;
    };
    int nonEmpty = 0;
    for (int i = startL; i < lastL - 1; ++i)
        if (!lineEmpty(i))
            ++nonEmpty;
    // Aims at about 20 progress steps; the lower bound of 1 keeps the modulo below from dividing
    // by zero.
    const int period = std::max(1, nonEmpty / 20);
    const bool report = showProgress && scanHooks.progressStep;
    if (report)
        scanHooks.progressStep(0, 20, 0);

    // Columns are tested on several threads, a round of them at a time;
    // the pixels to clear are gathered and cleared here in column order
    // (the mask's words hold neighbouring columns). Lines are made raw
    // first, so that the threads only read them.
    for (int i = std::max(0, startL - 1); i <= lastL && i < sizeX; ++i)
        if (!lineEmpty(i))
            rangeImage.getPixel(i, 0);
    using Clears = std::vector<std::pair<int, int>>;  // (row, column)
    // A pixel is a neighbour of eight others: the values of a part's
    // columns are worked out once each, into a window of three columns
    // (before, at and after the one tested), rows startR - 1 to lastR - 1.
    const int firstValueRow = startR - 1;
    const bool plainRange = rangeImage.getPackX() == 1 && rangeImage.getPackY() == 1;
    const bool noLongRange = longRangeMasks.empty();
    const size_t valueRows = size_t(std::max(0, lastR - firstValueRow));
    auto fillColumn = [&](int i, std::vector<double>& out) {
        out.resize(valueRows);
        // Columns outside the scan and empty lines read as zeros, so the window always has three
        // full columns.
        if (i < 0 || i >= sizeX || lineEmpty(i)) {
            std::fill(out.begin(), out.end(), 0.0);
            return;
        }
        // A plain line's samples are read from it directly, as getPixel
        // would read them one by one, and a compressed or packed one's
        // through one block read of the column, not a look-up a pixel;
        // long-range counts only where masks hold them.
        const VxLine* line = rangeImage.getLine(i);
        if (!plainRange || !line || line->getStatus() == VxLine::LineCompressed) {
            // One buffer per thread, reused from column to column, so concurrent parts neither
            // share it nor allocate it each time.
            thread_local std::vector<uint16_t> samples;
            samples.resize(valueRows);
            rangeImage.readBlockConcurrently(i, i + 1, firstValueRow, lastR, samples.data());
            for (size_t r = 0; r < valueRows; ++r) {
                const int j = firstValueRow + int(r);
                const double v = samples[r];
                // A sample holds 16 bits, and the long-range count supplies the multiples of
                // 65536: sample 500 with count 1 gives 66036. A sample of 0 stays 0 whatever the
                // count, since 0 marks a pixel to be cleared.
                out[r] = v == 0 ? 0.0 : noLongRange ? v
                                                    : v + 65536.0 * longRangeCount(j, i);
            }
            return;
        }
        for (size_t r = 0; r < valueRows; ++r) {
            const int j = firstValueRow + int(r);
            const double v = line->getSample(uint32_t(j));
            out[r] = v == 0 ? 0.0 : noLongRange ? v
                                                : v + 65536.0 * longRangeCount(j, i);
        }
    };
    // The test is taken by value because centre and neighbour are written for every pixel; a
    // shared one would be overwritten by other threads.
    auto testColumns = [&](int from, int to, MixedPixelTest test, Clears& clears) {
        std::vector<double> window[3];
        // Starting three columns back makes the first non-empty column miss both shortcuts below,
        // so the window is filled completely before it is reused.
        int loaded = from - 3;  // the column window[k] holds is loaded - 1 + k
        for (int i = from; i < to; ++i) {
            if (lineEmpty(i))
                continue;
            if (i != loaded) {
                if (i == loaded + 1) {
                    // One column on: the two swaps move the later columns down without copying,
                    // and the oldest buffer ends up last to be refilled.
                    std::swap(window[0], window[1]);
                    std::swap(window[1], window[2]);
                    fillColumn(i + 1, window[2]);
                } else if (i == loaded + 2) {
                    // One empty line was skipped: the former column after is now the column
                    // before, so two columns need filling.
                    std::swap(window[0], window[2]);
                    fillColumn(i, window[1]);
                    fillColumn(i + 1, window[2]);
                } else {
                    for (int k = 0; k < 3; ++k)
                        fillColumn(i - 1 + k, window[k]);
                }
                loaded = i;
            }
            const double* before = window[0].data();
            const double* here = window[1].data();
            const double* after = window[2].data();
            for (int j = startR; j < lastR - 1; ++j) {
                // Tested rows start one below firstValueRow and end one short of the last value
                // row, so r - 1 and r + 1 are valid indexes.
                const size_t r = size_t(j - firstValueRow);
                const double a = here[r];
                if (a == 0.0) {
                    clears.emplace_back(j, i);
                    continue;
                }
                test.centre = a;
                int count = 0;
                auto vote = [&](int c, double neighbour) {
                    test.neighbour = neighbour;
                    count += test.test(c);
                };
                vote(0, before[r]);
                vote(0, after[r]);
                // Once the count exceeds votes the outcome is settled, and the remaining
                // neighbours are not tested.
                if (count <= votes) {
                    vote(1, here[r - 1]);
                    vote(1, here[r + 1]);
                }
                const double diagonals[4] = {after[r - 1], before[r + 1], before[r - 1], after[r + 1]};
                for (const double d : diagonals)
                    if (count <= votes)
                        vote(2, d);
                if (count > votes)
                    clears.emplace_back(j, i);
            }
        }
    };
    constexpr int kRoundColumns = 256;
    constexpr int kPartColumns = 16;
    // One list per part, 16 for a full round, so threads append without locking. They are emptied
    // after each round and used again.
    std::vector<Clears> clears(kRoundColumns / kPartColumns);
    for (int round = startL; round < lastL - 1; round += kRoundColumns) {
        const int end = std::min(lastL - 1, round + kRoundColumns);
        // Rounded up, so a short last part is included: 88 remaining columns give 6 parts, the
        // last with 8 columns.
        const unsigned n = unsigned(std::max(1, (end - round + kPartColumns - 1) / kPartColumns));
        auto part = [&](int k) {
            testColumns(round + k * kPartColumns, std::min(end, round + (k + 1) * kPartColumns), test, clears[size_t(k)]);
        };
        if (n == 1)
            part(0);
        else
            parallelblocks::runBlocks(
                int(n), 0, [](void* c, int k) { (*static_cast<decltype(part)*>(c))(k); },
                &part);
        // The lists are read here without locking, which requires that runBlocks has finished
        // every block by the time it returns.
        for (unsigned t = 0; t < n; ++t) {
            for (const auto& [row, column] : clears[t])
                mask->clearPixel(row, column);
            clears[t].clear();
        }
        if (report)
            for (int i = round; i < end; ++i)
                if (!lineEmpty(i) && i % period == 0)
                    scanHooks.progressStep(std::min(19, scanProgressCurrent() + 1), 20, 0);
    }
    // The two outermost columns on each side have no neighbour test in a full run; intensity below
    // 200 decides there, whatever column range was passed. The bounds check covers scans narrower
    // than two columns. Note that getPixel takes the column first, clearPixel the row.
    for (int i : {0, 1, sizeX - 2, sizeX - 1}) {
        if (i < 0 || i >= sizeX)
            continue;
        for (int j = 0; j < sizeY; ++j)
            if (intensityImage.getPixel(i, j) < 200)
                mask->clearPixel(j, i);
    }
    // Comes after the last clearPixel, so that the rebuild sees the finished mask.
    rebuildDrawMask();
    return mask;
}
