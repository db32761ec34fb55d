#pragma once
// Ties a body to its modelled object: the model-tree node that holds it (the
// node's AcisNode), its fit type, its name and the entity of its parent object.

#include "ATTRIB_TRV.h"

#include "kernel/outcome.h"

class ATTRIB_NODE_PTR : public ATTRIB_TRV {
public:
    ATTRIB_NODE_PTR() = default;
    ATTRIB_NODE_PTR(ENTITY* owner, ENTITY* node, int objectType, const char* name, ENTITY* parentEntity);
    TRV_LEAF_MEMBERS(ATTRIB_NODE_PTR)
    void debug_ent(FILE* fp) const override;
    void fix_pointers(ENTITY** array, SCAN_TYPE reason) override;
    // A new piece of a split body gets no node pointer; merging changes nothing.
    void split_owner(ENTITY*) override {}
    void merge_owner(ENTITY*, logical) override {}

    const char* getName() const { return name; }
    ENTITY* getParentEntity() const { return parentEntity; }

    // With history, without a bracket.
    ENTITY* setParentEntity(ENTITY* parent);
    void setNodeAndParent(ENTITY* node, ENTITY* parent);
    void setNode(ENTITY* node);

    static constexpr int maxName = 128;

    ENTITY* node = nullptr;
    ENTITY* parentEntity = nullptr;
    int objectType = 0;
    char name[maxName + 1] = {};
};

// The record's fit-type word carries this marker when the parent link follows.
inline constexpr int nodePtrParentMarker = 5000;

outcome api_node_ptr_set_type(int objectType, ATTRIB_NODE_PTR* attrib);
outcome api_node_ptr_set_node(ENTITY* node, ATTRIB_NODE_PTR* attrib);
outcome api_node_ptr_set_name(const char* name, ATTRIB_NODE_PTR* attrib);
outcome api_node_ptr_set_parent(ENTITY* parent, ATTRIB_NODE_PTR* attrib);

ATTRIB_NODE_PTR* findNodePtrAttrib(const ENTITY* entity);
// 1 when entity is an ATTRIB_NODE_PTR, else 0 (also for null).
int is_ATTRIB_NODE_PTR(const ENTITY* entity);
