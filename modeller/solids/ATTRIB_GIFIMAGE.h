#pragma once
// One picture placed on a floor plan, hung on the plan's ENTITY_FLOORPLAN.

#include "ATTRIB_TRV.h"

#include "kernel/SPAvector.h"

class ATTRIB_GIFIMAGE : public ATTRIB_TRV {
public:
    static constexpr int maxFileName = 255;

    ATTRIB_GIFIMAGE() = default;
    ATTRIB_GIFIMAGE(int version, ENTITY* owner, int viewerShown, const char* fileName, const SPAposition& picPos,
                    float direction);
    TRV_LEAF_MEMBERS(ATTRIB_GIFIMAGE)

    SPAposition getPosition() const { return picPos; }
    float getDirection() const { return direction; }
    int getViewerShown() const { return viewerShown; }
    const char* getFileName() const { return fileName; }
    int getVersion() const { return version; }
    // These back the attribute up, so undo brings back a moved or renamed picture.
    void setFileName(const char* name);
    void setPosition(const SPAposition& p);
    void setDirection(float d);
    // Follows the viewer window, which undo does not reopen: no history.
    void setViewerShown(int shown) { viewerShown = shown; }

private:
    int version = 1;
    int viewerShown = 0;
    char fileName[maxFileName + 1] = {};
    SPAposition picPos;
    float direction = 0;
};
