#pragma once

// Feeds bytes to the points, ASCII and PTX readers through a file of this
// process and uses whatever reads as a grid. Shared by the fuzz targets and
// the tests that read their corpora back.

#include "scan/images/XYZim.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

enum class PointFileKind {
    Points,
    Ascii,
    Ptx
};

inline int exercisePointFileBytes(PointFileKind kind, const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/point_file_exercise_" + std::to_string(::getpid());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    XYZim grid;
    int answer = 0;
    switch (kind) {
    case PointFileKind::Points: answer = grid.readPointRecords(path); break;
    case PointFileKind::Ascii: answer = grid.readAsciiPoints(path, 0.5); break;
    case PointFileKind::Ptx: answer = grid.readPtxFile(path); break;
    }
    if (answer == 15) {
        // Touch every point and intensity the grid claims to have.
        const Vector c = grid.getCentroid();
        volatile double sink = c.x + c.y + c.z;
        const uint16_t* in = grid.getLineIntensityArray();
        for (int i = 0; in && i < grid.getSizeX(); ++i)
            sink = sink + in[i];
        for (int i = 0; i < grid.getSizeX(); ++i)
            sink = sink + grid.isValid(0, i);
        (void)sink;
    }
    std::remove(path.c_str());
    return answer;
}
