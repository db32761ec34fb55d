// The model report at plant size: 2,000 scans (100 viewpoints of 20) with
// 20 targets each. The export (every scan file read for its header and
// targets), the import into a new model window and the report viewer's two
// parses, beside `xmllint --stream` over the same file (the floor: one
// streaming pass of a C parser, its process start included).

#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/model/support/SearchPath.h"
#include "modeller/reports/ModelReport.h"
#include "modeller/view3d/dialogs/ReportDisplay.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/SolidRegistry.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "core/NativePath.h"
#include "kernel/Startup.h"
#include "scan/images/WZCImage.h"
#include "scan/support/ScanStatusCode.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr int viewpointCount = 100;
constexpr int scansPerViewpoint = 20;
constexpr int targetsPerScan = 20;

// Answers every message with 1 and shows nothing, so no dialog can hold up a run. Plant installs
// it for both message hooks.
int quiet(const char*, int) { return 1; }

QApplication& application()
{
    // QApplication keeps a reference to argc and uses the argv strings for as long as it lives, so
    // all three are static rather than locals.
    static int argc = 1;
    static char name[] = "model_report_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // Qt picks its platform plugin while the application is constructed, so the default has to
        // be set first. A value already in the environment wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// The scans, the model and its report file, made once.
struct Plant {
    // Members are destroyed in reverse order, so the folder, declared first, is deleted only after
    // the window whose nodes name files in it.
    QTemporaryDir dir;
    std::string folder;
    std::unique_ptr<threeDrawMulti_c> window;
    std::string reportFile;
    // The bytes of reportFile, kept for the parse that runs from memory and for the size used in
    // every throughput figure.
    std::string reportText;

    Plant()
    {
        // The benchmarks don't call application() themselves; they rely on plant() having made it.
        application();
        registerSolidClasses();
        api_start_modeller(0);
        setMessageCallback(quiet);
        setMessageBoxEntry(quiet);
        folder = suitePath(dir.path().toStdString());
        SearchPathHooks hooks;
        // A copy captured by value, so that the hook holds its own string and never refers back to
        // this Plant.
        const std::string searched = folder;
        hooks.searchPaths = [searched](std::vector<std::string>& paths, std::vector<bool>& flags) {
            paths = {searched};
            flags = {true};
        };
        hooks.editSearchPath = [](const std::string&) { return -1; };
        setSearchPathHooks(hooks);
        clearSearchPathCache();
        // An opener that does nothing keeps a viewer from appearing if the export asks for one.
        reportViewerOpener() = [](const std::string&) {};

        // One small scan holding its targets, copied under every name.
        WZCImage scan;
        // 8 x 4 is only 32 pixels, so 2,000 copies stay small on disk and the pixels weigh little
        // beside the header and targets.
        scan.setSize(8, 4);
        scan.setHasIntensity(true);
        scan.setHasRange(true);
        scan.titleString = "bench";
        scan.setHeaderParameter(1, int32_t(14));
        scan.parseHeaderBlock();
        scan.intensityImageRef().createRaw(8, 4, 0);
        scan.rangeImageRef().createRaw(8, 4, 0);
        scan.clearTargets();
        for (int t = 0; t < targetsPerScan; ++t) {
            // Target 3, for example, is T3 at (3, 1.5, 1). Since the scans are copies of one file,
            // each holds the same names T0 to T19.
            TargetPos target("T" + std::to_string(t), FloatVector(float(t), 0.5f * float(t), 1.0f),
                             FloatVector(0, 0, 1), 0);
            target.usedForRegistration = 1;
            scan.insertTarget(target, false);
        }
        const QString first = dir.filePath(QStringLiteral("first.wzc"));
        // A failed setup ends the program here, as with the report below, rather than letting the
        // benchmarks time an incomplete plant.
        if (scan.saveScanFile(suitePath(first.toStdString()), 0, 0) != ScanWritten) std::abort();

        window = std::make_unique<threeDrawMulti_c>(true);
        window->setFileName(dir.filePath(QStringLiteral("plant.sat")).toStdString());
        for (int v = 0; v < viewpointCount; ++v) {
            auto* viewpoint = new RotVkNode(window.get(), window->getRootNode(), "ViewNode");
            viewpoint->setName(("Station " + std::to_string(v)).c_str());
            // Poses vary with the index so that the nodes don't all share one transform: viewpoint
            // 3 gets (0, 0, 0.03) and (3, 6, 0).
            viewpoint->setFullTransform(Vector(0, 0, 0.01 * v), Vector(v, 2.0 * v, 0));
            for (int s = 0; s < scansPerViewpoint; ++s) {
                // The underscore keeps names unique: viewpoint 1, scan 11 and viewpoint 11, scan 1
                // would otherwise both be scan111.wzc. The node below gets the same name as its
                // file, which is how the two are matched in the search folder.
                const std::string file = "scan" + std::to_string(v) + "_" + std::to_string(s) + ".wzc";
                QFile::copy(first, dir.filePath(QString::fromStdString(file)));
                auto* node = new ImageNode(window.get(), viewpoint, "ImageNode");
                node->setName(file.c_str());
                node->setFullTransform(Vector(0.001 * s, 0, 0), Vector(0.1 * s, 0, 1.5));
            }
        }
        clearSearchPathCache();
        reportFile = dir.filePath(QStringLiteral("plant.pxr")).toStdString();
        if (!writeModelReportFile(window->getRootNode(), reportFile)) std::abort();
        std::ifstream in(reportFile, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        reportText = all.str();
    }
};

// Made on first use; let go after the run so that its folder goes too.
std::unique_ptr<Plant>& plantHolder()
{
    static std::unique_ptr<Plant> made;
    return made;
}

Plant& plant()
{
    // Each benchmark calls this before its timing loop, so the costly setup stays out of the
    // measurements whichever benchmark a filter lets run first.
    if (!plantHolder()) plantHolder() = std::make_unique<Plant>();
    return *plantHolder();
}

void setCounters(benchmark::State& state)
{
    // Called after the loop, when iterations() is the final count. Every benchmark, the export
    // included, is rated against the size of the same report file, so their bytes per second
    // compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(plant().reportText.size()));
    state.counters["scans"] = viewpointCount * scansPerViewpoint;
    state.counters["file_bytes"] = static_cast<double>(plant().reportText.size());
}

void BM_ExportText(benchmark::State& state)
{
    Plant& p = plant();
    for (auto _ : state) {
        // As the program's export starts: no scan name seen yet (else every
        // scan would be told as a second one).
        reportedScanNames().clear();
        const std::string text = modelReportText(p.window->getRootNode());
        benchmark::DoNotOptimize(text.size());
    }
    setCounters(state);
}

void BM_Import(benchmark::State& state)
{
    Plant& p = plant();
    for (auto _ : state) {
        // A new window for each pass, so an import never meets nodes left by the one before.
        // Making it is timed; destroying it is not.
        auto target = std::make_unique<threeDrawMulti_c>(true);
        if (!target->getRootNode()->readModelReport(p.reportFile)) state.SkipWithError("import failed");
        benchmark::DoNotOptimize(target->getRootNode()->getChildCount());
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
    setCounters(state);
}

// The import's parse alone (the whole text read before the model is touched).
void BM_ImportParse(benchmark::State& state)
{
    Plant& p = plant();
    // Converted once outside the loop, so neither the copy nor any disk read counts as parsing.
    const QByteArray bytes = QByteArray::fromStdString(p.reportText);
    for (auto _ : state) {
        // Fresh for each pass so that results can't pile up; freeing them at the end of the pass
        // is part of the time.
        ReportContents contents;
        std::string error;
        long long line = 0, column = 0;
        if (!parseModelReport(bytes, contents, error, line, column)) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(contents.viewpoints.size());
    }
    setCounters(state);
}

// The viewer opened on the file: both panes parse it.
void BM_ViewerTwoParses(benchmark::State& state)
{
    Plant& p = plant();
    const QString name = QString::fromStdString(p.reportFile);
    for (auto _ : state) {
        auto display = std::make_unique<ReportDisplay>(Qt::Horizontal, nullptr, name);
        benchmark::DoNotOptimize(display->firstView());
        state.PauseTiming();
        display.reset();
        state.ResumeTiming();
    }
    setCounters(state);
}

void BM_XmllintStream(benchmark::State& state)
{
    Plant& p = plant();
    // Probed before the loop, so a machine without the tool skips this one benchmark and still
    // runs the others.
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
        state.SkipWithError("no xmllint");
        return;
    }
    const std::string command = "xmllint --stream --noout '" + p.reportFile + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("xmllint refused the file");
    setCounters(state);
}

}  // namespace

BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerTwoParses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmllintStream)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // A mistyped option stops the program here, before any plant is built.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Done while main is still running, not among the static destructors. If the filter matched
    // nothing, the holder is empty and this does nothing.
    plantHolder().reset();
    return 0;
}
