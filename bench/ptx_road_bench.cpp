// The scan processor's PTX road, one run each, beside its anchors, for
// 1000, 2000 and 4000 scan lines of 2500 points each (one size after the
// other, every figure of a size before the next):
//  - a PTX with colour (about 115, 230 and 460 MB) converted to a
//    simple-scan grid and its colour picture, then "Generate Images" on it
//    (the converted .wzc, the stamped PNG, the JPG and the bubbles);
//  - parsing the same text alone (whole file read, seven numbers a line
//    through std::from_chars): the floor for the text part;
//  - CloudCompare's command-line import of the same file to its own format,
//    when the build found CloudCompare;
//  - OpenCV's cv::remap of the scan's intensity and colour onto a
//    panorama of the processor's size (as many columns as scan lines, the
//    rows of 150 of 180 degrees), its maps built from the same directions,
//    when the build found OpenCV.
// The ratios of each size are printed after the runs. PTX_ROAD_BENCH_KEEP
// keeps the outputs; PTX_ROAD_BENCH_FOLDER names a folder where the
// generated PTX files are kept and found again by later runs;
// PTX_ROAD_BENCH_FILE names one PTX of 2500 points a line to use alone
// (a missing one is generated there, 4000 lines, and kept).

#include "PtxParseFloor.h"
#include "RoomPtx.h"

#include "scanexchange/PyxPtxRead.h"
#include "scanprocessor/SyntheticImages.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#ifdef PTX_ROAD_BENCH_WITH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The scan lines (columns) of the file being run, and its points a line.
int kColumns = 4000;
constexpr int kRows = 2500;
constexpr int kSizes[] = {1000, 2000, 4000};
// The polar angle the rows span, from straight up.
constexpr double kPolarSpan = 150.0 * std::numbers::pi / 180.0;

// By figure name and size ("parse alone 1000"), for the ratios.
std::map<std::string, double> seconds;

double& figure(const char* name)
{
    return seconds[std::string(name) + " " + std::to_string(kColumns)];
}

std::filesystem::path workFolder()
{
    static const std::filesystem::path folder = [] {
        std::filesystem::path p = std::filesystem::temp_directory_path() /
                                  ("ptx_road_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return folder;
}

// The PTX of the current size, generated on first use.
std::string ptxFile()
{
    static std::map<int, std::string> made;
    auto& path = made[kColumns];
    if (path.empty()) {
        const char* given = std::getenv("PTX_ROAD_BENCH_FILE");
        const char* keep = std::getenv("PTX_ROAD_BENCH_FOLDER");
        std::string name;
        if (given)
            name = given;
        else if (keep)
            name = (std::filesystem::path(keep) / ("room_" + std::to_string(kColumns) + ".ptx")).string();
        else
            name = (workFolder() / ("room_" + std::to_string(kColumns) + ".ptx")).string();
        path = name;
        if (std::filesystem::exists(name))
            return path;
        if (keep)
            std::filesystem::create_directories(keep);
        writeRoomPtx(name, kColumns, kRows, kPolarSpan);
    }
    return path;
}

int64_t fileBytes(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : int64_t(size);
}

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PtxParseAlone(benchmark::State& state)
{
    const std::string input = ptxFile();
    std::vector<float> points(3 * std::size_t(kColumns) * kRows);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        parsePtxPointsFloor(input, std::size_t(fileBytes(input)), points);
        benchmark::DoNotOptimize(points.data());
        figure("parse alone") = since(start);
    }
    state.SetBytesProcessed(state.iterations() * fileBytes(input));
}

// The PTX reader alone: grid and colour picture.
void BM_PtxToGrid(benchmark::State& state)
{
    const std::string input = ptxFile();
    const std::filesystem::path folder = workFolder() / "grid";
    for (auto _ : state) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const auto start = std::chrono::steady_clock::now();
        PyxPtxRead reader(input, (folder / "room.xyz").string(), true);
        if (reader.convert() != 1) {
            state.SkipWithError("the PTX was not converted");
            return;
        }
        figure("ptx to grid") = since(start);
    }
    state.SetBytesProcessed(state.iterations() * fileBytes(input));
}

// The whole road: PTX to grid and picture, then the images of the grid.
void BM_PtxToWzcWithImages(benchmark::State& state)
{
    const std::string input = ptxFile();
    const std::filesystem::path folder = workFolder() / "road";
    for (auto _ : state) {
        std::filesystem::remove_all(folder);
        // The grid goes to a folder of its own, as the processor's
        // temporary folder, and the images beside the output name.
        std::filesystem::create_directories(folder / "temp");
        const std::string grid = (folder / "temp" / "room.xyz").string();
        const auto start = std::chrono::steady_clock::now();
        PyxPtxRead reader(input, grid, true);
        if (reader.convert() != 1) {
            state.SkipWithError("the PTX was not converted");
            return;
        }
        const double converted = since(start);
        const auto images = std::chrono::steady_clock::now();
        if (!generateSyntheticImages(grid, (folder / "room.xyz").string(), 2u | 4u, true, 5.0f, 2, 300, 209712, 50,
                                     32767, true)) {
            state.SkipWithError("the images were not generated");
            return;
        }
        figure("images") = since(images);
        figure("road's ptx to grid") = converted;
        figure("whole road") = since(start);
    }
    state.counters["grid_s"] = figure("road's ptx to grid");
    state.counters["images_s"] = figure("images");
    state.SetBytesProcessed(state.iterations() * fileBytes(input));
}

#ifdef PTX_ROAD_BENCH_CLOUDCOMPARE
void BM_CloudCompareImport(benchmark::State& state)
{
    const std::string input = ptxFile();
    const std::filesystem::path folder = workFolder() / "cloudcompare";
    std::filesystem::create_directories(folder);
    const std::filesystem::path copy = folder / "room.ptx";
    std::error_code error;
    std::filesystem::remove(copy, error);
    std::filesystem::create_symlink(std::filesystem::absolute(input), copy, error);
    const std::string command = "cd '" + folder.string() + "' && QT_QPA_PLATFORM=offscreen '" +
                                PTX_ROAD_BENCH_CLOUDCOMPARE + "' -SILENT -O room.ptx -C_EXPORT_FMT BIN -SAVE_CLOUDS" +
                                " > cloudcompare.log 2>&1";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("CloudCompare failed (see cloudcompare.log)");
            return;
        }
        figure("CloudCompare import") = since(start);
    }
    state.SetBytesProcessed(state.iterations() * fileBytes(input));
}
#endif

#ifdef PTX_ROAD_BENCH_WITH_OPENCV
// The scan's intensity and colour as 4000 x 2500 images (columns the scan
// lines), remapped onto the panorama: each panorama cell's direction gives
// the scan line and row it samples. The maps are built in the timed part.
void BM_OpenCvRemap(benchmark::State& state)
{
    // The processor's panorama: a column per scan line, a row per column
    // step of polar angle, the rows down to 150 degrees used.
    const int kWidth = kColumns, kFullHeight = kColumns / 2;
    const int kHeight = int(std::ceil(kFullHeight * 150.0 / 180.0));
    cv::Mat intensity(kRows, kColumns, CV_16UC1), colour(kRows, kColumns, CV_8UC3);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            intensity.at<uint16_t>(r, c) = uint16_t((c * 31 + r * 17) & 0x7FFF);
            colour.at<cv::Vec3b>(r, c) = cv::Vec3b(uint8_t(c / 3), uint8_t(r / 2), uint8_t(c + r));
        }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        cv::Mat mapX(kHeight, kWidth, CV_32FC1), mapY(kHeight, kWidth, CV_32FC1);
        for (int v = 0; v < kHeight; ++v) {
            float* mx = mapX.ptr<float>(v);
            float* my = mapY.ptr<float>(v);
            for (int u = 0; u < kWidth; ++u) {
                // The panorama cell's direction, and back to the scan's own
                // angles through the trigonometry a projection needs.
                const double azimuth = 2.0 * std::numbers::pi * (u + 0.5) / kWidth;
                const double polar = std::numbers::pi * (v + 0.5) / kFullHeight;
                const double dx = std::sin(polar) * std::cos(azimuth), dy = std::sin(polar) * std::sin(azimuth),
                             dz = std::cos(polar);
                double a = std::atan2(dy, dx);
                if (a < 0)
                    a += 2.0 * std::numbers::pi;
                const double p = std::acos(std::clamp(dz, -1.0, 1.0));
                mx[u] = float(a / (2.0 * std::numbers::pi) * kColumns);
                my[u] = float((kPolarSpan - p) / kPolarSpan * (kRows - 1));
            }
        }
        cv::Mat outIntensity, outColour;
        cv::remap(intensity, outIntensity, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        cv::remap(colour, outColour, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(outIntensity.data);
        benchmark::DoNotOptimize(outColour.data);
        figure("remap with maps") = since(start);
    }
}
#endif

void printRatio(int size, const char* what, const char* over, const char* anchor)
{
    const auto a = seconds.find(std::string(what) + " " + std::to_string(size)),
               b = seconds.find(std::string(anchor) + " " + std::to_string(size));
    if (a == seconds.end() || b == seconds.end() || !(b->second > 0)) {
        std::printf("%5d  %-12s / %-20s: not measured\n", size, what, anchor);
        return;
    }
    std::printf("%5d  %-12s %7.3f s / %-20s %7.3f s = %6.2f  (%s)\n", size, what, a->second, anchor, b->second,
                a->second / b->second, over);
}

// The columns of a given PTX (its first header line).
int columnsOf(const char* path)
{
    std::ifstream in(path);
    int columns = 0;
    in >> columns;
    return columns > 0 ? columns : kColumns;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Each size runs as its own benchmarks, in turn, so the size sets the
    // file before its runs.
    std::vector<int> sizes(std::begin(kSizes), std::end(kSizes));
    // A given file is run alone, at its own size; a missing one is made
    // at the largest size, whatever the sizes' order.
    if (const char* given = std::getenv("PTX_ROAD_BENCH_FILE"))
        sizes = {std::filesystem::exists(given) ? columnsOf(given) : kSizes[std::size(kSizes) - 1]};
    struct Run {
        const char* name;
        void (*body)(benchmark::State&);
    };
    const std::vector<Run> runs = {
        {"PtxParseAlone", BM_PtxParseAlone},
        {"PtxToGrid", BM_PtxToGrid},
        {"PtxToWzcWithImages", BM_PtxToWzcWithImages},
#ifdef PTX_ROAD_BENCH_CLOUDCOMPARE
        {"CloudCompareImport", BM_CloudCompareImport},
#endif
#ifdef PTX_ROAD_BENCH_WITH_OPENCV
        {"OpenCvRemap", BM_OpenCvRemap},
#endif
    };
    for (int size : sizes)
        for (const Run& run : runs) {
            const auto body = run.body;
            benchmark::RegisterBenchmark((std::string(run.name) + "/" + std::to_string(size)).c_str(),
                                         [size, body](benchmark::State& state) {
                                             kColumns = size;
                                             body(state);
                                         })
                ->Iterations(1)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");
#ifdef PTX_ROAD_BENCH_CLOUDCOMPARE
    std::printf("anchors: CloudCompare's command line (%s)", PTX_ROAD_BENCH_CLOUDCOMPARE);
#else
    std::printf("anchors: CloudCompare not found");
#endif
#ifdef PTX_ROAD_BENCH_WITH_OPENCV
    std::printf(", OpenCV %s cv::remap\n", CV_VERSION);
#else
    std::printf(", OpenCV not found\n");
#endif
    for (int size : sizes) {
        printRatio(size, "whole road", "goal <= 2", "parse alone");
        printRatio(size, "whole road", "goal <= 0.5", "CloudCompare import");
        printRatio(size, "images", "goal <= 4", "remap with maps");
        printRatio(size, "ptx to grid", "of the road", "parse alone");
    }
    // PTX_ROAD_BENCH_KEEP keeps the outputs for a look.
    std::error_code error;
    if (!std::getenv("PTX_ROAD_BENCH_KEEP"))
        std::filesystem::remove_all(workFolder(), error);
    else
        std::printf("outputs kept in %s\n", workFolder().c_str());
    return 0;
}
