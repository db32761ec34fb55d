/*
 * Tests a doubly linked list whose elements inherit from MyNode and keep their own chain of Root
 * records, one for each list node that holds them. Adding an element links a node and puts a
 * record at the front of that chain; removal has to undo both sides, and destroying an element
 * uses the chain to leave its lists. Many tests therefore check the list's links and count as well
 * as the element's records. Changes return numeric status codes and print their texts to stdout
 * when the list's verbose flag is set, while bad positions are reported on stderr regardless.
 */
#include "List.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The optional counter lives outside the item, so a test can still read it after the item is gone
// and tell one deletion from none or two.
struct Item : MyNode<Item> {
    explicit Item(std::string n, int* deaths = nullptr) : name(std::move(n)), deaths(deaths) {}
    ~Item() override
    {
        if (deaths != nullptr) ++*deaths;
    }
    // Writes to std::cout so that the list's dump and the item's name land in the same captured
    // text.
    void print() override { std::cout << name << "\n"; }
    std::string name;
    int* deaths;
};

// MyNode as a non-first base: conversions adjust the pointer.
struct Padding {
    virtual ~Padding() = default;
    double pad[3] = {1, 2, 3};
};
struct Window : Padding, MyNode<Window> {
    explicit Window(int i) : id(i) {}
    int id;
};

std::vector<std::string> names(List<Item>& list)
{
    std::vector<std::string> out;
    Node<Item>* node = list.head;
    // The walk is bounded by count because nextNode wraps from the tail to the head; waiting for
    // null would never end. With count 0 the null head is not touched.
    for (int i = 0; i < list.count; ++i) {
        out.push_back(node->element != nullptr ? node->element->name : "<null>");
        node = node->nextNode();
    }
    return out;
}

// Links agree with count in both directions.
void expectConsistent(const List<Item>& list)
{
    if (list.count == 0) {
        EXPECT_EQ(nullptr, list.head);
        EXPECT_EQ(nullptr, list.tail);
        return;
    }
    // ASSERT leaves only this helper, not the calling test, and it needs a function that returns
    // void.
    ASSERT_NE(nullptr, list.head);
    EXPECT_EQ(nullptr, list.head->prev);
    EXPECT_EQ(nullptr, list.tail->next);
    int forward = 0;
    const Node<Item>* last = nullptr;
    for (const Node<Item>* n = list.head; n != nullptr; n = n->next) {
        // last trails one node behind, so the head must have a null prev and, after the loop, last
        // must be the tail.
        EXPECT_EQ(last, n->prev);
        EXPECT_EQ(&list, n->list);
        last = n;
        ++forward;
    }
    EXPECT_EQ(list.count, forward);
    EXPECT_EQ(list.tail, last);
}

// Counts memberships from the element's side. An element held twice by one list counts twice,
// since each node has its own record.
int rootCount(const Item& item)
{
    int n = 0;
    for (Root<Item>* r = item.roots; r != nullptr; r = r->next) ++n;
    return n;
}

// Members are destroyed in reverse order, so the list goes first and drops its records while the
// three items still exist. The items are not heap objects, so nothing here may ask the list to
// delete its elements.
struct ListFixture : ::testing::Test {
    Item a{"A"}, b{"B"}, c{"C"};
    List<Item> list;
    void SetUp() override
    {
        list.addTail(&a);
        list.addTail(&b);
        list.addTail(&c);
    }
};

}  // namespace

TEST(ListStatus, TextsNoChangePrints)
{
    // The other codes' texts are checked where a traced change prints them
    // (ListTrace); these are printed by no change a caller can make.
    EXPECT_STREQ("List::deleteNode Specified list is already empty", listStatusMessage(4));
    for (int code : {7, 8, 9}) EXPECT_STREQ("", listStatusMessage(code)) << code;
    // The table is indexed by code, so an entry out of place would give another code's text. Codes
    // outside 0 to 15 read as empty text.
    for (int code = 0; code < 16; ++code) EXPECT_EQ(code, listStatusTable[code].code);
    EXPECT_STREQ("", listStatusMessage(16));
    EXPECT_STREQ("", listStatusMessage(-1));
}

TEST_F(ListFixture, AddsAtBothEndsAndInsertsBeforeHead)
{
    Item x{"X"}, y{"Y"}, z{"Z"};
    Node<Item>* oldTail = list.tail;
    // Inserting before the head has to move head to the new node and leave tail alone.
    EXPECT_EQ(&x, list.insertBefore(list.head, &x)->element);
    EXPECT_EQ(oldTail, list.tail);
    EXPECT_EQ(&x, list.head->element);
    // The list is now X, A, B, C, so position 3 is B and Y lands between A and B.
    list.insertBefore(list.nodeAt(3), &y);
    list.addHead(&z);
    EXPECT_EQ((std::vector<std::string>{"Z", "X", "A", "Y", "B", "C"}), names(list));
    expectConsistent(list);
    EXPECT_EQ(6, list.length());
    EXPECT_FALSE(list.isEmpty());
}

TEST(List, InsertIntoForeignOrNullPositionIsRefused)
{
    Item a{"A"}, x{"X"};
    List<Item> one, two;
    two.addTail(&a);
    // The position must be a node of the list being changed. A refusal returns null before any
    // trace is left: the count stays 0 and x gains no record.
    EXPECT_EQ(nullptr, one.insertBefore(two.head, &x));
    EXPECT_EQ(nullptr, one.insertBefore(nullptr, &x));
    EXPECT_EQ(0, one.count);
    EXPECT_EQ(nullptr, x.roots);
}

TEST_F(ListFixture, IndexAccessAndNumbering)
{
    struct Case {
        int position;
        const char* name;  // null: no node
        const char* error;
    };
    const Case cases[] = {
        {1, "A", ""},
        {2, "B", ""},
        {3, "C", ""},
        {0, nullptr, "Node numbering starts at 1\n\n"},
        {-3, nullptr, "Node numbering starts at 1\n\n"},
        {4, nullptr, "List contains => 3 nodes\n\n"},
    };
    for (const Case& c : cases) {
        // Capturing on each pass also proves that valid positions print nothing, since their
        // expected text is empty.
        testing::internal::CaptureStderr();
        Node<Item>* node = list.nodeAt(c.position);
        EXPECT_EQ(c.error, testing::internal::GetCapturedStderr()) << c.position;
        if (c.name == nullptr) {
            EXPECT_EQ(nullptr, node) << c.position;
        } else {
            ASSERT_NE(nullptr, node);
            EXPECT_EQ(c.name, node->element->name);
            EXPECT_EQ(c.position, list.getNodeNumber(node));
        }
    }
    EXPECT_EQ(list.head, list.nodeAt(1));
    EXPECT_EQ(list.tail, list.nodeAt(list.count));

    List<Item> other;
    Item x{"X"};
    other.addTail(&x);
    // Positions start at 1, which leaves 0 free to mean that the node is null or belongs to
    // another list.
    EXPECT_EQ(0, list.getNodeNumber(other.head));
    EXPECT_EQ(0, list.getNodeNumber(nullptr));

    List<Item> empty;
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, empty.nodeAt(1));
    EXPECT_EQ("List contains => 0 nodes\n\n", testing::internal::GetCapturedStderr());
}

TEST_F(ListFixture, NextNodeWrapsAndReportsEmptyList)
{
    // The tail's own next link is null; nextNode supplies the wrap by going back to the head of
    // the node's list.
    EXPECT_EQ(list.head, list.tail->nextNode());
    EXPECT_EQ(list.nodeAt(2), list.head->nextNode());
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), names(list));

    Node<Item> loose;  // default node: in no list
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, loose.nextNode());
    EXPECT_EQ("List contains => 0 nodes\n\n", testing::internal::GetCapturedStderr());
}

TEST_F(ListFixture, DeleteNodeStatusCodes)
{
    List<Item> other;
    Item x{"X"};
    other.addTail(&x);
    EXPECT_EQ(2, list.deleteNode(nullptr));
    EXPECT_EQ(3, list.deleteNode(other.head));
    // Neither refused call may change the count.
    EXPECT_EQ(3, list.count);

    // A list whose count says empty refuses any node of its own.
    List<Item> broken;
    Node<Item>* node = broken.addTail(&x);
    // Forcing the count to 0 reaches the empty-list check with a node that does belong to the
    // list. The count is put back afterwards so that it agrees with the one linked node when the
    // list is destroyed.
    broken.count = 0;
    EXPECT_EQ(4, broken.deleteNode(node));
    broken.count = 1;

    struct Case {
        int position;  // node to remove, counted on the current list
        std::vector<std::string> after;
    };
    // The rows share one shrinking list, so their order matters: A, B, C loses B, then A from the
    // front, then C, which is by then the only node.
    const Case cases[] = {
        {2, {"A", "C"}},  // middle
        {1, {"C"}},       // head
        {1, {}},          // only node
    };
    for (const Case& c : cases) {
        EXPECT_EQ(6, list.deleteNode(list.nodeAt(c.position)));
        EXPECT_EQ(c.after, names(list));
        expectConsistent(list);
    }
    EXPECT_EQ(nullptr, a.roots);
    EXPECT_EQ(nullptr, b.roots);
    EXPECT_EQ(nullptr, c.roots);

    list.addTail(&a);
    list.addTail(&b);
    EXPECT_EQ(6, list.deleteTail());
    EXPECT_EQ((std::vector<std::string>{"A"}), names(list));
    expectConsistent(list);
}

TEST(List, DeletedElementLeavesEveryList)
{
    int deaths = 0;
    List<Item> one, two, three;
    Item keep{"K"};
    Item* doomed = new Item("D", &deaths);
    for (List<Item>* l : {&one, &two, &three}) {
        l->addTail(&keep);
        l->addTail(doomed);
    }
    EXPECT_EQ(3, rootCount(*doomed));
    // No list is told about this deletion. The element's destructor chain must unlink all three
    // nodes, and each list then holds just K.
    delete doomed;
    EXPECT_EQ(1, deaths);
    for (List<Item>* l : {&one, &two, &three}) {
        EXPECT_EQ(1, l->count);
        EXPECT_EQ(&keep, l->head->element);
        expectConsistent(*l);
    }
}

TEST(List, FreeNodesWithAndWithoutDeletingElements)
{
    struct Case {
        int flag;
        int deathsExpected;
        int secondCountExpected;
    };
    // With flag 1, P and Q are deleted, which also pulls them out of second and leaves only S
    // there. With flag 0 they survive, and second keeps its 3 nodes.
    const Case cases[] = {{1, 2, 1}, {0, 0, 3}};
    for (const Case& c : cases) {
        int deaths = 0;
        Item* p = new Item("P", &deaths);
        Item* q = new Item("Q", &deaths);
        Item stay{"S"};
        List<Item> owning, second;
        owning.addTail(p);
        // A node without an element sits between the two, so freeing has to get past a null
        // element in either mode.
        owning.addTail(nullptr);
        owning.addTail(q);
        second.addTail(p);
        second.addTail(&stay);
        second.addTail(q);
        EXPECT_EQ(0, owning.freeNodes(c.flag));
        EXPECT_EQ(0, owning.count);
        expectConsistent(owning);
        EXPECT_EQ(c.deathsExpected, deaths) << c.flag;
        EXPECT_EQ(c.secondCountExpected, second.count) << c.flag;
        expectConsistent(second);
        if (c.flag == 0) {
            // The record for owning is gone and the one for second remains.
            EXPECT_EQ(1, rootCount(*p));
            // stay is a local object, so it must leave the list before freeNodes(1) deletes the
            // remaining elements.
            second.removeElement(&stay);
            second.freeNodes(1);
            EXPECT_EQ(2, deaths);
        }
    }
}

TEST(List, FreeNodesDeletesAnElementHeldTwiceOnce)
{
    int deaths = 0;
    Item* p = new Item("P", &deaths);
    List<Item> owning;
    owning.addTail(p);
    owning.addTail(p);
    // Deleting P at one node also removes the list's other node for P, so the list changes while
    // it is being freed. A second deletion would raise deaths to 2.
    owning.freeNodes(1);
    EXPECT_EQ(1, deaths);
    EXPECT_EQ(0, owning.count);
}

TEST(List, ElementAddedTwiceHasTwoNodesNewestFirst)
{
    Item a{"A"}, b{"B"};
    List<Item> list;
    Node<Item>* first = list.addTail(&a);
    list.addTail(&b);
    Node<Item>* second = list.addTail(&a);
    // New records go to the front of the element's chain, so lookup finds the latest node, not the
    // one nearest the head. Removal by element follows the same rule and leaves the first A in
    // place.
    EXPECT_EQ(second, list.findNode(&a));
    EXPECT_EQ(6, list.removeElement(&a));
    EXPECT_EQ(first, list.findNode(&a));
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), names(list));
}

TEST(List, RemovingForeignElementReturnsInvalidNode)
{
    Item a{"A"}, x{"X"};
    List<Item> list;
    list.addTail(&a);
    EXPECT_EQ(nullptr, list.findNode(&x));
    // The failed lookup gives a null node, and removal reports it with the same code 2 that
    // deleteNode(nullptr) returns.
    EXPECT_EQ(2, list.removeElement(&x));
    EXPECT_EQ(1, list.count);
}

TEST_F(ListFixture, MoveNodeClampsAtBothEnds)
{
    struct Case {
        const char* element;
        int offset;
        std::vector<std::string> after;
        int newPosition;
    };
    // An offset past either end stops there: B at position 2 moved by +7 ends at 3, and moved by
    // -9 ends at 1. An offset of 0 keeps the order.
    const Case cases[] = {
        {"B", +1, {"A", "C", "B"}, 3},
        {"B", -1, {"B", "A", "C"}, 1},
        {"B", +7, {"A", "C", "B"}, 3},
        {"B", -9, {"B", "A", "C"}, 1},
        {"A", +1, {"B", "A", "C"}, 2},
        {"C", -2, {"C", "A", "B"}, 1},
        {"A", 0, {"A", "B", "C"}, 1},
        {"C", 0, {"A", "B", "C"}, 3},
    };
    for (const Case& k : cases) {
        // Each case gets a new list, but the fixture's list still holds the same items. Every item
        // thus has two records, and findNode must pick the one for l.
        List<Item> l;
        l.addTail(&a);
        l.addTail(&b);
        l.addTail(&c);
        Item* moving = k.element[0] == 'A' ? &a : k.element[0] == 'B' ? &b
                                                                      : &c;
        Node<Item>* node = l.moveNode(l.findNode(moving), k.offset);
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(moving, node->element);
        EXPECT_EQ(k.after, names(l)) << k.element << k.offset;
        EXPECT_EQ(k.newPosition, l.getNodeNumber(node));
        expectConsistent(l);
    }
}

TEST(List, NullElementNodeRecordsNoMembership)
{
    List<Item> list;
    // With no element there is no chain to hold a record, yet the node still counts and can be
    // deleted normally.
    Node<Item>* node = list.addTail(nullptr);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(nullptr, node->element);
    EXPECT_EQ(1, list.count);
    EXPECT_EQ(6, list.deleteNode(node));
}

TEST(List, CopySharesElementsAndStartsSilent)
{
    Item a{"A"}, b{"B"};
    List<Item> source;
    source.verbose = 1;
    // The source is verbose, so output is captured here and thrown away below; this test looks
    // only at the copied state.
    testing::internal::CaptureStdout();
    source.addTail(&a);
    source.addTail(&b);
    {
        List<Item> copy(source);
        EXPECT_EQ(0, copy.verbose);
        EXPECT_EQ((std::vector<std::string>{"A", "B"}), names(copy));
        EXPECT_EQ(2, rootCount(a));
        List<Item> assigned;
        assigned.addTail(&b);
        // Assignment replaces the B that was already there instead of appending to it. A is now
        // held by source, copy and assigned, hence 3 records.
        assigned = source;
        EXPECT_EQ((std::vector<std::string>{"A", "B"}), names(assigned));
        EXPECT_EQ(3, rootCount(a));
    }
    source.verbose = 0;
    testing::internal::GetCapturedStdout();
    // Destroying the two copies withdrew their records and left the shared elements alive.
    EXPECT_EQ(1, rootCount(a));
    EXPECT_EQ(1, rootCount(b));
}

TEST(List, NonFirstBaseElements)
{
    List<Window> list;
    Window* w1 = new Window(1);
    Window* w2 = new Window(2);
    list.addTail(w1);
    list.addTail(w2);
    // MyNode is the second base of Window, so its address differs from the Window's. The stored
    // element must compare equal to the full object's pointer.
    EXPECT_EQ(w1, list.head->element);
    EXPECT_EQ(list.tail, list.findNode(w2));
    // The removal starts in the MyNode base but still has to find the right node; the later
    // freeNodes(1) must likewise delete w2 as a whole Window.
    delete w1;
    EXPECT_EQ(1, list.count);
    EXPECT_EQ(2, list.head->element->id);
    list.freeNodes(1);
    EXPECT_EQ(0, list.count);
}

TEST(ListTrace, ChangesPrintTheirStatusText)
{
    Item a{"A"}, b{"B"}, x{"X"}, y{"Y"};
    List<Item> list, other;
    other.addTail(&y);
    list.verbose = 1;
    struct Step {
        std::function<void()> run;
        std::string out;
    };
    // The steps build on each other: B, X, A stand in the list when position 2 is deleted, which
    // makes x the stranger that findNode then reports. insertBefore has an empty status text, so
    // only its newline appears.
    const std::vector<Step> steps = {
        {[&] { list.addTail(&a); }, "List::addTail Node added\n"},
        {[&] { list.addHead(&b); }, "List::addHead Node added\n"},
        {[&] { list.insertBefore(list.tail, &x); }, "\n"},
        {[&] { list.deleteNode(nullptr); }, "List::deleteNode Invalid Node pointer\n"},
        {[&] { list.deleteNode(other.head); },
         "List::deleteNode Specified node is not of parent\n"},
        {[&] { list.deleteNode(list.nodeAt(2)); },
         "MyNode::deleteRoot Head of root list removed\nList::deleteNode Node removed\n"},
        {[&] { list.findNode(&x); },
         "MyNode::getRoot Current item is not a member of given list\n"},
    };
    for (const Step& s : steps) {
        testing::internal::CaptureStdout();
        s.run();
        EXPECT_EQ(s.out, testing::internal::GetCapturedStdout());
    }
    testing::internal::CaptureStdout();
    list.removeElement(&b);
    std::ostringstream expected;
    // There is no newline after the address, so the first status text follows it directly.
    expected << "deleting " << static_cast<const void*>(&b)
             << "MyNode::deleteRoot Head of root list removed\nList::deleteNode Node removed\n";
    EXPECT_EQ(expected.str(), testing::internal::GetCapturedStdout());

    testing::internal::CaptureStdout();
    // Only A is left, which selects the last-node text instead of the ordinary one.
    list.deleteNode(list.head);
    EXPECT_EQ("MyNode::deleteRoot Head of root list removed\nList::deleteNode Last Node removed\n",
              testing::internal::GetCapturedStdout());
    list.verbose = 0;
}

TEST(ListTrace, DeleteRootCodes)
{
    Item a{"A"}, b{"B"};
    List<Item> one, two;
    two.addTail(&a);
    Node<Item>* inOne = one.addTail(&a);  // newest record: front of the chain
    one.verbose = 1;
    testing::internal::CaptureStdout();
    // Three refusals in turn: b has no records at all, then the node is null, then the node holds
    // a but belongs to the other list.
    EXPECT_EQ(10, b.deleteRoot(&one, inOne));
    EXPECT_EQ(11, a.deleteRoot(&one, nullptr));
    EXPECT_EQ(14, a.deleteRoot(&one, two.head));
    EXPECT_EQ("MyNode::deleteRoot Root list is empty\n"
              "MyNode::deleteRoot Can't delete empty node\n"
              "MyNode::deleteRoot Root not member of list\n",
              testing::internal::GetCapturedStdout());
    // The older record, behind the front one.
    two.verbose = 1;
    testing::internal::CaptureStdout();
    // This record lies second in the chain, so the code and text differ from those for removing
    // the front one.
    EXPECT_EQ(13, a.deleteRoot(&two, two.head));
    EXPECT_EQ("MyNode::deleteRoot Root removed\n", testing::internal::GetCapturedStdout());
    two.verbose = 0;
    // deleteRoot changes only the element's chain. The node is still linked in two, so the record
    // must be restored before both are destroyed.
    EXPECT_EQ(1, rootCount(a));
    // Put the record back so the list and element agree again.
    a.addRoot(&two, two.head);
    one.verbose = 0;
}

TEST(ListTrace, SilentListPrintsNothing)
{
    testing::internal::CaptureStdout();
    {
        Item x{"X"};
        List<Item> list, other;
        Item* a = new Item("A");
        Item* b = new Item("B");
        list.addTail(a);
        list.addHead(b);
        list.insertBefore(list.tail, &x);
        other.addTail(a);
        list.deleteNode(nullptr);
        Item stranger{"C"};
        list.findNode(&stranger);
        list.moveNode(list.head, 1);
        // x is a local object and has to leave before freeNodes(1) deletes what remains.
        list.removeElement(&x);
        list.freeNodes(1);
    }
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

TEST(ListTrace, DumpAndFreeTrace)
{
    Item* a = new Item("A");
    List<Item> list;
    list.addTail(a);
    testing::internal::CaptureStdout();
    list.print();
    EXPECT_EQ("\nContents of list are as follows: \nlength: 1\nItem 1  A\n",
              testing::internal::GetCapturedStdout());
    testing::internal::CaptureStdout();
    list.printItem(1);
    EXPECT_EQ("A\n", testing::internal::GetCapturedStdout());
    testing::internal::CaptureStderr();
    list.printItem(2);
    list.printItem(0);
    EXPECT_EQ("List contains => 1 nodes\n\nNode numbering starts at 1\n\n",
              testing::internal::GetCapturedStderr());

    list.verbose = 1;
    std::ostringstream node;
    // The only node has neither neighbour, so both link addresses are null. They are streamed as
    // const void* to get the same formatting as the list's output.
    node << "Parent => " << static_cast<const void*>(&list)
         << "  Address => " << static_cast<const void*>(list.head) << "  "
         << static_cast<const void*>(nullptr) << "  " << static_cast<const void*>(nullptr)
         << "\n";
    std::ostringstream address;
    address << static_cast<const void*>(a);
    testing::internal::CaptureStdout();
    // The expected node and address texts were built beforehand because this call destroys both
    // the node and the item.
    list.freeNodes(1);
    EXPECT_EQ("\nContents of list are as follows: \nlength: 1\nItem 1  A\n" + node.str() +
                  "freeing: " + address.str() +
                  "MyNode::deleteRoot Head of root list removed\n"
                  "List::deleteNode Last Node removed\n"
                  "freed: " +
                  address.str(),
              testing::internal::GetCapturedStdout());
    list.verbose = 0;
}
