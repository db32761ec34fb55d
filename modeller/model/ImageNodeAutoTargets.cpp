// The scan node's automatic target search: the finder of the target
// library over the node's converted scan, with the scan's target lists,
// target location and its image geometry behind the finder's questions.

#include "ImageNodeAutoTargets.h"

#include "ImageNode.h"
#include "ModelServices.h"
#include "ScanRegistration.h"
#include "TreeRegistration.h"

#include "modeller/model/support/SearchPath.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/ProgressBox.h"
#include "modeller/shell/ProgressMeter.h"
#include "modeller/shell/RunLog.h"
#include "modeller/view2d/TwoDTargets.h"
#include "modeller/view2d/targets/AutoTargetFinder.h"
#include "modeller/view2d/targets/CodedTargetReader.h"
#include "modeller/view2d/targets/TargetLocate.h"
#include "modeller/view2d/targets/TargetLocation.h"

#include "core/PathFunctions.h"

#include "scan/ScanStatusCode.h"
#include "scan/TargetPos.h"
#include "scan/WZCImage.h"
#include "scan/WZCImageCore.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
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
    const bool asking = WZCImageCore::questionsEnabled();
    WZCImageCore::setQuestionsEnabled(false);
    const int status = scan.saveScanFile(path, 1, 0);
    WZCImageCore::setQuestionsEnabled(asking);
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

int readCodeRing(WZCImage& scan, const targets::AutoTargetScan::CodeRingRead& read, bool stripLayout)
{
    // The reader works on contiguous arrays: those of the box round the
    // dots, clamped into the image, its positions relative to the box.
    const int x0 = std::max(0, read.box[0]), x1 = std::min(scan.getSizeX() - 1, read.box[1]);
    const int y0 = std::max(0, read.box[2]), y1 = std::min(scan.getSizeY() - 1, read.box[3]);
    if (x1 <= x0 || y1 <= y0)
        return 0;
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    const size_t n = size_t(w) * size_t(h);
    std::vector<double> points(3 * n, 0.0);
    std::vector<float> range(n, 0.0f);
    std::vector<uint16_t> intensity(n, 0);
    std::vector<uint8_t> usable(n, 0);
    const bool sixteenBit = scan.getScannerType() == 2;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const size_t i = size_t(r) * size_t(w) + size_t(c);
            const int column = x0 + c, row = y0 + r;
            range[i] = float(scan.getRange(column, row));
            // The reader reads 14-bit intensities; the 16-bit scanner's are
            // brought to that scale.
            intensity[i] = sixteenBit ? uint16_t(scan.getIntensity(column, row) >> 2) : scan.getIntensity(column, row);
            float p[3] = {0, 0, 0};
            if (scan.isValid(row, column) && scan.computePoint(column, row, p)) {
                usable[i] = 1;
                for (int k = 0; k < 3; ++k)
                    points[3 * i + size_t(k)] = p[k];
            }
        }
    const targets::CodedTargetImage image{w, h, points.data(), range.data(), intensity.data(), usable.data()};
    targets::CodedTargetReader reader;
    reader.image = &image;
    reader.stripLayout = stripLayout;
    reader.pixelColumn = read.column - x0;
    reader.pixelRow = read.row - y0;
    reader.window[0] = 0;
    reader.window[1] = w - 1;
    reader.window[2] = 0;
    reader.window[3] = h - 1;
    reader.centre[0] = read.centre.x;
    reader.centre[1] = read.centre.y;
    reader.centre[2] = read.centre.z;
    const double d1[3] = {read.dots[0].x, read.dots[0].y, read.dots[0].z};
    const double d2[3] = {read.dots[1].x, read.dots[1].y, read.dots[1].z};
    const double d3[3] = {read.dots[2].x, read.dots[2].y, read.dots[2].z};
    const double position[3] = {read.position.x, read.position.y, read.position.z};
    bool valid = false;
    std::string error;
    const int code = reader.readCode(d1, d2, d3, read.h, read.a, read.b, read.c, read.codeOffset, read.checkOffset,
                                     valid, error, position);
    if (!error.empty())
        logLine(error);
    // A code whose check digit fails names nothing.
    return valid ? code : 0;
}

namespace {

class ScanForAutoTargets : public targets::AutoTargetScan
{
public:
    ScanForAutoTargets(WZCImage& image, threeDrawClass_c* window) : scan(image), model(window) {}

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
        const ScanPlacement placement = placeScanByTargets(scan.getTargets(), modelTargets);
        if (!placement.registered || placement.pairs < 2)
            return false;
        return ::predictReferenceTargets(scan, modelTargets, placement, 128, true);
    }
    void log(const std::string& line) override { logLine(line); }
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
    threeDrawClass_c* model = nullptr;
    TargetTable modelTargets;
    int candidates = 0;
    int defaultNumber = 0;
};

}  // namespace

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
        {
            ScanForAutoTargets host(*scan, window);
            targets::AutoTargetFinder finder(host, nullptr, 20, 0.95, 1, 980, 0.06, 0.1, 0.005);
            finder.findTargets();
        }
        // The targets found and the searched mark go into the scan file: an
        // unloaded scan keeps nothing else.
        scan->setHeaderParameter(autoTargetsSearched, int32_t(1));
        bool saved = saveSearchedScan(*scan);

        // Targets whose pattern matches the survey's take the survey's names.
        const GlobalVariables* options = currentOptions();
        if (saved && !(options && options->ReadAutotargetCodes != 0) && window != nullptr) {
            TargetMap survey;
            gatherSurveyTargets(window->getRootNode(), survey);
            if (!survey.empty() && matchWithRegistrationData(pathBaseName(window->getHolderName()),
                                                             scan->getTargets(), survey, nameMatchingTolerance()))
                saved = saveSearchedScan(*scan);
        }
        if (saved) {
            result = 1;
            if (!loadedHere)
                refreshTargets();
        } else {
            modelMessage(printfToBuffer("The targets found in %s could not be saved into its scan file.", getName()), 0);
        }
    }
    if (loadedHere)
        unloadImage();
    return result;
}
