#pragma once
// A group of modelled objects and groups of one node under one name,
// placement, colour and set of plant attributes. Its persistent form is one
// GroupNode that it owns; members point to it (an object's node pointer, a
// member group's GroupNode parent entity).

#include "ThreeDEntity.h"

class GroupNode;

class GenericGroupObjectL : public ThreeDEntity {
public:
    // The view library draws its members in its frame.
    friend void drawGroupMembers(GenericGroupObjectL&);

    // A new group; in no list until the caller appends it.
    GenericGroupObjectL(RotVkNode* node, ThreeDEntity* parentEntity, int listPosition, int type, const char* name,
                        int behaviour);
    // The group of a stored group node (tree rebuild, undo and redo).
    GenericGroupObjectL(GroupNode* groupNode, RotVkNode* node);
    ~GenericGroupObjectL() override;

    int getPopUpMenuCode() override;
    void adjustMenuPopulationFlags(unsigned char* flags) override;
    void centreInView() override;
    int drawSelf() override;
    void draw() override;
    int transformGeometry(const Vector& rotation, const Vector& translation) override;
    bool hasName(const char* text) const override;
    ThreeDEntity* findByAcisEntity(const ENTITY* entity) override;
    SPAtransf getTransform() override;
    int getMatrix(double out[16]) override;
    ENTITY* getAcisEntity() override;
    void reparent(RotVkNode* node, ThreeDEntity* parent, ThreeDEntity* entity) override;
    int createTreeItem(RotVkNode* node) override;
    void addToFrom3D() override;
    int attachToNode(RotVkNode* node, const SPAtransf* transform) override;
    int checkBody(RotVkNode* node) override;
    char* checkBranchConnectivity() override;
    bool dumpConsistency(RotVkNode* node, ENTITY* parentEntity, int depth) override;
    void updateOpenConnectionStatus() override;
    void updateOpenBranchStatus() override;
    void walkMemberConnections() override;
    void setName(const char* text) override;
    void setAttributeMap(const AttributeMap& map) override;
    AttributeMap getAttributeMap() override;
    const char* getName() const override;
    void setType(int fitType) override;
    int getType() const override;
    int getGroupCategory() override;
    std::string getKeyword() const override;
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
    void rotateTranslate(const Vector& rotation, const Vector& translation) override;
    void reapplyTransform() override;
    void setHighlightedRecursive(int flag) override;
    bool slideAlongRun(int value) override;
    bool clearConstraints() override;
    int setHighlighted(int flag) override;
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int withMembers) override;
    void adoptUnknownObjects() override;
    Vector getCentre(Vector& out, const SPAtransf* transform) override;
    bool isCollection() const override;
    int getBoundingBox(Vector& max, Vector& min, int flag) override;
    bool getGroupMatrix(double out[16], bool rotationOnly) override;
    std::string getAttribute(const std::string& key) override;
    int getCsvPrintout(int show) override;
    bool getProperties(AttributeMap& map, std::string& name, std::string& description) override;
    double getInsulationThickness() override;
    double getGasketThickness() override;
    void initialiseAttributes() override;
    void propagateSpecification() override;
    int exportMacro() override;
    void writeMacroEnd() override;

    // ---- added after the entity interface --------------------------------------
    virtual int relinkToNode(GroupNode* otherState, RotVkNode* node);  // 128
    virtual int reservedGroupQuery();                                  // 129
    virtual int setHostNode(RotVkNode* node);                          // 130

    GroupNode* getGroupEntity() const { return groupEntity; }
    // Forgets the group node without touching the kernel (the history took it away).
    void releaseGroupEntity() { groupEntity = nullptr; }
    int getListPosition() const { return listPosition; }
    void applyGroupTransform(const SPAtransf& t);
    // False when the kernel refused the move (the group keeps its place).
    bool reparentGroupInto(RotVkNode* node, ThreeDEntity* newParent);
    // The reason a drop onto target is refused; empty when it is accepted.
    std::string checkDropCompatibility(ThreeDEntity* target);
    void copyGroupState(GenericGroupObjectL* target);
    void copyMemberConnections(GenericGroupObjectL* copy);
    bool isPipework();
    // The cached matrix and has-transform flag from the group node.
    void refreshMatrixCache();

private:
    GroupNode* groupEntity = nullptr;
    int listPosition = 0;
};

// The pick loop of adding objects from the 3D window into target (a
// composite or pipe-flow group by its item's kind), until Escape.
void runPickLoop(ThreeDEntity* target);

// The first top-level group of the node named name; with after, the next one
// after it (null when after is not one of them).
GenericGroupObjectL* findGroupByName(RotVkNode* node, const char* name, ThreeDEntity* after);
// The body that carries an attribute (directly or through its face).
BODY* ownerBodyOfAttribute(const ENTITY* attribute);
