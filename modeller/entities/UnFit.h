#pragma once
// Stands in the model tree for an object of a fit type that has not been
// fitted yet: it holds the clouds of the fit as members until the fitted
// object takes its place. Its persistent form is one GroupNode of behaviour
// GbUNFIT that it owns.

#include "ThreeDEntity.h"

class GroupNode;

class UnFit : public ThreeDEntity {
public:
    UnFit(RotVkNode* node, ThreeDEntity* parentEntity, int listPosition, int type, const char* name);
    UnFit(GroupNode* groupNode, RotVkNode* node);
    ~UnFit() override;

    int getPopUpMenuCode() override;
    void adjustMenuPopulationFlags(unsigned char* flags) override;
    int transformGeometry(const Vector& rotation, const Vector& translation) override;
    ThreeDEntity* findByAcisEntity(const ENTITY* entity) override;
    ENTITY* getAcisEntity() override;
    void reparent(RotVkNode* node, ThreeDEntity* parent, ThreeDEntity* entity) override;
    int createTreeItem(RotVkNode* node) override;
    void addToFrom3D() override;
    int attachToNode(RotVkNode* node, const SPAtransf* transform) override;
    int checkBody(RotVkNode* node) override;
    void setName(const char* text) override;
    const char* getName() const override;
    void setType(int fitType) override;
    int getType() const override;
    void enable() override;
    void disable() override;
    bool isEnabled() const override;
    int applyEnableTable(const int* flagsByFitType) override;
    void clearParameter(int i) override;
    void clearParameters() override;
    void setVectorParameter(int i, const Vector& v) override;
    void setParameter(int i, double value) override;
    double getParameter(int i) const override;
    bool hasParameter(int i) const override;
    bool hasColour() const override;
    bool getColour(RGBColour& out) const override;
    void setColourRecursive(const RGBColour& colour) override;
    int setColourVisitor(const RGBColour& colour) override;
    void setColour(const RGBColour& colour) override;
    void clearColourRecursive() override;
    void clearColour() override;
    BODY* getBody() override;
    void setHighlightedRecursive(int flag) override;
    int setHighlighted(int flag) override;
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int withMembers) override;

    virtual int relinkToNode(GroupNode* otherState, RotVkNode* node);  // 128
    virtual int reservedGroupQuery();                                  // 129

    GroupNode* getGroupEntity() const { return groupEntity; }
    // Forgets the group node without touching the kernel (the history took it away).
    void releaseGroupEntity() { groupEntity = nullptr; }
    int getListPosition() const { return listPosition; }

private:
    GroupNode* groupEntity = nullptr;
    int listPosition = 0;
};
