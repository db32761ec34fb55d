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
#include "modeller/pipework/ObjectClassSlotsInstall.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/SolidRegistry.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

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
    installObjectClassSlots();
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

// viewpoints, bodies
constexpr std::pair<int, int> caseSizes[] = {{5, 1000}, {50, 10000}, {500, 100000}};

void caseArgs(benchmark::internal::Benchmark* b)
{
    for (const auto& [viewpoints, bodies] : caseSizes) b->Args({viewpoints, bodies});
    b->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(restoreOnly)->Apply(caseArgs);
BENCHMARK(restoreAndRebuild)->Apply(caseArgs);

// The line a case's process prints for its parent: name, bodies, seconds.
constexpr const char* caseTimeTag = "case-seconds ";

// Runs the program again for one case and passes its output through,
// keeping the case's own time.
bool runCaseProcess(const std::vector<std::string>& arguments, const std::string& name)
{
    int out[2];
    if (pipe(out) != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<std::string> own = arguments;
        own.push_back("--benchmark_filter=^" + name + "/");
        std::vector<char*> argv;
        for (std::string& argument : own) argv.push_back(argument.data());
        argv.push_back(nullptr);
        setenv("MODEL_REBUILD_BENCH_ONE_CASE", "1", 1);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[4096];
    while (lines != nullptr && std::fgets(line, sizeof line, lines) != nullptr) {
        char caseName[256];
        long bodies = 0;
        double seconds = 0;
        if (std::strncmp(line, caseTimeTag, std::strlen(caseTimeTag)) == 0 &&
            std::sscanf(line + std::strlen(caseTimeTag), "%255s %ld %lf", caseName, &bodies, &seconds) == 3)
            openTimes()[{caseName, bodies}] = seconds;
        else
            std::fputs(line, stdout);
    }
    if (lines != nullptr) std::fclose(lines);
    std::fflush(stdout);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// Each case runs in a process of its own, cold: a case run after another
// in the same process would find the heap the other left behind, and the
// restore alone, run first, would time what the open pays for later.
int main(int argc, char** argv)
{
    const bool oneCase = std::getenv("MODEL_REBUILD_BENCH_ONE_CASE") != nullptr;
    const std::vector<std::string> arguments(argv, argv + argc);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (oneCase) {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        for (const auto& [key, seconds] : openTimes())
            std::printf("%s%s %ld %.6f\n", caseTimeTag, key.first.c_str(), key.second, seconds);
        return 0;
    }
    // The cases the filter asks for ("-" before it: those it does not match).
    std::string filter = benchmark::GetBenchmarkFilter();
    const bool negated = !filter.empty() && filter[0] == '-';
    if (negated) filter.erase(0, 1);
    const std::regex chosen(filter.empty() || filter == "all" ? "." : filter);
    bool ran = true;
    for (const char* name : {"restoreOnly", "restoreAndRebuild"})
        for (const auto& [viewpoints, bodies] : caseSizes) {
            const std::string caseName = std::string(name) + "/" + std::to_string(viewpoints) + "/" +
                                         std::to_string(bodies);
            if (std::regex_search(caseName + "/iterations:1", chosen) != negated)
                ran = runCaseProcess(arguments, caseName) && ran;
        }
    benchmark::Shutdown();
    // The growth of each open over the model ten times smaller (goal: at most 12).
    for (const auto& [key, seconds] : openTimes()) {
        auto smaller = openTimes().find({key.first, key.second / 10});
        if (smaller == openTimes().end() || smaller->second <= 0) continue;
        std::printf("%s: %ld bodies %.3f s, %ld bodies %.3f s, ratio %.2f\n", key.first.c_str(), key.second, seconds,
                    key.second / 10, smaller->second, seconds / smaller->second);
    }
    return ran ? 0 : 1;
}
