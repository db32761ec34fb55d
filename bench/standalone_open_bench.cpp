// A large converted scan opened from the File menu's scan browser (through
// the command object's file selection) until its bubble view and its
// single-scan 3D window are shown, beside the floors: the scan library's load
// alone and reading the file's bytes; the open's first limiting of the loaded
// scan alone, and the load with that limiting judged beside it; the scan
// limited again with new limits after it is open; and the open of a scan too
// small to cost anything, which leaves what making and first painting the
// windows costs. The opens are timed from a main window already on the
// screen, once the program has made the first 3D window's view as it does
// while it waits for its user (that making shown apart); each also shows
// what the file selection (load and making the windows) and the events
// after it (first paints and composing) took, and the first open beside the
// later ones. Needs the run's X display (GL).
#include "modeller/app/PyxCommandObject.h"
#include "modeller/app/PyxInterface.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/view3d/OglClass.h"
#include "scan/images/WZCImage.h"
#include "scan/support/ScanStatusCode.h"
#include "scan/tests/ScanImageFixtures.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <vector>

namespace {

constexpr int columns = 10000, rows = 4400;

bool ready()
{
    static const bool ok = [] {
        if (!std::getenv("DISPLAY"))
            return false;
        // As the program's start-up sets it.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        static int argc = 1;
        static char name[] = "standalone_open_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        return true;
    }();
    return ok;
}

// The scans written so far, removed at the end.
std::vector<std::string> writtenScans;

std::string writeScan(const char* name, int width, int height)
{
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("standalone_open_bench_" + std::string(name) + std::to_string(::getpid()) + ".wzc"))
                                 .string();
    {
        WZCImage scan;
        makeScan(scan, width, height);
        if (scan.saveScanFile(file, 0, 0) != ScanWritten)
            std::fprintf(stderr, "the scan could not be written\n");
    }
#ifdef __GLIBC__
    // The scan made in memory to be written, pixel by pixel, leaves hundreds
    // of megabytes free in the allocator's heap, which no run of the program
    // has: the first window whose making trims the heap would give them
    // back inside the timed open.
    malloc_trim(0);
#endif
    writtenScans.push_back(file);
    return file;
}

const std::string& scanFile()
{
    static const std::string path = writeScan("", columns, rows);
    return path;
}

// A scan of 200 by 100 pixels: its open is what the windows cost whatever
// the scan's size.
const std::string& smallScanFile()
{
    static const std::string path = writeScan("small_", 200, 100);
    return path;
}

struct RemoveScan {
    ~RemoveScan()
    {
        for (const std::string& file : writtenScans)
            std::remove(file.c_str());
    }
};

void readBytes(benchmark::State& state)
{
    const std::string& path = scanFile();
    std::vector<char> buffer(1 << 22);
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::size_t total = 0;
        while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0)
            total += std::size_t(in.gcount());
        benchmark::DoNotOptimize(total);
    }
    state.counters["MB"] = double(std::filesystem::file_size(path)) / 1e6;
}

void scanLibraryLoad(benchmark::State& state)
{
    const std::string& path = scanFile();
    for (auto _ : state) {
        WZCImage image;
        const int status = image.loadFile(path, 0, 24.0f);
        if (status != ScanRead && status != ScanOperationSuccessful)
            state.SkipWithError("the scan did not load");
        benchmark::DoNotOptimize(image.getSizeX());
    }
}

// The open's own limiting: a freshly loaded scan limited with the program's
// default limits, as the open does before its windows are made. No line has
// been inflated yet, so every line of both images is.
void limitFirst(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto image = std::make_unique<WZCImage>();
        const int status = image->loadFile(scanFile(), 0, 24.0f);
        if (status != ScanRead && status != ScanOperationSuccessful) {
            state.SkipWithError("the scan did not load");
            return;
        }
        state.ResumeTiming();
        image->setLimits(20, 32768, 400, 25000);
        state.PauseTiming();
        image.reset();
        state.ResumeTiming();
    }
}

// The load with the open's first limiting, judged beside the read of the
// scan's masks, as the open does it.
void loadAndLimitFirst(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto image = std::make_unique<WZCImage>();
        state.ResumeTiming();
        const int status = image->loadFileAndLimit(scanFile(), false, 24, 20, 32768, 400, 25000);
        if (status != ScanRead && status != ScanOperationSuccessful) {
            state.SkipWithError("the scan did not load");
            return;
        }
        state.PauseTiming();
        image.reset();
        state.ResumeTiming();
    }
}

// The limits changed on a scan that was opened with the defaults: the
// windows' clipping settings limit it again with every change.
void limitAgain(benchmark::State& state)
{
    WZCImage image;
    const int status = image.loadFile(scanFile(), 0, 24.0f);
    if (status != ScanRead && status != ScanOperationSuccessful) {
        state.SkipWithError("the scan did not load");
        return;
    }
    image.setLimits(20, 32768, 400, 25000);
    ClipOptions& clip = image;
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        clip.rangeMin = narrow ? 2000 : 400;
        clip.rangeMax = narrow ? 20000 : 25000;
        clip.intensityMin = narrow ? 100 : 20;
        clip.intensityMax = narrow ? 30000 : 32768;
        image.limitRangeIntensity(1, 1, 0);
    }
}

void openThroughFileSelect(benchmark::State& state, const std::string& path)
{
    if (!ready()) {
        state.SkipWithError("no X display");
        return;
    }
    setMessageBoxEntry([](const char*, int) { return 1; });
    auto options = std::make_unique<GlobalVariables>(std::filesystem::temp_directory_path().string());
    PyxCommandObject commands(std::move(options));
    commands.messageCallback = [](const char*, int) { return 1; };
    pyxFnc = &commands;
    PyxInterface window;
    window.closeConfirmed = [] {};
    window.show();
    commands.mainWindow = &window;
    // The user opens a scan from a main window that is on the screen: its
    // first frame is not the open's. The program is idle while the user
    // chooses a file, and makes the first 3D window's view meanwhile: that
    // making is shown apart, as long as the pass of events it came in took.
    QElapsedTimer waited;
    waited.start();
    double preparing = 0;
    const QWidget* workspace = window.getWorkspaceBackground();
    for (;;) {
        const bool exposed = window.windowHandle() && window.windowHandle()->isExposed();
        const bool prepared = OglClass::isViewWaitingOn(workspace);
        if ((exposed && prepared) || waited.elapsed() > 5000)
            break;
        QElapsedTimer pass;
        pass.start();
        // One pass at a time: the making is not timed with the frame
        // before it.
        QApplication::processEvents();
        if (!prepared && OglClass::isViewWaitingOn(workspace))
            preparing = double(pass.nsecsElapsed()) / 1e6;
    }
    QApplication::processEvents();
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    double selecting = 0, events = 0, first = 0, later = 0;
    int opens = 0;
    for (auto _ : state) {
        commands.options()->currentFileReadType = GV_XYZIM_OPEN;
        const Clock::time_point start = Clock::now();
        commands.fileSelect(std::string(), path);
        const Clock::time_point selected = Clock::now();
        // Both windows painted once.
        QApplication::processEvents();
        const Clock::time_point painted = Clock::now();
        state.PauseTiming();
        selecting += ms(selected - start);
        events += ms(painted - selected);
        (opens++ == 0 ? first : later) += ms(painted - start);
        if (commands.standalone.count != 1)
            state.SkipWithError("the scan did not open");
        commands.standalone.freeNodes(1);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (opens > 0) {
        state.counters["select_ms"] = selecting / opens;
        state.counters["events_ms"] = events / opens;
        state.counters["first_ms"] = first;
        state.counters["prepare_ms"] = preparing;
        if (opens > 1)
            state.counters["later_ms"] = later / (opens - 1);
    }
    pyxFnc = nullptr;
}

void openThroughFileSelect(benchmark::State& state)
{
    openThroughFileSelect(state, scanFile());
}

void openSmallScanThroughFileSelect(benchmark::State& state)
{
    openThroughFileSelect(state, smallScanFile());
}

}  // namespace

BENCHMARK(readBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(scanLibraryLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(limitFirst)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(loadAndLimitFirst)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(limitAgain)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(openThroughFileSelect)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(openSmallScanThroughFileSelect)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const RemoveScan cleanup;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
