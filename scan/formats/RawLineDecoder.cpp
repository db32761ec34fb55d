/*
 * Turns the stored lines of formats 14, 114 and 115 into pixel columns of the range, intensity and
 * encoder images. decodeClassicLines first derives the geometry in RawReadContext from the row
 * limits, then reads line by line: readRawLine fills c.line, its samples are placed at their
 * revolution positions in c.revolution, and the revolution is cut at S into a front column N and a
 * back column L + N. The column buffers in the context are shared by all lines, so they are
 * cleared before each fill and handed to commitRawColumn before the next line. The first line may
 * yield a better sample offset k; the read then starts again from the first line with that offset.
 * Encoder records are collected alongside and end up in the same order as the columns, front half
 * first.
 */
#include "RawLineDecoder.h"

#include "scan/images/WZCImageCore.h"
#include "scan/masks/ImageMask.h"
#include "scan/support/ScanStatusCode.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>

// ---- sample fields ------------------------------------------------------------------

namespace rawfield {

// Little-endian and widened to 64 bits, so that range can add a large offset without overflow.
// Bytes 0x10, 0x27, 0x00 give 10000.
int64_t value24(const uint8_t* p)
{
    return int64_t(p[0]) | (int64_t(p[1]) << 8) | (int64_t(p[2]) << 16);
}

// Five-byte records hold the pixel directly in bytes 1 and 2, and the offset plays no part. Longer
// records hold ten times the pixel value: 655370 rounds to 65537, which is 0x10001, so the pixel
// is 1 and longRange reports the lost high bit.
uint16_t range(const uint8_t* p, int recordSize, double offsetMetres, int& longRange)
{
    if (recordSize == 5) {
        longRange = 0;
        return uint16_t(p[1] | (p[2] << 8));
    }
    int64_t u = value24(p);
    // The offset is added before the division by ten, so 0.5 adds 5000 to u and 500 to the pixel.
    // Infinity and NaN are skipped and the product is clamped, because converting a double outside
    // the int64 range is undefined.
    if (recordSize == 8 && std::isfinite(offsetMetres))
        u += int64_t(std::clamp(offsetMetres * 10000.0, -1e12, 1e12));
    const int64_t rounded = round10(u);
    // For record 8, bit 17 wins over bit 16: 0x30005 gives code 2 and pixel 5. Records 6 and 7
    // reduce whatever lies above bit 15 to a plain 0 or 1.
    if (recordSize == 8)
        longRange = (rounded & 0x20000) ? 2 : (rounded & 0x10000) ? 1
                                                                  : 0;
    else
        longRange = (rounded >> 16) != 0 ? 1 : 0;
    return uint16_t(rounded & 0xFFFF);
}

// Bytes 3 and 4 form a little-endian word. Beyond five-byte records its lowest bit selects the
// width: an odd word is kept at 16 bits, an even one gives only its high byte. So 0x1234 gives
// 0x12, while 0x1235 stays 0x1235 for records 6 and 7 and becomes 0x1234 for record 8, which drops
// the flag bit.
uint16_t intensity(const uint8_t* p, int recordSize)
{
    const uint32_t w = uint32_t(p[3]) | (uint32_t(p[4]) << 8);
    if (recordSize == 5)
        return uint16_t(w);
    if (recordSize == 8)
        return uint16_t((w & 1) ? w - 1 : w >> 8);
    return uint16_t((w & 1) ? w : w >> 8);
}

int elevationStep(const uint8_t* p, int recordSize)
{
    return (recordSize == 7 || recordSize == 8) ? p[5] : 0;
}

// Reads bytes 5 and 6, so the record must be at least seven bytes long. The high byte is the whole
// step that elevationStep returns for record 7 and the low byte is a fraction in 1/256: bytes 2
// and 128 give 640, or 2.5 counts.
int stepWord(const uint8_t* p)
{
    return (int(p[5]) << 8) | p[6];
}

}  // namespace rawfield

int rawLineHeaderBytes(int32_t key7, int32_t key8)
{
    // Each key may be near the int32 limit, so the addition has to happen in 64 bits before the
    // range test.
    const int64_t sum = int64_t(key7) + int64_t(key8);
    return sum < 0 || sum > INT32_MAX ? -1 : int(sum);
}

namespace {

// Whole samples of an angle, kept to a range no line can exceed.
int samplesOf(double value, int s)
{
    // Converting NaN or infinity to int is undefined, so such an angle counts as no offset.
    if (!std::isfinite(value))
        return 0;
    // Truncation is toward zero, so 3.7 gives 3 and -3.7 gives -3. The clamp comes before the cast
    // to keep it within int.
    return int(std::clamp(std::trunc(value), -2.0 * s, 2.0 * s));
}

// Integer counterpart of samplesOf with the same limits: for s = 100 the result stays within -200
// to 200. Callers add in 64 bits, so the sum cannot overflow before it is clamped.
int boundedOffset(int64_t k, int s)
{
    return int(std::clamp<int64_t>(k, -2 * int64_t(s), 2 * int64_t(s)));
}

// The sample count is passed in rather than taken from the line, since a windowed line is reported
// with the length s of the full revolution.
EncoderRecord recordOf(const RawLineBuffer& line, int samples)
{
    return EncoderRecord{samples, line.w0, line.w1, line.w2, line.w3, line.w4};
}

// Zeroes the values of all four buffers of one side but keeps their sizes, so rows a line does not
// reach are stored as zero instead of showing the line before.
void clearColumns(RawReadContext& c, bool back)
{
    for (auto& v : back ? c.back : c.front)
        std::fill(v.begin(), v.end(), 0);
}

}  // namespace

// ---- shared set-up and commit ---------------------------------------------------------

void WZCImageCore::setUpRawMasks(RawReadContext& c, bool longRangeMask)
{
    c.scratch = nullptr;
    if (c.windowed) {
        for (auto it = masks.begin(); it != masks.end();) {
            if ((*it)->getType() == PartialMask) {
                // The pointer must leave longRangeMasks before the mask is deleted, otherwise that
                // list would keep a dangling pointer and c.longRange could be set to it below.
                std::erase(longRangeMasks, *it);
                delete *it;
                it = masks.erase(it);
            } else {
                ++it;
            }
        }
        c.scratch = new ImageMask("ScratchPad", PartialMask, c.W, c.Hm, true, true);
        c.scratch->setAll(0);
        addMask(c.scratch);
    }
    // Taken only after the loop above has removed deleted masks. It stays null when there is no
    // long-range mask, and Marker then skips the marking.
    c.longRange = longRangeMasks.empty() ? nullptr : longRangeMasks.front();
    if (longRangeMask && !findMask(LongRangeMask)) {
        ImageMask* mask = newScanMask("LongRange", LongRangeMask, c.W, c.Hm);
        mask->setAll(0);
        mask->toggleFillFlag();
        addMask(mask);
        longRangeMasks.push_back(mask);
        c.longRange = longRangeMasks.front();
    }
}

// Writes one finished column buffer set into the images. A column outside 0 to W - 1 is ignored.
// Each image gets its line before its statistics are computed, and compression follows once every
// image has been given the column.
void WZCImageCore::commitRawColumn(RawReadContext& c, int column, bool back, bool withEncoder)
{
    if (column < 0 || column >= c.W)
        return;
    auto& buffers = back ? c.back : c.front;
    rangeImage.setLine(column, buffers[0].data());
    rangeImage.computeLineStatistics(column);
    if (hasFineRange()) {
        fineRangeImage.setLine(column, buffers[1].data());
        fineRangeImage.computeLineStatistics(column);
    }
    intensityImage.setLine(column, buffers[2].data());
    intensityImage.computeLineStatistics(column);
    if (withEncoder && hasEncoderImage()) {
        encoderImage.setLine(column, buffers[3].data());
        encoderImage.computeLineStatistics(column);
    }
    if (compressOnLoad())
        compressLine(column);
}

namespace {

// Sets mask pixels for samples as they are placed. It holds the context by reference, so it sees
// the masks and the measured flags as they are at the time of the call.
struct Marker {
    RawReadContext& c;
    bool hasFine;
    void scratch(int j, int row, int column) const
    {
        if (!c.scratch || row < 0 || row >= c.Hm || c.R <= 0)
            return;
        // Wraps a position into 0 to R - 1, also for negative j, where % alone would give a
        // negative index: with R = 100, j = -3 gives 97. The check for R <= 0 above keeps the
        // division valid.
        const int i = ((j % c.R) + c.R) % c.R;
        if (c.measured[size_t(i)])
            c.scratch->setPixel(row, column);
    }
    void longRange(int flag, int row, int column) const
    {
        if (flag && c.longRange && !hasFine && row >= 0 && row < c.Hm)
            c.longRange->setPixel(row, column);
    }
};

// Lines of a partial load: the start of every line, then the requested run.
bool seekPartialRun(RawReadContext& c, const RawPartialLoad& request, int& lines)
{
    std::istream& in = *c.in;
    // A stream with its fail bit set refuses to seek, so the state is cleared first.
    in.clear();
    in.seekg(c.firstLinePosition);
    std::vector<std::streamoff> starts;
    starts.reserve(size_t(lines));
    const bool direct = c.code == 14 && !c.blocks;
    for (int i = 0; i < lines; ++i) {
        starts.push_back(std::streamoff(in.tellg()));
        if (direct) {
            in.seekg(std::streamoff(5) * c.storedSamples + 12, std::ios::cur);
        } else if (c.key13 == 1) {
            uint8_t w[4];
            in.read(reinterpret_cast<char*>(w), 4);
            if (!in)
                return false;
            const int32_t n = int32_t(uint32_t(w[0]) | (uint32_t(w[1]) << 8) | (uint32_t(w[2]) << 16) |
                                      (uint32_t(w[3]) << 24));
            // The length prefix must be positive and below the line buffer size. Zero or a
            // negative value would also let the walk stand still or run backwards.
            if (n <= 0 || size_t(n) >= c.bufferSize)
                return false;
            in.seekg(n, std::ios::cur);
        } else {
            in.seekg(std::streamoff(c.storedSamples) * c.storedBytes + c.headerBytes, std::ios::cur);
        }
        // Seeking past the end need not fail by itself, so the position is compared with the file
        // size after every line.
        if (!in || uint64_t(std::streamoff(in.tellg())) > c.fileSize)
            return false;
    }
    if (request.firstLine < 0 || request.firstLine >= lines || request.lineCount <= 0)
        return false;
    c.firstLinePosition = starts[size_t(request.firstLine)];
    // A run reaching past the last line is shortened: with 100 lines, firstLine 90 and lineCount
    // 20 leave 10.
    lines = std::min(request.lineCount, lines - request.firstLine);
    return true;
}

}  // namespace

// ---- formats 14, 114 and 115 -------------------------------------------------------------

int WZCImageCore::decodeClassicLines(RawReadContext& c)
{
    c.input.assign(c.bufferSize, 0);
    c.output.assign(c.bufferSize, 0);
    const int C = c.C, r = c.r, R = c.R;
    // With C = 20000 and r = 2, a full revolution runs from 0 to 19998. A line counts as windowed
    // only when its start is not 0 and its end is not C - r.
    c.windowed = rowLimits[0] != 0 && rowLimits[1] != C - r;
    // A limit pair of 0, 0 or -1, -1 stands for no second window.
    c.secondWindow = c.windowed && !((rowLimits[2] == 0 && rowLimits[3] == 0) ||
                                     (rowLimits[2] == -1 && rowLimits[3] == -1));
    // Windowed samples are spread over a full revolution of R positions, so the geometry below
    // uses R and not the smaller stored count.
    c.s = c.windowed ? R : c.storedSamples;
    const int s = c.s;
    // Row limits are in encoder counts and r is the count per sample, so the quotients are sample
    // positions: with r = 2, limits 4000 and 15998 become 2000 and 7999.
    c.a1 = rowLimits[0] / r;
    c.a2 = rowLimits[1] / r;
    c.b1 = rowLimits[2] / r;
    c.b2 = rowLimits[3] / r;
    if (c.windowed) {
        // These bounds keep the window copies below inside the R records of c.revolution. a1 equal
        // to a2 + 1 is accepted and means an empty window.
        if (c.a1 < 0 || c.a2 >= R || c.a1 > c.a2 + 1)
            return ScanRawCorrupt;
        if (c.secondWindow && (c.b1 < 0 || c.b2 >= R || c.b1 > c.b2))
            return ScanRawCorrupt;
    }
    c.secondCount =
        c.secondWindow ? int(std::clamp<int64_t>((int64_t(rowLimits[3]) - rowLimits[2]) / r + 1, 0, s)) : 0;
    // s / 2 samples span 180 degrees, so s = 10000 and a dead region of 24 degrees give 666 rows.
    c.deadRows = c.windowed ? 0 : int((s / 2) * c.deadRegion / 180.0);
    int lines = c.lines;
    // Must come before the width is computed, since it replaces the line count with that of the
    // requested run.
    if (rawPartialLoad.enabled && !seekPartialRun(c, rawPartialLoad, lines))
        return ScanRawCorrupt;
    c.lines = lines;
    c.W = 2 * c.lines;
    c.oneSided = false;
    // A single window ending within the first 9/16 of the revolution, 11250 of 20000 counts, gives
    // one column per line instead of two.
    if (c.windowed && !c.secondWindow && rowLimits[1] <= C * 9 / 16) {
        c.W = c.lines;
        c.oneSided = true;
        oneSidedScan = 1.0f;
    }
    c.Hm = int((1.0 - c.deadRegion / 180.0) * R / 2);
    // Checked before anything is allocated, so the image area a header asks for stays in
    // proportion to the file: about four million pixels plus 2100 for each file byte.
    if (c.Hm <= 0 || uint64_t(c.W) * uint64_t(c.Hm) > (uint64_t(1) << 22) + c.fileSize * 2100)
        return ScanRawCorrupt;

    c.line = RawLineBuffer(c.storedSamples, c.recordSize);
    c.revolution = RawLineBuffer(s, c.recordSize);
    c.measured.assign(size_t(R), 0);

    c.longRange = nullptr;
    setUpRawMasks(c, c.code != 14);
    hasIntensityFlag = 1;
    hasRangeFlag = 1;
    hasEncoderImageFlag = c.code == 115 ? 1 : 0;
    if (!rangeImage.createRaw(c.W, c.Hm, 16) || !intensityImage.createRaw(c.W, c.Hm, 16) ||
        !encoderImage.createRaw(c.W, c.Hm, 16) || (hasFineRange() && !fineRangeImage.createRaw(c.W, c.Hm, 16))) {
        freeImageData(false);
        return ScanReadError;
    }

    const int L = c.lines;
    const bool shown = progressBegin("Loading " + c.path, std::max(1, L / 300));
    (void)shown;

    const Marker mark{c, hasFineRange()};
    const double rowDegrees = double(elevationDegreesPerCount) * r;
    // The search needs a zero crossing on both sides, which a one-sided scan cannot give.
    bool searchAllowed = c.code != 14 && !c.oneSided;
    // Pass 0 starts with the known offset. If its first line produces another k, pass 1 reads
    // everything again with it. Only pass 0 sets restart, so there are at most two passes.
    for (int pass = 0; pass < 2; ++pass) {
        if (offsetCorrection == 0) {
            c.k = 0;
        } else if (pass == 0 && c.offsetFound) {
            c.k = rowDegrees != 0 ? samplesOf(elevationOffset / rowDegrees, s) - (rowLimits[0] % 4) / r : 0;
            elevationOffset -= float((rowLimits[0] % 4) * double(elevationDegreesPerCount));
        } else if (pass == 0) {
            // The angle is split into whole samples and a rest. With rowDegrees 0.036, an angle of
            // 0.1 gives k = 2 and a rest of 0.028 degrees, kept in radians. A zero rowDegrees
            // gives 0 for both.
            c.k = rowDegrees != 0 ? samplesOf(headerKey45Angle / rowDegrees, s) : 0;
            elevationOffset = float(headerKey45Angle * M_PI / 180.0);
            remainderElevationOffset =
                float((rowDegrees != 0 ? std::fmod(double(headerKey45Angle), rowDegrees) : 0.0) * M_PI / 180.0);
            if (c.code == 14)
                searchAllowed = false;
        } else {
            // On the second pass the remainder is the part of elevationOffset that the new k
            // samples do not cover. The clamp keeps the narrowing to float in range.
            remainderElevationOffset =
                float(std::clamp((double(elevationOffset) * 180.0 / M_PI - c.k * rowDegrees) * M_PI / 180.0,
                                 -double(FLT_MAX), double(FLT_MAX)));
        }
        // S is the first sample of the back half; the front half ends at S - 1. With s = 10000 and
        // k = 10 it is 4990. H is the number of rows each half may fill.
        c.S = s / 2 - c.k;
        c.H = c.windowed ? s / 2 - c.k : s / 2 - c.deadRows - 1;
        // A negative k can push S beyond the line and a large one can make H zero or less, hence
        // the cap and the refusal.
        c.H = std::min(c.H, s);
        if (c.H <= 0)
            return ScanRawCorrupt;
        for (auto* set : {&c.front, &c.back})
            for (auto& v : *set)
                v.assign(size_t(std::max(c.H, c.Hm)) + 1, 0);

        // Each pass begins from a clean slate: the stream is rewound and the lists and sums are
        // emptied, or the first pass would leave its records in front of the second one's.
        c.in->clear();
        c.in->seekg(c.firstLinePosition);
        encoders.clear();
        c.frontList.clear();
        c.backList.clear();
        c.rangeOffsetSum = 0;
        c.split = false;
        bool restart = false;
        const int S = c.S, H = c.H;

        for (int N = 0; N < L && !restart; ++N) {
            const int read = readRawLine(c);
            if (read != ScanOperationSuccessful)
                return read;
            c.rangeOffsetSum += c.w5 & 0xFFFF;
            RawLineBuffer& rev = c.revolution;
            if (c.windowed) {
                rev.clearSamples();
                rev.w0 = c.line.w0;
                rev.w1 = c.line.w1;
                rev.w2 = c.line.w2;
                rev.w3 = c.line.w3;
                rev.w4 = c.line.w4;
                int from = 0;
                // Format 14 fills one position less than the others, ending at a2 - 1.
                const int end = c.code == 14 ? c.a2 - 1 : c.a2;
                int position = c.a1;
                // Stored samples follow one another without gaps, and `from` carries on into the
                // second window. With a1 = 100 and a2 = 199 in format 114, samples 0 to 99 fill
                // the first window and sample 100 goes to b1. Both loops also stop when the line
                // runs out of samples.
                for (; position <= end && from < c.line.getCount(); ++position, ++from) {
                    std::memcpy(rev.sampleBytes(position), c.line.sampleBytes(from), size_t(c.recordSize));
                    c.measured[size_t(position)] = 1;
                }
                if (c.secondWindow) {
                    // `position` is now one past the last filled place, so equality means the two
                    // windows touch and the scan is treated as split.
                    if (position == c.b1)
                        c.split = true;
                    for (int p = c.b1; p <= c.b2 && from < c.line.getCount(); ++p, ++from) {
                        std::memcpy(rev.sampleBytes(p), c.line.sampleBytes(from), size_t(c.recordSize));
                        c.measured[size_t(p)] = 1;
                    }
                }
            } else {
                // Same count and size: copy the samples without reallocating.
                if (rev.getCount() == c.line.getCount() && rev.getCount() > 0)
                    std::memcpy(rev.sampleBytes(0), c.line.sampleBytes(0),
                                size_t(rev.getCount()) * size_t(rev.getSize()));
                else
                    rev = c.line;
                // The sample copy does not carry the header integers, so they are set separately.
                rev.w0 = c.line.w0;
                rev.w1 = c.line.w1;
                rev.w2 = c.line.w2;
                rev.w3 = c.line.w3;
                rev.w4 = c.line.w4;
            }
            const int back = L + N;
            const int size = c.recordSize;
            const bool firstSearch = N == 0 && pass == 0 && searchAllowed;
            // Running encoder count, started at the first limit rounded down to a multiple of
            // four: 4003 gives 4000.
            int64_t e = (rowLimits[0] / 4) * 4;
            int lr = 0;

            if (c.code == 14) {
                encoders.push_back(recordOf(rev, s));
                clearColumns(c, false);
                // Row 0 is the sample next to the split: S - 1 goes to row 0 and S - H to row H -
                // 1. Positions outside the line are skipped and their rows stay zero.
                for (int j = S - H; j <= S - 1; ++j) {
                    const int row = S - 1 - j;
                    if (j < 0 || j >= s)
                        continue;
                    const uint8_t* p = rev.sampleBytes(j);
                    c.front[0][size_t(row)] = rawfield::range(p, size, 0, lr);
                    c.front[2][size_t(row)] = rawfield::intensity(p, size);
                    if (c.windowed)
                        mark.scratch(j, row, N);
                }
                commitRawColumn(c, N, false, false);
                clearColumns(c, true);
                // Mirror of the front half: S goes to row 0 and the rows grow with j.
                for (int j = std::max(S, 0); j < s && j < S + H; ++j) {
                    const int row = j - S;
                    const uint8_t* p = rev.sampleBytes(j);
                    c.back[0][size_t(row)] = rawfield::range(p, size, 0, lr);
                    c.back[2][size_t(row)] = rawfield::intensity(p, size);
                    if (c.windowed)
                        mark.scratch(j, row, back);
                }
                if (!c.oneSided)
                    commitRawColumn(c, back, true, false);
            } else if (c.code == 114) {
                int F = c.windowed ? c.k + c.a1 : c.deadRows - c.k - 1;
                int f0 = S - 1, r0 = 0, g0 = c.split ? S - 1 : S, t0 = 0;
                // When the split lies before the first usable position F, nothing is placed in the
                // front column and the back half starts reading at F.
                const bool frontSkipped = S < F;
                if (frontSkipped) {
                    g0 = F;
                    t0 = c.a2;
                } else if (c.windowed && c.b1 == 0 && S >= c.a2 + S - H) {
                    // The window ends below the split, so the front starts at a2 and leaves the
                    // rows nearer the split empty. With C / r = 10000, k = 0 and a2 = 4900, S is
                    // 5000, f0 is 4900 and r0 is 99, the row that sample 4900 has when counting
                    // from S - 1.
                    f0 = c.a2 - c.k;
                    g0 = S + 1;
                    r0 = C / r / 2 - c.a2 - 1;
                }
                clearColumns(c, false);
                clearColumns(c, true);
                // A negative start value lets the very first tested sample count as a crossing if
                // its height is above zero.
                double previous = -10;
                int frontCrossing = 0, backCrossing = 0;
                EncoderRecord record = recordOf(rev, s);
                record.w1 = 0;
                if (!frontSkipped) {
                    if (c.oneSided)
                        c.frontList.push_back(record);
                    for (int i = r0, j = f0; i < H && j >= 0; ++i, --j) {
                        if (i < 0 || j >= s)
                            continue;
                        e += r;
                        const uint8_t* p = rev.sampleBytes(j);
                        const uint16_t v = rawfield::range(p, size, 0, lr);
                        c.front[0][size_t(i)] = v;
                        c.front[2][size_t(i)] = rawfield::intensity(p, size);
                        // Format 114 has a constant step, stored like the step word with eight
                        // fraction bits, so r = 2 gives 512. The front value goes one row nearer
                        // the split than its sample.
                        if (i > 0)
                            c.front[3][size_t(i - 1)] = uint16_t(uint32_t(r) << 8);
                        // Positions in the first eighth of the line are left out of the search;
                        // the back half leaves out the last eighth in the same way.
                        if (firstSearch && j > s / 8) {
                            const double h = beamHeight(c.k + j);
                            if (previous < 0 && h > 0)
                                frontCrossing = j + c.k + 1;
                            previous = h;
                        }
                        if (c.windowed)
                            mark.scratch(j, i, N);
                        mark.longRange(lr, i, N);
                    }
                }
                if (!c.oneSided) {
                    if (int(c.frontList.size()) < N + 1) {
                        c.frontList.push_back(record);
                        c.backList.push_back(record);
                    }
                    previous = -10;
                    for (int i = t0, j = g0; i < H && j < s; ++i, ++j) {
                        if (i < 0 || j < 0)
                            continue;
                        const uint8_t* p = rev.sampleBytes(j);
                        c.back[0][size_t(i)] = rawfield::range(p, size, 0, lr);
                        c.back[2][size_t(i)] = rawfield::intensity(p, size);
                        // The sample at the split has no step before it in this column, so its
                        // value is 0.
                        c.back[3][size_t(i)] = j == S ? 0 : uint16_t(uint32_t(r) << 8);
                        e += r;
                        if (firstSearch && j < 7 * s / 8) {
                            const double h = beamHeight(c.k + j);
                            if (previous < 0 && h > 0)
                                backCrossing = j + c.k - 1;
                            previous = h;
                        }
                        if (c.windowed)
                            mark.scratch(j, i, back);
                        mark.longRange(lr, i, back);
                    }
                }
                // Reached when a one-sided scan had its front skipped. The record is still added,
                // so that the list index stays equal to the line number.
                if (int(c.frontList.size()) < N + 1)
                    c.frontList.push_back(record);
                if (!c.oneSided && int(c.backList.size()) < N + 1)
                    c.backList.push_back(record);
                commitRawColumn(c, N, false, true);
                if (!c.oneSided)
                    commitRawColumn(c, back, true, true);
                if (firstSearch) {
                    // The midpoint of the two crossings should fall on s / 2. With s = 10000 and
                    // crossings at 3000 and 7020, m is 5010, so k grows by 10 and the read
                    // restarts.
                    const int m = (frontCrossing + backCrossing) / 2;
                    if (std::abs(m - s / 2) >= 1) {
                        c.k = boundedOffset(int64_t(c.k) + m - s / 2, s);
                        restart = true;
                    }
                    setHeaderParameter(15902, int32_t(c.k));
                }
            } else {
                // Format 115: elevation steps vary sample by sample.
                std::cout << "WARNING: REWRITE THIS BLOCK FOR TYPE 115" << std::endl;
                const int D = S - H;
                // These four bounds divide the sample index into runs: up to F0 ignored, up to F1
                // front, then ignored until B0, up to B1 back, and cleared rows after that.
                int F0 = c.deadRows - c.k, F1 = S, B0 = S + 1, B1 = s - (S - H);
                if (c.windowed) {
                    F0 = c.a1;
                    if (c.secondWindow) {
                        F1 = c.a2 + D;
                        B0 = c.b1 + D;
                        B1 = c.b2 + D;
                    } else if (S < c.a1) {
                        F0 = F1 = S;
                        B0 = c.a1;
                        B1 = c.a2 + D;
                    } else if (S < c.a2 + D) {
                        B1 = c.a2 + D;
                    } else {
                        F1 = c.a2 + D;
                        B0 = S + 1;
                        B1 = S + 2;
                    }
                }
                // Position F1 belongs to the front half, so the back half has to begin one later.
                if (F1 == B0)
                    B0 += 1;
                if (B0 == S)
                    c.split = true;
                if (N == 0) {
                    std::cout << "frontStart " << F0 << "\n"
                              << "frontEnd " << F1 << "\n"
                              << "polarElevationOffset " << S << "\n"
                              << "backStart " << B0 << "\n"
                              << "backEnd " << B1 << "\n"
                              << "Lieca (spit) Scan " << (c.split ? "Yes" : "No") << std::endl;
                }
                clearColumns(c, false);
                clearColumns(c, true);
                // Here j rises through the front half, so its rows are filled from H - 2 down to
                // 0, while the back rows grow from 0.
                int fp = std::max(0, H - 2), bp = 0;
                bool backStarted = false;
                // The start values have opposite signs because the front test looks for a fall
                // through zero and the back test for a rise.
                double previousFront = 10, previousBack = -10;
                int frontCrossing = 0, backCrossing = 0;
                const bool heightTest = N == 0 && pass == 0;
                auto clearFront = [&](int row) {
                    for (int b : {0, 1, 2, 3})
                        c.front[size_t(b)][size_t(row)] = 0;
                };
                // bp keeps counting past the end of the column, so the row is checked here; fp is
                // held at 0 or above and needs no such check.
                auto clearBack = [&](int row) {
                    if (row < H)
                        for (int b : {0, 1, 2, 3})
                            c.back[size_t(b)][size_t(row)] = 0;
                };
                for (int j = 0; j < s; ++j) {
                    const uint8_t* p = rev.sampleBytes(j);
                    const int step = rawfield::elevationStep(p, size);
                    const int word = rawfield::stepWord(p);
                    if (j <= F0) {
                        // Ignored samples still add their step, because the offset taken at the
                        // start of the back half depends on the sum of all steps before it.
                        e += step;
                        if (c.windowed) {
                            clearFront(fp);
                            fp = std::max(0, fp - 1);
                        }
                    } else if (j <= F1) {
                        e += step;
                        c.front[0][size_t(fp)] = rawfield::range(p, size, 0, lr);
                        c.front[2][size_t(fp)] = rawfield::intensity(p, size);
                        // Row fp + 1 is where the previous sample went; the step leading from it
                        // to this sample is stored there.
                        if (fp + 1 < H)
                            c.front[3][size_t(fp + 1)] = uint16_t(word);
                        if (j + 1 == F1)
                            c.front[3][size_t(fp)] = 0;
                        if (fp > 0)
                            --fp;
                        else if (N == 0)
                            std::cout << "Not incremented" << std::endl;
                        const int row = std::max(0, s / 2 - c.k - 2 - j);
                        if (c.windowed)
                            mark.scratch(j, row, N);
                        mark.longRange(lr, row, N);
                        if (heightTest && j > s / 8) {
                            const double h = beamHeight(c.k + j);
                            if (previousFront > 0 && h < 0) {
                                frontCrossing = c.k + j;
                                std::cout << "Front crossing point = " << frontCrossing << std::endl;
                            }
                            previousFront = h;
                        }
                    } else if (!c.split && j < S + 1) {
                        if (N == 0)
                            std::cout << "Second ignored region" << std::endl;
                        e += step;
                        if (c.secondWindow) {
                            clearFront(fp);
                            fp = std::max(0, fp - 1);
                        }
                    } else if (j < B0) {
                        if (N == 0)
                            std::cout << "Second ignored region, keep accumulating" << std::endl;
                        e += step;
                        clearBack(bp);
                        ++bp;
                    } else if (j <= B1) {
                        if (!backStarted) {
                            backStarted = true;
                            // d is how far the summed steps are from half a revolution. With C =
                            // 20000, r = 2 and e = 10040, d is 40: the front record gets w1 = -38,
                            // the back record 40 when there is no second window, and k becomes 10.
                            const int64_t d = e - C / 2;
                            EncoderRecord record = recordOf(rev, s);
                            record.w1 = int32_t(std::clamp<int64_t>(r - d, INT32_MIN, INT32_MAX));
                            c.frontList.push_back(record);
                            // Once the back half begins on the first line, the summed steps decide
                            // k and a second pass follows, even if k comes out unchanged.
                            if (N == 0 && pass == 0) {
                                c.k = boundedOffset((d / r) / 2, s);
                                restart = true;
                            }
                            record.w1 = int32_t(std::clamp<int64_t>(c.secondWindow ? int64_t(rev.w3) - C / 2 : d,
                                                                    INT32_MIN, INT32_MAX));
                            c.backList.push_back(record);
                        }
                        if (bp < H) {
                            c.back[0][size_t(bp)] = rawfield::range(p, size, 0, lr);
                            c.back[2][size_t(bp)] = rawfield::intensity(p, size);
                            if (j == S) {
                                c.back[3][size_t(bp)] = 0;
                                e += r;
                            } else {
                                c.back[3][size_t(bp)] = uint16_t(word);
                                e += step;
                            }
                            if (c.windowed)
                                mark.scratch(j, bp, back);
                            mark.longRange(lr, bp, back);
                            ++bp;
                        }
                        if (heightTest && j < 7 * s / 8) {
                            const double h = beamHeight(c.k + j);
                            if (previousBack < 0 && h > 0) {
                                backCrossing = j + c.k - 1;
                                std::cout << "Back crossing point = " << backCrossing << std::endl;
                            }
                            previousBack = h;
                        }
                    } else {
                        clearBack(bp);
                        ++bp;
                    }
                }
                // Rows the samples did not reach are zeroed on both sides before the columns are
                // committed.
                for (int row = 0; row < fp; ++row)
                    clearFront(row);
                for (int row = bp; row < H; ++row)
                    clearBack(row);
                EncoderRecord record = recordOf(rev, s);
                // A line whose back half did not begin has added no record yet, so a plain one
                // keeps the lists in step with the lines.
                if (int(c.frontList.size()) < N + 1)
                    c.frontList.push_back(record);
                if (!c.oneSided && int(c.backList.size()) < N + 1)
                    c.backList.push_back(record);
                commitRawColumn(c, N, false, true);
                if (!c.oneSided)
                    commitRawColumn(c, back, true, true);
                // The height crossings serve only when the summed steps gave no offset, that is
                // when the back half did not begin.
                if (firstSearch && !backStarted) {
                    const int m = (frontCrossing + backCrossing) / 2;
                    if (std::abs(m - s / 2) >= 1) {
                        c.k = boundedOffset(int64_t(c.k) + m - s / 2, s);
                        restart = true;
                    }
                    setHeaderParameter(15902, int32_t(c.k));
                } else if (firstSearch && restart) {
                    setHeaderParameter(15902, int32_t(c.k));
                }
            }
            if ((N + 1) % 300 == 0)
                progressStep();
        }
        if (!restart)
            break;
    }
    if (c.code == 14) {
        if (!c.oneSided) {
            // The size is taken before the loop because the vector grows inside it. The copy gives
            // column L + N the same record as column N.
            const size_t n = encoders.size();
            for (size_t i = 0; i < n; ++i)
                encoders.push_back(encoders[i]);
        }
    } else {
        // Front records followed by back records match the column order, so with both halves
        // present entry L + N belongs to the back column of line N.
        encoders = c.frontList;
        encoders.insert(encoders.end(), c.backList.begin(), c.backList.end());
    }
    return ScanOperationSuccessful;
}
