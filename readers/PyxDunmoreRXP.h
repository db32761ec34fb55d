#pragma once

#include "scanexchange/PyxRead.h"

#include <string>

// brisant's reader: an RXP stream, decoded by the scanner kit, becomes a
// simple-scan grid in two passes (size, then write).
class PyxDunmoreRXP final : public PyxRead {
public:
    using PyxRead::PyxRead;

    int convert() override;
    int printRegistered() override;
    int printSize() override;
    int describe() override;

private:
    // Pass 0 and the lines asked for: bit 1 the sizes, bit 2 the flag.
    int query(int what);
};
