/*
 * Holds a fixed-size text and an entity link, and saves, restores and copies them in that order
 * after the base class data. The text is checked while it is read, and the link is resolved
 * afterwards in fix_pointers. Split and copied owners each receive a new attribute built from the
 * same text.
 */
#include "ATTRIB_LABEL.h"

#include "kernel/ErrorTables.h"
#include "kernel/outcome.h"

#include <cstring>

TRV_CLASS_IMPL(ATTRIB_LABEL, ATTRIB_TRV, "label", 4, ATTRIB_LABEL_TYPE)

ATTRIB_LABEL::ATTRIB_LABEL(ENTITY* owner, const char* text, ENTITY* linked) : ATTRIB_TRV(owner), linkedEntity(linked)
{
    solids_detail::copyText(label, text);
}

void ATTRIB_LABEL::save_data(ENTITY_LIST& list) const
{
    write_id_level("label", 4);
    ATTRIB_TRV::save_data(list);
    write_string(label);
    write_ptr(linkedEntity, list);
}

void ATTRIB_LABEL::restore_data()
{
    ATTRIB_TRV::restore_data();
    // Labels are written as C texts: a NUL inside one is a damaged record,
    // and cutting there would hand on a different text (a schema name).
    const int length = read_string(label, sizeof label);
    // The search covers just the length that was read. Five characters with a NUL as the third
    // raise BAD_FORMAT, while a length of zero skips the search and leaves an empty label valid.
    if (length > 0 && std::memchr(label, '\0', static_cast<std::size_t>(length)) != nullptr)
        sys_error(kernel_errors::BAD_FORMAT);
    read_ptr(linkedEntity);
}

void ATTRIB_LABEL::copy_step(ENTITY_LIST& list, const ATTRIB_LABEL* src, pointer_map* pm, int dpcpy_skip,
                             SCAN_TYPE reason)
{
    ATTRIB_TRV::copy_step(list, src, pm, dpcpy_skip, reason);
    // The buffers are equal in size, so copying all 128 bytes brings the terminator along.
    std::memcpy(label, src->label, sizeof label);
    copy_ptr(linkedEntity, src->linkedEntity, list);
}

void ATTRIB_LABEL::fix_pointers(ENTITY** array, SCAN_TYPE reason)
{
    ATTRIB_TRV::fix_pointers(array, reason);
    // No type test is passed here, so the link may name any kind of entity.
    fix_ptr(array, linkedEntity);
}

void ATTRIB_LABEL::debug_ent(FILE* fp) const
{
    ATTRIB_TRV::debug_ent(fp);
    std::fprintf(fp, "\tReference is a %s\n", label);
}

void ATTRIB_LABEL::split_owner(ENTITY* newOwner) { ACIS_NEW ATTRIB_LABEL(newOwner, label, nullptr); }

void ATTRIB_LABEL::copy_owner(ENTITY* copy) { ACIS_NEW ATTRIB_LABEL(copy, label, linkedEntity); }

ATTRIB_LABEL* findLabelAttrib(const ENTITY* entity)
{
    return entity ? static_cast<ATTRIB_LABEL*>(find_leaf_attrib(entity, ATTRIB_LABEL_TYPE)) : nullptr;
}
