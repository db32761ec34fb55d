#pragma once

// Tables kept in step with the model tree's object lists, and the one they
// give every node: which object of its tree answers for a kernel entity.

#include "core/List.h"

class ENTITY;
class RotVkNode;
class ThreeDEntity;

// Every change of every object list goes to each watcher in turn (the list
// type has one observer slot; the model's tables share it).
using ObjectListWatcher = void (*)(const List<ThreeDEntity>* list, List<ThreeDEntity>::ListEvent event,
                                   const ThreeDEntity* element);
void watchObjectLists(ObjectListWatcher watcher);
void unwatchObjectLists(ObjectListWatcher watcher);

// The node's table of kernel entities to the objects of its tree (members
// of groups included), made now if the node has none: a model opened is
// read once, at its first record, not at its first edit. From then on the
// table follows the lists as they change.
void indexObjectBodies(RotVkNode* node);

// The object of the node's tree that the table names for the entity, if it
// still answers for it; null when the table names none (the caller walks
// the tree: an object whose body was replaced in place is found so).
ThreeDEntity* indexedObjectByBody(RotVkNode* node, const ENTITY* entity);
// A walk found `object` answering for `entity`: the table names it so.
void noteObjectByBody(RotVkNode* node, const ENTITY* entity, ThreeDEntity* object);
// The object's kernel entity was replaced in place: the table that names
// it names it for the new one.
void noteBodyReplaced(ThreeDEntity* object);
// The object ends: no table names it any more.
void forgetIndexedObject(const ThreeDEntity* object);
