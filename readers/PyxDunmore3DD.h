#pragma once

#include "platform/Riegl3ddLibrary.h"
#include "scanexchange/PyxRead.h"

#include <string>

// dunmore's reader: a Riegl 3DD scan, reached through the 3DD library's COM
// server, becomes a simple-scan grid.
class PyxDunmore3DD final : public PyxRead {
public:
    using PyxRead::PyxRead;
    ~PyxDunmore3DD();

    int convert() override;
    int printRegistered() override;
    int printSize() override;
    int describe() override;

    HRESULT openFile();

    // The grid intensity of a point at `length` from the scanner with
    // amplitude `amplitude`.
    static int16_t intensityOf(float length, float amplitude);

private:
    // Initialises COM and gets the scan interface; false (COM uninitialised
    // again) when the library cannot be reached.
    bool reachLibrary();
    void leaveLibrary();
    void readTransform(double* matrix16);

    ComPtr<I3ddScan> scan_;
};
