#pragma once
// The order of a group's members along its run (one end first, each object
// next to the objects it is connected to), the insertion of a new member at
// the place its connections give it, a run-log report of how much of a
// group forms one run, the naming of copies and cloning along a line.
//
// Every walk along a run stops at an object it has already reached, so a
// run that closes into a ring ends.

#include "core/Vector.h"

#include <cstddef>
#include <string>
#include <vector>

class ATTRIB_CONNECT;
class GenericGroupObjectL;
class Global3DEntity;
class RotVkNode;
class ThreeDEntity;

// The next object along the run from object: the first connected connector
// other than the cursor whose partner's owner is an object, not an actuator,
// with the same parent. The cursor becomes that connector (left alone when
// the answer is null). A group or an actuator answers null.
Global3DEntity* nextConnectedInGroup(Global3DEntity& object, ATTRIB_CONNECT*& cursor);
// The connectors of the object's body that are neither branch connectors (3)
// nor branch seats (4), connected or not.
int countConnections(const Global3DEntity& object);

// Puts entity into parent's member list where its connections place it
// (neighbour: just before it, when it is a member; append: at the end).
void insertChildByConnection(ThreeDEntity& parent, ThreeDEntity* entity, ThreeDEntity* neighbour, bool append);

// Puts the group's members in run order, actuators first. False (with a
// message when report is set) when the branch check fails or the run does
// not reach every member; the members then keep their order.
bool orderBranchByConnectivity(ThreeDEntity& group, bool report);

// Writes to the run log when fewer of the entity's members form one run
// than it holds. False when an object behind a connection cannot be found
// or the walk comes back to its first member.
bool reportGroupConnectivity(ThreeDEntity* entity);

// Appends source to target, last element first. True.
bool appendReversed(const std::vector<ThreeDEntity*>& source, std::vector<ThreeDEntity*>& target);

// Names of copies are composed in a buffer of this size, terminator included.
inline constexpr std::size_t uniqueNameBufferSize = 260;
// The name counted up (its trailing number plus one, "Pipe" -> "Pipe1",
// "Pipe09" -> "Pipe10") until no sibling bears it; siblings are parent's
// members, or the objects of the entity's host node without a parent. The
// answer always fits the buffer: a long base loses characters at its end to
// make room for the number, however many digits the number has.
std::string makeUniqueName(const ThreeDEntity& entity, const std::string& name, const ThreeDEntity* parent);
// The same on a buffer of uniqueNameBufferSize bytes.
void makeUniqueNameInBuffer(const ThreeDEntity& entity, char* buffer, const ThreeDEntity* parent);

// count copies of entity in node under parent (under a new composite group
// of the entity's name for more than one), copy q moved by
// base + unit(direction) * q * step and named name + q (made unique). Tree
// items, a history state and a repaint follow. Answers 42.
int cloneAlongVector(ThreeDEntity& entity, const Vector& base, const Vector& direction, int count, double step,
                     RotVkNode* node, ThreeDEntity* parent);
