// The scan processor's batch over N PTX scans of M points each, through the
// window's own analysis and "Process", beside a plain read of the same
// files (read() into a buffer) in the same run; prints both, their ratio
// and the peak memory of the process. The files are dropped from the page
// cache before each, so both read them from the disk.
//
//   batch_bench N M [workers]
//
// M points a scan make M / 2500 scan lines of 2500 points. `workers` (0 or
// left out: as many as the cores and the memory allow) caps the scans
// converted at once. BATCH_BENCH_FOLDER names the folder of the scans,
// outputs and working files (default: a folder in the temporary folder);
// everything made there is removed at the end, unless BATCH_BENCH_KEEP is
// set (to compare the converted files of two builds). BATCH_BENCH_SCANS
// names a folder where the PTX scans are kept and found again by later
// runs (of this build or another, for runs side by side), so that only the
// first run writes them.

#include "PtxBatch.h"
#include "RoomPtx.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace ptxbatch;

constexpr int kRows = 2500;
constexpr double kPolarSpan = 150.0 * std::numbers::pi / 180.0;

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s scans points-a-scan [workers]\n", argv[0]);
        return 2;
    }
    const int scans = std::max(1, std::atoi(argv[1]));
    const long long points = std::max(1LL, std::atoll(argv[2]));
    const int workers = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
    const int columns = int(std::max(2LL, points / kRows));

    const char* given = std::getenv("BATCH_BENCH_FOLDER");
    const std::filesystem::path folder =
        std::filesystem::path(given && *given ? given : std::filesystem::temp_directory_path().string()) /
        ("batch_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "temp");
    std::filesystem::create_directories(folder / "out");
    // The processor's working files (the grids of the scans) go there too.
    setenv("TEMP", (folder / "temp").c_str(), 1);
    setenv("HOME", folder.c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const char* kept = std::getenv("BATCH_BENCH_SCANS");
    const std::filesystem::path scanFolder = kept && *kept ? std::filesystem::path(kept) : folder;
    std::filesystem::create_directories(scanFolder);
    std::printf("%d PTX scans of %d x %d points in %s\n", scans, columns, kRows, scanFolder.c_str());
    std::fflush(stdout);
    std::vector<std::string> files;
    for (int i = 0; i < scans; ++i) {
        const std::string name = kept && *kept ? "scan" + std::to_string(i) + "_" + std::to_string(columns) + ".ptx"
                                               : "scan" + std::to_string(i) + ".ptx";
        const std::string path = (scanFolder / name).string();
        // Written under another name first: a run cut short leaves no
        // partial scan for the next to take.
        // Its own name per process, so that runs side by side over the same
        // kept scans never write one file (the later rename replaces the
        // earlier's whole scan with an equal one).
        const std::string part = path + ".part." + std::to_string(::getpid());
        if (!(kept && *kept && std::filesystem::exists(path))) {
            std::error_code error;
            bool written = writeRoomPtx(part, columns, kRows, kPolarSpan, i);
            if (written) {
                std::filesystem::rename(part, path, error);
                written = !error;
            }
            if (!written) {
                std::fprintf(stderr, "could not write %s\n", path.c_str());
                std::filesystem::remove(part, error);
                std::filesystem::remove_all(folder, error);
                return 1;
            }
        }
        files.push_back(path);
    }
    long long bytes = 0;
    for (const std::string& f : files)
        bytes += (long long)std::filesystem::file_size(f);

    evict(files);
    const auto readStart = std::chrono::steady_clock::now();
    const long long read = plainRead(files);
    const double readSeconds = since(readStart);

    auto batch = std::make_unique<Batch>(files, (folder / "out").string(), workers);

    evict(files);
    const long peakBefore = peakKilobytes();
    const double cpuBefore = processorSeconds();
    const auto batchStart = std::chrono::steady_clock::now();
    batch->process();
    const double batchSeconds = since(batchStart);
    const double batchCpu = processorSeconds() - cpuBefore;

    int converted = 0;
    for (const std::string& f : files)
        converted += std::filesystem::exists(folder / "out" / std::filesystem::path(f).filename().replace_extension(".wzc"));

    std::printf("scans %d x %lld points (%.1f MB in all), %d converted\n", scans, (long long)columns * kRows,
                double(bytes) / 1e6, converted);
    std::printf("plain read   %8.2f s  %8.1f MB/s (%lld bytes)\n", readSeconds, double(read) / 1e6 / readSeconds,
                read);
    std::printf("batch        %8.2f s  %8.1f MB/s  workers %s\n", batchSeconds, double(bytes) / 1e6 / batchSeconds,
                workers ? std::to_string(workers).c_str() : "automatic");
    std::printf("batch cpu    %8.2f s  (%.1f cores busy on average)\n", batchCpu, batchCpu / batchSeconds);
    std::printf("batch / read %8.2f  (goal <= 2.5)\n", batchSeconds / readSeconds);
    std::printf("peak memory  %8.1f MB (%.1f MB before the batch)\n", double(peakKilobytes()) / 1024.0,
                double(peakBefore) / 1024.0);

    batch.reset();
    const char* keep = std::getenv("BATCH_BENCH_KEEP");
    std::error_code error;
    if (keep && *keep)
        std::printf("kept %s\n", folder.c_str());
    else
        std::filesystem::remove_all(folder, error);
    return converted == scans ? 0 : 1;
}
