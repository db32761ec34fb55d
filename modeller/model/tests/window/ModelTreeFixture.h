#pragma once
// A fresh kernel with the program's classes, the model module's message slot
// answered here, and a small object class for hanging test objects on nodes.

#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/solids/SolidRegistry.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "kernel/ApiBracket.h"
#include "kernel/Construction.h"
#include "kernel/History.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// An object with an optional body; counts its destructions.
class TestObject : public ThreeDEntity {
public:
    explicit TestObject(const char* text = nullptr, int type = 1, BODY* b = nullptr, EntityKind kind = EkOBJECT);
    ~TestObject() override;

    int transformGeometry(const Vector&, const Vector&) override { return 0; }
    ThreeDEntity* findByAcisEntity(const ENTITY* entity) override;
    ENTITY* getAcisEntity() override;
    void reparent(RotVkNode*, ThreeDEntity*, ThreeDEntity*) override {}
    int createTreeItem(RotVkNode*) override { return ++itemsMade; }
    void addToFrom3D() override {}
    int attachToNode(RotVkNode*, const SPAtransf*) override { return 0; }
    int checkBody(RotVkNode*) override { return ++bodyChecks; }
    void setName(const char* text) override { storeName(text); }
    const char* getName() const override { return name; }
    BODY* getBody() override { return body; }
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int) override;
    void writeMacroEnd() override { ++afterVisits; }
    int getType() const override { return fitType; }

    void rotateTranslate(const Vector& r, const Vector& t) override
    {
        movedBy = movedBy + t;
        (void)r;
    }

    BODY* body = nullptr;
    ENTITY* entity = nullptr;  // a group's kernel entity, when it has no body
    Vector movedBy;
    int itemsMade = 0;
    int bodyChecks = 0;
    int afterVisits = 0;
    static int destroyed;
};

class QApplication;
// The process's widget application, made when there is none yet; null when
// another kind of application object runs already.
QApplication* testApplication();

// A block body with a node-pointer attribute of the fit type.
BODY* makeTaggedBody(int fitType, const char* name, ENTITY* nodeEntity = nullptr);

class GroupNode;
// Factories of the rebuild that make test objects: bodies by their
// node-pointer attribute, group nodes as groups of their name.
ThreeDEntity* testBodyFactory(BODY* body, RotVkNode* node, int fitType);
ThreeDEntity* testGroupFactory(GroupNode* groupNode, RotVkNode* node);
ThreeDEntity* testNewGroup(RotVkNode* node, int fitType, const char* name);
void installTestFactories();

class ModelTreeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static int answerMessage(const char* text, int kind);
    static std::vector<std::pair<std::string, int>>& messages();

    // A viewpoint named name under the window's world view.
    RotVkNode* addViewpoint(threeDrawClass_c& window, const char* text);
};
