#pragma once
// One patch of a cloud of picked points: the sub-mask, the point grid it was
// picked in, where that scan stands relative to the cloud's node and the grid's window.

#include "ATTRIB_TRV.h"

#include "kernel/SPAvector.h"
#include "kernel/outcome.h"

class ATTRIB_SUBMASK : public ATTRIB_TRV {
public:
    static constexpr int maxName = 128;

    ATTRIB_SUBMASK() = default;
    ATTRIB_SUBMASK(ENTITY* owner, const char* subMaskName, const char* XYZimName, double rx, double ry, double rz,
                   double tx, double ty, double tz, int w0, int w1, int w2, int w3);
    TRV_LEAF_MEMBERS(ATTRIB_SUBMASK)
    void debug_ent(FILE* fp) const override;
    // The new piece gets every field.
    void split_owner(ENTITY* newOwner) override;
    void merge_owner(ENTITY*, logical) override {}

    // Backs up; keeps the last directory and the file name (none without a backslash).
    void setSubMaskName(const char* name);
    const char* getSubMaskName() const { return subMaskName; }
    const char* getXYZimName() const { return XYZimName; }
    SPAvector getRotation() const { return rotation; }
    SPAvector getTranslation() const { return translation; }
    int getWindowMinX() const { return window[0]; }
    int getWindowMinY() const { return window[1]; }
    int getWindow2() const { return window[2]; }
    int getWindow3() const { return window[3]; }

private:
    friend outcome api_submask_set_rotation(const SPAvector&, ATTRIB_SUBMASK*&);
    friend outcome api_submask_set_translation(const SPAvector&, ATTRIB_SUBMASK*&);

    char subMaskName[maxName + 1] = {};
    char XYZimName[maxName + 1] = {};
    SPAvector rotation;
    SPAvector translation;
    int window[4] = {0, 0, 0, 0};
};

// The first sub-mask of the entity when previous is null, else the one after previous.
ATTRIB_SUBMASK* findSubMaskAttrib(const ENTITY* entity, const ATTRIB_SUBMASK* previous);
outcome api_submask_set_rotation(const SPAvector& rotation, ATTRIB_SUBMASK*& attrib);
outcome api_submask_set_translation(const SPAvector& translation, ATTRIB_SUBMASK*& attrib);
