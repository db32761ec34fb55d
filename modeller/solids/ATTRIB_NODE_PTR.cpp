/*
 * Links an entity to a node entity and a parent entity, together with a type number and a name.
 * Records exist in two forms, told apart by a marker added to the type number, and restore_data
 * reads both. Changes come either through the member setters, which only back up and assign, or
 * through the api functions, which run the same kind of change inside runSolidApi and return an
 * outcome.
 */
#include "ATTRIB_NODE_PTR.h"

#include "AcisNode.h"
#include "KernelCalls.h"

#include <cstdint>

TRV_CLASS_IMPL(ATTRIB_NODE_PTR, ATTRIB_TRV, "nodePtr", 3, ATTRIB_NODE_PTR_TYPE)

namespace {
constexpr const char* sourcePath = "src\\ApiTRV\\attNodePtr";

// A node link names the node entity or nothing.
logical isNodeEntity(const ENTITY* e) { return e->identity(AcisNode::depth) == AcisNode_TYPE; }
}  // namespace

ATTRIB_NODE_PTR::ATTRIB_NODE_PTR(ENTITY* owner, ENTITY* nodeEntity, int type, const char* text, ENTITY* parent)
    : ATTRIB_TRV(owner), node(nodeEntity), parentEntity(parent), objectType(type)
{
    solids_detail::copyText(name, text);
}

void ATTRIB_NODE_PTR::save_data(ENTITY_LIST& list) const
{
    write_id_level("nodePtr", 3);
    ATTRIB_TRV::save_data(list);
    write_ptr(node, list);
    // Wraps rather than overflows for a fit type near the integer limit.
    write_int(static_cast<int>(static_cast<uint32_t>(objectType) + static_cast<uint32_t>(nodePtrParentMarker)));
    write_string(name);
    write_ptr(parentEntity, list);
}

void ATTRIB_NODE_PTR::restore_data()
{
    ATTRIB_TRV::restore_data();
    read_ptr(node);
    const int v = read_int();
    // The marker is part of the type number, so it has to be taken off again. Type 12 is saved as
    // 5012, which is at least 5000, so the type becomes 12 and a parent link is read after the
    // name. A bare 12 is taken as it stands, and no parent is read, because reading one would
    // consume data that belongs to whatever follows.
    if (v >= nodePtrParentMarker) {
        objectType = v - nodePtrParentMarker;
        read_string(name, sizeof name);
        read_ptr(parentEntity);
    } else {
        // The older form has no parent link.
        objectType = v;
        read_string(name, sizeof name);
        parentEntity = nullptr;
    }
}

void ATTRIB_NODE_PTR::copy_step(ENTITY_LIST& list, const ATTRIB_NODE_PTR* src, pointer_map* pm, int dpcpy_skip,
                                SCAN_TYPE reason)
{
    ATTRIB_TRV::copy_step(list, src, pm, dpcpy_skip, reason);
    // Entity links go through copy_ptr with the list, not by plain assignment, so that the copy
    // can refer to copied entities; the type and the name are plain data.
    copy_ptr(node, src->node, list);
    objectType = src->objectType;
    std::memcpy(name, src->name, sizeof name);
    copy_ptr(parentEntity, src->parentEntity, list);
}

void ATTRIB_NODE_PTR::fix_pointers(ENTITY** array, SCAN_TYPE reason)
{
    ATTRIB_TRV::fix_pointers(array, reason);
    // The node link must pass isNodeEntity, which asks for an AcisNode. That matters because a
    // restored link is only a position in the array until now. The parent may be any entity.
    fix_ptr(array, node, isNodeEntity);
    fix_ptr(array, parentEntity);
}

void ATTRIB_NODE_PTR::debug_ent(FILE* fp) const
{
    ATTRIB_TRV::debug_ent(fp);
    std::fprintf(fp, "\tReference is a %s\n", format_pointer(node, 1));
}

ENTITY* ATTRIB_NODE_PTR::setParentEntity(ENTITY* parent)
{
    backup();
    parentEntity = parent;
    return parent;
}

void ATTRIB_NODE_PTR::setNodeAndParent(ENTITY* nodeEntity, ENTITY* parent)
{
    // One backup covers both links, so undo brings them back together.
    backup();
    node = nodeEntity;
    parentEntity = parent;
}

void ATTRIB_NODE_PTR::setNode(ENTITY* nodeEntity)
{
    backup();
    node = nodeEntity;
}

namespace {
template <class Change>
outcome changeNodePtr(ATTRIB_NODE_PTR* attrib, int line, Change change)
{
    // Shared body of the api setters. A null attribute gives a failed outcome before anything is
    // touched, and the backup comes before the change so that undo has the old value. The line is
    // passed in because __LINE__ written here would name this helper instead of the calling
    // function.
    return runSolidApi(
        [&](outcome& result) {
            if (!attrib) {
                result = outcome(solidApiFailure);
                return;
            }
            attrib->backup();
            change(*attrib);
        },
        {sourcePath, line});
}
}  // namespace

outcome api_node_ptr_set_type(int objectType, ATTRIB_NODE_PTR* attrib)
{
    return changeNodePtr(attrib, __LINE__, [&](ATTRIB_NODE_PTR& a) { a.objectType = objectType; });
}

outcome api_node_ptr_set_node(ENTITY* node, ATTRIB_NODE_PTR* attrib)
{
    return changeNodePtr(attrib, __LINE__, [&](ATTRIB_NODE_PTR& a) { a.node = node; });
}

outcome api_node_ptr_set_name(const char* name, ATTRIB_NODE_PTR* attrib)
{
    return changeNodePtr(attrib, __LINE__, [&](ATTRIB_NODE_PTR& a) { solids_detail::copyText(a.name, name); });
}

outcome api_node_ptr_set_parent(ENTITY* parent, ATTRIB_NODE_PTR* attrib)
{
    return changeNodePtr(attrib, __LINE__, [&](ATTRIB_NODE_PTR& a) { a.parentEntity = parent; });
}

ATTRIB_NODE_PTR* findNodePtrAttrib(const ENTITY* entity)
{
    if (!entity)
        return nullptr;
    // The search is by this exact type, which is what makes the downcast valid.
    return static_cast<ATTRIB_NODE_PTR*>(find_leaf_attrib(entity, ATTRIB_NODE_PTR_TYPE));
}

int is_ATTRIB_NODE_PTR(const ENTITY* entity)
{
    // The null test comes first, so identity is not called on a null entity. Level 3 is the level
    // at which this class registers.
    return entity && entity->identity(3) == ATTRIB_NODE_PTR_TYPE ? 1 : 0;
}
