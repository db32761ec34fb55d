#pragma once
// What a scan node keeps for cloud registration: the registration tree read
// from the scan's ".wzr" file, and the sample points of the scan (x, y, z
// triples in the reference scan's frame) that the last registration or
// initial spread drew from it.

#include "core/KdTree.h"

#include <vector>

struct RegistrationData {
    KdTree tree;
    bool treeLoaded = false;  // the tree was read from the file
    std::vector<double> samples;
};
