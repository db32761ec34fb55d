// The scan node's automatic target search: the finder of the target
// library over the node's converted scan, with the scan's target lists,
// target location and its image geometry behind the finder's questions.

#include "ImageNode.h"

#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/ProgressBox.h"
#include "modeller/shell/ProgressMeter.h"
#include "modeller/view2d/targets/AutoTargetFinder.h"
#include "modeller/view2d/targets/TargetLocate.h"
#include "modeller/view2d/targets/TargetLocation.h"

#include "scan/TargetPos.h"
#include "scan/WZCImage.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

class ScanForAutoTargets : public targets::AutoTargetScan
{
public:
    explicit ScanForAutoTargets(WZCImage& image) : scan(image) {}

    int columns() const override { return scan.getSizeX(); }
    int rows() const override { return scan.getSizeY(); }
    int scannerType() const override { return scan.getScannerType(); }
    double range(int column, int row) const override { return scan.getRange(column, row); }
    double intensity(int column, int row) const override { return scan.getIntensity(column, row); }
    bool usable(int column, int row) const override { return scan.isValid(row, column) != 0; }
    Vector point(int column, int row) const override
    {
        float p[3] = {0, 0, 0};
        if (!scan.computePoint(column, row, p))
            return Vector();
        return Vector(p[0], p[1], p[2]);
    }

    double horizontalExtent() override
    {
        double start = 0, end = 0;
        int first = 0, stop = 0, last = 0;
        scan.getAzimuthRange(false, start, end, first, stop, last);
        return std::fabs(end - start);
    }
    bool projectToPixel(const Vector& p, double& column, double& row) override
    {
        int c = 0, r = 0;
        if (!scan.pointToPixel(p, c, r))
            return false;
        column = c;
        row = r;
        return true;
    }
    bool locateTarget(double column, double row, std::string& name, Vector& position, Vector& normal) override
    {
        // Location keeps named targets only: a candidate holds a name of its
        // own until it is confirmed and renamed.
        TargetPos record;
        record.x = float(column);
        record.y = float(row);
        record.kind = targets::AutomaticTarget;
        std::string candidate;
        do
            candidate = "autotarget_candidate_" + std::to_string(++candidates);
        while (scan.findTarget(candidate));
        record.name = candidate;
        TargetPos* entry = targets::locateTarget(record, true, scan, targets::AutomaticTarget, nullptr);
        if (!entry)
            return false;
        name = entry->name;
        position = Vector(entry->position.x, entry->position.y, entry->position.z);
        normal = entry->hasOrientation ? Vector(entry->orientation.x, entry->orientation.y, entry->orientation.z)
                                       : -unitVector(position);
        return true;
    }
    bool isIdentified(const std::string& name) override { return scan.findTarget(name) != nullptr; }
    int identifiedCount() override { return int(scan.getTargets().size()); }
    void removeIdentified(const std::string& name) override { scan.removeTarget(name); }
    bool renameIdentified(const std::string& from, const std::string& to) override
    {
        if (scan.findTarget(to))
            return false;
        return scan.relabelTargetChecked(from, to) && scan.findTarget(to) != nullptr;
    }
    void setUsedForRegistration(const std::string& name, bool used) override { scan.setTargetUsedChecked(name, used); }
    // The code ring is not read here: targets keep default names.
    int readTargetCode(double, double, const int[4], const Vector[3]) override { return 0; }
    bool namesUnnamedTargets() override
    {
        const GlobalVariables* options = currentOptions();
        return options && options->NameUnnamedTargets != 0;
    }
    int nextDefaultTargetNumber() override { return ++defaultNumber; }
    bool startProgress(const char* title, int steps) override
    {
        return startProgressPromptBox(title, steps, false) == 0;
    }
    void progressStep(int step) override { updateProgressMeter(unsigned(std::max(0, step)), currentProgressSteps(), true); }
    void setProgressSteps(int steps) override
    {
        updateProgressMeter(currentProgressStep(), unsigned(std::max(1, steps)), true);
    }
    void endProgress() override { killProgressMeter(); }
    std::vector<Reference> referenceTargets() override
    {
        std::vector<Reference> list;
        for (const auto& [key, target] : scan.getReferenceTargets())
            list.push_back({key, target.x, target.y, target.symbol});
        return list;
    }
    void storeReferenceTargets() override
    {
        scan.getReferenceTargets().clear();
        std::vector<std::string> names;
        for (const auto& entry : scan.getTargets())
            names.push_back(entry.first);
        for (const std::string& name : names) {
            TargetPos* target = scan.findTarget(name);
            if (!target)
                continue;
            TargetPos copy = *target;
            copy.ownerList = nullptr;
            copy.setSymbol(128);
            if (scan.relabelTargetChecked(name, name + "_0"))
                scan.insertTarget(copy, true);
        }
    }

private:
    WZCImage& scan;
    int candidates = 0;
    int defaultNumber = 0;
};

}  // namespace

int ImageNode::findAutoTargets()
{
    auto* scan = dynamic_cast<WZCImage*>(getImage());
    if (!scan || !scan->isScanImage() || !scan->hasIntensityData() || !scan->hasRangeData())
        return 0;
    ScanForAutoTargets host(*scan);
    targets::AutoTargetFinder finder(host, nullptr, 20, 0.95, 1, 980, 0.06, 0.1, 0.005);
    finder.findTargets();
    return 1;
}
