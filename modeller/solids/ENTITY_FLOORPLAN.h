/*
 * Declares an entity that holds the plan's file name and placement values, with a getter for each
 * data member. The version and the plan flag have no setter: they come from the constructor, from
 * a restore or from a copy. The member defaults describe a plan at scale 1 with direction 0 and no
 * valid window corners.
 */
#pragma once
// How a DXF floor plan is placed on the model, kept as a free-standing
// kernel entity so that the plan is hooked on again when the model loads.

#include "ENTITY_TRV.h"

#include "kernel/SPAvector.h"

class ENTITY_FLOORPLAN : public ENTITY_TRV {
public:
    // Longest name in characters; the buffer has one more place for the terminator, 256 in total.
    static constexpr int maxFileName = 255;
    // Layout number that restore_data gives to an entity after reading. A new layout needs a
    // higher number here and a further branch there.
    static constexpr int currentVersion = 2;

    ENTITY_FLOORPLAN() = default;
    // Takes the values as they are, without range checks.
    ENTITY_FLOORPLAN(int version, int planFlag, const char* planFileName, const SPAposition& origin, float direction,
                     float scale, int windowCornersValid, const SPAposition& windowMinEdgeCorner,
                     const SPAposition& windowMaxEdgeCorner, float scanSitesLowerLimit, float scanSitesUpperLimit,
                     float eyeHeightDbleClick, float modelRefPntX, float modelRefPntY, float planRefPntX,
                     float planRefPntY);
    TRV_LEAF_MEMBERS(ENTITY_FLOORPLAN)
    int lookup(int create) const override;

    // Every setter backs the entity up first, so undoing a plan store brings
    // the old placement back.
    void setPlanFileName(const char* name);
    void setOrigin(const SPAposition& p);
    void setDirection(float v);
    void setScale(float v);
    void setWindowCornersValid(int v);
    void setWindowMinEdgeCorner(const SPAposition& p);
    void setWindowMaxEdgeCorner(const SPAposition& p);
    void setScanSitesLowerLimit(float v);
    void setScanSitesUpperLimit(float v);
    void setEyeHeightDbleClick(float v);
    void setModelRefPntX(float v);
    void setModelRefPntY(float v);
    void setPlanRefPntX(float v);
    void setPlanRefPntY(float v);

    int getVersion() const { return version; }
    int getPlanFlag() const { return planFlag; }
    // Points into the entity's own buffer: the text changes with setPlanFileName, and the pointer
    // must not outlive the entity.
    const char* getPlanFileName() const { return planFileName; }
    SPAposition getOrigin() const { return origin; }
    float getDirection() const { return direction; }
    float getScale() const { return scale; }
    int getWindowCornersValid() const { return windowCornersValid; }
    SPAposition getWindowMinEdgeCorner() const { return windowMinEdgeCorner; }
    SPAposition getWindowMaxEdgeCorner() const { return windowMaxEdgeCorner; }
    float getScanSitesLowerLimit() const { return scanSitesLowerLimit; }
    float getScanSitesUpperLimit() const { return scanSitesUpperLimit; }
    float getEyeHeightDbleClick() const { return eyeHeightDbleClick; }
    float getModelRefPntX() const { return modelRefPntX; }
    float getModelRefPntY() const { return modelRefPntY; }
    float getPlanRefPntX() const { return planRefPntX; }
    float getPlanRefPntY() const { return planRefPntY; }

private:
    void copyFields(const ENTITY_FLOORPLAN& src);

    int version = currentVersion;
    int planFlag = 1;
    char planFileName[maxFileName + 1] = {};
    SPAposition origin;
    float direction = 0;
    float scale = 1.0f;
    // Zero by default, as the two corners below have been given no values yet.
    int windowCornersValid = 0;
    SPAposition windowMinEdgeCorner;
    SPAposition windowMaxEdgeCorner;
    // With the upper limit below, the default range reaches 10 million to either side of zero.
    float scanSitesLowerLimit = -1.0e7f;
    float scanSitesUpperLimit = 1.0e7f;
    float eyeHeightDbleClick = 1.5f;
    // The reference points are held as separate x and y values. For a plan of layout 1,
    // restore_data fills them in: zero for the model, the origin's x and y for the plan.
    float modelRefPntX = 0;
    float modelRefPntY = 0;
    float planRefPntX = 0;
    float planRefPntY = 0;
};
