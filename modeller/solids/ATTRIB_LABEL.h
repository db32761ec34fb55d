#pragma once
// A short text on a body, or, without an owner, a free-standing text entity
// saved in the list of a kernel file.

#include "ATTRIB_TRV.h"

class ATTRIB_LABEL : public ATTRIB_TRV {
public:
    static constexpr int maxLabel = 127;

    ATTRIB_LABEL() = default;
    ATTRIB_LABEL(ENTITY* owner, const char* label, ENTITY* linkedEntity);
    TRV_LEAF_MEMBERS(ATTRIB_LABEL)
    void debug_ent(FILE* fp) const override;
    void fix_pointers(ENTITY** array, SCAN_TYPE reason) override;
    // A new piece gets the text without the link; a copy keeps the link.
    void split_owner(ENTITY* newOwner) override;
    void copy_owner(ENTITY* copy) override;
    void merge_owner(ENTITY*, logical) override {}

    char label[maxLabel + 1] = {};
    ENTITY* linkedEntity = nullptr;
};

ATTRIB_LABEL* findLabelAttrib(const ENTITY* entity);
