#include "TestEntities.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Text of the model without info lines: equal texts mean every field and link is equal.
std::string snapshot(const ENTITY_LIST& roots)
{
    int major = 0, minor = 0;
    api_get_save_version(major, minor);
    api_save_version(1, 6);
    std::string s;
    EXPECT_TRUE(save_entity_list_to_string(s, TRUE, roots).ok());
    api_save_version(major, minor);
    return s;
}

DELTA_STATE* note(HISTORY_STREAM* hs, const char* name = nullptr)
{
    DELTA_STATE* ds = nullptr;
    EXPECT_TRUE(api_note_state(ds, hs).ok());
    if (ds && name)
        ds->set_name(name);
    return ds;
}

int roll(HISTORY_STREAM* hs, int n)
{
    int done = 0;
    EXPECT_TRUE(api_roll_n_states(hs, n, done).ok());
    return done;
}

class History : public KernelTest {
protected:
    void SetUp() override
    {
        KernelTest::SetUp();
        hs = get_default_stream();
        api_set_int_option("history_checks", 1);
    }
    HISTORY_STREAM* hs = nullptr;
};

TEST_F(History, RollsBackAndForwardThroughNotedStates)
{
    BODY* body = nullptr;
    FACE* face = nullptr;
    TOKENS_ATTRIB* t = nullptr;
    TST_ATTRIB* a1 = nullptr;
    DEEP_ATTRIB* a2 = nullptr;
    APOINT* point = nullptr;
    ENTITY_LIST roots;

    ASSERT_TRUE(in_bracket([&] {
                    body = make_unit_cube();
                    face = body->lump()->shell()->face();
                    point = face->loop()->start()->start()->geometry();
                }).ok());
    roots.add(body);
    DELTA_STATE* s1 = note(hs, "one");
    const std::string t1 = snapshot(roots);

    ASSERT_TRUE(in_bracket([&] {
                    point->set_coords(SPAposition(-1, -2, -3));
                    t = ACIS_NEW TOKENS_ATTRIB(body);
                    t->i = 1;
                    a1 = ACIS_NEW TST_ATTRIB(face);
                    a2 = ACIS_NEW DEEP_ATTRIB(face, 2);
                }).ok());
    ASSERT_TRUE(in_bracket([&] {
                    t->backup();
                    t->link = a2;  // a link between attributes
                }).ok());
    DELTA_STATE* s2 = note(hs, "two");
    const std::string t2 = snapshot(roots);

    ASSERT_TRUE(in_bracket([&] {
                    a1->lose();
                    a2->move(body);
                    t->set_value(3);
                    face->next()->set_sense(REVERSED);
                }).ok());
    DELTA_STATE* s3 = note(hs, "three");
    const std::string t3 = snapshot(roots);
    ASSERT_NE(t1, t2);
    ASSERT_NE(t2, t3);
    EXPECT_EQ(hs->get_current_ds(), s3);
    EXPECT_EQ(s3->prev(), s2);
    EXPECT_EQ(s2->prev(), s1);
    EXPECT_STREQ(s2->name(), "two");

    EXPECT_EQ(roll(hs, -1), -1);
    EXPECT_EQ(hs->get_current_ds(), s2);
    EXPECT_EQ(snapshot(roots), t2);
    EXPECT_FALSE(a1->is_lost());
    EXPECT_EQ(a1->entity(), face);
    EXPECT_EQ(a2->entity(), face);
    EXPECT_EQ(t->i, 1);
    EXPECT_EQ(t->link, a2);
    EXPECT_EQ(body->lump()->shell()->face(), face);  // same pointers throughout

    // The rolled state's bulletins now describe the roll: a1 came back.
    bool found_a1 = false;
    for (BULLETIN_BOARD* bb = s3->bb(); bb; bb = bb->next())
        for (BULLETIN* b = bb->start_b(); b; b = b->next()) {
            if (b->new_entity_ptr() == a1 && b->type() == CREATE_BULLETIN)
                found_a1 = true;
            if (b->type() == CHANGE_BULLETIN && b->new_entity_ptr() == t) {
                // The copy holds the contents from before the roll.
                EXPECT_EQ(static_cast<TOKENS_ATTRIB*>(b->old_entity_ptr())->i, 3);
                EXPECT_TRUE(b->old_entity_ptr()->is_backup_copy());
            }
        }
    EXPECT_TRUE(found_a1);

    EXPECT_EQ(roll(hs, -1), -1);
    EXPECT_EQ(snapshot(roots), t1);
    EXPECT_TRUE(t->is_lost());
    EXPECT_EQ(body->attrib(), nullptr);
    EXPECT_EQ(point->coords(), SPAposition(0, 0, 0));

    EXPECT_EQ(roll(hs, -5), -1);  // only the first state is left to undo
    EXPECT_EQ(hs->get_current_ds(), nullptr);
    EXPECT_TRUE(body->is_lost());
    EXPECT_FALSE(hs->can_roll_back());
    EXPECT_TRUE(hs->can_roll_forward());

    EXPECT_EQ(roll(hs, 1), 1);
    EXPECT_FALSE(body->is_lost());
    EXPECT_EQ(snapshot(roots), t1);
    EXPECT_EQ(roll(hs, 2), 2);
    EXPECT_EQ(snapshot(roots), t3);
    EXPECT_TRUE(a1->is_lost());
    EXPECT_EQ(a2->entity(), body);
    EXPECT_EQ(t->i, 3);
    EXPECT_EQ(roll(hs, 1), 0);
    EXPECT_EQ(roll(hs, -1), -1);
    EXPECT_EQ(snapshot(roots), t2);
}

TEST_F(History, PendingChangesAreDiscardedByARoll)
{
    APOINT* p = nullptr;
    ASSERT_TRUE(in_bracket([&] { p = ACIS_NEW APOINT(1, 1, 1); }).ok());
    note(hs);
    ASSERT_TRUE(in_bracket([&] { p->set_coords(SPAposition(2, 2, 2)); }).ok());
    EXPECT_EQ(pending_bulletin_board_count(), 1);
    EXPECT_EQ(roll(hs, 0), 0);
    EXPECT_EQ(pending_bulletin_board_count(), 0);
    EXPECT_EQ(p->coords(), SPAposition(1, 1, 1));
    EXPECT_EQ(hs->get_current_ds(), hs->get_root_ds());
}

TEST_F(History, FailedInnerBracketUndoesOnlyItsOwnChanges)
{
    APOINT* outer = nullptr;
    APOINT* inner = nullptr;
    const std::size_t before = kernel_registry::count();
    outcome inner_result;
    const outcome r = in_bracket([&] {
        outer = ACIS_NEW APOINT(1, 0, 0);
        inner_result = in_bracket([&] {
            inner = ACIS_NEW APOINT(2, 0, 0);
            outer->set_coords(SPAposition(9, 9, 9));
            sys_error(1105);
        });
        outer->set_coords(SPAposition(1, 1, 0));
    });
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(inner_result.error_number(), 1105);
    EXPECT_EQ(outer->coords(), SPAposition(1, 1, 0));
    EXPECT_EQ(kernel_registry::count(), before + 1);  // the inner point is gone
    (void)inner;
}

TEST_F(History, ExceptionInsideTheBracketLeavesTheModelAsItWas)
{
    BODY* body = nullptr;
    ASSERT_TRUE(in_bracket([&] { body = make_unit_cube(); }).ok());
    ENTITY_LIST roots;
    roots.add(body);
    const std::string before = snapshot(roots);
    const std::size_t count = kernel_registry::count();
    const outcome r = in_bracket([&] {
        FACE* f = body->lump()->shell()->face();
        ACIS_NEW TOKENS_ATTRIB(f);
        f->set_sense(REVERSED);
        f->loop()->start()->start()->geometry()->set_coords(SPAposition(5, 5, 5));
        body->lump()->shell()->face()->next()->lose();
        sys_error(1003);
    });
    EXPECT_EQ(r.error_number(), 1003);
    EXPECT_EQ(snapshot(roots), before);
    EXPECT_EQ(kernel_registry::count(), count);
    // Other exceptions roll back and pass through.
    EXPECT_THROW(in_bracket([&] {
                     body->lump()->shell()->face()->set_sense(REVERSED);
                     throw std::runtime_error("x");
                 }),
                 std::runtime_error);
    EXPECT_EQ(snapshot(roots), before);
}

TEST_F(History, FieldSetWithoutBackupIsNotRestored)
{
    TOKENS_ATTRIB* t = nullptr;
    APOINT* p = nullptr;
    ASSERT_TRUE(in_bracket([&] {
                    t = ACIS_NEW TOKENS_ATTRIB;
                    p = ACIS_NEW APOINT(0, 0, 0);
                }).ok());
    DELTA_STATE* created = note(hs);
    // One state: a backed-up change of p and a change of t without backup.
    ASSERT_TRUE(in_bracket([&] {
                    p->set_coords(SPAposition(1, 0, 0));
                    t->set_value_no_backup(5);
                }).ok());
    ASSERT_NE(note(hs), nullptr);
    EXPECT_EQ(roll(hs, -1), -1);
    EXPECT_EQ(hs->get_current_ds(), created);
    EXPECT_FALSE(p->is_lost());
    EXPECT_FALSE(t->is_lost());
    EXPECT_EQ(p->coords().x(), 0);  // backed up: restored
    EXPECT_EQ(t->i, 5);             // not backed up: keeps its new value
    EXPECT_EQ(roll(hs, 1), 1);
    EXPECT_EQ(p->coords().x(), 1);
    EXPECT_EQ(t->i, 5);

    // Restored when the same entity was backed up earlier in that state.
    ASSERT_TRUE(in_bracket([&] { t->set_value(6); }).ok());
    ASSERT_TRUE(in_bracket([&] { t->set_value_no_backup(7); }).ok());
    ASSERT_NE(note(hs), nullptr);
    EXPECT_EQ(roll(hs, -1), -1);
    EXPECT_EQ(t->i, 5);
}

class HistoryStates : public History {
protected:
    // One state creating p, then one state per move of p to (i, 0, 0).
    void make_states(int n)
    {
        ASSERT_TRUE(in_bracket([&] { p = ACIS_NEW APOINT(0, 0, 0); }).ok());
        s.push_back(note(hs));
        for (int i = 1; i < n; ++i) {
            ASSERT_TRUE(in_bracket([&] { p->set_coords(SPAposition(i, 0, 0)); }).ok());
            s.push_back(note(hs));
        }
    }
    // The states listed; the count the stream keeps must agree.
    int count() const
    {
        DELTA_STATE_LIST l;
        hs->list_delta_states(l);
        EXPECT_EQ(hs->state_count(), l.count());
        return l.count();
    }
    APOINT* p = nullptr;
    std::vector<DELTA_STATE*> s;
};

TEST_F(HistoryStates, ListIsNewestFirstAndPruneDropsRedo)
{
    make_states(5);
    DELTA_STATE_LIST l;
    hs->list_delta_states(l);
    ASSERT_EQ(l.count(), 5);
    EXPECT_EQ(l[0], s[4]);
    EXPECT_EQ(l[4], s[0]);
    EXPECT_EQ(hs->get_root_ds(), s[0]);
    EXPECT_EQ(roll(hs, -2), -2);
    EXPECT_EQ(p->coords().x(), 2);
    EXPECT_TRUE(hs->can_roll_forward());
    hs->prune_following();
    EXPECT_FALSE(hs->can_roll_forward());
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(p->coords().x(), 2);
}

TEST_F(HistoryStates, MaxStatesDropsTheOldestButNeverTheCurrent)
{
    hs->set_max_states_to_keep(2);
    make_states(4);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(hs->get_root_ds(), s[2]);
    EXPECT_EQ(roll(hs, -5), -2);
    EXPECT_EQ(p->coords().x(), 1);  // the dropped states' changes stay
    EXPECT_FALSE(p->is_lost());
}

TEST_F(HistoryStates, RemoveAndAddKeepTheModel)
{
    make_states(3);
    ASSERT_TRUE(api_remove_state(s[2]).ok());
    EXPECT_EQ(hs->get_current_ds(), s[1]);
    EXPECT_EQ(p->coords().x(), 2);
    EXPECT_EQ(count(), 2);
    ASSERT_TRUE(api_add_state(s[2], hs).ok());
    EXPECT_EQ(hs->get_current_ds(), s[2]);
    EXPECT_EQ(s[2]->prev(), s[1]);
    EXPECT_EQ(roll(hs, -1), -1);
    EXPECT_EQ(p->coords().x(), 1);
    EXPECT_EQ(api_remove_state(nullptr).error_number(), 1001);
}

TEST_F(HistoryStates, DeleteKeepsTheChangesForGood)
{
    make_states(3);
    ASSERT_TRUE(api_delete_ds(s[2]).ok());
    EXPECT_EQ(hs->get_current_ds(), s[1]);
    EXPECT_EQ(p->coords().x(), 2);
    EXPECT_EQ(count(), 2);
}

TEST_F(HistoryStates, NothingPendingGivesNoState)
{
    DELTA_STATE* ds = reinterpret_cast<DELTA_STATE*>(1);
    EXPECT_TRUE(api_note_state(ds, hs).ok());
    EXPECT_EQ(ds, nullptr);
    EXPECT_FALSE(hs->can_roll_back());
}

// Undo, then a throw-away change noted and deleted: redo must still work.
TEST_F(HistoryStates, ThrowAwayStateAfterUndoKeepsRedo)
{
    make_states(3);
    EXPECT_EQ(roll(hs, -1), -1);
    ASSERT_TRUE(in_bracket([&] {
                    VERTEX* v = ACIS_NEW VERTEX(ACIS_NEW APOINT(0, 0, 0));
                    v->lose();
                }).ok());
    DELTA_STATE* ds = nullptr;
    EXPECT_EQ(api_note_state(ds, hs).error_number(), 3400);
    ASSERT_NE(ds, nullptr);
    EXPECT_FALSE(hs->can_roll_forward());
    ASSERT_TRUE(api_delete_ds(ds).ok());
    EXPECT_EQ(hs->get_current_ds(), s[1]);
    EXPECT_TRUE(hs->can_roll_forward());
    EXPECT_EQ(roll(hs, 1), 1);
    EXPECT_EQ(p->coords().x(), 2);
}

TEST_F(HistoryStates, ANewNoteDeletesTheSetAsideRedoStates)
{
    make_states(3);
    roll(hs, -1);
    ASSERT_TRUE(in_bracket([&] { p->set_coords(SPAposition(7, 0, 0)); }).ok());
    note(hs);
    ASSERT_TRUE(in_bracket([&] { p->set_coords(SPAposition(8, 0, 0)); }).ok());
    note(hs);
    EXPECT_FALSE(hs->can_roll_forward());
    EXPECT_EQ(count(), 4);
    roll(hs, -2);
    EXPECT_EQ(p->coords().x(), 1);
}

// The redo states set aside by a note can be deleted one by one; the note's
// own state is then an ordinary state.
TEST_F(HistoryStates, DeletingEverySetAsideStateLeavesAnOrdinaryState)
{
    make_states(3);
    roll(hs, -1);
    ASSERT_TRUE(in_bracket([&] { p->set_coords(SPAposition(7, 0, 0)); }).ok());
    DELTA_STATE* aside_owner = note(hs);
    ASSERT_TRUE(api_delete_ds(s[2]).ok());
    ASSERT_TRUE(api_delete_ds(aside_owner).ok());
    EXPECT_EQ(hs->get_current_ds(), s[1]);
    EXPECT_EQ(hs->get_newest_ds(), s[1]);
    EXPECT_FALSE(hs->can_roll_forward());
    EXPECT_EQ(p->coords().x(), 7);
    EXPECT_EQ(count(), 2);
}

// Deleting a set-aside state leaves the stream itself alone.
TEST_F(HistoryStates, DeletingASetAsideStateKeepsTheStream)
{
    struct Case {
        int deleted;    // index into s of the set-aside state deleted
        double redo_x;  // x after the restored redo is rolled forward
    };
    for (const Case c : {Case{2, 3}, Case{3, 2}}) {
        SCOPED_TRACE(c.deleted);
        hs->clear();
        s.clear();
        make_states(4);
        roll(hs, -2);
        ASSERT_TRUE(in_bracket([&] { p->set_coords(SPAposition(7, 0, 0)); }).ok());
        DELTA_STATE* aside_owner = note(hs);
        ASSERT_TRUE(api_delete_ds(s[c.deleted]).ok());
        EXPECT_EQ(hs->get_root_ds(), s[0]);
        EXPECT_EQ(hs->get_newest_ds(), aside_owner);
        EXPECT_EQ(hs->get_current_ds(), aside_owner);
        EXPECT_EQ(count(), 3);
        // Deleting the note's state brings back the redo state that is left.
        ASSERT_TRUE(api_delete_ds(aside_owner).ok());
        EXPECT_EQ(hs->get_current_ds(), s[1]);
        EXPECT_EQ(count(), 3);
        EXPECT_EQ(roll(hs, 1), 1);
        EXPECT_FALSE(hs->can_roll_forward());
        EXPECT_EQ(p->coords().x(), c.redo_x);
    }
}

// A set-aside redo state still belongs to its stream: adding it is refused
// and leaves it to redo.
TEST_F(HistoryStates, AddingASetAsideStateIsRefused)
{
    make_states(3);
    roll(hs, -1);
    ASSERT_TRUE(in_bracket([&] { p->set_coords(SPAposition(7, 0, 0)); }).ok());
    DELTA_STATE* aside_owner = note(hs);
    EXPECT_EQ(api_add_state(s[2], hs).error_number(), 1003);
    EXPECT_EQ(hs->get_newest_ds(), aside_owner);
    ASSERT_TRUE(api_delete_ds(aside_owner).ok());
    EXPECT_EQ(roll(hs, 1), 1);
    EXPECT_EQ(p->coords().x(), 2);
}

// After a mark, the stream tells the lowest state its chain changed at: a
// caller's facts about the chain below that state still hold. Rolls and the
// oldest states dropped to keep the limit change nothing below the newest.
TEST_F(HistoryStates, ChangesAfterAMarkAreToldFromTheLowestStateTheyTouch)
{
    const std::uint64_t none = ~std::uint64_t(0);
    struct Case {
        const char* what;
        std::function<void()> change;
        int lowest;                             // index into s of the lowest state changed; -1: none of them, -2: all
        std::function<void()> after = nullptr;  // once checked: what the change left to the caller
    };
    const Case cases[] = {
        {"rolls back and forth", [this] { roll(hs, -3);
             roll(hs, 3); }, -1},
        {"a new state noted and named",
         [this] {
             ASSERT_TRUE(in_bracket([&] { p->set_coords(SPAposition(9, 0, 0)); }).ok());
             note(hs, "new");
         },
         -1},
        {"the oldest dropped to keep the limit",
         [this] {
             hs->set_max_states_to_keep(3);
             ASSERT_TRUE(in_bracket([&] { p->set_coords(SPAposition(9, 0, 0)); }).ok());
             note(hs);
             EXPECT_EQ(hs->get_root_ds(), s[3]);
         },
         -1},
        {"a middle state named", [this] { s[2]->set_name("renamed"); }, 2},
        {"a middle state removed", [this] { EXPECT_TRUE(hs->remove(s[3])); }, 3,
         [this] { EXPECT_TRUE(api_delete_ds(s[3]).ok()); }},
        {"a middle state deleted", [this] { EXPECT_TRUE(api_delete_ds(s[1]).ok()); }, 1},
        {"redo states pruned", [this] { roll(hs, -2);
             hs->prune_following(); }, 3},
        {"a note after an undo",
         [this] {
             roll(hs, -3);
             ASSERT_TRUE(in_bracket([&] { p->set_coords(SPAposition(9, 0, 0)); }).ok());
             note(hs);
         },
         2},
        {"that note's state deleted, bringing the redo back",
         [this] {
             roll(hs, -3);
             ASSERT_TRUE(in_bracket([&] { p->set_coords(SPAposition(9, 0, 0)); }).ok());
             DELTA_STATE* owner = note(hs);
             hs->mark_changes();
             EXPECT_TRUE(api_delete_ds(owner).ok());
         },
         2},
        {"a removed state added again",
         [this] {
             EXPECT_TRUE(hs->remove(s[4]));
             hs->mark_changes();
             EXPECT_TRUE(api_add_state(s[4], hs).ok());
         },
         4},
        {"the stream cleared", [this] { hs->clear(); }, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hs->clear();
        hs->set_max_states_to_keep(0);
        s.clear();
        make_states(5);
        hs->mark_changes();
        EXPECT_EQ(hs->changed_since_mark(), none);
        const std::uint64_t newest = s.back()->serial();
        // Taken before the change: it may delete the state it is told from.
        std::vector<std::uint64_t> serials;
        for (const DELTA_STATE* d : s)
            serials.push_back(d->serial());
        c.change();
        if (c.lowest == -1)
            EXPECT_GT(hs->changed_since_mark(), newest);
        else
            EXPECT_EQ(hs->changed_since_mark(), c.lowest == -2 ? 0 : serials[static_cast<std::size_t>(c.lowest)]);
        if (c.after)
            c.after();
        count();
    }
}

TEST_F(HistoryStates, ClearKeepsTheModelAndPendingChanges)
{
    make_states(2);
    ASSERT_TRUE(in_bracket([&] { p->set_coords(SPAposition(5, 0, 0)); }).ok());
    hs->clear();
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(pending_bulletin_board_count(), 1);
    EXPECT_EQ(p->coords().x(), 5);
    EXPECT_NE(note(hs), nullptr);
}

TEST_F(History, Options)
{
    EXPECT_EQ(api_set_int_option("no_such_option", 1).error_number(), 1007);
    EXPECT_EQ(get_int_option("delete_forward_states"), 1);
    EXPECT_EQ(get_int_option("compress_bb"), 0);

    // compress_bb: an entity created and lost in one bracket leaves nothing.
    ASSERT_TRUE(api_set_int_option("compress_bb", 1).ok());
    const std::size_t before = kernel_registry::count();
    ASSERT_TRUE(in_bracket([&] { APOINT* q = ACIS_NEW APOINT(0, 0, 0); q->lose(); }).ok());
    EXPECT_EQ(pending_bulletin_board_count(), 0);
    EXPECT_EQ(kernel_registry::count(), before);
    api_set_int_option("compress_bb", 0);

    // Without delete_forward_states a note drops the redo states at once.
    api_set_int_option("delete_forward_states", 0);
    APOINT* p = nullptr;
    ASSERT_TRUE(in_bracket([&] { p = ACIS_NEW APOINT(0, 0, 0); }).ok());
    note(hs);
    ASSERT_TRUE(in_bracket([&] { p->set_coords(SPAposition(1, 0, 0)); }).ok());
    note(hs);
    roll(hs, -1);
    ASSERT_TRUE(in_bracket([&] { p->set_coords(SPAposition(2, 0, 0)); }).ok());
    DELTA_STATE* ds = note(hs);
    ASSERT_TRUE(api_delete_ds(ds).ok());
    EXPECT_FALSE(hs->can_roll_forward());
}

TEST_F(History, LoggingAndStopLogging)
{
    // Outside a bracket with logging off nothing is recorded.
    set_logging(FALSE);
    APOINT* p = ACIS_NEW APOINT(0, 0, 0);
    EXPECT_EQ(pending_bulletin_board_count(), 0);
    set_logging(TRUE);
    // With logging on, loose changes are pending too.
    p->set_coords(SPAposition(1, 0, 0));
    EXPECT_EQ(pending_bulletin_board_count(), 1);
    note(hs);
    // A board ended with stop_logging keeps its changes but cannot be undone.
    api_bb_begin(TRUE);
    p->set_coords(SPAposition(2, 0, 0));
    outcome ok(0);
    api_bb_end(ok, TRUE, TRUE);
    EXPECT_EQ(pending_bulletin_board_count(), 0);
    EXPECT_EQ(p->coords().x(), 2);
}

// An entity made earlier in the same state needs no copy when it changes,
// however many entities were made after it and whether it was made in an
// inner bracket; rolling back loses them all, rolling forward brings back
// their changed fields.
TEST_F(History, EntitiesChangedInTheStateThatMadeThemGetNoCopies)
{
    for (const int made : {1, 16, 17, 40})
        for (const bool inner : {false, true}) {
            SCOPED_TRACE(testing::Message() << made << (inner ? " made in an inner bracket" : ""));
            std::vector<APOINT*> points;
            ASSERT_TRUE(in_bracket([&] {
                            auto make = [&] {
                                for (int i = 0; i < made; ++i)
                                    points.push_back(ACIS_NEW APOINT(i, 0, 0));
                            };
                            if (inner)
                                EXPECT_TRUE(in_bracket(make).ok());
                            else
                                make();
                            // Newest first: the last ones made are the nearest.
                            for (auto p = points.rbegin(); p != points.rend(); ++p)
                                (*p)->set_coords(SPAposition((*p)->coords().x(), 1, 0));
                        }).ok());
            DELTA_STATE* ds = note(hs);
            ASSERT_NE(ds, nullptr);
            int created = 0, changed = 0;
            for (BULLETIN_BOARD* bb = ds->bb(); bb; bb = bb->next())
                for (BULLETIN* b = bb->start_b(); b; b = b->next()) {
                    created += b->type() == CREATE_BULLETIN;
                    changed += b->type() == CHANGE_BULLETIN;
                }
            EXPECT_EQ(created, made);
            EXPECT_EQ(changed, 0);
            EXPECT_EQ(roll(hs, -1), -1);
            for (APOINT* p : points)
                EXPECT_TRUE(p->is_lost());
            EXPECT_EQ(roll(hs, 1), 1);
            for (int i = 0; i < made; ++i) {
                EXPECT_FALSE(points[static_cast<std::size_t>(i)]->is_lost());
                EXPECT_EQ(points[static_cast<std::size_t>(i)]->coords(), SPAposition(i, 1, 0));
            }
        }
}

TEST_F(History, RolledBackCreationsAreFreedWhenPruned)
{
    ASSERT_TRUE(in_bracket([&] { ACIS_NEW APOINT(0, 0, 0); }).ok());
    note(hs);
    const std::size_t with_point = kernel_registry::count();
    roll(hs, -1);
    EXPECT_EQ(kernel_registry::count(), with_point);  // lost, not freed: the state refers to it
    hs->prune_following();
    EXPECT_EQ(kernel_registry::count(), with_point - 1);
}

}  // namespace

namespace {

class HistoryDelete : public KernelTest {};

// Deleting a state from the middle keeps what older states still point at.
TEST_F(HistoryDelete, OlderStatesStillRollBackAfterAMiddleStateIsDeleted)
{
    HISTORY_STREAM* hs = get_default_stream();
    BODY* body = nullptr;
    ASSERT_TRUE(in_bracket([&] { body = make_unit_cube(); }).ok());
    ENTITY_LIST roots;
    roots.add(body);
    DELTA_STATE* ds = nullptr;
    api_note_state(ds, hs);
    FACE* bottom = body->lump()->shell()->face();
    ASSERT_TRUE(in_bracket([&] { bottom->set_sense(REVERSED); }).ok());  // backs up the face
    DELTA_STATE* s2 = nullptr;
    api_note_state(s2, hs);
    LOOP* old_loop = bottom->loop();
    ASSERT_TRUE(in_bracket([&] {
                    LOOP* l = bottom->loop();
                    bottom->set_loop(nullptr);
                    l->lose();
                }).ok());
    DELTA_STATE* s3 = nullptr;
    api_note_state(s3, hs);
    ASSERT_TRUE(api_delete_ds(s3).ok());  // the lost loop stays allocated
    int n = 0;
    ASSERT_TRUE(api_roll_n_states(hs, -1, n).ok());
    EXPECT_EQ(n, -1);
    EXPECT_EQ(bottom->sense(), FORWARD);
    // The older copy brings the loop pointer back; the loop is still allocated.
    ASSERT_EQ(bottom->loop(), old_loop);
    EXPECT_EQ(old_loop->face(), bottom);
    hs->clear();
}

}  // namespace
