/*
 * Searches a scan in overlapping strips or small windows, turning classified bright spots into
 * triangles of dots, then into located and named targets. Spots pass from classification through
 * triangle matching into a shared candidate list, which is worked through and emptied before the
 * next search. Positions already confirmed are remembered across searches, so a target seen twice
 * is taken once until that memory is cleared. Strip classification may run on several threads, but
 * matching, locating and naming stay on the calling thread and follow strip order. A search round
 * reference targets comes last, because it needs the references predicted or stored by the strip
 * pass.
 */
#include "AutoTargetFinder.h"

#include "CodedTargetReader.h"

#include "core/PlaneLineGeometry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <thread>

namespace targets {

namespace {

constexpr double threeQuarterTurn = 4.71238898038469;  // 3 pi / 2
// Neighbouring strips share about 100 columns (0 to 2000, then 1900 to 3900), so a narrower target
// cut by the end of one strip lies whole in the next. Raising the step towards the width would
// lose targets on the seam.
constexpr int stripWidth = 2000;
constexpr int stripStep = 1900;

double length(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

int readCodeRing(const AutoTargetPixels& pixels, const AutoTargetScan::CodeRingRead& read, bool stripLayout,
                 std::string* error)
{
    // The reader works on contiguous arrays: those of the box round the
    // dots, clamped into the image, its positions relative to the box.
    const int x0 = std::max(0, read.box[0]), x1 = std::min(pixels.columns() - 1, read.box[1]);
    const int y0 = std::max(0, read.box[2]), y1 = std::min(pixels.rows() - 1, read.box[3]);
    // A box outside the image, or a single pixel wide or high after clamping, gives 0 and leaves
    // the error string untouched.
    if (x1 <= x0 || y1 <= y0)
        return 0;
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    const size_t n = size_t(w) * size_t(h);
    std::vector<double> points(3 * n, 0.0);
    std::vector<float> range(n, 0.0f);
    std::vector<uint16_t> intensity(n, 0);
    std::vector<uint8_t> usable(n, 0);
    // A column at a time: the scan keeps its pixels a column a line, and
    // reads a compressed line whole.
    for (int c = 0; c < w; ++c)
        for (int r = 0; r < h; ++r) {
            // The arrays are row by row although the loops run down columns: with w = 100, column
            // 3 of row 2 goes to index 203.
            const size_t i = size_t(r) * size_t(w) + size_t(c);
            const int column = x0 + c, row = y0 + r;
            range[i] = float(pixels.range(column, row));
            // The reader's scale is the scanner's value times 2^-14: a 16-bit
            // scanner's reach up to 4, and its bright points count as such.
            intensity[i] = uint16_t(std::clamp(pixels.scannerIntensity(column, row), 0.0, 65535.0));
            // Range and intensity are already stored by now; skipping leaves the point at zero and
            // the usable flag at 0.
            if (!pixels.usable(column, row))
                continue;
            const Vector p = pixels.point(column, row);
            if (p.x == 0 && p.y == 0 && p.z == 0)
                continue;
            usable[i] = 1;
            points[3 * i] = p.x;
            points[3 * i + 1] = p.y;
            points[3 * i + 2] = p.z;
        }
    // The image holds bare pointers into the vectors above, so they must not be resized or
    // destroyed before readCode returns.
    const CodedTargetImage image{w, h, points.data(), range.data(), intensity.data(), usable.data()};
    CodedTargetReader reader;
    reader.image = &image;
    reader.stripLayout = stripLayout;
    // Pixel positions move into the box's own frame, while the centre, dots and position below
    // stay in scan coordinates. The window therefore spans the whole box.
    reader.pixelColumn = read.column - x0;
    reader.pixelRow = read.row - y0;
    reader.window[0] = 0;
    reader.window[1] = w - 1;
    reader.window[2] = 0;
    reader.window[3] = h - 1;
    reader.centre[0] = read.centre.x;
    reader.centre[1] = read.centre.y;
    reader.centre[2] = read.centre.z;
    const double d1[3] = {read.dots[0].x, read.dots[0].y, read.dots[0].z};
    const double d2[3] = {read.dots[1].x, read.dots[1].y, read.dots[1].z};
    const double d3[3] = {read.dots[2].x, read.dots[2].y, read.dots[2].z};
    const double position[3] = {read.position.x, read.position.y, read.position.z};
    bool valid = false;
    std::string reason;
    const int code = reader.readCode(d1, d2, d3, read.h, read.a, read.b, read.c, read.codeOffset, read.checkOffset,
                                     valid, reason, position);
    // The reason is copied whether or not the code is valid; the return value is what tells the
    // two apart.
    if (error)
        *error = reason;
    // A code whose check digit fails names nothing.
    return valid ? code : 0;
}

// The scan is kept by reference and must outlive the finder. The two integers go to the ring
// reader as check offset (int1) and code offset (int2), in that order; swapping them would change
// the codes read. A null group becomes an empty name.
AutoTargetFinder::AutoTargetFinder(AutoTargetScan& image, const char* group, double range, double defaultThreshold,
                                   int int1, int int2, double a, double b, double c)
    : maxRange(range), threshold(defaultThreshold), codeReaderInt1(int1), codeReaderInt2(int2), codeReaderA(a),
      codeReaderB(b), codeReaderC(c), scan(image), groupName(group ? group : "")
{
}

void AutoTargetFinder::stepProgress()
{
    if (progressShown)
        scan.progressStep(++step);
}

std::vector<int> AutoTargetFinder::narrowScanStripStarts(int width)
{
    // The order matters because the search can stop early: a width of 5000 gives 0, 2500, 1900,
    // 4400, so the first two strips already lie half an image apart. The list is not ascending.
    std::vector<int> starts;
    for (int s = 0; s < width / 2; s += stripStep) {
        starts.push_back(s);
        starts.push_back(s + width / 2);
    }
    return starts;
}

std::vector<StripClassification> AutoTargetFinder::classifyStrips(const std::vector<int>& starts, size_t first,
                                                                  size_t count, int firstRow, int lastRow)
{
    const int width = scan.columns();
    std::vector<int> x0s;
    // Collection ends at the first start outside the image, so fewer than count results may come
    // back. They keep the order of starts, whichever thread finishes first.
    for (size_t s = first; s < starts.size() && x0s.size() < count && starts[s] < width; ++s)
        x0s.push_back(starts[s]);
    // Sized in advance so that each thread writes its own element and needs no lock; growing the
    // vector during the work would break that.
    std::vector<StripClassification> out(x0s.size());
    const auto classify = [&](size_t s) {
        const int x1 = std::min(x0s[s] + stripWidth, width - 1);
        out[s] = classifyStrip(scan, x0s[s], x1, firstRow, lastRow, threshold, threshold, maxRange, minRow);
    };
    // No more threads than strips. With one strip or none, or when concurrent reads are not
    // allowed, the work stays on the calling thread.
    const unsigned n = std::min<unsigned>(threads, unsigned(x0s.size()));
    if (n <= 1) {
        for (size_t s = 0; s < x0s.size(); ++s)
            classify(s);
        return out;
    }
    // The shared counter hands each strip index to one worker; a worker leaves once its number is
    // past the end.
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < n; ++t)
        pool.emplace_back([&] {
            for (size_t s; (s = next++) < x0s.size();)
                classify(s);
        });
    // The workers use the counter, the starts and the results by reference, so they must finish
    // before this function returns.
    for (std::thread& t : pool)
        t.join();
    return out;
}

bool AutoTargetFinder::findStripTriangles(const StripClassification& strip, int x0)
{
    searchArea = "strip at columns " + std::to_string(x0) + " to " +
                 std::to_string(std::min(x0 + stripWidth, scan.columns() - 1) - 1);
    // A column below 1 asks for each triangle's own projected centroid as the candidate position,
    // and the empty name means nothing was predicted.
    return findTargetTriangles(strip.spots, -1, -1, "");
}

bool AutoTargetFinder::findTargetTriangles(std::vector<SpotCentre> spots, double column, double row,
                                           const std::string& name)
{
    // Passing over a crowded area counts as not found, so a caller trying several thresholds goes
    // on to its next one.
    if (spots.size() > maxSpotsPerSearch) {
        const std::string where = searchArea.empty() ? "a search window" : searchArea;
        const std::string of = scan.scanName().empty() ? "" : " of scan " + scan.scanName();
        scan.log("Automatic target finding: the " + where + of + " holds " + std::to_string(spots.size()) +
                 " bright spots, more than the " + std::to_string(maxSpotsPerSearch) +
                 " that can be searched for targets; it is passed over");
        return false;
    }
    mergeCloseSpots(scan, spots);
    // Tested after merging, since several close spots may have been one dot and a triangle needs
    // three.
    if (spots.size() <= 2)
        return false;
    // Averaged points are used for matching only. They keep the order of the spots, so the indices
    // in a triangle also select the pixel positions used below.
    std::vector<Vector> averaged;
    averaged.reserve(spots.size());
    for (const SpotCentre& s : spots)
        averaged.push_back(averagePointAround(scan, s.x, s.y));
    const std::vector<std::array<int, 3>> triangles = matchTargetTriangles(averaged);
    int count = 0;
    for (const std::array<int, 3>& t : triangles) {
        // Numbered before the projection test, so a triangle dropped there leaves a gap in the
        // indices.
        const int index = count++;
        Vector centroid;
        for (int k : t)
            centroid = centroid + scan.point(spots[size_t(k)].x, spots[size_t(k)].y);
        centroid = centroid * (1.0 / 3.0);
        double pc = 0, pr = 0;
        if (!scan.projectToPixel(centroid, pc, pr))
            continue;
        Candidate c;
        // The column alone decides for both coordinates. With a position given, every triangle of
        // this search gets that same pixel, not its centroid.
        c.column = column < 1 ? pc : column;
        c.row = column < 1 ? pr : row;
        c.index = index;
        for (int k = 0; k < 3; ++k) {
            c.dotRow[k] = spots[size_t(t[size_t(k)])].y;
            c.dotColumn[k] = spots[size_t(t[size_t(k)])].x;
        }
        candidates.push_back(c);
    }
    const bool result = identifyCandidates(name);
    // Emptied for the next search; identifyCandidates also relies on the list's size to tell
    // whether a predicted name is unambiguous.
    candidates.clear();
    return result;
}

// Returns false for an empty list or when any candidate fails, yet goes on through the rest. A
// candidate skipped as already confirmed does not count as a failure. Once locateTarget has added
// an entry to the identified list, the later rejections that find it there must remove it again.
bool AutoTargetFinder::identifyCandidates(const std::string& name)
{
    bool all = !candidates.empty();
    for (const Candidate& candidate : candidates) {
        const Vector centrePoint = scan.point(int(candidate.column), int(candidate.row));
        // Strips overlap: a target found in one is not added again from the next.
        if (std::any_of(confirmedAt.begin(), confirmedAt.end(),
                        [&](const Vector& p) { return length(p - centrePoint) < 0.05; }))
            continue;
        std::string located;
        Vector position, normal;
        if (!scan.locateTarget(candidate.column, candidate.row, located, position, normal)) {
            all = false;
            continue;
        }
        const double minX = std::min({candidate.dotColumn[0], candidate.dotColumn[1], candidate.dotColumn[2]});
        const double maxX = std::max({candidate.dotColumn[0], candidate.dotColumn[1], candidate.dotColumn[2]});
        const double minY = std::min({candidate.dotRow[0], candidate.dotRow[1], candidate.dotRow[2]});
        const double maxY = std::max({candidate.dotRow[0], candidate.dotRow[1], candidate.dotRow[2]});
        const double margin = scan.namesUnnamedTargets() ? 50 : 10;
        // S is half the box side, so the box reaches well past the dots. Dots over columns 100 to
        // 140 and rows 200 to 230 give S = 50 with margin 10, hence columns 70 to 170 and rows 165
        // to 265; with margin 50, S is 90. The margin widens the column term only.
        const double S = std::max(maxX - minX + margin, maxY - minY + 10);
        const double mx = (minX + maxX) / 2, my = (minY + maxY) / 2;
        const int box[4] = {int(mx - S), int(mx + S), int(my - S), int(my + S)};
        if (!scan.isIdentified(located)) {
            std::cout << "targetIter at end" << std::endl;
            all = false;
            continue;
        }
        // The dots carried along their lines of sight onto the target's plane.
        Vector dots[3];
        for (int k = 0; k < 3; ++k) {
            const Vector seen = scan.point(int(candidate.dotColumn[k]), int(candidate.dotRow[k]));
            dots[k] = intersectLineWithPlaneAtPoint(Vector(), seen, normal, position);
        }
        // A location this far from the candidate's own point is taken as something else, and its
        // list entry is withdrawn.
        if (length(centrePoint - position) >= 0.05) {
            scan.removeIdentified(located);
            all = false;
            continue;
        }
        std::string newName;
        bool unnamed = true;
        if (scan.readsTargetCodes()) {
            AutoTargetScan::CodeRingRead read;
            read.column = candidate.column;
            read.row = candidate.row;
            std::copy(box, box + 4, read.box);
            for (int k = 0; k < 3; ++k)
                read.dots[k] = dots[k];
            read.centre = (dots[0] + dots[1] + dots[2]) * (1.0 / 3.0);
            read.position = position;
            read.a = codeReaderA;
            read.b = codeReaderB;
            read.c = codeReaderC;
            read.codeOffset = codeReaderInt2;
            read.checkOffset = codeReaderInt1;
            const int code = scan.readTargetCode(read);
            if (code > 0) {
                unnamed = false;
                newName = std::to_string(code);
                // The prediction overrides the ring only for a lone candidate. Predicted 12 and
                // read 17 gives 12, but with two candidates the one read as 17 keeps 17, as one
                // prediction cannot name both.
                if (!name.empty() && candidates.size() == 1 && name != newName) {
                    scan.log("Predicted target name: " + name + " does not match that read from code ring on target: " +
                             newName);
                    scan.log("Using the predicted name");
                    newName = name;
                }
            }
        }
        if (unnamed) {
            newName = "unnamed_" + std::to_string(scan.nextDefaultTargetNumber());
            if (!name.empty())
                newName = name;
        }
        // Renaming is skipped when location already chose the wanted name. A refused name drops
        // the target altogether.
        if (newName != located && !scan.renameIdentified(located, newName)) {
            scan.removeIdentified(located);
            all = false;
            continue;
        }
        // The flag means no code was read, so a target carrying a predicted name is also kept out
        // of registration here.
        if (unnamed && scan.readsTargetCodes())
            scan.setUsedForRegistration(newName, false);
        // Names accumulate over the whole run while positions may be cleared between passes, so
        // the two lists cannot be indexed together.
        confirmed.push_back(newName);
        confirmedAt.push_back(position);
    }
    return all;
}

void AutoTargetFinder::refineAroundReferences(bool usePositions)
{
    const std::vector<AutoTargetScan::Reference> references = scan.referenceTargets();
    if (progressShown)
        scan.setProgressSteps(int(references.size()) - step + 12);
    for (const AutoTargetScan::Reference& reference : references) {
        // References already identified under their own name need no window, which also makes the
        // strip pass's finds count.
        if (reference.symbol != 128 || scan.isIdentified(reference.name))
            continue;
        const int x = int(reference.column), y = int(reference.row);
        searchArea = "window round reference target " + reference.name;
        // Up to five tries, at offsets 0, 0.05, 0.10, 0.15 and 0.20; the small allowance keeps
        // rounding in the repeated sum from losing the last. Targets confirmed in an earlier try
        // are skipped by position in the next.
        for (double t = threshold; t - threshold <= 0.2 + 1e-9; t += 0.05) {
            // Only the first of the two thresholds rises; the second stays at the base value.
            const StripClassification strip =
                classifyStrip(scan, x - 100, x + 100, y - 100, y + 100, t, threshold, maxRange, minRow);
            // A zero column selects the triangle's centroid, so the reference then merely places
            // the window.
            if (findTargetTriangles(strip.spots, usePositions ? x : 0, usePositions ? y : 0, reference.name))
                break;
        }
    }
}

void AutoTargetFinder::findTargets()
{
    const double extent = scan.horizontalExtent();
    progressShown = scan.startProgress("Automatic Target Finding", 12);
    // The hardware count may be reported as 0; the clamp keeps at least one thread, which the
    // division into batches below depends on.
    threads = scan.prepareConcurrentReads() ? std::clamp(std::thread::hardware_concurrency(), 1u, 8u) : 1u;
    step = 0;
    const int width = scan.columns(), height = scan.rows();
    if (extent < threeQuarterTurn) {
        const bool predictable = scan.modelHasTargets();
        const int firstRow = predictable ? 1500 : minRow;
        const int lastRow = predictable ? 3500 : height - 1;
        std::cout << "starting to scan image" << std::endl;
        // Strips are classified a batch ahead; the search may stop after
        // any of them.
        const std::vector<int> starts = narrowScanStripStarts(width);
        std::vector<StripClassification> batch;
        bool stopped = false;
        for (size_t s = 0; s < starts.size() && !stopped && starts[s] < width; ++s) {
            // With 4 threads, strip 5 is element 1 of the batch classified at strip 4.
            const size_t inBatch = s % threads;
            if (inBatch == 0)
                batch = classifyStrips(starts, s, threads, firstRow, lastRow);
            const int x0 = starts[s];
            stepProgress();
            findStripTriangles(batch[inBatch], x0);
            const bool spread = scan.targetSpreadAllowsPrediction();
            bool predicted = false;
            if (predictable && scan.identifiedCount() > 0 && spread) {
                std::cout << "making predictions" << std::endl;
                predicted = scan.predictReferenceTargets();
                std::cout << "made predictions" << std::endl;
            }
            // Stopping needs a good spread, a model with targets, and either a successful
            // prediction or at least three identified targets. With two and no prediction the
            // strips go on.
            if (!spread || !predictable || (!predicted && scan.identifiedCount() <= 2))
                continue;
            refineAroundReferences(false);
            stopped = true;
        }
    } else {
        std::vector<int> starts;
        // Starts cover the first half of the columns: a width of 10000 gives 0, 1900, 3800 and
        // 5700 is left out, though the last strip runs on to 5800.
        for (int x0 = 0; x0 < width / 2; x0 += stripStep)
            starts.push_back(x0);
        // This branch has no early stop, so the strips are classified together before the search
        // begins.
        const std::vector<StripClassification> strips =
            classifyStrips(starts, 0, starts.size(), minRow, height - 1);
        for (size_t s = 0; s < strips.size(); ++s) {
            stepProgress();
            findStripTriangles(strips[s], starts[s]);
        }
        // The first pass's targets are kept under their "_0" names; the
        // search round the references finds them again under their own.
        scan.storeReferenceTargets();
        // Without this, the targets would be skipped as already confirmed, which counts as
        // success, and none would be added under its reference name.
        confirmedAt.clear();
        refineAroundReferences(true);
    }
    if (progressShown)
        scan.endProgress();
}

}  // namespace targets
