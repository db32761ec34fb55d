// Services of a 3D window that other parts of the program call: its
// Modelling Control, objects added to its nodes, the question about an
// unsaved model, scans found by name, the tie-in cones and the extents of the
// loaded scans.
#include "ModelWindowServices.h"

#include "ActiveThreeDrawWindow.h"
#include "ThreeDrawClass.h"

#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/ModellingControl.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/primitives/ConeObject.h"
#include "modeller/shell/GenericListView.h"
#include "modeller/shell/MainWindowWidgets.h"
#include "modeller/view3d/MeasuringRecords.h"
#include "scan/images/ImageInterface.h"

#include <cstring>
#include <iostream>
#include <string>

namespace {

// Works on a 3D window's node tree for callers elsewhere in the program. The model's root is on
// top, viewpoints lie below it and scans below those; the scan lookups, the tie-in cones and the
// object count walk this tree from getRootNode(), so a window without a root finds nothing. The
// measuring line data and the Modelling Control are made on demand and then kept by the window.
// The save-as command held here is one for the whole program, so the window that asks becomes the
// active one before the command runs.
SaveModelAsCommand saveAsCommand = nullptr;

// Stands before the label in a cone's name: the label 7 gives Tie-In_7. Adding, deleting and
// renaming all build the name this way, so a change in one of them alone would leave cones the
// others can't find.
constexpr const char* tieInPrefix = "Tie-In_";
constexpr const char* tieInGroupName = "Tie-In Cones";

int countObjects(RotVkNode* node)
{
    if (node == nullptr) return 0;
    int n = 0;
    for (ThreeDEntity* object : listElements(node->getObjectList()))
        n += sumOverBranch(object, [](ThreeDEntity*) { return 1; });
    for (int i = 0; i < node->getChildCount(); ++i) n += countObjects(node->getChildNode(i));
    return n;
}

// Every child of the root and every child of those, in order, until f answers true.
template <class F>
RotVkNode* findInTwoLevels(RotVkNode* root, F&& f)
{
    if (root == nullptr) return nullptr;
    for (int i = 0; i < root->getChildCount(); ++i) {
        RotVkNode* child = root->getChildNode(i);
        if (child == nullptr) continue;
        if (f(child)) return child;
        for (int j = 0; j < child->getChildCount(); ++j)
            if (RotVkNode* grandchild = child->getChildNode(j); grandchild != nullptr && f(grandchild))
                return grandchild;
    }
    return nullptr;
}

bool nameIs(const RotVkNode* node, const char* name)
{
    return name != nullptr && node->getName() != nullptr && std::strcmp(node->getName(), name) == 0;
}

// The object of that name among the node's objects and their members, then
// in the node's children, depth first.
ThreeDEntity* findNamedObject(RotVkNode* node, const std::string& name)
{
    if (node == nullptr) return nullptr;
    for (ThreeDEntity* object : listElements(node->getObjectList())) {
        ThreeDEntity* hit = nullptr;
        // The walk is wanted for its visits, not its sum, hence the 0. The test on hit keeps the
        // first match when several members share the name.
        sumOverBranch(object, [&](ThreeDEntity* e) {
            if (hit == nullptr && e->getName() != nullptr && name == e->getName()) hit = e;
            return 0;
        });
        if (hit != nullptr) return hit;
    }
    for (int i = 0; i < node->getChildCount(); ++i)
        if (ThreeDEntity* hit = findNamedObject(node->getChildNode(i), name)) return hit;
    return nullptr;
}

// Looks only through the root's own list, not into groups or child nodes, and both kind and name
// must fit. The root must not be null here; addTieInCone checks that before it calls.
ThreeDEntity* findTieInGroup(RotVkNode* root)
{
    for (ThreeDEntity* object : listElements(root->getObjectList()))
        if (object->getEntityKind() == EkGROUP && object->getName() != nullptr &&
            std::strcmp(object->getName(), tieInGroupName) == 0)
            return object;
    return nullptr;
}

}  // namespace

SaveModelAsCommand setSaveModelAsCommand(SaveModelAsCommand command)
{
    SaveModelAsCommand previous = saveAsCommand;
    saveAsCommand = command;
    return previous;
}

// ---------------------------------------------------------------- measuring line data

void threeDrawClass_c::MeasuringDataDeleter::operator()(MeasuringLineDataT* data) const { delete data; }

MeasuringLineDataT* threeDrawClass_c::getMeasuringLineData()
{
    if (!measuringLineData) measuringLineData.reset(new MeasuringLineDataT);
    return measuringLineData.get();
}

MeasuringLineDataT* getMeasuringLineData(threeDrawClass_c* window)
{
    return window != nullptr ? window->getMeasuringLineData() : nullptr;
}

// ---------------------------------------------------------------- the Modelling Control

void threeDrawClass_c::OwnedListDeleter::operator()(GenericListView* list) const { delete list; }

// Works in two ways. With a control already there it refreshes the nodes (only if flag is not 0)
// and shows it; otherwise it makes the list, then the framed window, then the rows, and flag plays
// no part.
void threeDrawClass_c::showModellingControl(int flag)
{
    // Without a widget application (batch work) there is nothing to show it in.
    if (getRootNode() == nullptr || getApplication() == nullptr) return;
    if (modellingControl != nullptr) {
        // The control is shown: it is brought up to date.
        if (flag != 0) getRootNode()->refreshModellingControl();
        if (ModellingControl* control = ModellingControl::of(this, false)) control->show(true);
        return;
    }
    showStatusMessage(printfToBuffer("Creating the Modelling Control. Model contains %d objects. Please wait...",
                                     countObjects(getRootNode())));
    // The wait cursor and the status text stay until the two calls at the end of the method; a
    // return added in between would have to undo both.
    setWaitCursor();
    ownModellingControl.reset(
        new GenericListView(this, nullptr, worldViewRole, nullptr, getModelName().c_str()));
    ownModellingControl->setWindowTitle(QString::fromStdString(getModelName()));
    // Only points at the list that ownModellingControl owns. Once it is set, the next call takes
    // the short way above instead of building a second control.
    modellingControl = ownModellingControl.get();
    modellingControlSetupCounter() = 0;
    // The framed window first; the walk below fills its pages.
    if (ModellingControl* control = ModellingControl::of(this, true))
        control->createWindow(getModelName().c_str(), getBorderColour());
    if (isSingleScan()) {
        // A single-scan window's control lists its scan node.
        RotVkNode* scan = nullptr;
        // Stops at the first viewpoint that yields a scan: if the first two children are empty and
        // the third holds scans A and B, A is taken.
        for (int i = 0; i < getRootNode()->getChildCount() && scan == nullptr; ++i) {
            RotVkNode* viewpoint = getRootNode()->getChildNode(i);
            if (viewpoint != nullptr && viewpoint->getChildCount() > 0) scan = viewpoint->getChildNode(0);
        }
        getRootNode()->idItemModCtrlSetup(0);
        if (scan != nullptr) scan->showInModellingControl();
    } else {
        getRootNode()->traverseNodes(&RotVkNode::setUpModellingControl, 1);
        // The entries are there; the objects of the model, made while no
        // control was shown, get their rows in them now.
        getRootNode()->recreateAllObjectItems();
    }
    showStatusMessage("");
    restoreCursor();
}

// ---------------------------------------------------------------- the tree

int threeDrawClass_c::addObjectToNode(ThreeDEntity* object, RotVkNode* node, ThreeDEntity* group)
{
    if (node == nullptr || object == nullptr) return 0;
    node->addObject(object, group, 1);
    return 1;
}

// Answer 1 writes the model to its present file, 0 runs the installed save-as command, and any
// other answer saves nothing.
void threeDrawClass_c::askSaveModifiedModel()
{
    if (!isModified()) return;
    const std::string shown = getModelName();
    const int answer = modelMessage(
        printfToBuffer("Model '%s' has been modified.\nDo you wish to update the model file, or save under a "
                       "different filename?\n%s",
                       shown.c_str(), getFileName().c_str()),
        9);
    if (answer == 1) {
        setActiveThreeDrawWindow(this);
        saveModelFile(getFileName());
    } else if (answer == 0) {
        // The command takes no argument, so the active window is what this method sets to tell it
        // which model is meant.
        setActiveThreeDrawWindow(this);
        if (saveAsCommand != nullptr) saveAsCommand();
    }
}

// ---------------------------------------------------------------- scans by name

RotVkNode* threeDrawClass_c::findScanNodeByName(const char* name) const
{
    // Returns the first match in tree order. With four children under the root only the third and
    // fourth are searched; a root with two or fewer yields null.
    if (getRootNode() == nullptr || name == nullptr) return nullptr;
    // Scans hang below the viewpoints, from the third child of the model node on.
    for (int i = 2; i < getRootNode()->getChildCount(); ++i) {
        RotVkNode* viewpoint = getRootNode()->getChildNode(i);
        for (int j = 0; viewpoint != nullptr && j < viewpoint->getChildCount(); ++j)
            if (RotVkNode* scan = viewpoint->getChildNode(j); scan != nullptr && nameIs(scan, name)) return scan;
    }
    return nullptr;
}

twoDrawClass_c* threeDrawClass_c::findScanWindow(const char* name) const
{
    // The cast turns both a missing node and a node that is no ImageNode into null, so one test
    // covers the two cases.
    const auto* scan = dynamic_cast<const ImageNode*>(findScanNodeByName(name));
    return scan != nullptr ? scan->getTwoDWindow() : nullptr;
}

ImageInterface* threeDrawClass_c::findScanImageByName(const char* name) const
{
    const auto* scan = dynamic_cast<const ImageNode*>(findScanNodeByName(name));
    return scan != nullptr ? scan->getImage() : nullptr;
}

// Gives the bubble viewer first and the panorama viewer second. It walks the tree itself because
// findScanNodeByName would stop at the first node of that name, whatever its type.
std::pair<BubbleViewer*, BubbleViewer*> threeDrawClass_c::findScanBubbles(const char* name) const
{
    std::pair<BubbleViewer*, BubbleViewer*> found{nullptr, nullptr};
    if (getRootNode() == nullptr || name == nullptr) return found;
    // When several nodes bear the name the last one counts.
    for (int i = 2; i < getRootNode()->getChildCount(); ++i) {
        RotVkNode* viewpoint = getRootNode()->getChildNode(i);
        for (int j = 0; viewpoint != nullptr && j < viewpoint->getChildCount(); ++j) {
            const auto* scan = dynamic_cast<const ImageNode*>(viewpoint->getChildNode(j));
            if (scan != nullptr && nameIs(scan, name)) found = {scan->getBubbleViewer(), scan->getPanoramaViewer()};
        }
    }
    return found;
}

// Compares the name of the scan's image, not of its node, so a scan without an image is never
// found here. On false, out keeps the value it had.
bool threeDrawClass_c::getScanPositionInWorld(const char* name, Vector& out) const
{
    if (getRootNode() == nullptr || name == nullptr) return false;
    for (int i = 2; i < getRootNode()->getChildCount(); ++i) {
        RotVkNode* viewpoint = getRootNode()->getChildNode(i);
        for (int j = 0; viewpoint != nullptr && j < viewpoint->getChildCount(); ++j) {
            auto* scan = dynamic_cast<ImageNode*>(viewpoint->getChildNode(j));
            if (scan == nullptr || scan->getImage() == nullptr || ImageCore::getName(scan->getImage()) != name)
                continue;
            getRootNode()->transformPointTo(out, scan, Vector(0, 0, 0), 0);
            return true;
        }
    }
    return false;
}

namespace {

// Matches by part of the name: the text Scan1 acts on Scan1 and on Scan12, and an empty text on
// each node that has a name. Viewpoints are tried as well as scans, the root's first two children
// included. The line is printed before the null checks, so a call that does nothing still shows
// up.
void scansOfNode(threeDrawClass_c* window, const char* text, const char* verb, void (*act)(RotVkNode*))
{
    std::cout << verb << (text != nullptr ? text : "") << std::endl;
    if (window == nullptr || text == nullptr) return;
    findInTwoLevels(window->getRootNode(), [&](RotVkNode* node) {
        if (node->getName() != nullptr && std::strstr(node->getName(), text) != nullptr) act(node);
        return false;
    });
}

}  // namespace

void threeDrawClass_c::loadScansOfNode(threeDrawClass_c* window, const char* text)
{
    scansOfNode(window, text, "Loading ", [](RotVkNode* node) { node->loadImage(nullptr); });
}

void threeDrawClass_c::showScansOfNode(threeDrawClass_c* window, const char* text)
{
    scansOfNode(window, text, "Showing ", [](RotVkNode* node) {
        node->displayBubble(0);
        node->displayImage();
    });
}

void threeDrawClass_c::unloadScansOfNode(threeDrawClass_c* window, const char* text)
{
    scansOfNode(window, text, "Unloading ", [](RotVkNode* node) { node->unloadImage(); });
}

// ---------------------------------------------------------------- tie-in cones

ThreeDEntity* threeDrawClass_c::addTieInCone(const TieInRecord& record)
{
    // Puts the cone into the tie-in group, which is made at the first tie-in and found again by
    // its name later. The result is null only when the window has no root.
    if (getRootNode() == nullptr) return nullptr;
    const std::string name = tieInPrefix + record.name;
    ThreeDEntity* group = findTieInGroup(getRootNode());
    if (group == nullptr) {
        // The group's making is a step of its own before the cone's.
        noteHistoryState(0);
        auto* made = new GenericGroupObjectL(getRootNode(), nullptr, 0, ArCOMPOSITE_GROUP, tieInGroupName, GbGROUP);
        made->setAttributeMap({{"Equipment", "Equipment"}});
        getRootNode()->getObjectList().addTail(made);
        made->createTreeItem(getRootNode());
        group = made;
    }
    auto* cone = new ConeObject(record.first, record.second, record.size, 0.0, getRootNode(), name.c_str(), nullptr);
    getRootNode()->addObject(cone, group, 1);
    cone->setColour(RGBColour{1.0, 0.0, 0.0});
    setModified(true);
    noteHistoryState(1);
    return cone;
}

// Searches the whole tree, not only the tie-in group, and takes the first object of that name; an
// unknown name changes nothing. The tree item goes first, while its object still exists.
void threeDrawClass_c::deleteTieInCone(const std::string& name)
{
    ThreeDEntity* cone = findNamedObject(getRootNode(), tieInPrefix + name);
    if (cone == nullptr) return;
    cone->deleteTreeItem();
    delete cone;
}

bool threeDrawClass_c::renameTieInCone(const std::string& oldName, const std::string& newName)
{
    ThreeDEntity* cone = findNamedObject(getRootNode(), tieInPrefix + oldName);
    if (cone == nullptr) return false;
    cone->setName((tieInPrefix + newName).c_str());
    return true;
}

// ---------------------------------------------------------------- extents

bool threeDrawClass_c::getSceneExtents(Vector& min, Vector& max) const
{
    // The limits start inside out so that the first corner replaces both. With no scan loaded they
    // stay that way, so they mean something only when the answer is true.
    min = Vector(1e12, 1e12, 1e12);
    max = Vector(-1e12, -1e12, -1e12);
    std::vector<ImageInterface*> images;
    std::vector<twoDrawClass_c*> windows;
    std::vector<RotVkNode*> nodes;
    listScanImages(images, windows, nodes);
    bool found = false;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (images[i] == nullptr || nodes[i] == nullptr) continue;
        found = true;
        double m[16];
        // The matrix keeps its translation in m[12] to m[14]: a scan moved by 100 along x and not
        // rotated covers 90 to 110.
        nodes[i]->getCombinedTransform(m, 0);
        // The extents come from a fixed box about each scan's origin, 20 by 20 by 4, and not from
        // its points. The bits of c choose the signs: c = 5 is binary 101 and gives the corner
        // (10, -10, 2). All eight corners are needed, because after a rotation any of them can be
        // the outermost.
        for (int c = 0; c < 8; ++c) {
            const double p[3] = {(c & 1) ? 10.0 : -10.0, (c & 2) ? 10.0 : -10.0, (c & 4) ? 2.0 : -2.0};
            // Row-vector form: p' = p M.
            const Vector q(p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12], p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
                           p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]);
            min = Vector(std::min(min.x, q.x), std::min(min.y, q.y), std::min(min.z, q.z));
            max = Vector(std::max(max.x, q.x), std::max(max.y, q.y), std::max(max.z, q.z));
        }
    }
    return found;
}
