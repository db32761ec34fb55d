// Feeds arbitrary bytes to the built-in PTX reader as a PTX file: the
// conversion of every part (grids, colour pictures, renames) and the
// describe operations.

#include "scanexchange/PyxPtxRead.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ptx_convert_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string input = (dir / "scan.ptx").string();
    FILE* f = std::fopen(input.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);

    // The first byte asks for colour, so both paths are reached.
    PyxPtxRead reader(input, (dir / "out.xyz").string(), size > 0 && (data[0] & 1));
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    reader.convert();
    reader.describe();

    for (const auto& entry : std::filesystem::directory_iterator(dir))
        std::filesystem::remove_all(entry.path());
    return 0;
}
