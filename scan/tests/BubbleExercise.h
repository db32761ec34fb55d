#pragma once

// Writes arbitrary bytes as a bubble file and reads it with the bubble store
// in both programs' flavours, touching every pixel and range cell it
// attaches. Answers the open result of the scan processor's reading.

#include "scan/bubbles/BubbleStore.h"
#include "scan/support/ScanHooks.h"

#include "core/BuildFlavour.h"
#include "core/NativePath.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

inline int silentBubbleMessage(const char*, int)
{
    return 1;
}

inline int exerciseBubbleBytes(const uint8_t* data, std::size_t size)
{
    static const std::string file = [] {
        const char* base = std::getenv("TMPDIR");
        return std::string(base && *base ? base : "/tmp") + "/bubble_exercise_" + std::to_string(::getpid()) + ".int";
    }();
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (!f)
            return 0;
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    const ScanHooks saved = scanHooks;
    scanHooks.message = silentBubbleMessage;
    const BuildFlavour flavour = buildFlavour();
    int first = 0;
    for (BuildFlavour f : {BuildFlavour::ScanProcessor, BuildFlavour::ModellingProgram}) {
        setBuildFlavour(f);
        BubbleStore store;
        const int result = store.open(suitePath(file));
        if (f == BuildFlavour::ScanProcessor)
            first = result;
        if (result != 1)
            continue;
        unsigned sum = 0;
        const int32_t w = store.getWidth(), h = store.getHeight();
        const int32_t step = store.getRangeSubsample() > 0 ? store.getRangeSubsample() : 1;
        for (int32_t y = 0; y < h && y < 4096; ++y)
            for (int32_t x = 0; x < w && x < 4096; x += step)
                sum += store.pixelAt(x, y) + store.rangeAt(x, y);
        if (h > 0 && w > 0)
            sum += store.pixelAt(w - 1, h - 1) + store.rangeAt(w - 1, h - 1);
        for (const auto& [key, value] : store.headerValues())
            sum += unsigned(key) + unsigned(value.characters.size());
        if (sum == 0xFFFFFFFFu)
            std::abort();  // keeps the reads from being optimised away
    }
    // The modelling program's open, expecting the picture size the header
    // names (when small enough to build in memory) and a size it does not
    // name: whatever the bytes, it either keeps a picture the file really
    // holds or reads version 0 and builds the picture in memory.
    setBuildFlavour(BuildFlavour::ModellingProgram);
    int32_t namedWidth = 0, namedHeight = 0;
    {
        BubbleStore probe;
        if (probe.open(suitePath(file)) == 1) {
            namedWidth = probe.getWidth();
            namedHeight = probe.getHeight();
        }
    }
    const bool buildable = namedWidth > 0 && namedHeight > 0 && int64_t(namedWidth) * namedHeight <= (1 << 22);
    const int32_t sizes[2][2] = {{buildable ? namedWidth : 64, buildable ? namedHeight : 32}, {37, 11}};
    for (const auto& expected : sizes) {
        BubbleStore store;
        store.setRangeSubsample(4);
        const uint8_t* picture = store.open(suitePath(file), expected[0], expected[1]);
        const int32_t version = store.getVersionRead();
        if (version < 0 || version > 4)
            std::abort();
        if (!picture)
            continue;
        if (store.getWidth() != expected[0] || store.getHeight() != expected[1])
            std::abort();
        if (version > 0) {
            const uint64_t needed = uint64_t(store.getHeaderLength()) + uint64_t(expected[0]) * uint64_t(expected[1]);
            if (!store.isMapped() || needed > store.getFileSize())
                std::abort();
        } else if (store.isMapped()) {
            std::abort();
        }
        unsigned sum = 0;
        for (int32_t y = 0; y < expected[1]; ++y)
            for (int32_t x = 0; x < expected[0]; ++x)
                sum += picture[int64_t(y) * expected[0] + x] + unsigned(store.rangeInMetres(x, y));
        Vector d;
        int c = 0, r = 0;
        if (store.pixelToDirection(expected[0] / 2, expected[1] / 2, d))
            store.directionToPixel(d, c, r, true);
        if (sum == 0xFFFFFFFFu + (unsigned(c) + unsigned(r)) * 0)
            std::abort();  // keeps the reads from being optimised away
    }
    setBuildFlavour(flavour);
    scanHooks = saved;
    std::remove(file.c_str());
    return first;
}
