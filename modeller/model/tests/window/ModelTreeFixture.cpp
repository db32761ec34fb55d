/*
 * Implements the test object, the rebuild factories and the fixture that the model-tree tests
 * share. SetUp restarts the kernel and points the message slot at a recorder, while TearDown puts
 * the global hooks, slots and caches back before stopping the kernel. Much of the state touched
 * here is global, so a setting left behind by one test would reach the next. The factories wrap
 * bodies and group nodes in test objects and set the host node, but leave adding them to an object
 * list to the caller.
 */
#include "ModelTreeFixture.h"

#include "modeller/model/ModelRebuild.h"
#include "kernel/PointerTable.h"
#include "modeller/shell/RunLog.h"

#include <QApplication>
#include "modeller/solids/GroupNode.h"

int TestObject::destroyed = 0;

QApplication* testApplication()
{
    // QApplication keeps a reference to argc and uses argv for its whole life, so these must
    // outlive the call.
    static int argc = 1;
    static char name[] = "model_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) return new QApplication(argc, argv);
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

TestObject::TestObject(const char* text, int type, BODY* b, EntityKind kind) : body(b)
{
    storeName(text);
    fitType = type;
    entityKind = kind;
}

// Groups end their members with them.
TestObject::~TestObject()
{
    ++destroyed;
    children.freeNodes(1);
}

ThreeDEntity* TestObject::findByAcisEntity(const ENTITY* entity)
{
    // Like the model's own classes: only the entity's own kernel entity.
    return entity != nullptr && (entity == body || entity == this->entity) ? this : nullptr;
}

ENTITY* TestObject::getAcisEntity() { return entity != nullptr ? entity : body; }

ThreeDEntity* TestObject::copy(RotVkNode* node, ThreeDEntity* parent, int)
{
    // The duplicate gets no body of its own, so two test objects never point at the same one
    // through a copy.
    auto* duplicate = new TestObject(name, fitType, nullptr, entityKind);
    duplicate->assignHostNode(node);
    duplicate->setParentEntity(parent);
    return duplicate;
}

BODY* makeTaggedBody(int fitType, const char* text, ENTITY* nodeEntity)
{
    BODY* body = nullptr;
    EXPECT_TRUE(api_make_cuboid(1.0, 1.0, 1.0, body).ok());
    if (body == nullptr) return nullptr;
    // The attribute is attached inside a bulletin-board bracket, so the kernel records the change
    // in its history.
    api_bb_begin(TRUE);
    new ATTRIB_NODE_PTR(body, nodeEntity, fitType, text, nullptr);
    outcome ok(0);
    api_bb_end(ok, TRUE, FALSE);
    return body;
}

std::vector<std::pair<std::string, int>>& ModelTreeTest::messages()
{
    // A local static is built on first use and shared by all tests, which is why SetUp clears it.
    static std::vector<std::pair<std::string, int>> shown;
    return shown;
}

int ModelTreeTest::answerMessage(const char* text, int kind)
{
    messages().emplace_back(text != nullptr ? text : "", kind);
    return 1;
}

void ModelTreeTest::SetUp()
{
    ASSERT_EQ(registerSolidClasses(), 14);
    // Stopping first gives each test a new kernel, even if one was already running.
    api_stop_modeller();
    ASSERT_TRUE(api_start_modeller(0).ok());
    api_set_int_option("show_warning_msg", 0);
    messages().clear();
    setMessageCallback(answerMessage);
    TestObject::destroyed = 0;
    modelTree::copyNaming = modelTree::importNaming = modelTree::loadNaming = 0;
    modelTree::checkBodies = 0;
}

void ModelTreeTest::TearDown()
{
    restoreDefaultFactories();
    componentTypeFromNameHook() = nullptr;
    componentTypeNameHook() = nullptr;
    lengthUnitsQuestionHook() = nullptr;
    claimedBodies().clear();
    connectedBodies().clear();
    setMessageCallback(nullptr);
    setProgressStartCallback(nullptr);
    setProgressStepCallback(nullptr);
    setProgressEndCallback(nullptr);
    setProgressPositionCallback(nullptr);
    // Cached entity objects are dropped while the kernel is still up.
    clearEntityObjectCache();
    api_stop_modeller();
}

RotVkNode* ModelTreeTest::addViewpoint(threeDrawClass_c& window, const char* text)
{
    auto* node = new RotVkNode(&window, window.getRootNode(), "ViewNode");
    node->setName(text);
    return node;
}

ThreeDEntity* testBodyFactory(BODY* body, RotVkNode* node, int fitType)
{
    const ATTRIB_NODE_PTR* attrib = findNodePtrAttrib(body);
    auto* object = new TestObject(attrib != nullptr ? attrib->getName() : "", fitType, body);
    object->assignHostNode(node);
    return object;
}

ThreeDEntity* testGroupFactory(GroupNode* groupNode, RotVkNode* node)
{
    auto* group = new TestObject(groupNode->getGroupName(), groupNode->getType(), nullptr, EkGROUP);
    // With no body set, getAcisEntity and findByAcisEntity work through this kernel group node.
    group->entity = groupNode;
    group->assignHostNode(node);
    return group;
}

ThreeDEntity* testNewGroup(RotVkNode* node, int fitType, const char* name)
{
    auto* group = new TestObject(name, fitType, nullptr, EkGROUP);
    GroupNode* groupNode = nullptr;
    api_make_group_node(node->getAcisNode(), nullptr, name, 0, fitType, 1, groupNode);
    group->entity = groupNode;
    group->assignHostNode(node);
    return group;
}

void installTestFactories()
{
    bodyObjectFactory() = testBodyFactory;
    groupObjectFactory() = testGroupFactory;
    newGroupFactory() = testNewGroup;
}
