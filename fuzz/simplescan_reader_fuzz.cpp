// Feeds arbitrary bytes to the simple-scan grid readers: the whole-file
// reader, the header-only open and the line reader.

#include "scanexchange/SimpleScan.h"
#include "scanexchange/SimpleScanXLCore.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

// Saves the input as a file that three readers then open by path, one after another, each in its
// own scope. Points or lines are read only when the open succeeds, and what the readers answer
// merely decides how far to go on. The file is removed at the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built once per process; the process id keeps fuzzers running side by side off each other's
    // file.
    static const std::string path =
        "/tmp/simplescan_reader_fuzz_" + std::to_string(getpid()) + ".xyz";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);

    {
        SimpleScan whole;
        if (whole.readFile(path, false)) {
            float xyz[3];
            int16_t in;
            float range;
            whole.readPoint(whole.lineCount() - 1, whole.pointsPerLine() - 1, xyz, &in, &range);
            whole.colourMapEntry(65535);
        }
    }
    {
        SimpleScanXLCore lines;
        if (lines.openXyzFile(path, true, false)) {
            const uint32_t p = uint32_t(lines.pointsPerLine());
            // Bounds the buffers to 12288 floats for xyz. A negative count such as -1 turns into
            // 4294967295 in the cast and is skipped too.
            if (p > 0 && p <= 4096) {
                std::vector<float> xyz(3 * size_t(p));
                std::vector<int16_t> in(p);
                std::vector<float> range(p);
                for (uint32_t l = 0; l < uint32_t(lines.lineCount()) && l < 64; ++l)
                    if (!lines.readScanLine(l, xyz.data(), in.data(), range.data()))
                        break;
            }
        }
    }
    {
        SimpleScan streamed;
        if (streamed.readFile(path, true)) {
            const uint32_t p = uint32_t(streamed.pointsPerLine());
            if (p > 0 && p <= 4096) {
                std::ifstream stream(path, std::ios::binary);
                std::vector<float> xyz(3 * size_t(p));
                std::vector<int16_t> in(p);
                std::vector<float> range(p);
                // The count stays signed here, so a negative one reads no lines.
                for (int32_t l = 0; l < streamed.lineCount() && l < 64; ++l)
                    if (!streamed.readXyzBlock(l, stream, xyz.data(), in.data(), range.data()))
                        break;
            }
        }
    }
    std::remove(path.c_str());
    return 0;
}
