// Saving a model and gathering a cloud's points, each beside its floor.
// The save: a model of 50 viewpoints with four scans each and 1,000 or
// 10,000 block bodies hung on the scans, saved as text through the model
// window's save (collect, serialise, write to a temporary file, flush to
// disk, rename), beside a plain write of the same bytes to a temporary
// file with fsync and rename. The gathering: every point of a cloud picked
// over one or two 5000 x 1000 point grids, taken into the cloud's frame,
// beside a plain loop carrying the same grid points by the same matrix.
// There is no outside program to compare with; the anchor is the plain
// write and the plain loop, and the output says so.

#include "BenchModel.h"

#include "kernel/Construction.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/History.h"
#include "kernel/Startup.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/entities/Cloud.h"
#include "modeller/solids/SolidRegistry.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "scan/images/XYZImage.h"
#include "scan/masks/SubMask.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The process id in the name gives two runs at the same time separate folders. The directory is
// made on the first call and each later call returns the same path, so the save, the plain write
// and the clean-up in main agree on it.
std::string folder()
{
    static const std::string path = [] {
        const std::filesystem::path p = std::filesystem::temp_directory_path() / ("model_save_bench." + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p.string();
    }();
    return path;
}

// Seconds by (size, floor or ours).
std::map<std::pair<int, bool>, double>& saveSeconds()
{
    // The flag is false for our save and true for the floor, so {1000, false} and {1000, true}
    // make one row of the ratio table. A benchmark function may be called several times while the
    // library settles its iteration count; the last call's figure stays.
    static std::map<std::pair<int, bool>, double> s;
    return s;
}
// The number in this key is the grid count, 1 or 2, not a count of points.
std::map<std::pair<int, bool>, double>& gatherSeconds()
{
    static std::map<std::pair<int, bool>, double> s;
    return s;
}

using Clock = std::chrono::steady_clock;

struct Model {
    std::unique_ptr<threeDrawMulti_c> window;
    // Size of the last saved file, filled in by BM_ModelSave.
    std::uintmax_t bytes = 0;
};

// The models live until main closes them: left to the static destructors,
// their windows would go after the window registry and the kernel they
// still use.
std::map<int, std::unique_ptr<Model>>& madeModels()
{
    static std::map<int, std::unique_ptr<Model>> made;
    return made;
}

// Builds the model for this body count on the first call and hands back the same one afterwards,
// so repeated benchmark calls don't pay for the building again. It also starts the kernel, which
// scene() relies on.
Model& model(int bodies)
{
    // Indexing adds an empty slot for a new count. The reference stays good while other sizes are
    // added, because a std::map does not move its elements.
    std::unique_ptr<Model>& slot = madeModels()[bodies];
    if (slot)
        return *slot;
    registerSolidClasses();
    setMessageCallback(bench::quiet);
    api_start_modeller(0);
    api_set_int_option("show_warning_msg", 0);
    slot = std::make_unique<Model>();
    slot->window = std::make_unique<threeDrawMulti_c>(false);
    threeDrawMulti_c& window = *slot->window;
    window.setHistoryLevel(0);
    const std::vector<RotVkNode*> scans = bench::plantScans(window, 50);
    BODY* shape = nullptr;
    api_make_cuboid(1, 1, 1, shape);
    for (int b = 0; b < bodies; ++b) {
        const std::string name = "pipe" + std::to_string(b);
        BODY* body = bench::hangBody(shape, scans, b, name.c_str());
        // Bodies are dealt out to the scans in turn. With 50 viewpoints of four scans, bodies 0,
        // 200 and 400 share the first scan, so 1,000 bodies put 5 on each scan and 10,000 put 50.
        scans[static_cast<std::size_t>(b) % scans.size()]->getObjectList().addTail(
            new bench::BenchObject(name.c_str(), body));
    }
    return *slot;
}

void BM_ModelSave(benchmark::State& state)
{
    const int bodies = int(state.range(0));
    Model& m = model(bodies);
    const std::string path = folder() + "/plant" + std::to_string(bodies) + ".sat";
    // Whatever the save prints to std::cout goes into a string, so terminal output does not weigh
    // on the time. The original buffer must be put back before sink goes out of scope, or
    // std::cout would point at a dead buffer.
    std::streambuf* saved = std::cout.rdbuf();
    std::ostringstream sink;
    // Larger than any real time, so the first pass replaces it. The ratio table uses the fastest
    // pass, while the library reports its own average over the whole loop.
    double best = 1e30;
    bool ok = true;
    for (auto _ : state) {
        std::cout.rdbuf(sink.rdbuf());
        const auto start = Clock::now();
        // The save stands left of the && so that it still runs after an earlier failure, and one
        // failure keeps ok false to the end.
        ok = m.window->saveModelFile(path) && ok;
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        std::cout.rdbuf(saved);
        // Emptied after each pass, outside the stretch timed here, so the captured text does not
        // pile up.
        sink.str("");
    }
    if (!ok)
        state.SkipWithError("the save failed");
    m.bytes = std::filesystem::file_size(path);
    state.counters["bytes"] = double(m.bytes);
    saveSeconds()[{bodies, false}] = best;
}
// Registered ahead of the plain write because benchmarks run in this order by default and the
// floor reads the files these saves leave behind.
BENCHMARK(BM_ModelSave)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same bytes to a temporary file, flushed to disk and renamed over the target.
void BM_PlainWriteWithFsync(benchmark::State& state)
{
    const int bodies = int(state.range(0));
    const std::string path = folder() + "/plant" + std::to_string(bodies) + ".sat";
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A file that is absent or can't be opened also reads as empty, as when a filter picks only
    // this benchmark.
    if (bytes.empty()) {
        state.SkipWithError("run the save first");
        return;
    }
    // The temporary file lies in the same folder as the target, so the rename stays within one
    // file system and replaces the target in one step without copying.
    const std::string target = folder() + "/plain" + std::to_string(bodies) + ".sat", temporary = target + ".tmp";
    double best = 1e30;
    for (auto _ : state) {
        const auto start = Clock::now();
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::size_t done = 0;
        // write may take fewer bytes than it was offered, so each turn goes on from done. A failed
        // open leaves fd negative and skips the loop.
        while (fd >= 0 && done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        // The checks run left to right: fsync is reached only when every byte was written, and its
        // wait for the disk is part of the measured time.
        const bool ok = fd >= 0 && done == bytes.size() && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!ok || std::rename(temporary.c_str(), target.c_str()) != 0)
            state.SkipWithError("the plain write failed");
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["bytes"] = double(bytes.size());
    saveSeconds()[{bodies, true}] = best;
}
BENCHMARK(BM_PlainWriteWithFsync)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---- gathering

constexpr int gridWidth = 5000, gridHeight = 1000;

// One window with one viewpoint, shared by both gathering benchmarks. The cloud and grid pointers
// here are plain references for lookup; clearing the containers deletes nothing.
struct Scene {
    std::unique_ptr<threeDrawMulti_c> window;
    RotVkNode* view = nullptr;
    std::map<int, Cloud*> clouds;  // by grid count
    std::vector<XYZImage*> grids;
};

// Kept apart from scene() so that closeModels can reach the storage without building a scene that
// no benchmark asked for.
Scene& sceneStorage()
{
    static Scene s;
    return s;
}

// Drops the borrowed pointers first, then the windows, and stops the kernel last, since the
// windows still use it while they close. With nothing built, the resets and clears have no effect.
void closeModels()
{
    Scene& s = sceneStorage();
    s.clouds.clear();
    s.grids.clear();
    s.view = nullptr;
    s.window.reset();
    madeModels().clear();
    api_stop_modeller();
}

Scene& scene()
{
    Scene& s = sceneStorage();
    if (s.window)
        return s;
    // Called for its side effects: it registers the solid classes and starts the kernel before
    // this window is made. The returned model is not used.
    model(1000);
    s.window = std::make_unique<threeDrawMulti_c>(true);
    s.window->setHistoryLevel(0);
    s.view = new RotVkNode(s.window.get(), s.window->getRootNode(), "V");
    s.view->setName("V");
    s.view->setTransform(Vector(0, 0, 0.3), Vector(2, 1, 0));
    List<SubMask> one, two;
    for (int g = 0; g < 2; ++g) {
        auto* grid = new XYZImage;
        if (!grid->allocateGrid(gridWidth, gridHeight, false, false, true))
            return s;
        const std::string name = "g" + std::to_string(g) + ".XYZim";
        grid->setName(name.c_str());
        float* p = grid->getPointArray();
        for (int r = 0; r < gridHeight; ++r)
            for (int c = 0; c < gridWidth; ++c) {
                // Points lie row by row, three floats each. For g = 1, r = 2, c = 10 the point
                // index is 10010, the float offset 30030 and the point (3.03, 5.01, 0.006).
                float* q = p + 3 * (std::size_t(r) * gridWidth + c);
                q[0] = 3.0f * g + c * 0.003f;
                q[1] = 5.0f + 0.001f * float(c % 17);
                q[2] = r * 0.003f;
            }
        auto* node = new ImageNode(s.window.get(), s.view, "ImageNode");
        node->setName(name.c_str());
        node->adoptImage(grid);
        s.grids.push_back(grid);
        for (List<SubMask>* patches : {&one, &two}) {
            // The first list gets a mask on grid 0 only, the second gets one on each grid, which
            // makes three masks in all.
            if (patches == &one && g == 1)
                continue;
            auto* m = new SubMask(0, 0, gridWidth, gridHeight, gridWidth, gridHeight);
            // Every pixel is set, so the cloud picks the whole grid; the count check in
            // BM_GatherCloudPoints depends on this.
            for (int r = 0; r < gridHeight; ++r)
                for (int c = 0; c < gridWidth; ++c)
                    m->setPixel(r, c);
            m->attachToGrid(grid);
            patches->addTail(m);
        }
    }
    s.clouds[1] = new Cloud(one, s.view, nullptr, 1, "one");
    s.clouds[2] = new Cloud(two, s.view, nullptr, 1, "two");
    return s;
}

void BM_GatherCloudPoints(benchmark::State& state)
{
    Scene& s = scene();
    const int grids = int(state.range(0));
    Cloud* cloud = s.clouds[grids];
    // Allocated before the timing starts, with room for exactly every point: 5 million for one
    // grid, 10 million for two.
    std::vector<Vector> out(std::size_t(grids) * gridWidth * gridHeight);
    double best = 1e30;
    int gathered = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        gathered = gatherCloudPoints(&s.window->document(), *cloud, out.data(), int(out.size()));
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(out.data());
    }
    if (gathered != int(out.size()))
        state.SkipWithError("not every point was gathered");
    state.counters["points"] = gathered;
    gatherSeconds()[{grids, false}] = best;
}
BENCHMARK(BM_GatherCloudPoints)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The floor: the grids' points carried by one matrix into a plain array.
void BM_PlainCarry(benchmark::State& state)
{
    Scene& s = scene();
    const int grids = int(state.range(0));
    std::vector<Vector> out(std::size_t(grids) * gridWidth * gridHeight);
    // Three rows of four, with the shift in the last column. The point (0, 5, 0) becomes (1.95,
    // 5.95, 0.3). The results are not compared with the cloud's; only the work per point matters.
    const double T[12] = {0.99, -0.01, 0.0, 2.0, 0.01, 0.99, 0.0, 1.0, 0.0, 0.0, 1.0, 0.3};
    double best = 1e30;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::size_t k = 0;
        for (int g = 0; g < grids; ++g) {
            const float* p = s.grids[std::size_t(g)]->getPointArray();
            // k runs on from grid to grid while i starts again, so the second grid's points begin
            // at out[5000000].
            for (std::size_t i = 0; i < std::size_t(gridWidth) * gridHeight; ++i, ++k) {
                const float* q = p + 3 * i;
                out[k] = Vector(float(T[0] * q[0] + T[1] * q[1] + T[2] * q[2] + T[3]),
                                float(T[4] * q[0] + T[5] * q[1] + T[6] * q[2] + T[7]),
                                float(T[8] * q[0] + T[9] * q[1] + T[10] * q[2] + T[11]));
            }
        }
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(out.data());
    }
    gatherSeconds()[{grids, true}] = best;
}
BENCHMARK(BM_PlainCarry)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void printRatios()
{
    std::printf("\n%-28s %10s %10s %7s\n", "work", "ours ms", "floor ms", "ratio");
    for (const auto& [key, ours] : saveSeconds()) {
        if (key.second)
            continue;
        // Looked up with find, because indexing would add a zero entry for a floor that did not
        // run. Such a size gets no row. A ratio above 1 means ours took longer than the floor.
        const auto floor = saveSeconds().find({key.first, true});
        if (floor != saveSeconds().end())
            std::printf("save, %6d bodies          %10.2f %10.2f %7.2f\n", key.first, ours * 1e3, floor->second * 1e3,
                        ours / floor->second);
    }
    for (const auto& [key, ours] : gatherSeconds()) {
        if (key.second)
            continue;
        const auto floor = gatherSeconds().find({key.first, true});
        // The factor 5 is the 5000 x 1000 points of one grid in millions and must follow the grid
        // constants if they change.
        if (floor != gatherSeconds().end())
            std::printf("gather, %d M points          %10.2f %10.2f %7.2f\n", key.first * 5, ours * 1e3,
                        floor->second * 1e3, ours / floor->second);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::printf("anchor: a plain write of the same bytes with fsync and rename (save); a plain loop carrying the same "
                "points by one matrix (gathering)\n");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Has to come before main returns, while the registry and kernel that the windows use are
    // still alive.
    closeModels();
    benchmark::Shutdown();
    printRatios();
    std::filesystem::remove_all(folder());
    return 0;
}
