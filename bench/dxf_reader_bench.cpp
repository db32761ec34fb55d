// Reading a large DXF floor plan (parse only, no GL context): 500,000
// entities of the kinds a plan holds, on layers, with blocks and inserts;
// beside libdxflib's reader of the same file (Debian's libdxflib-dev) when
// it is installed, with a creation adapter that only counts what it is
// handed.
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

std::string writePlan(int entities)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("dxf_bench_" + std::to_string(::getpid()) + ".dxf")).string();
    std::ofstream out(path, std::ios::binary);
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
        const double x = (i % 1000) * 0.25, y = (i / 1000) * 0.25;
        const int layer = i % 20;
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

void BM_ReadPlan500k(benchmark::State& state)
{
    const std::string path = writePlan(500000);
    DXFReader reader;
    reader.getCharsSet()->parseCharsSet();
    for (auto _ : state) {
        DXFDrawing drawing(path.c_str(), 1.0f);
        reader.setDrawing(&drawing);
        reader.openFile(&drawing);
        const int status = reader.readFile(0);
        reader.closeFile();
        benchmark::DoNotOptimize(status);
        state.counters["entities"] = drawing.entities.count;
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_ReadPlan500k)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef DXF_BENCH_WITH_DXFLIB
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
#endif

}  // namespace

BENCHMARK_MAIN();
