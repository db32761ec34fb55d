#pragma once
// An integer marker on a face or coedge, by which an object finds that face
// again after kernel operations (876: the face of a plane body in the plane).

#include "ATTRIB_TRV.h"

class ATTRIB_IDD : public ATTRIB_TRV {
public:
    ATTRIB_IDD() = default;
    ATTRIB_IDD(ENTITY* owner, int reference) : ATTRIB_TRV(owner), reference(reference) {}
    TRV_LEAF_MEMBERS(ATTRIB_IDD)
    void debug_ent(FILE* fp) const override;
    // Each new piece or copy of the owner is marked too, unless suppressAttribSplit is set.
    void split_owner(ENTITY* newOwner) override;
    void copy_owner(ENTITY* copy) override { split_owner(copy); }
    void merge_owner(ENTITY*, logical) override {}

    int reference = 0;
};

ATTRIB_IDD* findIdentifyAttrib(const ENTITY* entity);
