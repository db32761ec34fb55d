#pragma once
// On the body of a plane object that carries a floor plan: the plan's placement entity.

#include "ATTRIB_TRV.h"
#include "ENTITY_FLOORPLAN.h"

class ATTRIB_FLOORPLANPTR : public ATTRIB_TRV {
public:
    ATTRIB_FLOORPLANPTR() = default;
    ATTRIB_FLOORPLANPTR(int version, ENTITY* owner, ENTITY_FLOORPLAN* floorPlan);
    TRV_LEAF_MEMBERS(ATTRIB_FLOORPLANPTR)
    // A copy of the owner takes a copy of the plan along.
    void copy_scan(ENTITY_LIST& list, SCAN_TYPE reason = SCAN_COPY, logical dpcpy_skip = FALSE) const override;
    void fix_pointers(ENTITY** array, SCAN_TYPE reason) override;

    ENTITY_FLOORPLAN* getFloorPlan() const { return floorPlan; }
    int getVersion() const { return version; }

private:
    int version = 1;
    ENTITY_FLOORPLAN* floorPlan = nullptr;
};
