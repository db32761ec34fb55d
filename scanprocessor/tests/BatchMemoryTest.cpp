// What the batch expects a scan's conversion to take, against what a real
// conversion of scans of several shapes takes, and the number of scans it
// starts at once for the memory there is.

#include "scanprocessor/BatchWorkers.h"
#include "scanprocessor/ImageGenerators.h"
#include "scanprocessor/ScanProcesser.h"
#include "scanprocessor/ScanProcesserAction.h"
#include "scanprocessor/ScanProcesserWidget.h"
#include "scanprocessor/SyntheticImages.h"
#include "scanprocessor/tests/ProcessorTestApp.h"
#include "scanprocessor/tests/RawScanFixture.h"

#include "scan/images/WZCImage.h"
#include "scan/support/ScanStatusCode.h"
#include "scanexchange/PyxRead.h"
#include "scanexchange/ReaderLauncher.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BATCH_MEMORY_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define BATCH_MEMORY_UNDER_SANITIZER 1
#endif
#endif

namespace {

constexpr double pi = std::numbers::pi;
constexpr int64_t MB = int64_t(1) << 20, GB = int64_t(1) << 30;

// A scan of `columns` x `rows` points, `step` radians apart both ways, from
// the azimuth `firstAzimuth` and the zenith angle `firstZenith` down; its
// ranges vary over the scan, every `holeEvery`-th point (when above 0) and
// every point of the first `emptyColumns` columns has no return, and with
// `colour` each point carries a colour.
struct PtxShape {
    const char* name;
    int columns, rows;
    double step, firstAzimuth, firstZenith;
    bool colour;
    int holeEvery, emptyColumns;
};

// The scan as one part of a PTX, appended to `out`.
void writePtxPart(std::ostream& out, const PtxShape& s)
{
    out << s.columns << "\n"
        << s.rows << "\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
    std::string block;
    char line[160];
    for (int c = 0; c < s.columns; ++c) {
        block.clear();
        const double azimuth = s.firstAzimuth + c * s.step;
        for (int r = 0; r < s.rows; ++r) {
            if (c < s.emptyColumns || (s.holeEvery > 0 && (c * 131 + r) % s.holeEvery == 0)) {
                block += s.colour ? "0 0 0 0.5 0 0 0\n" : "0 0 0 0.5\n";
                continue;
            }
            const double zenith = s.firstZenith + r * s.step;
            const double range = 3.0 + 6.0 * ((c / 40 + r / 30) % 3) / 2.0;
            const double x = range * std::sin(zenith) * std::cos(azimuth),
                         y = range * std::sin(zenith) * std::sin(azimuth), z = range * std::cos(zenith);
            const double intensity = 0.2 + 0.6 * ((c + 2 * r) % 97) / 97.0;
            int n = std::snprintf(line, sizeof line, "%.6f %.6f %.6f %.6f", x, y, z, intensity);
            if (s.colour)
                n += std::snprintf(line + n, sizeof line - std::size_t(n), " %d %d %d", c % 256, r % 256,
                                   (c * 7 + r) % 256);
            block.append(line, std::size_t(n));
            block += '\n';
        }
        out << block;
    }
}

// A PTX of the scans, one part each, in their order.
void writePtx(const std::string& path, const std::vector<PtxShape>& parts)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const PtxShape& s : parts)
        writePtxPart(out, s);
}

void writePtx(const std::string& path, const PtxShape& s)
{
    writePtx(path, std::vector<PtxShape>{s});
}

// A figure of /proc/self/status in bytes, -1 when it is not there.
int64_t statusBytes(const std::string& key)
{
    std::ifstream in("/proc/self/status");
    std::string name;
    while (in >> name) {
        long long kilobytes = 0;
        if (name == key && in >> kilobytes)
            return int64_t(kilobytes) * 1024;
        std::string rest;
        std::getline(in, rest);
    }
    return -1;
}

// The conversion of one scan as the batch's two tasks make it of a PTX (its
// grid, then its converted scan, pictures and bubbles), in a process of its
// own, so that no memory an earlier conversion left to the allocator takes
// its requests: the growth of the process's resident memory at its peak
// over what it held before, -1 when it could not be measured.
int64_t measuredConversionPeak(const std::string& ptx, const std::string& folder)
{
    const std::string result = folder + "/peak.txt";
    std::remove(result.c_str());
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    environment.push_back("BATCH_MEMORY_SCAN=" + ptx);
    environment.push_back("BATCH_MEMORY_RESULT=" + result);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=BatchMemoryMeasure.DISABLED_OneConversionInAProcessOfItsOwn";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {program.data(), filter.data(), disabled.data(), nullptr};
    // The child's own report goes beside its result, read on failure.
    const std::string report = folder + "/child.txt";
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream in(report);
        std::cout << in.rdbuf();
        return -1;
    }
    std::ifstream in(result);
    long long peak = -1;
    in >> peak;
    return int64_t(peak);
}

}  // namespace

// The tasks a batch runs by default on a scan of the program's own formats,
// with their default settings.
void addNativeTasks(ScanProcesser& list)
{
    auto make = [&](int type) {
        auto* task = new ScanProcesserAction(&list);
        task->setType(type);
        return task;
    };
    ScanProcesserAction* mixed = make(MaskMixedPixelTask);
    mixed->addIntParameter("maxNeighbours", 2);
    mixed->addDoubleParameter("rejectionAngle", 5.0);
    list.addTask(mixed, true);
    ScanProcesserAction* images = make(GenerateImagesTask);
    images->addBoolParameter("Create Bubble", true);
    images->addBoolParameter("Create Png", true);
    list.addTask(images, true);
    ScanProcesserAction* intensity = make(LimitIntensityTask);
    intensity->addIntParameter("minIntensity", 50);
    intensity->addIntParameter("maxIntensity", 32768);
    list.addTask(intensity, true);
    ScanProcesserAction* range = make(LimitRangeTask);
    range->addIntParameter("minRange", 300);
    range->addIntParameter("maxRange", 79000);
    list.addTask(range, true);
}

// Run by measuredConversionPeak in a child process, never in a test run.
TEST(BatchMemoryMeasure, DISABLED_OneConversionInAProcessOfItsOwn)
{
    const char* scan = std::getenv("BATCH_MEMORY_SCAN");
    const char* result = std::getenv("BATCH_MEMORY_RESULT");
    ASSERT_TRUE(scan && result);
    processorTestApplication();
    installImageGenerators();
    const std::string folder = std::filesystem::path(result).parent_path().string();
    std::filesystem::create_directories(folder + "/out");
    const std::string extension = std::filesystem::path(scan).extension().string();
    ScanProcesser natives(nullptr);
    if (extension != ".ptx")
        addNativeTasks(natives);
    const int64_t before = statusBytes("VmRSS:");
    ASSERT_GT(before, 0);
    // The peak counted from here (Linux 4.0 on); where the kernel cannot
    // reset it, the process's peak so far is below its start's anyway.
    if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
    const std::string output = folder + "/out/scan";
    if (extension == ".ptx") {
        const std::string grid = folder + "/grid.xyz";
        ASSERT_EQ(convertThirdPartyScan(scan, grid, true), 0) << lastReaderFailure();
        // A PTX of several parts gives a grid of each, converted in turn.
        if (std::filesystem::exists(grid)) {
            ASSERT_TRUE(generateSyntheticImages(grid, output + ".xyz", 6, true, 5.0f, 2, 300, 209712, 50, 32767,
                                                false, scan));
            ASSERT_TRUE(std::filesystem::exists(output + ".wzc"));
        }
        for (int part = 1; std::filesystem::exists(indexedFileName(grid, part)); ++part) {
            ASSERT_TRUE(generateSyntheticImages(indexedFileName(grid, part), indexedFileName(output + ".xyz", part),
                                                6, true, 5.0f, 2, 300, 209712, 50, 32767, false, scan));
            ASSERT_TRUE(std::filesystem::exists(indexedFileName(output + ".wzc", part)));
        }
    } else {
        // As the batch converts a scan of the program's own formats: loaded
        // whole, its tasks run on it, the converted scan written, then
        // written again with its overlap mask.
        auto image = std::make_unique<WZCImage>();
        image->deadRegionDegrees = 24.0f;
        const int status = image->loadFile(scan, 0, 24.0f);
        ASSERT_TRUE(status == ScanRead || status == ScanOperationSuccessful) << status;
        thirdPartySourcePath = scan;
        scanModified = extension == ".wzs";
        for (const char* task : {"Mask Mixed Pixel", "Generate Images", "Limit Intensity", "Limit Range"})
            natives.runTask(task, output, *image, folder);
        ASSERT_TRUE(std::filesystem::exists(output + ".int"));
        const int saved = image->saveScanFile(output + ".wzc", 0, 0);
        ASSERT_TRUE(saved == ScanWritten || saved == ScanOperationSuccessful) << saved;
        if (image->getSizeX() > 200 && image->getSizeY() > 200)
            ScanProcesserWidget::applyOverlapMask(*image);
        image->countUnmaskedPixels();
        const int updated = image->saveScanFile(output + ".wzc", 1, 0);
        ASSERT_TRUE(updated == ScanWritten || updated == ScanOperationSuccessful) << updated;
    }
    const int64_t peak = statusBytes("VmHWM:");
    ASSERT_GT(peak, 0);
    std::ofstream(result) << (peak - before) << "\n";
}

// Each shape of scan converted for real: the estimate the batch counts its
// scans with holds the conversion's peak, and is not far above it (a batch
// that expects too much converts fewer at once than it could). The bound
// above is 1.5 times the peak: how much of the converted scan's images
// fills beside the picture's planes, and how long the colour planes are
// kept, varies with the threads' timing, and the estimate counts the most;
// a small scan's fixed part (threads, working lists, the stamp's fonts) is
// counted for the largest it takes.
TEST(BatchMemory, TheEstimateHoldsWhatAConversionOfEachShapeTakes)
{
#ifdef BATCH_MEMORY_UNDER_SANITIZER
    GTEST_SKIP() << "a sanitizer's shadow memory and its quarantine of freed blocks make the resident memory "
                    "no measure of what the conversion itself takes";
#endif
    if (statusBytes("VmHWM:") < 0)
        GTEST_SKIP() << "the system does not tell a process's peak resident memory";
    const double fullTurn = 2 * pi;
    const PtxShape shapes[] = {
        {"small window", 160, 120, fullTurn / 2000, 0.5, 1.2, false, 0, 0},
        // A window of a fine scan: the picture is a whole turn at its step.
        {"window of a fine scan", 1200, 1060, fullTurn / 9999, 1.0, 0.9, false, 0, 0},
        {"full turn", 2000, 900, fullTurn / 2000, 0.0, 0.2, false, 11, 0},
        {"tall, in colour", 200, 2300, fullTurn / 4800, 2.0, 0.05, true, 0, 0},
        {"wide band, in colour", 3600, 120, fullTurn / 3600, 0.0, 1.4, true, 0, 0},
        {"colour window with holes", 600, 500, fullTurn / 6000, 4.0, 1.0, true, 5, 0},
        // The scanner's first columns saw nothing (open sky, a doorway):
        // the step is in the columns after them.
        {"first 100 columns empty", 800, 700, fullTurn / 12000, 1.0, 1.0, false, 0, 100},
    };
    const PtxShape coarse = {"coarse", 1000, 500, fullTurn / 2000, 0.5, 1.2, false, 0, 0};
    const PtxShape fine = {"fine", 1200, 1060, fullTurn / 9999, 1.0, 0.9, false, 0, 0};
    auto describe = [&](const PtxShape& s) {
        return std::to_string(s.columns) + " x " + std::to_string(s.rows) + ", " +
               std::to_string(std::lround(fullTurn / s.step));
    };
    // Each conversion: what it is, and the writing of its scan's file into
    // a folder (its path, empty when it could not be written).
    struct Conversion {
        std::string name;
        std::function<std::string(const std::string& folder)> write;
    };
    std::vector<Conversion> conversions;
    for (const PtxShape& s : shapes)
        conversions.push_back({std::string(s.name) + " (" + describe(s) + ")", [s](const std::string& folder) {
                                   writePtx(folder + "/scan.ptx", s);
                                   return folder + "/scan.ptx";
                               }});
    // A PTX of several scans converts them one after the other: the largest
    // counts, wherever it lies in the file.
    for (const auto& [first, second] : {std::pair(coarse, fine), std::pair(fine, coarse)})
        conversions.push_back({"two parts (" + describe(first) + ", then " + describe(second) + ")",
                               [first = first, second = second](const std::string& folder) {
                                   writePtx(folder + "/scan.ptx", {first, second});
                                   return folder + "/scan.ptx";
                               }});
    // Raw scans of a whole turn a line.
    for (const auto& [samples, lines] : {std::pair(4000, 2000), std::pair(2500, 1200)})
        conversions.push_back({"raw scan (.wzs, " + std::to_string(samples) + " samples x " + std::to_string(lines) +
                                   " lines)",
                               [samples = samples, lines = lines](const std::string& folder) {
                                   WzsBuilder b = rawScanHeader(samples, lines);
                                   std::vector<uint8_t> records;
                                   for (int n = 0; n < lines; ++n) {
                                       records.clear();
                                       for (int j = 0; j < samples; ++j) {
                                           const int range = 2000 + (j * 7 + n * 3) % 20000,
                                                     intensity = 100 + (j * 13 + n) % 30000;
                                           for (int v :
                                                {0, range & 0xFF, range >> 8, intensity & 0xFF, intensity >> 8})
                                               records.push_back(uint8_t(v));
                                       }
                                       b.addDirectLine(n, 0, 100 * n, records);
                                   }
                                   const std::string path = folder + "/scan.wzs";
                                   return b.write(path) ? path : std::string();
                               }});
    // Converted scans, as a PTX's conversion writes them: of the picture's
    // whole turn, most of it empty for a window of a fine scan.
    for (const PtxShape& s : {shapes[2], shapes[1], shapes[3]})
        conversions.push_back({std::string("converted scan (.wzc) of a ") + s.name + " (" + describe(s) + ")",
                               [s](const std::string& folder) {
                                   const std::string source = folder + "/source";
                                   std::filesystem::create_directories(source);
                                   writePtx(source + "/scan.ptx", s);
                                   if (measuredConversionPeak(source + "/scan.ptx", source) <= 0)
                                       return std::string();
                                   const std::string path = folder + "/scan.wzc";
                                   std::filesystem::rename(source + "/out/scan.wzc", path);
                                   std::filesystem::remove_all(source);
                                   return path;
                               }});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::ostringstream table;
    table << "scan (columns x rows, columns a turn): measured MB, estimated MB, ratio\n";
    for (const Conversion& c : conversions) {
        const std::string folder = dir.filePath(QString::number(&c - conversions.data())).toStdString();
        std::filesystem::create_directories(folder);
        const std::string path = c.write(folder);
        ASSERT_FALSE(path.empty()) << c.name;
        const int64_t estimated = scanPeakBytes(path);
        const int64_t measured = measuredConversionPeak(path, folder);
        ASSERT_GT(measured, 0) << c.name;
        const double ratio = double(estimated) / double(measured);
        table << c.name << ": " << measured / MB << ", " << estimated / MB << ", " << ratio << "\n";
        EXPECT_GE(estimated, measured) << c.name;
        EXPECT_LE(ratio, 1.5) << c.name;
        std::filesystem::remove_all(folder);
    }
    std::cout << table.str();
}

// What the batch reads of a PTX before converting it: the sizes, the step
// between columns (from the points, turned by the header's transform, as
// the picture's size is), and the colours.
TEST(BatchMemory, APtxShapeIsReadFromItsHeaderAndFirstColumns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string ptx = dir.filePath("scan.ptx").toStdString();
    writePtx(ptx, PtxShape{"", 50, 40, 2 * pi / 4000, 3.0, 1.0, true, 3, 0});
    ScanShape shape;
    ASSERT_TRUE(readPtxShape(ptx, shape));
    EXPECT_EQ(shape.lines, 50);
    EXPECT_EQ(shape.pointsPerLine, 40);
    EXPECT_NEAR(shape.angularStep, 2 * pi / 4000, 1e-6);
    EXPECT_TRUE(shape.colour);

    // Only the first column holds points: the step between its rows.
    {
        std::ofstream out(ptx, std::ios::binary | std::ios::trunc);
        out << "3\n20\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
        for (int r = 0; r < 20; ++r) {
            const double zenith = 1.0 + r * 0.002;
            out << 5 * std::sin(zenith) << " 0 " << 5 * std::cos(zenith) << " 0.5\n";
        }
        for (int k = 0; k < 40; ++k)
            out << "0 0 0 0.5\n";
    }
    ASSERT_TRUE(readPtxShape(ptx, shape));
    EXPECT_NEAR(shape.angularStep, 0.002, 1e-6);
    EXPECT_FALSE(shape.colour);

    // No point at all: the step is not known, and the picture is of its
    // default size.
    {
        std::ofstream out(ptx, std::ios::binary | std::ios::trunc);
        out << "2\n2\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
        for (int k = 0; k < 4; ++k)
            out << "0 0 0 0.5\n";
    }
    ASSERT_TRUE(readPtxShape(ptx, shape));
    EXPECT_EQ(shape.angularStep, 0);
    ScanShape fine = shape;
    fine.angularStep = 2 * pi / 10000;
    EXPECT_NEAR(double(conversionPeakBytes(shape)), double(conversionPeakBytes(fine)),
                0.01 * double(conversionPeakBytes(fine)));

    for (const char* text : {"", "no sizes\n", "0\n10\n"}) {
        std::ofstream(ptx, std::ios::binary | std::ios::trunc) << text;
        EXPECT_FALSE(readPtxShape(ptx, shape)) << text;
    }
}

// Every part of a PTX is found and sized, whether its end lies about where
// the length of the lines read over the file puts it or not (a first part
// of short lines, of no return, before a long one of full lines); a file
// the reader refuses sizes nothing, whatever its header announces.
TEST(BatchMemory, EveryPartOfAPtxIsSizedAndARefusedOneSizesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string ptx = dir.filePath("scan.ptx").toStdString();
    const PtxShape small = {"", 300, 200, 2 * pi / 3000, 0.5, 1.0, false, 0, 0};
    const PtxShape empty = {"", 400, 300, 2 * pi / 3000, 0.5, 1.0, false, 0, 400};
    const PtxShape holes = {"", 600, 300, 2 * pi / 3000, 0.5, 1.0, false, 3, 100};
    const PtxShape large = {"", 900, 600, 2 * pi / 8000, 1.0, 0.9, true, 0, 0};
    const PtxShape larger = {"", 1500, 800, 2 * pi / 8000, 1.0, 0.9, true, 0, 0};
    const PtxShape tiny = {"", 12, 10, 2 * pi / 20000, 2.0, 1.2, false, 0, 0};
    const struct {
        const char* what;
        std::vector<PtxShape> parts;
    } files[] = {
        {"parts of lines alike", {small, large, tiny}},
        {"a first part of no return", {empty, large}},
        {"a first part of short lines", {holes, larger}},
        {"a small part last", {large, small}},
    };
    for (const auto& f : files) {
        writePtx(ptx, f.parts);
        std::vector<ScanShape> shapes;
        ASSERT_TRUE(readPtxShapes(ptx, shapes)) << f.what;
        ASSERT_EQ(shapes.size(), f.parts.size()) << f.what;
        int64_t largest = 0, points = 0;
        for (std::size_t k = 0; k < shapes.size(); ++k) {
            const PtxShape& part = f.parts[k];
            EXPECT_EQ(shapes[k].lines, part.columns) << f.what << " " << k;
            EXPECT_EQ(shapes[k].pointsPerLine, part.rows) << f.what << " " << k;
            if (part.emptyColumns < part.columns) {
                EXPECT_NEAR(shapes[k].angularStep, part.step, 1e-6) << f.what << " " << k;
            }
            EXPECT_EQ(shapes[k].colour, part.colour) << f.what << " " << k;
            largest = std::max(largest, conversionPeakBytes(shapes[k]));
            points += shapes[k].lines * shapes[k].pointsPerLine;
        }
        // A part after others counts what they leave (their threads and
        // reading blocks) on top of its own.
        EXPECT_GE(scanPeakBytes(ptx), largest) << f.what;
        EXPECT_LE(scanPeakBytes(ptx), largest + 32 * MB + 60 * points) << f.what;
    }

    // What a small scan that converts is expected to take, above what each
    // refused file is.
    writePtx(ptx, small);
    const int64_t smallPeak = scanPeakBytes(ptx);
    std::ostringstream lines;
    for (int k = 0; k < 200; ++k)
        lines << "1.5 2.5 0.5 0.5\n";
    const std::string header = "0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
    std::ostringstream partThenHuge;
    writePtxPart(partThenHuge, small);
    partThenHuge << "100000\n100000\n"
                 << header << lines.str();
    const struct {
        const char* what;
        std::string text;
    } refused[] = {
        {"more points than the reader takes", "100000\n100000\n" + header + lines.str()},
        {"more points than the file holds", "2000\n1000\n" + header + lines.str()},
        {"a header and no points", "20\n10\n" + header},
        {"a second part of more points than the file holds", partThenHuge.str()},
    };
    for (const auto& r : refused) {
        std::ofstream(ptx, std::ios::binary | std::ios::trunc) << r.text;
        std::vector<ScanShape> shapes;
        EXPECT_FALSE(readPtxShapes(ptx, shapes)) << r.what;
        EXPECT_TRUE(shapes.empty()) << r.what;
        EXPECT_LT(scanPeakBytes(ptx), smallPeak) << r.what;
    }
}

// The scans started at once never take more than three quarters of the
// memory available at the batch's start, whatever the machine; one always
// runs. The fine window above takes about 1.1 GB: a 2 GB machine converts
// one at a time, a 23 GB one fifteen, never the thirty of the list.
TEST(BatchWorkerCount, NeverMoreScansThanThreeQuartersOfTheAvailableMemoryHold)
{
    ScanShape window;
    window.lines = 1200;
    window.pointsPerLine = 1060;
    window.angularStep = 2 * pi / 9999;
    window.textBytesPerPoint = 40;
    const int64_t peak = conversionPeakBytes(window);
    EXPECT_GT(peak, GB);
    EXPECT_EQ(batchWorkerCount(15, 30, peak, 2 * GB, 0), 1);
    EXPECT_EQ(batchWorkerCount(15, 30, peak, 23 * GB, 0), int(23 * GB / 4 * 3 / peak));
    for (int64_t available : {int64_t(512) * MB, 2 * GB, 8 * GB, 23 * GB, 64 * GB, 256 * GB})
        for (int64_t scanPeak : {100 * MB, peak, 3 * GB, 40 * GB})
            for (int scans : {1, 5, 30, 200}) {
                const int count = batchWorkerCount(15, scans, scanPeak, available, 0);
                EXPECT_GE(count, 1);
                EXPECT_LE(count, scans);
                if (count > 1) {
                    EXPECT_LE(int64_t(count) * scanPeak, available / 4 * 3)
                        << available / MB << " MB, " << scanPeak / MB << " MB a scan, " << scans << " scans";
                }
            }
}
