// An object's agreement with the kernel and with the model tree: the check
// that marks a damaged object as a problem (so that it is left out of saves
// and exports) and writes what it found, with a dump of its links, to the
// run log.
#include "EntityHost.h"
#include "EntityTypes.h"
#include "Global3DEntity.h"

#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/ENTITY_LIST.h"
#include "kernel/Geometry.h"
#include "kernel/Queries.h"
#include "kernel/Topology.h"

#include <memory>
#include <string>

namespace {

// Passed to reportApiError with the line of the call, which together tell one failed kernel call
// from another in the report.
constexpr const char* checkSourcePath = "src\\Objects\\global3DEntity";
// Findings with this id are passed over by checkBody: they are not logged and do not fail the
// object.
constexpr int singularityFinding = 12;

// Reports a failed kernel call and hands the success on, so a caller may stop on it, as checkBody
// does, or carry on, as hasSplineGeometry does.
bool reportedCall(const outcome& r, int line)
{
    if (!r.ok())
        reportApiError(r.error_number(), checkSourcePath, line);
    return r.ok();
}

// Makes the log print the pointer's value whatever it points to.
const void* address(const void* p) { return p; }
// Streaming a null char pointer is undefined, so names that may be missing pass through here and
// print as nothing.
const char* textOf(const char* s) { return s ? s : ""; }

// Whether any curve, surface or parameter curve of the body is a spline.
bool hasSplineGeometry(BODY* body)
{
    ENTITY_LIST edges, faces, vertices, coedges;
    reportedCall(api_get_edges(body, edges), __LINE__);
    reportedCall(api_get_faces(body, faces), __LINE__);
    reportedCall(api_get_vertices(body, vertices), __LINE__);
    reportedCall(api_get_coedges(body, coedges), __LINE__);
    for (int i = 0; i < edges.count(); ++i) {
        // The cast is unchecked and holds because this list was filled by the edge query alone;
        // the same goes for faces and coedges below. Geometry can be null and is tested before its
        // identity is read.
        auto* e = static_cast<EDGE*>(edges[i]);
        if (e->geometry() && e->geometry()->identity() == INTCURVE_TYPE)
            return true;
    }
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        if (f->geometry() && f->geometry()->identity() == SPLINE_TYPE)
            return true;
    }
    for (int i = 0; i < coedges.count(); ++i) {
        // Parameter curves are splines by nature.
        if (static_cast<COEDGE*>(coedges[i])->geometry() != nullptr)
            return true;
    }
    return false;
}

// The number is written beside the name, so a type without a name can still be told from the log.
void writeTypeLine(const char* label, int type)
{
    runLog << label << textOf(arTypeName(type)) << " (" << type << ")" << std::endl;
}

}  // namespace

// Answers 1 when something was found and 0 otherwise. The checks do not return early, so one run
// logs all the disagreements it meets. A clean result leaves problem as it was, so a mark from an
// earlier run stays.
int Global3DEntity::checkBody(RotVkNode* expected)
{
    int failed = 0;
    runLog << "Checking entity " << textOf(getName()) << std::endl;

    // A spline fails the object by itself, even if the kernel check below has no complaint.
    if (body && hasSplineGeometry(body)) {
        runLog << "This Entity contains a SPLINE." << std::endl;
        failed = 1;
    }

    if (body) {
        insanity_list* found = nullptr;
        const bool ran = reportedCall(api_check_entity(body, &found), __LINE__);
        // Takes ownership of the list the kernel allocated, so it is freed on leaving this block;
        // the loop below just borrows its entries.
        std::unique_ptr<insanity_list> findings(found);
        // A null list from a successful call means no findings. When the call itself failed,
        // neither branch runs and the log gets the reported error instead.
        if (ran && findings == nullptr) {
            runLog << "no problems" << std::endl;
        } else if (ran) {
            bool headed = false;
            for (insanity_list* next = findings.get(); next != nullptr; next = next->next()) {
                // The id is tested before the heading is written, so a list with nothing but id 12
                // prints no heading and does not fail. With ids 12 and 7, the heading appears
                // once, followed by the entry for 7.
                insanity_data* d = next->data();
                if (d->get_insane_id() == singularityFinding)
                    continue;
                if (!headed) {
                    runLog << "api_check_entity has found an error with this entity." << std::endl;
                    headed = true;
                }
                runLog << "nextData->data()->get_type(): " << static_cast<int>(d->get_type()) << std::endl;
                runLog << "nextData->data()->get_insane_id(): " << d->get_insane_id() << std::endl;
                runLog << textOf(d->get_message()) << std::endl;
                failed = 1;
            }
        }
    }

    // A null expected means the caller has no node to compare with, and the node checks are
    // skipped.
    if (expected != nullptr && expected != hostNode) {
        runLog << "Warning:  3DEntity does not have correct RotVkNode parent" << std::endl;
        failed = 1;
    }

    ATTRIB_NODE_PTR* attribute = findNodePtrAttrib(body);
    if (attribute) {
        // The parent is stored twice, in the entity and in the attribute on its body, and the two
        // must agree. No parent on either side passes; a parent on one side only, or two different
        // ones, fails.
        if (parentEntity == nullptr && attribute->getParentEntity() != nullptr) {
            runLog << "Warning: parent of 3DEntity is NULL, but "
                   << "currentAtt->getParentEntity is not NULL"
                   << std::endl;
            failed = 1;
        } else if (parentEntity != nullptr && parentEntity->getAcisEntity() != attribute->getParentEntity()) {
            runLog << "Warning: parent Entity of 3DEntity is not the same "
                   << "as acis structure" << std::endl;
            failed = 1;
        }
        if (expected != nullptr && hostNode != nullptr) {
            const ENTITY* node = attribute->node;
            // The attribute's node has to match both the expected node and the host node, so an
            // object under the wrong node normally gets this warning as well as the one above.
            // Only addresses are compared.
            if (node != reinterpret_cast<const ENTITY*>(hostAcisNode(expected)) ||
                node != reinterpret_cast<const ENTITY*>(hostAcisNode(hostNode))) {
                runLog << "Warning: AcisNode of 3DEntity is not the same as "
                       << "RotVkNode parent" << std::endl;
                failed = 1;
            }
        }
    }

    for (ATTRIB_CONNECT* c : connectorList()) {
        // An unconnected connector has nothing to verify.
        if (c->getPartner() == nullptr)
            continue;
        int type = -1, subtype = -1;
        c->getTypeAndId(type, subtype);
        if (!c->isConnected()) {
            runLog << "Connector id " << subtype << " type " << type
                   << " has non-null connectedTo but isConnected is false" << std::endl;
            failed = 1;
        }
        // The partner link is typed, but a damaged file can still leave another kind behind it.
        const ENTITY* partner = c->getPartner();
        // identity(0) is answered by the object itself, so it shows what really sits behind the
        // pointer; comparing with the connector's own identity avoids naming the type.
        if (partner->identity(0) != c->identity(0)) {
            runLog << "Connector id " << subtype << " type " << type
                   << " is connected to a non-ATTRIB_CONNECT_TYPE entity" << std::endl;
            failed = 1;
        }
    }

    if (!failed)
        return 0;

    // Set before the icon is refreshed, so that the refresh can already see the mark. Objects
    // without a tree item have no icon to update.
    problem = 1;
    if (treeItem)
        refreshItemIcon(false);

    const std::string hashes(52, '#');
    const std::string stars(45, '*');
    runLog << hashes << std::endl;
    runLog << textOf(getName()) << std::endl;
    // Bounds the walk to 100000 parents, so a parent chain that loops back on itself still ends.
    int guard = 0;
    for (ThreeDEntity* p = parentEntity; p != nullptr && guard++ < 100000; p = p->getParentEntity()) {
        runLog << "locarPar->getAcisEntity() : " << address(p->getAcisEntity()) << std::endl;
        runLog << "locarPar->getName() : " << textOf(p->getName()) << std::endl;
    }
    if (attribute)
        runLog << "ATTRIB_NODE_PTR->getParentEntity() : " << address(attribute->getParentEntity()) << std::endl;
    runLog << "this : " << address(this) << std::endl;
    runLog << "getHostNode() : " << address(hostNode) << std::endl;
    if (hostNode) {
        runLog << "getHostNode()->getAcisNode() : " << address(hostAcisNode(hostNode)) << std::endl;
        runLog << "getHostNode()->getName() : " << textOf(hostName(hostNode)) << std::endl;
    }
    // The node the caller expected is written after the actual host node, so the two can be
    // compared; a null one is logged without its details.
    runLog << "parent : " << address(expected) << std::endl;
    if (expected)
        runLog << "parent->getAcisNode() : " << address(hostAcisNode(expected)) << std::endl;
    writeTypeLine("type : ", getType());
    runLog << "acis body : " << address(body) << std::endl;
    runLog << hashes << std::endl;
    runLog << stars << std::endl;
    // The part between the star lines is the attribute's view of the object, to be read against
    // the entity's own values between the hash lines.
    runLog << "\t attribute: " << address(attribute) << std::endl;
    if (attribute) {
        runLog << "\t acis node : " << address(attribute->node) << std::endl;
        writeTypeLine("\t attribute type : ", attribute->objectType);
        runLog << "\t attribute entity : " << address(attribute->entity()) << std::endl;
    }
    runLog << stars << std::endl;
    return 1;
}
