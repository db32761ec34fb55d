#pragma once

// Feeds bytes to the point grid and mask readers and uses whatever reads:
// shared by the fuzz targets and the corpus tests.

#include "scan/images/XYZim.h"
#include "scan/masks/SubMask.h"
#include "scan/scanner/ScannerAlder.h"
#include "scanexchange/SimpleScan.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iostream>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

inline std::string exerciseFile(const char* extension)
{
    return "/tmp/pointgrid_exercise_" + std::to_string(::getpid()) + extension;
}

inline int quietGridMessage(const char*, int)
{
    return 1;
}

// Answers the whole-file reader's status (0 when the bytes read as a grid).
inline int exercisePointGridBytes(const uint8_t* data, size_t size)
{
    setPointGridMessageHook(quietGridMessage);
    const std::string file = exerciseFile(".XYZim");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    std::streambuf* kept = std::cout.rdbuf(nullptr);
    XYZim grid;
    const int status = grid.readXYZimFile(file);
    if (status == 0) {
        // A header may declare a large grid with no blocks at all.
        const int64_t n = std::min<int64_t>(grid.pixelCount(), 1 << 16);
        double sum = 0;
        for (int64_t i = 0; i < n; i += 7) {
            if (grid.getPointArray())
                sum += grid.getPointVectorAt(i).x;
            if (grid.getIntensityArray())
                sum += grid.getIntensityAt(i);
        }
        grid.syncMasks();
        grid.autoContrast(0);
        XYZim copy(grid);
        (void)sum;
    }
    XYZim window;
    window.readXYZimWindow(file, 1, 1, 3, 2);
    XYZim images;
    images.readXYZimImages(file);
    std::cout.rdbuf(kept);
    std::remove(file.c_str());
    return status;
}

// Reads the bytes as a simple-scan grid (.xyz) the way a scan node does,
// all at once and line by line, and uses whatever reads. Answers the status
// of the all-at-once read (0 when the bytes read as a grid).
inline int exerciseSimpleScanGridBytes(const uint8_t* data, size_t size)
{
    setPointGridMessageHook(quietGridMessage);
    const std::string file = exerciseFile(".xyz");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    std::streambuf* kept = std::cout.rdbuf(nullptr);
    XYZim grid;
    const int status = grid.readSimpleScanFile(file, false);
    if (status == 0) {
        const int64_t n = std::min<int64_t>(grid.pixelCount(), 1 << 16);
        double sum = 0;
        for (int64_t i = 0; i < n; i += 7) {
            sum += grid.getPointVectorAt(i).x;
            if (grid.getIntensityArray())
                sum += grid.getIntensityAt(i);
        }
        grid.syncMasks();
        grid.autoContrast(0);
        (void)sum;
    }
    const int64_t pointLimit = XYZim::simpleScanPointReadLimit;
    XYZim::simpleScanPointReadLimit = 0;
    XYZim byLine;
    byLine.readSimpleScanFile(file, false);
    XYZim::simpleScanPointReadLimit = pointLimit;
    XYZim pose;
    pose.readSimpleScanFile(file, true);
    // The Alder conversion of the same file. Its picture size is the
    // header's own choice, not bounded by the file's bytes: only small
    // pictures are tried, so that each input stays quick.
    SimpleScan head;
    if (head.readFile(file, true) && head.imageColumns() > 0 && head.imageRows() > 0 &&
        int64_t(head.imageColumns()) * head.imageRows() <= (int64_t(1) << 16)) {
        ScannerAlderXL alder;
        alder.convertSimpleScan(file);
    }
    std::cout.rdbuf(kept);
    std::remove(file.c_str());
    return status;
}

// Answers 1 when the bytes read as a mask file.
inline int exerciseMaskBytes(const uint8_t* data, size_t size)
{
    setPointGridMessageHook(quietGridMessage);
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    SubMask mask("fuzz");
    const int read = mask.readRecord(in) == SubMask::recordOk ? 1 : 0;
    if (read) {
        int64_t members = 0;
        const int64_t r0 = std::max<int64_t>(int64_t(mask.row0) - 1, INT32_MIN);
        const int64_t c0 = std::max<int64_t>(int64_t(mask.column0) - 1, INT32_MIN);
        for (int64_t r = r0; r <= std::min<int64_t>(r0 + 66, INT32_MAX); ++r)
            for (int64_t c = c0; c <= std::min<int64_t>(c0 + 66, INT32_MAX); ++c)
                members += mask.testPixel(int(r), int(c));
        mask.recount();
        SubMask copy(mask);
        std::ostringstream out;
        copy.writeRecord(out);
        (void)members;
    }
    // The same bytes as a cloud list file.
    const std::string file = exerciseFile(".cld");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(size));
    }
    XYZim grid;
    grid.readCloudFile(file);
    std::remove(file.c_str());
    return read;
}
