// Patching fittings between pipe pairs in a model of 1,000 and of 100,000
// objects: 1,000 traced elbows into the corner of two pipes and 1,000 tees
// between a run pipe and a square branch of another run, each a complete
// patch (choice, build, placement, trim or split, joins, history states).
// The catalogue is answered by the benchmark with small bodies carrying the
// connectors and keys a catalogue entry would give. Beside them the kernel
// floor: the same bodies made, moved into place and noted in the history,
// nothing else. With Open CASCADE installed (libocct-modeling-algorithms-dev)
// the same bodies are made and moved with its primitives. The time per patch
// should not grow with the model.

#include "kernel/Construction.h"
#include "kernel/History.h"
#include "kernel/SPAtransf.h"
#include "kernel/Startup.h"
#include "modeller/components/Forge.h"
#include "modeller/dialogs/EntityPromptBoxes.h"
#include "modeller/entities/ComponentConnection.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/pipework/ComponentPatching.h"
#include "modeller/pipework/ObjectClassSlotsInstall.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/pipework/PipeworkPatching.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/SolidRegistry.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <benchmark/benchmark.h>

#include <QDialog>

#ifdef PATCH_BENCH_WITH_OCCT
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <TopoDS_Shape.hxx>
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

constexpr int kPatches = 1000;
// Scenes stand apart along z so that no patch meets another scene's pipes.
constexpr double kSpacing = 3.0;

using Clock = std::chrono::steady_clock;

std::map<std::pair<std::string, int>, double>& timings()
{
    static std::map<std::pair<std::string, int>, double> t;
    return t;
}

struct ConnectorSpec {
    SPAposition at;
    SPAvector direction;
    int type, id;
};

// A catalogue body: a small cuboid with its keys and connectors, at the origin.
BODY* catalogueBody(const char* keys, const std::vector<ConnectorSpec>& connectors)
{
    BODY* body = nullptr;
    runSolidApi([&](outcome& result) {
        result = api_make_cuboid(0.1, 0.1, 0.1, body);
        if (!result.ok())
            return;
        ACIS_NEW ATTRIB_KEY_STRING(body, keys, nullptr);
        for (const ConnectorSpec& c : connectors)
            ACIS_NEW ATTRIB_CONNECT(body, c.at, c.direction, SPAvector(0, 0, 1), c.type, c.id);
    });
    return body;
}

const std::vector<ConnectorSpec>& elbowConnectors()
{
    static const std::vector<ConnectorSpec> c{{SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 0},
                                              {SPAposition(0.15, 0, 0.15), SPAvector(0, 0, 1), 0, 1}};
    return c;
}

const std::vector<ConnectorSpec>& teeConnectors()
{
    static const std::vector<ConnectorSpec> c{{SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 0},
                                              {SPAposition(0.2, 0, 0), SPAvector(1, 0, 0), 0, 1},
                                              {SPAposition(0.1, 0.1, 0), SPAvector(0, 1, 0), 0, 2}};
    return c;
}

StandardComponent* addComponent(RotVkNode* node, BODY* body, const char* name)
{
    auto* c = new StandardComponent(body, node);
    c->parseKeyValues();
    c->writeNodePointer();
    c->setName(name);
    node->getObjectList().addTail(c);
    return c;
}

// ---- the catalogue's answers --------------------------------------------------

void noConstraints(const KeyConstraints&, const ConnectionTypeSet&, const std::string&, const std::string&) {}
std::string noChoice(int, const PatchSizes&, std::string& standard)
{
    standard = "BENCH";
    return {};
}
std::vector<std::string> elbowList(int, const PatchSizes&, std::string& standard)
{
    standard = "BENCH";
    return {"ELL90"};
}
bool buildElbow(RotVkNode* node, const std::string&, const std::string&, StandardComponent*& out)
{
    out = addComponent(node, catalogueBody("oc-101-cn-ELL90-an-90-sz-4", elbowConnectors()), "ELL90");
    return true;
}
std::vector<std::string> ninety(const std::string&, int, const std::string&) { return {"90"}; }

bool chooseTee(const std::vector<int>&, const std::pair<double, double>&, const std::multimap<std::string, std::string>&,
               std::string& name, std::string& standard)
{
    name = "TEE";
    standard = "BENCH";
    return true;
}
int noVariables(const std::string&, const std::string&) { return 0; }
bool buildTee(RotVkNode* node, ThreeDEntity*, StandardComponent*& out, const std::string&, const std::string&)
{
    out = addComponent(node, catalogueBody("oc+104-d1+4-d3+4", teeConnectors()), "TEE");
    out->attachNodePointer();
    return true;
}
std::vector<std::string> teeAngles(const std::string&, int, const std::string&, const std::string&) { return {"90"}; }
int cancelPrompts(QDialog&) { return QDialog::Rejected; }
void quietWarning(const std::string&, const std::string&) {}

void installCatalogue()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    setCatalogueWarningEntry(&quietWarning);
    getForge();  // makes the engine, which installs the program's slots, before ours replace them
    PatchCatalogue& c = patchCatalogue();
    c.setConstraints = &noConstraints;
    c.choose = &noChoice;
    c.list = &elbowList;
    c.build = &buildElbow;
    c.dimensionValues = &ninety;
    pipeworkCatalogue() = {&chooseTee, &noVariables, &buildTee};
    catalogueDimensionValues() = &teeAngles;
    setPromptAnswerer(&cancelPrompts);
}

// ---- the model ----------------------------------------------------------------

struct Scene {
    PipeObject* first;
    PipeObject* second;
};

struct Model {
    std::unique_ptr<threeDrawMulti_c> window;
    RotVkNode* node = nullptr;
    std::vector<Scene> scenes;
};

GenericGroupObjectL* addGroup(RotVkNode* node, const char* name)
{
    auto* g = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, name, GbGROUP);
    node->getObjectList().addTail(g);
    return g;
}

PipeObject* addPipe(RotVkNode* node, ThreeDEntity* parent, const Vector& a, const Vector& b, const Vector& ref)
{
    auto* p = new PipeObject(a, b, ref, 0.05, node, "pipe", parent, "4");
    if (parent)
        parent->getChildren().addTail(p);
    else
        node->getObjectList().addTail(p);
    return p;
}

// kPatches pipe pairs of the kind, and filler up to size objects.
Model buildModel(int size, bool tees)
{
    registerSolidClasses();
    api_stop_modeller();
    api_start_modeller(0);
    api_set_int_option("show_warning_msg", 0);
    installCatalogue();
    // The tee's slide extends the run's pipes through the object class slots,
    // as the program's start-up fills them.
    installObjectClassSlots();
    Model m;
    m.window = std::make_unique<threeDrawMulti_c>(true);
    m.window->setHistoryLevel(1000);
    m.node = new RotVkNode(m.window.get(), m.window->getRootNode(), "ViewNode");
    m.node->setName("VP");
    int objects = 0;
    for (int i = 0; i < kPatches; ++i) {
        const double z = kSpacing * i;
        if (tees) {
            PipeObject* run = addPipe(m.node, addGroup(m.node, "Run"), Vector(0, 0, z), Vector(2, 0, z),
                                      Vector(0, 0, z + 1));
            PipeObject* branch = addPipe(m.node, addGroup(m.node, "Branch"), Vector(1, 2, z), Vector(1, 0.3, z),
                                         Vector(1, 2, z + 1));
            m.scenes.push_back({run, branch});
            objects += 4;
        } else {
            PipeObject* first = addPipe(m.node, nullptr, Vector(0, 0, z), Vector(1, 0, z), Vector(0, 1, z));
            PipeObject* second = addPipe(m.node, nullptr, Vector(1.15, 0, z + 1.15), Vector(1.15, 0, z + 0.15),
                                         Vector(1.15, 1, z + 1.15));
            m.scenes.push_back({first, second});
            objects += 2;
        }
    }
    for (; objects < size; ++objects) {
        BODY* body = nullptr;
        api_make_cuboid(1, 1, 1, body);
        m.node->getObjectList().addTail(new PipeObject(body, m.node));
    }
    // As a model opened: its building is no undo step.
    m.window->noteHistoryState(1);
    m.window->resetHistory();
    return m;
}

template <class Step>
void timePatches(benchmark::State& state, const char* what, bool tees, Step step)
{
    const int size = static_cast<int>(state.range(0));
    Model m = buildModel(size, tees);
    int i = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        if (!step(m, m.scenes[i % kPatches], i)) {
            state.SkipWithError("the patch was refused");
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

void BM_Elbow(benchmark::State& state)
{
    timePatches(state, "elbow", false, [](Model& m, Scene& s, int i) {
        const double z = kSpacing * i;
        StandardComponent* elbow = nullptr;
        const std::string message =
            s.first->patchTracedElbow(s.second, s.first->getConnector(0, 1), s.second->getConnector(0, 1), elbow,
                                      Vector(1.0, 0, z), Vector(1.15, 0, z + 0.15));
        m.window->noteHistoryState(1);
        return message.empty() && elbow != nullptr;
    });
}

void BM_Tee(benchmark::State& state)
{
    timePatches(state, "tee", true, [](Model& m, Scene& s, int) {
        Global3DEntity* made = nullptr;
        const auto result =
            s.first->patchTeeBetweenPipes(s.second, s.first->getConnector(0, 1), s.second->getConnector(0, 1), made);
        m.window->noteHistoryState(1);
        return !result.has_value() && made != nullptr;
    });
}

// The kernel's share: the same body made with its keys and connectors,
// moved to the corner and noted as a history state.
void BM_KernelFloor(benchmark::State& state)
{
    timePatches(state, "kernel floor", false, [](Model& m, Scene&, int i) {
        BODY* body = catalogueBody("oc-101-cn-ELL90-an-90-sz-4", elbowConnectors());
        runSolidApi([&](outcome& result) {
            result = api_apply_transf(body, translate_transf(SPAvector(1.0, 0, kSpacing * i)));
        });
        addComponent(m.node, body, "ELL90");
        m.window->noteHistoryState(1);
        return body != nullptr;
    });
}

#ifdef PATCH_BENCH_WITH_OCCT
// The same small bodies made and moved into place with Open CASCADE.
void BM_OcctMakeAndMove(benchmark::State& state)
{
    int i = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        TopoDS_Shape body = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 0.1, 0.1, 0.1).Shape();
        gp_Trsf move;
        move.SetTranslation(gp_Vec(1.0, 0, kSpacing * (i % kPatches)));
        TopoDS_Shape moved = BRepBuilderAPI_Transform(body, move, true).Shape();
        benchmark::DoNotOptimize(moved);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    if (state.iterations() > 0)
        timings()[{"occt make+move", 0}] =
            std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OcctMakeAndMove)->Iterations(kPatches)->Unit(benchmark::kMicrosecond);
#endif

BENCHMARK(BM_Elbow)->Arg(1000)->Arg(100000)->Iterations(kPatches)->Unit(benchmark::kMicrosecond);
// The tee's history notes read the whole tree (see the figures noted with
// the benchmark): 200 tees keep the large model's run within minutes.
BENCHMARK(BM_Tee)->Arg(1000)->Arg(100000)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KernelFloor)->Arg(1000)->Arg(100000)->Iterations(kPatches)->Unit(benchmark::kMicrosecond);

void printRatios()
{
    std::printf("\n%-14s %12s %14s %8s %10s\n", "patch", "1,000 us", "100,000 us", "ratio", "vs OCCT");
    const auto occt = timings().find({"occt make+move", 0});
    for (const char* step : {"elbow", "tee", "kernel floor"}) {
        double small = 0.0, large = 0.0;
        for (const auto& [key, t] : timings())
            if (key.first == step)
                (key.second == 100000 ? large : small) = t;
        if (small <= 0.0 || large <= 0.0)
            continue;
        std::printf("%-14s %12.2f %14.2f %8.2f", step, small * 1e6, large * 1e6, large / small);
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
