// Moving a pipe end to a point with what is joined at that end: the objects
// beyond the end move as one rigid piece up to the next pipes, which stretch
// so that every joint stays made; then the end itself is stretched.
#include "PipeObject.h"

#include "modeller/entities/EntityHost.h"
#include "modeller/entities/EntityTransforms.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/ATTRIB_CONNECT.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

Vector toVector(const SPAposition& p) { return Vector(p.x(), p.y(), p.z()); }
SPAposition asPosition(const Vector& v) { return SPAposition(v.x, v.y, v.z); }

bool isComponent(const Global3DEntity* o) { return o != nullptr && o->getType() == ArSTANDARD_COMPONENT; }

// The transform carrying from's placed coordinates into to's.
SPAtransf between(const Global3DEntity& from, const Global3DEntity& to)
{
    return getRelativeTransform(from.getHostNode(), to.getHostNode(), from.getParentEntity(), to.getParentEntity());
}

// The object joined to the pipe through another connected connector of end's
// group: the first partner owner that is an object, not an actuator, under the
// same parent as the pipe; used is the pipe's connector of that joint.
Global3DEntity* connectedNeighbour(const PipeObject& pipe, const ATTRIB_CONNECT* end, ATTRIB_CONNECT*& used)
{
    for (ATTRIB_CONNECT* c : pipe.connectorList()) {
        if (c == end || !c->isConnected() || connectorTypeOf(c) != connectorTypeOf(end))
            continue;
        Global3DEntity* o = pipe.ownerObjectOf(c->getConnectedPartner());
        if (o == nullptr || o->getEntityKind() != EkOBJECT || o->isActuator())
            continue;
        if (o->getParentEntity() != pipe.getParentEntity())
            continue;
        used = c;
        return o;
    }
    return nullptr;
}

// What lies beyond a pipe end: the objects that move rigidly with it and the
// joints (connector of a moving object or the end itself, connector of a
// pipe) at which the next pipes begin. A walk that comes back to the pipe
// itself marks a closed loop.
struct Beyond {
    std::vector<Global3DEntity*> moving;
    std::vector<std::pair<ATTRIB_CONNECT*, ATTRIB_CONNECT*>> pipeJoints;
    bool loops = false;
};

Beyond collectBeyond(const PipeObject& pipe, ATTRIB_CONNECT* end)
{
    Beyond out;
    // An explicit stack: a long chain of fittings must not exhaust the call stack.
    std::vector<std::pair<ATTRIB_CONNECT*, const Global3DEntity*>> pending{{end, &pipe}};
    while (!pending.empty()) {
        auto [c, asker] = pending.back();
        pending.pop_back();
        ATTRIB_CONNECT* q = c->getConnectedPartner();
        Global3DEntity* n = asker->ownerObjectOf(q);
        if (n == nullptr)
            continue;
        if (n == &pipe) {
            if (c != end)
                out.loops = true;
            continue;
        }
        if (n->getType() == ArPIPE) {
            out.pipeJoints.emplace_back(c, q);
            continue;
        }
        if (std::find(out.moving.begin(), out.moving.end(), n) != out.moving.end())
            continue;
        out.moving.push_back(n);
        const std::vector<ATTRIB_CONNECT*> connectors = n->connectorList();
        // Reversed onto the stack so that the connectors are walked in their own order.
        for (auto it = connectors.rbegin(); it != connectors.rend(); ++it)
            if (*it != q && (*it)->isConnected())
                pending.emplace_back(*it, n);
    }
    return out;
}

// Stretches the pipe that owns pipeEnd so that pipeEnd meets point, point in
// the placed coordinates of from.
void stretchOnto(const Global3DEntity& from, const Vector& point, ATTRIB_CONNECT* pipeEnd)
{
    auto* next = dynamic_cast<PipeObject*>(from.ownerObjectOf(pipeEnd));
    if (next == nullptr)
        return;
    Vector q;
    next->getConnectorPosition(q, pipeEnd);
    // The stretch follows the moved fittings on purpose: a pipe that swings
    // off its old line keeps the joints the rebuild would otherwise break.
    ATTRIB_CONNECT* ends[2] = {next->getConnector(0, 0), next->getConnector(0, 1)};
    ATTRIB_CONNECT* partners[2] = {ends[0] ? ends[0]->getConnectedPartner() : nullptr,
                                   ends[1] ? ends[1]->getConnectedPartner() : nullptr};
    next->extendToPoint(toVector(asPosition(point) * between(from, *next)), q);
    for (int i = 0; i < 2; ++i)
        if (partners[i] && ends[i] && !ends[i]->isConnected() && !partners[i]->isConnected())
            Global3DEntity::connectConnectors(ends[i], partners[i]);
}

}  // namespace

bool PipeObject::moveConnectorTo(const Vector& target, const Vector& near)
{
    threeDrawClass_c* window = hostWindow(hostNode);
    // The end that moves is the one extendToPoint stretches: the run end nearer
    // near, the start on equal distances.
    ATTRIB_CONNECT* a = getConnector(0, 0);
    ATTRIB_CONNECT* b = getConnector(0, 1);
    ATTRIB_CONNECT* C = nullptr;
    if (a && b) {
        Vector pa, pb;
        getConnectorPosition(pa, a);
        getConnectorPosition(pb, b);
        C = vectorLength(pa - near) <= vectorLength(pb - near) ? a : b;
    } else {
        C = findNearestConnector(near, -1);
    }
    if (C != nullptr) {
        Vector p, dir;
        getConnectorPosition(p, C);
        getConnectorDirection(dir, C);
        ATTRIB_CONNECT* other = nullptr;
        if (Global3DEntity* neighbour = connectedNeighbour(*this, C, other); isComponent(neighbour)) {
            Vector q;
            getConnectorPosition(q, other);
            if ((target - q) * dir < 0.0) {
                showStatusMessage("Cannot extend pipe beyond connected object.");
                return false;
            }
        }
        if (C->isConnected()) {
            std::vector<Global3DEntity*> reached;
            propagateAlongConnections(reached, C);
            Global3DEntity* first = reached.empty() ? nullptr : reached.front();
            if (isComponent(first)) {
                if (first->isElbow() && reached.size() > 1) {
                    showStatusMessage(
                        "Cannot move a bend with a connected component.  Break the connections before proceeding.");
                    return false;
                }
                if (first->isTee()) {
                    ATTRIB_CONNECT* side = first->getConnector(0, 2);
                    if (side && side->isConnected()) {
                        showStatusMessage(
                            "Cannot move a tee with a side connection.  Break the connections before proceeding.");
                        return false;
                    }
                }
                if (first->isActuator()) {
                    showStatusMessage("Cannot move an actuator.");
                    return false;
                }
            }
            const Beyond beyond = collectBeyond(*this, C);
            // Objects joined to both ends cannot follow one of them.
            if (beyond.loops)
                return false;
            const Vector v = target - p;
            if (!beyond.moving.empty()) {
                // The object that meets the first next pipe moves last, so that
                // moveRunObjects stretches that pipe from it.
                std::vector<Global3DEntity*> run = beyond.moving;
                std::size_t stretchedByRun = 0;
                if (!beyond.pipeJoints.empty()) {
                    Global3DEntity* meets = ownerObjectOf(beyond.pipeJoints.front().first);
                    auto it = std::find(run.begin(), run.end(), meets);
                    if (it != run.end())
                        std::rotate(it, it + 1, run.end());
                    run.push_back(ownerObjectOf(beyond.pipeJoints.front().second));
                    stretchedByRun = 1;
                }
                moveRunObjects(run, v, false, false);
                for (std::size_t i = stretchedByRun; i < beyond.pipeJoints.size(); ++i) {
                    const auto [mine, theirs] = beyond.pipeJoints[i];
                    const Global3DEntity* owner = ownerObjectOf(mine);
                    if (owner == nullptr)
                        continue;
                    Vector at;
                    owner->getConnectorPosition(at, mine);
                    stretchOnto(*owner, at, theirs);
                }
            } else {
                // A pipe joined straight to this end follows it.
                for (const auto& [mine, theirs] : beyond.pipeJoints)
                    if (mine == C)
                        stretchOnto(*this, target, theirs);
            }
        }
    }
    extendToPoint(target, near);
    windowNoteHistoryState(window);
    return true;
}
