// The scan node: construction and destruction, its queries and its targets.
// Loading and unloading the scan live in ImageNodeLoading.cpp, the viewers
// in ImageNodeViewers.cpp.

#include "ImageNode.h"

#include "ActiveThreeDrawWindow.h"
#include "ModelDocument.h"
#include "ModelServices.h"
#include "ModelTrace.h"

#include "core/PathFunctions.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/support/VxCursor.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/solids/AcisNode.h"
#include "scan/images/ImageInterface.h"
#include "scan/images/WZCImage.h"
#include "scan/images/XYZImage.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <iostream>

namespace {
// Cursor shapes need a GUI application: without one (a batch run) the node
// has no cursor, which every cursor operation allows for.
bool canMakeCursors() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Runs a silent check or load with the missing-files switch as the loaders
// left it during this model's reading, remembers its value afterwards and
// gives the caller's value back.
template <class F>
void withRememberedIgnoreAll(F&& f)
{
    // An "ignore all" chosen inside f outlives this call without reaching the caller. With the
    // caller's switch at 0 and the remembered one at 0, an f that sets 1 leaves 1 remembered and 0
    // in the global, and the next call through here starts f with 1.
    const unsigned char caller = ignoreAllMissingFiles;
    ignoreAllMissingFiles = scanLoading::rememberedIgnoreAll;
    f();
    scanLoading::rememberedIgnoreAll = ignoreAllMissingFiles;
    ignoreAllMissingFiles = caller;
}
}  // namespace

// ---------------------------------------------------------------- construction

ImageNode::ImageNode(threeDrawClass_c* w, RotVkNode* parent, const char* label) : RotVkNode(w, parent, label)
{
    initialiseScanNode();
    // No file is searched for: the label need not be a scan reference, so the scan counts as found
    // until someone says otherwise, as copyNode does.
    scanFound = 1;
}

ImageNode::ImageNode(threeDrawClass_c* w, RotVkNode* parent, const std::string& scanName)
    : RotVkNode(w, parent, scanName.c_str())
{
    initialiseScanNode();
    const unsigned char caller = ignoreAllMissingFiles;
    // Forced on for the length of the search so that a missing file raises no question; the
    // caller's value comes back right after.
    ignoreAllMissingFiles = 1;
    scanFound = fileExistsInPath(scanName) ? 1 : 0;
    ignoreAllMissingFiles = caller;
    // The forced 1 is already undone here, so setName runs under the remembered switch instead.
    withRememberedIgnoreAll([&] { setName(scanName.c_str()); });
}

ImageNode::ImageNode(threeDrawClass_c* w, RotVkNode* parent, AcisNode* entity) : RotVkNode(w, parent, entity)
{
    initialiseScanNode();
    scanFound = 1;
    const std::string stored = entity != nullptr ? entity->getName() : "";
    if (getDocument() != nullptr && getDocument()->getScanReadingMode() == 2) {
        // A model being read: only note whether the scan can be found.
        // Survey and bundle nodes have no scan file.
        const unsigned char caller = ignoreAllMissingFiles;
        ignoreAllMissingFiles = 1;
        const int state = getRegistrationState();
        // Nodes in the three excluded states keep the 1 set above, so they are not shown as
        // missing a file they never had.
        if (state != 200 && state != 201 && state != 202) scanFound = fileExistsInPath(stored) ? 1 : 0;
        ignoreAllMissingFiles = caller;
        // Leaves before the load below; the scan is read later, on demand.
        return;
    }
    withRememberedIgnoreAll([&] { loadScan(stored, false, nullptr, false); });
}

// Shared by the three constructors. It leaves scanFound alone, because each constructor decides
// that value for itself afterwards.
void ImageNode::initialiseScanNode()
{
    scanPath.clear();
    pendingColumnRanges.clear();
    image = nullptr;
    twoDWindow = nullptr;
    bubbleViewer = nullptr;
    panoramaViewer = nullptr;
    pendingTargets = nullptr;
    pendingTargetCount = 0;
    notFullyConstrained = 0;
    registeredInView = 0;
    targetsChanged = 0;
    targetsFetched = 0;
    rvkTrace("ImageNode::ImageNode ", static_cast<const void*>(this));
    if (canMakeCursors()) {
        buildSharedCursors();
        cursor = new VxCursor;
    }
    // Both pointers start on the same cursor, or on null without a GUI. The node owns it through
    // cursor alone; cursorOwner is never deleted, which is why the destructor frees one and merely
    // clears the other.
    cursorOwner = cursor;
    // A new scan node starts not registered.
    setRegistered(false);
}

// The order matters: the question and the header write come while the image still exists, then the
// viewers go, and the image they show is deleted after them.
ImageNode::~ImageNode()
{
    rvkTrace("ImageNode::~ImageNode ", static_cast<const void*>(this), "; imageInterface ==> ",
             static_cast<const void*>(image), "; twoDImage = ", static_cast<const void*>(twoDWindow));
    targets.clear();
    removeFromModCntrl();
    // Changes made while no image is loaded raise no question here.
    if (targetsChanged && image != nullptr) {
        const int answer = modelMessage(
            "Targets in this scan have changed. Do you want to save the changes before closing?", 2);
        if (answer == 1 && scanHeaderWriter() != nullptr) {
            // Lives until the end of this block, so the write the user has just agreed to asks
            // nothing further.
            QuietScanWrites quiet(this);
            scanHeaderWriter()(this, false);
        }
    }
    targetsChanged = 0;
    deleteViewers();
    discardImage();
    delete cursor;
    cursor = nullptr;
    cursorOwner = nullptr;
}

ImageNode::ScanHeaderWriter& ImageNode::scanHeaderWriter()
{
    // One slot for the whole program, created on first use. It stays null until a caller assigns
    // through the returned reference, so users test it before calling.
    static ScanHeaderWriter writer = nullptr;
    return writer;
}

// ---------------------------------------------------------------- queries

int ImageNode::getNodeKind() const { return kindScanNode; }

// Judged by the node's name and not by the image, so the answer is available before any load.
bool ImageNode::isXyzFile() const { return pathExtension(getNameString()) == "xyz"; }

bool scanNodeHasImage(const ImageNode* node) { return node != nullptr && node->isImageLoaded(); }

void ImageNode::postLoad() { afterImageLoaded(); }

// ---------------------------------------------------------------- targets

namespace {
// Must be given the element stored in the map, not the caller's target: the list view, owner map
// and parent node are set on the very object passed in.
void attachTargetToNode(TargetPos& target, TargetMap& map, ImageNode* node, const ModelDocument* document)
{
    target.setListView(document != nullptr ? document->getBrowserList() : nullptr);
    target.ownerList = &map;
    target.setParentNode(node);
    target.idItem();
}
}  // namespace

void ImageNode::addTarget(const TargetPos& target)
{
    // A name already present keeps its existing target, and the changed flag is not raised.
    if (targets.count(target.name) != 0) return;
    auto [it, inserted] = targets.emplace(target.name, target);
    (void)inserted;
    attachTargetToNode(it->second, targets, this, getDocument());
    targetsChanged = 1;
}

void ImageNode::removeTarget(const char* targetName)
{
    if (targetName == nullptr) return;
    targets.erase(targetName);
    if (image != nullptr) image->removeTarget(targetName);
    targetsChanged = 1;
}

// Changes the node's own map; renameImageTarget below is the counterpart that relabels inside the
// loaded image. An unknown old name or a new name already in use leaves everything as it was, and
// so does renaming a target to its present name.
void ImageNode::renameTarget(const char* oldName, const char* newName)
{
    if (oldName == nullptr || newName == nullptr) return;
    auto it = targets.find(oldName);
    if (it == targets.end()) return;
    // The map keys by name: the target moves to its new key.
    if (targets.count(newName) != 0) return;
    // A key can be altered only while its element is out of the map. Extracting moves no
    // TargetPos, so pointers to the target stay valid. For "T1" to "T2" the same object leaves
    // under "T1" and returns under "T2"; the insert cannot collide, since "T2" was found free
    // above.
    auto node = targets.extract(it);
    node.key() = newName;
    node.mapped().setNameForced(newName);
    node.mapped().setItemText(newName);
    targets.insert(std::move(node));
    targetsChanged = 1;
}

int renameImageTarget(ImageNode* node, TargetPos* target, const char* newName)
{
    if (node == nullptr || target == nullptr || newName == nullptr || node->getImage() == nullptr) return 0;
    node->getImage()->relabelTarget(target->name, newName);
    node->setTargetsChanged(true);
    return 1;
}

void ImageNode::setTargetEnabled(const char* targetName, bool flag)
{
    if (targetName == nullptr) return;
    // A loaded image takes the change itself. Without one, the map entry is set, and an entity of
    // the same name and type 8 is switched along with it.
    if (image != nullptr) {
        image->setTargetUsed(targetName, flag);
    } else {
        auto it = targets.find(targetName);
        if (it != targets.end()) it->second.setUseForRegistration(flag);
        if (ThreeDEntity* object = findObjectByName(targetName); object != nullptr && object->getType() == 8) {
            if (flag)
                object->enable();
            else
                object->disable();
        }
    }
    targetsChanged = 1;
}

void setScanNodeTargetEnabled(ImageNode* node, const char* name, bool flag)
{
    if (node != nullptr) node->setTargetEnabled(name, flag);
}

// Returns true in every case, so the result does not tell whether a target was found. For kind 140
// a null or unknown name changes no target, yet the traffic lights are still refreshed. Unlike
// setTargetEnabled, this does not raise targetsChanged.
bool ImageNode::setTargetFlag(const char* targetName, int flag)
{
    if (browserItem == nullptr) return true;
    const int kind = getItemKind(browserItem);
    if (kind == 140) {
        auto it = targetName != nullptr ? targets.find(targetName) : targets.end();
        if (it != targets.end()) it->second.usedForRegistration = flag != 0 ? 1 : 0;
        refreshNodeTrafficLights(this);
    } else if (kind == 141) {
        std::cout << "Bundle" << std::endl;
    }
    return true;
}

void ImageNode::markTarget(const TargetPos& target)
{
    auto it = targets.find(target.name);
    if (it != targets.end()) it->second.activeMark = 1;
    if (image != nullptr) image->flagTarget(target.name);
}

void ImageNode::dropOutlierTargets(const std::multimap<double, std::string>& residuals)
{
    bool angular = false;
    // With a threshold of 0.5 a residual of 1.0 is kept and 1.1 is dropped, as the comparison is
    // strict. Without a document the threshold is 0 and any positive residual drops its target.
    // The angular output is not used here.
    const double threshold = getDocument() != nullptr ? getDocument()->getRegistrationThreshold(angular) : 0.0;
    for (const auto& [residual, targetName] : residuals)
        if (image != nullptr && residual > 2.0 * threshold) image->setTargetUsed(targetName, false);
}

void ImageNode::refreshTargets()
{
    if (image == nullptr) return;
    // The map is rebuilt from the image, so an edit made in the map alone is lost here.
    targets.clear();
    image->copyTargetsTo(targets);
    // Tells collectTargets that the map can be used without loading the scan.
    targetsFetched = 1;
    // The map was just filled with fresh targets, so each one has to be tied to this node again.
    for (auto& [targetName, target] : targets) attachTargetToNode(target, targets, this, getDocument());
}

void ImageNode::afterImageLoaded()
{
    if (image == nullptr) return;
    refreshTargets();
    if (getRegistrationState() == 2) refreshNodeTrafficLights(this);
}

TargetMap& ImageNode::collectTargets(TargetMap& out)
{
    if (!targetsFetched) {
        // A scan in memory gives its targets itself: it is neither read
        // again nor unloaded from under its views.
        if (image != nullptr) {
            refreshTargets();
        } else {
            // The scan is loaded just to fetch its targets and then released. The copy below
            // relies on them staying in the map after the unload.
            loadScan(getNameString(), false, nullptr, true);
            unloadImage();
        }
    }
    out = targets;
    return out;
}

int ImageNode::collectTargets()
{
    // The caller wants the side effect, a filled target map; the copy is thrown away.
    TargetMap ignored;
    collectTargets(ignored);
    return 1;
}

void refreshNodeTrafficLights(RotVkNode* node)
{
    if (node != nullptr) node->updateTrafficLightsOf();
}

void refreshScanNodeDisplay(RotVkNode* node)
{
    if (node == nullptr) return;
    refreshNodeTrafficLights(node);
    if (EntityListViewItem* item = node->getBrowserItem(); itemListView(item) != nullptr)
        repaintItemList(item);
}

// ---------------------------------------------------------------- moving and copying

ImageNode* ImageNode::copyNode(RotVkNode* viewpoint)
{
    rvkTrace("ImageNode::copyNode ==> copying ImageNode ", static_cast<const void*>(this),
             " and pasting into RotVkNode parent ", static_cast<const void*>(viewpoint));
    // Only a level 2 node can be copied, and only to a level 1 parent; anything else gives null.
    if (viewpoint == nullptr || level != 2 || viewpoint->getLevel() != 1) {
        rvkTrace("ImageNode::copyNode ==> invalid copy!");
        return nullptr;
    }
    rvkTrace("ImageNode::copyNode ==> copying Imagenode to Viewpoint");
    // A loaded point grid goes with its copy; a node whose scan is a file
    // (loaded or not) is copied without its image and loads it on demand, so
    // that a pasted viewpoint keeps all its scan nodes.
    auto* copy = new ImageNode(viewpoint->getWindow(), viewpoint, "ImageNode");
    if (image != nullptr && image->isPointGrid())
        copy->copyFrom(*this);
    else
        *static_cast<RotVkNode*>(copy) = *this;
    // The base class assignment does not cover this member, and the label constructor has set it
    // to 1, so a missing scan would otherwise look found in the copy.
    copy->scanFound = scanFound;
    return copy;
}

void ImageNode::copyFrom(const ImageNode& source)
{
    if (source.image != nullptr && source.image->isPointGrid()) {
        const auto* from = dynamic_cast<const XYZImage*>(source.image);
        // The grid is duplicated, so the two nodes own separate images. If the cast fails, an
        // empty grid stands in.
        auto* grid = from != nullptr ? new XYZImage(*from) : new XYZImage;
        adoptImage(grid);
        imageIsWindow = source.imageIsWindow;
        if (acisNode != nullptr) {
            double start = 0, sweep = 0, inner = 0, band = 0;
            grid->getAngularExtent(start, sweep, inner, band);
            acisNode->setImageView(start, sweep, inner, band, 1);
        }
    } else if (source.image != nullptr && source.image->isScanImage()) {
        const auto* from = dynamic_cast<const WZCImage*>(source.image);
        adoptImage(from != nullptr ? new WZCImage(*from) : nullptr);
    }
    *static_cast<RotVkNode*>(this) = source;
    // Comes after the base assignment so that the registration state is read as that left it. A
    // source without an image skips this and leaves the node's present image and targets alone.
    if (image != nullptr && source.image != nullptr) {
        refreshTargets();
        if (getRegistrationState() == 2) refreshNodeTrafficLights(this);
    }
}

void ImageNode::adoptImage(ImageInterface* newImage) { replaceImage(newImage); }

int ImageNode::takeActiveImage()
{
    // An empty node or one holding a point grid may go on; any other loaded scan is refused before
    // anything is touched.
    if (image != nullptr && !image->isPointGrid()) {
        modelMessage("Not a Valid Operation for WZC", 1);
        return 0;
    }
    const ModelDocument* active = ModelDocument::ofOwner(activeThreeDrawWindow());
    // A document that is not a single scan counts as no active image, and ends in the message
    // below.
    if (active != nullptr && !active->isSingleScan()) active = nullptr;
    const auto* grid = active != nullptr ? dynamic_cast<const XYZImage*>(active->getScanImage()) : nullptr;
    if (grid == nullptr) {
        modelMessage("No active image. Please select an active 3D image.", 0);
        return 0;
    }
    // The scan library's grids carry no mark of being cut from a larger
    // grid: the whole grid is taken.
    imageIsWindow = 0;
    // Copied before the old image is discarded, so the source is still intact even if it were the
    // same object.
    auto* copy = new XYZImage(*grid);
    discardImage();
    image = copy;
    if (acisNode != nullptr) {
        acisNode->setImageWindow(-1, -1, -1, -1);
        double start = 0, sweep = 0, inner = 0, band = 0;
        copy->getAngularExtent(start, sweep, inner, band);
        acisNode->setImageView(start, sweep, inner, band, 1);
        markItemLoaded(true);
    }
    // The name takes the form of a scan reference: a file Scan.xyz in folder Site1 gives
    // Site1\Scan.xyz.
    setName(lastTwoPathComponents(active->getFileName()).c_str());
    // The document lists the same pointer the node owns; discardImage takes it off that list again
    // when the image is deleted.
    if (ModelDocument* document = getDocument()) document->addPointGrid(image);
    setBitMap();
    repaintWindow();
    return 1;
}
