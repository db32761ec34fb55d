#pragma once
// Kernel-private access to entity bookkeeping. Not for use outside kernel/.

#include "ATTRIB.h"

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

private:
    friend void file_index(const void*, intptr_t);
    friend bool take_index(const void*, intptr_t&);
    // (field address, index) in filing order; sorted by address on first use.
    std::vector<std::pair<const void*, intptr_t>> entries_;
    bool sorted_ = true;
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
}
