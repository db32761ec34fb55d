// The scan processor's PTX road, one run each, beside its anchors:
//  - a 4000 x 2500 PTX with colour (about 460 MB) converted to a simple-scan
//    grid and its colour picture, then "Generate Images" on it (the
//    converted .wzc, the stamped PNG, the JPG and the bubbles);
//  - parsing the same text alone (whole file read, seven numbers a line
//    through std::from_chars): the floor for the text part;
//  - CloudCompare's command-line import of the same file to its own format,
//    when the build found CloudCompare;
//  - OpenCV's cv::remap of the scan's intensity and colour onto a
//    4000 x 1670 panorama, its maps built from the same directions, when
//    the build found OpenCV.
// The ratios are printed after the runs. PTX_ROAD_BENCH_KEEP keeps the
// outputs; PTX_ROAD_BENCH_FILE names a PTX to use instead of the generated
// one (a missing one is generated there and kept).

#include "PtxParseFloor.h"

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

constexpr int kColumns = 4000;
constexpr int kRows = 2500;
// The polar angle the rows span, from straight up.
constexpr double kPolarSpan = 150.0 * std::numbers::pi / 180.0;

std::map<std::string, double> seconds;   // by figure name, for the ratios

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

// The point of column c, row r of a box-shaped room around the scanner:
// rows run from the floor upwards in the file (intensities positive).
void roomPoint(int c, int r, double& x, double& y, double& z)
{
    const double azimuth = 2.0 * std::numbers::pi * c / kColumns;
    const double polar = kPolarSpan * (kRows - 1 - r) / (kRows - 1) + 0.01;
    const double dx = std::sin(polar) * std::cos(azimuth), dy = std::sin(polar) * std::sin(azimuth),
                 dz = std::cos(polar);
    // Walls at x = +-6, y = +-4, floor at z = -1.5, ceiling at 2.5.
    double t = 1e9;
    if (dx != 0)
        t = std::min(t, (dx > 0 ? 6.0 : -6.0) / dx);
    if (dy != 0)
        t = std::min(t, (dy > 0 ? 4.0 : -4.0) / dy);
    if (dz != 0)
        t = std::min(t, (dz > 0 ? 2.5 : -1.5) / dz);
    x = t * dx;
    y = t * dy;
    z = t * dz;
}

const std::string& ptxFile()
{
    static const std::string path = [] {
        const char* given = std::getenv("PTX_ROAD_BENCH_FILE");
        if (given && std::filesystem::exists(given))
            return std::string(given);
        const std::string name = given ? std::string(given) : (workFolder() / "room.ptx").string();
        std::ofstream out(name, std::ios::binary);
        out << kColumns << "\n" << kRows << "\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n"
            << "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
        std::vector<char> text;
        text.reserve(64 * std::size_t(kRows));
        auto put = [&](const char* b, const char* e) { text.insert(text.end(), b, e); };
        auto number = [&](double v) {
            char b[32];
            put(b, std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 6).ptr);
        };
        auto whole = [&](int v) {
            char b[16];
            put(b, std::to_chars(b, b + sizeof b, v).ptr);
        };
        for (int c = 0; c < kColumns; ++c) {
            text.clear();
            for (int r = 0; r < kRows; ++r) {
                double x, y, z;
                roomPoint(c, r, x, y, z);
                // A few points without a return, as a real scan has.
                const bool none = (c * 7 + r * 13) % 97 == 0;
                const double intensity = 0.2 + 0.6 * std::fabs(std::sin(0.01 * c + 0.003 * r));
                if (none) {
                    static const char empty[] = "0 0 0 0.500000 0 0 0\n";
                    put(empty, empty + sizeof empty - 1);
                    continue;
                }
                for (double v : {x, y, z, intensity}) {
                    number(v);
                    text.push_back(' ');
                }
                whole((c / 3) % 256);
                text.push_back(' ');
                whole((r / 2) % 256);
                text.push_back(' ');
                whole((c + r) % 256);
                text.push_back('\n');
            }
            out.write(text.data(), std::streamsize(text.size()));
        }
        return name;
    }();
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
        seconds["parse alone"] = since(start);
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
        seconds["ptx to grid"] = since(start);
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
        seconds["images"] = since(images);
        seconds["road's ptx to grid"] = converted;
        seconds["whole road"] = since(start);
    }
    state.counters["grid_s"] = seconds["road's ptx to grid"];
    state.counters["images_s"] = seconds["images"];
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
    std::filesystem::create_symlink(input, copy, error);
    const std::string command = "cd '" + folder.string() + "' && QT_QPA_PLATFORM=offscreen '" +
                                PTX_ROAD_BENCH_CLOUDCOMPARE + "' -SILENT -O room.ptx -C_EXPORT_FMT BIN -SAVE_CLOUDS" +
                                " > cloudcompare.log 2>&1";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("CloudCompare failed (see cloudcompare.log)");
            return;
        }
        seconds["CloudCompare import"] = since(start);
    }
    state.SetBytesProcessed(state.iterations() * fileBytes(input));
}
BENCHMARK(BM_CloudCompareImport)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif

#ifdef PTX_ROAD_BENCH_WITH_OPENCV
// The scan's intensity and colour as 4000 x 2500 images (columns the scan
// lines), remapped onto the panorama: each panorama cell's direction gives
// the scan line and row it samples. The maps are built in the timed part.
void BM_OpenCvRemap(benchmark::State& state)
{
    constexpr int kWidth = 4000, kHeight = 1670;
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
                const double polar = std::numbers::pi * (v + 0.5) / 2000.0;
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
        seconds["remap with maps"] = since(start);
    }
}
BENCHMARK(BM_OpenCvRemap)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif

void printRatio(const char* what, const char* over, const char* anchor)
{
    const auto a = seconds.find(what), b = seconds.find(anchor);
    if (a == seconds.end() || b == seconds.end() || !(b->second > 0)) {
        std::printf("%-12s / %-20s: not measured\n", what, anchor);
        return;
    }
    std::printf("%-12s %7.3f s / %-20s %7.3f s = %6.2f  (%s)\n", what, a->second, anchor, b->second,
                a->second / b->second, over);
}

} // namespace

BENCHMARK(BM_PtxParseAlone)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PtxToGrid)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PtxToWzcWithImages)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");
    printRatio("whole road", "goal <= 2", "parse alone");
    printRatio("whole road", "goal <= 0.5", "CloudCompare import");
    printRatio("images", "goal <= 2", "remap with maps");
    printRatio("ptx to grid", "of the road", "parse alone");
    // PTX_ROAD_BENCH_KEEP keeps the outputs for a look.
    std::error_code error;
    if (!std::getenv("PTX_ROAD_BENCH_KEEP"))
        std::filesystem::remove_all(workFolder(), error);
    else
        std::printf("outputs kept in %s\n", workFolder().c_str());
    return 0;
}
