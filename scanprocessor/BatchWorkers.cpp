#include "BatchWorkers.h"

#include "core/NativePath.h"
#include "scan/images/WZCImageCore.h"
#include "scan/support/ScanStatusCode.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int64_t MB = int64_t(1) << 20;
// The process's part of a conversion beyond its grids and pictures: its
// threads' stacks, the accumulator's and the save's working lists, the
// stamp's fonts (about 10 MB measured).
constexpr int64_t fixedBytes = 16 * MB;
// A raw scan, over the fixed part: the bubbles' and pictures' working
// buffers, then bytes a sample of its lines (read whole, then decoded into
// the images), as measured.
constexpr int64_t nativeFixedBytes = 8 * MB;
constexpr int64_t rawSampleBytes = 9;
// A converted scan's lines stay packed as in its file, a few unpacked at a
// time, and its save packs them anew: twice its file. Its masks (a bit a
// pixel each) and what its tasks' threads keep with the allocator of
// their working lists and of the bubble's picture (two bytes a pixel) come
// to some 1.3 bytes a pixel measured, counted as the bubble's picture.
constexpr int64_t convertedFileFactor = 2, convertedPixelBytes = 2;
// The picture without a known angular step, as the generator makes it.
constexpr int64_t defaultPictureColumns = 10000, defaultPictureRows = 5000;
// The first columns of a PTX read for its step, and the text at most.
constexpr int64_t sampledColumns = 64;
constexpr int64_t sampledBytes = 32 * MB;
// The rows of a column whose azimuths are compared with the next column's:
// a header may announce billions.
constexpr std::size_t comparedRows = std::size_t(1) << 20;
// The runs of lines, and their text, read over a part to tell the length
// of its lines, and so about where it ends.
constexpr int lineProbes = 16;
constexpr int64_t probeBytes = 64 * 1024;
// More points than the reader takes (it refuses 2^32 and more): a damaged
// header's sizes are counted as this many.
constexpr int64_t mostPoints = int64_t(1) << 33;

// The overlap mask of a converted scan of `width` x `height` pixels (made
// for one of more than 200 both ways), its peak on top of all the scan
// holds by then: the mask itself, a bit a pixel, and the hash grid of the
// directions of the first fifth of the rows over half a turn (about the
// columns of a turn, which a converted scan's width is), 1000003 buckets
// of 16 bytes and an entry of 24 bytes a direction cell met. The row t
// rows below the zenith goes round a circle of about 2 t cells' radius,
// half of it over the half turn: some 8 t cells on the grid, a cell a
// column at most.
int64_t overlapMaskBytes(int64_t width, int64_t height)
{
    if (width <= 200 || height <= 200)
        return 0;
    const int64_t columns = width / 2, rows = height / 5;
    const int64_t crowded = std::min(rows, columns / 8);
    const int64_t cells = 4 * crowded * crowded + columns * (rows - crowded);
    return width * height / 8 + 1000003 * 16 + 24 * cells;
}

int64_t pointCount(const ScanShape& s)
{
    return std::clamp<int64_t>(s.lines * std::max<int64_t>(1, s.pointsPerLine), 1, mostPoints);
}

// What grows with a PTX part's points: the points deferred to a spare
// pixel and those lost, the blocks the reading left with the allocator
// (about 24 bytes a point measured), twice that with colours.
int64_t pointLeftBytes(const ScanShape& s)
{
    return (s.colour ? 60 : 30) * pointCount(s);
}

int64_t fileSize(const std::string& native)
{
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

std::string lowerName(const std::string& path)
{
    std::string name = path.substr(std::min(path.size(), path.find_last_of("\\/") + 1));
    for (char& c : name)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return name;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The numbers of a line, up to `most`, read whatever the locale; how many
// were read before the first that is not one.
int lineNumbers(const std::string& line, double* values, int most)
{
    const char* at = line.data();
    const char* const end = at + line.size();
    int count = 0;
    while (count < most) {
        while (at < end && (*at == ' ' || *at == '\t' || *at == ',' || *at == '\r'))
            ++at;
        if (at < end && *at == '+')
            ++at;
        double v = 0;
        const std::from_chars_result read = std::from_chars(at, end, v);
        if (read.ec != std::errc() || read.ptr == at)
            break;
        values[count++] = v;
        at = read.ptr;
    }
    return count;
}

// The next line's start (a point line's numbers are within it), its bytes
// (with its end) added to `bytes`; the rest of a longer line is skipped,
// within the sampled text, so that a damaged file's endless line is never
// held. False at the end of the file.
bool readLine(std::istream& in, std::string& line, int64_t& bytes)
{
    char start[512];
    in.getline(start, sizeof start);
    const std::streamsize got = in.gcount();
    if (in.bad() || got == 0)
        return false;
    line.assign(start);
    bytes += int64_t(got);
    if (in.fail() && !in.eof()) {
        in.clear();
        in.ignore(std::streamsize(sampledBytes), '\n');
        bytes += int64_t(in.gcount());
    }
    return true;
}

double median(std::vector<double>& values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The peak of reading a PTX's text into the grid: two blocks in turn, each
// with its text, line ends and grid planes, and the colour picture.
int64_t ptxReadingBytes(const ScanShape& s)
{
    const int64_t P = std::max<int64_t>(1, s.pointsPerLine);
    const int64_t blockPoints = std::clamp<int64_t>((int64_t(1) << 20) / P, 1, 100) * P;
    const int64_t perPoint = 2 + 12 + int64_t(sizeof(std::size_t)) + std::max<int64_t>(s.textBytesPerPoint, 16);
    const int64_t picture = s.colour ? 4 * pointCount(s) : 0;
    return 2 * blockPoints * perPoint + picture;
}

// A part's header as the reader takes it: the sizes of its first two
// lines and the transform of its last four.
struct PartHead {
    int64_t lines = 0, pointsPerLine = 0;
    double t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// Reads a part's ten header lines from the stream's position: 1 with its
// sizes, 0 when the file ends within them, -1 when it does not begin with
// two sizes above 0.
int readPartHead(std::istream& in, PartHead& head)
{
    std::string line;
    int64_t bytes = 0;
    bool sizes = true;
    for (int h = 1; h <= 10; ++h) {
        if (!readLine(in, line, bytes))
            return 0;
        double v[4] = {0, 0, 0, 0};
        const int count = lineNumbers(line, v, 4);
        if (h <= 2) {
            if (count < 1 || !(v[0] >= 1 && v[0] <= double(INT32_MAX)))
                sizes = false;
            else
                (h == 1 ? head.lines : head.pointsPerLine) = int64_t(v[0]);
        }
        if (h >= 7 && count > 3)
            std::copy(v, v + 4, head.t + 4 * (h - 7));
    }
    if (!sizes)
        return -1;
    // The reader takes a transform whose translation is its last row as
    // written the other way round; the grid's points are turned by it.
    double* t = head.t;
    if (t[3] == 0 && t[7] == 0 && t[11] == 0 && !(t[12] == 0 && t[13] == 0 && t[14] == 0))
        for (int r = 0; r < 4; ++r)
            for (int c = r + 1; c < 4; ++c)
                std::swap(t[4 * r + c], t[4 * c + r]);
    return 1;
}

// The step, colours and lowest row of a part from the points of its first
// columns, read from the stream's position (just after its header); when
// those hold no return (a scanner that began facing the sky), from the
// columns after them, within the sampled text. Answers the point lines
// read, `bytes` their text.
int64_t samplePart(std::istream& in, const PartHead& head, ScanShape& shape, int64_t& bytes)
{
    const double* t = head.t;
    std::string line;
    // The step between neighbouring columns at the same row, as the
    // generator measures it from the turned points' azimuths; the step
    // between neighbouring rows when no two columns hold points at a row.
    const std::size_t P = std::size_t(shape.pointsPerLine);
    constexpr double none = -10;
    const std::size_t compared = std::min(P, comparedRows);
    std::vector<double> before(compared, none), azimuths(compared, none);
    std::vector<double> across, down;
    // The first and last point of each column that has one (row, angle from
    // the zenith), carried on to the column's ends once the step between
    // rows is known; the rows run down or up the column, as the steps
    // between them tell.
    std::vector<std::pair<double, double>> ends;
    double rowsDown = 0;
    bytes = 0;
    int64_t pointLines = 0;
    bool ended = false;
    for (int64_t column = 0; column < shape.lines && bytes < sampledBytes && !ended; ++column) {
        if (column >= sampledColumns && !(across.empty() && down.empty()))
            break;
        double zenithAbove = none;
        int64_t firstOfColumn = -1;
        for (std::size_t row = 0; row < P && bytes < sampledBytes; ++row) {
            if (!readLine(in, line, bytes)) {
                ended = true;
                break;
            }
            ++pointLines;
            double v[7] = {0, 0, 0, 0, 0, 0, 0};
            const int count = lineNumbers(line, v, 7);
            if (count > 6 && !(v[4] == v[5] && v[5] == v[6]))
                shape.colour = true;
            if (row < compared)
                azimuths[row] = none;
            const double x = t[0] * v[0] + t[1] * v[1] + t[2] * v[2];
            const double y = t[4] * v[0] + t[5] * v[1] + t[6] * v[2];
            const double z = t[8] * v[0] + t[9] * v[1] + t[10] * v[2];
            const double d = std::sqrt(x * x + y * y + z * z);
            if (count < 3 || !(d > 0.3) || !(std::hypot(x, y) > 0.01)) {
                zenithAbove = none;
                continue;
            }
            const double azimuth = std::atan2(y, x);
            const double zenith = std::acos(std::clamp(z / d, -1.0, 1.0));
            if (zenithAbove != none && zenith != zenithAbove) {
                down.push_back(std::abs(zenith - zenithAbove));
                rowsDown += zenith - zenithAbove;
            }
            zenithAbove = zenith;
            if (firstOfColumn < 0)
                firstOfColumn = int64_t(ends.size());
            if (int64_t(ends.size()) == firstOfColumn + 2)
                ends.pop_back();
            ends.emplace_back(double(row), zenith);
            if (row >= compared)
                continue;
            azimuths[row] = azimuth;
            if (before[row] != none) {
                double delta = std::abs(azimuth - before[row]);
                if (delta > std::numbers::pi)
                    delta = 2 * std::numbers::pi - delta;
                if (delta > 1e-9)
                    across.push_back(delta);
            }
        }
        before.swap(azimuths);
        if (across.size() >= 16)
            break;
    }
    shape.angularStep = !across.empty() ? median(across) : median(down);
    if (!down.empty()) {
        const double between = median(down);
        for (const auto& [row, zenith] : ends)
            shape.lowestZenith = std::max(shape.lowestZenith,
                                          zenith + between * (rowsDown >= 0 ? double(P - 1) - row : row));
        shape.lowestZenith = std::min(shape.lowestZenith, std::numbers::pi);
    }
    shape.textBytesPerPoint = pointLines > 0 ? bytes / pointLines : 0;
    return pointLines;
}

// A line of a part's sizes: one whole number and nothing else.
bool isSizeLine(const std::string& line)
{
    std::size_t end = line.find_last_not_of(" \t\r");
    if (end == std::string::npos)
        return false;
    std::size_t at = line.find_first_not_of(" \t");
    if (line[at] == '+')
        ++at;
    if (at > end)
        return false;
    for (std::size_t k = at; k <= end; ++k)
        if (line[k] < '0' || line[k] > '9')
            return false;
    return true;
}

// The ten lines from the stream's position are a part's header: two sizes,
// the scanner's position and axes (three numbers each) and the transform
// (four each). No run of point lines looks so.
bool atPartHead(std::istream& in)
{
    std::string line;
    int64_t bytes = 0;
    for (int h = 1; h <= 10; ++h) {
        if (!readLine(in, line, bytes))
            return false;
        double v[4];
        if (h <= 2 ? !isSizeLine(line) : lineNumbers(line, v, 4) < (h <= 6 ? 3 : 4))
            return false;
    }
    return true;
}

// The first line in [from, to) of the file that begins a part's header;
// -1 when none does.
int64_t findPartHead(std::istream& in, int64_t from, int64_t to)
{
    in.clear();
    in.seekg(std::max<int64_t>(0, from - 1));
    std::string line;
    int64_t bytes = 0;
    // The line that holds the byte before `from` ends where a line begins.
    if (from > 0 && !readLine(in, line, bytes))
        return -1;
    for (;;) {
        const int64_t start = int64_t(in.tellg());
        if (start < 0 || start >= to || !readLine(in, line, bytes))
            return -1;
        if (!isSizeLine(line))
            continue;
        in.seekg(start);
        if (atPartHead(in))
            return start;
        in.clear();
        in.seekg(start);
        readLine(in, line, bytes);
    }
}

// Passes over `count` lines from the stream's position, their text read in
// blocks and not parsed; false when the file ends first.
bool skipLines(std::istream& in, int64_t count)
{
    std::vector<char> block(std::size_t(1) << 20);
    while (count > 0) {
        const int64_t at = int64_t(in.tellg());
        in.read(block.data(), std::streamsize(block.size()));
        const std::streamsize got = in.gcount();
        if (at < 0 || got <= 0)
            return false;
        const char* p = block.data();
        const char* const end = p + got;
        while (count > 0) {
            const void* found = std::memchr(p, '\n', std::size_t(end - p));
            if (!found)
                break;
            p = static_cast<const char*>(found) + 1;
            --count;
        }
        if (count == 0) {
            in.clear();
            in.seekg(at + (p - block.data()));
            return true;
        }
    }
    return true;
}

// The average bytes of a point line over the text from `from` to `to`, from
// short runs of lines spread over it; 0 when they hold too few lines.
double spreadLineBytes(std::istream& in, int64_t from, int64_t to)
{
    std::string line;
    int64_t lines = 0, bytes = 0;
    for (int k = 0; k < lineProbes; ++k) {
        in.clear();
        in.seekg(from + int64_t(double(to - from) * (k + 0.5) / lineProbes));
        int64_t skipped = 0, read = 0;
        if (!readLine(in, line, skipped))
            continue;
        while (read < probeBytes && readLine(in, line, read))
            ++lines;
        bytes += read;
    }
    return lines >= 64 ? double(bytes) / double(lines) : 0;
}

// Where the part whose point lines after the sampled ones are `left`,
// from the stream's position on, ends: the next part's header, or -1 when
// it is the file's last. Its end is looked for about where the lines'
// length puts it, then, if not there, found by passing over its lines.
int64_t partEnd(std::istream& in, int64_t left, int64_t fileBytes, double sampledLineBytes)
{
    const int64_t here = int64_t(in.tellg());
    if (here < 0)
        return -1;
    const int64_t rest = fileBytes - here;
    if (left > 0 && rest > 2 * lineProbes * probeBytes) {
        double lineBytes = spreadLineBytes(in, here, fileBytes);
        if (!(lineBytes > 0))
            lineBytes = sampledLineBytes;
        const double expected = double(left) * lineBytes;
        const int64_t reach = std::clamp<int64_t>(int64_t(expected / 16), MB, 64 * MB);
        const int64_t from = here + std::max<int64_t>(0, int64_t(expected) - reach);
        const int64_t to = std::min(fileBytes, here + int64_t(expected) + reach);
        if (from < fileBytes) {
            const int64_t found = findPartHead(in, from, to);
            if (found >= 0)
                return found;
            if (to >= fileBytes)
                return -1;
        }
    }
    in.clear();
    in.seekg(here);
    if (!skipLines(in, left))
        return -1;
    const int64_t next = int64_t(in.tellg());
    return next >= 0 && next < fileBytes ? next : -1;
}

}  // namespace

bool readPtxShapes(const std::string& path, std::vector<ScanShape>& parts)
{
    parts.clear();
    const std::string native = nativePath(path);
    const int64_t fileBytes = fileSize(native);
    std::ifstream in(native, std::ios::binary);
    int64_t at = 0;
    while (in) {
        in.clear();
        in.seekg(at);
        PartHead head;
        const int read = readPartHead(in, head);
        const int64_t points = int64_t(in.tellg());
        // A first part that ends in its header, or holds no points, is no
        // scan; after it, such a header ends the file's scans.
        if (read == 0 || points < 0 || points >= fileBytes) {
            if (parts.empty())
                return false;
            break;
        }
        // The reader refuses the whole file for a part that does not begin
        // with its sizes or announces more points than it can take or the
        // text left can hold (a point a line).
        const uint64_t n = uint64_t(head.lines) * uint64_t(head.pointsPerLine);
        if (read < 0 || n >= (uint64_t(1) << 32) || n > uint64_t(fileBytes - points) + 1) {
            parts.clear();
            return false;
        }
        ScanShape shape;
        shape.lines = head.lines;
        shape.pointsPerLine = head.pointsPerLine;
        int64_t bytes = 0;
        const int64_t sampled = samplePart(in, head, shape, bytes);
        parts.push_back(shape);
        if (!in)
            break;
        at = partEnd(in, int64_t(n) - sampled, fileBytes, sampled > 0 ? double(bytes) / double(sampled) : 0);
        if (at < 0)
            break;
    }
    return !parts.empty();
}

bool readPtxShape(const std::string& path, ScanShape& shape)
{
    std::vector<ScanShape> parts;
    shape = ScanShape();
    if (!readPtxShapes(path, parts))
        return false;
    shape = parts.front();
    return true;
}

int64_t conversionPeakBytes(const ScanShape& s)
{
    const int64_t P = std::max<int64_t>(1, s.pointsPerLine);
    // The picture: a whole turn at the step, by half a turn; the converted
    // scan, the flat pictures and the bubbles keep its rows down to the
    // lowest point (and a brush below).
    int64_t columns = defaultPictureColumns, rows = defaultPictureRows;
    if (s.angularStep > 0) {
        const double step = std::max(s.angularStep, 1e-6);
        columns = std::max<int64_t>(1, int64_t(2 * std::numbers::pi / step));
        rows = std::max<int64_t>(1, int64_t(std::numbers::pi / step));
    }
    int64_t kept = rows;
    if (s.lowestZenith > 0)
        kept = std::min(rows, int64_t(s.lowestZenith / std::numbers::pi * double(rows)) + 6);
    const int64_t cells = columns * rows, keptCells = columns * kept;
    // The accumulator's five planes of floats (the colour ones are made
    // before the photograph is known) and its range grid: the peak comes
    // with them, while the converted scan's four images of two bytes a
    // pixel begin to fill beside. A grey scan's colour planes go before the
    // images are full, and its two planes, images (with their masks, a bit
    // a pixel each), flat pictures and bubbles, all of the kept rows, take
    // less than the five planes: some 2.5 bytes a kept cell are measured
    // over the planes, counted at 6.
    const int64_t planes = 5 * 4 * cells + cells / 8;
    int64_t beside = 6 * keptCells;
    const int64_t pointBytes = pointLeftBytes(s);
    // A colour scan keeps the colour planes through its pictures: the full
    // flat picture, its quantised copy and the two bubbles come on top,
    // with the photograph.
    if (s.colour)
        beside += 22 * keptCells;
    // The grid's blocks in the generator: two sets of 200 lines.
    const int64_t blocks = 2 * 200 * P * (12 + 2 + 4);
    const int64_t making = planes + beside + pointBytes + blocks;
    return fixedBytes + std::max(ptxReadingBytes(s), making);
}

namespace {

// The peak of a PTX's conversion: its parts are converted one after the
// other, so the largest counts, a part after others with what they left:
// the threads they started stay, with what their arenas keep, and so do
// the blocks of their reading. A file the reader refuses is not converted
// and takes next to nothing.
int64_t ptxPeakBytes(const std::string& path)
{
    std::vector<ScanShape> parts;
    if (!readPtxShapes(path, parts))
        return fixedBytes;
    int64_t largest = 0, left = 0;
    for (const ScanShape& part : parts) {
        largest = std::max(largest, left + conversionPeakBytes(part));
        left = std::max(left, fixedBytes + pointLeftBytes(part));
    }
    return largest;
}

}  // namespace

int64_t scanPeakBytes(const std::string& path)
{
    const std::string native = nativePath(path);
    const int64_t size = fileSize(native);
    const std::string name = lowerName(path);
    if (name == "files.ptx") {
        // The listed scans are converted one after the other.
        std::ifstream in(native);
        std::string listed;
        int64_t largest = fixedBytes;
        while (std::getline(in, listed)) {
            if (!listed.empty() && listed.back() == '\r')
                listed.pop_back();
            if (!listed.empty() && lowerName(listed) != "files.ptx")
                largest = std::max(largest, ptxPeakBytes(listed));
        }
        return largest;
    }
    if (endsWith(name, ".ptx"))
        return ptxPeakBytes(path);
    if (endsWith(name, ".ptz") || endsWith(name, ".fls") || endsWith(name, ".3dd") || endsWith(name, ".rxp") ||
        endsWith(name, ".e57")) {
        // Their sizes and step are known to their reader programs alone.
        return std::max(conversionPeakBytes(ScanShape()), fixedBytes + 28 * size);
    }
    // A scan of the program's own formats: from the sizes its header gives;
    // one whose header cannot be read is not converted.
    const bool raw = endsWith(name, ".wzs");
    WZCImageCore scan;
    scan.setQuietMessages(true);
    scan.setQuietProgress(true);
    const int status = scan.loadFile(path, true, 0);
    if (status != ScanRead && status != ScanOperationSuccessful)
        return fixedBytes;
    if (raw) {
        const int64_t samples = int64_t(std::max(0, scan.getHeaderInt(2, 0))) * std::max(0, scan.getHeaderInt(4, 0));
        return fixedBytes + nativeFixedBytes + rawSampleBytes * samples;
    }
    const int64_t pixels = int64_t(std::max(0, scan.getSizeX())) * std::max(0, scan.getSizeY());
    return fixedBytes + convertedFileFactor * size + convertedPixelBytes * pixels +
           overlapMaskBytes(std::max(0, scan.getSizeX()), std::max(0, scan.getSizeY()));
}

int64_t availableMemoryBytes()
{
    std::ifstream in("/proc/meminfo");
    std::string key;
    long long value = 0;
    std::string unit;
    while (in >> key >> value) {
        std::getline(in, unit);
        if (key == "MemAvailable:")
            return int64_t(value) * 1024;
    }
    const long pages = ::sysconf(_SC_AVPHYS_PAGES), pageBytes = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageBytes > 0 ? int64_t(pages) * pageBytes : 0;
}

int batchWorkerCount(int cores, int scans, int64_t largestPeak, int64_t available, int limit)
{
    int count = std::max(1, std::min(2 * std::max(1, cores), scans));
    if (limit > 0)
        count = std::min(count, limit);
    if (available > 0 && largestPeak > 0)
        count = int(std::min<int64_t>(count, std::max<int64_t>(1, available / 4 * 3 / largestPeak)));
    return std::max(1, count);
}

int batchReadingTurns(int cores)
{
    return std::clamp(std::max(1, cores) / 4, 2, 4);
}

void ReadingTurns::enter(int64_t size, std::size_t order)
{
    std::unique_lock<std::mutex> hold(lock);
    queue.push_back(Waiter{size, order});
    auto first = [this] {
        return std::min_element(queue.begin(), queue.end(), [](const Waiter& a, const Waiter& b) {
            return a.size != b.size ? a.size > b.size : a.order < b.order;
        });
    };
    changed.wait(hold, [&] { return free > 0 && first()->order == order; });
    queue.erase(first());
    --free;
    // Another turn may be free for the next in line.
    changed.notify_all();
}

void ReadingTurns::leave()
{
    {
        const std::lock_guard<std::mutex> hold(lock);
        ++free;
    }
    changed.notify_all();
}

std::size_t ReadingTurns::waiting() const
{
    const std::lock_guard<std::mutex> hold(lock);
    return queue.size();
}
