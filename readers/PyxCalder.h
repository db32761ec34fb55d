#pragma once

#include "platform/FaroScanLibrary.h"
#include "scanexchange/PyxRead.h"

#include <memory>
#include <string>

class QImage;

// calder's reader: a FARO scan, reached through the FARO scan library's COM
// server, becomes a simple-scan grid and, when colour is wanted and the scan
// has it, a JPEG colour picture beside the grid.
class PyxCalder final : public PyxRead {
public:
    PyxCalder(const std::string& inputFileName, const std::string& outputFileName,
              bool colourWanted);
    ~PyxCalder();

    int convert() override;
    int printRegistered() override;
    int printSize() override;
    int describe() override;

    // The "-t" check of the installed library on the build's test scan.
    static void runTest();

    int openScan();
    int closeScan();
    int printScanSize();
    int printScanRegistration();

    bool colourMode() const { return colourMode_; }

private:
    // Creates the library object and asks it for the main interface; false
    // when the object has none. Other failures raise ComError.
    bool createLibrary();
    void getScanInterface();
    void releaseInterfaces();
    void loadFile(const std::string& path);
    void setAttribute(const std::string& name, const std::string& value);
    void setColourMode();
    bool detectColour();
    void buildTransform(double* matrix16);
    void createColourImage(int columns, int rows);
    void saveColourImage();

    bool colourMode_ = false;
    std::unique_ptr<QImage> colourImage_;
    ComPtr<IFaroScanLibrary> library_;
    ComPtr<IFaroScan> scan_;
};
