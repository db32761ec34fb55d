// Feeds arbitrary bytes to the "x y z intensity" grid listing reader; the
// first two bytes give the grid's lines and points per line. A grid read
// whole is written back as a listing and equalised.

#include "scanexchange/SimpleScan.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/simplescan_ascii_fuzz_" + std::to_string(getpid()) + ".txt";
    static const std::string back = "/tmp/simplescan_ascii_fuzz_" + std::to_string(getpid()) + ".out";
    if (size < 2)
        return 0;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data + 2, 1, size - 2, f);
    std::fclose(f);

    SimpleScan grid(path, int32_t(data[0]) - 8, int32_t(data[1]) - 8);
    if (grid.planesValid()) {
        grid.writeAscii(back);
        grid.equaliseIntensities();
        std::remove(back.c_str());
    }
    std::remove(path.c_str());
    return 0;
}
