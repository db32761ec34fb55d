// Opening a DXF plan in its plan widget under the run's X display: read,
// compiled once and its extents found by off-screen renderings, beside the
// same plan opened with its extents known (no search).
#include "modeller/plans/DXFViewer.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Lays the lines out as a grid 200 to a row, 2 units apart, starting at (100, 50). With 20000
// entities the last one has i % 200 = 199 and i / 200 = 99, so it runs from (498, 248) to (499.5,
// 249). The box in openPlan rests on this layout, so change both together.
std::string writePlan(int entities)
{
    // The process id keeps two runs at once from writing over each other's plan.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("plan_open_bench_" + std::to_string(::getpid()) + ".dxf")).string();
    std::ofstream out(path, std::ios::binary);
    out << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\n0\n62\n7\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n"
           "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < entities; ++i) {
        const double x = 100.0 + (i % 200) * 2.0, y = 50.0 + (i / 200) * 2.0;
        out << "0\nLINE\n8\n0\n10\n"
            << x << "\n20\n"
            << y << "\n30\n0\n11\n"
            << x + 1.5 << "\n21\n"
            << y + 1.0
            << "\n31\n0\n";
    }
    out << "0\nENDSEC\n0\nEOF\n";
    return path;
}

// The static initialiser does its work on the first call and later calls reuse the answer, so just
// one QApplication is made. DISPLAY is tested first because Qt ends the process when it can't
// reach a display.
bool ready()
{
    static const bool ok = [] {
        if (!std::getenv("DISPLAY"))
            return false;
        // Qt needs this attribute set before the application object exists.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        // QApplication keeps references to argc and argv, so they must live as long as it does.
        static int argc = 1;
        static char name[] = "plan_open_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        return true;
    }();
    return ok;
}

void openPlan(benchmark::State& state, bool known)
{
    if (!ready()) {
        state.SkipWithError("no X display");
        return;
    }
    const std::string path = writePlan(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        DXFViewer viewer;
        viewer.createDXF(false, nullptr);
        // Encloses writePlan's grid: 20000 entities make 100 rows of 2 units, so the upper y is 50
        // + 200 = 250, just above the last line's end at 249.
        FloatVector lo(100, 50, 0), hi(500, 50 + state.range(0) / 100.0, 0);
        const int status = viewer.popUp(path.c_str(), "bench.dxf", known, lo, hi);
        // Leaves the loop rather than the function, so the temporary plan is still removed below.
        if (status != 0) {
            state.SkipWithError("plan not loaded");
            break;
        }
        benchmark::DoNotOptimize(lo);
    }
    std::remove(path.c_str());
}

void BM_OpenPlanSearchingExtents(benchmark::State& state) { openPlan(state, false); }
void BM_OpenPlanKnownExtents(benchmark::State& state) { openPlan(state, true); }

}  // namespace

BENCHMARK(BM_OpenPlanSearchingExtents)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenPlanKnownExtents)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
