// Reading and rebuilding a project file: the kernel's restore of the entity
// list alone (the floor) beside the restore followed by the tree rebuild,
// for models of viewpoints with four scan nodes each and bodies spread over
// the scan nodes. Each size is printed beside the one ten times smaller:
// a model's open should grow no faster than its number of bodies.

#include "BenchModel.h"

#include "kernel/Construction.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/History.h"
#include "kernel/KernelFile.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"
#include "modeller/model/ModelRebuild.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/SolidRegistry.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

ThreeDEntity* factory(BODY* body, RotVkNode*, int fitType)
{
    const ATTRIB_NODE_PTR* attrib = findNodePtrAttrib(body);
    return new bench::BenchObject(attrib != nullptr ? attrib->getName() : "", body, fitType);
}

// Seconds of each benchmark's last run, by name and body count.
std::map<std::pair<std::string, long>, double>& openTimes()
{
    static std::map<std::pair<std::string, long>, double> times;
    return times;
}

// The saved text of a model of the given size, made once per size.
const std::string& modelText(int viewpoints, int bodies)
{
    static std::map<std::pair<int, int>, std::string> made;
    auto key = std::make_pair(viewpoints, bodies);
    auto it = made.find(key);
    if (it != made.end()) return it->second;
    std::string text;
    api_start_modeller(0);
    {
        threeDrawMulti_c window(false);
        const std::vector<RotVkNode*> scans = bench::plantScans(window, viewpoints);
        BODY* shape = nullptr;
        api_make_cuboid(1, 1, 1, shape);
        ENTITY_LIST list;
        window.getRootNode()->collectSaveEntities(list, 0);
        for (int b = 0; b < bodies; ++b)
            list.add(bench::hangBody(shape, scans, b, "pipe"));
        save_entity_list_to_string(text, TRUE, list);
    }
    api_stop_modeller();
    return made[key] = std::move(text);
}

void restoreOnly(benchmark::State& state)
{
    registerSolidClasses();
    const std::string& text = modelText(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        api_start_modeller(0);
        ENTITY_LIST list;
        restore_entity_list_from_string(text, TRUE, list);
        benchmark::DoNotOptimize(list.count());
        openTimes()[{"restoreOnly", state.range(1)}] = bench::secondsSince(start);
        state.PauseTiming();
        api_stop_modeller();
        state.ResumeTiming();
    }
}

void restoreAndRebuild(benchmark::State& state)
{
    registerSolidClasses();
    setMessageCallback(bench::quiet);
    bodyObjectFactory() = factory;
    const std::string& text = modelText(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        api_start_modeller(0);
        ENTITY_LIST list;
        restore_entity_list_from_string(text, TRUE, list);
        auto* window = new threeDrawMulti_c(false);
        modelTree::loadNaming = 1;
        window->getRootNode()->buildFromAcisList(list, nullptr);
        modelTree::loadNaming = 0;
        window->getRootNode()->collectLostObjects();
        benchmark::DoNotOptimize(window->getRootNode()->getChildCount());
        openTimes()[{"restoreAndRebuild", state.range(1)}] = bench::secondsSince(start);
        state.PauseTiming();
        delete window;
        clearEntityObjectCache();
        api_stop_modeller();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(restoreOnly)->Args({5, 1000})->Args({50, 10000})->Args({500, 100000})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(restoreAndRebuild)
    ->Args({5, 1000})
    ->Args({50, 10000})
    ->Args({500, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The growth of each open over the model ten times smaller (goal: at most 12).
    for (const auto& [key, seconds] : openTimes()) {
        auto smaller = openTimes().find({key.first, key.second / 10});
        if (smaller == openTimes().end() || smaller->second <= 0) continue;
        std::printf("%s: %ld bodies %.3f s, %ld bodies %.3f s, ratio %.2f\n", key.first.c_str(), key.second, seconds,
                    key.second / 10, smaller->second, seconds / smaller->second);
    }
    return 0;
}
