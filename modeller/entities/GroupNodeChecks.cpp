/*
 * Examines a group node in two ways, by looking for spline geometry among its edges and faces and
 * by running the kernel's entity check, and records an entity that did not pass.
 * findGroupNodeProblems finds and logs but leaves the entity alone; markFailedGroupNodeEntity
 * changes the entity's mark and icon, so it belongs after a true answer from the first. The two
 * share nothing but the run log.
 */
#include "GroupNodeChecks.h"

#include "EntityHost.h"
#include "ThreeDEntity.h"

#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/GroupNode.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/ENTITY_LIST.h"
#include "kernel/Queries.h"
#include "kernel/Topology.h"

#include <iostream>

namespace {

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

bool findGroupNodeProblems(GroupNode* groupNode, const char* sourcePath)
{
    if (groupNode == nullptr)
        return false;
    // The line number is a parameter because __LINE__ has to be expanded at the call; inside the
    // lambda it would give one and the same line for every kernel call.
    auto reported = [sourcePath](const outcome& r, int line) {
        if (!r.ok())
            reportApiError(r.error_number(), sourcePath, line);
        return r.ok();
    };
    bool found = false;
    ENTITY_LIST edges, faces, vertices, coedges;
    // A listing that fails is reported but does not set found, and the remaining checks still run
    // on whatever was listed.
    reported(api_get_edges(groupNode, edges), __LINE__);
    reported(api_get_faces(groupNode, faces), __LINE__);
    reported(api_get_vertices(groupNode, vertices), __LINE__);
    reported(api_get_coedges(groupNode, coedges), __LINE__);
    if (hasSplineGeometry(edges, faces)) {
        runLog << "This Entity contains a SPLINE." << std::endl;
        found = true;
    }
    // A call that succeeds and leaves this null means no problems. The null start value also makes
    // the delete below a no-op in that case.
    insanity_list* problems = nullptr;
    if (reported(api_check_entity(groupNode, &problems), __LINE__) && problems != nullptr) {
        runLog << "api_check_entity has found an error with this entity." << std::endl;
        found = true;
    }
    delete problems;
    return found;
}

void markFailedGroupNodeEntity(ThreeDEntity& entity, const GroupNode* groupNode, const char* parentLabel,
                               const char* nodeParentLabel, const char* typeName)
{
    entity.setProblem(true);
    if (EntityListViewItem* item = entity.getTreeItem())
        setEntityItemIcon(item, entity.isEnabled(), true, true, false, false, false, GcPIPEWORK);
    const std::string hashes(52, '#');
    runLog << hashes << std::endl;
    // A null name is written as an empty line, since streaming a null char pointer is undefined.
    runLog << (entity.getName() ? entity.getName() : "") << std::endl;
    if (ThreeDEntity* parent = entity.getParentEntity())
        runLog << parentLabel << static_cast<const void*>(parent->getAcisEntity()) << std::endl;
    if (groupNode)
        runLog << nodeParentLabel << static_cast<const void*>(groupNode->getParent()) << std::endl;
    runLog << "this : " << static_cast<const void*>(&entity) << std::endl;
    runLog << "getHostNode() : " << static_cast<const void*>(entity.getHostNode()) << std::endl;
    if (entity.getHostNode())
        runLog << "getHostNode()->getAcisNode() : " << static_cast<const void*>(hostAcisNode(entity.getHostNode()))
               << std::endl;
    runLog << "type : " << (typeName ? typeName : "") << " (" << entity.getType() << ")" << std::endl;
    runLog << hashes << std::endl;
}
