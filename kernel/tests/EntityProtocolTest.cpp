/*
 * Runs the entity layer of the kernel through its promises: edge order on a vertex, type levels,
 * lookup numbers, entity lists, attribute chains, copying, baking and the count of live entities.
 * Most tests make their entities inside in_bracket, hand the raw pointers out through captured
 * locals, and check them once the bracket has closed and reported its outcome. History is part of
 * the subject: api_note_state closes a state that can be rolled back to, and with logging off it
 * is also the point where lost entities are freed. Tests share state through dmap, the static log
 * of REC_ATTRIB, kernel_registry and the logging switch, so what is in these at the start of a
 * test matters.
 */
#include "TestEntities.h"
#include "kernel/SmallBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

namespace {

class EntityProtocol : public KernelTest {};

// The edges of a vertex in order, through growth past its room, removals,
// a roll back to a state with fewer edges (the restored list has no spare
// room) and a copy of the whole list.
TEST_F(EntityProtocol, VertexKeepsItsEdgesInOrderThroughGrowthRollBackAndCopy)
{
    HISTORY_STREAM* hs = get_default_stream();
    // Reads the edges back by index, so a comparison with a vector checks order and length
    // together.
    auto edgesOf = [](const VERTEX* v) {
        std::vector<EDGE*> edges;
        for (int i = 0; i < v->count_edges(); ++i)
            edges.push_back(v->edge(i));
        return edges;
    };
    VERTEX* v = nullptr;
    // Mirror of what was added, in order. Deleted edges stay in it until the test takes them out,
    // so it equals the vertex's list just at the points where the two are compared.
    std::vector<EDGE*> made;
    auto addEdges = [&](int n) {
        for (int i = 0; i < n; ++i) {
            made.push_back(ACIS_NEW EDGE);
            v->add_edge(made.back());
        }
    };
    ASSERT_TRUE(in_bracket([&] {
                    v = ACIS_NEW VERTEX(ACIS_NEW APOINT(1, 2, 3));
                    addEdges(5);
                    // A null edge must leave the list alone: the comparison after the bracket
                    // still expects exactly the five made edges.
                    v->add_edge(nullptr);
                }).ok());
    EXPECT_EQ(edgesOf(v), made);
    // Closes a state in which the vertex has five edges. Without this boundary the roll back
    // further down would have no five-edge state to return to.
    DELTA_STATE* five = nullptr;
    ASSERT_TRUE(api_note_state(five, hs).ok());

    // Five edges become eleven, indices 0 to 10. Deleting made[1] and made[9] leaves nine, and the
    // last addition makes ten, while made itself now holds twelve pointers.
    ASSERT_TRUE(in_bracket([&] {
                    addEdges(6);
                    v->delete_edge(made[1]);
                    v->delete_edge(made[9]);
                    addEdges(1);
                }).ok());
    std::vector<EDGE*> expected = made;
    // The higher index goes first: erasing index 1 before it would shift the old entry 9 down to
    // 8, and the wrong edge would be dropped.
    expected.erase(expected.begin() + 9);
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(edgesOf(v), expected);
    // An index one past the last edge answers null instead of reading beyond the list.
    EXPECT_EQ(v->edge(v->count_edges()), nullptr);
    DELTA_STATE* more = nullptr;
    ASSERT_TRUE(api_note_state(more, hs).ok());

    // Minus one means one state backwards, and done reports the step with the same sign. This
    // undoes the additions and deletions of the second bracket in one go.
    int done = 0;
    ASSERT_TRUE(api_roll_n_states(hs, -1, done).ok());
    ASSERT_EQ(done, -1);
    // The seven edges added since the noted state were undone with it, so their pointers are
    // dropped from the mirror and not used again. The two deleted edges need no repair here:
    // made[1] was never erased from made, and made[9] is among the seven.
    made.resize(5);
    EXPECT_EQ(edgesOf(v), made);
    // Growth from five to twelve starts from the restored list, which must make new room before it
    // takes another edge.
    ASSERT_TRUE(in_bracket([&] { addEdges(7); }).ok());
    EXPECT_EQ(edgesOf(v), made);

    // The vertex goes in first and its edges follow in order, so copies[0] is the copied vertex
    // and copies[i + 1] the copy of made[i]. The loop below depends on this layout.
    ENTITY_LIST list, copies;
    list.add(v);
    for (EDGE* e : made)
        list.add(e);
    ASSERT_TRUE(api_copy_entity_list(list, copies).ok());
    auto* copy = static_cast<VERTEX*>(copies[0]);
    ASSERT_EQ(copy->count_edges(), static_cast<int>(made.size()));
    for (int i = 0; i < copy->count_edges(); ++i)
        EXPECT_EQ(copy->edge(i), copies[i + 1]);
    // The copied list must be able to grow on its own as well, not just be readable.
    ASSERT_TRUE(in_bracket([&] {
                    EDGE* extra = ACIS_NEW EDGE;
                    copy->add_edge(extra);
                    EXPECT_EQ(copy->edge(copy->count_edges() - 1), extra);
                }).ok());
}

TEST_F(EntityProtocol, IdentityFollowsTheDepthRule)
{
    outcome result;
    BODY* body = nullptr;
    TOKENS_ATTRIB* tokens = nullptr;
    DEEP_ATTRIB* deep = nullptr;
    GROUPISH* group = nullptr;
    PLANE* plane = nullptr;
    result = in_bracket([&] {
        body = ACIS_NEW BODY;
        tokens = ACIS_NEW TOKENS_ATTRIB(body);
        deep = ACIS_NEW DEEP_ATTRIB(body);
        group = ACIS_NEW GROUPISH;
        plane = ACIS_NEW PLANE(SPAposition(), SPAunit_vector(0, 0, 1));
    });
    ASSERT_TRUE(result.ok());

    // One question to identity(): the level asked for and the type code expected, with -1 where
    // the entity has no class at that level.
    struct Case {
        const ENTITY* e;
        int level;
        int expected;
    };
    // Level 0 asks for the entity's own class, a positive level counts down from the root, and a
    // negative one counts up from the own class. A tokens attribute has depth 3, so -1 means depth
    // 2, TST_ATTRIB, and -2 means depth 1, ATTRIB. A level deeper than the class answers -1.
    const Case cases[] = {
        // Depth 3 under a depth-2 base.
        {tokens, 0, TOKENS_ATTRIB_TYPE},
        {tokens, 3, TOKENS_ATTRIB_TYPE},
        {tokens, 4, -1},
        {tokens, 2, TST_ATTRIB_TYPE},
        {tokens, -1, TST_ATTRIB_TYPE},
        {tokens, 1, ATTRIB_TYPE},
        {tokens, -2, ATTRIB_TYPE},
        // Declared depth 4 directly under the depth-2 base: nothing at depth 3.
        {deep, 0, DEEP_ATTRIB_TYPE},
        {deep, 4, DEEP_ATTRIB_TYPE},
        {deep, 3, -1},
        {deep, 2, TST_ATTRIB_TYPE},
        {deep, 5, -1},
        {group, 2, GROUPISH_TYPE},
        {group, 1, TST_ENTITY_TYPE},
        {group, 3, -1},
        {body, 0, BODY_TYPE},
        {body, BODY_LEVEL, BODY_TYPE},
        {body, 2, -1},
        {plane, 0, PLANE_TYPE},
        {plane, 1, SURFACE_TYPE},
        {plane, 2, PLANE_TYPE},
        {plane, 3, -1},
        {plane, -1, SURFACE_TYPE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.e->identity(c.level), c.expected) << c.e->type_name() << " level " << c.level;
    EXPECT_GE(TST_ATTRIB_TYPE, 1000);
    // Two classes derived from the same base must still get codes of their own, or a search by
    // type would mix them up.
    EXPECT_NE(TOKENS_ATTRIB_TYPE, DEEP_ATTRIB_TYPE);
    EXPECT_TRUE(is_BODY(body));
    EXPECT_TRUE(is_SURFACE(plane));
    EXPECT_TRUE(is_PLANE(plane));
    EXPECT_FALSE(is_CONE(plane));
    EXPECT_TRUE(is_ATTRIB(tokens));
    EXPECT_FALSE(is_BODY(nullptr));
    // A class test holds for the class and everything derived from it.
    for (const ENTITY* e : {static_cast<const ENTITY*>(body), static_cast<const ENTITY*>(tokens),
                            static_cast<const ENTITY*>(deep), static_cast<const ENTITY*>(group),
                            static_cast<const ENTITY*>(plane)})
        EXPECT_TRUE(is_ENTITY(e)) << e->type_name();
    EXPECT_FALSE(is_ENTITY(nullptr));
    EXPECT_TRUE(is_ATTRIB(deep));
    EXPECT_FALSE(is_ATTRIB(group));
    EXPECT_FALSE(is_SURFACE(body));
    EXPECT_FALSE(tokens->is_deepcopyable());
    EXPECT_TRUE(body->is_deepcopyable());
}

TEST_F(EntityProtocol, TypeNamesOfKernelClasses)
{
    outcome result;
    ENTITY_LIST all;
    result = in_bracket([&] {
        all = make_every_kind();
    });
    ASSERT_TRUE(result.ok());
    ENTITY_LIST scan = all;
    // The list grows while it is walked: copy_scan adds what an entity points at, and count() is
    // read again on each turn, so the additions are scanned too. The walk ends because adding an
    // entity already present does not lengthen the list.
    for (int i = 0; i < scan.count(); ++i)
        scan[i]->copy_scan(scan);
    std::set<std::string> names;
    for (int i = 0; i < scan.count(); ++i)
        names.insert(scan[i]->type_name());
    for (const char* n : {"body", "lump", "shell", "subshell", "face", "loop", "coedge", "edge", "vertex", "point", "wire",
                          "transform", "plane", "cone", "sphere", "torus", "spline", "straight", "ellipse", "intcurve",
                          "pcurve", "attrib"})
        EXPECT_TRUE(names.count(n)) << n;
}

TEST_F(EntityProtocol, LookupNumbersInOrderOfFirstLookup)
{
    outcome result;
    TST_ENTITY* a = nullptr;
    TST_ENTITY* b = nullptr;
    result = in_bracket([&] {
        a = ACIS_NEW TST_ENTITY;
        b = ACIS_NEW TST_ENTITY;
    });
    // An argument of 0 merely asks and leaves the entity unnumbered; an argument of 1 gives it a
    // number if it has none. So b, made second but looked up first, gets 0, and a gets 1 later.
    EXPECT_EQ(a->lookup(0), -1);
    // The class has no table entry until one of its entities is numbered. This holds only if
    // nothing has numbered a TST_ENTITY before this point.
    EXPECT_EQ(dmap.find(&TST_ENTITY_TYPE), nullptr);
    EXPECT_EQ(b->lookup(1), 0);
    ASSERT_NE(dmap.find(&TST_ENTITY_TYPE), nullptr);
    EXPECT_STREQ(dmap.find(&TST_ENTITY_TYPE)->name(), "tstEnt");
    EXPECT_EQ(a->lookup(0), -1);
    EXPECT_EQ(a->lookup(1), 1);
    EXPECT_EQ(b->lookup(0), 0);
    // The printed number is the one from lookup, so a shows as $1 although it was made first. A
    // null pointer prints -1 and no class name.
    EXPECT_STREQ(format_pointer(a, 1), "tstEnt $1");
    EXPECT_STREQ(format_pointer(nullptr, 1), "$-1");
}

TEST_F(EntityProtocol, DebugEntPrintsNameNumberAttributesAndOwner)
{
    outcome result;
    BODY* body = nullptr;
    TST_ATTRIB* a = nullptr;
    result = in_bracket([&] {
        body = ACIS_NEW BODY;
        a = ACIS_NEW TST_ATTRIB(body);
    });
    char buf[512] = {};
    // The stream is given one byte less than the zero-filled buffer, so the last byte stays zero
    // and the text is terminated whatever is printed.
    FILE* f = fmemopen(buf, sizeof buf - 1, "w");
    body->debug_ent(f);
    a->debug_ent(f);
    // Output may sit in the stream's own buffer until it is closed, so the comparison has to come
    // after this.
    std::fclose(f);
    // Numbers run separately for each class, which is why the body and the attribute are both $0.
    // The attribute gets its number while the body prints its chain and keeps it when it prints
    // itself.
    EXPECT_STREQ(buf, "body $0\n\tAttributes: tst $0\n"
                      "tst $0\n\tAttributes: $-1\n\tOwner: body $0\n");
}

// Arguments that identify themselves as "int". The test asks once with a method id that disagrees
// with this and once with one that agrees, so the zero in the second case comes from there being
// no method and not from a mismatch.
struct Args : METHOD_ARGS {
    const char* id() const override { return "int"; }
};

TEST_F(EntityProtocol, CallMethodAnswersZeroWithoutMethods)
{
    outcome result;
    TST_ATTRIB* a = nullptr;
    result = in_bracket([&] {
        a = ACIS_NEW TST_ATTRIB;
    });
    EXPECT_EQ(a->call_method(METHOD_ID("m", "double"), Args()), 0);
    EXPECT_EQ(a->call_method(METHOD_ID("m", "int"), Args()), 0);
    // A table with nothing entered answers null, even for a well-formed id.
    METHOD_TABLE t;
    EXPECT_EQ(t.find(METHOD_ID("m", "int")), nullptr);
}

TEST_F(EntityProtocol, ZeroDirectionsThrowInsideABracketAndLeaveNothing)
{
    outcome result;
    const std::size_t before = kernel_registry::count();
    result = in_bracket([&] {
        // The point is made without trouble before the next line throws, so there is a finished
        // entity to undo and not just the failed one.
        ACIS_NEW APOINT(1, 2, 3);
        ACIS_NEW PLANE(SPAposition(), SPAunit_vector(0, 0, 0));
    });
    // The exception does not leave in_bracket; it arrives here as the error number of the outcome.
    EXPECT_EQ(result.error_number(), 1100);
    // The registry is back at its earlier count, so neither the point nor anything of the plane
    // has stayed behind.
    EXPECT_EQ(kernel_registry::count(), before);
}

TEST_F(EntityProtocol, EntityListIsAnOrderedSet)
{
    outcome result;
    ENTITY_LIST l;
    TST_ENTITY* e[3];
    result = in_bracket([&] {
        for (auto& x : e)
            x = ACIS_NEW TST_ENTITY;
    });
    EXPECT_EQ(l.add(e[0]), 0);
    EXPECT_EQ(l.add(e[1]), 1);
    // Adding a member again answers the place it already has and leaves the count at 2. Null is
    // refused with -1.
    EXPECT_EQ(l.add(e[0]), 0);
    EXPECT_EQ(l.add(nullptr), -1);
    EXPECT_EQ(l.count(), 2);
    l.add(e[2]);
    // Removal answers the place the entry had and closes the gap: e[2] moves from place 2 to place
    // 1.
    EXPECT_EQ(l.remove(e[0]), 0);
    EXPECT_EQ(l.lookup(e[2]), 1);
    EXPECT_EQ(l.lookup(e[0]), -1);
    ENTITY_LIST copy = l;
    // init() sets the cursor that next() advances back to the front. After the last entry next()
    // answers null.
    copy.init();
    EXPECT_EQ(copy.next(), e[1]);
    EXPECT_EQ(copy.next(), e[2]);
    EXPECT_EQ(copy.next(), nullptr);
    // The list has two entries, so index 5 is out of range and reads as null.
    EXPECT_EQ(copy[5], nullptr);
}

// Short and long lists alike, across the length where a list starts to
// keep an index: every entry keeps its place through adding again,
// removing from the middle and the front, adding back, copying and
// emptying, as a plain array of its entries would.
TEST_F(EntityProtocol, EntityListKeepsItsOrderAtEveryLength)
{
    constexpr int most = 24;
    std::vector<TST_ENTITY*> made(most);
    ASSERT_TRUE(in_bracket([&] {
                    for (auto& x : made)
                        x = ACIS_NEW TST_ENTITY;
                }).ok());
    // Checks both directions: the entry at each place and the place that lookup gives for it.
    // Entities missing from the expected order must look up as -1, which would expose an index
    // still holding a removed or cleared entry.
    const auto matches = [&](const ENTITY_LIST& l, const std::vector<ENTITY*>& order) {
        if (l.count() != static_cast<int>(order.size()))
            return false;
        for (int i = 0; i < l.count(); ++i)
            if (l[i] != order[static_cast<std::size_t>(i)] || l.lookup(order[static_cast<std::size_t>(i)]) != i)
                return false;
        for (TST_ENTITY* e : made)
            if (std::find(order.begin(), order.end(), e) == order.end() && l.lookup(e) != -1)
                return false;
        return true;
    };
    for (int n : {1, 2, 7, 8, 9, 10, 16, 24}) {
        ENTITY_LIST l;
        // One length asks for its room ahead, so a list that never has to grow goes through the
        // same steps as the lists that do.
        if (n == 16)
            l.reserve(n);
        std::vector<ENTITY*> order;
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(l.add(made[static_cast<std::size_t>(i)]), i) << n;
            order.push_back(made[static_cast<std::size_t>(i)]);
        }
        // Adding the same entities a second time must answer their first places; the check that
        // follows shows the list did not get longer.
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(l.add(made[static_cast<std::size_t>(i)]), i) << n;
        ASSERT_TRUE(matches(l, order)) << n;
        std::vector<ENTITY*> removed;
        // Takes out every third entry from the back. For n = 8 these are 7, 4 and 1; since those
        // removed earlier lay further back, each is still at its original place when its turn
        // comes.
        for (int i = n - 1; i >= 0; i -= 3) {
            ENTITY* e = made[static_cast<std::size_t>(i)];
            const auto at = std::find(order.begin(), order.end(), e);
            ASSERT_EQ(l.remove(e), static_cast<int>(at - order.begin())) << n;
            order.erase(at);
            removed.push_back(e);
        }
        // A second removal of the same entity finds nothing and answers -1.
        ASSERT_EQ(l.remove(removed.front()), -1) << n;
        // For n = 1 the loop above has already emptied the list, so there is no front left to
        // take. Otherwise removing the front shifts every entry behind it by one.
        if (!order.empty()) {
            ASSERT_EQ(l.remove(order.front()), 0) << n;
            removed.push_back(order.front());
            order.erase(order.begin());
        }
        ASSERT_TRUE(matches(l, order)) << n;
        // Entities added back go to the end in the order they were removed, not to their former
        // places.
        for (ENTITY* e : removed) {
            ASSERT_EQ(l.add(e), static_cast<int>(order.size())) << n;
            order.push_back(e);
        }
        ASSERT_TRUE(matches(l, order)) << n;
        const ENTITY_LIST copy = l;
        EXPECT_TRUE(matches(copy, order)) << n;
        // After clearing, none of the made entities may be found, and the next addition starts
        // again at place 0.
        l.clear();
        EXPECT_TRUE(matches(l, {})) << n;
        EXPECT_EQ(l.add(made[0]), 0) << n;
    }
}

// --- attribute chains ---------------------------------------------------------

class AttributeChains : public KernelTest {};

TEST_F(AttributeChains, CreationOrderSearchesUnhookAndMove)
{
    outcome result;
    BODY* body = nullptr;
    BODY* other = nullptr;
    DEEP_ATTRIB* d1 = nullptr;
    TST_ATTRIB* t = nullptr;
    DEEP_ATTRIB* d2 = nullptr;
    result = in_bracket([&] {
        body = ACIS_NEW BODY;
        other = ACIS_NEW BODY;
        // The chain becomes d1, t, d2, in the order of creation. The plain TST_ATTRIB between the
        // two DEEP_ATTRIBs gives the typed searches something to step over.
        d1 = ACIS_NEW DEEP_ATTRIB(body, 1);
        t = ACIS_NEW TST_ATTRIB(body);
        d2 = ACIS_NEW DEEP_ATTRIB(body, 2);
    });
    EXPECT_EQ(body->attrib(), d1);
    EXPECT_EQ(d1->next(), t);
    EXPECT_EQ(t->next(), d2);
    EXPECT_EQ(d2->previous(), t);
    EXPECT_EQ(d2->entity(), body);
    EXPECT_EQ(d2->owner(), body);
    EXPECT_EQ(find_leaf_attrib(body, DEEP_ATTRIB_TYPE), d1);
    // The search goes on with the class of the attribute it is given, so from d1 it passes t and
    // lands on d2.
    EXPECT_EQ(find_next_leaf_attrib(d1), d2);
    EXPECT_EQ(find_next_leaf_attrib(d2), nullptr);
    EXPECT_EQ(find_leaf_attrib(nullptr, DEEP_ATTRIB_TYPE), nullptr);
    EXPECT_EQ(find_next_leaf_attrib(nullptr), nullptr);
    // The match is on the exact class. DEEP_ATTRIB derives from TST_ATTRIB and d1 comes first in
    // the chain, yet the answer is t.
    EXPECT_EQ(find_leaf_attrib(body, TST_ATTRIB_TYPE), t);

    result = in_bracket([&] {
        // Unhooking takes the attribute off its owner without ending it: it is not lost, and its
        // former neighbours are joined to each other.
        t->unhook();
    });
    EXPECT_EQ(t->entity(), nullptr);
    EXPECT_FALSE(t->is_lost());
    EXPECT_EQ(d1->next(), d2);
    EXPECT_EQ(d2->previous(), d1);

    result = in_bracket([&] {
        // d1 is the head of the chain, so moving it must also change the body's own pointer to the
        // chain, which then starts at d2.
        d1->move(other);
    });
    EXPECT_EQ(body->attrib(), d2);
    EXPECT_EQ(d2->previous(), nullptr);
    EXPECT_EQ(other->attrib(), d1);
    EXPECT_EQ(d1->entity(), other);
}

TEST_F(AttributeChains, LosingTheOwnerLosesItsAttributes)
{
    outcome result;
    BODY* body = nullptr;
    TST_ATTRIB* a = nullptr;
    result = in_bracket([&] {
        body = make_unit_cube();
        a = ACIS_NEW TST_ATTRIB(body->lump()->shell()->face());
    });
    EXPECT_TRUE(api_del_entity(body).ok());
    // The lost entities are still read here, even through the links of the lost body. That relies
    // on them staying in memory after the deletion, unlike in the Bake test that runs with logging
    // off.
    EXPECT_TRUE(body->is_lost());
    EXPECT_TRUE(a->is_lost());
    EXPECT_TRUE(body->lump()->shell()->face()->is_lost());
}

TEST_F(AttributeChains, CallbacksReachEveryAttributeInChainOrder)
{
    outcome result;
    BODY* body = nullptr;
    BODY* piece = nullptr;
    result = in_bracket([&] {
        body = ACIS_NEW BODY;
        piece = ACIS_NEW BODY;
        ACIS_NEW REC_ATTRIB(body, 1);
        // Leaves no trace in the log, but stands between the two recorders, so a notification has
        // to get past it to reach the second one.
        ACIS_NEW TST_ATTRIB(body);
        ACIS_NEW REC_ATTRIB(body, 2);
        notify_split_owner(body, piece);
        notify_merge_owner(body, piece, TRUE);
        notify_copy_owner(body, piece);
        notify_trans_owner(body, scale_transf(2));
        notify_reverse_owner(body);
    });
    // For each notification recorder 1 answers before recorder 2, and one notification is finished
    // before the next begins. The TRUE passed to the merge shows up as "deleting".
    const std::vector<std::string> expected = {"split 1 piece", "split 2 piece", "merge 1 deleting", "merge 2 deleting",
                                               "copy 1", "copy 2", "trans 1", "trans 2", "reverse 1", "reverse 2"};
    EXPECT_EQ(REC_ATTRIB::log(), expected);
}

TEST_F(AttributeChains, CopyBodyCopiesAttributesAndNullsOutsidePointers)
{
    outcome result;
    BODY* body = nullptr;
    BODY* outside = nullptr;
    TOKENS_ATTRIB* t = nullptr;
    GROUPISH* g = nullptr;
    result = in_bracket([&] {
        body = make_unit_cube();
        outside = ACIS_NEW BODY;
        t = ACIS_NEW TOKENS_ATTRIB(body);
        t->i = 7;
        t->link = outside;                         // not copied: null in the copy
        t->link2 = body->lump()->shell()->face();  // copied: points at the copy's face
        ACIS_NEW DEEP_ATTRIB(body->lump()->shell()->face(), 5);
        g = ACIS_NEW GROUPISH;
        // The name and the transform are set so that the copy can be seen to come without them.
        std::strcpy(g->name, "grp");
        g->set_transform(translate_transf(SPAvector(1, 0, 0)));
    });
    ASSERT_TRUE(result.ok());
    BODY* copy = nullptr;
    ASSERT_TRUE(api_copy_body(body, copy).ok());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, body);
    TOKENS_ATTRIB* ct = static_cast<TOKENS_ATTRIB*>(find_leaf_attrib(copy, TOKENS_ATTRIB_TYPE));
    ASSERT_NE(ct, nullptr);
    EXPECT_NE(ct, t);
    EXPECT_EQ(ct->i, 7);
    EXPECT_EQ(ct->entity(), copy);
    EXPECT_EQ(ct->link, nullptr);
    EXPECT_EQ(ct->link2, copy->lump()->shell()->face());
    DEEP_ATTRIB* cd = static_cast<DEEP_ATTRIB*>(find_leaf_attrib(copy->lump()->shell()->face(), DEEP_ATTRIB_TYPE));
    ASSERT_NE(cd, nullptr);
    EXPECT_EQ(cd->value, 5);
    // Topology is a real copy with the same shape.
    int faces = 0;
    for (FACE* f = copy->lump()->shell()->face(); f; f = f->next()) {
        ++faces;
        // The back pointers must lead to the copy's own shell and loop. A pointer left at the
        // original would still be valid, so only this comparison shows it.
        EXPECT_EQ(f->shell(), copy->lump()->shell());
        EXPECT_NE(f->loop()->start()->partner(), nullptr);
        EXPECT_EQ(f->loop()->start()->loop(), f->loop());
    }
    EXPECT_EQ(faces, 6);
    // A group-like entity copies only the kernel part.
    ENTITY_LIST roots, copies;
    roots.add(g);
    ASSERT_TRUE(api_copy_entity_list(roots, copies).ok());
    GROUPISH* cg = static_cast<GROUPISH*>(copies[0]);
    EXPECT_EQ(cg->transform_ptr, nullptr);
    EXPECT_STREQ(cg->name, "");

    // An attribute may drag an entity it points at into the copy.
    ASSERT_TRUE(in_bracket([&] {
                    // The attribute was made in an earlier bracket and its fields are written
                    // directly, so its old state must be saved before the first write for history
                    // to restore it.
                    t->backup();
                    t->link2 = g;
                    t->drag = true;
                }).ok());
    BODY* copy2 = nullptr;
    ASSERT_TRUE(api_copy_body(body, copy2).ok());
    auto* ct2 = static_cast<TOKENS_ATTRIB*>(find_leaf_attrib(copy2, TOKENS_ATTRIB_TYPE));
    ASSERT_NE(ct2, nullptr);
    ASSERT_NE(ct2->link2, nullptr);
    EXPECT_NE(ct2->link2, g);
    EXPECT_EQ(ct2->link2->identity(2), GROUPISH_TYPE);
}

// An attribute whose copy_scan adds the free-standing plan it points at: each
// body copy gets one copy of the plan, attributes included, shared by every
// copied pointer to it.
TEST_F(AttributeChains, CopyBodyDragsAFloorPlanLikeTarget)
{
    BODY* body = nullptr;
    TST_ENTITY* plan = nullptr;
    TOKENS_ATTRIB* on_body = nullptr;
    TOKENS_ATTRIB* on_face = nullptr;
    TOKENS_ATTRIB* plain = nullptr;
    ASSERT_TRUE(in_bracket([&] {
                    body = make_unit_cube();
                    plan = ACIS_NEW TST_ENTITY;
                    // Gives the plan something attached to it, so that dragging it in has to bring
                    // its attribute along too.
                    ACIS_NEW DEEP_ATTRIB(plan, 11);
                    on_body = ACIS_NEW TOKENS_ATTRIB(body);
                    on_body->drag = true;
                    on_body->link2 = plan;
                    on_face = ACIS_NEW TOKENS_ATTRIB(body->lump()->shell()->face());
                    on_face->drag = true;
                    on_face->link2 = plan;
                    plain = ACIS_NEW TOKENS_ATTRIB(body);  // points at the plan without dragging it
                    plain->link2 = plan;
                }).ok());
    BODY* copy = nullptr;
    ASSERT_TRUE(api_copy_body(body, copy).ok());
    auto* c_body = static_cast<TOKENS_ATTRIB*>(find_leaf_attrib(copy, TOKENS_ATTRIB_TYPE));
    ASSERT_NE(c_body, nullptr);
    // The copy's chain keeps the order of the original, where on_body was made before plain; so
    // the next attribute of this class is the copy of plain.
    auto* c_plain = static_cast<TOKENS_ATTRIB*>(find_next_leaf_attrib(c_body));
    ASSERT_NE(c_plain, nullptr);
    auto* c_face = static_cast<TOKENS_ATTRIB*>(find_leaf_attrib(copy->lump()->shell()->face(), TOKENS_ATTRIB_TYPE));
    ASSERT_NE(c_face, nullptr);

    ENTITY* c_plan = c_body->link2;
    ASSERT_NE(c_plan, nullptr);
    EXPECT_NE(c_plan, plan);
    EXPECT_EQ(c_plan->identity(0), TST_ENTITY_TYPE);
    EXPECT_FALSE(c_plan->is_lost());
    EXPECT_EQ(c_face->link2, c_plan);   // one plan copy for both pointers
    EXPECT_EQ(c_plain->link2, c_plan);  // dragged in by the others, so not outside the copy
    auto* c_plan_attrib = static_cast<DEEP_ATTRIB*>(find_leaf_attrib(c_plan, DEEP_ATTRIB_TYPE));
    ASSERT_NE(c_plan_attrib, nullptr);
    EXPECT_EQ(c_plan_attrib->value, 11);
    EXPECT_EQ(c_plan_attrib->entity(), c_plan);
    // The original plan keeps its own attribute and is still the originals' target.
    EXPECT_EQ(find_leaf_attrib(plan, DEEP_ATTRIB_TYPE)->entity(), plan);
    EXPECT_EQ(on_body->link2, plan);

    // A second copy drags a plan of its own.
    BODY* copy2 = nullptr;
    ASSERT_TRUE(api_copy_body(body, copy2).ok());
    auto* c2 = static_cast<TOKENS_ATTRIB*>(find_leaf_attrib(copy2, TOKENS_ATTRIB_TYPE));
    ASSERT_NE(c2, nullptr);
    ASSERT_NE(c2->link2, nullptr);
    EXPECT_NE(c2->link2, plan);
    EXPECT_NE(c2->link2, c_plan);

    // Without any dragging attribute the plan is outside the copy: null.
    ASSERT_TRUE(in_bracket([&] {
                    // Both dragging attributes are switched off, since either one alone would
                    // still bring the plan into the copy.
                    on_body->backup();
                    on_body->drag = false;
                    on_face->backup();
                    on_face->drag = false;
                }).ok());
    BODY* copy3 = nullptr;
    ASSERT_TRUE(api_copy_body(body, copy3).ok());
    auto* c3 = static_cast<TOKENS_ATTRIB*>(find_leaf_attrib(copy3, TOKENS_ATTRIB_TYPE));
    ASSERT_NE(c3, nullptr);
    EXPECT_EQ(c3->link2, nullptr);
}

TEST_F(AttributeChains, SameEdgeGroupTurnsAboutTheVertex)
{
    outcome result;
    BODY* cube = nullptr;
    result = in_bracket([&] {
        cube = make_unit_cube();
    });
    FACE* bottom = cube->lump()->shell()->face();
    COEDGE* c = bottom->loop()->start();
    VERTEX* v = c->start();
    // Three edges meet at a corner of a cube.
    EXPECT_EQ(v->count_edges(), 3);
    // The previous coedge ends at v and the partner runs along the same edge, so both touch v. In
    // a four-sided loop the coedge two steps on lies on the opposite side.
    EXPECT_TRUE(same_edge_group(v, c, c->previous()));
    EXPECT_TRUE(same_edge_group(v, c, c->partner()));
    EXPECT_FALSE(same_edge_group(v, c, c->next()->next()));  // does not touch v
}

}  // namespace

namespace {

class Bake : public KernelTest {};

TEST_F(Bake, BakingMovesGeometryAndTellsTheAttributes)
{
    BODY* cube = nullptr;
    ASSERT_TRUE(in_bracket([&] {
                    cube = make_unit_cube();
                    ACIS_NEW REC_ATTRIB(cube, 1);
                    ACIS_NEW REC_ATTRIB(cube->lump()->shell()->face(), 2);
                }).ok());
    FACE* bottom = cube->lump()->shell()->face();
    APOINT* p = bottom->loop()->start()->start()->geometry();
    const SPAposition before = p->coords();
    // Bakes and then fails on purpose in the same bracket, so the moved geometry has to be put
    // back with the rest of the operation.
    const outcome failed = in_bracket([&] {
        kernel_bake_transform(cube, translate_transf(SPAvector(0, 0, 5)));
        sys_error(1000);
    });
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(p->coords(), before);
    // The log is a plain static vector that the roll back does not reach, so anything the failed
    // bake recorded is dropped before the run that counts.
    REC_ATTRIB::log().clear();
    ASSERT_TRUE(in_bracket([&] { kernel_bake_transform(cube, translate_transf(SPAvector(0, 0, 5))); }).ok());
    EXPECT_EQ(p->coords(), before + SPAvector(0, 0, 5));
    EXPECT_EQ(static_cast<PLANE*>(bottom->geometry())->root_point().z(), 5.0);
    // The bake is asked for on the body, yet the attribute on the face hears of it too, after the
    // one on the body.
    EXPECT_EQ(REC_ATTRIB::log(), (std::vector<std::string>{"trans 1", "trans 2"}));
}

TEST_F(Bake, LosingWithoutHistoryFreesAfterTheOperation)
{
    set_logging(FALSE);
    VERTEX* v = ACIS_NEW VERTEX(ACIS_NEW APOINT(1, 0, 0));
    // A closed edge: it starts and ends at the same vertex, so that vertex has to be lost once and
    // not twice.
    EDGE* circle = ACIS_NEW EDGE(v, v, ACIS_NEW ELLIPSE(SPAposition(), SPAunit_vector(0, 0, 1), SPAvector(1, 0, 0), 1));
    const std::size_t before = kernel_registry::count();
    circle->lose();
    EXPECT_TRUE(v->is_lost());
    // Losing only marks the entities, which is why v could still be read above. Noting the state
    // frees them, and after that neither v nor circle may be touched.
    DELTA_STATE* ds = nullptr;
    api_note_state(ds);
    // The four are the edge, its ellipse, the vertex and its point.
    EXPECT_EQ(kernel_registry::count(), before - 4);
    set_logging(TRUE);
}

}  // namespace

// The live-entity set through growth and endings in every order: it holds
// exactly the entities alive, however their addresses fall in its table.
TEST_F(EntityProtocol, LiveEntitySetFollowsMakingAndEnding)
{
    set_logging(FALSE);
    const std::size_t before = kernel_registry::count();
    std::vector<APOINT*> points;
    for (int i = 0; i < 20000; ++i)
        points.push_back(ACIS_NEW APOINT(i, 0, 0));
    EXPECT_EQ(kernel_registry::count(), before + points.size());
    std::vector<bool> alive(points.size(), true);
    std::size_t left = points.size();
    // A later pass skips what an earlier one ended: the pass for 2 finds no multiples of 6 left.
    // What survives shares no factor with 30, such as 1, 7, 11 and 13, which leaves 5334 of the
    // 20000.
    for (int pass : {3, 2, 5})
        for (std::size_t i = 0; i < points.size(); ++i)
            if (alive[i] && i % static_cast<std::size_t>(pass) == 0) {
                points[i]->lose();
                alive[i] = false;
                --left;
            }
    // Ended entities go once the operation is over; the rest are all there.
    DELTA_STATE* ds = nullptr;
    api_note_state(ds);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (alive[i]) {
            // Live points are asked for one by one. That the ended ones are gone shows in the
            // total below, without using their pointers again.
            ASSERT_TRUE(kernel_registry::contains(points[i])) << i;
        }
    }
    EXPECT_EQ(kernel_registry::count(), before + left);
    // The survivors are scattered over the table by now, and ending them must bring the count back
    // exactly to where it began.
    for (std::size_t i = 0; i < points.size(); ++i)
        if (alive[i])
            points[i]->lose();
    api_note_state(ds);
    EXPECT_EQ(kernel_registry::count(), before);
    set_logging(TRUE);
}

// The entities of a model opened after another one ended are laid out in
// the order they are made, as on a fresh start: a restore then walks its
// entities through memory in order, where blocks handed back in the order
// of the live-entity table would scatter them over every slab.
TEST_F(EntityProtocol, AModelMadeAfterAnotherEndedIsLaidOutInMakingOrder)
{
    // The order of addresses is a property of the block pool; a general heap promises none, so
    // there is nothing to check without it.
    if (!kernel_blocks::pooled)
        GTEST_SKIP() << "blocks come from the heap";
    set_logging(FALSE);
    constexpr int count = 20000;
    // None of these points is lost by the test, so stopping the modeller has to end the whole
    // model and hand its blocks back.
    for (int i = 0; i < count; ++i)
        ACIS_NEW APOINT(i, 0, 0);
    api_stop_modeller();
    ASSERT_TRUE(api_start_modeller(0).ok());
    set_logging(FALSE);
    std::vector<std::uintptr_t> addresses;
    // Kept as integers, because the language gives no dependable order for pointers to separate
    // objects under a plain comparison.
    for (int i = 0; i < count; ++i)
        addresses.push_back(reinterpret_cast<std::uintptr_t>(ACIS_NEW APOINT(i, 0, 0)));
    std::size_t outOfOrder = 0;
    // Counts the steps where an address lies below the one before it. A single step back fails the
    // test, while gaps between blocks are allowed.
    for (std::size_t i = 1; i < addresses.size(); ++i)
        if (addresses[i] < addresses[i - 1])
            ++outOfOrder;
    EXPECT_EQ(outOfOrder, 0u);
}
