/*
 * Checks which nodes and objects the walks over the model tree reach, in what order, when they
 * stop and what they return, and that the lookups keep up with changes. The tests hang viewpoint
 * nodes below a window's root and fill their object lists with single objects and groups; node
 * walks go from node to child node, object walks from group to member. Lookups by body are held
 * against a plain recursive walk of the same tree, so an outdated answer shows at once. Results
 * that callbacks leave in globals or statics have to be reset before each walk.
 */
#include "ModelTreeFixture.h"

#include "modeller/model/ImageNode.h"

#include <random>
#include <string>
#include <vector>

namespace {
class TreeTraversalTest : public ModelTreeTest {};

int visits = 0;
// Answers 7 so that a value passed on from the callback can be told from the 3 that the walk past
// locked children returns.
int countVisit(RotVkNode*)
{
    ++visits;
    return 7;
}
// Adds one for each object visited, which turns a sum over a tree into a count of it.
int one(ThreeDEntity*, void*) { return 1; }
}  // namespace

TEST_F(TreeTraversalTest, WalksStartedOnLockedNodesDoNothing)
{
    threeDrawMulti_c window;
    // The basket is locked as the window makes it; the test does nothing to lock it.
    RotVkNode* basket = window.getCloudBasket();
    // With an object in the list, the sum of 0 below comes from the lock and not from an empty
    // node.
    basket->getObjectList().addTail(new TestObject("cloud", 22));
    visits = 0;
    EXPECT_EQ(basket->applyToNodes(countVisit, 1), RotVkNode::lockedValue);
    basket->traverseNodes(countVisit, 1);
    EXPECT_EQ(visits, 0);
    // A sum answers 0 for a locked start and not lockedValue, which could be mistaken for a count.
    EXPECT_EQ(basket->sumOverNodeObjects(one, nullptr, 1), 0);
    EXPECT_EQ(basket->traverseTree(&ThreeDEntity::clearConnectionStatusRecursive, 1), RotVkNode::lockedValue);
    // From the world view the locked children are skipped.
    EXPECT_EQ(window.getRootNode()->applyToNodes(countVisit, 1), 3);
    EXPECT_EQ(visits, 2);  // world view and Survey
    // With 0 as the last argument the locks are ignored and the callback's own value comes
    // through.
    EXPECT_EQ(window.getRootNode()->applyToNodes(countVisit, 0), 7);
}

TEST_F(TreeTraversalTest, TraverseTreeTouchesOnlyTheNodesOwnObjects)
{
    threeDrawMulti_c window;
    RotVkNode* node = addViewpoint(window, "V");
    auto* group = new TestObject("g", 20, nullptr, EkGROUP);
    auto* member = new TestObject("m", 7);
    group->getChildren().addTail(member);
    node->getObjectList().addTail(group);
    // Both objects start with the same marks, so what is left afterwards tells which of them the
    // walk reached.
    group->addDrawMarks(3);
    member->addDrawMarks(3);
    // The member function is called on the objects in the node's own list and not on the members
    // of a group: the group loses its marks and the member keeps its 3.
    node->traverseTree(&ThreeDEntity::clearDrawMarks, 1);
    EXPECT_EQ(group->getDrawMarks(), 0u);
    EXPECT_EQ(member->getDrawMarks(), 3u);
    // The sum over node objects has the same limit and counts the group alone.
    EXPECT_EQ(node->sumOverNodeObjects(one, nullptr, 0), 1);
}

TEST_F(TreeTraversalTest, CountsAndObjectTreeWalks)
{
    threeDrawMulti_c window;
    RotVkNode* node = addViewpoint(window, "V");
    auto* top = new TestObject("top", 20, nullptr, EkGROUP);
    auto* a = new TestObject("a", 7);
    auto* b = new TestObject("b", 20, nullptr, EkGROUP);
    auto* c = new TestObject("c", 6);
    top->getChildren().addTail(a);
    top->getChildren().addTail(b);
    b->getChildren().addTail(c);
    node->getObjectList().addTail(top);
    // A child node with one object of its own, which separates the counts: the object tree below
    // top has 4, the node with its child nodes 4 + 1 = 5.
    auto* scan = new ImageNode(&window, node, "ImageNode");
    scan->getObjectList().addTail(new TestObject("s", 8));
    EXPECT_EQ(RotVkNode::countObjectTree(top), 4);
    EXPECT_EQ(node->countObjects(), 5);
    EXPECT_EQ(RotVkNode::sumOverObjectTree(top, one, nullptr), 4);
    // An empty tree is allowed and gives the neutral value, 0 for a sum and false for the search
    // at the end of this test.
    EXPECT_EQ(RotVkNode::sumOverObjectTree(nullptr, one, nullptr), 0);
    // The flagged object sits two levels below the list, so both counts must go down through the
    // groups to find it.
    c->setProblem(true);
    EXPECT_EQ(RotVkNode::countProblemObjects(node->getObjectList()), 1);
    EXPECT_EQ(window.getRootNode()->countProblemObjectsInTree(), 1);

    static std::vector<std::string> order;
    order.clear();
    // An object comes before its members, and the members of a group before the group's next
    // sibling. The callback captures nothing, so the order is kept in a static.
    const int depth = RotVkNode::visitObjectTree(top, [](ThreeDEntity* x) {
        order.push_back(x->getName());
        return 0;
    });
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(order, (std::vector<std::string>{"top", "a", "b", "c"}));
    // The walk makes a second call on an object after its visit, once for the group at the top and
    // once for the single object at the bottom.
    EXPECT_EQ(top->afterVisits, 1);
    EXPECT_EQ(c->afterVisits, 1);
    order.clear();
    // The first false ends the whole walk and not just the branch: b is still noted, its member c
    // is never reached, and the result says that the walk was not complete.
    const bool whole = RotVkNode::visitObjectTreeWhile(top, [](ThreeDEntity* x) {
        order.push_back(x->getName());
        return std::string(x->getName()) != "b";
    });
    EXPECT_FALSE(whole);
    EXPECT_EQ(order, (std::vector<std::string>{"top", "a", "b"}));
    // The depth counter must be back at 0 after the walk that was cut short as well, not only
    // after a full one.
    EXPECT_EQ(modelTree::visitDepth, 0);
    ThreeDEntity* found = RotVkNode::findInObjectTree(
        top, [](ThreeDEntity* x, void*) -> ThreeDEntity* { return x->getType() == 6 ? x : nullptr; }, nullptr);
    EXPECT_EQ(found, c);
    EXPECT_TRUE(RotVkNode::orOverObjectTree(
        top, [](ThreeDEntity* x, void*) { return x->getType() == 6; }, nullptr));
    // The callback would answer true for anything, so false shows that it is not called for a null
    // tree.
    EXPECT_FALSE(RotVkNode::orOverObjectTree(
        nullptr, [](ThreeDEntity*, void*) { return true; }, nullptr));
}

TEST_F(TreeTraversalTest, ObjectForEntityIsCached)
{
    threeDrawMulti_c window;
    RotVkNode* node = addViewpoint(window, "V");
    BODY* body = makeTaggedBody(7, "p");
    auto* group = new TestObject("g", 20, nullptr, EkGROUP);
    auto* pipe = new TestObject("p", 7, body);
    group->getChildren().addTail(pipe);
    node->getObjectList().addTail(group);
    // The first lookup goes into the group to find the object, and it also fills the cache that
    // the next steps rely on.
    EXPECT_EQ(node->findObjectForEntity(body), pipe);
    // Taken out of the tree, it is still answered from the cache ...
    group->getChildren().removeElement(pipe);
    EXPECT_EQ(node->findObjectForEntity(body), pipe);
    // ... until the object ends.
    pipe->assignHostNode(node);
    // The object hangs in no list any more but has node as its host when it ends. From then on the
    // cache must have let go of it, or the next lookup would return a deleted object.
    delete pipe;
    EXPECT_EQ(node->findObjectForEntity(body), nullptr);
    EXPECT_EQ(node->findObjectForEntity(nullptr), nullptr);
}

TEST_F(TreeTraversalTest, LookupsByBodyAndName)
{
    threeDrawMulti_c window;
    RotVkNode* node = addViewpoint(window, "V");
    BODY* body = makeTaggedBody(7, "p");
    auto* group = new TestObject("g", 20, nullptr, EkGROUP);
    auto* pipe = new TestObject("p", 7, body);
    group->getChildren().addTail(pipe);
    node->getObjectList().addTail(group);
    EXPECT_EQ(node->findObjectByBody(body), pipe);
    EXPECT_EQ(findObjectByBodyIn(group, body), pipe);
    // By name only the node's own list is searched, so the group is found and its member is not.
    // The lookup by body above does go into groups.
    EXPECT_EQ(node->findObjectByName("g"), group);
    EXPECT_EQ(node->findObjectByName("p"), nullptr);
    auto* scan = new ImageNode(&window, node, "ImageNode");
    // The name is matched as a whole, folder and backslash included.
    scan->setName("dir\\scan1.wzc");
    EXPECT_EQ(node->findImageNodeByName("dir\\scan1.wzc"), scan);
    EXPECT_EQ(node->findImageNodeByName("other"), nullptr);
    node->renameObjectByName("g", "h");
    EXPECT_STREQ(group->getName(), "h");
}

namespace {
// Each call makes a new body, so its address can serve as a key. A failed call is reported by
// EXPECT without ending the test, and the body may then still be null.
BODY* plainBody()
{
    BODY* body = nullptr;
    EXPECT_TRUE(api_make_cuboid(1.0, 1.0, 1.0, body).ok());
    return body;
}

// The first object of the tree, in its order, that answers for the entity.
ThreeDEntity* firstAnswering(List<ThreeDEntity>& list, const ENTITY* entity)
{
    // The object itself is asked first, then its members, then the next sibling. This order
    // decides which of two objects with one body answers, and findObjectByBody must agree with it.
    for (ThreeDEntity* e : listElements(list)) {
        if (ThreeDEntity* hit = e->findByAcisEntity(entity))
            return hit;
        if (ThreeDEntity* hit = firstAnswering(e->getChildren(), entity))
            return hit;
    }
    return nullptr;
}

// Appends in the same order, object before members, and does not empty out first.
void collectTree(List<ThreeDEntity>& list, std::vector<ThreeDEntity*>& out)
{
    for (ThreeDEntity* e : listElements(list)) {
        out.push_back(e);
        collectTree(e->getChildren(), out);
    }
}
}  // namespace

TEST_F(TreeTraversalTest, LookupsByBodyFollowALongListAsItChanges)
{
    threeDrawMulti_c window;
    RotVkNode* node = addViewpoint(window, "V");
    constexpr int kObjects = 3000;
    std::vector<BODY*> bodies;
    std::vector<TestObject*> objects;
    for (int i = 0; i < kObjects; ++i) {
        bodies.push_back(plainBody());
        objects.push_back(new TestObject("o", 7, bodies.back()));
        node->getObjectList().addTail(objects.back());
    }
    auto* group = new TestObject("g", 20, nullptr, EkGROUP);
    // A group holds its body in entity and a single object in body; the lookup has to answer for
    // both.
    group->entity = plainBody();
    node->getObjectList().addTail(group);
    BODY* loose = plainBody();

    // The first lookup comes when the list is full. Everything below changes the tree after that,
    // so a result or index kept from here has to be brought up to date.
    EXPECT_EQ(node->findObjectByBody(bodies.back()), objects.back());
    EXPECT_EQ(node->findObjectByBody(bodies[kObjects / 2]), objects[kObjects / 2]);
    EXPECT_EQ(node->findObjectByBody(group->entity), group);
    EXPECT_EQ(node->findObjectByBody(loose), nullptr);
    // Added after the first lookup, at the end of the list and into the group.
    auto* late = new TestObject("late", 7, plainBody());
    node->getObjectList().addTail(late);
    EXPECT_EQ(node->findObjectByBody(late->body), late);
    // removeElement unlinks without deleting, so the object can move from the list into the group.
    // It must be found at its new place.
    node->getObjectList().removeElement(objects[10]);
    group->getChildren().addTail(objects[10]);
    EXPECT_EQ(node->findObjectByBody(bodies[10]), objects[10]);
    // The group leaves the tree with its member, and comes back at the head.
    node->getObjectList().removeElement(group);
    EXPECT_EQ(node->findObjectByBody(bodies[10]), nullptr);
    EXPECT_EQ(node->findObjectByBody(group->entity), nullptr);
    node->getObjectList().addHead(group);
    EXPECT_EQ(node->findObjectByBody(bodies[10]), objects[10]);
    // Taken out of the list, and ended.
    node->getObjectList().removeElement(objects[20]);
    EXPECT_EQ(node->findObjectByBody(bodies[20]), nullptr);
    delete objects[20];
    // Unlike the one before, this object is still in the node's list when it is deleted, with no
    // removeElement ahead of it.
    delete objects[30];
    EXPECT_EQ(node->findObjectByBody(bodies[30]), nullptr);
    // A body replaced in place, with no list changed.
    objects[40]->body = loose;
    EXPECT_EQ(node->findObjectByBody(loose), objects[40]);
    EXPECT_EQ(node->findObjectByBody(bodies[40]), nullptr);
    // Two objects with one body: the first in the tree's order answers.
    objects[kObjects - 1]->body = bodies[50];
    // The last object now has the same body as number 50, which comes earlier in the list and
    // therefore answers. Once number 50 gives the body up, the later one must be found.
    EXPECT_EQ(node->findObjectByBody(bodies[50]), objects[50]);
    objects[50]->body = nullptr;
    EXPECT_EQ(node->findObjectByBody(bodies[50]), objects[kObjects - 1]);
    // Another node's tree does not answer for this one's bodies.
    RotVkNode* other = addViewpoint(window, "W");
    EXPECT_EQ(other->findObjectByBody(bodies[60]), nullptr);
    // Moved from one node to the other, the object must be known to the new node and forgotten by
    // the old one.
    node->getObjectList().removeElement(objects[60]);
    other->getObjectList().addTail(objects[60]);
    EXPECT_EQ(other->findObjectByBody(bodies[60]), objects[60]);
    EXPECT_EQ(node->findObjectByBody(bodies[60]), nullptr);
}

// Seeded edits of a tree of objects and nested groups (objects added,
// inserted, taken out and put back elsewhere, ended, their bodies replaced
// by new ones or by ones no object of the tree has): after each, every body made so far is looked up and answered
// as a walk of the tree in its order answers.
TEST_F(TreeTraversalTest, LookupsByBodyAnswerAsTheWalkOfTheTreeAfterSeededEdits)
{
    for (unsigned seed = 1; seed <= 8; ++seed) {
        threeDrawMulti_c window;
        RotVkNode* node = addViewpoint(window, "V");
        std::mt19937 rng(seed);
        std::vector<BODY*> bodies;
        std::vector<ThreeDEntity*> outside;  // taken out of the tree, not ended
        // Gives an index from 0 to n - 1. n must not be 0, since n - 1 would wrap round, so the
        // callers check for emptiness first.
        const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
        // The new body is recorded before the object is made, so bodies.back() is the object's own
        // body in both cases. The list only grows, and bodies no longer in use are still looked
        // up.
        const auto made = [&](bool group) {
            bodies.push_back(plainBody());
            auto* o = group ? new TestObject("g", 20, nullptr, EkGROUP) : new TestObject("o", 7, bodies.back());
            if (group)
                o->entity = bodies.back();
            return o;
        };
        for (int i = 0; i < 20; ++i)
            node->getObjectList().addTail(made(i % 5 == 0));
        for (int step = 0; step < 150; ++step) {
            // Collected anew for each step, as the edit before may have moved or deleted any of
            // the objects.
            std::vector<ThreeDEntity*> tree;
            collectTree(node->getObjectList(), tree);
            // The places where an object can hang: the node's own list and the members of each
            // group in the tree. The first is there even when the tree is empty, so a holder can
            // be picked in every step.
            std::vector<List<ThreeDEntity>*> holders{&node->getObjectList()};
            for (ThreeDEntity* e : tree)
                if (e->getEntityKind() == EkGROUP)
                    holders.push_back(&e->getChildren());
            List<ThreeDEntity>& holder = *holders[pick(holders.size())];
            // An edit whose condition does not hold, such as putting back when nothing is outside,
            // changes nothing; the lookups are checked all the same.
            const int op = std::uniform_int_distribution<int>(0, 6)(rng);
            if (op == 0) {
                holder.addTail(made(pick(4) == 0));
            } else if (op == 1 && holder.count > 0) {
                // Positions count from 1 here, so the pick from 0 to count - 1 is moved up by one.
                holder.insertBefore(holder.nodeAt(1 + static_cast<int>(pick(static_cast<std::size_t>(holder.count)))),
                                    made(false));
            } else if (op == 2 && !tree.empty()) {
                ThreeDEntity* e = tree[pick(tree.size())];
                // The object hangs in just one of the lists, so the search ends with the first
                // hit. A group leaves with its members, and their bodies must then no longer be
                // found.
                for (List<ThreeDEntity>* h : holders)
                    if (h->findNode(e) != nullptr) {
                        h->removeElement(e);
                        break;
                    }
                outside.push_back(e);
            } else if (op == 3 && !outside.empty()) {
                const std::size_t i = pick(outside.size());
                // The holders were taken from the tree alone, so a group that is outside cannot be
                // put into its own member list.
                holder.addHead(outside[i]);
                outside.erase(outside.begin() + static_cast<long>(i));
            } else if (op == 4 && !tree.empty()) {
                ThreeDEntity* e = tree[pick(tree.size())];
                // The object ends while it is still in its list. Groups are passed over, and then
                // this step changes nothing.
                if (e->getEntityKind() != EkGROUP)
                    delete e;
            } else if (op == 5 && !tree.empty()) {
                auto* o = static_cast<TestObject*>(tree[pick(tree.size())]);
                // The replaced body stays in bodies, so the check below also makes sure that the
                // old one no longer leads to this object.
                bodies.push_back(plainBody());
                if (o->getEntityKind() == EkGROUP)
                    o->entity = bodies.back();
                else
                    o->body = bodies.back();
            } else if (op == 6 && !tree.empty()) {
                // The body of one taken out or ended (a body belongs to one
                // object of a tree), or a body this object had before.
                auto* o = static_cast<TestObject*>(tree[pick(tree.size())]);
                BODY* b = bodies[pick(bodies.size())];
                // The body is given only if no object of the tree answers for it at this moment,
                // and only to single objects, not to groups.
                if (o->getEntityKind() == EkOBJECT && firstAnswering(node->getObjectList(), b) == nullptr)
                    o->body = b;
            }
            // For a body that no object in the tree has, the walk gives null, and the lookup must
            // give null as well.
            for (BODY* b : bodies)
                ASSERT_EQ(node->findObjectByBody(b), firstAnswering(node->getObjectList(), b))
                    << "seed " << seed << ", step " << step << ", edit " << op;
        }
        // These objects hang in no list of the window, so the test has to delete them itself.
        for (ThreeDEntity* e : outside)
            delete e;
    }
}

TEST_F(TreeTraversalTest, DeleteByNameTakesOneObjectPerNode)
{
    threeDrawMulti_c window;
    RotVkNode* a = addViewpoint(window, "A");
    RotVkNode* b = addViewpoint(window, "B");
    a->getObjectList().addTail(new TestObject("x"));
    a->getObjectList().addTail(new TestObject("x"));
    b->getObjectList().addTail(new TestObject("x"));
    // The search starts at the root and goes through the nodes below it, taking the first match in
    // each: A keeps one of its two objects and B is left with none.
    window.getRootNode()->deleteObjectByName("x");
    EXPECT_EQ(a->getObjectList().count, 1);
    EXPECT_EQ(b->getObjectList().count, 0);
    // Two in all, one from each node, and the count shows that they were deleted and not just
    // unlinked.
    EXPECT_EQ(TestObject::destroyed, 2);
}
