/*
 * Keeps a point cloud as a kernel group node with one attribute per scan patch, each paired with
 * the point mask it describes when that mask is loaded. The attribute stores the patch's image
 * name, window and transform into the cloud's node, so a change of node has to rewrite these
 * transforms. Selecting the cloud activates its masks, and the walks that clip or retrieve points
 * act on active masks, so selection comes before clipping. The disabled mark lives in the group
 * node, while pointsClipped records what was last done to the points; followClippedMark brings the
 * second in line with the first.
 */
#include "Cloud.h"

#include "modeller/entities/EntityHost.h"
#include "modeller/entities/GroupNodeChecks.h"
#include "modeller/entities/ObjectMenus.h"
#include "modeller/entities/ScanPointOperations.h"
#include "modeller/entities/SelectionOutline.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/ATTRIB_FT.h"
#include "modeller/solids/ATTRIB_SUBMASK.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/solids/GroupNode.h"
#include "modeller/solids/KernelCalls.h"

#include "core/Matrix.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"
#include "scan/masks/SubMask.h"
#include "scan/images/XYZim.h"
#include "scan/images/WZCImage.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {
constexpr const char* sourcePath = "src\\Objects\\cloud";

bool reported(const outcome& r, int line)
{
    if (!r.ok())
        reportApiError(r.error_number(), sourcePath, line);
    return r.ok();
}

ENTITY* acisNodeOf(const RotVkNode* node) { return reinterpret_cast<ENTITY*>(hostAcisNode(node)); }

// Looks the holder up through the parent and host node the entity has now, so it must run before
// either is changed; afterwards it would search the new holder's list and leave the entity in the
// old one.
void removeFromHolder(ThreeDEntity* e)
{
    if (ThreeDEntity* p = e->getParentEntity())
        p->getChildren().removeElement(e);
    else if (List<ThreeDEntity>* l = hostObjectList(e->getHostNode()))
        l->removeElement(e);
}

// Bounded by both the count and a null link. The next link is read after f returns, so f must not
// remove or free the node it is visiting.
template <class T, class F>
void forEachElement(const List<T>& list, F&& f)
{
    Node<T>* n = list.head;
    for (int i = 0; i < list.count && n != nullptr; ++i, n = n->next)
        f(*n->element);
}

// The node's placement in the world as a 4 x 4 column transform (the
// identity without a node).
Matrix worldTransform(const RotVkNode* node) { return hostCombinedRT(node, 0, false, false); }

// The transform from the frame of node from to that of node to.
Matrix frameChange(const RotVkNode* from, const RotVkNode* to)
{
    // Goes from the first frame to the world and back down into the second. With from shifted by 5
    // along x and to by 2, the result shifts by 3: a point at 1 is at 6 in the world and at 4 in
    // the second frame.
    return Matrix::invHMatrix(worldTransform(to)) * worldTransform(from);
}

Matrix columnOf(const SPAvector& v) { return Matrix(Vector(v.x(), v.y(), v.z())); }

// The rotation comes out as a three-component vector, the form the patch attributes store and
// patchTransform expands again with expToMat.
void splitTransform(const Matrix& m, SPAvector& rotation, SPAvector& translation)
{
    Matrix r, t;
    m.getRT(r, t);
    rotation = SPAvector(r[0], r[1], r[2]);
    translation = SPAvector(t[0], t[1], t[2]);
}

// A copy of a mask for a new cloud, which starts inactive: left active,
// the copy's points would join every walk over the active clouds' points.
SubMask* inactiveCopy(const SubMask* mask)
{
    if (mask == nullptr)
        return nullptr;
    auto* copied = new SubMask(*mask);
    copied->setActive(false);
    return copied;
}

}  // namespace

// The counterpart of splitTransform: the stored rotation vector becomes a matrix and the
// translation the last column. No rotation and a translation of (1, 2, 3) give the identity with
// 1, 2, 3 in that column.
Matrix patchTransform(const ATTRIB_SUBMASK& attribute)
{
    Matrix m(4, 4, 0.0);
    Matrix::setid(m);
    m.setRT(columnOf(attribute.getRotation()).expToMat(), columnOf(attribute.getTranslation()));
    return m;
}

// ---- SubCloud ----------------------------------------------------------------------

SubCloud::SubCloud(ATTRIB_SUBMASK* attrib, SubMask* mask) : attribute(attrib)
{
    if (mask != nullptr)
        masks.addTail(mask);
}

// The attribute is only let go of, not deleted: it hangs on the cloud's group node.
SubCloud::~SubCloud()
{
    masks.freeNodes(1);
    attribute = nullptr;
}

// Null for a patch rebuilt from a stored group node, which has an attribute but no mask; callers
// have to test for it.
SubMask* SubCloud::getSubMask() const { return masks.head != nullptr ? masks.head->element : nullptr; }

// ---- construction -------------------------------------------------------------------

void Cloud::startCommon(RotVkNode* node, ThreeDEntity* parent, int position)
{
    entityKind = EkCLOUD;
    fitType = ArCLOUD;
    hostNode = node;
    parentEntity = parent;
    positionInList = position;
}

// Uses the host node, parent and list position, so startCommon must have run. On failure
// groupEntity stays as it was, and while it is null newAttribute answers null and no patch is
// added.
void Cloud::makeGroupNode(const char* cloudName)
{
    GroupNode* made = nullptr;
    if (reported(api_make_group_node(acisNodeOf(hostNode), parentEntity ? parentEntity->getAcisEntity() : nullptr,
                                     cloudName, positionInList, 0, GbCLOUD, made),
                 __LINE__))
        groupEntity = made;
}

// Adds to the parent's members when there is a parent, otherwise to the host node's objects: the
// same choice removeFromHolder makes when taking the cloud out.
void Cloud::placeInTree()
{
    if (parentEntity)
        parentEntity->getChildren().addTail(this);
    else if (List<ThreeDEntity>* l = hostObjectList(hostNode))
        l->addTail(this);
}

// The attribute is attached to this cloud's group node as it is made. Null without a group node or
// when the kernel call fails, and the callers then drop the patch.
ATTRIB_SUBMASK* Cloud::newAttribute(const char* maskName, const char* imageName, const SPAvector& r,
                                    const SPAvector& t, const int w[4])
{
    if (groupEntity == nullptr)
        return nullptr;
    ATTRIB_SUBMASK* made = nullptr;
    const outcome o = runSolidApi([&](outcome&) {
        made = ACIS_NEW ATTRIB_SUBMASK(groupEntity, maskName, imageName, r.x(), r.y(), r.z(), t.x(), t.y(), t.z(),
                                       w[0], w[1], w[2], w[3]);
    });
    return o.ok() ? made : nullptr;
}

// The copy hangs on this cloud's group node, not the source's. Its transform is taken over
// unchanged, so it still leads to the source cloud's node until reexpressPatches is called.
ATTRIB_SUBMASK* Cloud::copyAttribute(const ATTRIB_SUBMASK& s)
{
    const int w[4] = {s.getWindowMinX(), s.getWindowMinY(), s.getWindow2(), s.getWindow3()};
    return newAttribute(s.getSubMaskName(), s.getXYZimName(), s.getRotation(), s.getTranslation(), w);
}

// Takes over the masks in patches and leaves that list empty. A mask becomes part of the cloud
// only when its image's node is found and its attribute can be made.
Cloud::Cloud(List<SubMask>& patches, RotVkNode* node, ThreeDEntity* parent, int position, const char* cloudName)
{
    startCommon(node, parent, position);
    pointsAvailable = true;
    makeGroupNode(cloudName);
    placeInTree();
    const ModelDocument* document = hostDocument(hostNode);
    std::vector<SubMask*> masks;
    forEachElement(patches, [&](SubMask& m) { masks.push_back(&m); });
    // The list lets go of the masks first: from here on each is the cloud's
    // or is deleted.
    patches.removeAll();
    // With patches of 100 and 50 cells of which the second finds no image, pointCount ends at 150
    // although one patch is kept; recountPoints would later give 100.
    for (SubMask* mask : masks) {
        // Counted before the image is looked for: a dropped patch still counts.
        pointCount += mask->setCellCount;
        mask->setName("unsaved");
        const std::string imageName = mask->getOwnerName();
        int w[4];
        mask->getOwnerWindow(w[0], w[1], w[2], w[3]);
        const ImageCore* owner = mask->getGridOwner() ? static_cast<const ImageCore*>(mask->getGridOwner())
                                                      : static_cast<const ImageCore*>(mask->getScanOwner());
        RotVkNode* imageNode = documentFindScanNode(document, imageName.c_str(), w, owner);
        if (imageNode == nullptr) {
            char text[512];
            std::snprintf(text, sizeof text, "No node holding the image %s!!!", imageName.c_str());
            entityMessage(text, 0);
            mask->leaveOwner();
            delete mask;
            continue;
        }
        SPAvector r, t;
        // The stored transform leads from the image's node to the cloud's node, so it is worked
        // out only when the two differ.
        if (imageNode != hostNode)
            splitTransform(frameChange(imageNode, hostNode), r, t);
        ATTRIB_SUBMASK* attribute = newAttribute(mask->getName(), imageName.c_str(), r, t, w);
        if (attribute == nullptr) {
            delete mask;
            continue;
        }
        // The masks follow the cloud's activation, which its creator sets.
        mask->setActive(false);
        subClouds.addTail(new SubCloud(attribute, mask));
    }
}

// Does not put the cloud into any list, unlike the constructor from patches: copy() adds the
// members it makes itself, and the outermost copy is left to the caller.
Cloud::Cloud(const List<SubCloud>& source, RotVkNode* node, ThreeDEntity* parent, int position,
             const char* cloudName)
{
    startCommon(node, parent, position);
    makeGroupNode(cloudName);
    forEachElement(source, [&](SubCloud& s) {
        const SubMask* mask = s.getSubMask();
        if (mask)
            pointCount += mask->setCellCount;
        ATTRIB_SUBMASK* attribute = s.getAttribute() ? copyAttribute(*s.getAttribute()) : nullptr;
        if (attribute)
            subClouds.addTail(new SubCloud(attribute, inactiveCopy(mask)));
    });
    pointsAvailable = pointCount > 0;
}

// Wraps a group node that exists already, so none is made and the cloud is not put into a list.
// The patches get their attributes but no masks, and pointCount is not raised here.
Cloud::Cloud(GroupNode* groupNode, RotVkNode* node) : groupEntity(groupNode)
{
    startCommon(node, nullptr, 1);
    if (groupEntity == nullptr)
        return;
    // Written only when it differs: an undo or redo that brings the group
    // node back must leave no kernel change of its own behind.
    if (groupEntity->getParent() != acisNodeOf(node))
        runSolidApi([&](outcome&) { groupEntity->setParent(acisNodeOf(node)); });
    if (node && groupEntity->getParentEntity())
        parentEntity = hostFindObjectForEntity(node, groupEntity->getParentEntity());
    // Replaces the position 1 given to startCommon above with the one the group node stores.
    positionInList = groupEntity->getPositionInList();
    // A cloud stored clipped was clipped out of the scans before they were stored.
    pointsClipped = isDisabled();
    // A null start gives the first patch attribute; passing the last one found gives the next,
    // until none is left.
    for (ATTRIB_SUBMASK* a = findSubMaskAttrib(groupEntity, nullptr); a; a = findSubMaskAttrib(groupEntity, a))
        subClouds.addTail(new SubCloud(a, nullptr));
    // A cloud stored clipped comes back clipped and inactive: the mark is
    // in its group node already.
}

// Makes a second cloud beside the source, under the same node and parent, and lists it at once.
// The base part is built afresh, so the source's selection and members are not carried over.
Cloud::Cloud(const Cloud& source) : ThreeDEntity()
{
    startCommon(source.hostNode, source.getParentEntity(), source.positionInList);
    pointsAvailable = true;
    makeGroupNode(source.getName());
    placeInTree();
    forEachElement(source.subClouds, [&](SubCloud& s) {
        SubMask* copied = nullptr;
        if (const SubMask* mask = s.getSubMask()) {
            copied = inactiveCopy(mask);
            copied->setName("unsaved");
            pointCount += copied->setCellCount;
        }
        ATTRIB_SUBMASK* attribute = s.getAttribute() ? copyAttribute(*s.getAttribute()) : nullptr;
        if (attribute)
            subClouds.addTail(new SubCloud(attribute, copied));
        else
            delete copied;
    });
    // Comes last because setPickPolygon writes the outline into the masks, which must be in
    // subClouds by then.
    copyPickPolygon(source);
}

// The empty patch list leaves pointCount at 0 and so pointsAvailable false, which createTreeItem
// uses to pick the icon.
Cloud::Cloud(RotVkNode* node, ThreeDEntity* parent, const char* cloudName)
    : Cloud(List<SubCloud>(), node, parent, 1, cloudName)
{
}

Cloud::~Cloud()
{
    // Deselecting comes first, while the masks still exist: it switches them off and tells the
    // document that this cloud is no longer active.
    if (selected)
        setSelected(false);
    deleteTreeItem();
    children.freeNodes(1);
    subClouds.freeNodes(1);
    // Deleted after the patches, which point to attributes on this group node. Skipped when
    // releaseGroupEntity has already let go of it.
    if (groupEntity)
        reported(api_del_entity(groupEntity), __LINE__);
    groupEntity = nullptr;
    if (pickPolygon)
        pickPolygon->clearPoints();
}

// Gives up the group node without deleting it. The patches forget their attributes too, since
// those belong to that node, and the destructor then leaves the kernel alone.
void Cloud::releaseGroupEntity()
{
    groupEntity = nullptr;
    forEachElement(subClouds, [](SubCloud& s) { s.forgetAttribute(); });
}

// ---- the entity's operations -----------------------------------------------------------

void Cloud::adjustMenuPopulationFlags(unsigned char* flags)
{
    // An enabled cloud leaves the flags as they came; otherwise flags must have room for
    // menuEntryCount bytes, as all of them are written.
    if (flags != nullptr && !isEnabled())
        std::fill(flags, flags + menuEntryCount, static_cast<unsigned char>(1));
}

// The null test matters for a cloud without a group node, which would otherwise match a null
// entity.
ThreeDEntity* Cloud::findByAcisEntity(const ENTITY* entity)
{
    return (entity && entity == groupEntity) ? this : nullptr;
}

ENTITY* Cloud::getAcisEntity() { return groupEntity; }

// A refused parent leaves everything as it was. Otherwise the cloud changes lists, and the
// kernel's group node is told the new parent, together with the new node when that changes as
// well.
void Cloud::reparent(RotVkNode* node, ThreeDEntity* parent, ThreeDEntity*)
{
    if (!isAcceptableNewParentOf(this, parent))
        return;
    ENTITY* pe = parent ? parent->getAcisEntity() : nullptr;
    removeFromHolder(this);
    parentEntity = parent;
    if (node == hostNode) {
        placeInTree();
        if (groupEntity)
            reported(api_group_node_set_parent_entity(pe, groupEntity), __LINE__);
        return;
    }
    // Must still see the old host node, from which it works out the change of frame for the
    // patches. It also sets the node in the kernel; the call below then sets node and parent
    // together.
    setHostNode(node);
    placeInTree();
    if (groupEntity)
        reported(api_group_node_set_parents(acisNodeOf(node), pe, groupEntity), __LINE__);
    // The members stay in this cloud's list and only follow to the new node; a member that is a
    // cloud re-expresses its own patches through attachToNode.
    for (ThreeDEntity* member : listElements(children))
        sumOverBranch(member, [node](ThreeDEntity* e) { return e->attachToNode(node, nullptr); });
}

int Cloud::createTreeItem(RotVkNode* node)
{
    const int made = idItemCommon(node);
    if (made == 1 && !pointsAvailable)
        setEntityItemIcon(treeItem, isEnabled(), false, false, false, false, false, GcPIPEWORK);
    return made;
}

// Changes the node but neither the parent nor the list, for members that move along with their
// parent. The 0 adds nothing to a sum over the branch.
int Cloud::attachToNode(RotVkNode* node, const SPAtransf*)
{
    setHostNode(node);
    return 0;
}

// Runs every test before answering, so that one pass logs all the problems found. Answers 0 when
// there are none, otherwise marks the cloud and answers 1.
int Cloud::checkBody(RotVkNode* node)
{
    bool failed = findGroupNodeProblems(groupEntity, sourcePath);
    if (node != hostNode) {
        runLog << "Warning:  Cloud does not have correct RotVkNode parent" << std::endl;
        failed = true;
    }
    if (parentEntity && groupEntity && parentEntity->getAcisEntity() != groupEntity->getParentEntity()) {
        runLog << "Warning: parent Entity of Cloud is not the "
               << "same as acis structure" << std::endl;
        failed = true;
    }
    if (parentEntity && groupEntity && node && hostNode &&
        (groupEntity->getParent() != acisNodeOf(node) || groupEntity->getParent() != acisNodeOf(hostNode))) {
        runLog << "Warning: AcisNode of Cloud is not the same "
               << "as RotVkNode parent" << std::endl;
        failed = true;
    }
    if (!failed)
        return 0;
    markFailedGroupNodeEntity(*this, groupEntity, "parentEntity->getAcisEntity : ", "cloudEntity->getNodeParent() : ",
                              nullptr);
    return 1;
}

// A cloud below another cloud stays where it is. Answers 1 when the cloud ends up in the basket
// node, 0 otherwise.
int Cloud::moveToCloudBasket(int)
{
    if (parentEntity && parentEntity->getType() == ArCLOUD)
        return 0;
    RotVkNode* basket = documentCloudBasket(hostDocument(hostNode));
    if (basket == nullptr)
        return 0;
    deleteTreeItem();
    reparent(basket, nullptr, nullptr);
    // reparent gives no answer, so the host node shows whether the move was accepted.
    if (hostNode != basket)
        return 0;
    sumOverBranch(this, [basket](ThreeDEntity* e) { return e->createTreeItem(basket); });
    // Counted whether or not the Modelling Control shows tree items.
    return 1;
}

// A cloud whose parent has a body counts as used and is left there.
int Cloud::moveUnusedToCloudBasket(int value)
{
    if (parentEntity && parentEntity->getBody() != nullptr)
        return 0;
    return moveToCloudBasket(value);
}

void Cloud::setName(const char* text)
{
    if (text && groupEntity)
        runSolidApi([&](outcome&) { api_group_node_set_name(text, groupEntity); });
}

const char* Cloud::getName() const { return groupEntity ? groupEntity->getGroupName() : ""; }

// A null node means the cloud's own. The copy starts with the source's patch transforms, and deep
// also copies the members, at all depths, with the new cloud as their parent.
ThreeDEntity* Cloud::copy(RotVkNode* node, ThreeDEntity* parent, int deep)
{
    RotVkNode* target = node ? node : hostNode;
    auto* c = new Cloud(subClouds, target, parent, positionInList, getName());
    // The patch transforms lead from each scan's node to the cloud's node:
    // a copy under another node needs them in that node's frame.
    if (target != hostNode)
        c->reexpressPatches(frameChange(hostNode, target));
    c->shown = shown;
    c->problem = problem;
    if (deep)
        for (ThreeDEntity* member : listElements(children))
            if (ThreeDEntity* m = member->copy(target, c, 1))
                c->children.addTail(m);
    return c;
}

// ---- selection, pick outline and points --------------------------------------------------

void Cloud::refreshTreeItem()
{
    if (treeItem == nullptr)
        return;
    // A cloud with a problem shows as checked even when it is not selected.
    const bool check = problem ? true : selected;
    setEntityItemIcon(treeItem, isEnabled(), check, problem != 0, false, false, false, GcPIPEWORK);
    setItemCheckedQuietly(treeItem, check);
}

// Takes ownership of the outline. Masks receive its points with the viewer position as the last
// entry, so an outline of 4 points is passed on as 5 vectors.
void Cloud::setPickPolygon(SelectionOutline* outline)
{
    pickPolygon.reset(outline);
    if (!pickPolygon)
        return;
    std::vector<Vector> polygon = pickPolygon->points;
    polygon.push_back(pickPolygon->viewerPosition);
    forEachElement(subClouds, [&](SubCloud& s) {
        if (SubMask* m = s.getSubMask())
            m->setOutline(polygon.data(), static_cast<int>(polygon.size()));
    });
}

// The outline is duplicated because each cloud owns its own; sharing the pointer would free it
// twice.
void Cloud::copyPickPolygon(const Cloud& source)
{
    if (pickPolygon)
        pickPolygon->clearPoints();
    pickPolygon.reset();
    if (source.pickPolygon)
        setPickPolygon(new SelectionOutline(*source.pickPolygon));
}

// Keeps the flag, the masks' activity and the document's list of active clouds in step; setting
// selected alone would leave the point walks working on the wrong masks.
void Cloud::setSelected(bool on)
{
    selected = on;
    forEachElement(subClouds, [on](SubCloud& s) {
        if (SubMask* m = s.getSubMask())
            m->setActive(on);
    });
    documentSetActiveCloud(hostDocument(hostNode), this, on);
    refreshTreeItem();
}

// Counts only the masks the cloud holds now, so the total can fall below the one its constructor
// reached.
void Cloud::recountPoints()
{
    pointCount = 0;
    forEachElement(subClouds, [this](SubCloud& s) {
        if (const SubMask* m = s.getSubMask())
            pointCount += m->setCellCount;
    });
}

// A missing group node or missing attribute counts as enabled. This is the stored mark only;
// whether the points are really clipped is in pointsClipped.
bool Cloud::isDisabled() const
{
    const ATTRIB_FT* ft = groupEntity ? findFeaturesAttrib(groupEntity) : nullptr;
    return ft != nullptr && !ft->isEnabled();
}

void Cloud::enable()
{
    if (groupEntity == nullptr)
        return;
    // No attribute is made when there is none, since its absence already means enabled.
    if (ATTRIB_FT* ft = findFeaturesAttrib(groupEntity))
        runSolidApi([&](outcome&) { ft->setEnabled(); });
    refreshTreeItem();
}

// Deselects even without a group node. The attribute that carries the mark is made the first time
// it is needed; the points themselves are not touched here.
void Cloud::disable()
{
    setSelected(false);
    if (groupEntity == nullptr)
        return;
    runSolidApi([&](outcome&) {
        ATTRIB_FT* ft = findFeaturesAttrib(groupEntity);
        if (ft == nullptr)
            ft = ACIS_NEW ATTRIB_FT(groupEntity, 0, nullptr);
        ft->setDisabled();
    });
}

void Cloud::redrawHostScanView()
{
    hostRefreshScanView(hostNode);
}

namespace {

// The walk over the loaded grids takes every active mask: while one cloud's
// points are clipped or retrieved, the masks of the other active clouds
// stand aside, so that their points stay as they are.
int walkOwnPoints(ModelDocument* document, const Cloud* self, void (XYZim::*operation)(int))
{
    if (document == nullptr)
        return 0;
    std::vector<SubMask*> aside;
    for (Cloud* other : documentActiveClouds(document))
        if (other != self)
            forEachElement(other->getSubClouds(), [&aside](SubCloud& s) {
                // Only masks that are active now are set aside, so that switching them back on
                // afterwards cannot activate one that was off before.
                if (SubMask* m = s.getSubMask(); m && m->isActive()) {
                    m->setActive(false);
                    aside.push_back(m);
                }
            });
    const int processed = documentForEachLoadedScan(document, operation, false);
    for (SubMask* m : aside)
        m->setActive(true);
    return processed;
}

}  // namespace

// Works in two halves: the walk over the loaded grids, which needs this cloud's masks active, and
// then each mask's own points. invert reaches only the second half. The disabled mark is not
// changed.
void Cloud::clipPoints(bool invert)
{
    walkOwnPoints(hostDocument(hostNode), this, clearScanMaskPixel);
    forEachElement(subClouds, [invert](SubCloud& s) {
        if (SubMask* m = s.getSubMask())
            m->deletePoints(invert);
    });
    redrawHostScanView();
    pointsClipped = true;
}

// Acts only when mark and points disagree: disabled but not clipped clips them, enabled but still
// clipped retrieves them. With both in agreement nothing is walked or redrawn.
void Cloud::followClippedMark(bool invert)
{
    if (isDisabled() == pointsClipped)
        return;
    const bool wasSelected = selected;
    // Selecting activates the cloud's masks, without which the walk would pass them by; the
    // earlier selection is put back at the end.
    setSelected(true);
    if (pointsClipped)
        retrievePoints();
    else
        clipPoints(invert);
    setSelected(wasSelected);
}

void Cloud::retrievePoints()
{
    // Loaded grids take their points back in the walk; the patches of scan
    // images take theirs whether or not a grid was walked.
    walkOwnPoints(hostDocument(hostNode), this, setScanMaskPixel);
    forEachElement(subClouds, [](SubCloud& s) {
        if (SubMask* m = s.getSubMask())
            m->restorePoints();
    });
    redrawHostScanView();
    pointsClipped = false;
}

// showOnView is handed on as the invert argument of clipPoints. A document with a single scan gets
// a repaint on top of the refreshed scan view.
void Cloud::applySubMasks(bool showOnView)
{
    clipPoints(showOnView);
    if (documentIsSingleScan(hostDocument(hostNode)))
        hostRepaint(hostNode);
}

void Cloud::removeSubMasks()
{
    retrievePoints();
    if (documentIsSingleScan(hostDocument(hostNode)))
        hostRepaint(hostNode);
}

// ---- moving -----------------------------------------------------------------------------

void Cloud::reexpressPatches(const Matrix& change)
{
    // The change goes on the left because it applies after the patch's own transform. Without
    // rotations, a patch translation of 10 along x and a change of 3 give 13. Patches without an
    // attribute have nothing to rewrite.
    forEachElement(subClouds, [&](SubCloud& s) {
        ATTRIB_SUBMASK* a = s.getAttribute();
        if (a == nullptr)
            return;
        SPAvector r, t;
        splitTransform(change * patchTransform(*a), r, t);
        reported(api_submask_set_rotation(r, a), __LINE__);
        reported(api_submask_set_translation(t, a), __LINE__);
    });
}

int Cloud::setHostNode(RotVkNode* node)
{
    if (node == hostNode)
        return 0;
    // Must come before hostNode is overwritten, as the change of frame is measured from the old
    // node. The early return above keeps an unchanged node from causing kernel writes.
    reexpressPatches(frameChange(hostNode, node));
    hostNode = node;
    if (groupEntity)
        reported(api_group_node_set_parent(acisNodeOf(node), groupEntity), __LINE__);
    return 0;
}

// Brings the object back in line with its group node after a history step. hostNode is assigned
// directly rather than through setHostNode, so the group node's parent and the patch transforms
// are only read or left alone, never written.
void Cloud::relinkAfterHistoryChange(const GroupNode* previous, const GroupNode* current, RotVkNode* node)
{
    if (current == nullptr || node == nullptr)
        return;
    ENTITY* now = current->getParentEntity();
    ENTITY* before = previous ? previous->getParentEntity() : nullptr;
    // Several changes of one state may name the cloud: it moves once, to
    // where the group node says, from wherever it is now.
    if (now == (parentEntity ? parentEntity->getAcisEntity() : nullptr) && node == hostNode)
        return;
    if (before != nullptr && before == now && node == hostNode)
        return;
    deleteTreeItem();
    // A parent entity with no matching object, or one that is not acceptable, leaves the cloud
    // without a parent, and placeInTree then lists it directly under the node.
    ThreeDEntity* newParent = now ? hostFindObjectForEntity(node, now) : nullptr;
    if (!isAcceptableNewParentOf(this, newParent))
        newParent = nullptr;
    if (before != nullptr && hostFindObjectForEntity(hostNode, before) == nullptr)
        std::cout << "Error" << std::endl;
    removeFromHolder(this);
    parentEntity = newParent;
    hostNode = node;
    placeInTree();
    // The whole branch follows: each member takes the new node before its tree item is rebuilt
    // there.
    sumOverBranch(this, [node](ThreeDEntity* e) {
        e->assignHostNode(node);
        return e->rebuildTreeItem(node);
    });
}

void Cloud::thin(float spacing) { thinCloud(this, spacing); }
