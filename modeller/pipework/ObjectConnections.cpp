// Joining two solid objects at their connectors: which connector of the
// other object can meet this one, whether the two end types agree, moving
// the other object onto the connector (with the gasket gap its end type
// asks for), and linking without moving.
#include "ComponentPatching.h"

#include "modeller/entities/EntityHost.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/model/ModelServices.h"
#include "modeller/entities/EntityTransforms.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/Construction.h"
#include "kernel/ErrorTables.h"

#include "core/PlaneLineGeometry.h"
#include "core/TextFunctions.h"

#include <cstdlib>

#include <set>

namespace {

constexpr const char* sourcePath = "src\\Objects\\global3DEntity";

SPAvector asSpaVector(const Vector& v) { return SPAvector(v.x, v.y, v.z); }

// The vector's direction is the axis and its length the angle in radians: (0, 0, pi/2) is a
// quarter turn about z. A zero vector has no axis, so it gives the identity before unitVector is
// reached.
SPAtransf rotationAbout(const Vector& v)
{
    const double angle = vectorLength(v);
    return angle > 0.0 ? rotate_transf(angle, asSpaVector(unitVector(v))) : SPAtransf();
}

// Runs one body transform in a bracket; the kernel's error number, 0 on success.
int transformKernelBody(BODY* body, const SPAtransf& t, int line, bool placing = false)
{
    const outcome o = runSolidApi(
        [&](outcome& result) { result = placing ? api_apply_transf(body, t) : api_transform_entity(body, t); },
        ApiLocation{sourcePath, line});
    // A failure that carries error number 0 is returned as -1, because callers take 0 to mean
    // success.
    return o.ok() ? 0 : (o.error_number() != 0 ? o.error_number() : -1);
}

// The first free connector (t, 0), (t, 1), ... of object; skipped tells
// whether the one free connector that skipOne passes over is used up.
ATTRIB_CONNECT* firstFree(const Global3DEntity& object, int t, bool skipOne, bool& skipped)
{
    // The walk stops at the first index without a connector, so connectors beyond a gap in the
    // numbering are not seen. With 0 and 1 both free and skipOne set, the first call returns 1.
    // Since skipped belongs to the caller, a further call with the same flag passes over nothing.
    for (int i = 0;; ++i) {
        ATTRIB_CONNECT* c = object.getConnector(t, i);
        if (c == nullptr)
            return nullptr;
        if (c->isConnected())
            continue;
        if (skipOne && !skipped) {
            skipped = true;
            continue;
        }
        return c;
    }
}

}  // namespace

void Global3DEntity::collectConnectorTypes(std::map<std::pair<int, int>, int>& out)
{
    out.clear();
    std::string ct;
    bool prefixed = false;
    getKeyString("ct", ct, prefixed);
    std::map<std::pair<int, int>, int> listed;
    std::vector<int> numbers;
    for (const std::string& field : splitString(ct, ","))
        if (!field.empty())
            numbers.push_back(std::atoi(field.c_str()));
    // The "ct" text is read in threes: "0,0,0,0,1,2" lists 0 for the pair (0,0) and 2 for (0,1).
    // One or two numbers left over at the end are ignored.
    for (std::size_t i = 0; i + 2 < numbers.size(); i += 3)
        listed[{numbers[i], numbers[i + 1]}] = numbers[i + 2];
    // The result covers the connectors really on the object, not all that "ct" lists; a pair
    // missing from the text gets -1.
    for (ATTRIB_CONNECT* c : connectorList()) {
        const std::pair<int, int> key(connectorTypeOf(c), connectorSubtypeOf(c));
        const auto it = listed.find(key);
        out.emplace(key, it != listed.end() ? it->second : -1);
    }
}

// The sets make the result distinct and ascending, so callers taking the front get the lowest
// shared type: {0,2,5} and {2,5,7} give 2, 5. Connectors already in use count too, so a shared
// type does not promise a free connector.
std::vector<int> Global3DEntity::commonConnectorTypes(Global3DEntity* other)
{
    std::vector<int> out;
    if (other == nullptr)
        return out;
    std::set<int> mine, theirs;
    for (ATTRIB_CONNECT* c : connectorList())
        mine.insert(connectorTypeOf(c));
    for (ATTRIB_CONNECT* c : other->connectorList())
        theirs.insert(connectorTypeOf(c));
    for (int t : mine)
        if (theirs.count(t))
            out.push_back(t);
    return out;
}

ATTRIB_CONNECT* Global3DEntity::getCommonTypeConnector(Global3DEntity* other, int subtype)
{
    const std::vector<int> common = commonConnectorTypes(other);
    // A null other gives an empty list, so it is not dereferenced here.
    return common.empty() ? nullptr : other->getConnector(common.front(), subtype);
}

ATTRIB_CONNECT* Global3DEntity::findMatingConnector(Global3DEntity* other, bool skipOne)
{
    const std::vector<int> common = commonConnectorTypes(other);
    if (common.empty())
        return nullptr;
    bool skipped = false;
    const int t = common.front();
    ATTRIB_CONNECT* candidate = firstFree(*other, t, skipOne, skipped);
    // This object needs a free connector of the type as well. Both calls share the skipped flag,
    // so a skip spent on the other object is not repeated on this one.
    if (candidate && firstFree(*this, t, skipOne, skipped))
        return candidate;
    // Reached when the lowest shared type has no usable pair. Only the second type is tried, and
    // only on the other object's side.
    if (common.size() > 1)
        return firstFree(*other, common[1], skipOne, skipped);
    return nullptr;
}

// Returns null when the objects are joined and a message otherwise. Only the other object's body
// is moved; this one stays where it is.
const char* Global3DEntity::mateObject(Global3DEntity* other, ATTRIB_CONNECT* own, bool skipOne,
                                       ATTRIB_CONNECT* theirs)
{
    if (other == nullptr || own == nullptr || other->getBody() == nullptr)
        return printfToBuffer("No free connector on this object");
    if (theirs == nullptr) {
        theirs = findMatingConnector(other, skipOne);
        // The search goes by shared types and does not know which connector was chosen here, so a
        // find of another type is dropped and the search repeated past one free connector.
        if (theirs && connectorTypeOf(theirs) != connectorTypeOf(own))
            theirs = findMatingConnector(other, true);
    }
    if (theirs == nullptr)
        return printfToBuffer("No free connector on this object");
    if (!checkConnectorSubtypes(other, theirs, own))
        return printfToBuffer("Incompatible connector subtypes");
    ModelDocument* document = hostDocument(hostNode);
    BODY* moved = other->getBody();
    // A transform the kernel refuses leaves the link half made: undo it and
    // hand the kernel's reason back instead of reporting a join.
    auto failed = [&](int err) {
        disconnectConnector(own);
        return printfToBuffer("%s", find_err_mess(err));
    };
    Vector q;
    other->getConnectorPosition(q, theirs);
    // Puts the mating connector at the origin. The later turn is about the origin, so it leaves
    // the connector in place and the move to P then brings it onto its partner.
    if (int err = transformKernelBody(moved, translate_transf(asSpaVector(-q)), __LINE__))
        return failed(err);
    noteHistoryStep(document);
    connectConnectors(own, theirs);
    deleteDisplayLists();
    other->deleteDisplayLists();
    noteHistoryStep(document);
    Vector P, dO, rO, dQ, rQ;
    getConnectorPosition(P, own);
    getConnectorDirection(dO, own);
    getConnectorReference(rO, own);
    other->getConnectorDirection(dQ, theirs);
    other->getConnectorReference(rQ, theirs);
    std::string ct;
    bool prefixed = false;
    if (getKeyString("ct", ct, prefixed)) {
        double gap = 0.0;
        // End type 2 takes the gasket thickness from the parent, or from the active group when
        // there is no parent; end type 3 takes it from this object. Other end types leave the gap
        // at 0.
        switch (own->getEndType(ct)) {
        case 2:
            if (ThreeDEntity* parent = getParentEntity())
                gap = parent->getGasketThickness();
            else if (ThreeDEntity* group = document ? document->getActiveGroup(1) : nullptr)
                gap = group->getGasketThickness();
            break;
        case 3: gap = getGasketThickness(); break;
        default: break;
        }
        // Moves the body back along its own connector direction. Once dQ has been turned to face
        // dO, a gap of 3 leaves the connector 3 from P along dO, which is the room for the gasket.
        if (int err = transformKernelBody(moved, translate_transf(asSpaVector(-gap * unitVector(dQ))), __LINE__))
            return failed(err);
        noteHistoryStep(document);
    }
    // A reference along its own direction spans no plane: any perpendicular will do.
    auto across = [](const Vector& d, const Vector& r) {
        const Vector u = unitVector(d);
        // Removes the part of the reference that lies along the direction: d = (0,0,1) and r =
        // (1,0,1) leave (1,0,0).
        const Vector off = r - u * (r * u);
        return vectorLength(off) > 1e-9 ? unitVector(off) : perpendicularVector(u);
    };
    Vector v;
    // The target is -dO because joined connectors face each other; the references fix the
    // remaining turn about that axis.
    triadRotationVector(unitVector(dQ), unitVector(-dO), across(dQ, rQ), across(dO, rO), v);
    // Kernel transforms apply from left to right: the turn about the origin, the move to P, then
    // the inverse of getTransfToWorld. Turning after the move would swing the connector away from
    // P.
    const SPAtransf place =
        rotationAbout(v) * translate_transf(asSpaVector(P)) * getTransfToWorld(this, hostNode, false).inverse();
    if (int err = transformKernelBody(moved, place, __LINE__, true))
        return failed(err);
    noteHistoryStep(document);
    // Waits for the last transform, as anything cached earlier would describe a position the body
    // has since left.
    other->refreshTransformCache();
    refreshTreeStatus();
    other->refreshTreeStatus();
    return nullptr;
}

bool Global3DEntity::linkConnectors(Global3DEntity* other, ATTRIB_CONNECT* own, ATTRIB_CONNECT* theirs)
{
    if (other == nullptr || own == nullptr)
        return false;
    if (theirs == nullptr)
        theirs = findMatingConnector(other, false);
    // Checked before anything is linked, so a false return leaves both objects unchanged.
    if (theirs == nullptr || !checkConnectorSubtypes(other, theirs, own))
        return false;
    connectConnectors(own, theirs);
    // Both ends change colour: their connector lists are made again.
    deleteDisplayLists();
    other->deleteDisplayLists();
    noteHistoryStep(hostDocument(hostNode));
    return true;
}

// Returns the connector of first, not of this object, from the closest pair of free connectors of
// equal type. Null means there is no such pair, or that first is null or this object itself.
ATTRIB_CONNECT* Global3DEntity::getJoinableConnector(Global3DEntity* first)
{
    if (first == nullptr || first == this)
        return nullptr;
    const std::vector<int> common = commonConnectorTypes(first);
    const std::set<int> types(common.begin(), common.end());
    ATTRIB_CONNECT* best = nullptr;
    double bestDistance = 0.0;
    for (ATTRIB_CONNECT* mine : first->connectorList()) {
        if (mine->isConnected() || types.count(connectorTypeOf(mine)) == 0)
            continue;
        Vector p;
        // Each object has its own frame, so distances are compared in world positions.
        first->getConnectorPositionWorld(p, mine);
        for (ATTRIB_CONNECT* theirs : connectorList()) {
            if (theirs->isConnected() || connectorTypeOf(theirs) != connectorTypeOf(mine))
                continue;
            Vector q;
            getConnectorPositionWorld(q, theirs);
            const double d = vectorLength(p - q);
            // A strict comparison, so the earlier of two equal distances stays: 40, 12, 12 keeps
            // the first 12.
            if (best == nullptr || d < bestDistance) {
                best = mine;
                bestDistance = d;
            }
        }
    }
    return best;
}

bool Global3DEntity::healRunBetween(Global3DEntity* first, Global3DEntity* second, ATTRIB_CONNECT* c1,
                                    ATTRIB_CONNECT* c2)
{
    if (first == nullptr || second == nullptr || first == second || c1 == nullptr || c2 == nullptr)
        return false;
    if (c1->isConnected() || c2->isConnected())
        return false;
    // The pipe (or the run beyond the catalogue component) that closes the gap
    // is the second one; where only the first can move, it is moved instead.
    auto movable = [](Global3DEntity* o) { return o->getType() == ArPIPE || o->getType() == ArSTANDARD_COMPONENT; };
    if (movable(second))
        return first->mateAndConnect(second, 0, c1, c2);
    // The connectors change places along with the objects, because mateAndConnect is called with
    // the caller's own connector first: c1 goes with first and c2 with second. When neither object
    // can move, the result is false and nothing has changed.
    if (movable(first))
        return second->mateAndConnect(first, 0, c2, c1);
    return false;
}
