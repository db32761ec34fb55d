// Point grids to and from simple-scan grids, and ASCII point exports.

#include "scan/images/XYZim.h"

#include "core/ReplaceFile.h"
#include "scan/support/ScanHooks.h"
#include "scan/support/ScanStatusCode.h"

#include "core/MatrixStack.h"
#include "core/NativePath.h"
#include "scanexchange/SimpleScan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <system_error>
#include <vector>

// Largest grid, in points, that readSimpleScanFile loads through a second SimpleScan in one go;
// anything larger is read line by line. It is shared by all grids and can be changed at run time.
int64_t XYZim::simpleScanPointReadLimit = 25000000;

namespace {

const char* const overwriteQuestion = "A file with this name already exists\nDo you wish to overwrite existing file?";

// Splits a row-major 4x4 matrix into its last column, the position, and a rotation vector made
// from the upper-left 3x3 part. The bottom row is not looked at.
void decomposePose(const double* m, double* position, double* orientation)
{
    position[0] = m[3];
    position[1] = m[7];
    position[2] = m[11];
    const double r[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
    mat2rotvec(r, orientation);
}

// One ASCII line: x, y and z with four decimals, each followed by a space,
// then the intensity when given.
void writeLine(std::ostream& out, double x, double y, double z, const uint16_t* intensity)
{
    // Enough for coordinates within float range: each takes at most 45 characters plus a space,
    // 138 for all three, and the intensity adds up to five digits. Matrices that scale far beyond
    // that range would need a larger buffer.
    char line[160];
    int n = std::snprintf(line, sizeof line, "%.4f %.4f %.4f ", x, y, z);
    if (intensity)
        n += std::snprintf(line + n, sizeof line - size_t(n), "%u", unsigned(*intensity));
    // The newline takes the place of the terminating null, which write() does not need because it
    // is given the length.
    line[n++] = '\n';
    out.write(line, n);
}

}  // namespace

// Reads the header first, then either takes over just the pose and returns ScanRead, or replaces
// the grid's data and returns 0. With poseOnly the points, masks and name stay as they are.
int XYZim::readSimpleScanFile(const std::string& name, bool poseOnly)
{
    SimpleScan reader;
    if (!reader.readFile(name, true))
        return fail(ScanCannotOpen, name);
    if (poseOnly) {
        decomposePose(reader.transformMatrix(), header.ScannerPosition, header.ScannerOrientation);
        header.positionValid = 1;
        return status = ScanRead;
    }
    // The header's counts are checked against the bytes the file holds before
    // anything is allocated: a damaged or hostile header must not make the
    // grid ask for gigabytes that the file could never fill. Both ways of
    // reading need the whole intensity and point planes.
    std::error_code sizeError;
    const std::uintmax_t fileBytes = std::filesystem::file_size(nativePath(name), sizeError);
    if (reader.elementCount() == 0 || sizeError || fileBytes < reader.header().colourMapOffset())
        return fail(ScanLengthMismatch, name);
    // A status of 1 marks a grid whose data has been released already. It is set again here
    // because the steps below fill the arrays from scratch.
    if (status != 1) {
        releaseData();
        status = 1;
    }
    const int w = reader.lineCount(), h = reader.pointsPerLine();
    const bool lineGrid = w == 1 || h == 1;
    header.SizeXY[0] = w;
    header.SizeXY[1] = h;
    progressBegin("Loading " + name, w);
    // Multiplied in 64 bits, since the product of two int counts may not fit an int.
    const int64_t n = int64_t(w) * h;
    if (n == 0) {
        status = ScanZeroSize;
        progressEnd();
        return status;
    }
    progressStep();
    // One mask bit per point, rounded up to whole 32-bit words: 33 points take 2 words.
    const int64_t wordCount = int64_t(std::ceil(double(n) / 32.0));
    uint16_t* intensities = static_cast<uint16_t*>(std::malloc(size_t(n) * 2));
    points = static_cast<float*>(std::malloc(size_t(n) * 12));
    std::vector<uint32_t> words;
    bool ok = intensities && points;
    if (ok) {
        try {
            // A set bit means a valid point. All bits start set, and store() clears those of empty
            // points.
            words.assign(size_t(wordCount), 0xFFFFFFFFu);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) {
        std::free(intensities);
        releaseData();
        progressEnd();
        return fail(ScanNoMemory);
    }
    // Until this assignment only the local pointer holds the intensities, which is why the
    // no-memory path above frees them by hand. Afterwards the grid holds them, in a separate
    // member and with the header flag at 0 when the grid is a single row or column.
    if (lineGrid) {
        lineIntensityImage = intensities;
        header.IntensityImagePresent = 0;
    } else {
        intensityImage = intensities;
        header.IntensityImagePresent = 1;
    }
    // Puts one point at row r, column c of the row-major arrays. The first point uses the top bit
    // of a mask word: i = 35 lands in word 1 with bit 0x10000000. A point is masked out only if
    // its intensity and all three coordinates are zero, so a point with zero intensity but real
    // coordinates stays valid.
    auto store = [&](int r, int c, const float* xyz, int16_t value) {
        const int64_t i = int64_t(r) * w + c;
        // Intensities come as signed 16-bit values but are kept unsigned: -25536 becomes 40000.
        intensities[i] = uint16_t(value);
        std::memcpy(points + 3 * i, xyz, 12);
        if (value == 0 && xyz[0] == 0.0f && xyz[1] == 0.0f && xyz[2] == 0.0f)
            words[size_t(i >> 5)] &= ~(0x80000000u >> (i & 31));
    };
    bool readOk = true;
    if (n <= simpleScanPointReadLimit) {
        SimpleScan whole;
        // The arrays were sized from the header read earlier, so the second read must report the
        // same dimensions before its points are copied.
        readOk = whole.readFile(name, false) && whole.lineCount() == w && whole.pointsPerLine() == h;
        for (int r = 0; r < h && readOk; ++r)
            for (int c = 0; c < w; ++c) {
                float xyz[3] = {0, 0, 0};
                int16_t value = 0;
                whole.readPoint(c, r, xyz, &value, nullptr);
                store(r, c, xyz, value);
                // One step per h points makes w steps in all, the total given to progressBegin.
                if ((int64_t(r) * w + c) % h == 0)
                    progressStep();
            }
    } else {
        std::ifstream in(nativePath(name), std::ios::binary);
        // Only one line of h points is held beside the grid's own arrays. A file line becomes a
        // column of the grid, so its points end up w elements apart.
        std::vector<float> line(size_t(h) * 3);
        std::vector<int16_t> values(static_cast<size_t>(h));
        for (int c = 0; c < w && readOk; ++c) {
            readOk = reader.readXyzBlock(c, in, line.data(), values.data(), nullptr);
            for (int r = 0; r < h && readOk; ++r)
                store(r, c, &line[size_t(r) * 3], values[size_t(r)]);
            progressStep();
        }
    }
    if (!readOk) {
        releaseData();
        progressEnd();
        return fail(ScanLengthMismatch, name);
    }
    header.XYZImagePresent = 1;
    header.Precision = 0;
    decomposePose(reader.transformMatrix(), header.ScannerPosition, header.ScannerOrientation);
    setName(name);
    const std::string maskName = getName() ? getName() : "";
    masks.addTail(new ImageMask(maskName.c_str(), DeletionMask, w, h, words.data(), true, true));
    progressStep();
    drawMask.init(maskName.c_str(), DrawMask, w, h, true, true);
    syncMaskList();
    status = 0;
    setWindow(0, 0, w, h);
    progressStep();
    progressEnd();
    autoContrast(1);
    return 0;
}

// Points are written unchanged. When an existing file is replaced, the transform in its header is
// read first and carried over, so the stored pose survives; a new file, or an old one that cannot
// be read, gets the identity. The values a and b have no effect, as writeSimpleScanPoints leaves
// those parameters unnamed.
int XYZim::writeSimpleScanFile(const std::string& name, int a, int b)
{
    double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double headerTransform[16];
    std::memcpy(headerTransform, identity, sizeof identity);
    if (fileExists(name)) {
        if (!ask(ScanFileExists, overwriteQuestion))
            return ScanFileExists;
        SimpleScan existing;
        if (existing.readFile(name, true))
            std::memcpy(headerTransform, existing.transformMatrix(), sizeof headerTransform);
    }
    return writeSimpleScanPoints(name, identity, a, b, headerTransform);
}

// The matrix moves the points, while headerTransform is only stored in the header. Both are used
// without a null check here, so callers must pass 16 values for matrix and a valid transform.
int XYZim::writeSimpleScanPoints(const std::string& name, const double* matrix, int, int,
                                 const double* headerTransform)
{
    const int rows = height(), columns = width();
    if (scanHooks.progressBegin)
        scanHooks.progressBegin("Writing SimpleScan file", 10, 0);
    SimpleScan writer(columns, rows, true);
    // Nothing can be written without points or without the writer's planes; missing points decide
    // which error is reported.
    if (!writer.planesValid() || !points) {
        progressEnd();
        return fail(points ? ScanNoMemory : ScanNothingToWrite);
    }
    writer.setByteScale(0.1f);
    // At least 1, because fewer than five rows would otherwise make the modulo divide by zero.
    const int every = std::max(1, rows / 5);
    int k = 0;
    for (int r = 0; r < rows; ++r) {
        if (r % every == 0 && scanHooks.progressStep)
            scanHooks.progressStep(++k, 0, 0);
        for (int c = 0; c < columns; ++c) {
            if (!isValid(r, c)) {
                writer.putPoint(c, r, 0.0, 0.0, 0.0, 0, 0.0f);
                continue;
            }
            const float* p = points + 3 * (int64_t(r) * columns + c);
            double q[3];
            for (int i = 0; i < 3; ++i)
                q[i] = matrix[4 * i] * p[0] + matrix[4 * i + 1] * p[1] + matrix[4 * i + 2] * p[2] + matrix[4 * i + 3];
            const uint16_t value = intensityImage       ? getIntensity(c, r)
                                   : lineIntensityImage ? lineIntensityImage[int64_t(r) * columns + c]
                                                        : 0;
            // The range is measured after the transformation, so it fits the stored coordinates:
            // 3, 4, 0 gives 5.
            const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
            writer.putPoint(c, r, q[0], q[1], q[2], int16_t(value), float(length));
        }
    }
    writer.setTransform(headerTransform);
    const bool written = writer.writeFile(name);
    progressEnd();
    if (!written)
        return fail(ScanCannotWrite, name);
    return 1;
}

// A null matrix leaves the points as they are. The step thins out only the box branch; clouds are
// written at full density. A grid without points adds no lines and still ends with ScanWriteOk if
// the stream is good.
int XYZim::writeAsciiPoints(std::ostream& out, const double* matrix, bool useClouds, bool withIntensity, int step)
{
    if (header.XYZImagePresent && points) {
        const uint16_t* source = withIntensity ? intensityImage : nullptr;
        const int w = width();
        auto emit = [&](int r, int c) {
            const int64_t i = int64_t(r) * w + c;
            const float* p = points + 3 * i;
            double q[3] = {p[0], p[1], p[2]};
            if (matrix)
                for (int j = 0; j < 3; ++j)
                    q[j] = matrix[4 * j] * p[0] + matrix[4 * j + 1] * p[1] + matrix[4 * j + 2] * p[2] + matrix[4 * j + 3];
            writeLine(out, q[0], q[1], q[2], source ? source + i : nullptr);
        };
        if (useClouds) {
            int total = 0;
            forEachActiveCloud([&](SubMask& cloud) { total += cloud.regionWidth; });
            progressBegin("Writing ASCII file", total);
            forEachActiveCloud([&](SubMask& cloud) {
                // The sum is taken in 64 bits because row0 plus regionHeight could overflow an
                // int, then cut at the grid's edge. With row0 = -5, a height of 20 and 100 grid
                // rows, rows 0 to 14 are visited.
                const int r1 = int(std::min<int64_t>(int64_t(cloud.row0) + cloud.regionHeight, height()));
                const int c1 = int(std::min<int64_t>(int64_t(cloud.column0) + cloud.regionWidth, w));
                for (int r = std::max(0, cloud.row0); r < r1; ++r) {
                    progressStep();
                    for (int c = std::max(0, cloud.column0); c < c1; ++c)
                        if (cloud.testPixel(r, c))
                            emit(r, c);
                }
            });
            progressEnd(true);
        } else {
            int c0, r0, c1, r1;
            getFirstPartialBox(c0, r0, c1, r1);
            // A step of 0 would keep the loops below from advancing.
            step = std::max(1, step);
            for (int r = std::max(0, r0); r < std::min(r1, height()); r += step)
                for (int c = std::max(0, c0); c < std::min(c1, w); c += step)
                    if (isValid(r, c))
                        emit(r, c);
        }
    }
    // A stream that refused the lines is a failed export, not a written one.
    if (!out)
        return fail(ScanCannotWrite);
    status = ScanWriteOk;
    return ScanWriteOk;
}

// Returns -1 when the first question is refused, ScanFileExists when overwriting is refused, and
// ScanWriteOk only after the file has been committed.
int XYZim::exportAscii(const std::string& name, bool withIntensity, int step)
{
    if (name.find(".asc") == std::string::npos)
        return fail(5);
    const int active = countActiveClouds();
    const char* question = active > 0 ? "There Are Active Clouds\nThese will be exported as ascii"
                                      : "There Are No Active Clouds\nThe Whole Image/ any partial area selected "
                                        "will be exported as ascii";
    // Without a message hook the answer counts as yes.
    if (!(pointGridMessageHook() ? pointGridMessageHook()(question, 3) : 1))
        return -1;
    if (fileExists(name) && !ask(ScanFileExists, overwriteQuestion))
        return ScanFileExists;
    ReplaceFile file(name, true);
    if (!file.isOpen())
        return fail(ScanCannotWrite, name);
    std::ostream& out = file.out();
    if (header.XYZImagePresent && points) {
        // Grids of a single row or column keep their intensities in lineIntensityImage, hence the
        // fallback. With neither array the lines carry coordinates only.
        const uint16_t* source = !withIntensity ? nullptr : intensityImage ? intensityImage
                                                                           : lineIntensityImage;
        const int w = width();
        if (active > 0) {
            int total = 0;
            forEachActiveCloud([&](SubMask& cloud) { total += cloud.regionWidth; });
            progressBegin("Saving " + name, total);
            forEachActiveCloud([&](SubMask& cloud) {
                const int r1 = int(std::min<int64_t>(int64_t(cloud.row0) + cloud.regionHeight, height()));
                const int c1 = int(std::min<int64_t>(int64_t(cloud.column0) + cloud.regionWidth, w));
                for (int r = std::max(0, cloud.row0); r < r1; ++r) {
                    progressStep();
                    for (int c = std::max(0, cloud.column0); c < c1; ++c)
                        if (cloud.testPixel(r, c)) {
                            const int64_t i = int64_t(r) * w + c;
                            const float* p = points + 3 * i;
                            writeLine(out, p[0], p[1], p[2], source ? source + i : nullptr);
                        }
                }
            });
            progressEnd(true);
        } else {
            int c0, r0, c1, r1;
            getFirstPartialBox(c0, r0, c1, r1);
            step = std::max(1, step);
            for (int r = std::max(0, r0); r < std::min(r1, height()); r += step)
                for (int c = std::max(0, c0); c < std::min(c1, w); c += step)
                    if (isValid(r, c)) {
                        const int64_t i = int64_t(r) * w + c;
                        const float* p = points + 3 * i;
                        writeLine(out, p[0], p[1], p[2], source ? source + i : nullptr);
                    }
        }
    }
    if (!file.commit())
        return fail(ScanCannotWrite, name);
    status = ScanWriteOk;
    return ScanWriteOk;
}
