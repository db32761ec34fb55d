// Copying scans' target tables, as the model report does for each of its
// 2,000 scans of 20 targets: our targets (browser entries, whose making and
// copying may write trace lines) beside a std::map of plain records with the
// same fields, in the same run. Once with the browser's trace slot empty (as
// in a program without the browser) and once filled but not wanted (the
// modelling program with its debug flag cleared).

#include "scan/targets/TargetPos.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>

namespace {

constexpr int scanCount = 2000;
constexpr int targetsPerScan = 20;

// What a target holds, without being a browser entry.
struct PlainTarget {
    std::uint8_t activeMark = 0;
    std::int32_t flags = 0;
    float x = 0, y = 0, elevation = 0, azimuth = 0;
    FloatVector position, orientation;
    std::uint8_t typeCode = 0, hasOrientation = 0, busy = 0, usedForRegistration = 1, inSurvey = 1;
    std::int32_t symbol = 0, kind = 0, registrationStatus1 = -1, registrationStatus2 = -1, residualGrade = -1;
    std::string name;
    void* userData = nullptr;
};

const TargetTable& ourTable()
{
    static const TargetTable table = [] {
        TargetTable t;
        for (int i = 0; i < targetsPerScan; ++i) {
            const std::string name = "T" + std::to_string(i);
            t.emplace(name, TargetPos(name, FloatVector(float(i), 0.5f * float(i), 1.0f), FloatVector(0, 0, 1), 0));
        }
        return t;
    }();
    return table;
}

const std::map<std::string, PlainTarget>& plainTable()
{
    static const std::map<std::string, PlainTarget> table = [] {
        std::map<std::string, PlainTarget> t;
        for (int i = 0; i < targetsPerScan; ++i) {
            PlainTarget p;
            p.name = "T" + std::to_string(i);
            p.position = FloatVector(float(i), 0.5f * float(i), 1.0f);
            p.orientation = FloatVector(0, 0, 1);
            t.emplace(p.name, p);
        }
        return t;
    }();
    return table;
}

void discard(const std::string& line)
{
    benchmark::DoNotOptimize(line.data());
}

void copyTables(benchmark::State& state, bool slotFilled)
{
    const CompBrowserHooks saved = compBrowserHooks();
    compBrowserHooks().trace = slotFilled ? discard : nullptr;
    const TargetTable& source = ourTable();
    for (auto _ : state) {
        for (int s = 0; s < scanCount; ++s) {
            TargetTable copy = source;
            benchmark::DoNotOptimize(copy.size());
        }
    }
    compBrowserHooks() = saved;
    state.SetItemsProcessed(state.iterations() * scanCount * targetsPerScan);
}

void BM_OurTargetTables_TraceSlotEmpty(benchmark::State& state)
{
    copyTables(state, false);
}

void BM_OurTargetTables_TraceSlotFilled(benchmark::State& state)
{
    copyTables(state, true);
}

void BM_PlainRecordTables(benchmark::State& state)
{
    const auto& source = plainTable();
    for (auto _ : state) {
        for (int s = 0; s < scanCount; ++s) {
            std::map<std::string, PlainTarget> copy = source;
            benchmark::DoNotOptimize(copy.size());
        }
    }
    state.SetItemsProcessed(state.iterations() * scanCount * targetsPerScan);
}

}  // namespace

BENCHMARK(BM_OurTargetTables_TraceSlotEmpty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurTargetTables_TraceSlotFilled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRecordTables)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
