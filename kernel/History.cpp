/*
 * Records creations, changes and deletions of entities as bulletins, and undoes or replays them.
 * The note hooks write to the innermost open bracket's board, or to a loose pending board when no
 * bracket is open and logging is on. A closing bracket merges its board into its parent or, if
 * outermost, queues it as pending; api_note_state gathers the pending boards into one state on a
 * stream, and api_roll_n_states moves the stream's current state back and forth. Bulletins own
 * references to their entities, so lost entities and backup copies live as long as the history
 * naming them. All of this state is global to the process and kept without locks.
 */
#include "ApiBracket.h"
#include "ErrorTables.h"
#include "History.h"
#include "KernelInternal.h"
#include "PointerTable.h"
#include "SmallBlocks.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {
enum : unsigned {
    // Bits rather than plain values, since one entity can carry several on the same board: made
    // and then deleted inside one bracket it has 1 | 4 = 5, which is what compress looks for.
    CREATED = 1u,
    CHANGED = 2u,
    DELETED = 4u
};
// What a board records of each entity (CREATED, CHANGED, DELETED); a board
// that records a model's making holds millions.
typedef PointerFlagTable<ENTITY> board_index;

struct Options {
    int history_checks = 0;
    int delete_forward_states = 1;
    int show_warning_msg = 1;
    int compress_bb = 0;
} g_options;

std::vector<BULLETIN_BOARD*> g_open;        // open brackets, innermost last
BULLETIN_BOARD* g_pending_first = nullptr;  // closed outermost boards not yet noted
BULLETIN_BOARD* g_pending_last = nullptr;
// A depth, not a flag, so suppressed stretches may nest; recording resumes only when it is back at
// 0.
int g_suppress = 0;
HISTORY_STREAM* g_default_stream = nullptr;
// Every living stream enters itself here on construction and leaves on destruction, which lets
// shut_down find them all.
std::unordered_set<HISTORY_STREAM*> g_streams;
// Entities lost while nothing records the change: freed once the operation
// that lost them is over (the next bracket or note), never in the middle of a
// cascade that may still read them.
std::vector<ENTITY*> g_deferred;
// The serial last given to a state. It is raised before use, so the first state gets 1 and 0 stays
// free to mean "before every state" in changed(). It is not reset by shut_down.
std::uint64_t g_last_serial = 0;

// Tables of boards merged, noted or thrown away, for the next boards: each
// edit's boards would otherwise grow tables of their own from nothing, and
// in a large model's heap every growth is a slow trip to the allocator. A
// table is emptied through its board's bulletins, at the cost of what the
// board put in, not of the table's size.
constexpr std::size_t kSpareIndexes = 8;
// In static storage, not in a vector: a program that ends without shutting
// the kernel down still holds its spare tables when the statics go.
std::array<board_index*, kSpareIndexes> g_spare_indexes{};
// The first g_spare_count entries of the array hold tables and the rest are null; take_index and
// give_back_index both rely on this.
std::size_t g_spare_count = 0;
constexpr std::size_t kSmallTableSlots = 64;
// A model's making fills a table of millions: that memory goes back.
constexpr std::size_t kLargestSpareSlots = std::size_t(1) << 16;

// The largest spare table for a board that gathers a whole operation, the
// smallest for a bracket inside one.
board_index* take_index(bool outermost)
{
    if (g_spare_count == 0)
        return new board_index;
    std::size_t pick = 0;
    // With spares of 64, 4096 and 512 slots, an outermost board gets the 4096 one and a nested
    // bracket the 64 one.
    for (std::size_t i = 1; i < g_spare_count; ++i) {
        const std::size_t a = g_spare_indexes[i]->slotCount(), b = g_spare_indexes[pick]->slotCount();
        if (outermost ? a > b : a < b)
            pick = i;
    }
    board_index* t = g_spare_indexes[pick];
    // The last spare fills the gap, so the used entries stay contiguous. If the pick was the last
    // one it is copied onto itself and then cleared by the next line.
    g_spare_indexes[pick] = g_spare_indexes[--g_spare_count];
    g_spare_indexes[g_spare_count] = nullptr;
    return t;
}

void free_spare_indexes()
{
    for (std::size_t i = 0; i < g_spare_count; ++i) {
        delete g_spare_indexes[i];
        g_spare_indexes[i] = nullptr;
    }
    g_spare_count = 0;
}

// Creations noted on a board whose table does not hold them yet. Each
// creation's slot starts coming from memory when it is noted and is filled
// this many creations later, so that a board recording millions of them (a
// large file's restore) waits on several slots at once. Every other use of
// a board's table first puts these in.
constexpr std::size_t kCreationsAhead = 16;
// A ring buffer of creations for a single board: `first` is the oldest key and `count` the number
// waiting. Board is null whenever count is 0 after settling.
struct PendingCreations {
    BULLETIN_BOARD* board = nullptr;
    std::array<ENTITY*, kCreationsAhead> keys{};
    std::size_t first = 0;
    std::size_t count = 0;
} g_pending_creations;

void free_deferred()
{
    // The list is swapped out first, so that anything deferred while these entities are released
    // lands in a fresh list instead of the one being walked.
    std::vector<ENTITY*> d;
    d.swap(g_deferred);
    for (ENTITY* e : d)
        kernel_access::release_if_unused(e);
}
}  // namespace

struct history_access {
    // The board takes no more bulletins: its table goes to the spares.
    static void give_back_index(BULLETIN_BOARD* bb)
    {
        // Waiting creations may belong to this very board. Settling them after its table was
        // handed on would give the board a new table and leave keys behind.
        settle_creations();
        auto* t = static_cast<board_index*>(bb->index_);
        bb->index_ = nullptr;
        if (!t)
            return;
        // At most 8 tables are kept, none above 65536 slots.
        if (g_spare_count >= kSpareIndexes || t->slotCount() > kLargestSpareSlots) {
            delete t;
            return;
        }
        // Every key is the entity of one of the board's bulletins, but for
        // entities whose bulletins were dropped since.
        for (BULLETIN* b = bb->first_; b && !t->empty(); b = b->next_)
            t->erase(b->new_ ? b->new_ : b->old_);
        if (!t->empty()) {
            // A few leftovers in a big table are not worth a wipe: with 1024 slots, 100 leftover
            // keys give 400 < 1024 and the table is deleted, while 300 give 1200 and it is cleared
            // and kept.
            if (t->slotCount() > kSmallTableSlots && t->size() * 4 < t->slotCount()) {
                delete t;
                return;
            }
            t->clearKeepingRoom();
        }
        g_spare_indexes[g_spare_count++] = t;
    }

    // The board's table as it stands, without the creations still to come.
    static board_index& table(BULLETIN_BOARD* bb)
    {
        // The table is made on first use, so a board that records nothing costs none. A loose
        // board or the outermost bracket counts as gathering a whole operation.
        if (!bb->index_)
            bb->index_ = take_index(bb->loose_ || (!g_open.empty() && g_open.front() == bb));
        return *static_cast<board_index*>(bb->index_);
    }

    // The table with waiting creations put in. Lookups must come through here: with table() an
    // entity created a moment ago could look unknown, and note_backup would copy it needlessly.
    static board_index& index(BULLETIN_BOARD* bb)
    {
        settle_creations();
        return table(bb);
    }

    static void settle_creations()
    {
        PendingCreations& p = g_pending_creations;
        if (p.count == 0)
            return;
        // table() and not index(): index() settles first and would call back into this function
        // without end.
        board_index& t = table(p.board);
        for (; p.count > 0; --p.count, p.first = (p.first + 1) % kCreationsAhead)
            t.mark(p.keys[p.first], CREATED);
        p.first = 0;
        p.board = nullptr;
    }

    static void note_creation(BULLETIN_BOARD* bb, ENTITY* e)
    {
        PendingCreations& p = g_pending_creations;
        // The buffer serves one board at a time, so a switch to another board, as when a nested
        // bracket opens, first settles the previous board's keys.
        if (p.board != bb)
            settle_creations();
        board_index& t = table(bb);
        // Once full, the oldest key makes room. With 16 keys waiting and first at 0, the 17th
        // creation marks keys[0], moves first to 1 and count to 15, and is stored at (1 + 15) % 16
        // = 0.
        if (p.count == kCreationsAhead) {
            t.mark(p.keys[p.first], CREATED);
            p.first = (p.first + 1) % kCreationsAhead;
            --p.count;
        }
        t.prefetch(e);
        p.keys[(p.first + p.count) % kCreationsAhead] = e;
        ++p.count;
        p.board = bb;
    }

    static void add_ref(ENTITY* e)
    {
        if (e)
            ++kernel_access::refs(e);
    }

    // Gives up one reference that the caller holds. The entity may be freed here, so the caller
    // must not touch it afterwards.
    static void release(ENTITY* e)
    {
        if (!e)
            return;
        --kernel_access::refs(e);
        kernel_access::release_if_unused(e);
    }

    // Records one change at the end of the board. Which pointers are set decides its kind: only
    // new_e is a creation, only old_e a deletion, both a change with old_e as the backup copy. The
    // bulletin takes a reference to each, which delete_bulletin gives back. The board's table is
    // left to the caller.
    static BULLETIN* append(BULLETIN_BOARD* bb, ENTITY* new_e, ENTITY* old_e)
    {
        BULLETIN* b = new BULLETIN;
        b->new_ = new_e;
        b->old_ = old_e;
        b->bb_ = bb;
        // A creation is recorded from the base constructor: its type is known later.
        b->type_code_ = old_e ? old_e->identity(0) : -1;
        // Fixed for good here, unlike type(), which turns round with each roll because flip swaps
        // the pointers.
        b->creation_ = new_e != nullptr && old_e == nullptr;
        add_ref(new_e);
        add_ref(old_e);
        link(bb, b);
        return b;
    }

    static void link(BULLETIN_BOARD* bb, BULLETIN* b)
    {
        b->bb_ = bb;
        b->next_ = nullptr;
        b->prev_ = bb->last_;
        if (bb->last_)
            bb->last_->next_ = b;
        else
            bb->first_ = b;
        bb->last_ = b;
    }

    // Takes the bulletin out of the list without freeing it or touching its references; the caller
    // then deletes it.
    static void unlink(BULLETIN_BOARD* bb, BULLETIN* b)
    {
        if (b->prev_)
            b->prev_->next_ = b->next_;
        else
            bb->first_ = b->next_;
        if (b->next_)
            b->next_->prev_ = b->prev_;
        else
            bb->last_ = b->prev_;
        b->next_ = b->prev_ = nullptr;
    }

    static void delete_bulletin(BULLETIN* b)
    {
        // Both pointers are read before the bulletin goes, and the references are dropped last
        // because that may free the entities.
        ENTITY* n = b->new_;
        ENTITY* o = b->old_;
        delete b;
        release(n);
        release(o);
    }

    static void delete_board(BULLETIN_BOARD* bb)
    {
        // This must come first: emptying the table walks the bulletins for their keys, which the
        // loop below deletes.
        give_back_index(bb);
        BULLETIN* b = bb->first_;
        bb->first_ = bb->last_ = nullptr;
        while (b) {
            BULLETIN* n = b->next_;
            delete_bulletin(b);
            b = n;
        }
        delete bb;
    }

    static BULLETIN_BOARD* new_board(bool loose)
    {
        BULLETIN_BOARD* bb = new BULLETIN_BOARD;
        bb->loose_ = loose;
        return bb;
    }

    static void append_pending(BULLETIN_BOARD* bb)
    {
        bb->next_ = nullptr;
        bb->prev_ = g_pending_last;
        if (g_pending_last)
            g_pending_last->next_ = bb;
        else
            g_pending_first = bb;
        g_pending_last = bb;
    }

    // The board a change made now belongs to; null when it goes unrecorded.
    static BULLETIN_BOARD* target()
    {
        // Only the innermost bracket is considered, so an entity changed in an outer and again in
        // an inner bracket gets a bulletin on both boards until merge drops the inner one.
        if (!g_open.empty())
            return g_open.back();
        if (!logging_opt_on())
            return nullptr;
        // Changes made outside brackets share one loose board while it is the last pending one.
        // Once a bracket's board is queued behind it, the next such change starts a new loose
        // board, which keeps the pending boards in the order of the changes.
        if (!g_pending_last || !g_pending_last->loose_)
            append_pending(new_board(true));
        return g_pending_last;
    }

    // Brings the model back to before what b records.
    static void undo(BULLETIN* b)
    {
        // A change swaps contents with its copy, so the entity keeps its address and pointers to
        // it stay valid, and the copy then holds what is needed to go the other way. A creation is
        // undone by marking the entity lost, a deletion by clearing that mark; nothing is freed
        // here.
        if (b->new_ && b->old_)
            kernel_access::swap_contents(b->new_, b->old_);
        else if (b->new_)
            kernel_access::flags(b->new_) |= kernel_access::LOST;
        else if (b->old_)
            kernel_access::flags(b->old_) &= ~kernel_access::LOST;
    }

    static void undo_board(BULLETIN_BOARD* bb)
    {
        // Newest first, so that several changes unwind in the reverse of the order in which they
        // were made.
        for (BULLETIN* b = bb->last_; b; b = b->prev_)
            undo(b);
    }

    // After a roll the bulletin describes the change just made.
    static void flip(BULLETIN* b)
    {
        // A creation undone becomes a deletion and the reverse, so the same undo() serves both
        // directions. A change keeps its sides, since the swap of contents has already turned it
        // round.
        if (!(b->new_ && b->old_))
            std::swap(b->new_, b->old_);
    }

    static void notify(BULLETIN* b)
    {
        // The type passed is the one after flip: rolling back a creation reports DELETE_BULLETIN.
        if (b->new_)
            b->new_->roll_notify(b->type(), b->old_);
        else if (b->old_)
            b->old_->roll_notify(b->type(), nullptr);
    }

    // Moves the child's bulletins to the end of the parent and frees the child. The references
    // travel with the bulletins, so the counts stay as they are except for the changes dropped.
    static void merge(BULLETIN_BOARD* parent, BULLETIN_BOARD* child)
    {
        // Done while the child still has its bulletins, since they supply the keys to erase.
        give_back_index(child);
        board_index& pi = index(parent);
        BULLETIN* b = child->first_;
        child->first_ = child->last_ = nullptr;
        while (b) {
            BULLETIN* n = b->next_;
            if (b->type() == CHANGE_BULLETIN) {
                // The parent already has an older backup, or the creation itself, and undoing that
                // makes this later copy superfluous. If the outer bracket saw X go from 1 to 2 and
                // the inner from 2 to 3, the parent keeps the copy with 1 and the copy with 2 is
                // freed.
                if (pi.flags(b->new_) & (CREATED | CHANGED)) {
                    delete_bulletin(b);
                    b = n;
                    continue;
                }
                pi.mark(b->new_, CHANGED);
            } else if (b->type() == CREATE_BULLETIN) {
                pi.mark(b->new_, CREATED);
            } else {
                pi.mark(b->old_, DELETED);
            }
            link(parent, b);
            b = n;
        }
        delete child;
    }

    // Drops create+delete pairs of the board (compress_bb).
    static void compress(BULLETIN_BOARD* bb)
    {
        board_index& bi = index(bb);
        for (BULLETIN* b = bb->first_; b;) {
            BULLETIN* n = b->next_;
            ENTITY* e = b->new_ ? b->new_ : b->old_;
            const unsigned known = bi.flags(e);
            // Change bulletins of such an entity go too, as the test is on the entity and not on
            // the bulletin's type. Each bulletin holds its own reference, so the entity stays
            // readable until its last one is dropped.
            if ((known & CREATED) && (known & DELETED) && kernel_access::flags(e) & kernel_access::LOST) {
                unlink(bb, b);
                delete_bulletin(b);
            }
            b = n;
        }
    }

    // --- states --------------------------------------------------------------

    static DELTA_STATE* new_state()
    {
        DELTA_STATE* ds = new DELTA_STATE;
        ds->serial_ = ++g_last_serial;
        return ds;
    }

    // The chain of hs changed at ds (null: everywhere).
    static void changed(HISTORY_STREAM* hs, const DELTA_STATE* ds)
    {
        // Keeps the smallest serial touched, so changes at states 7, 4 and 9 leave 4. Null gives
        // 0, which is below every serial.
        const std::uint64_t at = ds ? ds->serial_ : 0;
        if (at < hs->changed_from_)
            hs->changed_from_ = at;
    }

    static void delete_state(DELTA_STATE* ds)
    {
        BULLETIN_BOARD* bb = ds->first_;
        ds->first_ = ds->last_ = nullptr;
        while (bb) {
            BULLETIN_BOARD* n = bb->next_;
            delete_board(bb);
            bb = n;
        }
        delete ds;
    }

    static void delete_chain(DELTA_STATE* ds)
    {
        while (ds) {
            DELTA_STATE* n = ds->next_;
            delete_state(ds);
            ds = n;
        }
    }

    static void roll_back(DELTA_STATE* ds)
    {
        // Boards are undone from last to first and undo_board does the same with bulletins, so the
        // whole state unwinds strictly backwards.
        for (BULLETIN_BOARD* bb = ds->last_; bb; bb = bb->prev_)
            undo_board(bb);
        finish_roll(ds);
    }

    static void roll_forward(DELTA_STATE* ds)
    {
        // Replays in the order of recording. The bulletins were flipped by the roll back, so
        // undo() now redoes them.
        for (BULLETIN_BOARD* bb = ds->first_; bb; bb = bb->next_)
            for (BULLETIN* b = bb->first_; b; b = b->next_)
                undo(b);
        finish_roll(ds);
    }

    static void finish_roll(DELTA_STATE* ds)
    {
        // Three complete passes in all: contents first, then every flip, then the notifications.
        // An entity told of the roll thus finds the other entities of the state already rolled.
        for (BULLETIN_BOARD* bb = ds->first_; bb; bb = bb->next_)
            for (BULLETIN* b = bb->first_; b; b = b->next_)
                flip(b);
        for (BULLETIN_BOARD* bb = ds->first_; bb; bb = bb->next_)
            for (BULLETIN* b = bb->first_; b; b = b->next_)
                notify(b);
    }

    static bool check_state(DELTA_STATE* ds)
    {
        // Each entity named must still be registered and have the type noted with the bulletin; a
        // negative code means the type was not known and is not compared. The registry test comes
        // first, so that identity() is not called on a freed entity.
        for (BULLETIN_BOARD* bb = ds->first_; bb; bb = bb->next_)
            for (BULLETIN* b = bb->first_; b; b = b->next_)
                for (ENTITY* e : {b->new_, b->old_})
                    if (e && (!kernel_registry::contains(e) || (b->type_code_ >= 0 && e->identity(0) != b->type_code_)))
                        return false;
        return true;
    }

    // Every bulletin concerns an entity both created and lost within the state.
    static bool no_lasting_change(DELTA_STATE* ds)
    {
        // An entity the state leaves alive is a lasting change: nearly every
        // state has one, found without indexing the state's creations (a
        // state holding a whole model's making has millions).
        bool any = false;
        for (BULLETIN_BOARD* bb = ds->first_; bb; bb = bb->next_)
            for (BULLETIN* b = bb->first_; b; b = b->next_) {
                any = true;
                if (!(b->new_ ? b->new_ : b->old_)->is_lost())
                    return false;
            }
        // A state without bulletins does not count as one without lasting change.
        if (!any)
            return false;
        std::unordered_set<const ENTITY*> created;
        for (BULLETIN_BOARD* bb = ds->first_; bb; bb = bb->next_)
            for (BULLETIN* b = bb->first_; b; b = b->next_)
                if (b->type() == CREATE_BULLETIN)
                    created.insert(b->new_);
        for (BULLETIN_BOARD* bb = ds->first_; bb; bb = bb->next_)
            for (BULLETIN* b = bb->first_; b; b = b->next_)
                if (!created.count(b->new_ ? b->new_ : b->old_))
                    return false;
        return true;
    }

    static void append_board(DELTA_STATE* ds, BULLETIN_BOARD* bb)
    {
        // Creations got -1 because their type was unknown while under construction. By now the
        // entities are complete, so the code can be filled in for check_state.
        for (BULLETIN* b = bb->first_; b; b = b->next_)
            if (b->type_code_ < 0)
                b->type_code_ = (b->new_ ? b->new_ : b->old_)->identity(0);
        give_back_index(bb);
        bb->owner_ = ds;
        bb->loose_ = false;
        bb->next_ = nullptr;
        bb->prev_ = ds->last_;
        if (ds->last_)
            ds->last_->next_ = bb;
        else
            ds->first_ = bb;
        ds->last_ = bb;
    }

    static void discard_pending()
    {
        // All boards are undone, newest first, before any is deleted, because deleting drops the
        // references that keep the entities and backups alive.
        for (BULLETIN_BOARD* bb = g_pending_last; bb; bb = bb->prev_)
            undo_board(bb);
        BULLETIN_BOARD* bb = g_pending_first;
        g_pending_first = g_pending_last = nullptr;
        while (bb) {
            BULLETIN_BOARD* n = bb->next_;
            delete_board(bb);
            bb = n;
        }
    }

    // --- streams -------------------------------------------------------------

    static bool in_chain(DELTA_STATE* first, const DELTA_STATE* ds)
    {
        for (DELTA_STATE* s = first; s; s = s->next_)
            if (s == ds)
                return true;
        return false;
    }

    // The states a note set aside are deleted by the next history call.
    static void settle(HISTORY_STREAM* hs)
    {
        if (hs && hs->aside_first_) {
            DELTA_STATE* a = hs->aside_first_;
            // The stream forgets the chain before the states are deleted, so it never points at
            // freed ones.
            hs->aside_first_ = nullptr;
            hs->aside_owner_ = nullptr;
            delete_chain(a);
        }
    }

    static void unlink_state(HISTORY_STREAM* hs, DELTA_STATE* ds) { unlink_state(hs, ds, true); }

    // `noted` false: the oldest state dropped to keep the limit, which the
    // chain's changes do not count.
    static void unlink_state(HISTORY_STREAM* hs, DELTA_STATE* ds, bool noted)
    {
        if (noted)
            changed(hs, ds);
        --hs->count_;
        if (ds->prev_)
            ds->prev_->next_ = ds->next_;
        else
            hs->root_ = ds->next_;
        if (ds->next_)
            ds->next_->prev_ = ds->prev_;
        else
            hs->newest_ = ds->prev_;
        // If the current state leaves the chain, the one before it becomes current; null means the
        // position before the first state.
        if (hs->current_ == ds)
            hs->current_ = ds->prev_;
        ds->prev_ = ds->next_ = nullptr;
        ds->stream_ = nullptr;
    }

    // Inserts ds behind `after`, or as the new root when that is null. The current state is not
    // moved; callers set it themselves.
    static void link_after(HISTORY_STREAM* hs, DELTA_STATE* after, DELTA_STATE* ds)
    {
        changed(hs, ds);
        ++hs->count_;
        ds->stream_ = hs;
        ds->prev_ = after;
        ds->next_ = after ? after->next_ : hs->root_;
        if (ds->next_)
            ds->next_->prev_ = ds;
        else
            hs->newest_ = ds;
        if (after)
            after->next_ = ds;
        else
            hs->root_ = ds;
    }

    // Detaches the states after `after` (all of them when after is null).
    static DELTA_STATE* detach_following(HISTORY_STREAM* hs, DELTA_STATE* after)
    {
        DELTA_STATE* f = after ? after->next_ : hs->root_;
        if (!f)
            return nullptr;
        // The detached states keep their stream_ pointer, so stream() alone does not prove that a
        // state is in the chain; hence the in_chain checks. The count drops here and must be
        // raised again if they are put back.
        changed(hs, f);
        for (DELTA_STATE* s = f; s; s = s->next_)
            --hs->count_;
        if (after)
            after->next_ = nullptr;
        else
            hs->root_ = nullptr;
        hs->newest_ = after;
        f->prev_ = nullptr;
        return f;
    }

    static void enforce_max(HISTORY_STREAM* hs)
    {
        // Zero means no limit. Otherwise the oldest states go, but never the current one: with a
        // limit of 3, five states and the second current, only the first is dropped and four
        // remain.
        if (hs->max_states_ <= 0 || !hs->current_)
            return;
        while (hs->count_ > hs->max_states_ && hs->root_ && hs->root_ != hs->current_) {
            DELTA_STATE* r = hs->root_;
            unlink_state(hs, r, false);
            delete_state(r);
        }
    }

    // Before ds is deleted from the middle of hs: entities it holds as lost
    // that existed before it stay allocated, since older states' copies may
    // point at them.
    static void keep_for_older_states(HISTORY_STREAM* hs, DELTA_STATE* ds)
    {
        if (!hs || !ds->prev_)
            return;
        // A creation's bulletin names its entity on one side or the other,
        // as the rolls have left it.
        std::unordered_set<const ENTITY*> created;
        // Judged by creation_ and not by type(), which a roll may have turned into a deletion.
        for (BULLETIN_BOARD* bb = ds->first_; bb; bb = bb->next_)
            for (BULLETIN* b = bb->first_; b; b = b->next_)
                if (b->creation_)
                    created.insert(b->new_ ? b->new_ : b->old_);
        std::unordered_set<const ENTITY*> kept;
        for (BULLETIN_BOARD* bb = ds->first_; bb; bb = bb->next_)
            for (BULLETIN* b = bb->first_; b; b = b->next_)
                for (ENTITY* e : {b->new_, b->old_})
                    if (e && e->is_lost() && !e->is_backup_copy() && !created.count(e) && kept.insert(e).second) {
                        // One extra reference for each entity, however many bulletins name it;
                        // clear() gives it back when the stream is emptied.
                        add_ref(e);
                        hs->graveyard_.push_back(e);
                    }
    }

    static void clear(HISTORY_STREAM* hs)
    {
        settle(hs);
        std::vector<ENTITY*> g;
        g.swap(hs->graveyard_);
        for (ENTITY* e : g)
            release(e);
        DELTA_STATE* s = hs->root_;
        hs->root_ = hs->newest_ = hs->current_ = nullptr;
        hs->count_ = 0;
        // With null the whole chain counts as changed, whatever states it held.
        changed(hs, nullptr);
        delete_chain(s);
    }
};

// --- bulletins, boards, states ------------------------------------------------------

void* BULLETIN::operator new(std::size_t size) { return kernel_blocks::allocate(size); }
// The size handed back must be the one allocated, as the block allocator is given it on both
// sides.
void BULLETIN::operator delete(void* p, std::size_t size) noexcept { kernel_blocks::release(p, size); }

// Derived from the two pointers each time, so it follows flip without any further bookkeeping.
BULLETIN_TYPE BULLETIN::type() const
{
    if (new_ && old_)
        return CHANGE_BULLETIN;
    if (new_)
        return CREATE_BULLETIN;
    if (old_)
        return DELETE_BULLETIN;
    return NO_BULLETIN;
}

int BULLETIN_BOARD::count() const
{
    int n = 0;
    for (BULLETIN* b = first_; b; b = b->next())
        ++n;
    return n;
}

void DELTA_STATE::set_name(const char* name)
{
    // A longer name is cut to fit the array, always with its terminating zero; null gives an empty
    // name.
    std::snprintf(name_, sizeof name_, "%s", name ? name : "");
    if (stream_)
        history_access::changed(stream_, this);
}

// --- hooks of the entity protocol -----------------------------------------------------

namespace kernel_history {

bool suppressed() { return g_suppress > 0; }
void set_suppressed(bool on) { g_suppress += on ? 1 : -1; }

void note_create(ENTITY* e)
{
    if (g_suppress)
        return;
    BULLETIN_BOARD* bb = history_access::target();
    if (!bb)
        return;
    // The bulletin is linked at once but its key waits in the ring buffer, so the list can be
    // ahead of the table until index() is next called.
    history_access::append(bb, e, nullptr);
    history_access::note_creation(bb, e);
}

void expect_creations(std::size_t n)
{
    if (g_suppress || n == 0)
        return;
    BULLETIN_BOARD* bb = history_access::target();
    if (!bb)
        return;
    // index() puts the waiting creations in first, so size() counts them and the reservation is
    // not short.
    board_index& index = history_access::index(bb);
    index.reserve(index.size() + n);
}

// Must run before the entity is modified, since the copy is taken from its contents as they stand.
void note_backup(ENTITY* e)
{
    if (g_suppress || e->is_backup_copy() || e->is_lost())
        return;
    BULLETIN_BOARD* bb = history_access::target();
    if (!bb)
        return;
    // One backup per board is enough: undo needs the contents from before the first change, and a
    // creation is undone as a whole.
    if (history_access::index(bb).flags(e) & (CREATED | CHANGED))
        return;
    // Making the copy constructs an entity, which would otherwise be recorded as a creation of the
    // model. The count is restored on an exception too, or recording would stay off.
    ++g_suppress;
    ENTITY* copy = nullptr;
    try {
        copy = e->make_copy();
    } catch (...) {
        --g_suppress;
        throw;
    }
    --g_suppress;
    if (!copy)
        return;
    kernel_access::flags(copy) |= kernel_access::COPY;
    history_access::append(bb, e, copy);
    // Marked only after the bulletin exists, so a failed or null copy leaves the entity open to a
    // later backup.
    history_access::index(bb).mark(e, CHANGED);
}

void note_delete(ENTITY* e)
{
    // The mark is set whether or not the deletion is recorded; undo() clears it again for a
    // recorded one.
    kernel_access::flags(e) |= kernel_access::LOST;
    BULLETIN_BOARD* bb = g_suppress ? nullptr : history_access::target();
    if (!bb) {
        g_deferred.push_back(e);
        return;
    }
    history_access::append(bb, nullptr, e);
    history_access::index(bb).mark(e, DELETED);
}

// Removes e from the open and pending boards, both their bulletins and their tables, so that no
// undo or merge there will follow a pointer to it.
void forget(ENTITY* e)
{
    auto scrub = [e](BULLETIN_BOARD* bb) {
        for (BULLETIN* b = bb->start_b(); b;) {
            BULLETIN* n = b->next();
            if (b->new_entity_ptr() == e || b->old_entity_ptr() == e) {
                history_access::unlink(bb, b);
                ENTITY* other = b->new_entity_ptr() == e ? b->old_entity_ptr() : b->new_entity_ptr();
                // The count is lowered directly, not through release(), so that e is not freed in
                // here; the other entity of the bulletin is released as usual.
                --kernel_access::refs(e);
                delete b;
                history_access::release(other);
            }
            b = n;
        }
        history_access::index(bb).erase(e);
    };
    for (BULLETIN_BOARD* bb : g_open)
        scrub(bb);
    for (BULLETIN_BOARD* bb = g_pending_first; bb; bb = bb->next())
        scrub(bb);
}

void shut_down()
{
    g_deferred.clear();
    while (!g_open.empty()) {
        history_access::delete_board(g_open.back());
        g_open.pop_back();
    }
    BULLETIN_BOARD* bb = g_pending_first;
    g_pending_first = g_pending_last = nullptr;
    while (bb) {
        BULLETIN_BOARD* n = bb->next();
        history_access::delete_board(bb);
        bb = n;
    }
    // A copy is needed because each destructor erases its stream from g_streams, which would
    // invalidate the iteration.
    std::vector<HISTORY_STREAM*> streams(g_streams.begin(), g_streams.end());
    for (HISTORY_STREAM* hs : streams)
        delete hs;
    g_default_stream = nullptr;
    // Only after the boards are gone, since delete_board may add their tables to the spares. The
    // registry is emptied last, when no bulletin refers to an entity any more.
    free_spare_indexes();
    kernel_registry::destroy_all();
    g_options = Options();
}

}  // namespace kernel_history

// --- brackets --------------------------------------------------------------------------

void api_bb_begin(logical)
{
    // Only at the outermost level: inside an open bracket the operation that lost the entities may
    // still be reading them.
    if (g_open.empty())
        free_deferred();
    g_open.push_back(history_access::new_board(false));
}

void api_bb_end(outcome& result, logical, logical stop_logging)
{
    if (g_open.empty())
        return;
    BULLETIN_BOARD* bb = g_open.back();
    g_open.pop_back();
    if (!result.ok()) {
        // A failed bracket takes back only its own changes; those of the outer bracket remain.
        // Undoing comes before deleting, since the backups go with the board and the undone
        // creations must be marked lost when their references are dropped.
        history_access::undo_board(bb);
        history_access::delete_board(bb);
        return;
    }
    if (!g_open.empty()) {
        history_access::merge(g_open.back(), bb);
        return;
    }
    // Before the test for an empty board, so that a bracket whose creations were all deleted again
    // leaves nothing pending. Both this and stop_logging matter for the outermost bracket only, as
    // a nested one has returned by now.
    if (g_options.compress_bb)
        history_access::compress(bb);
    if (stop_logging || !bb->start_b()) {
        history_access::delete_board(bb);  // the changes stay but cannot be undone
        return;
    }
    history_access::append_pending(bb);
}

int api_bb_depth() { return static_cast<int>(g_open.size()); }

int pending_bulletin_board_count()
{
    int n = 0;
    for (BULLETIN_BOARD* bb = g_pending_first; bb; bb = bb->next())
        ++n;
    return n;
}

BULLETIN_BOARD* pending_bulletin_boards() { return g_pending_first; }

// --- streams -----------------------------------------------------------------------

HISTORY_STREAM::HISTORY_STREAM() { g_streams.insert(this); }

HISTORY_STREAM::~HISTORY_STREAM()
{
    history_access::clear(this);
    g_streams.erase(this);
    if (g_default_stream == this)
        g_default_stream = nullptr;
}

void HISTORY_STREAM::clear() { history_access::clear(this); }

void HISTORY_STREAM::list_delta_states(DELTA_STATE_LIST& list) const
{
    list.clear();
    // Newest first, including undone states ahead of the current one.
    for (DELTA_STATE* s = newest_; s; s = s->prev())
        list.add(s);
}

void HISTORY_STREAM::prune_following()
{
    history_access::settle(this);
    // With no current state this deletes the whole chain, as every state then lies ahead.
    history_access::delete_chain(history_access::detach_following(this, current_));
}

// A negative number becomes 0, no limit. Existing states are not trimmed here but at the next note
// or add.
void HISTORY_STREAM::set_max_states_to_keep(int n) { max_states_ = n < 0 ? 0 : n; }
logical HISTORY_STREAM::can_roll_back() const { return current_ != nullptr; }
// Without a current state the stream stands before its root, so the root is the next to redo.
logical HISTORY_STREAM::can_roll_forward() const { return current_ ? current_->next() != nullptr : root_ != nullptr; }

logical HISTORY_STREAM::remove(DELTA_STATE* ds)
{
    // The chain is searched as well because a set-aside state still names this stream. On success
    // the state is only unlinked, not deleted, and belongs to the caller.
    if (!ds || ds->stream() != this || !history_access::in_chain(root_, ds))
        return FALSE;
    history_access::settle(this);
    history_access::unlink_state(this, ds);
    return TRUE;
}

HISTORY_STREAM* get_default_stream()
{
    if (!g_default_stream)
        g_default_stream = new HISTORY_STREAM;
    return g_default_stream;
}

// --- API -------------------------------------------------------------------------------

outcome api_note_state(DELTA_STATE*& ds, HISTORY_STREAM* hs, logical delete_if_empty)
{
    ds = nullptr;
    free_deferred();
    if (!hs)
        hs = get_default_stream();
    history_access::settle(hs);
    // Nothing pending is a success with ds left null, so callers must test ds and not only the
    // outcome.
    if (!g_pending_first)
        return outcome(0);
    DELTA_STATE* s = history_access::new_state();
    for (BULLETIN_BOARD* bb = g_pending_first; bb;) {
        BULLETIN_BOARD* n = bb->next();
        history_access::append_board(s, bb);
        bb = n;
    }
    g_pending_first = g_pending_last = nullptr;

    DELTA_STATE* forward = history_access::detach_following(hs, hs->current_);
    if (forward) {
        if (g_options.delete_forward_states) {
            hs->aside_first_ = forward;
            hs->aside_owner_ = s;
        } else {
            history_access::delete_chain(forward);
        }
    }
    history_access::link_after(hs, hs->current_, s);
    hs->current_ = s;
    history_access::enforce_max(hs);

    if (history_access::no_lasting_change(s)) {
        if (delete_if_empty) {
            // api_delete_ds also puts forward states set aside by this note back in the chain, so
            // an empty note does not cost the user the redo.
            api_delete_ds(s);
            return outcome(0);
        }
        ds = s;
        // The state is in the stream and ds is set although the outcome carries an error code.
        return outcome(kernel_errors::NO_LASTING_CHANGE);
    }
    ds = s;
    return outcome(0);
}

outcome api_name_state(const char* name, HISTORY_STREAM* hs)
{
    if (!hs)
        hs = get_default_stream();
    history_access::settle(hs);
    if (!hs->current_)
        return outcome(kernel_errors::STATE_NOT_IN_STREAM);
    hs->current_->set_name(name);
    return outcome(0);
}

outcome api_add_state(DELTA_STATE* ds, HISTORY_STREAM* hs)
{
    if (!ds)
        return outcome(kernel_errors::NULL_ENTITY);
    if (!hs)
        hs = get_default_stream();
    // Before settling: a set-aside state is still a stream's, and settling frees it.
    if (ds->stream())
        return outcome(kernel_errors::BAD_ARGUMENT);
    history_access::settle(hs);
    history_access::link_after(hs, hs->newest_, ds);
    hs->current_ = ds;
    history_access::enforce_max(hs);
    return outcome(0);
}

outcome api_remove_state(DELTA_STATE* ds)
{
    if (!ds)
        return outcome(kernel_errors::NULL_ENTITY);
    HISTORY_STREAM* hs = ds->stream();
    if (!hs || !hs->remove(ds))
        return outcome(kernel_errors::STATE_NOT_IN_STREAM);
    return outcome(0);
}

// Deletes the record of the changes, not the changes: the model stays as it is and only the
// ability to roll over this state is lost.
outcome api_delete_ds(DELTA_STATE* ds)
{
    if (!ds)
        return outcome(kernel_errors::NULL_ENTITY);
    HISTORY_STREAM* hs = ds->stream();
    if (hs && history_access::in_chain(hs->aside_first_, ds)) {
        // A state that was set aside: take it out of that chain only; the
        // stream's own root, newest and current are not involved.
        if (ds->prev_)
            ds->prev_->next_ = ds->next_;
        else
            hs->aside_first_ = ds->next_;
        if (ds->next_)
            ds->next_->prev_ = ds->prev_;
        ds->prev_ = ds->next_ = nullptr;
        ds->stream_ = nullptr;
        if (!hs->aside_first_)
            hs->aside_owner_ = nullptr;
        history_access::delete_state(ds);
        return outcome(0);
    }
    // Say states 1 to 4 with 2 current: the note detached 3 and 4 and added s, count 3. Deleting s
    // makes 2 the newest, count 2, and the chain 3, 4 is hung behind it again, count 4.
    if (hs && hs->aside_owner_ == ds && hs->newest_ == ds && hs->aside_first_) {
        // The note that set the forward states aside is undone as a state: its
        // changes stay, and redo is possible again.
        DELTA_STATE* aside = hs->aside_first_;
        hs->aside_first_ = nullptr;
        hs->aside_owner_ = nullptr;
        history_access::unlink_state(hs, ds);
        history_access::delete_state(ds);
        DELTA_STATE* after = hs->newest_;
        if (after)
            after->next_ = aside;
        else
            hs->root_ = aside;
        aside->prev_ = after;
        history_access::changed(hs, aside);
        DELTA_STATE* last = aside;
        for (DELTA_STATE* s = aside; s; s = s->next_) {
            s->stream_ = hs;
            ++hs->count_;
            last = s;
        }
        hs->newest_ = last;
        return outcome(0);
    }
    if (hs) {
        history_access::settle(hs);
        if (history_access::in_chain(hs->root_, ds)) {
            // Needs ds still linked, since it looks at ds->prev_ to see whether older states
            // exist.
            history_access::keep_for_older_states(hs, ds);
            history_access::unlink_state(hs, ds);
        }
    }
    history_access::delete_state(ds);
    return outcome(0);
}

outcome api_roll_n_states(HISTORY_STREAM* hs, int n, int& n_actual)
{
    n_actual = 0;
    if (!hs)
        hs = get_default_stream();
    history_access::settle(hs);
    // Changes not yet noted are undone and lost, even for n = 0, because the states can only be
    // rolled from the model as the last note or roll left it.
    history_access::discard_pending();
    bool ok = true;
    // Negative n undoes, positive n redoes, and n_actual carries the same sign. Asking for -3 with
    // two states to undo gives n_actual = -2 and leaves n at -1, which prints the warning but is
    // not an error.
    while (n < 0 && hs->current_) {
        DELTA_STATE* s = hs->current_;
        history_access::roll_back(s);
        hs->current_ = s->prev();
        ++n;
        --n_actual;
        // A failed check does not stop the roll; it is reported once at the end.
        if (g_options.history_checks && !history_access::check_state(s))
            ok = false;
    }
    while (n > 0) {
        DELTA_STATE* s = hs->current_ ? hs->current_->next() : hs->root_;
        if (!s)
            break;
        history_access::roll_forward(s);
        hs->current_ = s;
        --n;
        ++n_actual;
        if (g_options.history_checks && !history_access::check_state(s))
            ok = false;
    }
    if (n != 0 && g_options.show_warning_msg)
        std::fprintf(stderr, "Warning: rolled %d of the requested states\n", n_actual < 0 ? -n_actual : n_actual);
    return outcome(ok ? 0 : kernel_errors::HISTORY_CHECK_FAILED);
}

outcome api_set_int_option(const char* name, int value)
{
    if (!name)
        return outcome(kernel_errors::BAD_OPTION);
    if (!std::strcmp(name, "history_checks"))
        g_options.history_checks = value;
    else if (!std::strcmp(name, "delete_forward_states"))
        g_options.delete_forward_states = value;
    else if (!std::strcmp(name, "show_warning_msg"))
        g_options.show_warning_msg = value;
    else if (!std::strcmp(name, "compress_bb"))
        g_options.compress_bb = value;
    else
        return outcome(kernel_errors::BAD_OPTION);
    return outcome(0);
}

int get_int_option(const char* name)
{
    if (!name)
        return -1;
    if (!std::strcmp(name, "history_checks"))
        return g_options.history_checks;
    if (!std::strcmp(name, "delete_forward_states"))
        return g_options.delete_forward_states;
    if (!std::strcmp(name, "show_warning_msg"))
        return g_options.show_warning_msg;
    if (!std::strcmp(name, "compress_bb"))
        return g_options.compress_bb;
    // Returned for an unknown name as for a null one.
    return -1;
}
