#include "RawLineDecoder.h"
#include "scan/images/WZCImageCore.h"
#include "scan/masks/ImageMask.h"
#include "scan/support/ScanStatusCode.h"
#include "scan/support/ScanUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

namespace {

// The column buffers are reused from line to line, so rows that the next line does not fill would
// otherwise keep old samples.
void clearColumns215(RawReadContext& c)
{
    for (auto* set : {&c.front, &c.back})
        for (auto& v : *set)
            std::fill(v.begin(), v.end(), 0);
    std::fill(c.frontAzimuth.begin(), c.frontAzimuth.end(), 0);
    std::fill(c.backAzimuth.begin(), c.backAzimuth.end(), 0);
}

// measured holds R flags, one per position of the revolution, so j is wrapped into 0..R-1 first,
// also when negative: with R = 100, j = -3 reads flag 97 and j = 205 reads flag 5.
void markScratch215(RawReadContext& c, int64_t j, int row, int column)
{
    if (!c.scratch || row < 0 || row >= c.Hm || c.R <= 0)
        return;
    if (c.measured[size_t(((j % c.R) + c.R) % c.R)])
        c.scratch->setPixel(row, column);
}

}  // namespace

// Format 215: lines of 8-byte records with elevation and azimuth steps, a
// fine range and a per-line range offset.
int WZCImageCore::decodeRawLines(std::istream& stream, double deadRegion, const std::string& path)
{
    RawReadContext c;
    c.in = &stream;
    c.path = path;
    c.namePart = baseName(path.c_str());
    c.deadRegion = deadRegion;
    c.firstLinePosition = std::streamoff(stream.tellg());
    stream.seekg(0, std::ios::end);
    c.fileSize = uint64_t(std::max<std::streamoff>(0, std::streamoff(stream.tellg())));
    stream.clear();
    stream.seekg(c.firstLinePosition);
    c.code = 215;
    c.blocks = true;
    c.recordSize = 8;
    c.bufferSize = 1200000;
    c.key12 = getHeaderInt(12, 0);
    c.key13 = getHeaderInt(13, 0);
    c.headerBytes = rawLineHeaderBytes(getHeaderInt(7, 0), getHeaderInt(8, 0));
    hasFineRangeFlag = 1;
    hasEncoderImageFlag = 1;

    // Common exit for failures: it drops the images made so far, keeps the code in statusCode and
    // closes the progress display.
    auto fail = [&](int code) {
        freeImageData(false);
        statusCode = code;
        progressEnd();
        return code;
    };
    const int geometry = readRawGeometry(c);
    if (geometry != ScanOperationSuccessful) {
        // A scan that is not raw is reported by its code alone, without a message.
        if (geometry != ScanNotRawScan)
            tell(formatScanStatus(geometry, c.namePart), ScanMessageInformation);
        return fail(geometry);
    }
    c.input.assign(c.bufferSize, 0);
    c.output.assign(c.bufferSize, 0);

    // Azimuth counts reduced so that one line spans at most 200 of them.
    const int C = c.C, r = c.r;
    // f is a power of two: 1000 azimuth counts per line are halved to 500, 250 and 125, which
    // gives f = 8.
    int f = 1;
    if (rowsPerRevolution > 0) {
        int64_t per = azimuthCountsPerRevolution / rowsPerRevolution;
        while (per > 200 && f < (1 << 20)) {
            per /= 2;
            f *= 2;
        }
    }
    if (f > 1) {
        // Fewer counts per revolution need proportionally more degrees per count, or angles
        // computed from them would shrink. Both header parameters are rewritten to match.
        azimuthCountsPerRevolution /= f;
        azimuthDegreesPerCount *= float(f);
        setHeaderParameter(74, int32_t(azimuthCountsPerRevolution));
        setHeaderParameter(40, double(azimuthDegreesPerCount));
    }
    c.azimuthFactor = f;
    const double rowDegrees = double(elevationDegreesPerCount) * r;
    // The bound keeps the conversion to int in range when a header holds an absurd angle; an
    // infinite or NaN quotient gives 0.
    const double bound = 2.0 * std::max(c.storedSamples, rowsPerRevolution);
    auto samplesOf = [&](double v) {
        return std::isfinite(v) ? int(std::clamp(std::trunc(v), -bound, bound)) : 0;
    };
    const bool fixedOffset = !getHeaderString(500, "").empty();
    if (fixedOffset) {
        c.k = rowDegrees != 0 ? samplesOf(headerKey45Angle / rowDegrees) : 0;
        remainderElevationOffset = float(headerKey45Angle * M_PI / 180.0);
    } else if (offsetCorrection == 0) {
        c.k = 0;
    } else if (c.offsetFound) {
        // The second term is non-zero only for r below 4: a first limit of 6 with r = 2 gives (6 %
        // 4) / 2 = 1 sample.
        c.k = rowDegrees != 0 ? samplesOf(elevationOffset / rowDegrees) - (rowLimits[0] % 4) / r : 0;
    } else {
        c.k = rowDegrees != 0 ? samplesOf(headerKey45Angle / rowDegrees) : 0;
    }

    // A window that starts at count 0 or ends at C - r is handled as a full revolution. The limits
    // are in elevation counts, r of them to a sample.
    c.windowed = rowLimits[0] != 0 && rowLimits[1] != C - r;
    c.secondWindow = c.windowed && !((rowLimits[2] == 0 && rowLimits[3] == 0) ||
                                     (rowLimits[2] == -1 && rowLimits[3] == -1));
    if (c.windowed)
        rowsPerRevolution = C / r;
    c.R = rowsPerRevolution;
    const int R = c.R;
    if (R <= 0)
        return fail(ScanRawCorrupt);
    int L = c.lines;
    if (rawPartialLoad.enabled) {
        // Lines are found by their stored lengths, as the first formats do.
        std::istream& in = stream;
        in.clear();
        in.seekg(c.firstLinePosition);
        std::vector<std::streamoff> starts;
        for (int i = 0; i < L; ++i) {
            starts.push_back(std::streamoff(in.tellg()));
            // With key13 equal to 1 each line starts with a little-endian 32-bit byte count;
            // otherwise lines have a fixed size and can be skipped without reading anything.
            if (c.key13 == 1) {
                uint8_t w[4];
                in.read(reinterpret_cast<char*>(w), 4);
                const int32_t n = int32_t(uint32_t(w[0]) | (uint32_t(w[1]) << 8) | (uint32_t(w[2]) << 16) |
                                          (uint32_t(w[3]) << 24));
                if (!in || n <= 0 || size_t(n) >= c.bufferSize)
                    return fail(ScanRawCorrupt);
                in.seekg(n, std::ios::cur);
            } else {
                in.seekg(std::streamoff(c.storedSamples) * 8 + c.headerBytes, std::ios::cur);
            }
            if (!in)
                return fail(ScanRawCorrupt);
        }
        const RawPartialLoad& p = rawPartialLoad;
        if (p.firstLine < 0 || p.firstLine >= L || p.lineCount <= 0)
            return fail(ScanRawCorrupt);
        c.firstLinePosition = starts[size_t(p.firstLine)];
        L = std::min(p.lineCount, L - p.firstLine);
        c.lines = L;
    }
    c.oneSided = c.windowed && L < R / 2;
    c.backHalf = c.oneSided && rowLimits[0] > C / 2;
    // A two-sided window is spread over a whole revolution, so its line has R samples; otherwise s
    // is what the file stores per line.
    c.s = (c.windowed && !c.oneSided) ? R : c.storedSamples;
    const int s = c.s;
    c.a1 = rowLimits[0] / r;
    c.a2 = rowLimits[1] / r;
    c.b1 = rowLimits[2] / r;
    c.b2 = rowLimits[3] / r;
    if (c.windowed && !c.oneSided) {
        // These positions later index the revolution buffer and measured directly, so they must
        // lie in 0..R-1. An empty first window, a1 == a2 + 1, is accepted.
        if (c.a1 < 0 || c.a2 >= R || c.a1 > c.a2 + 1)
            return fail(ScanRawCorrupt);
        if (c.secondWindow && (c.b1 < 0 || c.b2 >= R || c.b1 > c.b2))
            return fail(ScanRawCorrupt);
    }
    c.secondCount =
        c.secondWindow ? int(std::clamp<int64_t>((int64_t(rowLimits[3]) - rowLimits[2]) / r + 1, 0, s)) : 0;
    // Rows lost to the dead region in each half: s = 2000 and 36 degrees give 1000 * 36 / 180 =
    // 200.
    c.deadRows = c.windowed ? 0 : int((s / 2) * deadRegion / 180.0);
    bool singlePass = fixedOffset || c.oneSided;
    // Front columns take 0..L-1 and back columns L..2L-1. A scan that covers one side gets one
    // column per line and needs no search for the split.
    c.W = 2 * L;
    if (c.backHalf || (c.windowed && !c.secondWindow && rowLimits[1] <= C * 9 / 16)) {
        c.W = L;
        oneSidedScan = 1.0f;
        singlePass = true;
    }
    c.Hm = c.oneSided ? s : int((1.0 - deadRegion / 180.0) * R / 2);
    // The pixel count is tied to the file size, so a small file with huge header sizes is refused
    // before the images are allocated.
    if (c.Hm <= 0 || uint64_t(c.W) * uint64_t(c.Hm) > (uint64_t(1) << 22) + c.fileSize * 2100)
        return fail(ScanRawCorrupt);

    c.line = RawLineBuffer(c.storedSamples, 8);
    c.revolution = RawLineBuffer(s, 8);
    c.measured.assign(size_t(R), 0);
    setUpRawMasks(c, false);
    hasIntensityFlag = 1;
    hasRangeFlag = 1;
    if (!rangeImage.createRaw(c.W, c.Hm, 16) || !intensityImage.createRaw(c.W, c.Hm, 16) ||
        !encoderImage.createRaw(c.W, c.Hm, 16) || !fineRangeImage.createRaw(c.W, c.Hm, 16))
        return fail(ScanReadError);

    int q = 1;
    // Intensity gain, at least 1: a header value of 2048000 gives 2048000 / 512 / 1000 = 4. The
    // products are capped at 65535 when stored.
    if (getHeaderType(429) != 0)
        q = std::max(1, getHeaderInt(429, 0) / 512 / 1000);

    progressBegin("Loading " + path, std::max(1, L / 300));

    for (int pass = 0; pass < 2; ++pass) {
        // S is the sample where the back column starts; the front column runs down from S - 1. H
        // is the number of rows to fill, capped at s because a negative k can push it beyond the
        // line.
        c.S = s / 2 - c.k;
        c.H = c.oneSided ? s : c.windowed ? s / 2 - c.k
                                          : s / 2 - c.deadRows - 1;
        c.H = std::min(c.H, s);
        if (c.H <= 0)
            return fail(ScanRawCorrupt);
        for (auto* set : {&c.front, &c.back})
            for (auto& v : *set)
                v.assign(size_t(std::max(c.H, c.Hm)) + 1, 0);
        c.frontAzimuth.assign(size_t(c.H) + 1, 0);
        c.backAzimuth.assign(size_t(c.H) + 1, 0);
        stream.clear();
        stream.seekg(c.firstLinePosition);
        encoders.clear();
        c.frontList.clear();
        c.backList.clear();
        c.rangeOffsetSum = 0;
        c.split = false;
        bool restart = false;
        const int S = c.S, H = c.H;

        for (int N = 0; N < L && !restart; ++N) {
            const int read = readRawLine(c);
            if (read != ScanOperationSuccessful) {
                tell(formatScanStatus(read, c.namePart), ScanMessageInformation);
                return fail(read);
            }
            c.rangeOffsetSum += c.w5 & 0xFFFF;
            // The line's azimuth words must be in the same reduced counts as the samples' azimuth
            // steps, which place() divides by f too.
            c.line.w2 /= f;
            c.line.w4 /= f;
            // The low 16 bits of w5 are the line's range offset. With headerValue425 = 500 and an
            // offset of 10000, x is (500 - 100) * 0.001 = 0.4, and place() adds 4000 to each raw
            // range.
            double x = (double(headerValue425) - (c.w5 & 0xFFFF) * 0.01) * 0.001;
            if (!std::isfinite(x))
                x = 0;
            RawLineBuffer& rev = c.revolution;
            if (c.windowed && !c.oneSided) {
                rev.clearSamples();
                // The file stores just the window's samples back to back: from walks the stored
                // ones while position walks their places in the revolution, and the second window
                // goes on where the first stopped.
                int from = 0, position = c.a1;
                for (; position <= c.a2 && from < c.line.getCount(); ++position, ++from) {
                    std::memcpy(rev.sampleBytes(position), c.line.sampleBytes(from), 8);
                    c.measured[size_t(position)] = 1;
                }
                if (c.secondWindow) {
                    std::cout << "UNTESTED CLIP MODE Dogwood" << std::endl;
                    // The second window starts right after the first, so both columns will start
                    // at sample S - 1.
                    if (position == c.b1)
                        c.split = true;
                    for (int p = c.b1; p <= c.b2 && from < c.line.getCount(); ++p, ++from) {
                        std::memcpy(rev.sampleBytes(p), c.line.sampleBytes(from), 8);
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
                if (c.windowed)
                    for (int j = 0; j < s; ++j)
                        c.measured[size_t(((int64_t(c.a1) + j) % R + R) % R)] = 1;
            }
            // The copies above may have moved samples alone, so the line's header words are
            // carried over separately.
            rev.w0 = c.line.w0;
            rev.w1 = c.line.w1;
            rev.w2 = c.line.w2;
            rev.w3 = c.line.w3;
            rev.w4 = c.line.w4;

            const bool search = N == 0 && pass == 0 && !singlePass;
            if (search) {
                // Adds up the elevation steps from the line's start and looks for the stretch
                // where the beam points above the horizon: p is the first sample after z turns
                // positive, qIndex the last before it turns negative.
                int64_t e = rev.w1;
                double previous = 0;
                int p = -1, qIndex = -1;
                for (int j = 0; j < s && qIndex < 0; ++j) {
                    e += rawfield::elevationStep(rev.sampleBytes(j), 8);
                    const double angle = double(e) / C * 2 * M_PI;
                    double az = 0, el = angle;
                    if (scannerModelCode == 1005)
                        correctModelAngles(0, angle, 1, az, el);
                    float point[3];
                    anglesToPoint(az, el, 1, point);
                    const double z = point[2];
                    if (j > 0) {
                        if (p < 0 && previous < 0 && z > 0)
                            p = j;
                        else if (p >= 0 && previous > 0 && z < 0)
                            qIndex = j - 1;
                    }
                    previous = z;
                }
                if (p >= 0 && qIndex >= 0) {
                    // The middle of that stretch becomes the split. With 2000 stored samples, k =
                    // 0, p = 300 and qIndex = 1300, m is 800 and k becomes 201, so the next pass
                    // has S = 1000 - 201 = 799.
                    const int m = (p + qIndex) / 2, h2 = c.storedSamples / 2;
                    c.k = c.k - (m - h2) + 1;
                    setHeaderParameter(15902, int32_t(m - h2 + 1));
                } else {
                    // Without both crossings the split moves up by half a line: for even s and k =
                    // 0, S becomes s and the back column gets no samples.
                    c.k -= s / 2;
                }
                restart = true;
            }

            // Start values.
            // A one-sided window's start is not bounded by the revolution.
            const int64_t F = c.windowed ? int64_t(c.k) + c.a1 : int64_t(c.deadRows) - c.k - 1;
            bool doFront = true, doBack = !c.oneSided || c.backHalf;
            // Front samples run downwards from f0 and back samples upwards from g0, so row 0 of
            // both lies at the split: S = 1000 puts samples 999, 998 in front and 1000, 1001 in
            // back.
            int f0 = S - 1, r0 = 0, g0 = c.split ? S - 1 : S, t0 = 0;
            if (c.oneSided && c.backHalf) {
                doFront = false;
                g0 = 0;
            } else if (c.oneSided) {
                doBack = false;
                f0 = s - 1;
            } else if (S < F) {
                doFront = false;
                g0 = 0;
            } else if (c.windowed && !c.secondWindow && S >= c.a2 + S - H) {
                // S cancels out, so this tests H >= a2. Row and sample still add up to S - 1; the
                // loop merely starts at the window's end: R = 2000, a2 = 899 and k = 0 give row
                // 100 for sample 899.
                doBack = false;
                f0 = c.a2 - c.k;
                r0 = C / r / 2 - c.a2 - 1;
            }
            int lr = 0;
            clearColumns215(c);
            auto place = [&](std::vector<uint16_t>* buffers, std::vector<int32_t>& azimuth, int row, int encoderRow,
                             const uint8_t* p) {
                const int64_t u = rawfield::value24(p) + int64_t(std::clamp(x * 10000.0, -1e12, 1e12));
                const int step = rawfield::elevationStep(p, 8);
                // The range is split over two images: the main one takes bits 5 to 20, the fine
                // one bits 1 to 4, and bit 0 is dropped. u = 100010 gives 3125 and 5.
                buffers[0][size_t(row)] = uint16_t((u >> 5) & 0xFFFF);
                buffers[1][size_t(row)] = uint16_t((u >> 1) & 0xF);
                buffers[2][size_t(row)] = uint16_t(std::min(65535, q * int(rawfield::intensity(p, 8))));
                azimuth[size_t(row)] = int32_t(int16_t(uint16_t(p[6] | (p[7] << 8)))) / f;
                if (encoderRow >= 0)
                    buffers[3][size_t(encoderRow)] = uint16_t(step << 8);
                (void)lr;
            };
            // A one-sided line holds only its window: sample j is position a1 + j.
            const int revolutionOffset = c.oneSided ? c.a1 : 0;
            const int frontColumn = N;
            const int backColumn = c.backHalf ? N : L + N;
            int frontRows = 0, backRows = 0;
            if (doFront) {
                int i = r0, j = f0;
                for (; i < H && j >= 0; ++i, --j) {
                    // Start values can lie outside the line or above row 0; such pairs are skipped
                    // while both indices keep moving, so later rows stay aligned.
                    if (j >= s || i < 0)
                        continue;
                    place(c.front, c.frontAzimuth, i, i, rev.sampleBytes(j));
                    frontRows = i + 1;
                    if (c.windowed)
                        markScratch215(c, int64_t(j) + revolutionOffset, i, frontColumn);
                }
            }
            if (doBack) {
                for (int i = t0, j = g0; i < H && j < s; ++i, ++j) {
                    if (j < 0)
                        continue;
                    // A sample's elevation step leads to it from the sample before. Going upwards
                    // that gap belongs to the previous row, hence i - 1; in the front column it
                    // belongs to row i itself. Row 0 here has no previous row and stores no step.
                    place(c.back, c.backAzimuth, i, i - 1, rev.sampleBytes(j));
                    backRows = i + 1;
                    if (c.windowed)
                        markScratch215(c, int64_t(j) + revolutionOffset, i, backColumn);
                }
            }
            // Encoder columns: the azimuth step of each row above the
            // column's smallest one, in the low byte.
            auto finishEncoder = [&](std::vector<uint16_t>* buffers, std::vector<int32_t>& azimuth, int rows) {
                // m starts at 0 and so is never positive. Azimuth steps -3, 0 and 5 give m = -3,
                // low bytes 0, 3 and 8, and a reference of w2 - 3.
                int32_t m = 0;
                for (int i = 0; i < rows; ++i)
                    m = std::min(m, azimuth[size_t(i)]);
                for (int i = 0; i < rows; ++i)
                    buffers[3][size_t(i)] |= uint16_t((azimuth[size_t(i)] - m) & 0xFF);
                const int32_t reference = int32_t(std::clamp<int64_t>(int64_t(rev.w2) + m, INT32_MIN, INT32_MAX));
                EncoderRecord record{s, rev.w0, rev.w1, reference, rev.w3, rev.w4};
                return record;
            };
            if (doFront) {
                c.frontList.push_back(finishEncoder(c.front, c.frontAzimuth, frontRows));
                commitRawColumn(c, frontColumn, false, true);
            }
            if (doBack) {
                const EncoderRecord record = finishEncoder(c.back, c.backAzimuth, backRows);
                (c.backHalf ? c.frontList : c.backList).push_back(record);
                commitRawColumn(c, backColumn, true, true);
            }
            const EncoderRecord plain{s, rev.w0, rev.w1, rev.w2, rev.w3, rev.w4};
            // A line without a front or back column still gets a record, which keeps list
            // positions equal to line numbers.
            if (int(c.frontList.size()) < N + 1)
                c.frontList.push_back(plain);
            if (c.W == 2 * L && int(c.backList.size()) < N + 1)
                c.backList.push_back(plain);
            if ((N + 1) % 300 == 0)
                progressStep();
        }
        if (!restart)
            break;
    }
    // Front records followed by back records match the column order, where line N's back column is
    // L + N.
    encoders = c.frontList;
    encoders.insert(encoders.end(), c.backList.begin(), c.backList.end());
    if (c.oneSided)
        oneSidedScan = 1.0f;
    return finishRawRead(c);
}
