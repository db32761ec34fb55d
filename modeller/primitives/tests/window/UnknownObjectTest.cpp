/*
 * Checks the object that stands in for bodies whose type code is not recognised. A body tagged
 * with a code goes either straight into the constructor, which keeps the code, or through the
 * factory, which replaces it with ArUNKNOWN. The other tests cover the message shown to the user
 * and a deep copy with a child.
 */
#include "ShapeObjectFixture.h"

#include "modeller/pipework/ObjectFactory.h"
#include "modeller/model/tests/window/ModelTreeFixture.h"
#include "modeller/primitives/PrimitiveObjects.h"
#include "modeller/primitives/UnknownObject.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"

#include <string>

namespace {

using UnknownTest = ShapeObjectTest;

TEST_F(UnknownTest, StoredCodeKeptByTheRebuildAndOneAfterTheFactory)
{
    for (const int stored : {99, 1}) {
        UnknownObject rebuilt(makeTaggedBody(stored, "U", node->getAcisNode()), node);
        EXPECT_EQ(rebuilt.getType(), stored);
        ThreeDEntity* loaded = createObjectForBody(makeTaggedBody(stored, "U", node->getAcisNode()), node, stored);
        auto* u = dynamic_cast<UnknownObject*>(loaded);
        ASSERT_NE(u, nullptr) << stored;
        EXPECT_EQ(u->getType(), ArUNKNOWN);
        // The factory changes the code on the body's attribute as well as in the object, so the
        // two agree.
        EXPECT_EQ(findNodePtrAttrib(u->getBody())->objectType, ArUNKNOWN);
        EXPECT_EQ(u->getKeyword(), "UNKN");
        // An unknown object is not a duplicate even of itself.
        EXPECT_FALSE(u->isDuplicateOf(u));
        delete loaded;
    }
}

TEST_F(UnknownTest, InformationSaysSoAndShowsOnlyWhenAsked)
{
    UnknownObject u(makeCube(), node, ArUNKNOWN);
    // Earlier messages are cleared so that the counts below cover this test alone.
    messages().clear();
    const std::string text = u.informationText(false);
    EXPECT_EQ(text, "Sorry, but this object is not\nrecognised by Pyx Plastor.");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(u.getInformation(1), 1);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].first, text);
    EXPECT_EQ(messages()[0].second, 1);
}

TEST_F(UnknownTest, DeepCopyKeepsTheFitTypeAndTheChild)
{
    // The null name makes hang skip setName.
    auto* u = hang(new UnknownObject(makeTaggedBody(99, "U", node->getAcisNode()), node), nullptr);
    auto* child = new UnknownObject(makeCube(), node, ArUNKNOWN);
    child->setName("child");
    child->setParentEntity(u);
    u->getChildren().addTail(child);
    std::unique_ptr<ThreeDEntity> made(u->copy(nullptr, nullptr, 1));
    auto* copy = dynamic_cast<UnknownObject*>(made.get());
    ASSERT_NE(copy, nullptr);
    // Copying keeps the stored 99, unlike the factory.
    EXPECT_EQ(copy->getType(), 99);
    ASSERT_EQ(copy->getChildren().count, 1);
    ThreeDEntity* c = listElements(copy->getChildren()).front();
    EXPECT_STREQ(c->getName(), "child");
    EXPECT_NE(dynamic_cast<UnknownObject*>(c), nullptr);
    // The test deletes the copied child itself, then empties the list before the copy goes.
    delete c;
    copy->getChildren().removeAll();
}

}  // namespace
