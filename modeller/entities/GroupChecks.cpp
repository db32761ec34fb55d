// A group's agreement with its group node: the structure check before
// saving (a failing group is marked and left out of the file) and the
// consistency dump of the group and its members.
#include "EntityHost.h"
#include "EntityTypes.h"
#include "GenericGroupObjectL.h"
#include "GroupNodeChecks.h"

#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/solids/GroupNode.h"
#include "modeller/solids/KernelCalls.h"

#include <iostream>
#include <string>

namespace {

constexpr const char* checkSourcePath = "src\\Objects\\genericGroupObject";

// The cast changes the pointer's type and not its address. The code here uses the result for
// identity comparisons only.
ENTITY* kernelNodeOf(const RotVkNode* node) { return reinterpret_cast<ENTITY*>(hostAcisNode(node)); }

// The enumerator names the structure check writes; other types go by number alone.
const char* checkTypeName(int type)
{
    // A null return tells the caller to write no enumerator name for this type.
    if (type == ArUSER_DEFINED_PROFILE)
        return nullptr;
    return arTypeName(type);
}

}  // namespace

// Runs all the checks without stopping at the first failure, so one pass reports every mismatch.
// Returns 0 when they all agree; otherwise it marks the group once, after the last check, and
// returns 1.
int GenericGroupObjectL::checkBody(RotVkNode* node)
{
    bool failed = findGroupNodeProblems(groupEntity, checkSourcePath);
    if (node != hostNode) {
        runLog << "Warning:  GenericGroupObjectL does not have correct "
               << "RotVkNode parent" << std::endl;
        failed = true;
    }
    // The comparison is made only when both sides exist, so a top-level group with no parent
    // entity does not fail here.
    if (parentEntity && groupEntity && parentEntity->getAcisEntity() != groupEntity->getParentEntity()) {
        std::cout << "Warning: parent Entity of GenericGroupObjectL is not the "
                  << "same as acis structure"
                  << std::endl;
        failed = true;
    }
    // The kernel node above the group node has to match both the node passed in and the group's
    // own host node. When those two are the same object, this is a single comparison.
    if (groupEntity && node && hostNode &&
        (groupEntity->getParent() != kernelNodeOf(node) || groupEntity->getParent() != kernelNodeOf(hostNode))) {
        runLog << "Warning: AcisNode of GenericGroupObjectL is not the same "
               << "as RotVkNode parent" << std::endl;
        failed = true;
    }
    if (!failed)
        return 0;
    markFailedGroupNodeEntity(*this, groupEntity, "parentEntity->getAcisEntity() : ", "groupEntity->getNodeParent() : ",
                              checkTypeName(getType()));
    return 1;
}

// Writes this group's state and then that of its members, one tab deeper per level. The result is
// false if the group node hangs under the wrong kernel node or if any member reports false; a
// group with no group node skips that test.
bool GenericGroupObjectL::dumpConsistency(RotVkNode* node, ENTITY*, int depth)
{
    // A negative depth is taken as zero, since converting it to an unsigned size would ask for an
    // enormous string.
    const std::string tabs(static_cast<std::size_t>(depth > 0 ? depth : 0), '\t');
    std::ostream& out = std::cout;
    bool ok = true;
    out << tabs << "Object pointer: " << static_cast<const void*>(this) << "\n";
    out << tabs << "Type: " << getType() << "\n";
    out << tabs << "Name: " << (getName() ? getName() : "") << "\n";
    if (groupEntity) {
        if (groupEntity->getParent() == kernelNodeOf(node)) {
            out << tabs << "GroupNode ok "
                << "\n";
        } else {
            out << tabs << "Error located "
                << "\n";
            ok = false;
        }
        // The behaviour is only reported. A value outside these three prints nothing and does not
        // affect the result.
        switch (groupEntity->getBehaviour()) {
        case GbGROUP:
            out << tabs << "GroupNode behaving as a GGO "
                << "\n";
            break;
        case GbUNFIT:
            out << tabs << "GroupNode behaving as an UnFit "
                << "\n";
            break;
        case GbCLOUD:
            out << tabs << "GroupNode behaving as a Cloud "
                << "\n";
            break;
        default:
            break;
        }
    }
    int number = 1;
    for (ThreeDEntity* member : listElements(children)) {
        out << tabs << "Item Number " << number++ << "\n";
        // The recursive call comes first and its result is only noted, so members after a faulty
        // one are still dumped. They receive the same node, with this group's entity as their
        // parent argument.
        if (!member->dumpConsistency(node, groupEntity, depth + 1))
            ok = false;
    }
    out.flush();
    return ok;
}
