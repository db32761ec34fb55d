// A catalogue component's answers to the pipework code's geometric
// questions: its ends, centre and placement, the run of a tee, the
// connectors its kind must carry and which of its ends may be moved. All of
// them come from the body's connectors and the catalogue type code ("oc").
#include "StandardComponent.h"

#include "core/MatrixStack.h"
#include "core/Vector.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/FitTypes.h"

#include "kernel/SPAtransf.h"
#include "kernel/Topology.h"

#include <cmath>
#include <ostream>
#include <string>

namespace {

// Applies the whole transform, translation included, so it suits points and not directions.
Vector carriedBy(const Vector& p, const SPAtransf& T)
{
    const SPAposition q = SPAposition(p.x, p.y, p.z) * T;
    return Vector(q.x(), q.y(), q.z());
}

Vector fromKernel(const SPAvector& v) { return Vector(v.x(), v.y(), v.z()); }
Vector fromKernel(const SPAposition& p) { return Vector(p.x(), p.y(), p.z()); }

// The first connector of the list with the subtype; null without one.
ATTRIB_CONNECT* firstOfSubtype(const std::vector<ATTRIB_CONNECT*>& connectors, int subtype)
{
    for (ATTRIB_CONNECT* c : connectors)
        if (connectorSubtypeOf(c) == subtype)
            return c;
    return nullptr;
}

std::string lowered(std::string text)
{
    // The cast to unsigned char matters: std::tolower is undefined for negative values other than
    // EOF, which a plain char may hold.
    for (char& ch : text)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

}  // namespace

int StandardComponent::code() const
{
    // A component whose fit type was changed is no kind of catalogue item.
    if (getType() != ArSTANDARD_COMPONENT)
        return -1;
    // getObjectCode is not const, while the kind tests that call this are.
    return const_cast<StandardComponent*>(this)->getObjectCode();
}

Vector StandardComponent::placedPoint(const Vector& stored, const SPAtransf* transform)
{
    if (transform != nullptr)
        return carriedBy(stored, *transform);
    return carriedBy(stored, getTransform());
}

Vector StandardComponent::getStartPoint(Vector& out, const SPAtransf* transform)
{
    ATTRIB_CONNECT* c = nullptr;
    if (isTee()) {
        ATTRIB_CONNECT *b = nullptr, *branch = nullptr;
        getTeeConnectors(c, b, branch);
    }
    // A tee not yet joined into a run has no run to name: its own run ends serve.
    if (c == nullptr) {
        c = getEndConnector(0);
    }
    // out first receives the stored position and is then overwritten by the placed one, so it
    // serves as both scratch space and result.
    getStoredConnectorPosition(out, c);
    return out = placedPoint(out, transform);
}

Vector StandardComponent::getEndPoint(Vector& out, const SPAtransf* transform)
{
    ATTRIB_CONNECT* c = nullptr;
    if (isTee()) {
        ATTRIB_CONNECT *a = nullptr, *branch = nullptr;
        getTeeConnectors(a, c, branch);
    }
    // The fallback is decided for each end separately: a tee with only one run partner takes that
    // connector as its start and end connector 1 as its end.
    if (c == nullptr) {
        c = getEndConnector(1);
    }
    getStoredConnectorPosition(out, c);
    return out = placedPoint(out, transform);
}

Vector StandardComponent::getNearestPoint(Vector& out, const Vector& query, bool&)
{
    // The query is a world point, so it is carried over before the search; the connector found is
    // then answered in world coordinates again.
    const Vector local = carriedBy(query, getTransfToWorld(this, getHostNode(), true));
    return getConnectorPositionWorld(out, findConnectorNear(local));
}

Vector StandardComponent::getCentre(Vector& out, const SPAtransf* transform)
{
    out = Vector();
    if (getType() != ArSTANDARD_COMPONENT)
        return out;
    const std::vector<ATTRIB_CONNECT*> all = connectorList();
    ATTRIB_CONNECT* a = nullptr;
    ATTRIB_CONNECT* b = nullptr;
    switch (getObjectCode()) {
    // Each kind is measured between its own pair of connectors, named by type and subtype, so
    // changing a pair moves the centre that getPlacement reports for valves.
    case 100:
        a = getConnector(0, 0);
        b = getConnector(2, 0);
        break;
    case 101:
    case 103:
        a = getConnector(0, 0);
        b = getConnector(0, 1);
        break;
    case 102:
        a = getConnector(2, 0);
        b = getConnector(2, 1);
        break;
    case 104: {
        a = getConnector(0, 0);
        b = getConnector(0, 1);
        // A reducing tee is centred between its larger run end and the branch.
        if (a != nullptr && b != nullptr && a->getRadius() != b->getRadius()) {
            // The smaller run end gives way to the branch. With radii 0.05 at (0,0) and 0.03 at
            // (0,1), b becomes (0,2) and the centre lies midway between (0,0) and the branch.
            if (a->getRadius() < b->getRadius())
                a = getConnector(0, 2);
            else
                b = getConnector(0, 2);
        }
        break;
    }
    // With both pointers on one connector the average below is simply that connector's position.
    case 106: a = b = getConnector(3, 0); break;
    case 108: a = b = firstOfSubtype(all, 0); break;
    // Other kinds are matched by subtype alone, whatever the connector type.
    default:
        a = firstOfSubtype(all, 0);
        b = firstOfSubtype(all, 1);
        break;
    }
    Vector pa, pb;
    getStoredConnectorPosition(pa, a);
    getStoredConnectorPosition(pb, b);
    // The average is taken on stored positions and placed once: (0,0,0) and (0.2,0,0) give
    // (0.1,0,0), which the transform then carries.
    return out = placedPoint((pa + pb) * 0.5, transform);
}

bool StandardComponent::getPlacement(Vector& centre, Vector& orientation, int bodyFrame)
{
    ATTRIB_CONNECT* first = nullptr;
    ATTRIB_CONNECT* second = nullptr;
    // The result is ignored on purpose, because one joined end is enough here. Both pointers start
    // as null since the call can return early without writing them.
    getEndConnectorPair(first, second);
    if (first == nullptr)
        return false;
    // A valve is placed by its centre, the other kinds by their first joined end.
    if (getObjectCode() == 102) {
        if (bodyFrame != 0) {
            getCentre(centre, nullptr);
        } else {
            const SPAtransf toWorld = getTransfToWorld(this, getHostNode(), false).inverse();
            // Passing a transform makes getCentre use it in place of the body transform, so the
            // stored midpoint goes through this one alone.
            getCentre(centre, &toWorld);
        }
    } else if (bodyFrame != 0) {
        getConnectorPosition(centre, first);
    } else {
        getConnectorPositionWorld(centre, first);
    }
    Vector x, z;
    getConnectorDirectionWorld(x, first);
    getConnectorReferenceWorld(z, first);
    // The cross product in this order completes a right-handed frame. The axes form the columns of
    // R, so x = (1,0,0) and z = (0,0,1) give y = (0,1,0), the identity matrix and no rotation. The
    // axes are world directions in both modes; bodyFrame affects only the centre.
    const Vector y = crossProduct(z, x);
    const double R[9] = {x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z};
    double rv[3] = {0, 0, 0};
    mat2rotvec(R, rv);
    orientation = Vector(rv[0], rv[1], rv[2]);
    return true;
}

int StandardComponent::getBoundingBox(Vector& max, Vector& min, int transformed)
{
    // Where the component stands, the box of all eight corners of its own
    // box carried there: a turned component's two carried corners would
    // bound nothing.
    if (transformed != 0)
        getBodyBox(max, min);
    else
        getBodyFrameBox(max, min);
    return 0;
}

double StandardComponent::getGasketThickness()
{
    double thickness = 0.0;
    bool prefixed = false;
    return getKeyReal("gt", thickness, prefixed) ? thickness : 0.0;
}

// Sorts the three type 0 connectors by partner. Those joined to a member of the tee's own group
// form the run; a free connector, or one joined outside the group, is the branch. With (0,0) and
// (0,1) joined inside the group and (0,2) free, a and b are the first two and branch is the third.
// If several qualify as branch, the highest subtype wins. When all three are run, a and b are
// still filled, branch stays null and the answer is false.
bool StandardComponent::getTeeConnectors(ATTRIB_CONNECT*& a, ATTRIB_CONNECT*& b, ATTRIB_CONNECT*& branch)
{
    a = b = branch = nullptr;
    if (!isTee())
        return false;
    const ThreeDEntity* parent = getParentEntity();
    // Without a parent the group is null, and then partners whose node attribute has no parent
    // either count as run.
    const ENTITY* group = parent != nullptr ? const_cast<ThreeDEntity*>(parent)->getAcisEntity() : nullptr;
    std::vector<ATTRIB_CONNECT*> run;
    for (int subtype = 0; subtype < 3; ++subtype) {
        ATTRIB_CONNECT* c = getConnector(0, subtype);
        if (c == nullptr)
            continue;
        ATTRIB_CONNECT* partner = c->getPartner();
        if (partner == nullptr) {
            branch = c;
            continue;
        }
        const ATTRIB_NODE_PTR* np = findNodePtrAttrib(getAttributeOwnerBody(partner));
        if (np != nullptr && np->getParentEntity() == group)
            run.push_back(c);
        else
            branch = c;
    }
    if (!run.empty())
        a = run[0];
    if (run.size() > 1)
        b = run[1];
    return run.size() < 3;
}

int StandardComponent::checkEccentricity(ATTRIB_CONNECT* a, ATTRIB_CONNECT* b)
{
    // Elbows and bends answer before a and b are looked at; for other kinds both must be real
    // connectors, as they are dereferenced below.
    if (isElbow() || isBend() || !areConnectorsInLine(a, b))
        return 1;
    const Vector d = unitVector(fromKernel(a->getDirection()));
    const Vector v = fromKernel(a->getPosition()) - fromKernel(b->getPosition());
    // The offset is the distance of one end from the other's axis.
    const double along = dotProduct(v, d);
    // Rounding can push the difference slightly below zero for ends in line, and the square root
    // would then be NaN.
    const double offset = std::sqrt(std::max(0.0, dotProduct(v, v) - along * along));
    return offset > 0.0001 ? 2 : 0;
}

bool StandardComponent::getEndConnectorPair(ATTRIB_CONNECT*& first, ATTRIB_CONNECT*& second)
{
    const std::vector<ATTRIB_CONNECT*> all = connectorList();
    // This return and the one for unlisted kinds leave first and second as the caller set them, so
    // callers should initialise both.
    if (all.empty())
        return false;
    const int kind = getObjectCode();
    const bool answered = (kind >= 99 && kind <= 106) || kind == 108 || kind == 111 || kind == 112;
    if (!answered)
        return false;
    first = nullptr;
    second = nullptr;
    for (ATTRIB_CONNECT* c : all) {
        ATTRIB_CONNECT* partner = c->getConnectedPartner();
        if (partner == nullptr)
            continue;
        Global3DEntity* owner = ownerObjectOf(partner);
        if (owner == nullptr)
            continue;
        // Each joined connector overwrites the one before, and a pipe ends the search. With
        // neighbours flange, pipe, flange, first is the middle connector; without a pipe it is the
        // last one joined to an object.
        first = c;
        if (owner->getType() == ArPIPE)
            break;
    }
    // The search starts again from the head of the list, so second may come before first. If none
    // is found the answer is false, though first may already be set.
    for (ATTRIB_CONNECT* c : all)
        if (c->isConnected() && connectorTypeOf(c) != 3 && c != first) {
            second = c;
            break;
        }
    return first != nullptr && second != nullptr;
}

bool StandardComponent::checkConnectors(int expected, std::ostream* report)
{
    // Only writes to the report. The answer compares the number the kind calls for with expected,
    // so a missing connector does not change it.
    const auto need = [&](int type, int subtype) {
        if (getConnector(type, subtype) != nullptr)
            return;
        if (report != nullptr)
            *report << "Failed to find " << type << "," << subtype << " connector" << std::endl;
    };
    std::string description;
    bool prefixed = false;
    int count = 0;
    switch (getObjectCode()) {
    case 100:
        // Without a description the kind's number cannot be settled, so the answer is false and
        // nothing is reported.
        if (!getKeyString("ds", description, prefixed))
            return false;
        need(2, 0);
        // The description is lowered first, so "BLANK" and "Blank" both count. A blank flange
        // calls for one connector, any other flange for two.
        if (lowered(description).find("blank") != std::string::npos) {
            count = 1;
        } else {
            need(0, 0);
            count = 2;
        }
        break;
    case 102: {
        if (!getKeyString("ds", description, prefixed))
            return false;
        const bool check = lowered(description).find("check") != std::string::npos;
        need(2, 0);
        need(2, 1);
        // Only a valve that is not a check valve calls for the type 3 connector, which makes three
        // instead of two.
        if (!check)
            need(3, 0);
        count = check ? 2 : 3;
        break;
    }
    case 104:
        need(0, 0);
        need(0, 1);
        need(0, 2);
        count = 3;
        break;
    case 105:
        need(0, 0);
        count = 1;
        break;
    case 106:
        need(3, 0);
        count = 1;
        break;
    case 101:
    case 103:
    case 107:
        need(0, 0);
        need(0, 1);
        count = 2;
        break;
    // Kinds without a rule call for none, so they pass only when expected is 0.
    default: count = 0; break;
    }
    return count == expected;
}

void StandardComponent::getMovableEnds(bool& first, bool& second, bool& held)
{
    // Both ends start as movable and the cases below take that away, so kinds without a case stay
    // free.
    first = true;
    second = true;
    held = false;
    const auto partnerObject = [&](ATTRIB_CONNECT* c) -> Global3DEntity* {
        ATTRIB_CONNECT* partner = c != nullptr ? c->getConnectedPartner() : nullptr;
        return partner != nullptr ? ownerObjectOf(partner) : nullptr;
    };
    const std::vector<ATTRIB_CONNECT*> all = connectorList();
    switch (getObjectCode()) {
    case 101:
    case 111: {
        // One free type 0 connector is enough to leave the elbow or bend movable at both ends.
        if (findFreeConnectorOfType(0) != nullptr)
            break;
        std::string angle;
        bool prefixed = false;
        getKeyString("an", angle, prefixed);
        // The angle is searched as text, so "180" and "180.0" both fix the second end only.
        if (angle.find("180") != std::string::npos) {
            second = false;
            break;
        }
        first = second = false;
        Global3DEntity* a = partnerObject(firstOfSubtype(all, 0));
        Global3DEntity* b = partnerObject(firstOfSubtype(all, 1));
        // Held requires an object of code 107 on both sides; one such neighbour is not enough.
        held = a != nullptr && b != nullptr && a->getObjectCode() == 107 && b->getObjectCode() == 107;
        break;
    }
    case 103: {
        Global3DEntity* a = partnerObject(getConnector(0, 0));
        Global3DEntity* b = partnerObject(getConnector(0, 1));
        if (a != nullptr && b != nullptr && a->getType() == ArSTANDARD_COMPONENT &&
            b->getType() == ArSTANDARD_COMPONENT)
            first = false;
        // The status is refreshed first because hasOpenConnection is read straight after.
        updateOpenConnectionStatus();
        second = hasOpenConnection();
        // A third type 0 connector overrides whatever was decided above.
        if (getConnector(0, 2) != nullptr)
            first = second = false;
        break;
    }
    case 104: {
        ATTRIB_CONNECT* branch = getConnector(0, 2);
        Global3DEntity* onBranch = partnerObject(branch);
        if (onBranch != nullptr && onBranch->getObjectCode() == 100) {
            // branch cannot be null here, since onBranch was reached through it. The first end is
            // fixed only when the flange on the branch is itself joined on its far side.
            ATTRIB_CONNECT* far = onBranch->getOtherConnector(branch->getConnectedPartner(), false);
            if (far != nullptr && far->isConnected())
                first = false;
        }
        std::vector<ATTRIB_CONNECT*> connected;
        for (ATTRIB_CONNECT* c : all)
            if (c->isConnected())
                connected.push_back(c);
        // Two joined ends out of line mean a run end and the branch are both taken, which fixes
        // the tee just as three joined ends do. Two ends in line leave the flags as they stand.
        if ((connected.size() == 2 && !areConnectorsInLine(connected[0], connected[1])) || connected.size() == 3)
            first = second = false;
        break;
    }
    case 106:
    case 110: first = second = false; break;
    default: break;
    }
}
