#pragma once
// Kernel-private access to entity bookkeeping. Not for use outside kernel/.

#include "ATTRIB.h"
#include "SmallBlocks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct kernel_access {
    static constexpr uint32_t LOST = 1u, COPY = 2u;

    static int32_t& refs(ENTITY* e) { return e->kernel_refs_; }
    static uint32_t& flags(ENTITY* e) { return e->kernel_flags_; }
    static ATTRIB*& attrib(ENTITY* e) { return e->attrib_ptr; }
    static ENTITY*& owner(ATTRIB* a) { return a->entity_ptr; }
    static ATTRIB*& next(ATTRIB* a) { return a->next_ptr; }
    static ATTRIB*& previous(ATTRIB* a) { return a->previous_ptr; }

    // Exchanges everything but the bookkeeping and the virtual table pointer.
    static void swap_contents(ENTITY* a, ENTITY* b);
    // Runs the destructor and frees the storage.
    static void destroy(ENTITY* e);
    // Frees e if it is lost or a copy and no history refers to it.
    static void release_if_unused(ENTITY* e);
};

namespace kernel_history {
// Hooks the entity protocol calls into history.
void note_create(ENTITY* e);
void note_backup(ENTITY* e);
void note_delete(ENTITY* e);
// Drops every bulletin that still names e (an entity whose constructor threw).
void forget(ENTITY* e);
// About n creations follow at once (a file's records): the board that will
// record them makes room for them in one go.
void expect_creations(std::size_t n);
// True while a backup copy is being made or a file restored without history.
bool suppressed();
void set_suppressed(bool on);
// Frees every entity the kernel still holds and every history object.
void shut_down();
}  // namespace kernel_history

namespace kernel_fixup {
// The fix-up table of one restore or copy, active from construction to
// destruction; a scope opened inside another hides it until it closes.
class scope {
public:
    scope();
    ~scope();
    scope(const scope&) = delete;
    scope& operator=(const scope&) = delete;
    // Size of the fix-up array; read_array refuses indexes beyond it.
    void set_array_count(intptr_t n) { count_ = n; }
    intptr_t array_count() const { return count_; }

    // The fields filed from here on are those of the next object made (a
    // record's entity, a copy): object n is the n-th one begun.
    void begin_object();
    // The fields taken from here on are those of object n. Its fields are
    // then met in the order they were filed, so each take looks at the next
    // entry of that object rather than searching the whole table.
    void begin_fixing(std::size_t n);
    // Room for the filings of about `objects` objects, `filings` in all, so
    // that a large file's table is made once rather than by doubling.
    void reserve(std::size_t objects, std::size_t filings);
    std::size_t filings() const { return fields_.size(); }
    // The filings the table holds without growing.
    std::size_t filing_room() const { return std::min(fields_.capacity(), indexes_.capacity()); }

private:
    friend void file_index(const void*, intptr_t);
    friend bool take_index(const void*, intptr_t&);
    // Marks, within the object being fixed, each filing that a later filing
    // for the same field overrides.
    void mark_overridden(std::size_t begin, std::size_t end);
    bool take_from_object(const void* field, intptr_t& index);
    bool take_by_search(const void* field, intptr_t& index);

    // A large file's tables take hundreds of megabytes, first touched here:
    // on the system's large pages, one fault maps what would be hundreds.
    template <class T>
    using table = std::vector<T, kernel_blocks::table_allocator<T>>;
    // Field addresses and their indexes in filing order, side by side: a
    // large file makes tens of millions of filings, and an index kept in 32
    // bits makes each one 12 bytes of fresh memory rather than 16.
    table<const void*> fields_;
    table<std::int32_t> indexes_;
    // Where each object's filings start in fields_.
    table<std::size_t> objects_;
    // The object being fixed: its filings [object_begin_, object_end_), the
    // next one expected at cursor_. Valid while fixing_ is set.
    bool fixing_ = false;
    bool fixed_any_ = false;
    std::size_t object_begin_ = 0, object_end_ = 0, cursor_ = 0;
    // For fields taken out of order: (field address, position in fields_),
    // sorted by address, stable so that the later filing comes last. Made on
    // the first such take, remade after more filings.
    table<std::pair<const void*, std::size_t>> by_field_;
    bool by_field_current_ = false;
    intptr_t count_ = -1;
    scope* outer_;
};
}  // namespace kernel_fixup

class FileInterface;
// The file of the running save or restore; null outside one.
FileInterface* kernel_active_file();

// Every entity alive, for shut-down and checks.
namespace kernel_registry {
void add(ENTITY* e);
void remove(ENTITY* e);
bool contains(const ENTITY* e);
void destroy_all();
std::size_t count();
// Room for n live entities in all without regrowing (a file's records).
void reserve(std::size_t n);
}
