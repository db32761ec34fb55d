// Feeds arbitrary bytes to the registration data (k-d tree stream) reader;
// a stream that reads must then be safe to query.
#include "core/KdTree.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    KdTree tree;
    if (readKdTree(in, tree, "fuzz")) {
        std::int32_t index = 0;
        double radius = 1e30;
        tree.findNearest(KdPoint(0.5f, -0.5f, 0.25f), index, radius);
        std::vector<std::int32_t> found;
        tree.findInBox(KdPoint(-1e30f, -1e30f, -1e30f), KdPoint(1e30f, 1e30f, 1e30f), tree.rootIndex, found);
        std::ostringstream out(std::ios::binary);
        writeKdTree(out, tree, "fuzz");
    }
    return 0;
}
