// Scan files added to a model: one viewpoint per file on the world view, or
// scan nodes of a given viewpoint; the count of the model's scan nodes.

#include "ScanFiles.h"
#include "ModelDocument.h"

#include "ImageNode.h"
#include "ModelTrace.h"

#include "core/PathFunctions.h"
#include "core/PlaneLineGeometry.h"
#include "core/fit/LevelCompensator.h"
#include "modeller/model/support/SearchPath.h"
#include "modeller/shell/MainWindowServices.h"
#include "scan/images/ImageInterface.h"
#include "scan/images/WZCImageCore.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>
#include <vector>

namespace {

// The levelling readings of a scan's header, as the level compensator reads them.
class ScanHeaderReadings : public LevelReadingSource {
public:
    explicit ScanHeaderReadings(const WZCImageCore& scan) : scan(scan) {}
    double getHeaderDouble(int code, double defaultValue) const override
    {
        return scan.getHeaderDouble(code, defaultValue);
    }
    bool findParameter(int code) const override { return scan.findParameter(code) != nullptr; }

private:
    // Held by reference, so the scan must outlive this adapter; levelViewpointFromTilt uses it
    // only within one call.
    const WZCImageCore& scan;
};

// Scanners of this type record levelling readings in their scans.
constexpr int tiltRecordingScanner = 2;

}  // namespace

bool levelViewpointFromTilt(RotVkNode* viewpoint, const ImageInterface* image)
{
    // The cast gives null for a null image as well as for another image class, so both leave with
    // false below.
    const auto* scan = dynamic_cast<const WZCImageCore*>(image);
    if (viewpoint == nullptr || scan == nullptr || scan->getScannerType() != tiltRecordingScanner) return false;
    const ScanHeaderReadings readings(*scan);
    LevelCompensator compensator;
    if (!compensator.compute(&readings, -0.3373, 2)) return false;
    Vector up(compensator.levelVector[0], compensator.levelVector[1], compensator.levelVector[2]);
    // Written as a negated comparison so that a NaN length is refused along with zero, before the
    // division.
    if (!(vectorLength(up) > 0)) return false;
    up = up / vectorLength(up);
    // The x axis made orthogonal to the measured up direction stays in the
    // x-z plane.
    Vector x = Vector(1, 0, 0) - up * up.x;
    // With up along the x axis nothing is left of x: up (1, 0, 0) gives (0, 0, 0), which cannot be
    // normalised. The y axis is then used instead, here giving (0, 1, 0).
    if (vectorLength(x) < 1e-9) x = Vector(0, 1, 0) - up * up.y;
    x = x / vectorLength(x);
    Vector rotation;
    triadRotationVector(up, Vector(0, 0, 1), x, Vector(1, 0, 0), rotation);
    viewpoint->setTransform(rotation, Vector());
    viewpoint->refreshMatrices();
    viewpoint->updateAcisNode();
    return true;
}

long long trailingFileNumber(const std::string& path, long long none)
{
    const std::size_t slash = path.find_last_of("/\\");
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    // Only the last extension is cut: "site_012.wzc" becomes "site_012" and yields 12, while
    // "scan7.v2.wzc" becomes "scan7.v2" and yields 2.
    if (dot != std::string::npos) base.erase(dot);
    std::size_t start = base.size();
    while (start > 0 && std::isdigit(static_cast<unsigned char>(base[start - 1]))) --start;
    if (start == base.size()) return none;
    // Eighteen digits always fit a long long, so stoll cannot overflow. For "s" followed by 20
    // digits the size is 21 and start is 1, so reading begins at index 3; for shorter runs start
    // is the larger and wins.
    return std::stoll(base.substr(std::max(start, base.size() > 18 ? base.size() - 18 : 0)));
}

void sortByTrailingNumber(QStringList& paths)
{
    std::vector<std::pair<long long, QString>> keyed;
    std::set<long long> keys;
    for (const QString& path : paths) {
        const long long key = trailingFileNumber(fileSystemName(path), 0);
        // Returns before paths is touched, so a clash keeps the given order. "a1" and "b01" clash
        // on 1, and two names without trailing digits clash on 0.
        if (!keys.insert(key).second) return;
        keyed.emplace_back(key, path);
    }
    // By value, scan10, scan9, scan1 become scan1, scan9, scan10, where a text sort would put
    // scan10 before scan9. The keys are distinct here, so an unstable sort is enough.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    paths.clear();
    for (auto& [key, path] : keyed) paths.push_back(path);
}

// Without a viewpoint, each file gets a new viewpoint under this node, which must be at level 0;
// with one, which must be at level 1, the scans are hung below it. A call that breaks either
// condition does nothing.
void RotVkNode::addScanFiles(const std::vector<std::string>& files, RotVkNode* viewpoint)
{
    const bool makeViewpoints = viewpoint == nullptr;
    if (makeViewpoints && level != 0) return;
    if (!makeViewpoints && viewpoint->level != 1) return;
    for (const std::string& file : files) {
        if (makeViewpoints) stepProgress();
        const std::string path = toBackslashes(file);
        std::string found = findFileInSearchPath(enabledSearchDirectories(), path, ignoreAllMissingFiles == 0);
        // A file that is not found still gets its node, under the path as given; its image may
        // then be null, which the steps below allow for.
        if (found.empty()) found = path;
        const std::string base = pathBaseName(found);
        RotVkNode* receiver = viewpoint;
        if (makeViewpoints) {
            std::string candidate = base;
            auto taken = [this](const std::string& text) {
                for (int i = 0; i < getChildCount(); ++i)
                    if (text == getChildNode(i)->getName()) return true;
                return false;
            };
            // Tries numbered names until no direct child has the candidate: with "A" and "A-1"
            // present the new viewpoint is "A-2".
            for (int n = 1; taken(candidate); ++n) candidate = base + "-" + std::to_string(n);
            receiver = new RotVkNode(window, this, candidate.c_str());
            receiver->setName(candidate.c_str());
            if (receiver->getAcisNode() == nullptr) {
                rvkTrace("RotVkNode::addScanFiles ==> no viewpoint for ", found);
                delete receiver;
                // Ends the whole call: viewpoints made for earlier files stay, later files are not
                // added.
                return;
            }
            receiver->setRegistrationState(3);
            receiver->idItemModCtrlSetup(0);
            receiver->idItem();
        }
        auto* scan = new ImageNode(window, receiver, found);
        scan->loadImage(false, nullptr);
        scan->setName(lastTwoPathComponents(found).c_str());
        ImageInterface* image = scan->getImage();
        if (image != nullptr && makeViewpoints && image->hasScannerPose()) {
            Vector system;
            if (ModelDocument* document = getDocument()) document->getSystemTranslation(system, image->getScannerPosition());
            // The model's system translation is taken off the scanner position, and
            // writeTransformsToScans adds it back. A scanner at x 1000 with a system x of 990 is
            // placed at x 10.
            receiver->setTransform(image->getScannerOrientation(), image->getScannerPosition() - system);
            receiver->refreshMatrices();
            receiver->updateAcisNode();
            receiver->setRegistrationState(5);
        } else if (image != nullptr && makeViewpoints) {
            // Not placed yet (state 3), but standing upright.
            levelViewpointFromTilt(receiver, image);
        }
        if (image != nullptr) {
            std::vector<std::string> linked = image->listLinkedScans();
            // The recursive call passes the receiver, so linked scans join this scan's viewpoint
            // and neither make viewpoints nor move it. It must come before unloadImage, since the
            // list is read from the loaded image.
            if (!linked.empty()) addScanFiles(linked, receiver);
        }
        scan->unloadImage();
        if (makeViewpoints) receiver->applyTrafficLight(true);
        scan->idItemModCtrlSetup(0);
        if (level == 0) scan->idItem();
        repaintWindow();
    }
}

int RotVkNode::countScanNodes() const
{
    const RotVkNode* world = getWorldView();
    if (world == nullptr) return 0;
    int count = 0;
    // Starts at the fourth child, as updateScanHeaders and writeTransformsToScans do. Scans are
    // told by ".wzc" in the node's name, not by type, so an unloaded scan counts too.
    for (int i = 3; i < world->getChildCount(); ++i) {
        const RotVkNode* v = world->getChildNode(i);
        for (int j = 0; j < v->getChildCount(); ++j)
            if (v->getChildNode(j)->getNameString().find(".wzc") != std::string::npos) ++count;
    }
    return count;
}
