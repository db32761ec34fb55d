/*
 * Implements a kernel entity that links a parent, a parent entity and an optional transform,
 * together with the API functions that make and change it. Those functions run in runSolidApi, so
 * a failed call is logged and undone; the ones that change a node share changeGroupNode. On
 * loading, restore_data reads the pointers in saved form and fix_pointers turns them into
 * addresses afterwards. Code that changes a field calls backup first, so that undo has the old
 * state. The check functions print a node and the chain of group nodes above it.
 */
#include "GroupNode.h"

#include "ATTRIB_NODE_PTR.h"
#include "KernelCalls.h"

#include "kernel/Topology.h"

#include <iostream>
#include <string>

TRV_CLASS_IMPL(GroupNode, ENTITY_TRV, "groupNode", 3, GroupNode_TYPE)

namespace {
constexpr const char* sourcePath = "src\\ApiTRV\\groupNode";
// Counts printed nodes over the whole run, not per check: checking a node with one outer group
// node uses two numbers.
int checkCallCount = 0;
}  // namespace

// Null is not a group node. checkChain relies on this test before it casts to GroupNode.
bool isGroupNode(const ENTITY* e) { return e && e->identity(GroupNode::depth) == GroupNode_TYPE; }

GroupNode::GroupNode(ENTITY* p, ENTITY* pe, int position, int id, int t, int b, const char* name)
    : parent(p), parentEntity(pe), positionInList(position), identifier(id), type(t), behaviour(b)
{
    backup();
    solids_detail::copyText(groupName, name);
}

int GroupNode::lookup(int create) const { return lookup_in(&GroupNode_TYPE, "groupNode", create); }

void GroupNode::save_data(ENTITY_LIST& list) const
{
    write_id_level("groupNode", 3);
    ENTITY_TRV::save_data(list);
    // The marker tells restore_data that a transform pointer follows, and the pointer is written
    // even when it is null. Type 5 goes out as 517. The sum is unsigned because signed overflow
    // would be undefined.
    write_int(static_cast<int>(static_cast<uint32_t>(type) + static_cast<uint32_t>(transformMarker)));
    write_int(behaviour);
    write_string(groupName);
    write_ptr(parent, list);
    write_ptr(parentEntity, list);
    write_int(identifier);
    write_int(positionInList);
    write_ptr(transform_ptr, list);
}

void GroupNode::restore_data()
{
    ENTITY_TRV::restore_data();
    const int t = read_int();
    // From 512 upwards the value carries the marker: 517 gives type 5 with a transform, while a
    // plain 5 gives type 5 without one.
    const bool withTransform = t > transformMarker - 1;
    type = withTransform ? t - transformMarker : t;
    behaviour = read_int();
    read_string(groupName, sizeof groupName);
    read_ptr(parent);
    read_ptr(parentEntity);
    identifier = read_int();
    positionInList = read_int();
    // Without the marker no pointer is stored here, and reading one would swallow the value that
    // comes next.
    if (withTransform)
        read_ptr(transform_ptr);
    else
        transform_ptr = nullptr;
}

// A kernel copy holds only the kernel's common part.
void GroupNode::copy_step(ENTITY_LIST& list, const GroupNode* src, pointer_map* pm, int dpcpy_skip,
                          SCAN_TYPE reason)
{
    ENTITY_TRV::copy_step(list, src, pm, dpcpy_skip, reason);
}

// Replaces the saved form of the three pointers with addresses taken from array. After a restore
// the pointers must not be followed until this has run.
void GroupNode::fix_pointers(ENTITY** array, SCAN_TYPE reason)
{
    ENTITY_TRV::fix_pointers(array, reason);
    backup();
    fix_ptr(array, parent);
    backup();
    fix_ptr(array, parentEntity);
    backup();
    // transform_ptr is not a plain ENTITY pointer, so is_TRANSFORM goes along as the test for its
    // type.
    fix_ptr(array, transform_ptr, is_TRANSFORM);
}

void GroupNode::setParent(ENTITY* p)
{
    backup();
    parent = p;
}

void GroupNode::setType(int t)
{
    backup();
    type = t;
}

void GroupNode::setParentEntityAndTransform(ENTITY* entity, const SPAtransf& t)
{
    // setTransform makes its own backup, but parentEntity changes before that call and needs this
    // one.
    backup();
    parentEntity = entity;
    setTransform(t);
}

void GroupNode::setTransform(const SPAtransf& t)
{
    backup();
    // An existing TRANSFORM is changed in place, so transform_ptr keeps its value; the first call
    // makes one.
    if (!transform_ptr)
        transform_ptr = ACIS_NEW TRANSFORM(t);
    else
        transform_ptr->set_transform(t);
}

void GroupNode::check(const char* prefix) const { check(std::cout, prefix); }

void GroupNode::check(std::ostream& out, const char* prefix) const
{
    // One set serves the whole chain, so a loop is found however many nodes it runs through. A
    // null prefix prints as an empty one.
    std::set<const GroupNode*> printed;
    checkChain(out, prefix ? prefix : "", printed);
}

// Prints this node, then follows parentEntity as long as it is a group node, one tab further in
// per step. If A has B as parent entity and B has A, then A is printed, B follows one tab in, and
// the loop message ends the chain two tabs in.
void GroupNode::checkChain(std::ostream& out, const std::string& prefix, std::set<const GroupNode*>& printed) const
{
    // Entered before the chain is followed, so that a node that is its own parent entity is caught
    // too.
    printed.insert(this);
    const void* self = this;
    out << prefix << "*Checking GroupNode " << self << std::endl;
    out << prefix << "callCount " << checkCallCount++ << std::endl;
    out << prefix << "parent " << static_cast<const void*>(parent) << std::endl;
    out << prefix << "parentEntity " << static_cast<const void*>(parentEntity) << std::endl;
    out << prefix << "positionInList " << positionInList << std::endl;
    out << prefix << "groupName " << groupName << std::endl;
    out << prefix << "identifier " << identifier << std::endl;
    out << prefix << "type " << type << std::endl;
    out << prefix << "behaviour " << behaviour << std::endl;
    out << prefix << "transform_ptr " << static_cast<const void*>(transform_ptr) << std::endl;
    if (parentEntity) {
        if (parentEntity->identity(BODY_LEVEL) == BODY_TYPE) {
            out << prefix << "parentEntity BODY ATTRIB_NODE_PTR "
                << static_cast<const void*>(findNodePtrAttrib(parentEntity)) << std::endl;
        } else if (isGroupNode(parentEntity)) {
            out << prefix << "parentEntity is another GroupNode" << std::endl;
            const GroupNode* outer = static_cast<const GroupNode*>(parentEntity);
            // A chain that comes back to a node already printed stops there.
            if (printed.count(outer))
                out << prefix << "\tparentEntity loops back to GroupNode " << static_cast<const void*>(outer)
                    << std::endl;
            else
                outer->checkChain(out, prefix + "\t", printed);
        }
    }
    // Printed after the lines of the outer nodes, so the opening and closing lines nest like
    // brackets.
    out << prefix << "*Checked GroupNode " << self << std::endl;
}

namespace {
// Runs change on the node inside the API bracket. The line comes from the caller, because __LINE__
// in here would put this helper into the log instead of the function that failed. A null node
// skips the change and gives solidApiFailure.
template <class Change>
outcome changeGroupNode(const char* apiName, GroupNode*& node, int line, Change change)
{
    return runSolidApi(
        [&](outcome& result) {
            kernel_check_fail(apiName);
            if (node)
                change(*node);
            if (!node)
                result = outcome(solidApiFailure);
        },
        {sourcePath, line});
}
}  // namespace

outcome api_make_group_node(ENTITY* parent, ENTITY* parentEntity, const char* name, int positionInList, int type,
                            int behaviour, GroupNode*& node)
{
    node = nullptr;
    const outcome made = runSolidApi(
        [&](outcome& result) {
            node = ACIS_NEW GroupNode(parent, parentEntity, positionInList, GroupNode::systemIdentifier, type,
                                      behaviour, name);
            if (!node)
                result = outcome(solidApiFailure);
        },
        {sourcePath, __LINE__});
    // The bracket has undone the failed call, so a pointer set inside it would refer to an entity
    // that is gone.
    if (!made.ok())
        node = nullptr;
    return made;
}

outcome api_group_node_set_parent(ENTITY* parent, GroupNode*& node)
{
    return changeGroupNode("api_group_node_set_parent", node, __LINE__, [&](GroupNode& g) { g.setParent(parent); });
}

outcome api_group_node_set_parents(ENTITY* parent, ENTITY* parentEntity, GroupNode*& node)
{
    return changeGroupNode("api_group_node_set_parents", node, __LINE__, [&](GroupNode& g) {
        // One backup covers both fields, as it comes before the first change. The fields are
        // private, which is why the header names this function as a friend.
        g.backup();
        g.parent = parent;
        g.parentEntity = parentEntity;
    });
}

outcome api_group_node_set_parent_entity(ENTITY* parentEntity, GroupNode*& node)
{
    return changeGroupNode("api_group_node_set_parent_entity", node, __LINE__, [&](GroupNode& g) {
        g.backup();
        g.parentEntity = parentEntity;
    });
}

outcome api_group_node_reparent(ENTITY* parentEntity, const SPAtransf& t, GroupNode*& node)
{
    return changeGroupNode("api_group_node_reparent", node, __LINE__, [&](GroupNode& g) {
        // A node without a transform starts from the identity, so t alone becomes its transform. A
        // stored shift of 1 in x and a shift of 2 in t give a shift of 3.
        const SPAtransf current = g.getTransform() ? g.getTransform()->transform() : SPAtransf();
        g.setParentEntityAndTransform(parentEntity, current * t);
    });
}

outcome api_group_node_set_name(const char* name, GroupNode*& node)
{
    return changeGroupNode("api_group_node_set_name", node, __LINE__, [&](GroupNode& g) {
        g.backup();
        solids_detail::copyText(g.groupName, name);
    });
}
