/*
 * Hands saving, restoring and copying to the common steps of ATTRIB and adds no data; derived
 * attributes call these before treating their own fields.
 */
#include "ATTRIB_TRV.h"

TRV_CLASS_IMPL(ATTRIB_TRV, ATTRIB, "trv", 2, ATTRIB_TRV_TYPE)

void ATTRIB_TRV::save_data(ENTITY_LIST& list) const
{
    write_id_level("trv", 2);
    ATTRIB::save_common(list);
}

void ATTRIB_TRV::restore_data() { ATTRIB::restore_common(); }

void ATTRIB_TRV::copy_step(ENTITY_LIST& list, const ATTRIB_TRV* src, pointer_map* pm, int dpcpy_skip,
                           SCAN_TYPE reason)
{
    ATTRIB::copy_common(list, src, pm, dpcpy_skip, reason);
}
