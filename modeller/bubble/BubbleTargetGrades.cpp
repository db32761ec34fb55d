// Reference-target prediction over the scans of a viewpoint and the grades
// of identified targets, for the bubble view's target identification and
// the automatic target finding.

#include "modeller/bubble/BubbleTargetGrades.h"

#include "modeller/bubble/BubbleTargetIdentification.h"
#include "modeller/bubble/BubbleViewer.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/ScanRegistration.h"
#include "modeller/model/TreeRegistration.h"
#include "modeller/registration/TargetRegistration.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/view2d/TwoDTargets.h"
#include "modeller/view3d/SingleModelTargets.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "core/fit/LevelCompensator.h"
#include "scan/images/WZCImage.h"

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace {

// Scanners of this type record levelling readings in their scans.
constexpr int levelRecordingScanner = 2;

class HeaderLevelReadings : public LevelReadingSource {
public:
    explicit HeaderLevelReadings(const WZCImageCore& scan) : scan(scan) {}
    double getHeaderDouble(int code, double defaultValue) const override
    {
        return scan.getHeaderDouble(code, defaultValue);
    }
    bool findParameter(int code) const override { return scan.findParameter(code) != nullptr; }

private:
    const WZCImageCore& scan;
};

WZCImage* scanImageOf(const ImageNode* node)
{
    return node != nullptr ? dynamic_cast<WZCImage*>(node->getImage()) : nullptr;
}

// The scanner's up direction for the registration: the levelled vertical
// of a scanner that records its levelling, else +z.
FloatVector registrationUp(const WZCImage* image, std::size_t viewpointTargets)
{
    if (image == nullptr || viewpointTargets <= 1 || image->getScannerType() != levelRecordingScanner)
        return FloatVector(0, 0, 1);
    const HeaderLevelReadings readings(*image);
    LevelCompensator compensator;
    if (!compensator.compute(&readings, -0.3373, 2)) return FloatVector(0, 0, 1);
    const Vector up(compensator.levelVector[0], compensator.levelVector[1], compensator.levelVector[2]);
    const double length = vectorLength(up);
    if (!(length > 0)) return FloatVector(0, 0, 1);
    return FloatVector(up / length);
}

Eigen::Matrix3d rotationMatrixOf(const Vector& r)
{
    const Eigen::Vector3d axis(r.x, r.y, r.z);
    const double angle = axis.norm();
    return angle > 0 ? Eigen::AngleAxisd(angle, axis / angle).toRotationMatrix() : Eigen::Matrix3d::Identity();
}

// The placement of a scan in the model from the viewpoint's (model = R v +
// t) and the scan's own in the viewpoint (v = Rs s + ts): R Rs and R ts + t.
ScanPlacement placementOfScan(const ScanPlacement& viewpoint, const ImageNode& scan)
{
    const Eigen::Matrix3d r = rotationMatrixOf(viewpoint.rotation);
    const Eigen::Matrix3d rs = rotationMatrixOf(scan.getRotation());
    const Vector& ts = scan.getTranslation();
    const Eigen::AngleAxisd combined(r * rs);
    const Eigen::Vector3d rotation = combined.axis() * combined.angle();
    const Eigen::Vector3d shift = r * Eigen::Vector3d(ts.x, ts.y, ts.z);
    ScanPlacement out = viewpoint;
    out.rotation = Vector(rotation.x(), rotation.y(), rotation.z());
    out.translation = Vector(shift.x() + viewpoint.translation.x, shift.y() + viewpoint.translation.y,
                             shift.z() + viewpoint.translation.z);
    return out;
}

// A registration that names targets and tries again stops after this many
// passes, as the scan node's own registration does.
constexpr int maxNamingPasses = 16;

bool nameUnnamedTargetsOn()
{
    const GlobalVariables* options = currentOptions();
    return options != nullptr && options->NameUnnamedTargets != 0;
}

// The one open model's name as its registration caches go by it: the holder
// name without directory and extension; false without one or when empty.
bool singleModelCacheName(std::string& name)
{
    std::string holder;
    if (!getSingleModelName(holder)) return false;
    const std::size_t slash = holder.find_last_of("/\\");
    std::string file = slash == std::string::npos ? holder : holder.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    if (dot != std::string::npos) file.erase(dot);
    if (file.empty()) return false;
    name = file;
    return true;
}

// Names the viewpoint's unnamed targets after the model targets whose
// distance pattern they match, and gives the scans of the viewpoint the
// same names, so that what was named stays named (and is not predicted on
// top of itself). True when any target was named.
bool nameViewpointTargets(const std::string& modelName, RotVkNode& viewpoint, TargetMap& viewpointTargets,
                          const TargetMap& modelTargets)
{
    std::vector<std::pair<std::string, FloatVector>> before;
    before.reserve(viewpointTargets.size());
    for (const auto& [name, target] : viewpointTargets) before.emplace_back(name, target.position);
    const double tolerance = creatingBundle() ? 0.25 : 0.05;
    if (!matchWithRegistrationData(modelName, viewpointTargets, modelTargets, tolerance)) return false;

    // The naming moves a target to its new key and leaves it where it was:
    // a key that went and a new one at the same position are one target.
    std::vector<std::pair<std::string, std::string>> renamed;
    std::vector<bool> taken(before.size(), false);
    for (const auto& entry : viewpointTargets) {
        const std::string& name = entry.first;
        const auto& target = entry.second;
        const bool known = std::any_of(before.begin(), before.end(), [&](const auto& b) { return b.first == name; });
        if (known) continue;
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (taken[i] || viewpointTargets.count(before[i].first) != 0) continue;
            const FloatVector& p = before[i].second;
            if (p.x != target.position.x || p.y != target.position.y || p.z != target.position.z) continue;
            taken[i] = true;
            renamed.emplace_back(before[i].first, name);
            break;
        }
    }
    for (int i = 0; i < viewpoint.getChildCount(); ++i) {
        auto* scan = dynamic_cast<ImageNode*>(viewpoint.getChildNode(i));
        if (scan == nullptr) continue;
        for (const auto& [from, to] : renamed) {
            if (ImageInterface* image = scan->getImage()) image->relabelTarget(from, to);
            scan->renameTarget(from.c_str(), to.c_str());
        }
    }
    return true;
}

// Every prediction of the scan without its browser row gets one: under the
// holder when one is given, else under the scan node. A prediction that
// replaced an older one of its name is a new entry (the old row went with
// the old entry), so each name keeps one row.
void listReferenceTargets(WZCImage& image, ImageNode& scan, CompBrowserEntry* holder)
{
    threeDrawClass_c* window = scan.getWindow();
    for (auto& [name, target] : image.getReferenceTargets()) {
        if (target.getTreeItem() != nullptr) continue;
        target.setListView(window != nullptr ? window->getBrowserList() : nullptr);
        if (holder != nullptr)
            target.setParentEntry(holder);
        else
            target.setParentNode(&scan);
        target.idItem();
    }
}

}  // namespace

int gradeScanTargets(TargetTable& scanTargets, const TargetTable& modelTargets, double threshold)
{
    std::vector<std::string> names;
    std::vector<Vector> modelPositions, scanPositions;
    for (const auto& [name, target] : scanTargets) {
        const auto model = modelTargets.find(name);
        if (model == modelTargets.end()) continue;
        names.push_back(name);
        modelPositions.push_back(Vector(model->second.position));
        scanPositions.push_back(Vector(target.position));
    }
    std::map<std::string, double> residuals;
    if (!checkTargetConsistency(names, modelPositions, scanPositions, residuals)) return 0;
    int graded = 0;
    for (const auto& [name, residual] : residuals) {
        const auto target = scanTargets.find(name);
        if (target == scanTargets.end()) continue;
        target->second.residualGrade = gradeForResidual(residual, threshold);
        ++graded;
    }
    return graded;
}

bool predictViewpointReferenceTargets(const std::vector<ImageNode*>& scans, const std::string& identified,
                                      CompBrowserEntry* holder)
{
    if (scans.empty()) return false;
    bool changed = false;
    WZCImage* current = nullptr;
    // Every view of the viewpoint's scans goes over to identification, and
    // the target just identified is no longer a prediction anywhere.
    for (ImageNode* scan : scans) {
        for (BubbleViewer* viewer : {scan->getBubbleViewer(), scan->getPanoramaViewer()}) {
            if (viewer == nullptr) continue;
            if (auto* view = qobject_cast<PlastorBubbleView*>(viewer->getView())) view->startTargetIdentification();
            if (viewer->getScanImage() != nullptr) current = viewer->getScanImage();
        }
        if (WZCImage* image = scanImageOf(scan))
            if (image->getReferenceTargets().erase(identified) > 0) changed = true;
    }
    if (WZCImage* first = scanImageOf(scans.front())) current = first;
    if (current == nullptr) return changed;

    TargetMap modelTargets, viewpointTargets;
    if (!collectSingleModelTargets(modelTargets)) return changed;
    RotVkNode* viewpoint = scans.front()->getParentNode();
    if (viewpoint == nullptr) return changed;
    viewpoint->collectTargets(viewpointTargets);
    if (viewpointTargets.empty()) return changed;

    // A registration that fails leaves no prediction behind.
    for (ImageNode* scan : scans)
        if (WZCImage* image = scanImageOf(scan)) {
            if (!image->getReferenceTargets().empty()) changed = true;
            image->getReferenceTargets().clear();
        }

    // Too few matches for a registration may be unnamed targets of the
    // viewpoint: named after the model's, the registration is tried again.
    std::string modelName;
    const bool mayName = nameUnnamedTargetsOn() && singleModelCacheName(modelName);
    RegistrationResult engine, second;
    ScanPlacement placement;
    for (int pass = 0; pass < maxNamingPasses; ++pass) {
        placement.pairs = 0;
        registerImageByTargets(engine, second, modelTargets, viewpointTargets, placement.pairs,
                               registrationUp(current, viewpointTargets.size()));
        if (engine.status == 1 || placement.pairs >= 3 || !mayName) break;
        if (!nameViewpointTargets(modelName, *viewpoint, viewpointTargets, modelTargets)) break;
    }
    if (engine.status != 1 || placement.pairs < 2) return changed;
    placement.registered = true;
    placement.rotation = Vector(engine.rotation[0], engine.rotation[1], engine.rotation[2]);
    placement.translation = Vector(engine.translation[0], engine.translation[1], engine.translation[2]);

    TargetTable survey;
    for (const auto& [name, target] : modelTargets)
        if (target.inSurvey != 0) survey.emplace(name, target);
    for (ImageNode* scan : scans)
        if (WZCImage* image = scanImageOf(scan)) {
            predictReferenceTargets(*image, survey, placementOfScan(placement, *scan), 128, true);
            listReferenceTargets(*image, *scan, holder);
        }
    return true;
}

// ---- the modelling bubble view's side ----------------------------------------------------

bool PlastorBubbleView::predictReferenceTargets(const std::vector<ImageNode*>& scans, const TargetPos& identified,
                                                CompBrowserEntry* holder, ImageNode*)
{
    return predictViewpointReferenceTargets(scans, identified.name, holder);
}

void PlastorBubbleView::gradeTargetResiduals(const std::map<std::string, TargetPos>& modelTargets)
{
    auto* node = static_cast<ImageNode*>(getScanNode());
    threeDrawClass_c* window = node != nullptr ? node->getWindow() : nullptr;
    BubbleViewer* viewer = owningViewer();
    WZCImage* scan = viewer != nullptr ? viewer->getScanImage() : nullptr;
    if (window == nullptr || scan == nullptr) return;
    bool angular = false;
    const double threshold = window->getRegistrationThreshold(angular);
    gradeScanTargets(scan->getTargets(), modelTargets, threshold);
}

void PlastorBubbleView::refreshTargetGrades()
{
    TargetMap modelTargets;
    if (collectSingleModelTargets(modelTargets)) gradeTargetResiduals(modelTargets);
}

bool predictFoundReferenceTargets(ImageNode* node)
{
    auto* scan = node ? dynamic_cast<WZCImage*>(node->getImage()) : nullptr;
    if (!scan || scan->getTargets().empty())
        return false;
    // The viewpoint's registration reads the node's target map, fetched once
    // from the scan: the targets found so far in this search go into it
    // first.
    node->refreshTargets();
    predictViewpointReferenceTargets({node}, scan->getTargets().begin()->first);
    // A registration that failed leaves no prediction to search around.
    return !scan->getReferenceTargets().empty();
}
