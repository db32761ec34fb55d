#pragma once
// Stands in the kernel model for a modelled object without a body of its own:
// a group, a cloud of picked points, an unfitted object or a collection.

#include "ENTITY_TRV.h"

#include "kernel/SPAtransf.h"
#include "kernel/outcome.h"

#include <ostream>
#include <set>

class TRANSFORM;

class GroupNode : public ENTITY_TRV {
public:
    static constexpr int depth = 3;
    static constexpr int maxName = 255;
    // Added to the saved type when the transform pointer follows.
    static constexpr int transformMarker = 512;
    static constexpr int systemIdentifier = 123;

    GroupNode() = default;
    GroupNode(ENTITY* parent, ENTITY* parentEntity, int positionInList, int identifier, int type, int behaviour,
              const char* name);
    TRV_LEAF_MEMBERS(GroupNode)
    int lookup(int create) const override;
    void fix_pointers(ENTITY** array, SCAN_TYPE reason) override;

    void setParent(ENTITY* p);
    void setType(int t);
    void setParentEntityAndTransform(ENTITY* entity, const SPAtransf& t);
    void setTransform(const SPAtransf& t);
    const char* getGroupName() const { return groupName; }
    int getBehaviour() const { return behaviour; }
    TRANSFORM* getTransform() const { return transform_ptr; }
    ENTITY* getParent() const { return parent; }
    ENTITY* getParentEntity() const { return parentEntity; }
    int getPositionInList() const { return positionInList; }
    int getIdentifier() const { return identifier; }
    int getType() const { return type; }

    // The consistency print to standard output, each line after prefix.
    void check(const char* prefix) const;
    void check(std::ostream& out, const char* prefix) const;

private:
    friend outcome api_group_node_set_parents(ENTITY*, ENTITY*, GroupNode*&);
    friend outcome api_group_node_set_parent_entity(ENTITY*, GroupNode*&);
    friend outcome api_group_node_set_name(const char*, GroupNode*&);
    void checkChain(std::ostream& out, const std::string& prefix, std::set<const GroupNode*>& printed) const;

    ENTITY* parent = nullptr;
    ENTITY* parentEntity = nullptr;
    int positionInList = 0;
    char groupName[maxName + 1] = {};
    int identifier = 0;
    int type = 0;
    int behaviour = 0;
    TRANSFORM* transform_ptr = nullptr;
};

bool isGroupNode(const ENTITY* e);

outcome api_make_group_node(ENTITY* parent, ENTITY* parentEntity, const char* name, int positionInList, int type,
                            int behaviour, GroupNode*& node);
outcome api_group_node_set_parent(ENTITY* parent, GroupNode*& node);
outcome api_group_node_set_parents(ENTITY* parent, ENTITY* parentEntity, GroupNode*& node);
outcome api_group_node_set_parent_entity(ENTITY* parentEntity, GroupNode*& node);
// The current transform (identity when none) followed by t.
outcome api_group_node_reparent(ENTITY* parentEntity, const SPAtransf& t, GroupNode*& node);
outcome api_group_node_set_name(const char* name, GroupNode*& node);
