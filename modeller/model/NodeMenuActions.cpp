// The node menu entries that create viewpoints, add surveys and scans, and
// hand registration and export work to their owners.

#include "ImageNode.h"
#include "core/Seam.h"
#include "ActiveThreeDrawWindow.h"
#include "ModelDocument.h"
#include "ModelServices.h"
#include "ModelTrace.h"
#include "NodeMenuHooks.h"
#include "RotVkNode.h"
#include "ScanFiles.h"
#include "TreeRegistration.h"

#include "modeller/entities/EntityTypes.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/ATTRIB_CONNECT.h"

#include "core/NativePath.h"
#include "kernel/SPAtransf.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cctype>

// Carries out the node menu entries that add nodes, register, propagate and export, and holds the
// single table of hooks that other owners fill. Control comes in through runRegistrationEntry,
// where a menu index and an entry index pick the action and the result tells the caller whether
// the entry was dealt with here. Actions that need an outside owner take their function from the
// shared table, so a slot has to be filled before its entry is used, except where a built-in
// fallback exists. A survey node that ends up without data is deleted again before control
// returns.
NodeMenuHooks& nodeMenuHooks()
{
    static NodeMenuHooks hooks;
    return hooks;
}

namespace {

// Gives -1 for a null node and for one without a browser row, so a comparison with a kind such as
// 141 simply fails and callers need no check of their own.
int kindOf(const RotVkNode* node)
{
    return node != nullptr && node->getBrowserItem() != nullptr ? getItemKind(node->getBrowserItem()) : -1;
}
}  // namespace

// The second sort must be stable, or the name order among equal numbers would be lost. For a10, a2
// and b2 the name sort gives a10, a2, b2; the numbers 10, 2, 2 then turn this into a2, b2, a10.
void sortScanFileNames(std::vector<std::string>& names)
{
    std::sort(names.begin(), names.end());
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return trailingFileNumber(a, -1) < trailingFileNumber(b, -1); });
}

// Works on a level 0 node only. A result of 0 covers a wrong level, a cancelled prompt, a quantity
// of zero or less and an empty file choice alike, so it can't be read as a particular failure.
int RotVkNode::addToTheseNodes(bool empty)
{
    if (level != 0) return 0;
    NodeMenuHooks& hooks = nodeMenuHooks();
    if (empty) {
        std::string base = "Viewpoint";
        int quantity = 1;
        if (!seamOrReport(hooks.createViewpointsPrompt, "nodeMenuHooks.createViewpointsPrompt") ||
            !hooks.createViewpointsPrompt(base, quantity))
            return 0;
        if (quantity <= 0) return 0;
        return createEmptyViewpoints(base.c_str(), quantity);
    }
    std::string scan = "wzc";
    std::string raw = "wzs";
    std::string directory;
    // Without options the two extensions set above stay in force and the directory stays empty;
    // the dialog still opens, and only the log tells of it.
    if (GlobalVariables* options = currentOptions()) {
        scan = options->wzcExtension;
        raw = options->wzsExtension;
        std::vector<std::string> unused;
        options->getFileTypeSettings("Scan", directory, unused);
    } else {
        runLog << "PyxInterface::fileOpenScan ==> problem getting pyxFunctionality" << std::endl;
    }
    // Qt takes ";;" as the divider between filters, so the defaults give "*.wzc;;*.wzs;;*.xyz",
    // three separate choices in the dialog.
    const QString filter = QString::fromStdString("*." + scan + ";;*." + raw + ";;*.xyz");
    const QStringList chosen =
        popupOpenFilesDialog(filter, nativeQPath(directory), nullptr, "Select Image Files");
    std::vector<std::string> files;
    for (const QString& name : chosen) files.push_back(fileSystemName(name));
    sortScanFileNames(files);
    if (files.empty()) return 0;
    startProgress(static_cast<int>(files.size()), "Adding scans to model", false);
    // The result is the growth of the child list, not the number of files: with 4 children before
    // and 7 after it is 3, however many files were chosen.
    const int before = getChildCount();
    addScanFiles(files, nullptr);
    const int made = getChildCount() - before;
    if (ModelDocument* document = getDocument()) document->noteHistoryState(1);
    endProgress();
    return made;
}

// Compares exactly with zero, without a tolerance, so a remainder such as 0.001 in one component
// counts as a transform. disabledNodeMenuEntries uses the answer to disable the propagate entries.
bool RotVkNode::hasTransformToPropagate() const
{
    Vector r, t;
    getTransform(r, t);
    return r.x != 0 || r.y != 0 || r.z != 0 || t.x != 0 || t.y != 0 || t.z != 0;
}

void RotVkNode::propagateFromMenu()
{
    propagate(true);
    updateViewpointPlacement();
    repaintWindow();
    showStatusMessage(printfToBuffer("The transform of '%s' is now in its children and objects.", getName()));
}

// Returns null when the user declines, chooses no file, or the reader reports 0; in the last two
// cases the new node has already been deleted again.
RotVkNode* RotVkNode::addSurveyNode()
{
    NodeMenuHooks& hooks = nodeMenuHooks();
    std::vector<RotVkNode*> bundles;
    findNodesByItemKind(bundles, 141);
    // Bundles without targets and objects raise no question. The first one that holds data asks
    // once for all of them, and an answer other than 1 ends the call before a node is made.
    for (RotVkNode* bundle : bundles) {
        if (bundle->getTargets().empty() && bundle->getObjectList().count == 0) continue;
        if (modelMessage("The Bundle is not locked.  Adding a survey now will add data to the bundle and may corrupt "
                         "it.\nDo you want to continue to add a survey?",
                         3) != 1)
            return nullptr;
        break;
    }
    // The node has to exist before the file is chosen because the hook receives it, hence the
    // rvkDelete on both ways out that follow.
    auto* node = new ImageNode(window, this, "ImageNode");
    std::string path;
    const bool chosen = hooks.chooseSurveyFile != nullptr ? hooks.chooseSurveyFile(node, path)
                                                          : !(path = chooseSurveyFile()).empty();
    if (!chosen || path.empty()) {
        rvkDelete(node);
        return nullptr;
    }
    node->setRegistrationState(200);
    // Only this copy is changed; the reader later gets the path as chosen. Turning every slash the
    // same way lets one search find the last one: "/data/site/points.txt" becomes
    // "\data\site\points.txt" and the node is named "points.txt".
    std::string shown = path;
    std::replace(shown.begin(), shown.end(), '/', '\\');
    const std::size_t slash = shown.find_last_of('\\');
    node->setName(slash == std::string::npos ? shown.c_str() : shown.c_str() + slash + 1);
    node->idItemModCtrlSetup(0);
    node->idItem();
    // An unset reader counts as nothing read, so it takes the same way out as a file without
    // usable data.
    const int read = surveyFileReader() != nullptr ? surveyFileReader()(node, path) : 0;
    if (read == 0) {
        rvkDelete(node);
        return nullptr;
    }
    if (RotVkNode* world = getWorldView()) world->updateTrafficLights();
    return node;
}

// Needs the active 3D window to belong to a single-scan document; otherwise the user gets a
// message and the result is null. Registration is refreshed only if the hook hands back a node.
RotVkNode* RotVkNode::addActiveScanNode()
{
    const ModelDocument* active = ModelDocument::ofOwner(activeThreeDrawWindow());
    if (active == nullptr || !active->isSingleScan()) {
        modelMessage("No active Scan! Please select an active Scan.", 0);
        return nullptr;
    }
    NodeMenuHooks& hooks = nodeMenuHooks();
    RotVkNode* made =
        seamOrReport(hooks.addActiveScan, "nodeMenuHooks.addActiveScan", true) ? hooks.addActiveScan(this) : nullptr;
    if (made != nullptr) made->updateRegistrationFromTargets();
    return made;
}

// The history is noted only when addNode delivered a node, so a cancelled or failed addition
// leaves no entry from here.
int RotVkNode::addToThisNode()
{
    rvkTrace("RotVkNode::addToThisNode");
    RotVkNode* made = addNode(true);
    if (made != nullptr) {
        if (ModelDocument* document = made->getDocument()) document->noteHistoryState(1);
        made->repaintWindow();
    }
    rvkTrace("RotVkNode::addToThisNode DONE");
    return made != nullptr ? 1 : 0;
}

// Empties the output first, so a node of another level yields an empty list rather than old
// contents. Points with the same name are all kept, and one without a name gets an empty string.
void RotVkNode::collectNamedPoints(std::vector<std::pair<std::string, Vector>>& out)
{
    out.clear();
    if (level != 0) return;
    std::vector<ThreeDEntity*> points;
    // Walks by count and by pointer together, ending at whichever runs out first, and descends
    // into each element's branch so that points nested in groups are found too.
    auto gather = [&points](List<ThreeDEntity>& list) {
        Node<ThreeDEntity>* item = list.head;
        for (int i = 0; i < list.count && item != nullptr; ++i, item = item->next)
            if (item->element != nullptr)
                sumOverBranch(item->element, [&points](ThreeDEntity* e) {
                    if (e->getType() == ArPOINT) points.push_back(e);
                    return 1;
                });
    };
    // Children 0 and 1 are passed over. From child 2 on, both the child's own objects and those of
    // its direct children are gathered.
    for (int i = 2; i < getChildCount(); ++i) {
        RotVkNode* viewpoint = getChildNode(i);
        gather(viewpoint->objects);
        for (int k = 0; k < viewpoint->getChildCount(); ++k) gather(viewpoint->getChildNode(k)->objects);
    }
    out.reserve(points.size());
    for (ThreeDEntity* p : points) {
        Vector centre;
        const SPAtransf own = p->getTransform();
        p->getCentre(centre, &own);
        out.emplace_back(p->getName() != nullptr ? p->getName() : "", centre);
    }
}

// Objects that are null or not a Global3DEntity are ignored, as are connectors without a partner.
// Each link is stored under both ends, so either connector leads to the other.
void RotVkNode::rememberConnections(ThreeDEntity* object)
{
    auto* g = object != nullptr ? dynamic_cast<Global3DEntity*>(object) : nullptr;
    if (g == nullptr) return;
    for (ATTRIB_CONNECT* c : g->connectorList()) {
        ATTRIB_CONNECT* partner = c != nullptr ? c->getConnectedPartner() : nullptr;
        if (partner == nullptr) continue;
        connectorLinks[c] = partner;
        connectorLinks[partner] = c;
    }
}

bool loadDroppedScanNode(const char* text)
{
    const ModelDocument* active = ModelDocument::ofOwner(activeThreeDrawWindow());
    if (active == nullptr || text == nullptr || active->getRootNode() == nullptr) return false;
    RotVkNode* scan = active->getRootNode()->findImageNodeByName(text);
    // A name may also match a node on another level; only level 2 is accepted for loading.
    if (scan == nullptr || scan->getLevel() != 2) return false;
    scan->loadImage(nullptr);
    return true;
}

// Returns 1 when the entry belongs here, even if its action was cancelled or did nothing, and 0
// when linkCallListView should try its own cases. The case numbers are positions in the lists
// filled by buildNodeMenus, so inserting an entry there shifts them here.
int RotVkNode::runRegistrationEntry(int menuIndex, int entryIndex)
{
    NodeMenuHooks& hooks = nodeMenuHooks();
    if (menuIndex == 0) {
        switch (entryIndex) {
        case 0: addToTheseNodes(true); return 1;
        case 1: addToTheseNodes(false); return 1;
        case 8: propagateFromMenu(); return 1;
        case 9: writeTransformsToScans(); return 1;
        case 10:
            if (hooks.writeReportTargetsToScans) hooks.writeReportTargetsToScans(this);
            else relocateScansFromReport();
            return 1;
        case 12: registerModel(0); return 1;
        case 13: registerModel(1); return 1;
        case 14: registerModel(2); return 1;
        case 16: findAutoTargets(); return 1;
        default: return 0;
        }
    }
    if (menuIndex == 1) {
        switch (entryIndex) {
        case 0: addToThisNode(); return 1;
        case 2: registerToReference(); return 1;
        case 3: registerWithObjects(); return 1;
        case 4: registerWithTargets(); return 1;
        case 16: propagateFromMenu(); return 1;
        case 18:
            if (seamOrReport(hooks.exportNodesAndTargets, "nodeMenuHooks.exportNodesAndTargets"))
                hooks.exportNodesAndTargets(this);
            return 1;
        default: return 0;
        }
    }
    if (menuIndex == 2) {
        switch (entryIndex) {
        case 21: deviationFromSurvey(); return 1;
        case 22:
            // An entry of the wrong kind still counts as handled. For kind 141 the bundle is
            // rebuilt first, and its state is set afterwards.
            if (kindOf(this) != 141) return 1;
            rebuildBundle(true);
            setBundleState(true);
            return 1;
        case 24: exportPointsToCrd(); return 1;
        default: return 0;
        }
    }
    return 0;
}

// The seams declared here, in the list the start-up checks.
namespace {
// The slots are read when the lambda is called, not when this object is constructed at start-up,
// so hooks filled later still show as filled.
const SeamListing listedSeam("nodeMenuHooks", [] { return nodeMenuHooks().members(); });
}  // namespace
