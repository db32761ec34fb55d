// Reading a large DXF floor plan (parse only, no GL context): 500,000
// entities of the kinds a plan holds, on layers, with blocks and inserts;
// and plans of 10^4 to 10^6 nested blocks, each inserting the one before it
// (every INSERT and every block's entities look a block up). Each beside
// libdxflib's reader of the same file (Debian's libdxflib-dev) when it is
// installed, with a creation adapter that only counts what it is handed.
#include "modeller/plans/DXFDrawing.h"
#include "modeller/plans/DXFReader.h"

#include <benchmark/benchmark.h>

#ifdef DXF_BENCH_WITH_DXFLIB
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Two writers put synthetic DXF text into the temporary directory and hand back its path, and a
// benchmark for each pairing of reader and plan times the reading. A BM_ function has its plan
// written before the timed loop, reads it inside the loop and removes it afterwards, so file
// creation stays out of the figures. The program's own reader goes through readPlanEachIteration;
// the libdxflib runs hand the file to an adapter instead. Both sides call the same two writers, so
// a change to a writer changes the input of both.
std::string writePlan(int entities)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("dxf_bench_" + std::to_string(::getpid()) + ".dxf")).string();
    // The stream is closed by its destructor as the function returns, so the text is complete
    // before a caller opens the path.
    std::ofstream out(path, std::ios::binary);
    // DXF text is a run of line pairs, a group code and then its value: 0 opens a section or an
    // entity, 2 gives a name, 8 a layer, and 10, 20 and 30 a point's x, y and z. One missing
    // newline would shift the pairs after it.
    out << "0\nSECTION\n2\nHEADER\n9\n$CECOLOR\n62\n256\n0\nENDSEC\n"
           "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n";
    for (int l = 0; l < 20; ++l) out << "0\nLAYER\n2\nlayer" << l << "\n62\n"
                                     << (l + 1) << "\n6\nCONTINUOUS\n";
    out << "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n";
    for (int b = 0; b < 50; ++b)
        out << "0\nBLOCK\n2\nblock" << b << "\n10\n0\n20\n0\n30\n0\n0\nLINE\n8\nlayer1\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n"
            << "0\nCIRCLE\n8\nlayer2\n10\n0\n20\n0\n30\n0\n40\n0.5\n0\nENDBLK\n";
    out << "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < entities; ++i) {
        // Entities lie 0.25 apart, 1000 to a row, and the integer division picks the row: i = 2503
        // gives x = 125.75 and y = 0.5.
        const double x = (i % 1000) * 0.25, y = (i / 1000) * 0.25;
        const int layer = i % 20;
        // Of five consecutive entities two are lines, so 500,000 come to 200,000 lines and 100,000
        // each of polylines, texts and inserts.
        switch (i % 5) {
        case 0:
        case 1:
            out << "0\nLINE\n8\nlayer" << layer << "\n10\n"
                << x << "\n20\n"
                << y << "\n30\n0.0\n11\n"
                << x + 0.2
                << "\n21\n"
                << y + 0.1 << "\n31\n0.0\n";
            break;
        case 2:
            out << "0\nLWPOLYLINE\n8\nlayer" << layer << "\n90\n4\n70\n1\n10\n"
                << x << "\n20\n"
                << y << "\n10\n"
                << x + 0.2 << "\n20\n"
                << y << "\n10\n"
                << x + 0.2 << "\n20\n"
                << y + 0.2 << "\n10\n"
                << x
                << "\n20\n"
                << y + 0.2 << "\n";
            break;
        case 3:
            out << "0\nTEXT\n8\nlayer" << layer << "\n10\n"
                << x << "\n20\n"
                << y << "\n30\n0.0\n40\n0.1\n1\nRoom "
                << i << "\n";
            break;
        default:
            // i ends in 4 or 9 here, so i % 50 takes the ten values 4, 9 ... 49, and ten of the 50
            // blocks are inserted.
            out << "0\nINSERT\n8\nlayer" << layer << "\n2\nblock" << (i % 50) << "\n10\n"
                << x << "\n20\n"
                << y
                << "\n30\n0.0\n";
            break;
        }
    }
    out << "0\nENDSEC\n0\nEOF\n";
    return path;
}

// Blocks "nest0" ... "nest<n-1>", each holding a line and (but the first)
// an insert of the block before it; the plan itself inserts the last one.
std::string writeNestedPlan(int blocks)
{
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("dxf_nested_bench_" + std::to_string(::getpid()) + ".dxf"))
                                 .string();
    std::ofstream out(path, std::ios::binary);
    out << "0\nSECTION\n2\nHEADER\n9\n$CECOLOR\n62\n256\n0\nENDSEC\n"
           "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nwalls\n62\n1\n6\nCONTINUOUS\n"
           "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n";
    // Ascending order means that an insert names a block already defined above it. With 3 blocks,
    // nest2 inserts nest1 and nest1 inserts nest0.
    for (int b = 0; b < blocks; ++b) {
        out << "0\nBLOCK\n2\nnest" << b << "\n10\n0\n20\n0\n30\n0\n"
            << "0\nLINE\n8\nwalls\n10\n0\n20\n0\n30\n0\n11\n1\n21\n"
            << (b % 7) << "\n31\n0\n";
        if (b > 0) out << "0\nINSERT\n8\nwalls\n2\nnest" << (b - 1) << "\n10\n0.5\n20\n0.5\n30\n0\n";
        out << "0\nENDBLK\n";
    }
    // Needs at least one block: a count of 0 would name nest-1, which no BLOCK defines.
    out << "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\nwalls\n2\nnest" << (blocks - 1)
        << "\n10\n0\n20\n0\n30\n0\n0\nENDSEC\n0\nEOF\n";
    return path;
}

// Reads the plan at `path` once an iteration into a fresh drawing, as the
// plan viewer does (without its GL context), then removes the file.
void readPlanEachIteration(benchmark::State& state, const std::string& path)
{
    DXFReader reader;
    reader.getCharsSet()->parseCharsSet();
    for (auto _ : state) {
        // The drawing is built and destroyed inside the loop, so its setup and teardown are part
        // of the reported time. The one reader is reused and must be pointed at the new drawing
        // first.
        DXFDrawing drawing(path.c_str(), 1.0f);
        reader.setDrawing(&drawing);
        reader.openFile(&drawing);
        const int status = reader.readFile(0);
        reader.closeFile();
        if (status != 0) state.SkipWithError("the plan did not read");
        state.counters["entities"] = drawing.entities.count;
        state.counters["blocks"] = drawing.getBlocks().count;
    }
    std::remove(path.c_str());
}

void BM_ReadNestedBlocks(benchmark::State& state)
{
    // The plan is written while the argument is evaluated, before the callee's loop starts the
    // timer.
    readPlanEachIteration(state, writeNestedPlan(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ReadNestedBlocks)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadPlan500k(benchmark::State& state) { readPlanEachIteration(state, writePlan(500000)); }
BENCHMARK(BM_ReadPlan500k)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef DXF_BENCH_WITH_DXFLIB
// Lines and circles inside blocks arrive through the same callbacks as those of the plan, so the
// 50 blocks add 100 to the 500,000. A polyline counts once, since its vertices go to a callback
// that is not overridden.
struct CountingAdapter : DL_CreationAdapter {
    long entities = 0;
    void addLine(const DL_LineData&) override { ++entities; }
    void addCircle(const DL_CircleData&) override { ++entities; }
    void addPolyline(const DL_PolylineData&) override { ++entities; }
    void addText(const DL_TextData&) override { ++entities; }
    void addInsert(const DL_InsertData&) override { ++entities; }
};

void BM_DxflibReadPlan500k(benchmark::State& state)
{
    const std::string path = writePlan(500000);
    for (auto _ : state) {
        CountingAdapter adapter;
        DL_Dxf dxf;
        const bool ok = dxf.in(path, &adapter);
        benchmark::DoNotOptimize(ok);
        state.counters["entities"] = static_cast<double>(adapter.entities);
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_DxflibReadPlan500k)->Unit(benchmark::kMillisecond)->Iterations(1);

// A nested plan of n blocks holds n inserts: n - 1 inside blocks and one in the plan itself.
struct BlockCountingAdapter : DL_CreationAdapter {
    long blocks = 0, inserts = 0;
    void addBlock(const DL_BlockData&) override { ++blocks; }
    void addInsert(const DL_InsertData&) override { ++inserts; }
};

void BM_DxflibReadNestedBlocks(benchmark::State& state)
{
    const std::string path = writeNestedPlan(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        BlockCountingAdapter adapter;
        DL_Dxf dxf;
        if (!dxf.in(path, &adapter)) state.SkipWithError("libdxflib did not read the nested plan");
        state.counters["blocks"] = static_cast<double>(adapter.blocks);
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_DxflibReadNestedBlocks)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
#endif

}  // namespace

BENCHMARK_MAIN();
