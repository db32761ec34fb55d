/*
 * Keeps one integer on an entity and takes it through save, restore, copy and splits of the owner.
 * The record holds the base class data first, then the integer.
 */
#include "ATTRIB_IDD.h"

TRV_CLASS_IMPL(ATTRIB_IDD, ATTRIB_TRV, "identify", 4, ATTRIB_IDD_TYPE)

void ATTRIB_IDD::save_data(ENTITY_LIST& list) const
{
    write_id_level("identify", 4);
    ATTRIB_TRV::save_data(list);
    write_int(reference);
}

void ATTRIB_IDD::restore_data()
{
    ATTRIB_TRV::restore_data();
    reference = read_int();
}

void ATTRIB_IDD::copy_step(ENTITY_LIST& list, const ATTRIB_IDD* src, pointer_map* pm, int dpcpy_skip,
                           SCAN_TYPE reason)
{
    ATTRIB_TRV::copy_step(list, src, pm, dpcpy_skip, reason);
    reference = src->reference;
}

void ATTRIB_IDD::debug_ent(FILE* fp) const
{
    ATTRIB_TRV::debug_ent(fp);
    std::fprintf(fp, "\tReference is a %d\n", reference);
}

void ATTRIB_IDD::split_owner(ENTITY* newOwner)
{
    // The new attribute attaches itself through the owner passed to its constructor, so the
    // pointer is not kept. copy_owner comes through here too and obeys the same switch.
    if (suppressAttribSplit == 0)
        ACIS_NEW ATTRIB_IDD(newOwner, reference);
}

ATTRIB_IDD* findIdentifyAttrib(const ENTITY* entity)
{
    return entity ? static_cast<ATTRIB_IDD*>(find_leaf_attrib(entity, ATTRIB_IDD_TYPE)) : nullptr;
}
