/*
 * Carries a body's link to its floor plan entity through saving, loading and copying, with
 * save_data and restore_data keeping the same field order.
 */
#include "ATTRIB_FLOORPLANPTR.h"

TRV_CLASS_IMPL(ATTRIB_FLOORPLANPTR, ATTRIB_TRV, "floorPlanPtr", 3, ATTRIB_FLOORPLANPTR_TYPE)

ATTRIB_FLOORPLANPTR::ATTRIB_FLOORPLANPTR(int ver, ENTITY* owner, ENTITY_FLOORPLAN* plan)
    : ATTRIB_TRV(owner), version(ver), floorPlan(plan)
{
}

void ATTRIB_FLOORPLANPTR::save_data(ENTITY_LIST& list) const
{
    write_id_level("floorPlanPtr", 3);
    ATTRIB_TRV::save_data(list);
    write_int(version);
    write_ptr(floorPlan, list);
}

void ATTRIB_FLOORPLANPTR::restore_data()
{
    ATTRIB_TRV::restore_data();
    version = read_int();
    // Holds a record number until fix_pointers puts the address in its place.
    read_ptr(floorPlan);
}

void ATTRIB_FLOORPLANPTR::copy_step(ENTITY_LIST& list, const ATTRIB_FLOORPLANPTR* src, pointer_map* pm,
                                    int dpcpy_skip, SCAN_TYPE reason)
{
    ATTRIB_TRV::copy_step(list, src, pm, dpcpy_skip, reason);
    version = src->version;
    copy_ptr(floorPlan, src->floorPlan, list);
}

void ATTRIB_FLOORPLANPTR::copy_scan(ENTITY_LIST& list, SCAN_TYPE reason, logical dpcpy_skip) const
{
    ATTRIB_TRV::copy_scan(list, reason, dpcpy_skip);
    // Putting the plan on the list makes the kernel copy it too; copy_step then works out its
    // pointer from the list.
    if (floorPlan)
        list.add(floorPlan);
}

void ATTRIB_FLOORPLANPTR::fix_pointers(ENTITY** array, SCAN_TYPE reason)
{
    ATTRIB_TRV::fix_pointers(array, reason);
    fix_ptr(array, floorPlan);
}
