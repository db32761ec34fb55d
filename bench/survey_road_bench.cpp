// A survey of N scans of M points each through both programs, step by step:
// PTX scans of a room whose wall carries coded targets of the finder's
// design (three bright dots round a checkerboard, a ring of grey cells for
// the number), seen from N scanner places; a plain read of the PTX files
// from the disk (the floor); the scan processor's batch through its window
// ("Process", in a program of its own: survey_road_batch, beside this
// one); then, in the modelling program started by its own start-up,
// the project file imported (File > Import > Model Report), every scan
// loaded, one frame of the model window, the scans unloaded, "Find
// AutoTargets in all Scans" on the world view and "Register with Targets" on
// every viewpoint. Prints, a step a line, the wall time, the processor time,
// the peak resident memory of the step (the process's high-water mark,
// reset before it) and the resident memory after it; then the targets found,
// how well the registered scans agree on them and the model window's
// redraws during the target search and the registrations. Beside the
// resident memory, the allocator's blocks in use and what is resident but
// marked free to the system; a last row trims the heap (malloc_trim) to show
// what of the rest the allocator holds free. Then what one loaded scan keeps
// on average, split into its whole-grid bit masks, its lines (compressed
// blocks of every image the file holds, and plain samples), the lines'
// records and the rest, with the machine's load average.
//
//   survey_road_bench N M
//
// A scan covers M points of a grid of 10000 columns a turn, about 1.6 times
// as wide as high, round the direction of the wall. SURVEY_BENCH_FOLDER names
// the folder of the scans and of what the programs write (default: a folder
// in the temporary folder); the PTX files are removed once converted and the
// folder at the end. Needs an X display with GL (xvfb-run).

// Before any Qt header: its sampling takes a parameter named as Qt's macro.
#include "modeller/app/tests/road/RoadRoom.h"

#include "PtxBatch.h"

#include "modeller/app/PyxInterface.h"
#include "modeller/app/VandrelMain.h"
#include "modeller/components/Forge.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "core/Matrix.h"
#include "scan/formats/LargeBuffer.h"
#include "scan/images/WZCImage.h"
#include "scan/masks/ImageMask.h"
#include "kernel/Startup.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMessageBox>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace ptxbatch;

// The wall's targets: the road's five and two more beside them, so that a
// scanner moved sideways still sees four numbered ones.
std::vector<road::Target> surveyTargets()
{
    std::vector<road::Target> targets = road::roadTargets();
    targets.push_back({1005, -1.25, 0.7});
    targets.push_back({1006, 1.3, 0.65});
    return targets;
}

// Scanner k's place: within 0.4 m of the first scanner of the road, turned
// by a few degrees, the same for the same k.
road::Pose surveyPose(int k)
{
    const double u = std::fmod(0.618034 * k, 1.0), v = std::fmod(0.414214 * k, 1.0);
    return road::Pose{Vector(-0.4 * u, 0.8 * v - 0.4, 0.95 + 0.1 * u), (8.0 * v - 4.0) * M_PI / 180};
}

// The cells of a scan of about `points` points round the wall's direction.
road::ScanWindow surveyWindow(long long points)
{
    road::ScanWindow window;
    window.rows = std::clamp(int(std::lround(std::sqrt(double(points) / 1.6))), 50, road::columnsPerTurn / 2 - 200);
    window.columns = std::clamp(int(points / window.rows), 50, road::columnsPerTurn);
    window.column0 = 2500 - window.columns / 2;
    window.row0 = std::max(100, 2620 - window.rows / 2);
    return window;
}

// ---- memory and time of a step

long statusKilobytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, length, key) == 0)
            return std::atol(line.c_str() + length);
    return 0;
}

// Resident memory the process has marked free to the system but the system
// has not taken back yet (it still counts as resident).
long lazyFreeKilobytes()
{
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line))
        if (line.compare(0, 9, "LazyFree:") == 0)
            return std::atol(line.c_str() + 9);
    return 0;
}

// What the program holds of the allocator: blocks in use, mapped ones too.
long heapInUseKilobytes()
{
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
#else
    return 0;
#endif
}

// Resets the resident high-water mark to what is resident now; false when
// the kernel does not allow it (the step's peak is then the process's).
bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return bool(clear);
}

struct Step {
    std::string name;
    double seconds = 0, cpu = 0;
    long peakKb = 0, afterKb = 0, heapKb = 0, lazyKb = 0;
    std::string note;
};
std::vector<Step> steps;
bool peaksReset = true;

void timeStep(const std::string& name, const std::function<std::string()>& body)
{
    peaksReset = resetPeak() && peaksReset;
    const double cpu = processorSeconds();
    const auto start = Clock::now();
    Step step;
    step.name = name;
    step.note = body();
    step.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    step.cpu = processorSeconds() - cpu;
    step.peakKb = statusKilobytes("VmHWM:");
    step.afterKb = statusKilobytes("VmRSS:");
    step.heapKb = heapInUseKilobytes();
    step.lazyKb = lazyFreeKilobytes();
    steps.push_back(step);
    std::printf("  %-34s %8.2f s  peak %8.1f MB\n", name.c_str(), step.seconds, step.peakKb / 1024.0);
    std::fflush(stdout);
}

// The processor's batch in its own program beside this one (as the
// processor runs), its figures as it reports them: its wall time from its
// "Process" to the end, its processor time and its peak memory.
void runBatch(const std::vector<std::string>& files, const std::string& out)
{
    const std::filesystem::path helper =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "survey_road_batch";
    std::string command = "QT_QPA_PLATFORM=offscreen '" + helper.string() + "' '" + out + "'";
    for (const std::string& f : files)
        command += " '" + f + "'";
    Step step;
    step.name = "conversion batch (Process)";
    const auto start = Clock::now();
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe))
            if (std::sscanf(line, "batch %lf s cpu %lf s peak %ld kB", &step.seconds, &step.cpu, &step.peakKb) == 3)
                step.note = "its own process; " +
                            std::to_string(std::chrono::duration<double>(Clock::now() - start).count()).substr(0, 6) +
                            " s with its start";
        ::pclose(pipe);
    }
    if (step.note.empty())
        step.note = "the processor's batch did not report";
    step.afterKb = statusKilobytes("VmRSS:");
    step.heapKb = heapInUseKilobytes();
    step.lazyKb = lazyFreeKilobytes();
    steps.push_back(step);
    std::printf("  %-34s %8.2f s  peak %8.1f MB\n", step.name.c_str(), step.seconds, step.peakKb / 1024.0);
    std::fflush(stdout);
}

// ---- the modelling program's questions

std::map<std::string, int> messagesSeen;
std::string importFile;

int answerMessage(const char* text, int)
{
    ++messagesSeen[text != nullptr ? text : ""];
    return 1;
}
QStringList answerDialog(FileDialogRequest&) { return {QString::fromStdString(importFile)}; }
// The parts catalogues are not part of a survey.
void ignoreCatalogueWarning(const std::string&, const std::string&) {}

void serveEventsUntil(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

std::vector<ImageNode*> scanNodesOf(RotVkNode* root)
{
    std::vector<ImageNode*> scans;
    for (int i = 0; root != nullptr && i < root->getChildCount(); ++i)
        for (int j = 0; j < root->getChildNode(i)->getChildCount(); ++j)
            if (auto* scan = dynamic_cast<ImageNode*>(root->getChildNode(i)->getChildNode(j)))
                scans.push_back(scan);
    return scans;
}

Vector placedBy(const Matrix& m, const Vector& p)
{
    const auto row = [&](int i) { return m(i, 0) * p.x + m(i, 1) * p.y + m(i, 2) * p.z + m(i, 3); };
    return Vector(row(0), row(1), row(2));
}

// Resident memory less what is marked free to the system.
long residentKilobytes() { return statusKilobytes("VmRSS:") - lazyFreeKilobytes(); }

// What the loaded scans hold in bytes: their whole-grid bit masks, and the
// compressed blocks and plain samples of their lines.
struct ScanParts {
    long long maskBytes = 0, lineBytes = 0, recordBytes = 0;
    int columns = 0, rows = 0;
};

ScanParts scanParts(const std::vector<ImageNode*>& scans)
{
    ScanParts parts;
    for (ImageNode* node : scans) {
        auto* scan = dynamic_cast<WZCImage*>(node->getImage());
        if (scan == nullptr)
            continue;
        parts.columns = scan->getSizeX();
        parts.rows = scan->getSizeY();
        // (The long-range masks are among the scan's masks.)
        parts.maskBytes += 4LL * scan->getDrawMask().getWordCount();
        for (const ImageMask* mask : scan->getMasks())
            parts.maskBytes += 4LL * mask->getWordCount();
        for (VxImage* image : {&scan->rangeImageRef(), &scan->intensityImageRef(), &scan->fineRangeImageRef(),
                               &scan->encoderImageRef()})
            for (int x = 0; x < image->getSizeX(); ++x)
                if (const VxLine* line = image->getLine(x)) {
                    parts.recordBytes += static_cast<long long>(sizeof(VxLine));
                    if (line->getStatus() == VxLine::LineCompressed || line->getStatus() == VxLine::LineDecompressed)
                        parts.lineBytes += line->getCompressedLength();
                    if (line->getStatus() == VxLine::LineRaw || line->getStatus() == VxLine::LineDecompressed)
                        parts.lineBytes += 2LL * line->spanLength();
                }
    }
    return parts;
}

// What the modelling program's steps found.
struct Outcome {
    double keptKb = 0, heapKb = 0, maskKb = 0, lineKb = 0, recordKb = 0;  // a loaded scan, on average
    int columns = 0, rows = 0;                                            // its grid
    int scans = 0, loaded = 0;
    std::map<std::string, int> targetsFound;                // label: scans that hold it
    double worstSpread = 0;                                 // registered places of one target, most apart
    int repaints = 0, renders = 0;                          // the model window during the target search
    int registrationRepaints = 0, registrationRenders = 0;  // and during the registrations
    bool ran = false;
};

void modelSteps(PyxInterface* window, Outcome& outcome, const std::string& out, int expected)
{
    outcome.ran = true;
    window->registrationTask();
    currentOptions()->addSearchPath(out);
    threeDrawClass_c* model = nullptr;
    timeStep("import (Model Report)", [&] {
        window->actionNamed("fileImportXmlAction")->trigger();
        serveEventsUntil(
            [&] {
                model = activeThreeDrawWindow();
                return model != nullptr && model->getOglClass() != nullptr && model->getOglClass()->isVisible() &&
                       int(scanNodesOf(model->getRootNode()).size()) == expected;
            },
            120000);
        return std::string();
    });
    if (model == nullptr)
        return;
    std::vector<ImageNode*> scans = scanNodesOf(model->getRootNode());
    outcome.scans = int(scans.size());
    timeStep("load every scan", [&] {
        const long before = residentKilobytes(), heapBefore = heapInUseKilobytes();
        for (ImageNode* scan : scans) {
            scan->loadImage(false, nullptr);
            outcome.loaded += scan->isScanLoaded() ? 1 : 0;
        }
        // What one loaded scan keeps, on average: its resident memory, the
        // part its whole-grid bit masks take, and its compressed lines.
        const ScanParts parts = scanParts(scans);
        const double n = std::max<std::size_t>(1, scans.size()) * 1024.0;
        outcome.keptKb = double(residentKilobytes() - before) / n * 1024.0;
        outcome.heapKb = double(heapInUseKilobytes() - heapBefore) / n * 1024.0;
        outcome.maskKb = double(parts.maskBytes) / n;
        outcome.lineKb = double(parts.lineBytes) / n;
        outcome.recordKb = double(parts.recordBytes) / n;
        outcome.columns = parts.columns;
        outcome.rows = parts.rows;
        return std::to_string(outcome.loaded) + " loaded";
    });
    timeStep("one frame, every scan loaded", [&] {
        model->getOglClass()->redraw();
        const QImage picture = model->getOglClass()->grabFramebuffer();
        return std::to_string(picture.width()) + " x " + std::to_string(picture.height());
    });
    timeStep("unload every scan", [&] {
        for (ImageNode* scan : scans)
            scan->unloadImage();
        QCoreApplication::processEvents();
        return std::string();
    });
    RotVkNode* root = model->getRootNode();
    const int repaints = model->getRepaintCount(), renders = model->getOglClass()->getPaintCount();
    timeStep("Find AutoTargets in all Scans", [&] {
        const int processed = root->findAutoTargets();
        QCoreApplication::processEvents();
        return std::to_string(processed) + " scans searched";
    });
    outcome.repaints = model->getRepaintCount() - repaints;
    outcome.renders = model->getOglClass()->getPaintCount() - renders;
    const int repaintsBefore = model->getRepaintCount(), rendersBefore = model->getOglClass()->getPaintCount();
    timeStep("Register with Targets (each viewpoint)", [&] {
        int viewpoints = 0;
        for (int i = 3; i < root->getChildCount(); ++i, ++viewpoints)
            root->getChildNode(i)->registerWithTargets();
        QCoreApplication::processEvents();
        return std::to_string(viewpoints) + " viewpoints";
    });
    outcome.registrationRepaints = model->getRepaintCount() - repaintsBefore;
    outcome.registrationRenders = model->getOglClass()->getPaintCount() - rendersBefore;
    // Not a step of the program: what of "after MB" the allocator still
    // holds free and gives back when asked.
    timeStep("(the heap trimmed: malloc_trim)", [] {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        return std::to_string(largeBytesKept() >> 20) + " MB kept for a later load";
    });
    std::map<std::string, std::vector<Vector>> placed;
    for (ImageNode* scan : scans) {
        const Matrix m = scan->getCombinedRT(0, false, false);
        for (const auto& [label, target] : scan->getTargets()) {
            ++outcome.targetsFound[label];
            placed[label].push_back(placedBy(m, Vector(target.position.x, target.position.y, target.position.z)));
        }
    }
    for (const auto& [label, at] : placed)
        for (std::size_t a = 0; a < at.size(); ++a)
            for (std::size_t b = a + 1; b < at.size(); ++b)
                if (label.rfind("unnamed", 0) != 0)
                    outcome.worstSpread = std::max(outcome.worstSpread, vectorLength(at[a] - at[b]));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || std::atoi(argv[1]) < 1 || std::atoll(argv[2]) < 2500) {
        std::fprintf(stderr, "usage: %s scans points-a-scan (2500 or more)\n", argv[0]);
        return 2;
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "the model window needs GL: run under xvfb-run\n");
        return 2;
    }
    const int scans = std::atoi(argv[1]);
    const road::ScanWindow window = surveyWindow(std::atoll(argv[2]));
    const long long points = (long long)window.columns * window.rows;

    const char* given = std::getenv("SURVEY_BENCH_FOLDER");
    const std::filesystem::path folder =
        std::filesystem::path(given && *given ? given : std::filesystem::temp_directory_path().string()) /
        ("survey_road_bench_" + std::to_string(::getpid()));
    for (const char* sub : {"scans", "out", "temp", "home"})
        std::filesystem::create_directories(folder / sub);
    setenv("TEMP", (folder / "temp").c_str(), 1);
    setenv("HOME", (folder / "home").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    std::printf("survey of %d scans of %d x %d points (%lld), in %s\n", scans, window.columns, window.rows, points,
                folder.c_str());
    std::fflush(stdout);
    // The scans written a few at a time (not a step of the programs).
    std::vector<std::string> files(static_cast<std::size_t>(scans));
    std::atomic<int> next{0}, failed{0};
    {
        const road::Room room = road::targetWallRoom(surveyTargets());
        const auto start = Clock::now();
        std::vector<std::thread> writers;
        const int threads = std::max(1, std::min(scans, int(std::thread::hardware_concurrency()) / 2));
        for (int t = 0; t < threads; ++t)
            writers.emplace_back([&] {
                for (int k = next++; k < scans; k = next++) {
                    files[std::size_t(k)] = (folder / "scans" / ("station" + std::to_string(k + 1) + ".ptx")).string();
                    if (!room.writePtx(files[std::size_t(k)], surveyPose(k), window, 0.0003, unsigned(k + 1)))
                        ++failed;
                }
            });
        for (std::thread& w : writers)
            w.join();
        std::printf("  (PTX written in %.1f s)\n", std::chrono::duration<double>(Clock::now() - start).count());
    }
    long long bytes = 0;
    for (const std::string& f : files)
        bytes += std::filesystem::exists(f) ? (long long)std::filesystem::file_size(f) : 0;
    int converted = 0;
    Outcome outcome;
    if (failed == 0) {
        evict(files);
        timeStep("plain read of the PTX files", [&] {
            return std::to_string(plainRead(files) / 1000000) + " MB";
        });
        runBatch(files, (folder / "out").string());
        for (int k = 0; k < scans; ++k)
            converted += std::filesystem::exists(folder / "out" / ("station" + std::to_string(k + 1) + ".wzc"));
        // The PTX files are not needed from here on: the disk holds the converted survey only.
        for (const std::string& f : files)
            std::filesystem::remove(f);
        // The processor names the project after the first scan.
        for (const auto& entry : std::filesystem::directory_iterator(folder / "out"))
            if (entry.path().extension() == ".pxr")
                importFile = entry.path().string();
        if (converted == scans && !importFile.empty()) {
            setMessageBoxEntry(answerMessage);
            setCatalogueWarningEntry(ignoreCatalogueWarning);
            const FileDialogEntry previous = setFileDialogEntry(answerDialog);
            static Outcome* shared = nullptr;
            static std::string out;
            static int expected = 0;
            shared = &outcome;
            out = (folder / "out").string();
            expected = scans;
            vandrelBeforeEventLoop = [](PyxInterface* main) {
                // A box the program shows past its message entry is noted and
                // answered, so that no step waits for a user.
                auto* boxes = new QTimer(main);
                boxes->setInterval(200);
                QObject::connect(boxes, &QTimer::timeout, [] {
                    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                        ++messagesSeen["(box) " + box->text().toStdString()];
                        answerBoxes();
                    }
                });
                boxes->start();
                QTimer::singleShot(0, main, [main] {
                    modelSteps(main, *shared, out, expected);
                    main->close();
                });
            };
            std::string argv0 = "vandrel";
            char* vargv[] = {argv0.data(), nullptr};
            vandrelMain(1, vargv);
            api_stop_modeller();
            vandrelBeforeEventLoop = nullptr;
            setFileDialogEntry(previous);
            setMessageBoxEntry(nullptr);
        }
    }

    if (std::ifstream loadAverage("/proc/loadavg"); loadAverage) {
        std::string load;
        std::getline(loadAverage, load);
        std::printf("\nmachine load (1, 5, 15 min): %s", load.c_str());
    }
    std::printf("\nsurvey: %d scans of %lld points, %.1f MB of PTX, %d converted, %d imported, %d loaded\n", scans,
                points, double(bytes) / 1e6, converted, outcome.scans, outcome.loaded);
    // "heap MB": the allocator's blocks in use after the step; "lazy MB": of
    // "after MB", what is marked free but not yet taken back by the system.
    std::printf("%-40s %9s %9s %7s %11s %11s %9s %9s  %s\n", "step", "wall s", "cpu s", "cores", "peak MB", "after MB",
                "heap MB", "lazy MB", "");
    for (const Step& s : steps)
        std::printf("%-40s %9.2f %9.2f %7.1f %11.1f %11.1f %9.1f %9.1f  %s\n", s.name.c_str(), s.seconds, s.cpu,
                    s.seconds > 0 ? s.cpu / s.seconds : 0.0, s.peakKb / 1024.0, s.afterKb / 1024.0,
                    s.heapKb / 1024.0, s.lazyKb / 1024.0, s.note.c_str());
    if (!peaksReset)
        std::printf("(the kernel refused a reset of the high-water mark: peaks are the process's so far)\n");
    if (steps.size() >= 2 && steps[0].seconds > 0)
        std::printf("batch / plain read: %.2f\n", steps[1].seconds / steps[0].seconds);
    // A loaded scan, on average: what its load added to the resident memory
    // (and to the allocator's blocks in use), what of it its whole-grid bit
    // masks take, its lines' compressed blocks and plain samples, the lines'
    // records (one a grid line and image), and the rest beside the masks.
    std::printf("a loaded scan (grid %d x %d) keeps %.1f MB (allocator's blocks %.1f MB): whole-grid masks %.1f MB, "
                "lines %.1f MB, line records %.1f MB; beside the masks %.1f MB (%.2f bytes a point)\n",
                outcome.columns, outcome.rows, outcome.keptKb / 1024.0, outcome.heapKb / 1024.0,
                outcome.maskKb / 1024.0, outcome.lineKb / 1024.0, outcome.recordKb / 1024.0,
                (outcome.keptKb - outcome.maskKb) / 1024.0, (outcome.keptKb - outcome.maskKb) * 1024.0 / double(points));
    std::printf("targets (label: scans holding it):");
    for (const auto& [label, n] : outcome.targetsFound)
        std::printf(" %s:%d", label.c_str(), n);
    std::printf("\nregistered places of one numbered target at most %.1f mm apart\n", outcome.worstSpread * 1e3);
    std::printf("model window during the target search: %d redraws asked, %d drawn\n", outcome.repaints,
                outcome.renders);
    std::printf("model window during the registrations: %d redraws asked, %d drawn\n", outcome.registrationRepaints,
                outcome.registrationRenders);
    for (const auto& [text, n] : messagesSeen)
        std::printf("message x%d: %s\n", n, text.c_str());
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return converted == scans && outcome.loaded == scans ? 0 : 1;
}
