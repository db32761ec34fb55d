// Bubbles held in memory for the view tests: a picture that is either a
// diagonal ramp or one grey, optionally a return at one range on every
// pixel, and the scan name the viewer shows.
#pragma once

#include "modeller/bubble/BubbleViewer.h"
#include "scan/bubbles/BubbleStore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

struct BubblePicture {
    int width = 720;
    int height = 300;
    // The ramp's grey at (c, r) is rampBase + (c + r) % rampPeriod ...
    int rampBase = 1;
    int rampPeriod = 239;
    // ... unless every pixel takes this grey (0: the ramp).
    int grey = 0;
    // Every pixel's range in millimetres (0: no ranges).
    int rangeMm = 0;
    int rangeSubsample = 1;
    std::string sourcePath = {};
};

inline std::shared_ptr<BubbleData> bubbleData(const BubblePicture& spec)
{
    auto store = std::make_shared<BubbleStore>();
    store->setRangeSubsample(spec.rangeSubsample);
    store->setCentreOffset(0);
    if (!store->open("", spec.width, spec.height)) return nullptr;
    store->setAngles(0, 180, 0, 150);
    uint8_t* picture = store->intensityArray();
    for (int r = 0; r < spec.height; ++r)
        for (int c = 0; c < spec.width; ++c) {
            picture[r * spec.width + c] =
                uint8_t(spec.grey != 0 ? spec.grey : spec.rampBase + (c + r) % spec.rampPeriod);
            if (spec.rangeMm > 0) store->setRange(c, r, spec.rangeMm);
        }
    auto data = std::make_shared<BubbleData>();
    data->width = spec.width;
    data->height = spec.height;
    data->sourcePath = spec.sourcePath;
    data->store = std::move(store);
    return data;
}

// The ramp picture without ranges.
inline std::shared_ptr<BubbleData> rampPictureData(int width, int height)
{
    return bubbleData({.width = width, .height = height});
}
