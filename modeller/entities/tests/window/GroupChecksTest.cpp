/*
 * Checks how a group reports being out of step with its surroundings, through checkBody and
 * dumpConsistency. The tests build small group trees under one node and then break a single
 * relation by hand: the node checked against, the parent recorded in the group's ACIS node, or the
 * node a member is hosted by. Outcomes are read from return values, the problem mark, the run log
 * and captured standard output.
 */
#include "EntityFixture.h"

#include "modeller/entities/GenericGroupObjectL.h"

#include <QApplication>

namespace {

class GroupChecks : public EntityTest {
public:
    void SetUp() override
    {
        // Qt needs its application object before any widget exists, so this comes ahead of the
        // window.
        application();
        EntityTest::SetUp();
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        elsewhere = new RotVkNode(window, window->getRootNode(), "Elsewhere");
    }
    void TearDown() override
    {
        delete elsewhere;
        delete node;
        delete window;
        EntityTest::TearDown();
    }
    // The optional node replaces the default as host. When a parent is given as well, the group is
    // entered only in the parent's children and not in that node's object list.
    GenericGroupObjectL* addGroup(const char* name, GenericGroupObjectL* parent, RotVkNode* at = nullptr)
    {
        auto* g = new GenericGroupObjectL(at ? at : node, parent, 0, ArCOMPOSITE_GROUP, name, GbGROUP);
        if (parent)
            parent->getChildren().addTail(g);
        else
            (at ? at : node)->getObjectList().addTail(g);
        return g;
    }
    // The search resumes one character after each hit, so overlapping matches count: "aa" occurs
    // twice in "aaa".
    static int count(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
    RotVkNode* elsewhere = nullptr;
};

TEST_F(GroupChecks, ASoundGroupPasses)
{
    GenericGroupObjectL* outer = addGroup("Outer", nullptr);
    GenericGroupObjectL* inner = addGroup("Inner", outer);
    EXPECT_EQ(outer->checkBody(node), 0);
    EXPECT_EQ(inner->checkBody(node), 0);
    EXPECT_FALSE(inner->hasProblem());
    // Problem reports in the run log are framed by rows of "#", so none of these means that
    // nothing was reported.
    EXPECT_EQ(runLogText().find("####"), std::string::npos);
}

TEST_F(GroupChecks, AGroupUnderAnotherNodeIsMarked)
{
    GenericGroupObjectL* g = addGroup("Line1", nullptr);
    g->createTreeItem(node);
    // The group is hosted by one node and checked against the other, which is the mismatch wanted
    // here.
    EXPECT_EQ(g->checkBody(elsewhere), 1);
    EXPECT_TRUE(g->hasProblem());
    const std::string log = runLogText();
    EXPECT_NE(log.find("Warning:  GenericGroupObjectL does not have correct RotVkNode parent\n"), std::string::npos);
    EXPECT_NE(log.find("Warning: AcisNode of GenericGroupObjectL is not the same as RotVkNode parent\n"),
              std::string::npos);
    // Only the labels between the two rows are matched; the pointer values after them differ from
    // run to run.
    const std::string hashes(52, '#');
    EXPECT_NE(log.find(hashes + "\nLine1\ngroupEntity->getNodeParent() : "), std::string::npos);
    EXPECT_NE(log.find("\nthis : "), std::string::npos);
    EXPECT_NE(log.find("\ngetHostNode()->getAcisNode() : "), std::string::npos);
    // A composite group's type has no enumerator name.
    EXPECT_NE(log.find("\ntype :  (20)\n" + hashes + "\n"), std::string::npos);
    // The mark is removed by hand, and the same unchanged group then passes against its own node.
    g->clearProblem();
    EXPECT_EQ(g->checkBody(node), 0);
}

TEST_F(GroupChecks, ANestedGroupWhoseNodeNamesAnotherParent)
{
    GenericGroupObjectL* outer = addGroup("Outer", nullptr);
    GenericGroupObjectL* other = addGroup("Other", nullptr);
    GenericGroupObjectL* inner = addGroup("Inner", outer);
    GroupNode* innerNode = inner->getGroupEntity();
    // Only the ACIS side is changed: the node now names "Other" as parent while the object still
    // has "Outer". The check after it makes sure that the group still uses this same node,
    // otherwise the altered one would not be examined.
    ASSERT_TRUE(api_group_node_set_parent_entity(other->getGroupEntity(), innerNode).ok());
    ASSERT_EQ(innerNode, inner->getGroupEntity());
    // This warning is looked for on standard output while the pointer lines are looked for in the
    // run log, so the capture has to start before the check.
    testing::internal::CaptureStdout();
    EXPECT_EQ(inner->checkBody(node), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Warning: parent Entity of GenericGroupObjectL is not the same as acis structure\n"),
              std::string::npos);
    EXPECT_NE(runLogText().find("parentEntity->getAcisEntity() : "), std::string::npos);
}

TEST_F(GroupChecks, ConsistencyDumpOfTheMembers)
{
    GenericGroupObjectL* g = addGroup("Branch", nullptr);
    addGroup("First", g);
    GenericGroupObjectL* stray = addGroup("Second", nullptr, elsewhere);
    // The stray is moved by hand from the other node's list into the group's children. Its host
    // node stays the other one, and that is the error to be found.
    elsewhere->getObjectList().removeElement(stray);
    stray->setParentEntity(g);
    g->getChildren().addTail(stray);
    addGroup("Third", g);

    testing::internal::CaptureStdout();
    EXPECT_FALSE(g->dumpConsistency(node, nullptr, 1));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("\tObject pointer: ", 0), 0u);
    EXPECT_NE(out.find("\n\tType: 20\n\tName: Branch\n\tGroupNode ok \n\tGroupNode behaving as a GGO \n"
                       "\tItem Number 1\n\t\tObject pointer: "),
              std::string::npos);
    EXPECT_NE(out.find("\tItem Number 2\n"), std::string::npos);
    EXPECT_NE(out.find("\t\tName: Second\n\t\tError located \n"), std::string::npos);
    EXPECT_NE(out.find("\tItem Number 3\n\t\tObject pointer: "), std::string::npos);
    // Four groups are dumped but only Branch, First and Third are called ok; the stray's error
    // line follows directly after its name. The third item shows that the dump goes on past an
    // error.
    EXPECT_EQ(count(out, "Error located"), 1);
    EXPECT_EQ(count(out, "GroupNode ok "), 3);

    // Undoes the move step by step, so the group is left with members of its own node and the same
    // call succeeds.
    g->getChildren().removeElement(stray);
    stray->setParentEntity(nullptr);
    elsewhere->getObjectList().addTail(stray);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(g->dumpConsistency(node, nullptr, 0));
    // Ends the capture; the text itself is not needed.
    testing::internal::GetCapturedStdout();
}

}  // namespace
