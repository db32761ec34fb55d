/*
 * Registers the base class and passes save, restore and copy on to the kernel's common part, as
 * the class has no data members of its own.
 */
#include "ENTITY_TRV.h"

TRV_CLASS_IMPL(ENTITY_TRV, ENTITY, "trv", 1, ENTITY_TRV_TYPE)

void ENTITY_TRV::save_data(ENTITY_LIST& list) const
{
    write_id_level("trv", 1);
    ENTITY::save_common(list);
}

void ENTITY_TRV::restore_data() { ENTITY::restore_common(); }

void ENTITY_TRV::copy_step(ENTITY_LIST& list, const ENTITY_TRV* src, pointer_map* pm, int dpcpy_skip,
                           SCAN_TYPE reason)
{
    ENTITY::copy_common(list, src, pm, dpcpy_skip, reason);
}

int ENTITY_TRV::lookup(int create) const { return lookup_in(&ENTITY_TRV_TYPE, "trv", create); }
