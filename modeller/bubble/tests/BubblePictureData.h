// A bubble of the given size whose intensity picture is a diagonal ramp,
// with no ranges: the picture tests' shared data.
#pragma once

#include "modeller/bubble/BubbleViewer.h"
#include "scan/BubbleStore.h"

#include <cstdint>
#include <memory>
#include <utility>

inline std::shared_ptr<BubbleData> pictureData(int width, int height)
{
    auto store = std::make_shared<BubbleStore>();
    store->setRangeSubsample(1);
    store->setCentreOffset(0);
    if (!store->open("", width, height)) return nullptr;
    store->setAngles(0, 180, 0, 150);
    uint8_t* picture = store->intensityArray();
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) picture[r * width + c] = uint8_t(1 + (c + r) % 239);
    auto data = std::make_shared<BubbleData>();
    data->width = width;
    data->height = height;
    data->store = std::move(store);
    return data;
}
