#pragma once
// The base of everything that hangs in the model tree below a node: modelled
// objects, groups, unfitted groups and clouds. It holds their place in the
// tree (host node, parent entity, members), name, fit type, cached placement,
// display state, connection-status bits, problem flag and Modelling Control
// item, and declares the operations through which the window, the Modelling
// Control, the menus, the exports and the project reader reach any entity.
// The order of the virtual operations is part of the interface: subclasses
// keep it and append their own after the last.

#include "EntityTypes.h"

#include "core/List.h"
#include "core/Vector.h"
#include "kernel/SPAtransf.h"

#include <map>
#include <string>
#include <vector>

class ATTRIB_CONNECT;
class BODY;
class ENTITY;
class ENTITY_LIST;
class EntityListViewItem;
class RotVkNode;
class threeDrawClass_c;

using AttributeMap = std::map<std::string, std::string>;

class ThreeDEntity : public MyNode<ThreeDEntity> {
public:
    ThreeDEntity();
    ThreeDEntity(const ThreeDEntity&) = delete;
    ThreeDEntity& operator=(const ThreeDEntity&) = delete;

    // ---- the virtual operations, in their fixed order ------------------------
    ~ThreeDEntity() override;  // 1
    // The entity's address and, on the next line, its name, on standard output.
    void print() override;           // 2
    virtual int getPopUpMenuCode();  // 3
    // Marks (sets to 1) the menu entries, indexed by entry, to leave out.
    virtual void adjustMenuPopulationFlags(unsigned char* flags);                            // 4
    virtual void centreInView();                                                             // 5
    virtual bool setResolution(int resolution);                                              // 6
    virtual void writeMacroEnd();                                                            // 7
    virtual ThreeDEntity* setParentEntity(ThreeDEntity* parent);                             // 8
    virtual ThreeDEntity* getParentEntity() const;                                           // 9
    virtual void rebuildBody();                                                              // 10
    virtual void matchSearchTerms();                                                         // 11
    virtual int drawSelf();                                                                  // 12
    virtual void drawGeometry(int value);                                                    // 13
    virtual void draw();                                                                     // 14
    virtual EntityKind getEntityKind() const;                                                // 15
    virtual int collectSelected(int fitType, ThreeDEntity** array, int& count);              // 16
    virtual int transformGeometry(const Vector& rotation, const Vector& translation) = 0;    // 17
    virtual bool hasName(const char* text) const;                                            // 18
    virtual int deleteDisplayLists();                                                        // 19
    virtual int collectExportBody(ENTITY_LIST& list);                                        // 20
    virtual ThreeDEntity* findByAcisEntity(const ENTITY* entity) = 0;                        // 21
    virtual BODY* getExportBody();                                                           // 22
    virtual SPAtransf getTransform();                                                        // 23
    virtual int getMatrix(double out[16]);                                                   // 24
    virtual ENTITY* getAcisEntity() = 0;                                                     // 25
    virtual void reparent(RotVkNode* node, ThreeDEntity* parent, ThreeDEntity* entity) = 0;  // 26
    virtual int createTreeItem(RotVkNode* node) = 0;                                         // 27
    // An owned report text (delete[]), or null when there is nothing to say.
    virtual char* checkBranchConnectivity();                                    // 28
    virtual bool printConnections();                                            // 29
    virtual void addToFrom3D() = 0;                                             // 30
    virtual int attachToNode(RotVkNode* node, const SPAtransf* transform) = 0;  // 31
    virtual int checkBody(RotVkNode* node) = 0;                                 // 32
    virtual int moveUnusedToCloudBasket(int value);                             // 33
    virtual int moveToCloudBasket(int value);                                   // 34
    virtual void setName(const char* text) = 0;                                 // 35
    virtual void setAttributeMap(const AttributeMap& map);                      // 36
    virtual AttributeMap getAttributeMap();                                     // 37
    virtual const char* getName() const = 0;                                    // 38
    // The name without its leading ":", when it has one; otherwise null.
    virtual const char* getTag() const;                                                // 39
    virtual void setTag(const char* text);                                             // 40
    virtual void setType(int fitType);                                                 // 41
    virtual int getType() const;                                                       // 42
    virtual int getGroupCategory();                                                    // 43
    virtual std::string getKeyword() const;                                            // 44
    virtual std::string getLabel() const;                                              // 45
    virtual ThreeDEntity* matchAttribute(const char* key, const char* value);          // 46
    virtual void enable();                                                             // 47
    virtual void disable();                                                            // 48
    virtual bool isEnabled() const;                                                    // 49
    virtual bool isSelected() const;                                                   // 50
    virtual bool select();                                                             // 51
    virtual int deselect();                                                            // 52
    virtual int applyEnableTable(const int* flagsByFitType);                           // 53
    virtual void clearParameter(int i);                                                // 54
    virtual void clearParameters();                                                    // 55
    virtual void setVectorParameter(int i, const Vector& v);                           // 56
    virtual void setParameter(int i, double value);                                    // 57
    virtual double getParameter(int i) const;                                          // 58
    virtual bool hasParameter(int i) const;                                            // 59
    virtual bool hasColour() const;                                                    // 60
    virtual bool getColour(RGBColour& out) const;                                      // 61
    virtual void setColourRecursive(const RGBColour& colour);                          // 62
    virtual int setColourVisitor(const RGBColour& colour);                             // 63
    virtual void setColour(const RGBColour& colour);                                   // 64
    virtual void clearColourRecursive();                                               // 65
    virtual void clearColour();                                                        // 66
    virtual void reservedNoOp();                                                       // 67
    virtual BODY* getBody() = 0;                                                       // 68
    virtual void rotateTranslate(const Vector& rotation, const Vector& translation);   // 69
    virtual void applyTransform(const SPAtransf& transform);                           // 70
    virtual int relinkConnectors(BODY* formerBody);                                    // 71
    virtual int getInformation(int value);                                             // 72
    virtual int getCsvPrintout(int show);                                              // 73
    virtual void reapplyTransform();                                                   // 74
    virtual int updateMatrixCache();                                                   // 75
    virtual int addDefaultConnectors();                                                // 76
    virtual bool hasPlan();                                                            // 77
    virtual int getPoints(void* first, void* second);                                  // 78
    virtual void setHighlightedRecursive(int flag);                                    // 79
    virtual int setHighlighted(int flag);                                              // 80
    virtual int exportStep();                                                          // 81
    virtual bool hasStepProfile();                                                     // 82
    virtual ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int value) = 0;  // 83
    virtual int exportMacro();                                                         // 84
    virtual int collectForExport(void* list);                                          // 85
    virtual int reservedAnswerOne();                                                   // 86
    virtual void printNearestVertex();                                                 // 87
    virtual void visitVertices();                                                      // 88
    virtual void adoptUnknownObjects();                                                // 89
    virtual int reservedPairQuery(void* first, void* second);                          // 90
    virtual bool drawConnectors();                                                     // 91
    virtual void updateConnectorSizes();                                               // 92
    virtual void updateOpenConnectionStatus();                                         // 93
    virtual void updateOpenBranchStatus();                                             // 94
    virtual void updateAlignmentStatus();                                              // 95
    virtual bool hasOpenConnection() const;                                            // 96
    virtual bool hasForeignConnection() const;                                         // 97
    virtual bool hasOpenBranchConnection() const;                                      // 98
    virtual bool hasMisalignedConnection() const;                                      // 99
    // transform null: none given.
    virtual Vector getCentre(Vector& out, const SPAtransf* transform);  // 100
    // The owner bodies of the partners of every connected connector.
    virtual ENTITY_LIST& getConnectors(ENTITY_LIST& out);                                              // 101
    virtual std::vector<ThreeDEntity*> getConnectedObjects();                                          // 102
    virtual ATTRIB_CONNECT* findConnectorNear(const Vector& point);                                    // 103
    virtual void mateToConnector(ATTRIB_CONNECT* mine, ThreeDEntity* other, ATTRIB_CONNECT* theirs);   // 104
    virtual bool isConnectionValid(ATTRIB_CONNECT* connector);                                         // 105
    virtual bool refreshConnectionStatus();                                                            // 106
    virtual void disconnectAll();                                                                      // 107
    virtual void refreshTreeStatus();                                                                  // 108
    virtual Vector getOrientation(Vector& out, const SPAtransf& transform);                            // 109
    virtual bool getPlacement(Vector& centre, Vector& orientation, int value);                         // 110
    virtual bool sampleInteriorPoints(double spacing, std::vector<Vector>* points);                    // 111
    virtual bool samplePoints(double spacing, std::vector<Vector>* points);                            // 112
    virtual bool dumpConsistency(RotVkNode* node, ENTITY* parentEntity, int depth);                    // 113
    virtual bool isCollection() const;                                                                 // 114
    virtual bool applyManipulation(const Vector& axis, double amount, int mode, unsigned char reset);  // 115
    virtual int getBoundingBox(Vector& max, Vector& min, int flag);                                    // 116
    virtual bool slideAlongRun(int value);                                                             // 117
    virtual bool clearConstraints();                                                                   // 118
    virtual bool getGroupMatrix(double out[16], bool rotationOnly);                                    // 119
    virtual void reservedNotify();                                                                     // 120
    virtual std::string getAttribute(const std::string& key);                                          // 121
    virtual bool getProperties(AttributeMap& map, std::string& name, std::string& description);        // 122
    virtual double getInsulationThickness();                                                           // 123
    virtual double getGasketThickness();                                                               // 124
    virtual void initialiseAttributes();                                                               // 125
    virtual void walkMemberConnections();                                                              // 126
    virtual void propagateSpecification();                                                             // 127

    // ---- shared, not virtual -------------------------------------------------
    int idItemCommon(RotVkNode* node);
    int deleteTreeItem();
    int rebuildTreeItem(RotVkNode* node);
    EntityListViewItem* getTreeItem() const { return treeItem; }
    void clearTreeItemPointer() { treeItem = nullptr; }
    List<ThreeDEntity>& getChildren() { return children; }
    const List<ThreeDEntity>& getChildren() const { return children; }
    double* matrixData() { return matrix; }
    const double* matrixData() const { return matrix; }
    bool getHasTransform() const { return hasTransform != 0; }
    void setHasTransform(bool on) { hasTransform = on ? 1 : 0; }

    bool hasProblem() const { return problem != 0; }
    int hasProblemVisitor(int) const { return problem != 0 ? 1 : 0; }
    void clearProblem() { problem = 0; }
    void setProblem(bool on) { problem = on ? 1 : 0; }

    RotVkNode* getHostNode() const { return hostNode; }
    // Stores the host node only (no kernel work).
    void assignHostNode(RotVkNode* node) { hostNode = node; }
    threeDrawClass_c* getGraphParent() const;

    unsigned addDrawMarks(unsigned bits) { return drawMarks |= bits; }
    void clearDrawMarks() { drawMarks = 0; }
    void clearDrawMarksRecursive(unsigned bits);
    unsigned getDrawMarks() const { return drawMarks; }

    unsigned char getConnectionStatus() const { return connectionStatus; }
    void setConnectionStatusBits(unsigned char bits) { connectionStatus |= bits; }
    void clearConnectionStatusBits(unsigned char bits) { connectionStatus &= static_cast<unsigned char>(~bits); }
    void clearConnectionStatusRecursive();

    bool hasAncestor(const ThreeDEntity* entity) const;
    int isSameEntity(const ThreeDEntity* entity) const { return entity == this ? 1 : 0; }
    bool isInBranch(const ThreeDEntity* entity) const;
    bool hasSelectedAncestor() const;
    bool isActiveGroupOfCategory();
    // The object that owns a kernel body, through its node-pointer attribute.
    ThreeDEntity* findObjectOfBody(const ENTITY* body) const;
    void hiLiteIn3Draw(bool flag);
    void setCurrentEntity(bool clear);

    // Branch operations: the operation on this entity and every member below it.
    void showBranch();
    void hideBranch();
    void enableBranch();
    void disableBranch();
    void rebuildBranchBodies();
    void matchSearchTermsInBranch();
    int moveUnusedCloudsToBasket(int value);
    int moveCloudsToBasket(int value);
    int sumGetPoints(void* first, void* second);
    // Deletes the first child of that name, searching depth first.
    void deleteDescendantByName(const char* text);

    // The menu actions on this entity (the window's history state follows each).
    void deleteCallback();
    void colourCallback();
    bool changeDiameterCallback();
    void renameCallback();
    void changeTransformCallback();
    void informationCallback();
    void saveCallback();
    void readCallback();
    void activateGroupCallback(bool on);
    void showBranchCallback();
    void hideBranchCallback();
    void showOnlyBranchCallback();
    void enableBranchCallback();
    void disableBranchCallback();
    void activateCloudsCallback();
    void deactivateCloudsCallback();
    void loadCloudCallback();
    double findPipeRadius();
    bool setPipeRadiusRecursive(double radius);
    bool constrainedFitCallback();
    bool fitCallback();
    int clonePlaneCallback();
    void decimateCallback();
    void acceptMeshCallback();
    void readMeshCallback();
    void saveMeshCallback();
    void attachPlanCallback();
    void relocatePlanCallback();
    void detachPlanCallback();
    void clipCloudCallback();
    void retrieveCloudCallback();
    void pushCloudCallback();
    void pullCloudCallback();
    void thinCloudCallback();
    void ddpExportCallback();
    void quorbelExportCallback();
    void intelligentExportCallback();
    void visiPlanExportCallback();
    void scadExportCallback();
    // The export walk of the entity's branch, depth first, in the mode the
    // export switches select; the switches stay as they are.
    static int macroTraverse(ThreeDEntity* entity);

    // The program-wide plant attribute table. A group's piping class is kept
    // under the attribute name the plant-design writers read.
    static constexpr const char* pipingClassAttribute = "Specification";
    static std::string getPlantAttribute(const std::string& key);
    static void setPlantAttribute(const std::string& key, const std::string& value);
    static const AttributeMap& plantAttributes();
    static void clearPlantAttributes();

    // Display state.
    const float* getDisplayColour() const { return colour; }
    void setDisplayColour(float r, float g, float b, float a)
    {
        colour[0] = r;
        colour[1] = g;
        colour[2] = b;
        colour[3] = a;
    }
    bool isHighlighted() const { return highlighted != 0; }
    bool isDefaultColourTaken() const { return defaultColourTaken != 0; }
    void setDefaultColourTaken(bool on) { defaultColourTaken = on ? 1 : 0; }
    bool isColourRead() const { return colourRead != 0; }
    void setColourRead(bool on) { colourRead = on ? 1 : 0; }
    const Vector& getLastManipulationAxis() const { return lastManipulationAxis; }

    // Placement through the program-wide working transform.
    void resetWorkingTransform();
    int rotateWorkingTransform(const Vector& axis, double angle, const Vector& point);
    int translatePlacement(const Vector& axis, double distance);

    // The transform from world into the entity's frame (into the node's frame
    // without an entity); callers take its inverse to reach world.
    static SPAtransf getTransfToWorld(const ThreeDEntity* entity, const RotVkNode* node, bool withOwn);
    static SPAtransf getTransfFromToNode(const ThreeDEntity* entity, const RotVkNode* node, bool withOwn);

protected:
    ThreeDEntity* parentEntity = nullptr;
    RotVkNode* hostNode = nullptr;
    int fitType = -1;
    char* name = nullptr;
    List<ThreeDEntity> children;
    int shown = 1;
    int hasTransform = 0;
    double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    unsigned char connectionStatus = 0;
    int problem = 0;
    EntityListViewItem* treeItem = nullptr;
    EntityKind entityKind = EkBASE;
    float colour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    int defaultColourTaken = 0;
    int colourRead = 0;
    unsigned char highlighted = 0;
    unsigned drawMarks = 0;
    Vector lastManipulationAxis;

    // Stores a copy of text as the name (null clears it).
    void storeName(const char* text);
    // The icon of the tree item from the entity's state; plan mark as given.
    void refreshItemIcon(bool planMark);
};

// The members of a list, in order, as a vector (safe to walk while the list changes).
std::vector<ThreeDEntity*> listElements(const List<ThreeDEntity>& list);

// Runs f on the entity and on every member below it, depth first, parents
// before their members; f answers a value that is summed. The members are
// taken before f runs, so f may move the entity or its members.
template <class F>
int sumOverBranch(ThreeDEntity* entity, F&& f)
{
    if (entity == nullptr)
        return 0;
    int sum = f(entity);
    for (ThreeDEntity* member : listElements(entity->getChildren()))
        sum += sumOverBranch(member, f);
    return sum;
}

// The entity or the member below it, at any depth, whose kernel entity is
// entity; null when none is.
ThreeDEntity* findObjectByBodyIn(ThreeDEntity* object, const ENTITY* entity);

// Whether candidate may become entity's new parent: null, or anything that
// is neither the entity itself nor a member of it at any depth (a cycle
// would make every walk of the tree endless).
bool isAcceptableNewParentOf(const ThreeDEntity* entity, const ThreeDEntity* candidate);

// Kernel point containment of a point in a body: 1 inside, 2 on the
// boundary, 3 outside.
int pointInBody(const Vector& point, BODY* body, bool checkBoxFirst);

// The entity message callback: (text, kind) -> answer.
using EntityMessageFunction = int (*)(const char* text, int kind);
void setEntityMessageFunction(EntityMessageFunction function);
EntityMessageFunction getEntityMessageFunction();
int entityMessage(const char* text, int kind);

// Null-safe forms for the list views and other modules.
extern "C" {
int entityGetPopUpMenuCode(ThreeDEntity* entity);
void entityHiLiteIn3Draw(ThreeDEntity* entity, int flag);
int entityCentreInView(ThreeDEntity* entity);
int entitySetCurrentEntity(ThreeDEntity* entity, int clear);
int entityIsActiveGroup(RotVkNode* node, ThreeDEntity* entity);
int entityHasOpenConnection(ThreeDEntity* entity);
int entityHasForeignConnection(ThreeDEntity* entity);
int entityHasOpenBranchConnection(ThreeDEntity* entity);
int entityHasMisalignedConnection(ThreeDEntity* entity);
}

// Fills the shell's list hooks for entity rows (the Modelling Control calls
// entities through them). Called once by the program and by tests.
void installEntityListHooks();

// Called by every entity's destructor (the placement dialog forgets an entity
// it shows through it).
using EntityDestroyedHook = void (*)(ThreeDEntity* entity);
EntityDestroyedHook& entityDestroyedHook();
