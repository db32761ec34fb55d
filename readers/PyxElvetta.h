#pragma once

#include "scanexchange/PyxRead.h"

#include <cstdint>
#include <string>

// elvetta's reader: a Leica PTZ scan, read with the PTZ reader class,
// becomes a simple-scan grid.
class PyxElvetta final : public PyxRead {
public:
    using PyxRead::PyxRead;

    int convert() override;
    int printRegistered() override;
    int printSize() override;
    int describe() override;

    // The grid intensity of a library intensity value (0 to 1 gives 0 to
    // 16384).
    static int16_t intensityOf(float value);
};
