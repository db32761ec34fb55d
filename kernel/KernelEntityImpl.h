/*
 * Generates the repetitive members of a kernel entity class, leaving the class to supply
 * fixup_copy, save_fields, restore_fields, copy_fields and fix_fields. Copying takes two routes:
 * make_copy assigns the whole object and then lets fixup_copy adjust the result, while copy_data
 * starts from a default-constructed object, fills it through copy_fields with the entity list, and
 * leaves pointers to a later fix_pointers call with the entity array. Saving brackets the class's
 * fields between save_begin and save_end, and restoring fills a new object from restore_fields.
 * The inline helpers check a sense value and a direction, raising an error on bad input.
 */
#pragma once
// Shared pieces of the kernel entity classes' implementations. Kernel-private.

#include "ErrorTables.h"
#include "KernelIO.h"
#include "KernelInternal.h"
#include "outcome.h"

// make_copy, identity, type_name, size, save, restore_entity, copy_data and
// fix_pointers of a kernel class in terms of its *_fields members.
#define KERNEL_COMMON_IMPL(CLASS, PARENT, NAME, CODE, DEPTH)                            \
    ENTITY* CLASS::make_copy() const                                                    \
    {                                                                                   \
        CLASS* c = ACIS_NEW CLASS;                                                      \
        *c = *this;                                                                     \
        fixup_copy(c);                                                                  \
        return c;                                                                       \
    }                                                                                   \
    int CLASS::identity(int level) const { KERNEL_IDENTITY_BODY(CODE, DEPTH, PARENT) }  \
    const char* CLASS::type_name() const { return NAME; }                               \
    int CLASS::size() const { return sizeof(CLASS); }                                   \
    void CLASS::save(ENTITY_LIST& list) const                                           \
    {                                                                                   \
        save_begin(0);                                                                  \
        save_fields(list);                                                              \
        save_end(list);                                                                 \
    }                                                                                   \
    ENTITY* CLASS::restore_entity()                                                     \
    {                                                                                   \
        CLASS* e = ACIS_NEW CLASS;                                                      \
        e->restore_fields();                                                            \
        return e;                                                                       \
    }                                                                                   \
    ENTITY* CLASS::copy_data(ENTITY_LIST& list, pointer_map*, logical, SCAN_TYPE) const \
    {                                                                                   \
        CLASS* c = ACIS_NEW CLASS;                                                      \
        c->copy_fields(list, this);                                                     \
        return c;                                                                       \
    }                                                                                   \
    void CLASS::fix_pointers(ENTITY** array, SCAN_TYPE) { fix_fields(array); }

namespace kernel_impl {

// Reads a sense through sense_table and returns it only if it is one of the two valid directions,
// so code that tests for just FORWARD or REVERSED never meets a third value.
inline REVBIT read_sense()
{
    const int v = read_enum(sense_table);
    // The check comes before the cast, while the value is still a plain int; anything else raises
    // BAD_RECORD.
    if (v != FORWARD && v != REVERSED)
        sys_error(kernel_errors::BAD_RECORD);
    return static_cast<REVBIT>(v);
}

// Throws 1100 when v has no direction.
inline void require_direction(const SPAvector& v)
{
    // Compares the length with the tolerance SPAresnor and not with exact zero, since normalising
    // a tiny vector would turn rounding noise into a direction. A length equal to the tolerance is
    // accepted.
    if (v.len() < SPAresnor)
        sys_error(kernel_errors::ZERO_VECTOR);
}

}  // namespace kernel_impl
