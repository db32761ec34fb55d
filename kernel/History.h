#pragma once
// History: every change is recorded as a bulletin in the innermost open
// bulletin board; closed outermost boards wait as pending changes until
// api_note_state gathers them into a delta state of a history stream, which can
// then be rolled back and forward.

#include "ENTITY.h"
#include "outcome.h"

#include <cstdint>
#include <vector>

class BULLETIN_BOARD;
class DELTA_STATE;
class HISTORY_STREAM;

class BULLETIN : public ACIS_OBJECT {
public:
    // Every change makes one: from the kernel's small-block slabs.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    // CREATE: only new_entity_ptr; DELETE: only old_entity_ptr; CHANGE: both
    // (the live entity and its copy holding the other contents).
    BULLETIN_TYPE type() const;
    ENTITY* new_entity_ptr() const { return new_; }
    ENTITY* old_entity_ptr() const { return old_; }
    BULLETIN* next() const { return next_; }
    BULLETIN* previous() const { return prev_; }
    BULLETIN_BOARD* bulletin_board() const { return bb_; }

private:
    friend struct history_access;
    ENTITY* new_ = nullptr;
    ENTITY* old_ = nullptr;
    BULLETIN* next_ = nullptr;
    BULLETIN* prev_ = nullptr;
    BULLETIN_BOARD* bb_ = nullptr;
    int type_code_ = -1;
    bool creation_ = false;  // made by the entity's making, whichever way a roll has turned it since
};

class BULLETIN_BOARD : public ACIS_OBJECT {
public:
    BULLETIN* start_b() const { return first_; }
    BULLETIN* end_b() const { return last_; }
    BULLETIN_BOARD* next() const { return next_; }
    BULLETIN_BOARD* previous() const { return prev_; }
    DELTA_STATE* owner() const { return owner_; }
    int count() const;

private:
    friend struct history_access;
    BULLETIN* first_ = nullptr;
    BULLETIN* last_ = nullptr;
    BULLETIN_BOARD* next_ = nullptr;
    BULLETIN_BOARD* prev_ = nullptr;
    DELTA_STATE* owner_ = nullptr;
    bool loose_ = false;  // collects changes made outside any bracket
    void* index_ = nullptr;
};

class DELTA_STATE : public ACIS_OBJECT {
public:
    const char* name() const { return name_[0] ? name_ : nullptr; }
    void set_name(const char* name);
    DELTA_STATE* prev() const { return prev_; }  // older
    DELTA_STATE* next() const { return next_; }  // newer
    BULLETIN_BOARD* bb() const { return first_; }
    HISTORY_STREAM* stream() const { return stream_; }
    logical is_empty() const { return first_ == nullptr; }
    // No other state of the run has this number; a state made after another
    // has a larger one.
    std::uint64_t serial() const { return serial_; }

private:
    friend struct history_access;
    friend outcome api_note_state(DELTA_STATE*&, HISTORY_STREAM*, logical);
    friend outcome api_name_state(const char*, HISTORY_STREAM*);
    friend outcome api_add_state(DELTA_STATE*, HISTORY_STREAM*);
    friend outcome api_delete_ds(DELTA_STATE*);
    friend outcome api_roll_n_states(HISTORY_STREAM*, int, int&);
    DELTA_STATE() = default;
    ~DELTA_STATE() = default;
    char name_[256] = {};
    std::uint64_t serial_ = 0;
    DELTA_STATE* prev_ = nullptr;
    DELTA_STATE* next_ = nullptr;
    BULLETIN_BOARD* first_ = nullptr;
    BULLETIN_BOARD* last_ = nullptr;
    HISTORY_STREAM* stream_ = nullptr;
};

class DELTA_STATE_LIST {
public:
    int count() const { return static_cast<int>(items_.size()); }
    DELTA_STATE* operator[](int i) const { return i >= 0 && i < count() ? items_[i] : nullptr; }
    void add(DELTA_STATE* ds) { items_.push_back(ds); }
    void clear() { items_.clear(); }

private:
    std::vector<DELTA_STATE*> items_;
};

class HISTORY_STREAM : public ACIS_OBJECT {
public:
    HISTORY_STREAM();
    ~HISTORY_STREAM();
    HISTORY_STREAM(const HISTORY_STREAM&) = delete;
    HISTORY_STREAM& operator=(const HISTORY_STREAM&) = delete;

    // Drops every state; the model stays as it is and pending changes stay pending.
    void clear();
    // Newest first.
    void list_delta_states(DELTA_STATE_LIST& list) const;
    // Deletes the states after the current one.
    void prune_following();
    // 0 keeps every state.
    void set_max_states_to_keep(int n);
    int max_states_to_keep() const { return max_states_; }
    logical can_roll_back() const;
    logical can_roll_forward() const;
    // Unlinks ds unchanged; its predecessor becomes current if it was current.
    logical remove(DELTA_STATE* ds);
    DELTA_STATE* get_current_ds() const { return current_; }
    DELTA_STATE* get_root_ds() const { return root_; }
    DELTA_STATE* get_newest_ds() const { return newest_; }
    int state_count() const { return count_; }
    // The lowest serial among the states the chain changed at since the last
    // mark_changes(): a state linked in, taken out (except the oldest states
    // dropped to keep the limit) or named, the first of states cut off after
    // another, every state when the stream was cleared. With no change since
    // the mark, the largest serial there is. What a caller knows about the
    // chain at and below a state of a lower serial still holds.
    std::uint64_t changed_since_mark() const { return changed_from_; }
    void mark_changes() { changed_from_ = ~std::uint64_t(0); }

private:
    friend class DELTA_STATE;
    friend struct history_access;
    friend outcome api_note_state(DELTA_STATE*&, HISTORY_STREAM*, logical);
    friend outcome api_name_state(const char*, HISTORY_STREAM*);
    friend outcome api_add_state(DELTA_STATE*, HISTORY_STREAM*);
    friend outcome api_delete_ds(DELTA_STATE*);
    friend outcome api_roll_n_states(HISTORY_STREAM*, int, int&);
    DELTA_STATE* root_ = nullptr;
    DELTA_STATE* newest_ = nullptr;
    DELTA_STATE* current_ = nullptr;
    int max_states_ = 0;
    int count_ = 0;  // states from root to newest
    std::uint64_t changed_from_ = 0;
    // States set aside by a note made while forward states existed, and that note's state.
    DELTA_STATE* aside_first_ = nullptr;
    DELTA_STATE* aside_owner_ = nullptr;
    // Entities lost in a deleted state that older states may still point at;
    // kept until the stream is cleared.
    std::vector<ENTITY*> graveyard_;
};

// The stream made at start-up.
HISTORY_STREAM* get_default_stream();

outcome api_note_state(DELTA_STATE*& ds, HISTORY_STREAM* hs = nullptr, logical delete_if_empty = FALSE);
outcome api_name_state(const char* name, HISTORY_STREAM* hs = nullptr);
outcome api_add_state(DELTA_STATE* ds, HISTORY_STREAM* hs = nullptr);
outcome api_remove_state(DELTA_STATE* ds);
outcome api_delete_ds(DELTA_STATE* ds);
// n < 0 rolls back, n > 0 forward; n_actual is the signed number of states rolled.
outcome api_roll_n_states(HISTORY_STREAM* hs, int n, int& n_actual);
// "history_checks", "delete_forward_states", "show_warning_msg", "compress_bb".
outcome api_set_int_option(const char* name, int value);
int get_int_option(const char* name);

// Number of pending (not yet noted) bulletin boards.
int pending_bulletin_board_count();
// The pending boards, oldest first (null when none).
BULLETIN_BOARD* pending_bulletin_boards();
