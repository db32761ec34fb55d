// Undo and redo of a move of a group of 10,000 objects: the kernel's roll of
// the state alone (the floor) beside the roll followed by the entities'
// sync (the group relinks to its group node and takes its placement back;
// its members, whose node pointers did not change, are left alone); and the
// noting of an undo step on a model of that size.

#include "kernel/Construction.h"
#include "kernel/History.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/SolidRegistry.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Model {
    std::unique_ptr<threeDrawMulti_c> window;
    RotVkNode* node = nullptr;
    GenericGroupObjectL* group = nullptr;
};

Model buildModel(int objects)
{
    registerSolidClasses();
    api_stop_modeller();
    api_start_modeller(0);
    api_set_int_option("show_warning_msg", 0);
    Model m;
    m.window = std::make_unique<threeDrawMulti_c>(true);
    m.node = new RotVkNode(m.window.get(), m.window->getRootNode(), "ViewNode");
    m.node->setName("VP");
    m.group = new GenericGroupObjectL(m.node, nullptr, 0, ArPIPE_FLOW, "Flow", GbGROUP);
    m.node->getObjectList().addTail(m.group);
    for (int i = 0; i < objects; ++i) {
        BODY* body = nullptr;
        api_make_cuboid(1, 1, 1, body);
        auto* pipe = new PipeObject(body, m.node);
        pipe->setParentEntity(m.group);
        m.group->getChildren().addTail(pipe);
    }
    DELTA_STATE* ds = nullptr;
    api_note_state(ds, nullptr);
    m.group->rotateTranslate(Vector(0, 0, 0.5), Vector(1, 2, 3));
    api_note_state(ds, nullptr);
    return m;
}

void sync(Model& m)
{
    m.group->relinkToNode(m.group->getGroupEntity(), m.node);
    benchmark::DoNotOptimize(m.group->matrixData()[12]);
}

void BM_UndoRedoRollOnly(benchmark::State& state)
{
    Model m = buildModel(static_cast<int>(state.range(0)));
    int done = 0;
    for (auto _ : state) {
        api_roll_n_states(nullptr, -1, done);
        api_roll_n_states(nullptr, 1, done);
    }
    state.SetItemsProcessed(state.iterations() * 2);
    delete m.node;
}

void BM_UndoRedoWithSync(benchmark::State& state)
{
    Model m = buildModel(static_cast<int>(state.range(0)));
    int done = 0;
    // The roll really takes the move back and forth.
    api_roll_n_states(nullptr, -1, done);
    sync(m);
    const double undone = m.group->matrixData()[12];
    api_roll_n_states(nullptr, 1, done);
    sync(m);
    if (undone != 0.0 || m.group->matrixData()[12] != 1.0) {
        state.SkipWithError("the roll did not restore the group's placement");
        return;
    }
    for (auto _ : state) {
        api_roll_n_states(nullptr, -1, done);
        sync(m);
        api_roll_n_states(nullptr, 1, done);
        sync(m);
    }
    state.SetItemsProcessed(state.iterations() * 2);
    delete m.node;
}

// A noted undo step on the model: after an object is moved, which changes no
// list (the step takes the last record of the lists' order as it stands),
// and (1) after it is also put at the end of its group, when every list is
// read again.
void BM_NoteHistoryState(benchmark::State& state)
{
    Model m = buildModel(10000);
    m.window->setHistoryLevel(100);
    m.window->noteHistoryState(1);
    List<ThreeDEntity>& members = m.group->getChildren();
    const bool reorder = state.range(0) != 0;
    for (auto _ : state) {
        ThreeDEntity* moved = members.head->element;
        moved->rotateTranslate(Vector(0, 0, 0), Vector(1, 0, 0));
        if (reorder) {
            members.removeElement(moved);
            members.addTail(moved);
        }
        m.window->noteHistoryState(1);
    }
    state.SetItemsProcessed(state.iterations());
    delete m.node;
}

BENCHMARK(BM_UndoRedoRollOnly)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoteHistoryState)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoRedoWithSync)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
