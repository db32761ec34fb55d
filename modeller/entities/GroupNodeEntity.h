#pragma once
// What groups and unfitted groups share: each keeps its state in one group
// node that it owns and sits either in its parent entity's member list or,
// without a parent, in its host node's object list.

#include "core/CallerLine.h"

class GroupNode;
class RotVkNode;
class ThreeDEntity;

// The group node's kernel writes run in a kernel API bracket whose failure
// is reported under sourcePath at the caller's line.

// A stored group node that an entity of node takes over: its parent becomes
// node's kernel node entity. Answers the object of node that owns the group
// node's parent entity (null when none).
ThreeDEntity* adoptGroupNode(GroupNode* groupNode, RotVkNode* node, const char* sourcePath,
                             CallerLine where = {});
// Nothing without a group node.
void setGroupNodeName(GroupNode* groupNode, const char* text, const char* sourcePath,
                      CallerLine where = {});
void setGroupNodeType(GroupNode* groupNode, int type, const char* sourcePath,
                      CallerLine where = {});

// Takes the entity out of its parent's members, or its host node's objects.
void removeFromHolder(ThreeDEntity& entity);
// parent entity := parent; the entity is appended to parent's members, or to
// node's objects without a parent.
void appendToHolder(ThreeDEntity& entity, ThreeDEntity* parent, RotVkNode* node);

// Whether undo or redo left the group node where it was: otherState has its
// parent entity, and for a top-level group node node is still the host.
bool isGroupNodeInPlace(const GroupNode* groupNode, const GroupNode* otherState, const RotVkNode* node,
                        const RotVkNode* host);
// After undo or redo moved the group node: the entity leaves its list for the
// members of node's object that owns the group node's parent entity (node's
// objects when there is none, or when it would hold the entity in itself);
// host node := node.
void followGroupNode(ThreeDEntity& entity, const GroupNode* groupNode, RotVkNode* node);

// A copy's state from its source: enabled and then shown or hidden as the
// source, or disabled; the source's colour when it has one.
void copyEnabledStateAndColour(const ThreeDEntity& source, ThreeDEntity& copy);
// The copies of source's members under node, appended to copy's members in
// member order; a member that gives no copy is left out.
void appendMemberCopies(const ThreeDEntity& source, ThreeDEntity& copy, RotVkNode* node);
