/*
 * Reads grid files scan line by scan line and writes them in blocks of lines, using the header's
 * offset arithmetic. For writing, beginBlocks sets up the file and one block, putPoint fills it
 * and has selectBlock write it out when a point falls outside, and closeXyzFile writes the header
 * and the last block. For reading, openXyzFile loads the whole grid or leaves file_ open for
 * readScanLine, on which findReferenceRow and lineStepRatio rest. Both directions share header_
 * and file_, so opening a grid to read ends the use of a file being written.
 */
#include "SimpleScanXLCore.h"

#include "core/Seam.h"
#include <atomic>
#include <cmath>
#include <cstring>
#include <iostream>
#include <numbers>

namespace {

// Installed by the scan processor at start-up; atomic, as scans are opened
// on the batch's workers while a host may still set it.
std::atomic<SimpleScan::LogLineHook> logLineHook{nullptr};

}  // namespace

// openXyzFile loads the hook at each open, so a change takes effect from the next file on.
void SimpleScanXLCore::setLogLineHook(LogLineHook hook) { logLineHook = hook; }
bool SimpleScanXLCore::logLineHookSet() { return logLineHook != nullptr; }

SimpleScanXLCore::SimpleScanXLCore()
{
    header_.dataOffset = SimpleScanHeader::kDataOffset;
    header_.version = 2;
    header_.storageOrder = 0;
}

SimpleScanXLCore::~SimpleScanXLCore()
{
    freeArrays(1 | 2 | 4 | 8 | 0x20 | 0x40);
}

bool SimpleScanXLCore::setImageSize(int32_t columns, int32_t rows)
{
    if (columns <= 0 || rows <= 0)
        return false;
    header_.imageColumns = columns;
    header_.imageRows = rows;
    return true;
}

// The base version is called by its qualified name, as the plain name would come back here. The
// result is the base's alone; the two flags handled here do not affect it.
int SimpleScanXLCore::freeArrays(int flags)
{
    const int result = SimpleScan::freeArrays(flags);
    if (flags & 0x20)
        std::memset(header_.transform, 0, sizeof header_.transform);
    if (flags & 0x40) {
        file_.flush();
        file_.close();
        file_.clear();
    }
    return result;
}

bool SimpleScanXLCore::openXyzFile(const std::string& fileName, bool headerOnly, bool readWrite)
{
    file_.flush();
    file_.close();
    file_.clear();
    const unsigned mode = readWrite ? (SimpleScanFile::In | SimpleScanFile::Out)
                                    : unsigned(SimpleScanFile::In);
    if (!file_.open(fileName, mode))
        return false;
    if (!readGrid(file_, headerOnly, logLineHook.load())) {
        file_.close();
        return false;
    }
    if (!headerOnly) {
        planesValid_ = true;
        file_.close();
    }
    return true;
}

bool SimpleScanXLCore::readScanLine(uint32_t line, SimpleScanFile& file, float* cartesian,
                                    int16_t* intensity, float* range)
{
    if (!file.good())
        return false;
    const uint64_t n = header_.elementCount();
    // A negative data offset is refused because intensityPlaneOffset turns it into 0, and header
    // bytes would then be read as intensities.
    if (n == 0 || line >= uint32_t(header_.lineCount) || header_.dataOffset < 0)
        return false;
    const uint64_t p = uint64_t(header_.pointsPerLine);
    const bool lineMajor = header_.isLineMajor();
    const uint64_t first = lineMajor ? uint64_t(line) * p : uint64_t(line);
    const uint64_t stride = lineMajor ? 1 : uint64_t(header_.lineCount);

    // The line's last element of every plane must lie inside the file, so
    // that a corrupt size cannot make us read (or allocate) beyond it.
    const int64_t fileSize = file.size();
    // The highest element the line touches; in the example above 4 + 3 * 1 = 7 or 1 + 3 * 3 = 10.
    const uint64_t last = first + (p - 1) * stride;
    auto fits = [&](uint64_t planeOffset, uint64_t width) {
        return fileSize >= 0 && planeOffset + width * (last + 1) <= uint64_t(fileSize);
    };
    // Reads the line's elements of one plane into `out`, skipping the other
    // lines' elements in a point-major file.
    auto readPlane = [&](uint64_t planeOffset, uint64_t width, unsigned char* out) {
        if (!fits(planeOffset, width))
            return false;
        if (lineMajor) {
            file.seek(int64_t(planeOffset + width * first));
            return file.read(out, int64_t(width * p)) == int64_t(width * p);
        }
        for (uint64_t k = 0; k < p; ++k) {
            file.seek(int64_t(planeOffset + width * (first + k * stride)));
            if (file.read(out + width * k, int64_t(width)) != int64_t(width))
                return false;
        }
        return true;
    };

    if (intensity &&
        !readPlane(header_.intensityPlaneOffset(), 2, reinterpret_cast<unsigned char*>(intensity)))
        return false;
    if (cartesian) {
        if (!readPlane(header_.cartesianPlaneOffset(), 12,
                       reinterpret_cast<unsigned char*>(cartesian)))
            return false;
        const double* t = header_.transform;
        for (uint64_t k = 0; k < p; ++k) {
            float* q = cartesian + 3 * k;
            // All three are copied before q is written, since each result needs the old values.
            // t[3], t[7] and t[11] are not added: the points are turned but not shifted.
            const double x = q[0], y = q[1], z = q[2];
            q[0] = float(t[0] * x + t[1] * y + t[2] * z);
            q[1] = float(t[4] * x + t[5] * y + t[6] * z);
            q[2] = float(t[8] * x + t[9] * y + t[10] * z);
        }
    }
    // In a grid without a range plane the caller's range buffer stays untouched and the call still
    // succeeds.
    if (range && header_.hasRangePlane()) {
        if (!fits(header_.rangePlaneOffset(), 4))
            return false;
        // An element of the range plane is 4 bytes wide and only its first byte holds the value,
        // so the raw bytes pass through scratch_ first.
        scratch_.resize(4 * p);
        if (!readPlane(header_.rangePlaneOffset(), 4, scratch_.data()))
            return false;
        for (uint64_t k = 0; k < p; ++k)
            range[k] = rangeValueFromByte(scratch_[4 * k], header_.byteScale);
    }
    return true;
}

// Picks the row with the most points farther than minimumDistance from the vertical axis, weighted
// by closeness to the middle row. With 1000 points per line the candidates are rows 250, 260 up to
// 740 and D is 250, so a count at row 500 has full weight, at row 400 a weight of 0.6, and at row
// 250 none. Needs a header-only open, as it reads from file_; when nothing can be measured the
// middle row is returned.
uint32_t SimpleScanXLCore::findReferenceRow(uint32_t lineStep, double minimumDistance)
{
    const int32_t P = header_.pointsPerLine;
    const uint32_t middle = P > 0 ? uint32_t(P / 2) : 0;
    if (!file_.good() || P <= 0 || header_.lineCount <= 0 || lineStep == 0)
        return middle;
    const int32_t lo = int32_t(std::ceil(0.25 * P));
    const int32_t hi = int32_t(std::ceil(0.75 * P));
    const int32_t inc = int32_t(std::ceil(0.01 * P));
    const int32_t D = hi - P / 2;
    if (inc <= 0 || D <= 0 || lo >= hi)
        return middle;

    // Every candidate looks at the same sampled lines, so read each of them
    // once and count for all candidates together.
    std::vector<int32_t> rows;
    for (int32_t r = lo; r < hi; r += inc)
        rows.push_back(r);
    std::vector<uint32_t> counts(rows.size(), 0);
    std::vector<float> points(3 * size_t(P));
    for (uint64_t line = 0; line < uint64_t(header_.lineCount); line += lineStep) {
        // A line that cannot be read ends the sampling, and the counts so far still decide.
        if (!readScanLine(uint32_t(line), file_, points.data(), nullptr, nullptr))
            break;
        for (size_t c = 0; c < rows.size(); ++c) {
            const float* q = &points[3 * size_t(rows[c])];
            if (std::sqrt(double(q[0]) * q[0] + double(q[1]) * q[1]) > minimumDistance)
                ++counts[c];
        }
    }
    uint32_t best = middle;
    float bestWeight = 0.0f;
    for (size_t c = 0; c < rows.size(); ++c) {
        const float weight = float(D - std::abs(P / 2 - rows[c])) / float(D) * float(counts[c]);
        // The strict comparison keeps the lower row on a tie, and the middle row when every weight
        // is 0.
        if (weight > bestWeight) {
            bestWeight = weight;
            best = uint32_t(rows[c]);
        }
    }
    return best;
}

// Estimates the angle between neighbouring scan lines at the reference row and returns 2 pi /
// 10000 divided by it: 10000 lines to a full turn give 1, 5000 lines give 0.5. An unreadable file
// gives 1.0 as well. file_ stays open after a successful open.
double SimpleScanXLCore::lineStepRatio(const std::string& fileName)
{
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    constexpr uint32_t kStep = 20;
    constexpr double kMinimumDistance = 0.01;
    file_.release();
    if (!openXyzFile(fileName, true, true) || !file_.good())
        return 1.0;
    const uint32_t r = findReferenceRow(kStep, kMinimumDistance);
    const uint32_t P = uint32_t(header_.pointsPerLine);
    if (r >= P)
        return 1.0;

    std::vector<float> points(3 * size_t(P));
    bool haveSample = false;
    int direction = 0;  // +1 rising, -1 falling, 0 not yet known
    double previous = 0.0;
    uint32_t gaps = 0;
    double stepSum = 0.0;
    uint64_t stepCount = 0;
    for (uint64_t line = 0; line < uint64_t(header_.lineCount); line += kStep) {
        if (!readScanLine(uint32_t(line), file_, points.data(), nullptr, nullptr))
            break;
        const double x = points[3 * size_t(r)], y = points[3 * size_t(r) + 1];
        if (std::sqrt(x * x + y * y) <= kMinimumDistance) {
            // Samples without a usable point are counted, so that the next difference can be
            // spread over the steps it spans: 0.2 across one gap counts as 0.1.
            if (haveSample)
                ++gaps;
            continue;
        }
        double a = std::atan2(y, x);
        if (a < 0)
            a += kTwoPi;
        const double b = previous;
        const double delta = a - b;
        // The first usable pair only settles the direction and adds nothing to the sum. A jump of
        // pi or more may be a pass through angle 0, so it leaves the direction open.
        if (direction == 0) {
            if (b != 0.0 && -std::numbers::pi < delta && delta < std::numbers::pi)
                direction = delta >= 0 ? 1 : -1;
        } else if ((direction > 0) == (delta >= 0)) {
            // Only differences in the settled direction arrive here. When a rising angle passes
            // the full turn, say from 6.2 to 0.1, the difference is -6.1 and is left out.
            stepSum += std::abs(delta) / double(gaps + 1);
            ++stepCount;
        }
        previous = a;
        haveSample = true;
        gaps = 0;
    }
    const double d = stepCount ? std::abs(stepSum / double(stepCount)) / double(kStep) : 1.0;
    // Written as a negation so that NaN, for which every comparison is false, is caught together
    // with 0.
    if (!(d > 0.0))
        return 1.0;
    return (kTwoPi / 10000.0) / d;
}

bool SimpleScanXLCore::writeXyzBlock()
{
    if (!file_.good()) {
        std::cout << "SimpleScanXLCore::writeXyzBlock Ostream error\n";
        return false;
    }
    // The version is forced to 2 because all 168 bytes are written, with the fields that only
    // versions from 2 on are read with. The header ends well before byte 1024, where beginBlocks
    // places the first plane.
    header_.version = 2;
    unsigned char head[SimpleScanHeader::kFullBytes];
    header_.encode(head, sizeof head);
    file_.seek(0);
    file_.write(head, sizeof head);
    file_.flush();
    return file_.good();
}

// Returns 1 when both planes exist, 0 for a size that is not positive, -1 or -2 when the intensity
// or cartesian allocation fails, and -3 when planes are already there, which are then kept.
// Callers that want new planes must free the old ones first.
int SimpleScanXLCore::allocateArrays(int32_t lines, int32_t points, bool lineMajor)
{
    planesValid_ = true;
    if (intensity_ || cartesian_)
        return -3;
    if (lines <= 0 || points <= 0) {
        // Nothing could be stored in arrays that do not exist.
        planesValid_ = false;
        std::cout << "can not create arrays or height or width 0" << std::endl;
        return 0;
    }
    const uint64_t n = uint64_t(lines) * uint64_t(points);
    // The bound keeps the byte count from wrapping, and the closing () zeroes the array, so a
    // point that is never put reads as empty.
    cartesian_.reset(n <= SIZE_MAX / (3 * sizeof(float)) ? new (std::nothrow) float[3 * n]() : nullptr);
    if (!cartesian_) {
        planesValid_ = false;
        planeElements_ = 0;
        std::cout << "could not create cartesian array" << std::endl;
        return -2;
    }
    intensity_.reset(n <= SIZE_MAX / sizeof(int16_t) ? new (std::nothrow) int16_t[n]() : nullptr);
    if (!intensity_) {
        cartesian_.reset();
        planesValid_ = false;
        planeElements_ = 0;
        std::cout << "could not create intensity array" << std::endl;
        return -1;
    }
    planeElements_ = n;
    header_.storageOrder = lineMajor ? 1 : 0;
    return 1;
}

void SimpleScanXLCore::beginBlocks(uint32_t blockLines, const std::string& fileName)
{
    // The ending branch ignores both arguments and does not touch file_; closeXyzFile has dealt
    // with the file by the time it calls this.
    if (blockMode_) {
        SimpleScan::freeArrays(1 | 2);
        planesValid_ = false;
        blockMode_ = false;
        blockLines_ = blockPoints_ = 0;
        firstLine_ = firstPoint_ = blockIndex_ = writtenPoints_ = 0;
        return;
    }
    if (!fileName.empty()) {
        // The grid is written as a new file that takes the name at the
        // close, once header and every block are in it: an older grid of that
        // name stays whole until then, and a write that fails or is killed
        // leaves it as it was. Until the close the header reads as zeros.
        file_.close();
        file_.clear();
        if (!file_.openReplacement(fileName))
            std::cout << "failed to establish ofstream" << std::endl;
    }
    // Both offsets are fixed here from the grid size in the header, so the size must be set before
    // this call and stay the same until the close.
    intensityPlaneOffset_ = SimpleScanHeader::kDataOffset;
    cartesianPlaneOffset_ = SimpleScanHeader::kDataOffset +
                            2 * int64_t(header_.lineCount) * int64_t(header_.pointsPerLine);
    SimpleScan::freeArrays(1 | 2);
    // Blocks are line-major, which also sets storageOrder in the header; writeXyzBlockAt relies on
    // it to write a block as one contiguous run in each plane.
    allocateArrays(int32_t(blockLines), header_.pointsPerLine, true);
    blockMode_ = true;
    blockLines_ = blockLines;
    blockPoints_ = header_.pointsPerLine > 0 ? uint32_t(header_.pointsPerLine) : 0;
    firstLine_ = firstPoint_ = blockIndex_ = writtenPoints_ = 0;
}

bool SimpleScanXLCore::putPoint(int32_t line, int32_t point, double x, double y, double z,
                                int16_t intensity, float rangeValue)
{
    if (!planesValid_ || line < 0 || point < 0)
        return false;
    // A point at exactly 0, 0, 0 stands for no measurement: it is stored, but with intensity 0 and
    // outside the count that becomes nonZeroPoints.
    const bool empty = x == 0.0 && y == 0.0 && z == 0.0;
    if (empty)
        intensity = 0;
    if (!selectBlock(uint32_t(line), uint32_t(point)))
        return false;
    const uint64_t e = uint64_t(uint32_t(line) - firstLine_) * blockPoints_ +
                       (uint32_t(point) - firstPoint_);
    if (e >= planeElements_)
        return false;
    if (!empty)
        ++writtenPoints_;
    cartesian_[3 * e] = float(x);
    cartesian_[3 * e + 1] = float(y);
    cartesian_[3 * e + 2] = float(z);
    intensity_[e] = intensity;
    if (range_ && e < rangeElements_ && header_.byteScale > 0.0f)
        range_[e] = quantiseRangeValue(rangeValue, header_.byteScale);
    return true;
}

// Makes the block in memory cover the given point, writing the current block out first if it does
// not. A new block starts at the point's own line and is empty, so going back to a line already
// written would later overwrite it with zeros; points have to arrive with rising lines, though
// their order within a block is free.
bool SimpleScanXLCore::selectBlock(uint32_t line, uint32_t point)
{
    if (!blockMode_ || header_.lineCount <= 0 || header_.pointsPerLine <= 0 ||
        line >= uint32_t(header_.lineCount) || point >= uint32_t(header_.pointsPerLine))
        return false;
    // The sums are taken in 64 bits so that a block near the top of the 32-bit range does not
    // wrap.
    if (line >= firstLine_ && uint64_t(line) < uint64_t(firstLine_) + blockLines_ &&
        point >= firstPoint_ && uint64_t(point) < uint64_t(firstPoint_) + blockPoints_)
        return true;
    const bool written = writeXyzBlockAt();
    firstLine_ = blockLines_ == uint32_t(header_.lineCount) ? 0 : line;
    firstPoint_ = 0;
    // Without the clearing, points missing from the new block would repeat those of the old one.
    if (intensity_)
        std::memset(intensity_.get(), 0, planeElements_ * sizeof(int16_t));
    if (cartesian_)
        std::memset(cartesian_.get(), 0, planeElements_ * 3 * sizeof(float));
    ++blockIndex_;
    return written;
}

bool SimpleScanXLCore::writeXyzBlockAt()
{
    if (!file_.good()) {
        std::cout << "SimpleScanXLCore::writeXyzBlock Ostream error at block: " << blockIndex_
                  << std::endl;
        return false;
    }
    if (!intensity_ || !cartesian_ || header_.lineCount <= 0)
        return file_.good();
    const uint64_t P = uint64_t(header_.pointsPerLine);
    uint64_t n = blockLines_;
    if (uint64_t(firstLine_) + n > uint64_t(header_.lineCount))
        n = uint64_t(header_.lineCount) - firstLine_;
    if (n * P > planeElements_)
        n = planeElements_ / P;
    // The element number of the block's first point; it becomes a byte position with 2 bytes per
    // intensity and 12 per point.
    const uint64_t e0 = uint64_t(firstLine_) * P;
    file_.seek(intensityPlaneOffset_ + int64_t(2 * e0));
    file_.write(intensity_.get(), int64_t(2 * n * P));
    file_.seek(cartesianPlaneOffset_ + int64_t(12 * e0));
    file_.write(cartesian_.get(), int64_t(12 * n * P));
    return file_.good();
}

bool SimpleScanXLCore::closeXyzFile()
{
    if (!blockMode_)
        return false;
    // The count is complete only now, which is why the header is written at the close and not at
    // the start.
    header_.nonZeroPoints = writtenPoints_;
    writeXyzBlock();
    // The last block is still in memory, since selectBlock writes a block only when a point leaves
    // it.
    bool ok = writeXyzBlockAt();
    // The new file takes the grid's name only if the last write left the device good; otherwise it
    // is dropped.
    if (file_.isReplacement()) {
        if (ok)
            ok = file_.commit();
        else
            file_.discard();
    }
    // Called in block mode, this frees the planes and resets the counters, so writtenPoints() is 0
    // afterwards.
    beginBlocks(0, std::string());
    return ok;
}

// The seams declared here, in the list the start-up checks.
namespace {
// The lambda looks at the hook when it is called, so a hook installed after this object is
// constructed is still seen.
const SeamListing listedSeam("SimpleScanXLCore.logLineHook", [] { return static_cast<bool>(SimpleScanXLCore::logLineHookSet()); });
}  // namespace
