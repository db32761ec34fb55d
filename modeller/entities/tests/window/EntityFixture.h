#pragma once
// A fresh kernel with the program's classes, the run log in a file of the
// test's own, every message, question and rename prompt answered here, and
// small bodies with connectors for the objects under test.

#include "modeller/entities/EntityHost.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_FT.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/solids/GroupNode.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/SolidRegistry.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "kernel/ApiBracket.h"
#include "kernel/Construction.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <string>
#include <utility>
#include <vector>

// The widget application of the test program, made on first use (or the one
// already running).
inline QApplication& application()
{
    static int argc = 1;
    static char name[] = "model_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app =
        QApplication::instance() ? static_cast<QApplication*>(QApplication::instance()) : new QApplication(argc, argv);
    return *app;
}

// A concrete object with a body (or none) that counts its default-connector calls.
class PlainObject : public Global3DEntity {
public:
    PlainObject() : PlainObject(static_cast<RotVkNode*>(nullptr), nullptr) {}
    PlainObject(BODY* body, RotVkNode* node, int type = ArPIPE);
    PlainObject(RotVkNode* node, ThreeDEntity* parent);
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int value) override;
    bool isDuplicateOf(Global3DEntity*) override { return false; }
    int addDefaultConnectors() override { return ++defaultConnectorCalls; }
    std::string getKeyword() const override { return keyword; }
    Vector getCentre(Vector& out, const SPAtransf* transform) override;

    int defaultConnectorCalls = 0;
    std::string keyword;
    Vector centre;
};

// A unit cube at the origin (first face at z = 0), no attributes.
BODY* makeCube();
// A body of one wire only (no lump).
BODY* makeWireBody();
// A connector on the body itself.
ATTRIB_CONNECT* addConnector(BODY* body, const SPAposition& position, const SPAvector& direction, int type, int id);
// Runs f in a kernel bracket.
template <class F>
outcome inBracket(F f)
{
    return runSolidApi([&](outcome&) { f(); });
}

class EntityTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;
    std::string runLogText();
    // Messages shown through the entity callback and the program's box.
    static std::vector<std::pair<std::string, int>>& messages();
    // Answers of the three-button question, taken in turn (1 when none is left).
    static std::vector<int>& buttonAnswers();
    static std::vector<std::string>& questions();
    // Answers of the rename prompt, taken in turn (cancel when none is left).
    static std::vector<std::string>& renameAnswers();
    static int renamePrompts;

private:
    std::string logPath_;
};
