#pragma once

#include <map>
#include <string>

// The pose of one scan from a registration report made elsewhere.
struct ScanWorldTransform {
    double translation[3] = {0, 0, 0};
    double axis[3] = {0, 0, 0};  // unit length, or zero
    double angle = 0;            // radians
};

using ScanWorldTransformMap = std::map<std::string, ScanWorldTransform>;

// Reads the "ScanWorld Transformations" section of a "transforms.txt"
// report: records keyed by scan name + ".wzc", the first record of a name
// kept. False (map untouched) when the file cannot be opened.
bool readScanWorldTransforms(const std::string& path, ScanWorldTransformMap& transforms);
