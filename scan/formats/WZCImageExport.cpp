/*
 * Exports a scan image as ASCII text, as a simple-scan grid and as PTX text. The export functions
 * deal with the target file, error messages and, except for PTX, questions to the user, then hand
 * a row-major 4x4 matrix to a writer that walks the pixels. Text goes into the stream of a
 * ReplaceFile and counts as exported only once commit() succeeds, while the simple-scan grid is
 * built in memory and written by name. Progress goes through optional scanHooks callbacks, and a
 * writer ends it only if its own begin call returned 0.
 */
#include "scan/images/WZCImage.h"

#include "core/ReplaceFile.h"
#include "scan/support/ScanStatusCode.h"
#include "scan/support/ScanUtilities.h"

#include "scanexchange/SimpleScan.h"

#include "core/PlaneLineGeometry.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <future>
#include <vector>
#include <iomanip>
#include <iostream>
#include <ostream>
#include <string>

namespace {

const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Fixed notation with a given number of decimals, as a text stream in
// fixed mode writes it, without the stream's per-number cost.
class FixedWriter {
public:
    // The stream is held by reference and must outlive the writer.
    explicit FixedWriter(std::ostream& out) : out(out) { buffer.reserve(1 << 20); }
    // Text still buffered reaches the stream here, so a writer that goes out of scope needs no
    // explicit flush.
    ~FixedWriter() { flush(); }
    void number(double v, int decimals)
    {
        // 64 characters leave room for a sign, 56 integer digits, the point and six decimals, the
        // largest precision used here. to_chars adds no terminating null, so the length comes from
        // result.ptr.
        char text[64];
        const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
        buffer.append(text, result.ptr);
    }
    void text(const char* s) { buffer.append(s); }
    void character(char c) { buffer.push_back(c); }
    void unsignedNumber(unsigned v)
    {
        char text[16];
        const auto result = std::to_chars(text, text + sizeof text, v);
        buffer.append(text, result.ptr);
    }
    void maybeFlush()
    {
        // Flushing starts above 1048320 bytes, 256 short of the reserved megabyte, which leaves
        // room for a further line before the string has to grow.
        if (buffer.size() > (1u << 20) - 256)
            flush();
    }
    void flush()
    {
        if (!buffer.empty())
            out.write(buffer.data(), std::streamsize(buffer.size()));
        buffer.clear();
    }

private:
    std::ostream& out;
    std::string buffer;
};

// Returns true when the path is free or the answer is nonzero; a zero answer makes the callers
// return ScanFileExists without opening the target.
bool askOverwrite(WZCImage& image, const std::string& path)
{
    if (!fileExists(path))
        return true;
    image.lastStatus = ScanFileExists;
    return image.tell("A file with this name already exists\nDo you wish to overwrite existing file?",
                      ScanMessageQuestionThreeWay) != 0;
}

void reportUnwritable(WZCImage& image, const std::string& path)
{
    image.lastStatus = ScanCannotWrite;
    image.tell(formatScanStatus(ScanCannotWrite, baseName(path.c_str())), ScanMessageInformation);
}

}  // namespace

// ---- ASCII --------------------------------------------------------------------------------

int WZCImage::exportAscii(const std::string& path, int writerOption)
{
    // The same count words the question and selects cloud output in writeAsciiPoints, so what the
    // user confirms and what is written agree.
    const int active = countActiveClouds();
    const char* question = active > 0
                               ? "There Are Active Clouds\nThese will be exported as ascii"
                               : "There Are No Active Clouds\nThe Whole Image/ any partial area selected will be "
                                 "exported as ascii";
    if (tell(question, ScanMessageQuestionThreeWay) == 0)
        return -1;
    if (!askOverwrite(*this, path))
        return ScanFileExists;
    ReplaceFile file(path, true);
    if (!file.isOpen()) {
        reportUnwritable(*this, path);
        return ScanCannotWrite;
    }
    writeAsciiPoints(file.out(), identity, active, writerOption);
    if (!file.commit()) {
        reportUnwritable(*this, path);
        return ScanCannotWrite;
    }
    return 1;
}

// The first source that applies wins: active clouds, then partial boxes, then the whole grid.
// Boxes are therefore ignored while a cloud is active. writerOption reaches only the first two;
// the whole grid is written with intensities whatever its value.
int WZCImage::writeAsciiPoints(std::ostream& out, const double* m, int activeClouds, int writerOption)
{
    out << std::fixed << std::setprecision(4);
    if (activeClouds) {
        for (Node<SubMask>* n = clouds.head; n; n = n->next)
            if (n->element->isActive())
                n->element->writeAscii(out, m, writerOption != 0);
        return 1;
    }
    if (partialBoxes.length() > 0) {
        for (Node<PartialBox>* n = partialBoxes.head; n; n = n->next) {
            std::cout << "WZC " << getName() << std::endl;
            // A box without a matching grid adds no lines, and the loop goes on with the next one.
            if (const CartImage* grid = findGridOfBox(n->element))
                grid->saveAscii(out, m, writerOption != 0);
        }
        return 1;
    }
    const int w = getSizeX(), h = getSizeY();
    bool owns = false;
    if (scanHooks.progressBegin)
        owns = scanHooks.progressBegin("Writing ASCII file", 10, 0) == 0;
    if (scanHooks.progressStep)
        scanHooks.progressStep(0, h, 1);
    FixedWriter writer(out);
    for (int y = 0; y < h; ++y) {
        if (scanHooks.progressStep)
            scanHooks.progressStep(y + 1, h, 0);
        for (int x = 0; x < w; ++x) {
            // Mind the argument order: isValid takes the row first, getPoint and getIntensity take
            // the column first.
            if (!isValid(y, x))
                continue;
            float p[3] = {0, 0, 0};
            getPoint(x, y, p);
            // The upper three matrix rows are applied with the translation in m[3], m[7] and
            // m[11]. An identity matrix with m[3] = 10 turns the point 1, 2, 3 into "11.0000
            // 2.0000 3.0000".
            const double tx = m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3];
            const double ty = m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7];
            const double tz = m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11];
            writer.number(tx, 4);
            writer.character(' ');
            writer.number(ty, 4);
            writer.character(' ');
            writer.number(tz, 4);
            writer.character(' ');
            writer.unsignedNumber(getIntensity(x, y));
            writer.character('\n');
            writer.maybeFlush();
        }
    }
    writer.flush();
    if (owns && scanHooks.progressEnd)
        scanHooks.progressEnd();
    return 1;
}

// ---- simple-scan grid -------------------------------------------------------------------------

int WZCImage::exportSimpleScan(const std::string& path)
{
    if (!askOverwrite(*this, path))
        return ScanFileExists;
    if (writeSimpleScanPoints(path, identity) != 1) {
        reportUnwritable(*this, path);
        return ScanCannotWrite;
    }
    return 1;
}

// The matrix m moves the points only; the header transform is built from the scanner's orientation
// and position, whatever m is.
int WZCImage::writeSimpleScanPoints(const std::string& path, const double* m)
{
    const int W = getSizeX(), H = getSizeY();
    bool owns = false;
    if (scanHooks.progressBegin)
        owns = scanHooks.progressBegin("Writing SimpleScan file", 10, 0) == 0;
    SimpleScan grid(W, H, true);
    grid.setByteScale(0.1f);
    double pose[16];
    transformFromRotvec(getScannerOrientation(), getScannerPosition(), pose);
    // Steps come after each fifth of the rows: H = 100 gives 20, so rows 19, 39 and so on report 1
    // to 5. Below five rows the quotient would be 0 and the modulo a division by zero, hence the
    // 1.
    const int every = H < 5 ? 1 : H / 5;
    for (int y = 0; y < H; ++y) {
        if ((y + 1) % every == 0 && scanHooks.progressStep)
            scanHooks.progressStep((y + 1) / every, 5, 0);
        for (int x = 0; x < W; ++x) {
            if (isValid(y, x)) {
                float p[3] = {0, 0, 0};
                getPoint(x, y, p);
                const double tx = m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3];
                const double ty = m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7];
                const double tz = m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11];
                grid.putPoint(x, y, tx, ty, tz, int16_t(getIntensity(x, y)), float(getRange(x, y)));
            } else {
                // The grid has a place for each pixel, so an invalid one is stored as zeros
                // instead of being skipped. XYZim::readSimpleScanFile masks out such all-zero
                // points.
                grid.putPoint(x, y, 0.0, 0.0, 0.0, 0, 0.0f);
            }
        }
    }
    grid.setTransform(pose);
    const bool written = grid.writeFile(path);
    if (owns && scanHooks.progressEnd)
        scanHooks.progressEnd();
    return written ? 1 : 0;
}

// ---- PTX --------------------------------------------------------------------------------------

namespace {

// One pixel as the PTX writer needs it.
struct PtxSample {
    float point[3];
    // Set only for a valid sample. The buffers are reused between blocks, so otherwise it may hold
    // a value from an earlier block.
    float intensity;
    uint8_t valid;
};

// Runs on the second thread and works only on its arguments; the caller must leave samples and
// text alone until the future has been collected.
void formatPtxSamples(const std::vector<PtxSample>& samples, size_t count, const char* invalidLine,
                      std::string& text)
{
    text.clear();
    char number[64];
    auto put = [&](double v) {
        const auto r = std::to_chars(number, number + sizeof number, v, std::chars_format::fixed, 6);
        text.append(number, r.ptr);
    };
    for (size_t i = 0; i < count; ++i) {
        const PtxSample& s = samples[i];
        // An invalid pixel still takes one line, which keeps the line count equal to columns times
        // rows as announced in the header.
        if (!s.valid) {
            text.append(invalidLine);
            continue;
        }
        put(s.point[0]);
        text.push_back(' ');
        put(s.point[1]);
        text.push_back(' ');
        put(s.point[2]);
        text.push_back(' ');
        put(s.intensity);
        text.push_back('\n');
    }
}

}  // namespace

// The scan's pixels are read on this thread only (the line images and the
// projection hooks are not shared safely); the text of one block of
// columns is formatted on a second thread while the next block is read.
void WZCImage::writePtxColumns(std::ostream& out, int firstColumn, int columns, int firstRow, int rows, int b,
                               const char* invalidLine, int progressBase, int progressTotal, int progressEvery)
{
    if (columns <= 0 || rows <= 0)
        return;
    // Whole columns of up to 262144 samples in total, but at least one column: 1000 rows give
    // blocks of 262 columns.
    const int block = std::max(1, (1 << 18) / rows);
    std::vector<PtxSample> samples[2];
    std::string text[2];
    // Declared after the buffers, the future is destroyed before them. The destructor of a
    // std::async future waits for its task, so the buffers outlive the thread even when an
    // exception leaves the loop.
    std::future<void> formatting;
    size_t counts[2] = {0, 0};
    int pending = -1;
    int buffer = 0;
    for (int j0 = 0; j0 < columns; j0 += block, buffer ^= 1) {
        const int j1 = std::min(columns, j0 + block);
        std::vector<PtxSample>& s = samples[buffer];
        // This buffer is free again: its last formatting job was collected in the previous round,
        // before the other buffer was handed over.
        s.resize(size_t(j1 - j0) * size_t(rows));
        size_t n = 0;
        for (int j = j0; j < j1; ++j) {
            if (scanHooks.progressStep && progressEvery > 0 && j % progressEvery == 0)
                scanHooks.progressStep(progressBase + j / progressEvery, progressTotal, 0);
            // Columns and rows count in steps of b pixels: with b = 2 and firstColumn = 10, j = 3
            // reads pixel column 26.
            const int c = b * (firstColumn + j);
            for (int k = 0; k < rows; ++k) {
                const int r = b * (firstRow + k);
                PtxSample& sample = s[n++];
                sample.point[0] = sample.point[1] = sample.point[2] = 0.0f;
                sample.valid = (isValid(r, c) && getPoint(c, r, sample.point)) ? 1 : 0;
                if (sample.valid) {
                    // An intensity of 32000 maps to 1.0, so 16000 gives 0.5, and 40000 would give
                    // 1.25 and is capped at 1.0.
                    const double intensity = getIntensity(c, r) / 32000.0;
                    sample.intensity = float(intensity > 1.0 ? 1.0 : intensity);
                }
            }
        }
        counts[buffer] = n;
        // Collecting the earlier block before starting the next keeps one job in flight and the
        // text in column order. get() also rethrows an exception from the formatter.
        if (pending >= 0) {
            formatting.get();
            out.write(text[pending].data(), std::streamsize(text[pending].size()));
        }
        formatting = std::async(std::launch::async, formatPtxSamples, std::cref(samples[buffer]), counts[buffer],
                                invalidLine, std::ref(text[buffer]));
        pending = buffer;
    }
    // The last block is still with the thread when the loop ends.
    if (pending >= 0) {
        formatting.get();
        out.write(text[pending].data(), std::streamsize(text[pending].size()));
    }
}

// Writes one header and point list for the whole grid, or one pair per partial box. M goes into
// the headers only; the points are written as getPoint delivers them.
int WZCImage::writePtxFile(std::ostream& out, const double* M, int b)
{
    if (b < 1)
        b = 1;
    // The local FixedWriter flushes when the lambda returns, so the header is in the stream before
    // writePtxColumns writes to it directly.
    auto header = [&](int C, int R) {
        FixedWriter writer(out);
        writer.unsignedNumber(unsigned(C));
        writer.character('\n');
        writer.unsignedNumber(unsigned(R));
        writer.character('\n');
        auto triple = [&](double a, double c, double d, const char* tail) {
            writer.number(a, 6);
            writer.character(' ');
            writer.number(c, 6);
            writer.character(' ');
            writer.number(d, 6);
            writer.text(tail);
            writer.character('\n');
        };
        // M is row-major, but each line here runs down one of its columns: the position, the three
        // axes, then the whole matrix with 0, 0, 0, 1 as the last entries.
        triple(M[3], M[7], M[11], "");
        triple(M[0], M[4], M[8], "");
        triple(M[1], M[5], M[9], "");
        triple(M[2], M[6], M[10], "");
        triple(M[0], M[4], M[8], " 0.000000");
        triple(M[1], M[5], M[9], " 0.000000");
        triple(M[2], M[6], M[10], " 0.000000");
        triple(M[3], M[7], M[11], " 1.000000");
    };

    if (partialBoxes.length() == 0) {
        // The division drops a remainder: 1001 pixels with b = 2 give 500 columns, the last one
        // read from pixel 998.
        const int C = getSizeX() / b, R = getSizeY() / b;
        bool owns = false;
        if (scanHooks.progressBegin)
            owns = scanHooks.progressBegin("Writing PTX file", 20, 0) == 0;
        if (scanHooks.progressStep)
            scanHooks.progressStep(0, 20, 1);
        header(C, R);
        writePtxColumns(out, 0, C, 0, R, b, "0.000000 0.000000 0.000000 0.00000\n", 0, 20, C < 20 ? 1 : C / 20);
        if (owns && scanHooks.progressEnd)
            scanHooks.progressEnd();
        return 1;
    }
    int total = 0;
    bool owns = false;
    for (Node<PartialBox>* n = partialBoxes.head; n; n = n->next) {
        const PartialBox* box = n->element;
        // An inverted box is clamped to zero size and yields a header without points.
        const int C = std::max(0, (box->column1 - box->column0) / b), R = std::max(0, (box->row1 - box->row0) / b);
        total += C;
        if (scanHooks.progressBegin && !owns)
            owns = scanHooks.progressBegin("Writing PTX file", 10, 0) == 0;
        if (scanHooks.progressStep)
            scanHooks.progressStep(0, total, 1);
        header(C, R);
        writePtxColumns(out, box->column0 / b, C, box->row0 / b, R, b, "0.000000 0.000000 0.000000  0.000000\n", 1,
                        total, 1);
    }
    if (owns && scanHooks.progressEnd)
        scanHooks.progressEnd();
    return 1;
}

// Overwrites without asking. A null matrix means identity, and a step below 1 is raised to 1 by
// writePtxFile.
int WZCImage::exportPtx(const std::string& path, const double* matrix, int step)
{
    ReplaceFile file(path, true);
    if (!file.isOpen()) {
        reportUnwritable(*this, path);
        return ScanCannotWrite;
    }
    writePtxFile(file.out(), matrix ? matrix : identity, step);
    if (!file.commit()) {
        reportUnwritable(*this, path);
        return ScanCannotWrite;
    }
    return 1;
}
