#pragma once

#include "ImageInterface.h"
#include "XYZim.h"

// A point grid that the modelling program holds wherever it holds a scan
// image: one shared ImageCore, the image interface's file operations
// forwarded to the grid's readers.
class XYZImage : public XYZim, public ImageInterface {
public:
    explicit XYZImage(bool mostDerived = true);
    ~XYZImage() override = default;
    // A copy of the whole grid (images, points, masks and header).
    XYZImage(const XYZImage& other) : ImageCore(other), XYZim(other), ImageInterface() { setImageType(2); }
    XYZImage& operator=(const XYZImage&) = delete;

    int readAsciiScanScaled(const std::string& path, double scale) override { return readAsciiPoints(path, scale); }
    int readAsciiScan(const std::string& path) override { return readPointRecords(path); }
    int readXYZimWindow(const std::string& path, int c0, int r0, int c1, int r1) override
    {
        return XYZim::readXYZimWindow(path, c0, r0, c1, r1);
    }
    int readSimpleScan(const std::string& path, int flag) override { return readSimpleScanFile(path, flag != 0); }
    bool isOperationSuccessful() const override { return XYZim::getStatus() == 0; }

    // Both bases answer these; the grid's answer is the one that holds.
    bool hasScannerPose() const override { return XYZim::hasScannerPose(); }
    Vector getScannerPosition() const override { return XYZim::getScannerPosition(); }
    Vector getScannerOrientation() const override { return XYZim::getScannerOrientation(); }
};

// The modelling program's thin entry points on a point grid.
int readPointGrid(XYZim& grid, const std::string& path);
int writePointGrid(XYZim& grid, const std::string& path);
