// Point grids read from foreign point files: binary points records, ASCII
// scans and PTX scans. Every reader fills a one-row grid with the Cartesian
// points and a per-point intensity list.

#include "scan/images/XYZim.h"

#include "PointTextParsing.h"
#include "scan/support/ScanHooks.h"
#include "scan/support/ScanStatusCode.h"

#include "core/NativeFile.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

constexpr const char* textGridTitle = "(XYZim created from an ascii file.)";
constexpr int ptxCheckedCount = 16 * 1024 * 1024;

// The hooks are optional, so each wrapper tests its hook before calling it. Once a reader has
// called progressBeginHook, its failing exits call progressEndHook as well, and a new early return
// has to do the same.
void progressBeginHook(const std::string& text, int steps)
{
    if (scanHooks.progressBegin)
        scanHooks.progressBegin(text.c_str(), steps, 0);
}
void progressStepHook(int step, int added, int absolute)
{
    if (scanHooks.progressStep)
        scanHooks.progressStep(step, added, absolute);
}
void progressEndHook()
{
    if (scanHooks.progressEnd)
        scanHooks.progressEnd();
}

// The hooks count steps in int, so a 64-bit total above 2147483647 is cut to that value instead of
// wrapping.
int clampSteps(int64_t n)
{
    return int(std::min<int64_t>(n, std::numeric_limits<int>::max()));
}

// The running intensity statistics of the points and ASCII readers.
struct IntensityStatistics {
    // A squared 16-bit value stays below 2^32, so the 64-bit sum has room for about four billion
    // values.
    uint64_t sum = 0;
    uint64_t sumOfSquares = 0;
    int64_t count = 0;
    int32_t upper = 0;
    int32_t lower = 16384;

    void add(uint16_t v)
    {
        sum += v;
        sumOfSquares += uint64_t(v) * v;
        ++count;
        if (v > upper)
            upper = v;
        if (v < lower)
            lower = v;
    }

    // Cuts the limits to mean - 2 sd and mean + 3 sd where that narrows them.
    void trim()
    {
        // The variance below divides by count - 1, so a single value or none leaves the limits as
        // they are.
        if (count <= 1)
            return;
        const double k = double(count);
        const double mean = double(sum) / k;
        // Sample variance from the running sums, which saves a second pass over the points.
        // Ninety-nine values of 100 and one of 1100 give mean 110, spread 990000 / 99 = 10000 and
        // sd 100. The upper limit then drops from 1100 to 410, while the lower stays at 100
        // because mean - 2 sd is -90.
        const double spread = (double(sumOfSquares) - double(sum) * double(sum) / k) / (k - 1.0);
        // Rounding can push the spread of nearly equal values slightly below zero, and sqrt would
        // then return NaN.
        const double sd = std::sqrt(std::max(spread, 0.0));
        if (mean - 2.0 * sd > lower)
            lower = int32_t(mean - 2.0 * sd);
        if (mean + 3.0 * sd < upper)
            upper = int32_t(mean + 3.0 * sd);
        // Equal values have no spread: if all are 500, both limits are 500, and the pair is
        // replaced by 0 and 1 to keep the range from being empty.
        if (upper <= lower) {
            upper = 1;
            lower = 0;
        }
        upper = std::min(upper, 65535);
        lower = std::max(lower, 0);
    }
};

bool isNumberStart(char c)
{
    // strchr also matches the NUL that ends its search string, so a NUL byte has to be excluded
    // separately. A letter e inside a word does count as a start.
    return std::strchr("+-eE0123456789.", c) != nullptr && c != '\0';
}

const char* findNumberStart(const char* p, const char* end)
{
    while (p < end && !isNumberStart(*p))
        ++p;
    return p < end ? p : nullptr;
}

// strtoul in base 10 from the first digit: saturates as the C library does.
uint64_t parseUnsigned(const char* p, const char* end)
{
    uint64_t v = 0;
    bool overflow = false;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        const uint64_t digit = uint64_t(*p - '0');
        // The test comes before the multiplication, so v itself cannot wrap. Once set, the flag
        // stays set whatever digits follow.
        if (v > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            overflow = true;
        else
            v = v * 10 + digit;
    }
    return overflow ? std::numeric_limits<uint64_t>::max() : v;
}

// An intensity fraction scaled to the 16-bit store; values beyond int32
// saturate instead of overflowing.
uint16_t ptxIntensity(double fraction)
{
    // A fraction of 0.5 becomes 16000 and 1.0 becomes 32000. NaN is the one value that differs
    // from itself, and it gives 0.
    const double scaled = fraction * 32000.0;
    if (!(scaled == scaled))
        return 0;
    // The clamp must precede the cast, because converting a double outside the int32 range is
    // undefined. The last cast keeps the low 16 bits: 3.0 scales to 96000 and is stored as 30464.
    const double t = std::trunc(std::clamp(scaled, -2147483648.0, 2147483647.0));
    return uint16_t(int32_t(t));
}

// The memory is uninitialised and belongs to malloc, so it must be released with std::free. At
// least one element is requested because malloc may answer null for zero bytes, which the readers
// would take for a failure.
template <class T> T* allocateValues(int64_t n)
{
    const size_t count = size_t(std::max<int64_t>(n, 1));
    if (uint64_t(count) > SIZE_MAX / sizeof(T))
        return nullptr;
    return static_cast<T*>(std::malloc(count * sizeof(T)));
}

}  // namespace

// One ASCII line piece: x, y, z and an optional intensity. False when the
// piece holds fewer than three numbers.
bool parseAsciiPiece(const char* text, size_t length, double xyz[3], bool& hasIntensity, uint16_t& intensity)
{
    // The C library sees the piece as a string: it ends at a NUL byte.
    const void* nul = std::memchr(text, '\0', length);
    const char* end = nul ? static_cast<const char*>(nul) : text + length;
    const char* p = text;
    // Each search starts where the previous number ended, so other text between numbers is passed
    // over. When false is returned, xyz may already hold one or two values.
    for (int k = 0; k < 3; ++k) {
        p = findNumberStart(p, end);
        if (!p)
            return false;
        const char* next;
        xyz[k] = parseDouble(p, end, next);
        p = next;
    }
    hasIntensity = false;
    // Only a digit starts the intensity and the first non-digit ends it, so -5 reads as 5 and 12.7
    // as 12.
    while (p < end && !(*p >= '0' && *p <= '9'))
        ++p;
    if (p < end) {
        // The low 16 bits are kept: 70000 becomes 4464, and a number that saturated becomes 65535.
        intensity = uint16_t(parseUnsigned(p, end) & 0xFFFF);
        hasIntensity = true;
    }
    return true;
}

// One PTX point line: tokens split on blanks and commas. False for fewer
// than four tokens.
bool parsePtxLine(const char* text, size_t length, double values[4])
{
    const char* p = text;
    const char* end = text + length;
    int found = 0;
    while (found < 4) {
        // A run of blanks and commas counts as one separator, so an empty field between two commas
        // yields no token. Tabs do not separate, and anything after the fourth token is ignored.
        while (p < end && (*p == ' ' || *p == ','))
            ++p;
        if (p >= end)
            break;
        const char* start = p;
        while (p < end && *p != ' ' && *p != ',')
            ++p;
        values[found++] = parseToken(std::string_view(start, size_t(p - start)));
    }
    return found == 4;
}

// Describes the grid as n by rows points with no pose or field of view, stamped with the current
// local time. The readers call it after adoptTextPoints, with the number of points they really
// hold.
void XYZim::initTextGrid(int n, int rows, int precision)
{
    header.byteOrder = 0;
    header.XYZimVersionNumber = 3;
    std::memset(header.TitleString, 0, sizeof header.TitleString);
    // The copy stops one byte short of the zeroed field, so the title always ends in a NUL.
    std::strncpy(header.TitleString, textGridTitle, sizeof header.TitleString - 1);
    header.SizeXY[0] = n;
    header.SizeXY[1] = rows;
    header.H_FOV = 0;
    header.V_FOV = 0;
    header.scannerAxis[0] = 0;
    header.scannerAxis[1] = 0;
    header.scannerAxis[2] = 1;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    header.imageCaptureTime[0] = 0;
    header.imageCaptureTime[1] = local.tm_sec;
    header.imageCaptureTime[2] = local.tm_min;
    header.imageCaptureTime[3] = local.tm_hour;
    header.imageCaptureDate[0] = local.tm_mday;
    // The C library counts months from 0 and years from 1900, hence the two additions.
    header.imageCaptureDate[1] = local.tm_mon + 1;
    header.imageCaptureDate[2] = local.tm_year + 1900;
    header.positionValid = 0;
    for (int k = 0; k < 3; ++k)
        header.ScannerPosition[k] = header.ScannerOrientation[k] = 0;
    header.IntensityImagePresent = 0;
    header.RangeImagePresent = 0;
    header.XYZImagePresent = 1;
    header.Precision = precision == 1 ? 1 : 0;
    header.numberOfBits = 0;
    header.ambiguityInterval = 0;
    header.standOffRange = 0;

    // The old masks have the size of the previous grid, so they are dropped and rebuilt as n by
    // rows with every element set to 1. Both new masks take their name from the title, which must
    // be filled in by now.
    masks.freeNodes(1);
    drawMask.release();
    masks.addTail(new ImageMask(header.TitleString, DeletionMask, n, rows, true, true));
    masks.tail->element->setAll(1);
    drawMask.init(header.TitleString, DrawMask, n, rows, true, true);
    drawMask.setAll(1);
    setWindow(0, 0, n, rows);
    syncMaskList();
}

Vector XYZim::getCentroid() const
{
    // Sums width() points from the start of the array, enough for the one-row grids built here.
    // The masks are not consulted, and an empty grid gives a default Vector instead of a division
    // by zero.
    const int n = width();
    if (n <= 0 || !points)
        return Vector();
    double sx = 0, sy = 0, sz = 0;
    for (int64_t i = 0; i < n; ++i) {
        sx += points[3 * i];
        sy += points[3 * i + 1];
        sz += points[3 * i + 2];
    }
    return Vector(sx / n, sy / n, sz / n);
}

// Puts freshly read arrays in place of the grid's data; the arrays become
// the grid's.
void XYZim::adoptTextPoints(float* xyz, uint16_t* intensities)
{
    // The old data must go first, since the next two lines overwrite the pointers to it. Callers
    // must not free the passed arrays afterwards through their own pointers.
    releaseData();
    points = xyz;
    lineIntensityImage = intensities;
}

int XYZim::readPointRecords(const std::string& path)
{
    QFile file;
    if (!openNativeFile(file, path, QIODevice::ReadOnly))
        return fail(14, path);
    progressBeginHook("Reading " + path, 10000);
    progressStepHook(0, 0, 0);
    progressStepHook(1, 0, 0);
    // A record takes 20 bytes and a partial one at the end is dropped: 45 bytes give 2 records.
    // The count is then held to the int32 range, because the grid stores its size in 32 bits.
    const int64_t n = std::max<int64_t>(file.size(), 0) / 20;
    if (n > std::numeric_limits<int32_t>::max()) {
        progressEndHook();
        return fail(ScanReadError, path);
    }
    progressStepHook(1, clampSteps(n + 2), 1);

    float* xyz = allocateValues<float>(n * 3);
    uint16_t* intensities = allocateValues<uint16_t>(n);
    if (!xyz || !intensities) {
        std::free(xyz);
        std::free(intensities);
        progressEndHook();
        return fail(ScanReadError, path);
    }
    IntensityStatistics stats;
    int64_t kept = 0;
    // Steps 0 and 1 have been reported already, which is also why the announced total is n + 2.
    int64_t counter = 2;
    std::vector<char> chunk(size_t(20) * 65536);
    int64_t left = n;
    while (left > 0) {
        const int64_t batch = std::min<int64_t>(left, 65536);
        const qint64 want = qint64(batch * 20);
        qint64 got = 0;
        // A read may deliver fewer bytes than asked for, so it is repeated until the batch is full
        // or nothing more comes.
        while (got < want) {
            const qint64 r = file.read(chunk.data() + got, want - got);
            if (r <= 0)
                break;
            got += r;
        }
        const int64_t records = got / 20;
        for (int64_t i = 0; i < records; ++i, ++counter) {
            if (counter % 100 == 0)
                progressStepHook(int(counter), 0, 0);
            const unsigned char* record = reinterpret_cast<const unsigned char*>(chunk.data()) + i * 20;
            float p[3];
            for (int k = 0; k < 3; ++k) {
                // Building the word by shifts reads the little-endian floats correctly on any
                // host. Bytes 12 to 15 of the record are not used, and the intensity comes from
                // bytes 16 and 17.
                const uint32_t bits = uint32_t(record[4 * k]) | uint32_t(record[4 * k + 1]) << 8 | uint32_t(record[4 * k + 2]) << 16 | uint32_t(record[4 * k + 3]) << 24;
                std::memcpy(&p[k], &bits, 4);
            }
            const uint32_t raw = uint32_t(record[16]) | uint32_t(record[17]) << 8;
            // A point with any coordinate exactly zero is dropped, and later points close the gap.
            // So kept can end below n, and the grid is sized by kept.
            if (p[0] == 0.0f || p[1] == 0.0f || p[2] == 0.0f)
                continue;
            std::memcpy(xyz + 3 * kept, p, 12);
            const uint16_t v = uint16_t(raw & 0xFFFF);
            intensities[kept++] = v;
            stats.add(v);
        }
        left -= batch;
        // The file ended before the size measured at the start; the points read so far are kept.
        if (records < batch)
            break;
    }
    stats.trim();
    adoptTextPoints(xyz, intensities);
    lineImageMax = stats.upper;
    lineImageMin = stats.lower;
    initTextGrid(int(kept), 1, 0);
    if (kept > 0) {
        intensityMax = lineImageMax;
        intensityMin = lineImageMin;
        displayImage = nullptr;
    } else {
        // Without points there is no intensity list to offer. The array came from malloc and has
        // been the grid's since adoptTextPoints, so it is freed through the member.
        std::free(lineIntensityImage);
        lineIntensityImage = nullptr;
    }
    file.close();
    setName(path);
    status = 0;
    progressEndHook();
    return 15;
}

int XYZim::readAsciiPoints(const std::string& path, double scale)
{
    QFile file;
    if (!openNativeFile(file, path, QIODevice::ReadOnly))
        return fail(14, path);
    progressBeginHook("Reading " + path, 10000);
    progressStepHook(0, 0, 0);
    progressStepHook(1, 0, 0);
    BufferedReader reader(file);
    const char* text;
    size_t length;
    int64_t pieces = 0;
    // The first pass only counts pieces, to size the arrays. Pieces that do not parse as points
    // are counted too, so the total is an upper bound on what the second pass stores.
    while (reader.nextPiece(text, length))
        ++pieces;
    if (pieces > std::numeric_limits<int32_t>::max() || !reader.rewind()) {
        progressEndHook();
        return fail(ScanReadError, path);
    }
    progressStepHook(1, clampSteps(pieces + 2), 1);

    float* xyz = allocateValues<float>(pieces * 3);
    uint16_t* intensities = allocateValues<uint16_t>(pieces);
    if (!xyz || !intensities) {
        std::free(xyz);
        std::free(intensities);
        progressEndHook();
        return fail(ScanReadError, path);
    }
    // Points without an intensity of their own read as 0.
    std::memset(intensities, 0, size_t(std::max<int64_t>(pieces, 1)) * sizeof(uint16_t));
    IntensityStatistics stats;
    int64_t stored = 0;
    int64_t counter = 2;
    for (int64_t k = 0; k < pieces && reader.nextPiece(text, length); ++k, ++counter) {
        if (counter % 100 == 0)
            progressStepHook(int(counter), 0, 0);
        double p[3];
        bool hasIntensity = false;
        uint16_t v = 0;
        if (!parseAsciiPiece(text, length, p, hasIntensity, v))
            continue;
        // Only intensities present in the file enter the statistics, so the zeros filled in for
        // other points do not pull the limits down.
        if (hasIntensity) {
            intensities[stored] = v;
            stats.add(v);
        }
        // Scaling is done in double and narrowed once at the end.
        xyz[3 * stored] = float(p[0] * scale);
        xyz[3 * stored + 1] = float(p[1] * scale);
        xyz[3 * stored + 2] = float(p[2] * scale);
        ++stored;
    }
    stats.trim();
    adoptTextPoints(xyz, intensities);
    lineImageMax = stats.upper;
    lineImageMin = stats.lower;
    initTextGrid(int(stored), 1, 0);
    // The test is on intensities, not points: one point with an intensity keeps the whole list,
    // and a file with none drops it.
    if (stats.count > 0) {
        intensityMax = lineImageMax;
        intensityMin = lineImageMin;
        displayImage = nullptr;
    } else {
        std::free(lineIntensityImage);
        lineIntensityImage = nullptr;
    }
    file.close();
    setName(path);
    status = 0;
    progressEndHook();
    return 15;
}

int XYZim::readPtxFile(const std::string& path)
{
    QFile file;
    if (!openNativeFile(file, path, QIODevice::ReadOnly))
        return fail(14, path);
    BufferedReader reader(file);
    const char* text;
    size_t length;
    int64_t dimensions[2] = {-1, -1};
    for (int64_t& d : dimensions) {
        if (!reader.nextWord(text, length))
            break;
        int64_t v = 0;
        const auto result = std::from_chars(text, text + length, v);
        // The whole word must be a number; for 12x the dimension stays -1 and the file is refused
        // below.
        if (result.ec == std::errc() && result.ptr == text + length)
            d = v;
    }
    // Both counts must read and be non-negative; a large point count must
    // be backed by the file (each point needs at least one byte), so that a
    // damaged header cannot make us allocate gigabytes for nothing.
    const bool readable = dimensions[0] >= 0 && dimensions[1] >= 0 && (dimensions[0] == 0 || dimensions[1] <= std::numeric_limits<int32_t>::max() / dimensions[0]);
    const int64_t n = readable ? dimensions[0] * dimensions[1] : -1;
    if (!readable || (n > ptxCheckedCount && n > reader.bytesLeft()))
        return fail(ScanLengthMismatch, path);
    progressBeginHook("Reading " + path, clampSteps(n));
    progressStepHook(0, 0, 0);

    float* xyz = allocateValues<float>(n * 3);
    uint16_t* intensities = allocateValues<uint16_t>(n);
    if (!xyz || !intensities) {
        std::free(xyz);
        std::free(intensities);
        file.close();
        progressEndHook();
        return fail(ScanReadError, path);
    }
    double transform[16] = {};
    // The first 12 words are read and discarded, the next 16 form the transform. A word that is
    // not there counts as 0.
    for (int k = 0; k < 12 + 16; ++k) {
        double v = 0;
        if (reader.nextWord(text, length))
            v = parseToken(std::string_view(text, length));
        if (k >= 12)
            transform[k - 12] = v;
    }
    // The last transform word leaves the reader in the middle of its line; the rest must go, or it
    // would be taken for the first point.
    reader.skipLine();
    int32_t upper = 0, lower = 64000;
    // Line k of the transform is column k of the matrix.
    const double* t = transform;
    for (int64_t i = 0; i < n; ++i) {
        if (i % 100 == 0)
            progressStepHook(int(i), 0, 0);
        double v[4];
        // After the end of the file the remaining points take the placeholder branch below, so all
        // n entries are filled.
        if (!reader.nextLine(text, length))
            length = 0;
        float* out = xyz + 3 * i;
        if (length > 0 && parsePtxLine(text, length, v)) {
            // Words 12 to 14 are the translation. With an identity rotation and 10 20 30 there,
            // the point 1 2 3 becomes 11 22 33.
            out[0] = float(t[0] * v[0] + t[4] * v[1] + t[8] * v[2] + t[12]);
            out[1] = float(t[1] * v[0] + t[5] * v[1] + t[9] * v[2] + t[13]);
            out[2] = float(t[2] * v[0] + t[6] * v[1] + t[10] * v[2] + t[14]);
            const uint16_t value = ptxIntensity(v[3]);
            intensities[i] = value;
            if (value > upper)
                upper = value;
            if (value < lower)
                lower = value;
        } else {
            // Unreadable lines keep their place, so point i always belongs to line i. They get the
            // origin and the intensity of a 0.5 fraction, and do not affect the limits.
            out[0] = out[1] = out[2] = 0.0f;
            intensities[i] = 16000;
        }
    }
    progressEndHook();
    adoptTextPoints(xyz, intensities);
    lineImageMax = upper;
    lineImageMin = lower;
    initTextGrid(int(n), 1, 0);
    file.close();
    setName(path);
    status = 0;
    return 15;
}
