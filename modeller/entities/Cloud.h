#pragma once
// A point cloud picked from scans (fit type 22), the input of every fit. The
// points are never copied: a cloud is a list of patches, each a sub-mask
// over one scan image or point grid. In the kernel model the cloud is a
// GroupNode of behaviour GbCLOUD that it owns, carrying one ATTRIB_SUBMASK
// per patch (the mask's and image's names, the transform from the scan's
// node to the cloud's node, the grid's window); the mask bits themselves
// live only in memory, so a cloud read from a model file offers no points.

#include "modeller/entities/ThreeDEntity.h"

#include <memory>

class ATTRIB_SUBMASK;
class GroupNode;
class Matrix;
class ModelDocument;
class SPAvector;
class SubMask;
struct SelectionOutline;

// One patch of a cloud: its sub-mask (none when the mask is not in memory,
// or its image took it away) and its attribute on the cloud's group node.
class SubCloud : public MyNode<SubCloud> {
public:
    // Takes the mask (may be null); the attribute stays the kernel's.
    SubCloud(ATTRIB_SUBMASK* attribute, SubMask* mask);
    SubCloud(const SubCloud&) = delete;
    SubCloud& operator=(const SubCloud&) = delete;
    ~SubCloud() override;
    void print() override {}

    SubMask* getSubMask() const;
    ATTRIB_SUBMASK* getAttribute() const { return attribute; }
    void forgetAttribute() { attribute = nullptr; }

private:
    // Deleting a mask takes it out of this list too, so an image that
    // deletes its masks leaves the patch without one.
    List<SubMask> masks;
    ATTRIB_SUBMASK* attribute = nullptr;
};

class Cloud : public ThreeDEntity {
public:
    // A picked cloud: one patch per mask of the list (which is emptied; the
    // masks become the cloud's), placed under parent or in the node's
    // objects. A mask whose image no scan node of the window holds is
    // reported and deleted, its points still counted.
    Cloud(List<SubMask>& patches, RotVkNode* node, ThreeDEntity* parent, int positionInList, const char* name);
    // A copy of the patches (masks copied, attributes unchanged), not placed.
    Cloud(const List<SubCloud>& source, RotVkNode* node, ThreeDEntity* parent, int positionInList, const char* name);
    // The cloud of a stored group node (tree rebuild, undo and redo), not
    // placed; its patches have no masks.
    Cloud(GroupNode* groupNode, RotVkNode* node);
    // A copy of the cloud with copies of its masks, placed beside it (thinning).
    explicit Cloud(const Cloud& source);
    // An empty cloud under the node, which the caller places.
    Cloud(RotVkNode* node, ThreeDEntity* parent, const char* name);
    ~Cloud() override;

    int getPopUpMenuCode() override { return 33; }
    // A cloud without points offers no menu entry.
    void adjustMenuPopulationFlags(unsigned char* flags) override;
    int transformGeometry(const Vector&, const Vector&) override { return 0; }
    ThreeDEntity* findByAcisEntity(const ENTITY* entity) override;
    ENTITY* getAcisEntity() override;
    // Moves the cloud out of its present list into the new parent's members
    // (or the node's objects), with its group node's links to match.
    void reparent(RotVkNode* node, ThreeDEntity* parent, ThreeDEntity* entity) override;
    int createTreeItem(RotVkNode* node) override;
    void addToFrom3D() override {}
    int attachToNode(RotVkNode* node, const SPAtransf* transform) override;
    // The structure check before saving; findings go to the run log.
    int checkBody(RotVkNode* node) override;
    int moveUnusedToCloudBasket(int value) override;
    int moveToCloudBasket(int value) override;
    void setName(const char* text) override;
    const char* getName() const override;
    int getType() const override { return ArCLOUD; }
    std::string getKeyword() const override { return "CLOUD"; }
    // Clears the clipped mark (the disabled bit of the group node's
    // features attribute) and refreshes the tree item.
    void enable() override;
    // Deselects the cloud and sets the clipped mark.
    void disable() override;
    // Whether the masks are in memory, so that the cloud can give points.
    bool isEnabled() const override { return pointsAvailable; }
    bool isSelected() const override { return selected; }
    BODY* getBody() override { return nullptr; }
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int deep) override;

    const List<SubCloud>& getSubClouds() const { return subClouds; }
    int getPositionInList() const { return positionInList; }
    int getPointCount() const { return pointCount; }
    // The outline the cloud was picked with (the cloud takes it); its
    // points, then the viewer position, become every mask's polygon.
    void setPickPolygon(SelectionOutline* outline);
    void copyPickPolygon(const Cloud& source);
    const SelectionOutline* getPickPolygon() const { return pickPolygon.get(); }

    // Activates or deactivates the cloud: its masks' flags, the window's
    // list of active clouds and the tree item's check mark follow.
    void setSelected(bool on);
    bool getSelected() const { return selected; }
    // The point count from the masks' set cells.
    void recountPoints();
    // The clipped mark.
    bool isDisabled() const;

    // Takes the cloud's points out of the scans' display masks (the cloud
    // is active) and puts them back; invert: whether the deletion mask is
    // shown on views.
    void clipPoints(bool invert);
    void retrievePoints();
    // After undo or redo rolled the clipped mark: the cloud's points are
    // clipped out of the scans or given back to match it (invert as for
    // clipPoints); its activation stays as it was.
    void followClippedMark(bool invert);
    // The same, then a single-scan window shows its image again.
    void applySubMasks(bool showOnView);
    void removeSubMasks();

    // Moves the cloud to another node, re-expressing every patch's
    // transform in the new node's frame; 0.
    int setHostNode(RotVkNode* node);
    // After undo or redo changed the group node (previous and current
    // states): the cloud follows the group node's parent entity to node.
    void relinkAfterHistoryChange(const GroupNode* previous, const GroupNode* current, RotVkNode* node);
    // A copy thinned to one point per cube of the spacing (metres).
    void thin(float spacing);

    GroupNode* getGroupEntity() const { return groupEntity; }
    // Forgets the group node and its attributes without touching the kernel
    // (the history took them away).
    void releaseGroupEntity();

private:
    void startCommon(RotVkNode* node, ThreeDEntity* parent, int position);
    void makeGroupNode(const char* name);
    void placeInTree();
    // A new attribute on the group node (null when the kernel refused), with
    // the given fields or those of source.
    ATTRIB_SUBMASK* newAttribute(const char* maskName, const char* imageName, const SPAvector& rotation,
                                 const SPAvector& translation, const int window[4]);
    ATTRIB_SUBMASK* copyAttribute(const ATTRIB_SUBMASK& source);
    // Puts every patch transform through the change of node frame.
    void reexpressPatches(const Matrix& change);
    void refreshTreeItem();
    void redrawHostScanView();

    GroupNode* groupEntity = nullptr;
    List<SubCloud> subClouds;
    std::unique_ptr<SelectionOutline> pickPolygon;
    int positionInList = 1;
    int pointCount = 0;
    bool pointsAvailable = false;
    bool selected = false;
    // Whether the points are out of the scans: the clipped mark is kernel
    // data, which undo and redo roll, the scans' masks are not.
    bool pointsClipped = false;
};

// The 4 x 4 transform of a patch from the frame of its scan's node to that
// of the cloud's node.
Matrix patchTransform(const ATTRIB_SUBMASK& attribute);

// Makes a thinned copy of a cloud (nothing for another entity): one point
// kept per occupied cell of a grid of cubes of the spacing, the copy named
// after the cloud with "_thinned" appended and made active instead of it.
void thinCloud(ThreeDEntity* entity, float spacing);

// Writes the points of the cloud's patches, in the frame of its node, into
// out (room for capacity points; the cloud's point count is enough): the
// patches whose scans the model holds, in patch order. Answers how many
// were written.
int gatherCloudPoints(const ModelDocument* document, const Cloud& cloud, Vector* out, int capacity);
