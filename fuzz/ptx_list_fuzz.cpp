// Feeds arbitrary bytes to the PTX list reading: the text is split over two
// listed files (at a point the first byte chooses), so that scans run on
// from one file into the next, and converted as a "files.ptx" list; the
// scan reader also runs directly with packed colour codes.

#include "scanexchange/PtxList.h"
#include "scanexchange/SimpleScanXLCore.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ptx_list_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    if (size == 0)
        return 0;
    const size_t split = size > 1 ? 1 + (size - 1) * data[0] / 255 : 1;
    const std::vector<std::string> list{(dir / "a.ptx").string(), (dir / "b.ptx").string()};
    writeFile(list[0], data + 1, split - 1);
    writeFile(list[1], data + split, size - split);
    const std::string listText = list[0] + "\n" + list[1] + "\n";
    writeFile((dir / "files.ptx").string(), reinterpret_cast<const uint8_t*>(listText.data()),
              listText.size());
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;

    convertPtxList((dir / "files.ptx").string(), (dir / "grid.xyz").string());

    std::ifstream stream(list[0]);
    std::size_t position = 0;
    std::string current = list[0];
    for (int scans = 0; scans < 64 && stream && stream.peek() != EOF; ++scans) {
        SimpleScanXLCore grid;
        grid.readPtxList(stream, list, position, current, 10, 400, true);
    }

    for (const auto& entry : std::filesystem::directory_iterator(dir))
        std::filesystem::remove_all(entry.path());
    return 0;
}
