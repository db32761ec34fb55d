// The scan processor's part of survey_road_bench, a program of its own as
// the processor is: the batch ("Process") through its window over the PTX
// files given into the folder given, the files dropped from the page cache
// first. Prints its wall time, processor time and peak memory on one line.
// The modelling program's libraries declare some of the processor's names
// otherwise: the two are not linked into one program.
//
//   survey_road_batch out-folder file.ptx...

#include "PtxBatch.h"

#include "scanprocessor/ProcessorLog.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s out-folder file.ptx...\n", argv[0]);
        return 2;
    }
    using namespace ptxbatch;
    const std::vector<std::string> files(argv + 2, argv + argc);
    int qtArgc = 1;
    char name[] = "ferrowin";
    char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);
    auto batch = std::make_unique<Batch>(files, argv[1], 0);
    evict(files);
    const double cpu = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    batch->process();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("batch %.3f s cpu %.3f s peak %ld kB\n", seconds, processorSeconds() - cpu, peakKilobytes());
    batch.reset();
    processorlog::closeRunLog();
    return 0;
}
