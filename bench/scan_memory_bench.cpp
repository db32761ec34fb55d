// The memory a loaded converted scan keeps, as the modelling program's Load
// Scan leaves it, for the same points in two grids: the scanner's full-turn
// grid of 10000 lines (only a section of the turn scanned, and of each
// scanned line only a band of rows), and a tight grid of just the scanned
// lines and rows. Each scan is written and loaded in a process of its own,
// so that neither the writer's memory nor memory kept for reuse by an
// earlier load is counted. "kept" is the resident size after the load less
// before it (memory given back to the system for reuse, which it may take
// at any time, is not counted); "masks" is what the whole-grid bit masks
// take of it; "beside" is the rest, also per point. "read" is that rest
// once every sample of both images has been read line by line, as a view of
// the whole scan reads them; "plain" once all lines are then made plain at
// once, as readers on several threads need them.
//
//   scan_memory_bench [points ...]      (default 2500000 10000000)
//   scan_memory_bench --write points fullturn|tight FILE
//   scan_memory_bench --load FILE       (in this process, for a heap profiler,
//                                        with where the kept memory lies)

#include "scan/images/WZCImage.h"
#include "scan/images/WZCImageCore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int turnLines = 10000;
constexpr int turnRows = 4400;
// The scanned band of every scanned line, and where the section starts.
constexpr int bandRows = 2000;
constexpr int firstBandRow = 1200;
constexpr int firstScannedLine = 3000;

struct Layout {
    const char* name;
    int lines;
    int rows;
    int firstLine;
    int firstRow;
};

int scannedLines(int64_t points)
{
    return int((points + bandRows - 1) / bandRows);
}

Layout fullTurn()
{
    return {"fullturn", turnLines, turnRows, firstScannedLine, firstBandRow};
}

Layout tight(int64_t points)
{
    return {"tight", scannedLines(points), bandRows, 0, 0};
}

double megabytes(int64_t bytes)
{
    return double(bytes) / 1e6;
}

int quietMessage(const char*, int)
{
    return 1;
}

// Smooth ranges and intensities over the scanned cells, zero elsewhere.
void writeScan(const Layout& layout, int64_t points, const std::string& path)
{
    scanHooks.message = quietMessage;
    WZCImageCore scan;
    scan.setSize(layout.lines, layout.rows);
    scan.setHasIntensity(true);
    scan.setHasRange(true);
    scan.setHeaderParameter(1, int32_t(14));
    scan.parseHeaderBlock();
    scan.intensityImageRef().createRaw(layout.lines, layout.rows, 0);
    scan.rangeImageRef().createRaw(layout.lines, layout.rows, 0);
    std::vector<uint16_t> intensity(size_t(layout.rows)), range(size_t(layout.rows));
    int64_t left = points;
    for (int x = 0; x < layout.lines; ++x) {
        std::fill(intensity.begin(), intensity.end(), uint16_t(0));
        std::fill(range.begin(), range.end(), uint16_t(0));
        if (x >= layout.firstLine && left > 0) {
            const int n = int(std::min<int64_t>(left, bandRows));
            for (int k = 0; k < n; ++k) {
                const int y = layout.firstRow + k;
                range[size_t(y)] = uint16_t(6000 + (x * 3 + y * 5) % 4000);
                intensity[size_t(y)] = uint16_t(2 * (700 + (x + 2 * y) % 900) + 1);
            }
            left -= n;
        }
        scan.intensityImageRef().setLine(x, intensity.data());
        scan.rangeImageRef().setLine(x, range.data());
        scan.encoderList().push_back(EncoderRecord{layout.rows, 0, 0, x * 3600 / 100, 0, 0});
    }
    if (scan.saveWzcFile(path, false, false) != 28) {
        std::fprintf(stderr, "could not write %s\n", path.c_str());
        std::exit(1);
    }
}

// Resident bytes less those marked free to the system.
int64_t residentBytes()
{
    FILE* f = std::fopen("/proc/self/smaps_rollup", "r");
    if (f == nullptr)
        return 0;
    int64_t resident = 0, lazyFree = 0;
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        long long kb = 0;
        if (std::sscanf(line, "Rss: %lld kB", &kb) == 1)
            resident = kb * 1024;
        else if (std::sscanf(line, "LazyFree: %lld kB", &kb) == 1)
            lazyFree = kb * 1024;
    }
    std::fclose(f);
    return resident - lazyFree;
}

int64_t maskBytes(WZCImage& scan)
{
    int64_t bytes = int64_t(scan.getDrawMask().getWordCount()) * 4;
    for (const ImageMask* mask : scan.getMasks())
        bytes += int64_t(mask->getWordCount()) * 4;
    for (const ImageMask* mask : scan.getLongRangeMasks())
        bytes += int64_t(mask->getWordCount()) * 4;
    return bytes;
}

// What the lines of the two images hold.
struct LineMemory {
    int64_t blocks = 0;
    int64_t samples = 0;
    int64_t records = 0;
};

LineMemory lineMemory(WZCImage& scan)
{
    LineMemory m;
    for (VxImage* image : {&scan.intensityImageRef(), &scan.rangeImageRef()})
        for (int x = 0; x < image->getSizeX(); ++x) {
            const VxLine* line = image->getLine(x);
            m.records += int64_t(sizeof(VxLine));
            if (line->getStatus() == VxLine::LineCompressed || line->getStatus() == VxLine::LineDecompressed)
                m.blocks += line->getCompressedLength();
            if (line->getStatus() == VxLine::LineRaw || line->getStatus() == VxLine::LineDecompressed)
                m.samples += 2 * int64_t(line->spanLength());
        }
    return m;
}

int64_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return int64_t(info.uordblks + info.hblkhd);
}

void printLineMemory(const char* when, const LineMemory& m, int64_t heap)
{
    std::printf("%s: line blocks %.1f MB, plain samples %.1f MB, line records %.1f MB, heap in use %.1f MB\n", when,
                megabytes(m.blocks), megabytes(m.samples), megabytes(m.records), megabytes(heap));
}

struct Kept {
    int64_t kept = 0;
    int64_t read = 0;
    int64_t plain = 0;
    uint64_t sampleSum = 0;
    int64_t masks = 0;
    int64_t fileBytes = 0;
    double loadMs = 0;
    double readMs = 0;
};

// Loads as Load Scan does: the whole file with its display set up, then
// the display limits.
Kept loadScan(const std::string& path, bool breakdown = false)
{
    scanHooks.message = quietMessage;
    WZCImageCore::setLoadProgress(false);
    Kept k;
    k.fileBytes = QFileInfo(QString::fromStdString(path)).size();
    const int64_t before = residentBytes(), heapBefore = heapInUse();
    const auto start = std::chrono::steady_clock::now();
    auto* scan = new WZCImage;
    const int status = scan->loadFile(path, 0, 0.0f);
    if (status != ScanRead && status != ScanOperationSuccessful) {
        std::fprintf(stderr, "could not load %s: %d\n", path.c_str(), status);
        std::exit(1);
    }
    scan->setLimits(20, 32768, 400, 25000);
    k.loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    k.kept = residentBytes() - before;
    k.masks = maskBytes(*scan);
    if (breakdown)
        printLineMemory("loaded", lineMemory(*scan), heapInUse() - heapBefore);
    // Every sample of both images, line by line, as a view of the whole
    // scan reads them.
    uint64_t sum = 0;
    const auto readStart = std::chrono::steady_clock::now();
    for (VxImage* image : {&scan->intensityImageRef(), &scan->rangeImageRef()})
        for (int x = 0; x < image->getSizeX(); ++x)
            for (int y = 0; y < image->getSizeY(); ++y)
                sum += image->getPixel(x, y);
    k.readMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - readStart).count();
    k.read = residentBytes() - before;
    k.sampleSum = sum;
    if (breakdown)
        printLineMemory("read", lineMemory(*scan), heapInUse() - heapBefore);
    // Then all lines made plain at once, as readers on several threads
    // need them.
    scan->intensityImageRef().decompressAll();
    scan->rangeImageRef().decompressAll();
    k.plain = residentBytes() - before;
    if (breakdown)
        printLineMemory("plain", lineMemory(*scan), heapInUse() - heapBefore);
    delete scan;
    return k;
}

// Runs `work` in a child process and answers what it wrote back.
template <typename Result, typename Work>
Result inChild(Work work)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        std::exit(1);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        const Result r = work();
        if (::write(pipeEnds[1], &r, sizeof r) != ssize_t(sizeof r))
            ::_exit(1);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    Result r{};
    const bool got = ::read(pipeEnds[0], &r, sizeof r) == ssize_t(sizeof r);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "measuring process failed\n");
        std::exit(1);
    }
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--write") {
        const int64_t points = std::atoll(argv[2]);
        const bool full = std::string(argv[3]) == "fullturn";
        if (points <= 0 || points > int64_t(turnLines - firstScannedLine) * bandRows)
            return 2;
        writeScan(full ? fullTurn() : tight(points), points, argv[4]);
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--load") {
        const Kept k = loadScan(argv[2], true);
        std::printf("kept %.1f MB, read %.1f MB, plain %.1f MB, masks %.1f MB, sample sum %llu, read %.0f ms\n",
                    megabytes(k.kept), megabytes(k.read), megabytes(k.plain), megabytes(k.masks),
                    static_cast<unsigned long long>(k.sampleSum), k.readMs);
        return 0;
    }
    std::vector<int64_t> counts;
    for (int i = 1; i < argc; ++i) {
        const long long n = std::atoll(argv[i]);
        if (n <= 0 || n > int64_t(turnLines - firstScannedLine) * bandRows) {
            std::fprintf(stderr, "points must lie in 1..%lld: %s\n",
                         static_cast<long long>(int64_t(turnLines - firstScannedLine) * bandRows), argv[i]);
            return 2;
        }
        counts.push_back(n);
    }
    if (counts.empty())
        counts = {2500000, 10000000};
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    std::printf("%-10s %-9s %10s %8s %8s %9s %10s %8s %10s %8s %10s %8s %8s\n", "points", "grid", "cells",
                "file MB", "kept MB", "masks MB", "beside MB", "B/pt", "read MB", "B/pt", "plain MB", "B/pt",
                "load ms");
    std::fflush(stdout);
    for (int64_t points : counts) {
        for (const Layout& layout : {fullTurn(), tight(points)}) {
            const std::string path = QDir(dir.path()).filePath("scan.wzc").toStdString();
            inChild<int>([&] {
                writeScan(layout, points, path);
                return 0;
            });
            const Kept k = inChild<Kept>([&] { return loadScan(path); });
            const int64_t beside = k.kept - k.masks, readBeside = k.read - k.masks, plainBeside = k.plain - k.masks;
            std::printf("%-10lld %-9s %10lld %8.1f %8.1f %9.1f %10.1f %8.2f %10.1f %8.2f %10.1f %8.2f %8.0f\n",
                        static_cast<long long>(points), layout.name,
                        static_cast<long long>(int64_t(layout.lines) * layout.rows), megabytes(k.fileBytes),
                        megabytes(k.kept), megabytes(k.masks), megabytes(beside), double(beside) / double(points),
                        megabytes(readBeside), double(readBeside) / double(points), megabytes(plainBeside),
                        double(plainBeside) / double(points), k.loadMs);
            std::fflush(stdout);
        }
    }
    return 0;
}
