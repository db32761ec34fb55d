/*
 * Generates the repeated members of a kernel entity class from macros for the class body and one
 * for its source file. A save runs save_begin, save_data and save_end, and restore_entity runs
 * restore_data on a default object, so both steps must handle the same fields in the same order.
 * make_copy assigns the members as they stand, while copy_data starts from a fresh object and
 * leaves the choice to copy_step. identity gives the type code at level 0 or DEPTH and -1 beyond
 * it; otherwise PARENT answers, with a negative level raised by one. The text helpers fill
 * fixed-size char fields.
 */
#pragma once
// The protocol members every class of the program's kernel family declares
// and implements the same way: copies, identity by declared depth, the save
// record as "own id, then the ancestors' parts, then the own fields", the
// restore routine, copy_data and the (always empty) method table.

#include "kernel/ATTRIB.h"
#include "kernel/KernelIO.h"
#include "kernel/METHOD_TABLE.h"

#include <cstddef>
#include <cstring>

// Inside the class body. save_data, restore_data and copy_step are the
// class's steps; each runs its parent's step first.
#define TRV_CLASS_MEMBERS(CLASS)                                                                 \
public:                                                                                          \
    ENTITY* make_copy() const override;                                                          \
    int identity(int level = 0) const override;                                                  \
    const char* type_name() const override;                                                      \
    int size() const override;                                                                   \
    void save(ENTITY_LIST& list) const override;                                                 \
    ENTITY* copy_data(ENTITY_LIST& list, pointer_map* pm = nullptr, logical dpcpy_skip = FALSE,  \
                      SCAN_TYPE reason = SCAN_COPY) const override;                              \
    int call_method(const METHOD_ID& id, const METHOD_ARGS& args) override;                      \
    /* Registered with the kernel under the type name: a default object and its restore step. */ \
    static ENTITY* restore_entity();                                                             \
                                                                                                 \
protected:                                                                                       \
    ~CLASS() override;                                                                           \
    void save_data(ENTITY_LIST& list) const;                                                     \
    void restore_data();                                                                         \
    void copy_step(ENTITY_LIST& list, const CLASS* src, pointer_map* pm, int dpcpy_skip,         \
                   SCAN_TYPE reason);                                                            \
                                                                                                 \
public:

// The leaf classes: never deep-copied.
#define TRV_LEAF_MEMBERS(CLASS) \
    TRV_CLASS_MEMBERS(CLASS)    \
    logical is_deepcopyable() const override { return FALSE; }

// In the class's source file.
#define TRV_CLASS_IMPL(CLASS, PARENT, NAME, DEPTH, TYPE_CODE)                        \
    namespace {                                                                      \
    METHOD_TABLE CLASS##_method_table;                                               \
    }                                                                                \
    CLASS::~CLASS() = default;                                                       \
    ENTITY* CLASS::make_copy() const                                                 \
    {                                                                                \
        CLASS* c = ACIS_NEW CLASS;                                                   \
        *c = *this;                                                                  \
        fixup_copy(c);                                                               \
        return c;                                                                    \
    }                                                                                \
    int CLASS::identity(int level) const                                             \
    {                                                                                \
        if (level == 0 || level == (DEPTH))                                          \
            return (TYPE_CODE);                                                      \
        if (level > (DEPTH))                                                         \
            return -1;                                                               \
        return level > 0 ? PARENT::identity(level) : PARENT::identity(level + 1);    \
    }                                                                                \
    const char* CLASS::type_name() const { return NAME; }                            \
    int CLASS::size() const { return static_cast<int>(sizeof(CLASS)); }              \
    void CLASS::save(ENTITY_LIST& list) const                                        \
    {                                                                                \
        save_begin(0);                                                               \
        save_data(list);                                                             \
        save_end(list);                                                              \
    }                                                                                \
    ENTITY* CLASS::restore_entity()                                                  \
    {                                                                                \
        CLASS* e = ACIS_NEW CLASS;                                                   \
        e->restore_data();                                                           \
        return e;                                                                    \
    }                                                                                \
    ENTITY* CLASS::copy_data(ENTITY_LIST& list, pointer_map* pm, logical dpcpy_skip, \
                             SCAN_TYPE reason) const                                 \
    {                                                                                \
        CLASS* c = ACIS_NEW CLASS;                                                   \
        c->copy_step(list, this, pm, dpcpy_skip, reason);                            \
        return c;                                                                    \
    }                                                                                \
    int CLASS::call_method(const METHOD_ID& id, const METHOD_ARGS& args)             \
    {                                                                                \
        if (std::strcmp(id.arg_type(), args.id()) != 0)                              \
            return 0;                                                                \
        if (MethodFunction f = CLASS##_method_table.find(id))                        \
            return f(this, args);                                                    \
        return PARENT::call_method(id, args);                                        \
    }

namespace solids_detail {
// Copies text into a field of size bytes: null gives an empty text, a longer
// one is cut and stays terminated.
inline void copyText(char* field, std::size_t size, const char* text)
{
    // Null has to be handled before the loop, which reads through text. Only the first byte is
    // written here, so the rest of the field keeps its old contents; code that compares or stores
    // the whole array must not expect zeros after the terminator.
    if (!text) {
        field[0] = '\0';
        return;
    }
    // n ends as the number of bytes to copy, terminator not counted. It is at most size - 1, which
    // needs size to be at least 1, because one byte is written to the field even for an empty
    // text.
    std::size_t n = 0;
    // The room is tested before the character, so no more than size - 1 bytes of text are read and
    // a long source need not be terminated within that range. With size 4 and "abcdef" the loop
    // stops at n = 3, since 3 + 1 < 4 fails, and the field becomes "abc". With "ab" it stops at n
    // = 2 on the terminator. Writing the test as n + 1 < size also avoids the wrap-around that
    // size - 1 would have for a size of 0.
    while (n + 1 < size && text[n] != '\0')
        ++n;
    // Copies the n counted bytes without the terminator, which text may not have at that place
    // when it was cut. The source must not overlap the field, as memcpy requires. The count is in
    // bytes, so a cut can fall inside a multi-byte character.
    std::memcpy(field, text, n);
    // n is at most size - 1, so the terminator stays inside the field. It is needed in both cases,
    // as the copy above never brings one along.
    field[n] = '\0';
}
// Takes the size from the array type, so the limit cannot drift from the declaration when a field
// is resized. It matches real arrays only: a char pointer has no N to deduce, and such a caller
// must use the form above and pass the size itself. An array has at least one element, so the size
// condition of that form is met.
template <std::size_t N>
void copyText(char (&field)[N], const char* text)
{
    // With three arguments this picks the plain function, not the template again, and the array
    // decays to a pointer to its first byte.
    copyText(field, N, text);
}
}  // namespace solids_detail
