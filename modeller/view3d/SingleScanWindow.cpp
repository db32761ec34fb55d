// The single-scan window, and operations it shares with the model window.

#include "SingleScanWindow.h"

#include "ActiveThreeDrawWindow.h"
#include "OglClass.h"
#include "ThreeDrawClass.h"

#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/ModelTrace.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/ComponentsBrowser.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/KernelCalls.h"

#include "scan/images/ImageInterface.h"
#include "scan/images/WZCImage.h"

#include <QApplication>
#include <QKeyEvent>

#include <GL/gl.h>

#include <string>

namespace {

// The single-scan window's scan node: it shows the holder's scan and never
// frees it; unloading only lets go of it.
class SingleScanNode final : public ImageNode {
public:
    SingleScanNode(threeDrawClass_c* window, RotVkNode* parent) : ImageNode(window, parent, "ImageNode") {}
    // An owned scan goes with the node (the base frees what it holds).
    ~SingleScanNode() override
    {
        if (!owned) image = nullptr;
    }
    void show(ImageInterface* scan)
    {
        if (scan == image) return;
        if (owned) delete image;
        owned = false;
        image = scan;
    }
    // The shown scan is the node's from now on.
    void own() { owned = image != nullptr; }
    bool ownsScan() const { return owned; }
    // A scan the node owns stays until the node goes: the views the holder
    // made may still draw it. Moved into a model, the node owns its scan
    // and unloads it as every scan node does.
    int unloadImage() override
    {
        if (!inSingleWindow()) return ImageNode::unloadImage();
        if (owned) return 0;
        image = nullptr;
        return 1;
    }
    // The scan comes from the holder, never from a file (in a model, from
    // its file as for every scan node).
    int loadImage(void* targets) override
    {
        if (!inSingleWindow()) return ImageNode::loadImage(targets);
        return image != nullptr ? 1 : 0;
    }
    bool inSingleWindow() const { return getWindow() == nullptr || getWindow()->isSingleScan(); }

private:
    bool owned = false;
};

}  // namespace

threeDrawSingle_c::threeDrawSingle_c()
{
    doc.setSingleScan(true);
    doc.createRootNode();
    addFixedViewpoint("CloudBasket");
    auto* viewpoint = new RotVkNode(this, getRootNode(), "ViewNode");
    viewpoint->setName("Viewpoint");
    new SingleScanNode(this, viewpoint);
    activateThreeDrawClass();
}

threeDrawSingle_c::~threeDrawSingle_c()
{
    if (activeThreeDrawWindow() == this) {
        showAsInactive();
        setActiveThreeDrawWindow(nullptr);
    }
    makeCurrent();
    // A scan still the holder's is let go before the tree goes; one the
    // node owns goes with it.
    if (auto* node = dynamic_cast<SingleScanNode*>(getScanNode()); node != nullptr && !node->ownsScan())
        node->show(nullptr);
    destroyTree();
    scanImage = nullptr;
    holder = nullptr;
    // The Object Info page showed this window's objects.
    showObjectInfoText(std::string(), false);
}

void threeDrawSingle_c::setScanImage(ImageInterface* image)
{
    scanImage = image;
    auto* node = dynamic_cast<SingleScanNode*>(getScanNode());
    if (node == nullptr) return;
    node->show(image);
    if (image != nullptr && !image->getName().empty()) node->setName(image->getName().c_str());
}

RotVkNode* threeDrawSingle_c::getScanNode() const
{
    RotVkNode* viewpoint = getRootNode() != nullptr && getRootNode()->getChildCount() > 1 ? getRootNode()->getChildNode(1) : nullptr;
    return viewpoint != nullptr && viewpoint->getChildCount() > 0 ? viewpoint->getChildNode(0) : nullptr;
}

std::string threeDrawSingle_c::getHolderName() const
{
    return holder != nullptr ? holder->holderName() : threeDrawClass_c::getHolderName();
}

twoDrawClass_c* threeDrawSingle_c::getScanWindow() const { return holder != nullptr ? holder->holderScanWindow() : nullptr; }

BubbleViewer* threeDrawSingle_c::getScanViewer() const { return holder != nullptr ? holder->holderScanViewer() : nullptr; }

void threeDrawSingle_c::dismiss()
{
    // A tool waiting for a pick in this window ends before the window goes.
    if (OglClass* widget = getOglClass()) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
        QApplication::sendEvent(widget, &press);
    }
    if (SingleScanHolder* owner = holder) owner->deleteHolder();
}

void threeDrawSingle_c::quit()
{
    activateThreeDrawClass();
    if (SingleScanHolder* owner = holder) owner->deleteHolder();
}

void deleteSingleWindow(threeDrawSingle_c* window) { delete window; }

void releaseHolderScan(threeDrawSingle_c* window)
{
    SingleScanHolder* owner = window != nullptr ? window->getHolder() : nullptr;
    auto* node = window != nullptr ? dynamic_cast<SingleScanNode*>(window->getScanNode()) : nullptr;
    if (owner == nullptr || node == nullptr || node->ownsScan() || node->getImage() == nullptr) return;
    if (owner->releaseScan(node->getImage())) node->own();
}

namespace {

// A point grid (or any image that is not a converted scan) joins the model
// as a copy of the single-scan window's node; the window keeps its own.
RotVkNode* copySingleWindowScanTo(threeDrawSingle_c* single, ImageNode* node, threeDrawClass_c* model,
                                  RotVkNode* viewpoint)
{
    ImageInterface* image = node->getImage();
    ImageNode* copy = node->copyNode(viewpoint);
    if (copy == nullptr) return nullptr;
    Vector system;
    if (image->isPointGrid()) {
        // The grid is drawn in the model as sparsely as it was on its own.
        model->setOglClassSubDraw(single->getOglClassSubDraw());
        // Placed at the grid's stored scanner pose in the model's frame.
        model->getSystemTranslation(system, image->getScannerPosition());
        copy->setTransform(image->getScannerOrientation(), image->getScannerPosition() - system);
    } else {
        // An image without a pose of its own: the model's frame starts at
        // the copy when the model has none yet, and the copy sits at its
        // viewpoint's origin.
        model->getSystemTranslation(system, copy->getTranslation());
        copy->setTransform(Vector(), Vector());
    }
    copy->refreshMatrices();
    // The copy is listed as a moved scan node is: its browser row under its
    // viewpoint's and its entry in the viewpoint's layer of the Modelling
    // Control, which a scan node without objects gets only when asked.
    copy->idItem();
    copy->idItemModCtrlSetup(1);
    return copy;
}

// A converted scan moves into the model: registered into the viewpoint,
// then out of the single-scan window, which goes.
RotVkNode* moveSingleWindowScanTo(threeDrawSingle_c* single, SingleScanNode* node, threeDrawClass_c* model,
                                  RotVkNode* viewpoint)
{
    // The first scan of a viewpoint places it; later ones join it as placed.
    if (viewpoint->getChildCount() == 0) {
        Vector rotation, translation;
        if (!node->registration(rotation, translation, viewpoint)) return nullptr;
    }
    // The holder goes with the single-scan window below: the tree must own
    // the scan first, or the scan would go with the holder.
    releaseHolderScan(single);
    if (!node->ownsScan()) {
        runLog << "addSingleWindowScanTo ==> the scan's holder keeps its scan: not moved" << std::endl;
        return nullptr;
    }
    // The single-scan window's Modelling Control goes with the window.
    node->removeFromModCntrl();
    while (node->getParentCount() > 0) node->unlink(node->getParent(0));
    node->link(viewpoint);
    model->activateThreeDrawClass();
    node->moveSubGraph(viewpoint, 1);
    node->updateTrafficLightsOf();
    node->idItemModCtrlSetup(1);
    single->dismiss();
    viewpoint->noteImageLoaded();
    return node;
}

}  // namespace

RotVkNode* addSingleWindowScanTo(RotVkNode* viewpoint)
{
    auto* single = dynamic_cast<threeDrawSingle_c*>(activeThreeDrawWindow());
    threeDrawClass_c* model = viewpoint != nullptr ? viewpoint->getWindow() : nullptr;
    if (single == nullptr || model == nullptr || model == single || viewpoint->getLevel() != 1) return nullptr;
    auto* node = dynamic_cast<SingleScanNode*>(single->getScanNode());
    if (node == nullptr || node->getImage() == nullptr) return nullptr;
    // Several selected partial boxes cannot stand for the scan in a model:
    // the whole scan goes in, on the user's word. A single box is the
    // region the scan is added with.
    viewpoint->setSelectedPartialCount(node->getImage()->getPartialBoxCount());
    if (viewpoint->getSelectedPartialCount() > 1) {
        if (modelMessage("You have selected multiple partials. These will be ignored and\nthe entire Scan will be "
                         "added. Do you wish to continue with add?",
                         3) != 1)
            return nullptr;
        viewpoint->setSelectedPartialCount(0);
    }
    // The whole add is one kernel step: a failure inside undoes its kernel
    // changes, is logged, and the add answers nothing.
    RotVkNode* added = nullptr;
    const bool moves = dynamic_cast<WZCImage*>(node->getImage()) != nullptr;
    try {
        const outcome result = runSolidApi(
            [&](outcome&) {
                node->setPartialScan(viewpoint->getSelectedPartialCount() == 1);
                added = moves ? moveSingleWindowScanTo(single, node, model, viewpoint)
                              : copySingleWindowScanTo(single, node, model, viewpoint);
            },
            {rotVkNodeSource, __LINE__});
        if (!result.ok()) added = nullptr;
    } catch (...) {
        runLog << "RotVkNode::addNode ==> exception caught!" << std::endl;
        added = nullptr;
    }
    if (added != nullptr && moves) {
        // The scan came out of a window that is gone: no undo can put it
        // back there, and undoing the move would bring that window's tree
        // back without its window (the node itself went as an orphan). The
        // model's undo history starts again with the move as its first
        // state, which is never rolled back.
        model->resetHistory();
        model->noteHistoryState(1);
        model->setModified(true);
        model->updateUndoRedoSensitivity();
    }
    return added;
}

namespace {
void showInSingleWindow(threeDrawSingle_c* window, ImageInterface* scan, bool listed)
{
    if (window == nullptr || scan == nullptr) return;
    if (listed) window->addPointGrid(scan);
    window->setScanImage(scan);
    RotVkNode* node = window->getScanNode();
    if (node == nullptr) return;
    Vector system;
    window->getSystemTranslation(system, scan->getScannerPosition());
    node->setTransform(scan->getScannerOrientation(), scan->getScannerPosition() - system);
    node->refreshMatrices();
}
}  // namespace

void showScanInSingleWindow(threeDrawSingle_c* window, int, ImageInterface* scan)
{
    showInSingleWindow(window, scan, true);
}

void showGridInSingleWindow(threeDrawSingle_c* window, int, ImageInterface* grid)
{
    showInSingleWindow(window, grid, false);
}

void logGlDriver(const char* renderer, const char* version)
{
    // The driver named in a fault report tells which GL the program ran on.
    runLog << "GL_RENDERER: " << (renderer != nullptr ? renderer : "unavailable") << std::endl;
    runLog << "GL_VERSION: " << (version != nullptr ? version : "unavailable") << std::endl;
}

void probeGlDriver()
{
    static bool logged = false;
    if (logged)
        return;
    logged = true;
    logGlDriver(reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)));
}

std::unique_ptr<SelectionOutline> makeSelectionOutline(const threeDrawClass_c& window,
                                                       const std::vector<Vector>& lasso)
{
    auto outline = std::make_unique<SelectionOutline>();
    outline->points.reserve(lasso.size());
    for (const Vector& p : lasso)
        outline->points.push_back(
            window.unprojectFromScreen(static_cast<double>(static_cast<int>(p.x)),
                                       static_cast<double>(static_cast<int>(p.y)), 0.0));
    outline->viewerPosition = window.getViewerPosition(window.getRootNode());
    outline->flag = 0;
    return outline;
}
