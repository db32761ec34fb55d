#pragma once

#include "ImageCore.h"
#include "scan/targets/TargetPos.h"

#include <string>
#include <vector>

// The whole-scan operations that views and exports reach through; image
// classes override what they support.
class ImageInterface : public virtual ImageCore {
public:
    ImageInterface() = default;
    ~ImageInterface() override = default;

    virtual int readAsciiScanScaled(const std::string&, double) { return 0; }
    virtual int readAsciiScan(const std::string&) { return 0; }
    virtual int loadScanFile(const std::string&, int, int, int) { return 0; }
    virtual int loadFile(const std::string&, int, float) { return 0; }
    virtual int readXYZimWindow(const std::string&, int, int, int, int) { return 0; }
    virtual int readSimpleScan(const std::string&, int) { return 0; }
    virtual bool isOperationSuccessful() const { return false; }
    virtual void setScannerPose(const Vector&, const Vector&, bool) {}
    virtual void getSelectionBox(int&, int&, int&, int&) {}
    virtual void getPanoramaExtent() {}
    virtual int saveScanFile(const std::string&, int, int) { return 0; }
    virtual void getValidPoint(int, int, float*) {}
    virtual void getPointInRange(int, int, double, double, float*) {}
    virtual int setLimits(int, int, int, int) { return 0; }
    virtual void setNote(const std::string&) {}
    virtual int getOverviewCellSize() const { return 0; }
    virtual void removeTarget(const std::string&) {}
    virtual bool addTarget(const TargetPos&) { return false; }
    virtual void relabelTarget(const std::string&, const std::string&) {}
    virtual void clearTargets() {}
    virtual void clearReferenceTargets() {}
    virtual bool hasTargets() const { return false; }
    virtual bool collectTransformedTargets(const TargetTable&, TargetTable&, const double*) { return false; }
    virtual void flagTarget(const std::string&) {}
    virtual void setTargetUsed(const std::string&, bool) {}
    virtual void copyTargetsTo(TargetTable&) {}
    virtual bool reservedSlot26(int, int) { return false; }
    virtual int countUsedTargets() const { return 0; }
    virtual TargetTable* getTargetTable() { return nullptr; }
    virtual int setPoseAndSave(const std::string&, const Vector&, const Vector&) { return 0; }
    virtual void reservedSlot30() {}
    virtual bool checkAngularRange() { return false; }
    virtual int getScannerType() const { return 0; }
    virtual bool getPixelRay(int, int, Vector&, Vector&) { return false; }
    virtual std::vector<std::string> listLinkedScans() const { return {}; }
    // The horizontal extent of the scan's turn (radians) and its columns:
    // the turn's first column (startLine, -999999 for a scan too narrow for
    // a bubble), the column where the turn starts to repeat directions it
    // has already covered (stopLine) and the turn's column count (endLine).
    // With `ownTurnRule` a scan sweeping more than 270 degrees is taken to
    // repeat itself after a full turn rather than after half of one.
    virtual void getAzimuthRange(bool /*ownTurnRule*/, double& start, double& end, int& startLine, int& stopLine,
                                 int& endLine)
    {
        start = end = 0.0;
        startLine = stopLine = endLine = 0;
    }

    // The pixel is valid and no active mask hides it. The row comes first,
    // as in isValid; callers pass only pixels inside the image.
    bool isPixelUsable(int row, int column) { return isValid(row, column) != 0; }

    bool hasScannerPose() const override { return false; }
    Vector getScannerPosition() const override { return Vector(); }
    Vector getScannerOrientation() const override { return Vector(); }
};
