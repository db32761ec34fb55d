/*
 * Carries the placement of a floor plan through the kernel's save, restore, copy and undo steps.
 * save_data sets the order of the values in the file and restore_data has to read them back in
 * that order, with a branch for the shorter first layout. copy_step hands the base part to
 * ENTITY_TRV and the rest to copyFields, while the setters change single fields after a backup. A
 * further field therefore needs a line in save_data, restore_data and copyFields, and a new layout
 * number to tell old files from new ones.
 */
#include "ENTITY_FLOORPLAN.h"

TRV_CLASS_IMPL(ENTITY_FLOORPLAN, ENTITY_TRV, "floorPlan", 2, ENTITY_FLOORPLAN_TYPE)

ENTITY_FLOORPLAN::ENTITY_FLOORPLAN(int ver, int flag, const char* file, const SPAposition& o, float dir, float sc,
                                   int cornersValid, const SPAposition& minCorner, const SPAposition& maxCorner,
                                   float lower, float upper, float eye, float modelX, float modelY, float planX,
                                   float planY)
    : version(ver), planFlag(flag), origin(o), direction(dir), scale(sc), windowCornersValid(cornersValid),
      windowMinEdgeCorner(minCorner), windowMaxEdgeCorner(maxCorner), scanSitesLowerLimit(lower),
      scanSitesUpperLimit(upper), eyeHeightDbleClick(eye), modelRefPntX(modelX), modelRefPntY(modelY),
      planRefPntX(planX), planRefPntY(planY)
{
    // The name is an array, which the initialiser list cannot fill from a pointer, so it is copied
    // here.
    solids_detail::copyText(planFileName, file);
}

// The id string is the one given to TRV_CLASS_IMPL and write_id_level; the three have to stay
// equal.
int ENTITY_FLOORPLAN::lookup(int create) const { return lookup_in(&ENTITY_FLOORPLAN_TYPE, "floorPlan", create); }

void ENTITY_FLOORPLAN::save_data(ENTITY_LIST& list) const
{
    write_id_level("floorPlan", 2);
    ENTITY_TRV::save_data(list);
    write_int(version);
    write_int(planFlag);
    write_string(planFileName);
    write_position(origin);
    write_float(direction);
    write_float(scale);
    write_int(windowCornersValid);
    write_position(windowMinEdgeCorner);
    write_position(windowMaxEdgeCorner);
    // These seven floats are what the second layout holds beyond the first; restore_data lists
    // them in the same order.
    for (float v : {scanSitesLowerLimit, scanSitesUpperLimit, eyeHeightDbleClick, modelRefPntX, modelRefPntY,
                    planRefPntX, planRefPntY})
        write_float(v);
}

void ENTITY_FLOORPLAN::restore_data()
{
    ENTITY_TRV::restore_data();
    // The layout number is read ahead of the fields because it decides how many values follow the
    // window corners. Reading too many or too few would shift whatever comes next in the file.
    const int stored = read_int();
    planFlag = read_int();
    read_string(planFileName, sizeof planFileName);
    origin = read_position();
    direction = read_float();
    scale = read_float();
    windowCornersValid = read_int();
    windowMinEdgeCorner = read_position();
    windowMaxEdgeCorner = read_position();
    // A first-layout plan with origin (12.5, 3, 0) gets the plan reference (12.5, 3) and the model
    // reference (0, 0). The scan limits and the eye height are not in that layout and stay as they
    // are.
    if (stored == 1) {
        // The first layout had no reference points: the plan's own is its origin.
        modelRefPntX = 0;
        modelRefPntY = 0;
        planRefPntX = static_cast<float>(origin.x());
        planRefPntY = static_cast<float>(origin.y());
    } else if (stored >= 2) {
        for (float* v : {&scanSitesLowerLimit, &scanSitesUpperLimit, &eyeHeightDbleClick, &modelRefPntX,
                         &modelRefPntY, &planRefPntX, &planRefPntY})
            *v = read_float();
    }
    // The entity now counts as being in the current layout, so the next save writes this number
    // ahead of the full set of values.
    version = currentVersion;
}

void ENTITY_FLOORPLAN::copyFields(const ENTITY_FLOORPLAN& src)
{
    version = src.version;
    planFlag = src.planFlag;
    // The whole buffer goes over, terminator included; source and target have the same size.
    std::memcpy(planFileName, src.planFileName, sizeof planFileName);
    origin = src.origin;
    direction = src.direction;
    scale = src.scale;
    windowCornersValid = src.windowCornersValid;
    windowMinEdgeCorner = src.windowMinEdgeCorner;
    windowMaxEdgeCorner = src.windowMaxEdgeCorner;
    scanSitesLowerLimit = src.scanSitesLowerLimit;
    scanSitesUpperLimit = src.scanSitesUpperLimit;
    eyeHeightDbleClick = src.eyeHeightDbleClick;
    modelRefPntX = src.modelRefPntX;
    modelRefPntY = src.modelRefPntY;
    planRefPntX = src.planRefPntX;
    planRefPntY = src.planRefPntY;
}

void ENTITY_FLOORPLAN::copy_step(ENTITY_LIST& list, const ENTITY_FLOORPLAN* src, pointer_map* pm, int dpcpy_skip,
                                 SCAN_TYPE reason)
{
    ENTITY_TRV::copy_step(list, src, pm, dpcpy_skip, reason);
    copyFields(*src);
}

// Defines a setter that backs up and then assigns. The backup has to come first, because
// afterwards the old value is gone and undo could not bring it back.
#define FLOORPLAN_SETTER(NAME, TYPE, FIELD) \
    void ENTITY_FLOORPLAN::NAME(TYPE v)     \
    {                                       \
        backup();                           \
        FIELD = v;                          \
    }
FLOORPLAN_SETTER(setOrigin, const SPAposition&, origin)
FLOORPLAN_SETTER(setDirection, float, direction)
FLOORPLAN_SETTER(setScale, float, scale)
FLOORPLAN_SETTER(setWindowCornersValid, int, windowCornersValid)
FLOORPLAN_SETTER(setWindowMinEdgeCorner, const SPAposition&, windowMinEdgeCorner)
FLOORPLAN_SETTER(setWindowMaxEdgeCorner, const SPAposition&, windowMaxEdgeCorner)
FLOORPLAN_SETTER(setScanSitesLowerLimit, float, scanSitesLowerLimit)
FLOORPLAN_SETTER(setScanSitesUpperLimit, float, scanSitesUpperLimit)
FLOORPLAN_SETTER(setEyeHeightDbleClick, float, eyeHeightDbleClick)
FLOORPLAN_SETTER(setModelRefPntX, float, modelRefPntX)
FLOORPLAN_SETTER(setModelRefPntY, float, modelRefPntY)
FLOORPLAN_SETTER(setPlanRefPntX, float, planRefPntX)
FLOORPLAN_SETTER(setPlanRefPntY, float, planRefPntY)
#undef FLOORPLAN_SETTER

void ENTITY_FLOORPLAN::setPlanFileName(const char* name)
{
    // An array cannot go through the macro's assignment, so the name has a setter of its own with
    // the same order of steps.
    backup();
    solids_detail::copyText(planFileName, name);
}
