#pragma once
// Base of every kernel entity. Entities are created with ACIS_NEW, end only by
// lose(), api_del_entity or a roll-back, and are freed by the kernel once no
// history state refers to them. Derived classes must be trivially relocatable
// (no members that own or point into themselves), because a roll swaps the
// contents of an entity with those of its backup copy.

#include "ACIS_OBJECT.h"
#include "ENTITY_LIST.h"
#include "Logical.h"
#include "METHOD_TABLE.h"

#include <cstdint>
#include <cstdio>
#include <typeinfo>

class ATTRIB;
class SPAtransf;

enum SCAN_TYPE {
    SCAN_COPY,
    SCAN_SAVE,
    SCAN_RESTORE,
    SCAN_DELETE,
    SCAN_DISTRIBUTE
};
enum BULLETIN_TYPE {
    NO_BULLETIN,
    CREATE_BULLETIN,
    CHANGE_BULLETIN,
    DELETE_BULLETIN
};

// Type codes of the kernel's classes (the program's classes get 1000 and up)
// and the derivation depth at which identity() answers each.
inline constexpr int ENTITY_TYPE = 1, ENTITY_LEVEL = 0;
inline constexpr int ATTRIB_TYPE = 2, ATTRIB_LEVEL = 1;
inline constexpr int BODY_TYPE = 3, BODY_LEVEL = 1;
inline constexpr int LUMP_TYPE = 4, LUMP_LEVEL = 1;
inline constexpr int SHELL_TYPE = 5, SHELL_LEVEL = 1;
inline constexpr int SUBSHELL_TYPE = 6, SUBSHELL_LEVEL = 1;
inline constexpr int FACE_TYPE = 7, FACE_LEVEL = 1;
inline constexpr int LOOP_TYPE = 8, LOOP_LEVEL = 1;
inline constexpr int COEDGE_TYPE = 9, COEDGE_LEVEL = 1;
inline constexpr int EDGE_TYPE = 10, EDGE_LEVEL = 1;
inline constexpr int VERTEX_TYPE = 11, VERTEX_LEVEL = 1;
inline constexpr int APOINT_TYPE = 12, APOINT_LEVEL = 1;
inline constexpr int WIRE_TYPE = 13, WIRE_LEVEL = 1;
inline constexpr int TRANSFORM_TYPE = 14, TRANSFORM_LEVEL = 1;
inline constexpr int SURFACE_TYPE = 15, SURFACE_LEVEL = 1;
inline constexpr int CURVE_TYPE = 16, CURVE_LEVEL = 1;
inline constexpr int PCURVE_TYPE = 17, PCURVE_LEVEL = 1;
inline constexpr int PLANE_TYPE = 18, PLANE_LEVEL = 2;
inline constexpr int CONE_TYPE = 19, CONE_LEVEL = 2;
inline constexpr int SPHERE_TYPE = 20, SPHERE_LEVEL = 2;
inline constexpr int TORUS_TYPE = 21, TORUS_LEVEL = 2;
inline constexpr int SPLINE_TYPE = 22, SPLINE_LEVEL = 2;
inline constexpr int STRAIGHT_TYPE = 23, STRAIGHT_LEVEL = 2;
inline constexpr int ELLIPSE_TYPE = 24, ELLIPSE_LEVEL = 2;
inline constexpr int INTCURVE_TYPE = 25, INTCURVE_LEVEL = 2;
inline constexpr int KERNEL_TYPE_COUNT = 26;

class ENTITY : public ACIS_OBJECT {
public:
    // Entities come from the kernel's small-block slabs (SmallBlocks.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    ENTITY();
    ENTITY(const ENTITY&) = delete;

    // Virtual slots in the order the protocol fixes.
    virtual ENTITY* make_copy() const;
    virtual void roll_notify(BULLETIN_TYPE type, ENTITY* other);

protected:
    virtual ~ENTITY();

public:
    virtual int identity(int level = 0) const;
    virtual const char* type_name() const;
    virtual int size() const;
    virtual void debug_ent(FILE* fp) const;
    virtual void save(ENTITY_LIST& list) const;
    virtual void copy_scan(ENTITY_LIST& list, SCAN_TYPE reason = SCAN_COPY, logical dpcpy_skip = FALSE) const;
    virtual logical is_deepcopyable() const;
    virtual ENTITY* copy_data(ENTITY_LIST& list, pointer_map* pm = nullptr, logical dpcpy_skip = FALSE,
                              SCAN_TYPE reason = SCAN_COPY) const;
    virtual void fix_pointers(ENTITY** array, SCAN_TYPE reason);
    virtual int call_method(const METHOD_ID& id, const METHOD_ARGS& args);
    virtual void lose();
    virtual void debug_scheme(FILE* fp, int level) const;
    virtual logical bulletin_no_change_vf(const ENTITY* other, logical identical_comparator) const;
    virtual logical holds_pattern() const;
    virtual ENTITY* owner() const;
    virtual logical deletable() const;
    virtual logical patternable() const;
    virtual logical is_pattern_child() const;
    virtual void set_pattern(void* pattern_holder);
    virtual void get_all_patterns(ENTITY_LIST& list) const;
    virtual void remove_pattern();
    virtual void remove_pattern_global();
    virtual void remove_from_pattern();
    virtual void remove_from_pattern_list();
    virtual void copy_pattern_down(ENTITY* target) const;
    virtual void attach_pattern_attrib(void* pattern_attrib);
    virtual int lookup(int create) const;
    virtual void apply_transform(const SPAtransf& t, ENTITY_LIST& done, logical negate = FALSE,
                                 logical reset_pattern = TRUE);
    virtual logical is_use_counted() const;
    virtual void add();
    virtual void remove(logical lose_if_zero = TRUE);
    virtual int use_count() const;
    virtual void set_use_count(int count);
    virtual int full_size() const;

    // First attribute of the chain.
    ATTRIB* attrib() const { return attrib_ptr; }
    void set_attrib(ATTRIB* a);

    // Records the entity's current contents so that history can restore them.
    void backup();

    // Kernel bookkeeping, not part of the entity's contents.
    logical is_lost() const { return (kernel_flags_ & 1u) != 0; }
    logical is_backup_copy() const { return (kernel_flags_ & 2u) != 0; }

    // Assigns the kernel entity state: the attribute pointer.
    ENTITY& operator=(const ENTITY& other);

protected:
    void save_begin(int level) const;
    // Writes the record terminator.
    void save_end(ENTITY_LIST& list) const;
    void save_common(ENTITY_LIST& list) const;
    void restore_common();
    void copy_common(ENTITY_LIST& list, const ENTITY* src, pointer_map* pm = nullptr, int dpcpy_skip = 0,
                     SCAN_TYPE reason = SCAN_COPY);
    void fix_common(ENTITY** array, SCAN_TYPE reason);
    // Marks a backup copy as lying outside the model.
    void fixup_copy(ENTITY* copy) const;

    // Numbering within the debug list keyed by key and named name.
    int lookup_in(const void* key, const char* name, int create) const;

private:
    friend struct kernel_access;
    // Bookkeeping excluded from the roll swap: history references and flags.
    int32_t kernel_refs_ = 0;
    uint32_t kernel_flags_ = 0;

protected:
    ATTRIB* attrib_ptr = nullptr;
};

// The entity at an index of the fix-up array; null for -1. An index beyond the
// array fails the restore or copy (1404).
ENTITY* read_array(ENTITY** array, intptr_t index);

// Pointer fields between restore (or copy_data) and fix_pointers. A pointer
// never carries an index: read_ptr(field) and copy_ptr(field, ...) leave the
// field null and file the index under the field's address in the fix-up table
// of the running restore or copy; fix_ptr(array, field) then sets the field to
// the entity at that index. A field with nothing filed keeps its value, so a
// field that copy_data leaves alone stays null.
namespace kernel_fixup {
// Files index for the field at that address. Outside a restore or copy there
// is no table, the index is dropped and the field stays null.
void file_index(const void* field, intptr_t index);
// Takes (and uses up) the index filed for field; false when there is none.
bool take_index(const void* field, intptr_t& index);
[[noreturn]] void bad_record();
}  // namespace kernel_fixup

// copy_data: the field stands for target's index in the copy list (null after
// fix_ptr when target is not copied too).
template <class T>
void copy_ptr(T*& field, const ENTITY* target, const ENTITY_LIST& list)
{
    field = nullptr;
    kernel_fixup::file_index(&field, target ? list.lookup(target) : -1);
}

// fix_pointers: resolves a field filed by read_ptr or copy_ptr. A target that
// is not a T, or that is_kind rejects, fails the restore (1404): a damaged file
// cannot make a pointer field name an entity of the wrong class.
namespace kernel_fixup {
// e as a T, or null when it is none. A file's fields of one class nearly
// all name entities of one class: the class last found to be a T is
// remembered, so that only a field naming another class pays for the cast.
template <class T>
T* as(ENTITY* e)
{
    thread_local const std::type_info* last_match = nullptr;
    const std::type_info& type = typeid(*e);
    if (&type == last_match)
        return static_cast<T*>(e);
    T* target = dynamic_cast<T*>(e);
    if (target != nullptr && static_cast<void*>(target) == static_cast<void*>(e))
        last_match = &type;
    return target;
}
}  // namespace kernel_fixup

template <class T>
void fix_ptr(ENTITY** array, T*& field, logical (*is_kind)(const ENTITY*) = nullptr)
{
    intptr_t index = -1;
    if (!kernel_fixup::take_index(&field, index))
        return;
    ENTITY* e = read_array(array, index);
    T* target = e ? kernel_fixup::as<T>(e) : nullptr;
    if (e && (!target || (is_kind && !is_kind(e))))
        kernel_fixup::bad_record();
    field = target;
}

// "<type_name> $<lookup(create)>", or "$-1" for null; one of 8 rotating buffers.
const char* format_pointer(const ENTITY* e, int create = 1);

// Type tests of the kernel classes: true when e is of that class or derived from it.
#define KERNEL_DECLARE_IS(NAME) logical is_##NAME(const ENTITY* e);
KERNEL_DECLARE_IS(ENTITY)
KERNEL_DECLARE_IS(ATTRIB)
KERNEL_DECLARE_IS(BODY)
KERNEL_DECLARE_IS(LUMP)
KERNEL_DECLARE_IS(SHELL)
KERNEL_DECLARE_IS(SUBSHELL)
KERNEL_DECLARE_IS(FACE)
KERNEL_DECLARE_IS(LOOP)
KERNEL_DECLARE_IS(COEDGE)
KERNEL_DECLARE_IS(EDGE)
KERNEL_DECLARE_IS(VERTEX)
KERNEL_DECLARE_IS(APOINT)
KERNEL_DECLARE_IS(WIRE)
KERNEL_DECLARE_IS(TRANSFORM)
KERNEL_DECLARE_IS(SURFACE)
KERNEL_DECLARE_IS(CURVE)
KERNEL_DECLARE_IS(PCURVE)
KERNEL_DECLARE_IS(PLANE)
KERNEL_DECLARE_IS(CONE)
KERNEL_DECLARE_IS(SPHERE)
KERNEL_DECLARE_IS(TORUS)
KERNEL_DECLARE_IS(SPLINE)
KERNEL_DECLARE_IS(STRAIGHT)
KERNEL_DECLARE_IS(ELLIPSE)
KERNEL_DECLARE_IS(INTCURVE)
#undef KERNEL_DECLARE_IS

// identity() of a kernel class: the own code at level 0 and at its depth,
// -1 above it, the parent's answer below it (negative levels move up one).
#define KERNEL_IDENTITY_BODY(CODE, DEPTH, PARENT) \
    if (level == 0 || level == (DEPTH))           \
        return (CODE);                            \
    if (level > (DEPTH))                          \
        return -1;                                \
    return level > 0 ? PARENT::identity(level) : PARENT::identity(level + 1);
