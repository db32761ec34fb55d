// The scan node's automatic target search: the finder of the target
// library over the node's converted scan, with the scan's target lists,
// target location and its image geometry behind the finder's questions.

#include "ImageNodeAutoTargets.h"
#include "ModelDocument.h"

#include "ImageNode.h"
#include "ModelServices.h"
#include "ScanRegistration.h"
#include "TreeRegistration.h"

#include "modeller/model/support/SearchPath.h"

#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/ProgressBox.h"
#include "modeller/shell/ProgressMeter.h"
#include "modeller/shell/RunLog.h"
#include "modeller/view2d/targets/AutoTargetFinder.h"
#include "modeller/view2d/targets/CodedTargetReader.h"
#include "modeller/view2d/targets/TargetLocate.h"
#include "modeller/view2d/targets/TargetLocation.h"

#include "core/PathFunctions.h"
#include "core/Seam.h"

#include "scan/images/WZCImage.h"
#include "scan/images/WZCImageCore.h"
#include "scan/support/ScanStatusCode.h"
#include "scan/targets/TargetPos.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Header parameter of a scan whose targets were searched for automatically:
// a run over the model skips a scan that carries it.
constexpr int autoTargetsSearched = 15901;

// Writes the scan's targets and header into the file it was read from, found
// again through the search path, without the scan writer's questions. False
// when the file cannot be found or written.
bool saveSearchedScan(WZCImage& scan)
{
    const std::string path = findFileInSearchPath(enabledSearchDirectories(), toBackslashes(scan.getName()), true);
    if (path.empty())
        return false;
    // The search renames targets in the list itself: the header is written
    // whether or not the scan noticed a change.
    scan.setHeaderChanged(true);
    const bool wasQuiet = scan.questionsQuiet();
    scan.setQuietQuestions(true);
    const int status = scan.saveScanFile(path, 1, 0);
    scan.setQuietQuestions(wasQuiet);
    return status == ScanWritten;
}

void logLine(const std::string& line)
{
    if (runLog.is_open())
        runLog << line << std::endl;
}

}  // namespace

bool registrationTargetsSpreadEnough(const std::vector<Vector>& positions)
{
    if (positions.size() < 3)
        return true;
    Eigen::Vector3d mean = Eigen::Vector3d::Zero();
    for (const Vector& p : positions)
        mean += Eigen::Vector3d(p.x, p.y, p.z);
    mean /= double(positions.size());
    Eigen::Matrix3d covariance = Eigen::Matrix3d::Zero();
    for (const Vector& p : positions) {
        const Eigen::Vector3d d = Eigen::Vector3d(p.x, p.y, p.z) - mean;
        covariance += d * d.transpose();
    }
    covariance /= double(positions.size() - 1);
    // Ascending: the middle one is the second principal value.
    const Eigen::Vector3d values = Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(covariance).eigenvalues();
    return values[1] >= 0.5;
}

namespace {

class ScanForAutoTargets : public targets::AutoTargetScan {
public:
    ScanForAutoTargets(WZCImage& image, const ModelDocument* document, ImageNode* scanNode = nullptr)
        : scan(image), model(document), node(scanNode)
    {
    }

    int columns() const override { return scan.getSizeX(); }
    int rows() const override { return scan.getSizeY(); }
    int scannerType() const override { return scan.getScannerType(); }
    double range(int column, int row) const override { return scan.getRange(column, row); }
    double intensity(int column, int row) const override { return scan.getIntensity(column, row); }
    double scannerIntensity(int column, int row) const override { return scan.getCorrectedIntensity(column, row); }
    void readBlock(int x0, int x1, int y0, int y1, double* range, double* intensity) const override
    {
        scan.readRangeIntensityBlock(x0, x1, y0, y1, range, intensity);
    }
    // The block reads leave the scan's lines compressed.
    bool prepareConcurrentReads() override { return true; }
    std::string scanName() override { return scan.getName(); }
    bool usable(int column, int row) const override { return scan.isPixelUsable(row, column); }
    Vector point(int column, int row) const override
    {
        float p[3] = {0, 0, 0};
        if (!targets::scanPixelPoint(scan, column, row, p))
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
    int readTargetCode(const CodeRingRead& read) override { return readCodeRing(scan, read, namesUnnamedTargets()); }
    bool readsTargetCodes() override
    {
        const GlobalVariables* options = currentOptions();
        return options && options->ReadAutotargetCodes != 0;
    }
    bool namesUnnamedTargets() override
    {
        const GlobalVariables* options = currentOptions();
        return options && options->NameUnnamedTargets != 0;
    }
    bool modelHasTargets() override
    {
        modelTargets.clear();
        if (model && model->getRootNode())
            gatherPointTargets(model->getRootNode(), modelTargets);
        return !modelTargets.empty();
    }
    bool targetSpreadAllowsPrediction() override
    {
        std::vector<Vector> used;
        for (const auto& entry : scan.getTargets())
            if (entry.second.isUsedForRegistration())
                used.push_back(Vector(entry.second.position));
        return registrationTargetsSpreadEnough(used);
    }
    bool predictReferenceTargets() override
    {
        FoundTargetPrediction predict = seamOrReport(foundTargetPredictionHook(), "foundTargetPredictionHook");
        return predict != nullptr && predict(node);
    }
    void log(const std::string& line) override { logLine(line); }
    // The counter of the targets' default names, for the process: targets
    // found unnamed in two scans never share a name, so that registration,
    // which pairs targets by name, cannot take them for one.
    int nextDefaultTargetNumber() override { return TargetPos::nextDefaultNumber(); }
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
    const ModelDocument* model = nullptr;
    ImageNode* node = nullptr;
    TargetTable modelTargets;
    int candidates = 0;
};

}  // namespace

FoundTargetPrediction& foundTargetPredictionHook()
{
    static FoundTargetPrediction hook = nullptr;
    return hook;
}

namespace {
const SeamListing listedSeam("foundTargetPredictionHook",
                             [] { return static_cast<bool>(foundTargetPredictionHook()); });
}  // namespace

int readCodeRing(WZCImage& scan, const targets::AutoTargetScan::CodeRingRead& read, bool stripLayout)
{
    ScanForAutoTargets pixels(scan, nullptr);
    std::string error;
    const int code = targets::readCodeRing(pixels, read, stripLayout, &error);
    if (!error.empty())
        logLine(error);
    return code;
}

int ImageNode::findAutoTargets()
{
    // A scan that is not in memory is loaded for the search only.
    const bool loadedHere = image == nullptr;
    if (loadedHere && (loadImage(false, nullptr) == 0 || scanPath.empty())) {
        if (image != nullptr)
            unloadImage();
        return 0;
    }
    auto* scan = dynamic_cast<WZCImage*>(image);
    int result = 0;
    if (scan && scan->isScanImage() && scan->hasIntensityData() && scan->hasRangeData()) {
        size_t found = 0;
        {
            ScanForAutoTargets host(*scan, getDocument(), this);
            targets::AutoTargetFinder finder(host, nullptr, 20, 0.95, 1, 980, 0.06, 0.1, 0.005);
            finder.findTargets();
            // A full-circle scan confirms a target twice, once a pass.
            const std::vector<std::string>& names = finder.confirmedNames();
            found = std::set<std::string>(names.begin(), names.end()).size();
        }
        const std::string scanLabel = getName() ? getName() : "";
        const std::string status = found == 0   ? "Find AutoTargets: no targets found in " + scanLabel
                                   : found == 1 ? "Find AutoTargets: 1 target found in " + scanLabel
                                                : "Find AutoTargets: " + std::to_string(found) +
                                                      " targets found in " + scanLabel;
        showStatusMessage(status.c_str());
        logLine(status);
        // The targets found and the searched mark go into the scan file: an
        // unloaded scan keeps nothing else.
        scan->setHeaderParameter(autoTargetsSearched, int32_t(1));
        bool saved = saveSearchedScan(*scan);

        // Targets whose pattern matches the survey's take the survey's names.
        const GlobalVariables* options = currentOptions();
        const ModelDocument* document = getDocument();
        if (saved && !(options && options->ReadAutotargetCodes != 0) && document != nullptr) {
            TargetMap survey;
            gatherSurveyTargets(document->getRootNode(), survey);
            if (!survey.empty() && matchWithRegistrationData(pathBaseName(document->getHolderName()),
                                                             scan->getTargets(), survey, nameMatchingTolerance()))
                saved = saveSearchedScan(*scan);
        }
        // The node's browser item lists the targets located (and named)
        // from here on, also once a scan loaded for the search is unloaded
        // again; a scan whose file kept none of them lists what it held.
        if (saved || !loadedHere)
            refreshTargets();
        if (saved) {
            result = 1;
        } else {
            modelMessage(printfToBuffer("The targets found in %s could not be saved into its scan file.", getName()), 0);
        }
    }
    if (loadedHere)
        unloadImage();
    return result;
}
