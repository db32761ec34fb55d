#pragma once

// Writes arbitrary bytes as a bubble file and reads it with the bubble store
// in both programs' flavours, touching every pixel and range cell it
// attaches. Answers the open result of the scan processor's reading.

#include "scan/BubbleStore.h"
#include "scan/ScanHooks.h"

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
            std::abort();   // keeps the reads from being optimised away
    }
    setBuildFlavour(flavour);
    scanHooks = saved;
    std::remove(file.c_str());
    return first;
}
