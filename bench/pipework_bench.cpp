// Pipework edits in a model of 1,000 and of 100,000 objects: splitting a
// pipe with a gap, extending a pipe end, and rebuilding a pipe whose two
// ends stay joined (its connectors relinked onto the new body). 10,000
// operations each over 1,000 pipes; the rest of the larger model is filler
// objects on the same node. The time per operation should not grow with the
// model. With Open CASCADE installed (libocct-modeling-algorithms-dev) the
// same cylinders are built and moved with its primitives beside ours.

#include "kernel/Construction.h"
#include "kernel/History.h"
#include "kernel/Startup.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/SolidRegistry.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <benchmark/benchmark.h>

#ifdef PIPEWORK_BENCH_WITH_OCCT
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>
#endif

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPipes = 1000;
constexpr int kOperations = 10000;
// Long enough to be halved ten times over by the splits.
constexpr double kLength = 1024.0;

using Clock = std::chrono::steady_clock;

// Seconds per operation by (operation, model size).
std::map<std::pair<std::string, int>, double>& timings()
{
    static std::map<std::pair<std::string, int>, double> t;
    return t;
}

struct Model {
    std::unique_ptr<threeDrawMulti_c> window;
    RotVkNode* node = nullptr;
    std::vector<PipeObject*> pipes;
};

// kPipes pipes side by side along x, each joined at both ends to a short
// stub, and filler up to size objects.
Model buildModel(int size, bool joined)
{
    registerSolidClasses();
    api_stop_modeller();
    api_start_modeller(0);
    api_set_int_option("show_warning_msg", 0);
    Model m;
    m.window = std::make_unique<threeDrawMulti_c>(true);
    m.node = new RotVkNode(m.window.get(), m.window->getRootNode(), "ViewNode");
    m.node->setName("VP");
    int objects = 0;
    for (int i = 0; i < kPipes; ++i) {
        const double y = 0.5 * i;
        auto* p = new PipeObject(Vector(0, y, 0), Vector(kLength, y, 0), 0.05, m.node);
        p->setName("pipe");
        m.node->getObjectList().addTail(p);
        m.pipes.push_back(p);
        ++objects;
        if (joined) {
            auto* a = new PipeObject(Vector(-1, y, 0), Vector(0, y, 0), 0.05, m.node);
            auto* b = new PipeObject(Vector(kLength, y, 0), Vector(kLength + 1, y, 0), 0.05, m.node);
            m.node->getObjectList().addTail(a);
            m.node->getObjectList().addTail(b);
            Global3DEntity::connectConnectors(a->getConnector(0, 1), p->getConnector(0, 0));
            Global3DEntity::connectConnectors(p->getConnector(0, 1), b->getConnector(0, 0));
            objects += 2;
        }
    }
    for (; objects < size; ++objects) {
        BODY* body = nullptr;
        api_make_cuboid(1, 1, 1, body);
        m.node->getObjectList().addTail(new PipeObject(body, m.node));
    }
    // As a model opened: its building is no undo step. Without this the
    // first timed operation's state would hold the whole model's making.
    m.window->noteHistoryState(1);
    m.window->resetHistory();
    return m;
}

template <class Step>
void timeSteps(benchmark::State& state, const char* what, bool joined, Step step, bool recorded = true)
{
    const int size = static_cast<int>(state.range(0));
    Model m = buildModel(size, joined);
    // Unrecorded: the window keeps no undo steps, so the step's own work is timed alone.
    if (!recorded)
        m.window->setHistoryLevel(0);
    int i = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        if (!step(*m.pipes[i % kPipes], i)) {
            state.SkipWithError("the operation was refused");
            break;
        }
        ++i;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetItemsProcessed(state.iterations());
    if (state.iterations() > 0)
        timings()[{what, size}] = seconds / static_cast<double>(state.iterations());
    delete m.node;
}

void BM_Split(benchmark::State& state)
{
    timeSteps(state, "split", false, [](PipeObject& p, int) {
        ATTRIB_CONNECT *newEnd = nullptr, *gap = nullptr;
        return p.splitAt(newEnd, gap, nullptr, 0.001) != nullptr;
    });
}

// The same splits with the window's undo record off: what the split itself
// costs, apart from the window reading every list again for the undo step.
void BM_SplitUnrecorded(benchmark::State& state)
{
    timeSteps(
        state, "split, no undo", false,
        [](PipeObject& p, int) {
            ATTRIB_CONNECT *newEnd = nullptr, *gap = nullptr;
            return p.splitAt(newEnd, gap, nullptr, 0.001) != nullptr;
        },
        false);
}

void BM_Extend(benchmark::State& state)
{
    timeSteps(state, "extend", false, [](PipeObject& p, int i) {
        Vector s, e;
        p.getStartPoint(s, nullptr);
        p.getEndPoint(e, nullptr);
        const double to = (i / kPipes) % 2 == 0 ? kLength + 0.5 : kLength;
        p.extendToPoint(Vector(to, s.y, s.z), e);
        return true;
    });
}

void BM_Relink(benchmark::State& state)
{
    timeSteps(state, "relink", true, [](PipeObject& p, int) {
        Vector s, e;
        p.getStartPoint(s, nullptr);
        p.getEndPoint(e, nullptr);
        return p.rebuildCylinder(s, e, nullptr) == 1 && p.getConnector(0, 0)->isConnected() &&
               p.getConnector(0, 1)->isConnected();
    });
}

#ifdef PIPEWORK_BENCH_WITH_OCCT
// The same cylinders built and moved along their axis with Open CASCADE.
void BM_OcctBuildAndMove(benchmark::State& state)
{
    int i = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        const double y = 0.5 * (i % kPipes);
        TopoDS_Shape body =
            BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, y, 0), gp_Dir(1, 0, 0)), 0.05, kLength).Shape();
        gp_Trsf move;
        move.SetTranslation(gp_Vec(0.5, 0, 0));
        TopoDS_Shape moved = BRepBuilderAPI_Transform(body, move, true).Shape();
        benchmark::DoNotOptimize(moved);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    if (state.iterations() > 0)
        timings()[{"occt build+move", 0}] =
            std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OcctBuildAndMove)->Iterations(kOperations)->Unit(benchmark::kMicrosecond);
#endif

BENCHMARK(BM_Split)->Arg(1000)->Arg(100000)->Iterations(kOperations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplitUnrecorded)->Arg(1000)->Arg(100000)->Iterations(kOperations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Extend)->Arg(1000)->Arg(100000)->Iterations(kOperations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Relink)->Arg(3000)->Arg(100000)->Iterations(kOperations)->Unit(benchmark::kMicrosecond);

// Time per operation in the large model over the small one, and over Open
// CASCADE's build and move when it ran.
void printRatios()
{
    std::printf("\n%-16s %14s %14s %8s %10s\n", "step", "small us", "100,000 us", "ratio", "vs OCCT");
    const auto occt = timings().find({"occt build+move", 0});
    for (const char* step : {"split", "split, no undo", "extend", "relink"}) {
        double small = 0.0, large = 0.0;
        for (const auto& [key, t] : timings())
            if (key.first == step)
                (key.second == 100000 ? large : small) = t;
        if (small <= 0.0 || large <= 0.0)
            continue;
        std::printf("%-16s %14.2f %14.2f %8.2f", step, small * 1e6, large * 1e6, large / small);
        if (occt != timings().end())
            std::printf(" %10.2f", large / occt->second);
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
