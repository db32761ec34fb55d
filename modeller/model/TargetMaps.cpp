// Where the survey and the bundle live in the model tree, how target maps
// are gathered from nodes and point objects, the bundle's points, "Register
// with Targets", the deviation from a survey file, the bundle survey report
// section and the report checksum line.

#include "TreeRegistration.h"
#include "ModelDocument.h"

#include "core/Seam.h"
#include "ImageNode.h"
#include "ModelServices.h"
#include "ModelTrace.h"
#include "NodeTransforms.h"
#include "TreePrimitives.h"

#include "modeller/entities/EntityTransforms.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/shell/BrowserServices.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/MeasurementLog.h"
#include "modeller/shell/WindowLayout.h"

#include "core/LUDecomposition.h"
#include "core/NativeFile.h"
#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "core/PlaneLineGeometry.h"
#include "core/ReplaceFile.h"

#include "kernel/SPAtransf.h"

#include <QFile>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <ostream>
#include <set>

// ---------------------------------------------------------------- module state

bool& bundleHasOnlyTargetPoints()
{
    // A function-local static exists from the first call on, so callers in other files may use the
    // flag during static initialisation too. The caller gets a reference and writes the flag
    // through it; updateBundle is where it is recomputed.
    static bool flag = false;
    return flag;
}

// registerWithTargets raises this just before reRegistration and lowers it after the bundle's
// points are written. Its early returns come before the flag is raised, and a new return between
// the two assignments would leave it set for later registrations.
bool& registeringWithTargets()
{
    static bool flag = false;
    return flag;
}

// Held by the guard object in updateBundle, so it is true only while that method makes points, not
// while it removes stale ones.
bool& creatingBundle()
{
    static bool flag = false;
    return flag;
}

std::vector<std::pair<std::string, std::string>>& suppressedRegistrationWarnings()
{
    static std::vector<std::pair<std::string, std::string>> warnings;
    return warnings;
}

// The value follows the last updateBundle call: a bundle left with target points only gives 0.25,
// and one other object in its list brings back 0.05.
double nameMatchingTolerance() { return bundleHasOnlyTargetPoints() ? 0.25 : 0.05; }

namespace {

// A node without a world view is taken as the world itself, so for a non-null node the result is
// never null. The const is cast away because callers walk and change the tree from a const
// starting node.
RotVkNode* worldOf(const RotVkNode* node)
{
    if (node == nullptr) return nullptr;
    RotVkNode* world = node->getWorldView();
    return world != nullptr ? world : const_cast<RotVkNode*>(node);
}

// The browser row's kind takes precedence; the node's own kind is used only when it has no row.
int kindOf(const RotVkNode* node)
{
    if (node->getBrowserItem() != nullptr) return getItemKind(node->getBrowserItem());
    return node->itemKind();
}

// p (w = 1) through a column-form 4x4 matrix, without division by w.
Vector columnTimes(const double m[16], const Vector& p)
{
    // The translation sits in m[3], m[7] and m[11]. With the identity and m[3] = 5, the point (1,
    // 2, 3) becomes (6, 2, 3). A row-form matrix must be transposed first, as updateBundle does.
    return Vector(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                  m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
}

// Unlinks the object from the list that holds it, its parent's children or the node's own objects,
// and then deletes it. The unlinking comes first so that no list keeps a dangling pointer; the
// caller's pointer is dead afterwards.
void removeFromNode(RotVkNode* node, ThreeDEntity* object)
{
    if (ThreeDEntity* parent = object->getParentEntity())
        parent->getChildren().removeElement(object);
    else
        node->getObjectList().removeElement(object);
    delete object;
}

// Tells target points from points a user made: only an ArPOINT object with the target connector
// passes, and null is accepted. The methods below use it to decide what they may delete.
ThreeDEntity* asTargetPoint(ThreeDEntity* object)
{
    if (object == nullptr || object->getType() != ArPOINT) return nullptr;
    return treePrimitiveSlots().hasTargetConnector(object) ? object : nullptr;
}

// Does nothing for a null node or a node without a document, so callers need not check.
void noteState(RotVkNode* node, int flag)
{
    if (node != nullptr && node->getDocument() != nullptr) node->getDocument()->noteHistoryState(flag);
}

// A point object of the name and type 8 made at position with the target
// connector, appended to host's objects.
Global3DEntity* makeTargetPoint(RotVkNode* host, const std::string& text, const Vector& position,
                                const Vector& orientation, int typeByte)
{
    const TreePrimitiveSlots& tree = treePrimitiveSlots();
    Global3DEntity* point = tree.newPoint(position, host, text.c_str());
    // A point whose body could not be built is deleted before it reaches the host's list. Callers
    // must expect null.
    if (point->getBody() == nullptr) {
        delete point;
        return nullptr;
    }
    // Any non-zero typeByte selects the connector's target type; the up direction is derived from
    // the orientation, as targets carry only a normal.
    tree.addTargetConnector(*point, position, orientation, perpendicularVector(orientation), true, typeByte != 0);
    host->addObject(point, nullptr, 1);
    return point;
}

}  // namespace

// ---------------------------------------------------------------- survey and bundle nodes

RotVkNode* findSurveyViewpoint(const RotVkNode* node)
{
    RotVkNode* world = worldOf(node);
    if (world == nullptr) return nullptr;
    RotVkNode* third = world->getChildNode(2);
    if (third == nullptr) return nullptr;
    // Either source of the kind is enough: the browser row or the node itself. This matters when a
    // row exists but reports another kind than the node.
    return kindOf(third) == 124 || third->itemKind() == 124 ? third : nullptr;
}

// Looks exactly two steps below the world, at the children of its children, and also requires
// level 2, so nodes nested deeper are not found. Without a world the result is empty.
std::vector<RotVkNode*> findNodesOfItemKind(const RotVkNode* node, int kind)
{
    std::vector<RotVkNode*> out;
    RotVkNode* world = worldOf(node);
    for (int i = 0; world != nullptr && i < world->getChildCount(); ++i) {
        RotVkNode* viewpoint = world->getChildNode(i);
        for (int j = 0; j < viewpoint->getChildCount(); ++j) {
            RotVkNode* scan = viewpoint->getChildNode(j);
            if (scan->getLevel() == 2 && scan->itemKind() == kind) out.push_back(scan);
        }
    }
    return out;
}

RotVkNode* findBundleNode(const RotVkNode* node, bool* locked)
{
    std::vector<RotVkNode*> found = findNodesOfItemKind(node, 141);
    // Written before the first return, so the caller's variable is set on every path, also when no
    // bundle is found.
    if (locked != nullptr) *locked = false;
    if (!found.empty()) return found.front();
    found = findNodesOfItemKind(node, 142);
    if (found.empty()) return nullptr;
    if (locked != nullptr) *locked = true;
    return found.front();
}

// The survey check precedes the allocation, so a model without a survey viewpoint gets no stray
// node. State 201 makes the new node a bundle.
RotVkNode* createBundleNode(const RotVkNode* node)
{
    RotVkNode* survey = findSurveyViewpoint(node);
    if (survey == nullptr) return nullptr;
    auto* bundle = new ImageNode(survey->getWindow(), survey, "ImageNode");
    bundle->setName("Bundle");
    bundle->setRegistrationState(201);
    bundle->idItemModCtrlSetup(0);
    bundle->idItem();
    return bundle;
}

// Depth first: a node's own objects go in before its children's, which decides whose entry
// survives when a name occurs twice. No transform is applied on the way up.
void gatherPointTargets(RotVkNode* node, TargetMap& out)
{
    if (node == nullptr) return;
    for (ThreeDEntity* object : listElements(node->getObjectList()))
        sumOverBranch(object, [&out](ThreeDEntity* e) { return e->getPoints(&out, nullptr); });
    for (int i = 0; i < node->getChildCount(); ++i) gatherPointTargets(node->getChildNode(i), out);
}

void gatherSurveyTargets(const RotVkNode* node, TargetMap& out)
{
    for (RotVkNode* survey : findNodesOfItemKind(node, 140)) gatherPointTargets(survey, out);
}

// On false the map is left as it was, so entries already in it remain.
bool gatherBundleTargets(const RotVkNode* node, TargetMap& out, bool* locked)
{
    RotVkNode* bundle = findBundleNode(node, locked);
    if (bundle == nullptr) return false;
    gatherPointTargets(bundle, out);
    return true;
}

// ---------------------------------------------------------------- collecting a node's targets

int RotVkNode::collectTargets()
{
    // A scan node's targets are those of its scan, kept in its map.
    if (level >= 2) return static_cast<int>(targets.size());
    // Above scan level the map is derived data: it is rebuilt from the children on each call, and
    // entries put in by hand are lost.
    targets.clear();
    for (int i = 0; i < getChildCount(); ++i) {
        RotVkNode* child = getChildNode(i);
        TargetMap childTargets;
        // This overload first rebuilds the child's own map and then copies it, so a call on the
        // world view refreshes each viewpoint from its scans before using it.
        child->collectTargets(childTargets);
        double m[16];
        // Takes the child's targets into this node's frame. With no rotation and a translation of
        // (10, 0, 0), a target at (1, 2, 3) is stored here at (11, 2, 3).
        transformFromRotvec(child->rotation, child->translation, m);
        for (auto& [targetName, target] : childTargets) {
            // The first child in tree order that has the name wins; later sightings are dropped,
            // not averaged.
            if (targets.count(targetName) != 0) continue;
            TargetPos moved(target);
            moved.position = FloatVector(columnTimes(m, Vector(target.position)));
            targets.emplace(targetName, moved);
        }
    }
    if (getChildCount() > 1) {
        for (auto& [targetName, target] : targets) {
            // The entries are copies from the children, so owner list and parent are set again to
            // point at this map and this node.
            target.ownerList = &targets;
            target.setParentNode(this);
            target.idItem();
        }
    }
    return static_cast<int>(targets.size());
}

TargetMap& RotVkNode::collectTargets(TargetMap& out)
{
    collectTargets();
    // Replaces whatever the caller's map held; results of several nodes cannot be gathered by
    // repeated calls.
    out = targets;
    return out;
}

// ---------------------------------------------------------------- the bundle's points

void RotVkNode::updateBundle(const TargetMap& bundleTargets)
{
    // An empty map skips only the making of points. The removal below still runs and then deletes
    // every named target point directly in this node's list.
    if (!bundleTargets.empty()) {
        // A guard object, so the flag falls when the block is left in whatever way, an exception
        // included.
        struct CreatingBundle {
            CreatingBundle() { creatingBundle() = true; }
            ~CreatingBundle() { creatingBundle() = false; }
        } creating;
        startProgress(static_cast<int>(bundleTargets.size()), "Creating Bundle", false);
        stepProgress();
        double rowForm[16], column[16], inverse[16];
        // The targets' positions go through the inverse of the node's combined transform to reach
        // its frame. For a node shifted by (10, 0, 0), a target at (12, 0, 0) gives a point at (2,
        // 0, 0). A matrix that cannot be inverted is replaced by the identity, which leaves
        // positions unchanged.
        getCombinedTransform(rowForm, 0, false, false);
        transpose4(rowForm, column);
        const bool invertible = minv(4, column, inverse) != nullptr;
        if (!invertible) identityMatrix(inverse);
        for (const auto& [targetName, target] : bundleTargets) {
            stepProgress();
            const Vector position = columnTimes(inverse, Vector(target.position));
            if (ThreeDEntity* existing = findObjectByName(targetName.c_str());
                existing != nullptr && existing->getType() == ArPOINT) {
                // A point without target connector is the user's: leave it and the target.
                if (asTargetPoint(existing) == nullptr) continue;
                // The old target point is deleted and made anew rather than moved. An object of
                // the same name that is not a point stays beside the new one.
                removeFromNode(this, existing);
            }
            Global3DEntity* point =
                makeTargetPoint(this, targetName, position, Vector(target.orientation), target.typeCode);
            if (point == nullptr) continue;
            noteState(this, 0);
            Vector centre;
            // The entry takes its position from the finished point, not from the target, so map
            // and object agree.
            point->getCentre(centre, nullptr);
            TargetPos entry(targetName, FloatVector(centre), FloatVector(0, 0, 0), 1);
            entry.usedForRegistration = point->isEnabled() ? 1 : 0;
            entry.setSymbol(151);
            // emplace keeps an existing entry of the same name, so the old one has to go first.
            // The owner and parent are then set on the stored element, not on the local copy.
            targets.erase(targetName);
            TargetPos& stored = targets.emplace(targetName, entry).first->second;
            stored.ownerList = &targets;
            stored.setParentNode(this);
            stored.idItem();
        }
        endProgress();
    }
    // Second pass: target points whose names are no longer wanted go, with their map entries.
    // Users' points and unnamed points stay. The map entry is erased first because the name
    // belongs to the point and dies with it.
    for (ThreeDEntity* object : listElements(objects)) {
        ThreeDEntity* point = asTargetPoint(object);
        if (point == nullptr || point->getName() == nullptr) continue;
        if (bundleTargets.count(point->getName()) != 0) continue;
        targets.erase(point->getName());
        removeFromNode(this, point);
    }
    // Starts true, so an empty bundle also counts as having only target points and selects the
    // looser tolerance. A single plane or user's point among the objects makes it false.
    bool onlyTargetPoints = true;
    for (ThreeDEntity* object : listElements(objects))
        if (asTargetPoint(object) == nullptr) onlyTargetPoints = false;
    bundleHasOnlyTargetPoints() = onlyTargetPoints;
    if (onlyTargetPoints && getDocument() != nullptr) deleteRegistrationCaches(getDocument()->getFileName());
    noteState(this, 1);
}

void RotVkNode::rebuildBundle(bool force)
{
    // Unforced, the rebuild needs the "Miscellaneous" task and a bundle that has no point targets
    // yet; forced, it skips both conditions and computes the points again.
    if (!force && browserCurrentTask() != "Miscellaneous") return;
    bool locked = false;
    RotVkNode* bundle = findBundleNode(this, &locked);
    if (bundle == nullptr) bundle = createBundleNode(this);
    if (bundle == nullptr) return;
    TargetMap bundleTargets;
    gatherPointTargets(bundle, bundleTargets);
    if (!bundleTargets.empty() && !force) return;
    TargetMap survey;
    gatherSurveyTargets(this, survey);
    RotVkNode* world = worldOf(this);
    // The map held the bundle's present points for the test above; they must not mix with the
    // newly computed ones.
    bundleTargets.clear();
    world->computeBundleTargets(survey, bundleTargets);
    // A locked bundle is the user's: no registered scan means nothing to
    // make its points from, not a reason to delete them.
    if (locked && bundleTargets.empty()) return;
    bundle->updateBundle(bundleTargets);
}

// Call it on the world view: the children are walked as viewpoints and the scans' positions are
// taken into this node's frame. All sightings of one target are averaged into a single bundle
// point.
void RotVkNode::updateBundlePoint(const TargetMap& survey, const char* targetName)
{
    if (targetName == nullptr) return;
    std::vector<std::pair<Vector, Vector>> observations;  // world position, orientation
    std::vector<bool> hasOrientation;
    // Children 0 to 2 are passed over; child 2 is where findSurveyViewpoint looks for the survey.
    for (int i = 3; i < getChildCount(); ++i) {
        RotVkNode* viewpoint = getChildNode(i);
        for (int j = 0; j < viewpoint->getChildCount(); ++j) {
            RotVkNode* scan = viewpoint->getChildNode(j);
            // A scan whose targets were never read is loaded for them, then unloaded.
            auto* scanNode = dynamic_cast<ImageNode*>(scan);
            if (scanNode != nullptr && !scanNode->isImageLoaded() && !scanNode->getTargetsFetched()) {
                TreeRegistrationHooks& hooks = treeRegistrationHooks();
                if (hooks.loadScanQuietly != nullptr && hooks.loadScanQuietly(scan)) {
                    if (hooks.refreshTargets != nullptr) hooks.refreshTargets(scan);
                    if (hooks.unloadScan != nullptr) hooks.unloadScan(scan);
                }
            }
            // Scans in any other registration state, or without targets, add nothing to the mean.
            if (scan->getRegistrationState() != 2 || scan->targets.empty()) continue;
            const SPAtransf toWorld = getRelativeTransform(scan, this, nullptr, nullptr);
            for (const auto& [name, target] : scan->targets) {
                if (name != targetName || !target.isUsedForRegistration()) continue;
                const SPAposition p = SPAposition(target.position.x, target.position.y, target.position.z) * toWorld;
                Vector o;
                // A vector, unlike a position, is not translated by the transform. A target
                // without orientation contributes a zero vector and so leaves the summed direction
                // unchanged.
                if (target.hasOrientation) {
                    const SPAvector v =
                        SPAvector(target.orientation.x, target.orientation.y, target.orientation.z) * toWorld;
                    o = Vector(v.x(), v.y(), v.z());
                }
                observations.emplace_back(Vector(p.x(), p.y(), p.z()), o);
            }
        }
    }
    // The survey's position counts as one more observation of equal weight, but only if a scan has
    // seen the target; the survey alone never makes a bundle point.
    if (auto it = survey.find(targetName);
        it != survey.end() && it->second.isUsedForRegistration() && !observations.empty())
        observations.emplace_back(Vector(it->second.position), Vector(it->second.orientation));
    bool locked = false;
    RotVkNode* bundle = findBundleNode(this, &locked);
    // The points of a locked bundle are not touched.
    if (bundle != nullptr && locked) return;
    if (bundle == nullptr) {
        if (findSurveyViewpoint(this) == nullptr) {
            modelMessage("No Survey Node Present", 0);
            return;
        }
        bundle = createBundleNode(this);
        if (bundle == nullptr) return;
    }
    // Without a usable sighting the old point, if there is one, stays.
    if (observations.empty()) return;
    Vector mean, orientation;
    for (const auto& [position, o] : observations) {
        mean += position;
        orientation += o;
    }
    // A plain mean: x values 1.00 and 1.02 from two scans and 1.01 from the survey give 1.01. The
    // orientations are summed and normalised instead, as only their direction counts.
    mean = mean / static_cast<double>(observations.size());
    normaliseInPlace(orientation);
    if (ThreeDEntity* old = bundle->findObjectByName(targetName); old != nullptr && old->getType() == ArPOINT)
        removeFromNode(bundle, old);
    // The mean is a world position: the point's host is the world view.
    const TreePrimitiveSlots& tree = treePrimitiveSlots();
    Global3DEntity* point = tree.newPoint(mean, this, targetName);
    if (point->getBody() == nullptr) {
        delete point;
        return;
    }
    // The target type records whether more than one observation went into the mean: one gives
    // false, two or more give true.
    tree.addTargetConnector(*point, mean, orientation, perpendicularVector(orientation), true,
                            observations.size() > 1);
    point->createTreeItem(this);
    bundle->getObjectList().addTail(point);
    noteState(this, 0);
}

// ---------------------------------------------------------------- register with targets

void RotVkNode::registerWithTargets()
{
    // Works on viewpoints only; calls on the world view or a scan return without effect.
    if (level != 1) return;
    // Scans loaded and unloaded for their targets, nodes moved: drawn once, at the end.
    ModelDocument::RedrawHold batch(getDocument());
    // The previous placement is dropped first, so the registration starts from zero rotation and
    // translation.
    setFullTransform(Vector(), Vector());
    setRegistrationState(3);
    TargetMap survey, bundleTargets;
    gatherSurveyTargets(this, survey);
    // Stays false for a bundle created below, which is therefore filled at the end. A locked
    // bundle lends its targets to the registration but keeps its own points.
    bool locked = false;
    RotVkNode* bundle = findBundleNode(this, &locked);
    if (bundle != nullptr) {
        gatherPointTargets(bundle, bundleTargets);
    } else {
        if (findSurveyViewpoint(this) == nullptr) {
            modelMessage("No Survey Node Present", 0);
            return;
        }
        bundle = createBundleNode(this);
    }
    registeringWithTargets() = true;
    Vector r, t;
    reRegistration(survey, bundleTargets, r, t, this, false);
    updateTrafficLightsOf();
    if (bundle != nullptr && !locked) {
        bundle->updateBundle(bundleTargets);
        bundle->updateTargetStatus(bundleTargets, TargetMap(), nullptr);
    }
    registeringWithTargets() = false;
    applyTrafficLight(true);
}

// ---------------------------------------------------------------- deviation from a survey

namespace {
Seam<SurveyFileChooser> surveyFileDialog{"setSurveyFileDialog"};
}  // namespace

// Takes precedence over the installed dialog: deviationFromSurvey calls it when set and otherwise
// falls back to chooseSurveyFile.
SurveyFileChooser& surveyFileChooser()
{
    static SurveyFileChooser chooser = nullptr;
    return chooser;
}

SurveyFileChooser setSurveyFileDialog(SurveyFileChooser dialog) { return surveyFileDialog.set(dialog); }

// With no dialog installed the empty text reads like a cancelled choice, and deviationFromSurvey
// ends without logging.
std::string chooseSurveyFile() { return surveyFileDialog ? surveyFileDialog() : std::string(); }

SurveyFileReader& surveyFileReader()
{
    static SurveyFileReader reader = nullptr;
    return reader;
}

void RotVkNode::deviationFromSurvey()
{
    auto* temporary = new ImageNode(window, this, "ImageNode");
    // Must come before the file is read: the gathering descends into the children and would
    // otherwise pick up the surveyed points as this node's own.
    TargetMap own;
    gatherPointTargets(this, own);
    // The temporary node is a descendant: its points are not this node's.
    const std::string file = surveyFileChooser() != nullptr ? surveyFileChooser()() : chooseSurveyFile();
    if (file.empty()) {
        // Nothing has been named, shown or read yet, so deleting the node is enough here; the end
        // of the method has more to undo.
        delete temporary;
        return;
    }
    temporary->setRegistrationState(200);
    temporary->setName(pathFileName(file).c_str());
    temporary->idItemModCtrlSetup(0);
    temporary->idItem();
    if (surveyFileReader() != nullptr) surveyFileReader()(temporary, file);
    TargetMap surveyed;
    gatherPointTargets(temporary, surveyed);
    // A sum over the names found on both sides, not a mean: distances of 0.01 and 0.03 log 0.04.
    // Names on one side only are ignored, and no common name logs 0.
    double total = 0.0;
    for (const auto& [targetName, target] : surveyed) {
        auto it = own.find(targetName);
        if (it == own.end()) continue;
        total += vectorLength(Vector(target.position) - Vector(it->second.position));
    }
    appendMeasurementLog(printfToBuffer("Total deviation from survey: %lf", total));
    // The temporary node is taken apart before it is deleted: its content, the points read, its
    // browser rows and its modeller node go first.
    temporary->clearNode();
    for (ThreeDEntity* object : listElements(temporary->getObjectList())) removeFromNode(temporary, object);
    temporary->deleteBrowserItems();
    temporary->deleteAcisNode();
    delete temporary;
}

// ---------------------------------------------------------------- bundle survey report section

void RotVkNode::writeBundleSurveyReport(const BundleObservations& observations, std::ostream& out)
{
    RotVkNode* bundle = findBundleNode(this);
    // Without a bundle node the report gets no section, not even the heading.
    if (bundle == nullptr) return;
    // The stream belongs to the caller, so its number format is saved here and restored at the
    // end.
    const std::ios_base::fmtflags savedFlags = out.flags();
    const std::streamsize savedPrecision = out.precision();
    out << std::fixed << std::setprecision(8);
    out << "\n";
    out << "Literal,Bundle Survey\n";
    out << "Description,Target Name,Position X,Position Y,Position Z,Mean Error,Std Dev Error,Scan Count,Count "
           "within 1/2/3 std devs\n";
    for (ThreeDEntity* object : listElements(bundle->getObjectList())) {
        // The connector is not asked for: named points made by a user are listed as well.
        if (object->getType() != ArPOINT || object->getName() == nullptr) continue;
        Vector q;
        object->getCentre(q, nullptr);
        std::vector<std::pair<std::string, double>> distances;
        auto range = observations.equal_range(object->getName());
        for (auto it = range.first; it != range.second; ++it)
            distances.emplace_back(it->second.scanNode, vectorLength(it->second.position - q));
        const std::size_t n = distances.size();
        // For distances 1, 2 and 3 the mean m is 2, the squared differences sum to 2, and s =
        // sqrt(2 / 2) = 1. A point without observations still gets its row, with zeros.
        double m = 0.0;
        for (const auto& d : distances) m += d.second;
        if (n > 0) m /= static_cast<double>(n);
        double sum = 0.0;
        for (const auto& d : distances) sum += (m - d.second) * (m - d.second);
        // Divides by n - 1; with one observation or none the sum is 0 and is used as it is, which
        // avoids dividing by zero.
        const double s = std::sqrt(n > 1 ? sum / static_cast<double>(n - 1) : sum);
        int c1 = 0, c2 = 0, c3 = 0;
        for (const auto& d : distances) {
            const double e = std::fabs(m - d.second);
            // Strict comparisons put each distance into one band. For 1, 2 and 3 the differences
            // are 1, 0 and 1, so c1 = 1 and c2 = 2, and the cumulative column reads "1 3 3". With
            // s = 0 nothing is counted.
            if (e < s)
                ++c1;
            else if (e < 2 * s)
                ++c2;
            else if (e < 3 * s)
                ++c3;
        }
        out << object->getName() << "," << q.x << "," << q.y << "," << q.z << "," << m << "," << s << "," << n
            << "," << c1 << " " << (c1 + c2) << " " << (c1 + c2 + c3) << "\n";
        for (const auto& d : distances) {
            // A zero deviation would make the quotient 0 / 0, so 0 is written instead.
            if (s == 0.0)
                out << d.first << ",0\n";
            else
                out << d.first << "," << std::fabs(m - d.second) / s << "\n";
        }
    }
    out.flags(savedFlags);
    out.precision(savedPrecision);
}

// ---------------------------------------------------------------- caches and checksum

std::string registrationCacheFileName(const std::string& modelName, int which)
{
    // Both separators are accepted, whatever the platform. With the temporary folder /tmp/, the
    // model /data/plant and which = 2 give /tmp/plant2.
    const std::size_t slash = modelName.find_last_of("/\\");
    const std::string file = slash == std::string::npos ? modelName : modelName.substr(slash + 1);
    // The temporary folder always ends with a separator, so the name never
    // runs into the folder's own (TEMP=/tmp must not give /tmpplant1).
    return temporaryFolder() + pathBaseName(file) + std::to_string(which);
}

void deleteRegistrationCaches(const std::string& modelName)
{
    // The result of remove is ignored, so a cache file that does not exist is no error.
    for (int which : {1, 2}) std::remove(nativePath(registrationCacheFileName(modelName, which)).c_str());
}

std::string reportChecksumLine(const char* text, std::size_t size)
{
    // For the text "AB" the codes 0x41 and 0x42 combine to 3, so the digits are 003 followed by
    // 0000000002. An empty text gives zeros throughout. The value stays within 0 to 255 and fits
    // three digits.
    unsigned char c = 0;
    for (std::size_t i = 0; i < size; ++i) c ^= static_cast<unsigned char>(text[i]);
    // Large enough for any size: a 64-bit count has at most 20 digits, which makes 30 characters
    // and the terminator.
    char line[48];
    std::snprintf(line, sizeof line, "<!--%03u%010llu-->", static_cast<unsigned>(c),
                  static_cast<unsigned long long>(size));
    return line;
}

std::string reportChecksumLine(const std::string& text) { return reportChecksumLine(text.data(), text.size()); }

bool appendReportChecksum(const std::string& fileName)
{
    QFile in;
    if (!openNativeFile(in, fileName, QIODevice::ReadOnly)) return false;
    const QByteArray contents = in.readAll();
    in.close();
    // Covers the contents before the line is added. A second call would count the first checksum
    // line as part of the text and append another.
    const std::string line = reportChecksumLine(contents.constData(), std::size_t(contents.size()));
    // The report is rewritten whole, so a failed write leaves it as it was.
    ReplaceFile out(fileName, true);
    if (!out.isOpen()) return false;
    out.out().write(contents.constData(), contents.size());
    out.out() << line << "\n";
    // The result of the commit is the answer, so a failure at this last step is reported too.
    return out.commit();
}

// The seams declared here, in the list the start-up checks.
namespace {
// The lambda reads the slot when it is called, so a reader installed after this object was built
// still counts as filled.
const SeamListing listedSeam("surveyFileReader", [] { return static_cast<bool>(surveyFileReader()); });
}  // namespace
