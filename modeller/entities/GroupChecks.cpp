// A group's agreement with its group node: the structure check before
// saving (a failing group is marked and left out of the file) and the
// consistency dump of the group and its members.
#include "EntityHost.h"
#include "EntityTypes.h"
#include "GenericGroupObjectL.h"

#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/solids/GroupNode.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/ENTITY_LIST.h"
#include "kernel/Queries.h"
#include "kernel/Topology.h"

#include <iostream>
#include <string>

namespace {

constexpr const char* checkSourcePath = "src\\Objects\\genericGroupObject";

bool reportedCall(const outcome& r, int line)
{
    if (!r.ok())
        reportApiError(r.error_number(), checkSourcePath, line);
    return r.ok();
}

ENTITY* kernelNodeOf(const RotVkNode* node) { return reinterpret_cast<ENTITY*>(hostAcisNode(node)); }

// The enumerator names the structure check writes; other types go by number alone.
const char* checkTypeName(int type)
{
    if (type == ArUSER_DEFINED_PROFILE)
        return nullptr;
    return arTypeName(type);
}

bool hasSplineGeometry(const ENTITY_LIST& edges, const ENTITY_LIST& faces)
{
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if (e && e->geometry() && e->geometry()->identity() == INTCURVE_TYPE)
            return true;
    }
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        if (f && f->geometry() && f->geometry()->identity() == SPLINE_TYPE)
            return true;
    }
    return false;
}

}  // namespace

int GenericGroupObjectL::checkBody(RotVkNode* node)
{
    bool failed = false;
    if (groupEntity) {
        ENTITY_LIST edges, faces, vertices, coedges;
        reportedCall(api_get_edges(groupEntity, edges), __LINE__);
        reportedCall(api_get_faces(groupEntity, faces), __LINE__);
        reportedCall(api_get_vertices(groupEntity, vertices), __LINE__);
        reportedCall(api_get_coedges(groupEntity, coedges), __LINE__);
        if (hasSplineGeometry(edges, faces)) {
            runLog << "This Entity contains a SPLINE." << std::endl;
            failed = true;
        }
        insanity_list* problems = nullptr;
        if (reportedCall(api_check_entity(groupEntity, &problems), __LINE__) && problems != nullptr) {
            runLog << "api_check_entity has found an error with this entity." << std::endl;
            failed = true;
        }
        delete problems;
    }
    if (node != hostNode) {
        runLog << "Warning:  GenericGroupObjectL does not have correct " << "RotVkNode parent" << std::endl;
        failed = true;
    }
    if (parentEntity && groupEntity && parentEntity->getAcisEntity() != groupEntity->getParentEntity()) {
        std::cout << "Warning: parent Entity of GenericGroupObjectL is not the " << "same as acis structure"
                  << std::endl;
        failed = true;
    }
    if (groupEntity && node && hostNode &&
        (groupEntity->getParent() != kernelNodeOf(node) || groupEntity->getParent() != kernelNodeOf(hostNode))) {
        runLog << "Warning: AcisNode of GenericGroupObjectL is not the same " << "as RotVkNode parent" << std::endl;
        failed = true;
    }
    if (!failed)
        return 0;
    problem = 1;
    if (treeItem)
        setEntityItemIcon(treeItem, isEnabled(), true, true, false, false, false, GcPIPEWORK);
    runLog << "####################################################" << std::endl;
    runLog << (getName() ? getName() : "") << std::endl;
    if (parentEntity)
        runLog << "parentEntity->getAcisEntity() : " << static_cast<const void*>(parentEntity->getAcisEntity())
               << std::endl;
    if (groupEntity)
        runLog << "groupEntity->getNodeParent() : " << static_cast<const void*>(groupEntity->getParent()) << std::endl;
    runLog << "this : " << static_cast<const void*>(this) << std::endl;
    runLog << "getHostNode() : " << static_cast<const void*>(hostNode) << std::endl;
    if (hostNode)
        runLog << "getHostNode()->getAcisNode() : " << static_cast<const void*>(hostAcisNode(hostNode)) << std::endl;
    const char* typeName = checkTypeName(getType());
    runLog << "type : " << (typeName ? typeName : "") << " (" << getType() << ")" << std::endl;
    runLog << "####################################################" << std::endl;
    return 1;
}

bool GenericGroupObjectL::dumpConsistency(RotVkNode* node, ENTITY*, int depth)
{
    const std::string tabs(static_cast<std::size_t>(depth > 0 ? depth : 0), '\t');
    std::ostream& out = std::cout;
    bool ok = true;
    out << tabs << "Object pointer: " << static_cast<const void*>(this) << "\n";
    out << tabs << "Type: " << getType() << "\n";
    out << tabs << "Name: " << (getName() ? getName() : "") << "\n";
    if (groupEntity) {
        if (groupEntity->getParent() == kernelNodeOf(node)) {
            out << tabs << "GroupNode ok " << "\n";
        } else {
            out << tabs << "Error located " << "\n";
            ok = false;
        }
        switch (groupEntity->getBehaviour()) {
        case GbGROUP:
            out << tabs << "GroupNode behaving as a GGO " << "\n";
            break;
        case GbUNFIT:
            out << tabs << "GroupNode behaving as an UnFit " << "\n";
            break;
        case GbCLOUD:
            out << tabs << "GroupNode behaving as a Cloud " << "\n";
            break;
        default:
            break;
        }
    }
    int number = 1;
    for (ThreeDEntity* member : listElements(children)) {
        out << tabs << "Item Number " << number++ << "\n";
        if (!member->dumpConsistency(node, groupEntity, depth + 1))
            ok = false;
    }
    out.flush();
    return ok;
}
