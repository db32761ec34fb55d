#pragma once
// A point cloud picked from scans (fit type 22): it stands in the kernel
// model as a GroupNode of behaviour GbCLOUD that it owns.

#include "modeller/entities/ThreeDEntity.h"

class GroupNode;

class Cloud : public ThreeDEntity {
public:
    // A new cloud under node (and parent, or none).
    Cloud(RotVkNode* node, ThreeDEntity* parent, const char* name);
    // The cloud of a stored group node (tree rebuild, undo and redo).
    Cloud(GroupNode* groupNode, RotVkNode* node);
    ~Cloud() override;

    int getPopUpMenuCode() override { return 33; }
    int transformGeometry(const Vector&, const Vector&) override { return 0; }
    ThreeDEntity* findByAcisEntity(const ENTITY* entity) override;
    ENTITY* getAcisEntity() override;
    // Moves the cloud out of its present list into the new parent's members
    // (or the node's objects), with its group node's links to match.
    void reparent(RotVkNode* node, ThreeDEntity* parent, ThreeDEntity* entity) override;
    int createTreeItem(RotVkNode* node) override { return idItemCommon(node); }
    void addToFrom3D() override {}
    int attachToNode(RotVkNode* node, const SPAtransf* transform) override;
    int checkBody(RotVkNode*) override { return 0; }
    void setName(const char* text) override;
    const char* getName() const override;
    int getType() const override { return ArCLOUD; }
    std::string getKeyword() const override { return "CLOUD"; }
    bool isEnabled() const override { return true; }
    bool isSelected() const override { return selected; }
    BODY* getBody() override { return nullptr; }
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int value) override;
    int moveToCloudBasket(int value) override;
    int moveUnusedToCloudBasket(int value) override;

    void setSelected(bool on) { selected = on; }
    GroupNode* getGroupEntity() const { return groupEntity; }
    // Forgets the group node without touching the kernel (the history took it away).
    void releaseGroupEntity() { groupEntity = nullptr; }

private:
    GroupNode* groupEntity = nullptr;
    bool selected = false;
};
