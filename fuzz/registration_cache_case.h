#pragma once
// One read of a registration cache from arbitrary bytes. Shared by the fuzz
// target and the test that reads its kept inputs back.
//
// Byte 0 picks the file: even, the rest is the triangle names file (text);
// odd, the rest is the triangle tree file (binary). A tree that reads is
// queried once and, with names for its nodes, used for one constellation
// match of a small scan, as a cache of the same survey would be. Every input must end in an outcome: no crash,
// hang or leak.

#include "core/KdTree.h"
#include "modeller/registration/TargetConstellation.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace registration_cache_case {

inline bool read(const uint8_t* data, size_t size)
{
    if (size == 0)
        return false;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::istringstream in(rest, std::ios::binary);
    if ((data[0] & 1) == 0) {
        TriangleNames names;
        return readTriangleNames(in, names);
    }
    KdTree tree;
    if (!readKdTree(in, tree, "Reading Registration Data Stage 1"))
        return false;
    std::int32_t index = -1;
    double radius = 1.0;
    tree.findNearest(KdPoint(1, 2, 3), index, radius);
    // Names for the first nodes only: a node beyond the names must find none.
    TriangleNames names;
    names.names.emplace_back();
    for (std::int32_t i = 0; i < tree.nodeCount && i < 64; ++i)
        names.names.push_back(i % 2 ? "A,B,C" : "A,B");
    TargetTable scan, survey;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "T" + std::to_string(i);
        scan.emplace(name, TargetPos(name, FloatVector(float(i * 12), float(i * i), 0), FloatVector(), 0));
        survey.emplace(std::string(1, char('A' + i)),
                       TargetPos(std::string(1, char('A' + i)), FloatVector(float(i * 12), 1, 0), FloatVector(), 0));
    }
    std::ostream* log = setConstellationLog(nullptr);
    matchTargetConstellation(tree, scan, survey, 30.0, 1.0, 0.05, names);
    setConstellationLog(log);
    return true;
}

}  // namespace registration_cache_case
