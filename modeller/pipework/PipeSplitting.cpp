// Cutting a gap into a pipe (the far piece becomes a new pipe that keeps
// whatever was joined at the far end), joining two pipes into one, and
// recognising a duplicate pipe.
#include "ComponentPatching.h"
#include "PipeObject.h"

#include "modeller/entities/EntityHost.h"
#include "modeller/entities/EntityTransforms.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/primitives/ConeObject.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/CylinderBuilders.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/Construction.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"

#include "core/PlaneLineGeometry.h"
#include "core/RelativeTransform.h"

#include <cmath>
#include <string>

namespace {

constexpr const char* sourcePath = "src\\Objects\\pipeObject";
constexpr const char* gapTooWideMessage = "The gap is too wide for the pipe; it is not split.";

Vector toVector(const SPAposition& p) { return Vector(p.x(), p.y(), p.z()); }
Vector toVector(const SPAvector& p) { return Vector(p.x(), p.y(), p.z()); }
SPAposition asPosition(const Vector& v) { return SPAposition(v.x, v.y, v.z); }
SPAvector asVector(const Vector& v) { return SPAvector(v.x, v.y, v.z); }

void note(Global3DEntity& object)
{
    noteHistoryStep(hostDocument(object.getHostNode()));
}

// Takes the object out of its parent's members (or its node's objects) and deletes it.
void removeAndDelete(Global3DEntity* object)
{
    // The object leaves its list before it is deleted, so the list keeps no pointer to freed
    // memory. An object with a parent is looked up only in the parent's children, not in the
    // node's list.
    if (ThreeDEntity* parent = object->getParentEntity())
        parent->getChildren().removeElement(object);
    else if (RotVkNode* node = object->getHostNode())
        node->getObjectList().removeElement(object);
    runSolidApi([&](outcome&) { delete object; });
}

}  // namespace

// Builds the far piece around an existing end connector: it reads the connector in its owner's
// frame, makes a body that stops there, moves the connector over, adds one at the opposite end and
// finally applies the owner's transform.
PipeObject::PipeObject(ATTRIB_CONNECT* end, double radius, double length, const char* name, RotVkNode* node,
                       ThreeDEntity* parent)
    : Global3DEntity(node, parent)
{
    fitType = ArPIPE;
    previewRadius = radius;
    BODY* owner = end ? getAttributeOwnerBody(end) : nullptr;
    // Without an owner body or a positive length the object stays without a body, but already has
    // its type and preview radius. The negated comparison also turns away a length that is not a
    // number.
    if (owner == nullptr || !(length > 0.0))
        return;
    const Vector pos = toVector(end->getPosition());
    const Vector dir = unitVector(toVector(end->getDirection()));
    const Vector up = toVector(end->getUpDirection());
    const int group = connectorTypeOf(end), index = connectorSubtypeOf(end);
    // The connector direction points out of the pipe, so the other end lies against it: an end at
    // (10,0,0) facing (1,0,0) with length 4 gives a start at (6,0,0).
    const Vector start = pos - dir * length;
    const bool solid = owner->lump() != nullptr;
    const SPAtransf ownerTransform = owner->transform() ? owner->transform()->transform() : SPAtransf();
    BODY* made = nullptr;
    if (solid)
        made = makeCylinder(asPosition(start), asPosition(pos), radius);
    else if (!api_make_cyl_placeholder(start, pos, start + perpendicularVector(dir), radius, made).ok())
        made = nullptr;
    if (made == nullptr) {
        reportApiError(0, sourcePath, __LINE__);
        return;
    }
    body = made;
    // A catalogue body has no faces to measure, so its length is stored with the object.
    if (!solid)
        centrelineLength = static_cast<float>(length);
    // In the new body's own frame: a solid keeps the owner's coordinates, a
    // catalogue pipe runs along x from its origin.
    const Vector endAt = solid ? pos : (index == 1 ? Vector(length, 0, 0) : Vector());
    // With index 1 the moved connector sits at (length,0,0) facing +x and the new one at the
    // origin facing -x. With index 0 the two places and directions are swapped.
    const Vector otherAt = solid ? start : (index == 1 ? Vector() : Vector(length, 0, 0));
    const Vector axisHere = solid ? dir : (index == 1 ? Vector(1, 0, 0) : Vector(-1, 0, 0));
    runSolidApi(
        [&](outcome&) {
            // The move takes the connector away from the owner, which is then short of one end
            // until splitAt gives it a new one.
            end->move(body);
            api_connection_set_position(end, asPosition(endAt));
            if (!solid)
                api_connection_set_direction(end, asVector(axisHere));
            // The opposite end gets the same group and the other index, so moving (0,1) creates
            // (0,0), facing the other way.
            auto* other = ACIS_NEW ATTRIB_CONNECT(body, asPosition(otherAt), asVector(-axisHere), asVector(up), group,
                                                  index == 1 ? 0 : 1);
            other->setRadius(radius);
            // Both ends were set in the frame before this transform, so the piece takes on the
            // owner's transform to land where the owner lies.
            if (owner->transform())
                api_transform_entity(body, ownerTransform);
        },
        ApiLocation{sourcePath, __LINE__});
    refreshTransformCache();
    splitState = 2;
    splitMark = -1;
    if (name)
        setName(name);
    writeNodePointer();
}

// Measures both pieces first and refuses before anything changes. Then it builds the far piece,
// hands it the connection at the old end, shortens this pipe to the near edge of the gap and files
// the piece in the model. A solid pipe keeps its end connector, while a catalogue pipe gives it to
// the piece.
Global3DEntity* PipeObject::splitAt(ATTRIB_CONNECT*& newEnd, ATTRIB_CONNECT*& gapConnector, const Vector* point,
                                    double gap)
{
    newEnd = gapConnector = nullptr;
    splitRefusal.clear();
    ATTRIB_CONNECT* C0 = getConnector(0, 0);
    ATTRIB_CONNECT* C1 = getConnector(0, 1);
    Vector S, E, dirE(1, 0, 0), upE(0, 0, 1);
    if (C0 && C1) {
        getConnectorPosition(S, C0);
        getConnectorPosition(E, C1);
    } else {
        getStartPoint(S, nullptr);
        getEndPoint(E, nullptr);
    }
    // Direction and reference are read now because the connector of a catalogue pipe is later
    // moved to the piece, and its replacement needs them.
    if (C1) {
        getConnectorDirection(dirE, C1);
        getConnectorReference(upE, C1);
    }
    // Distances are measured straight to the given point, so it has to lie on the axis.
    const Vector M = point ? *point : (S + E) * 0.5;
    const double d = point ? vectorLength(E - M) : vectorLength(S - E) / 2.0;
    // A gap as wide as both pieces would leave one of them with no length
    // (or a negative one): nothing is cut.
    if (body == nullptr || !(gap < 2.0 * d) || !(gap / 2.0 < vectorLength(M - S)) || vectorLength(E - S) <= 0.0) {
        splitRefusal = gapTooWideMessage;
        showStatusMessage(gapTooWideMessage);
        return nullptr;
    }
    const double L = d - gap / 2.0;
    const Vector e = unitVector(E - S);
    std::string name = getName() ? getName() : "";
    name += "_1";
    // Radius, key string and kind are read before the piece is built, while this pipe still has
    // both its ends. The key text is copied, so it does not depend on the pointer staying valid.
    const double r = getRadius();
    const char* keyText = getKeyStringText();
    const std::string keys = keyText ? keyText : "";
    const bool solid = isSolid();
    PipeObject* piece = nullptr;
    if (solid) {
        piece = new PipeObject(M + e * (gap / 2.0), E, r, hostNode);
        piece->setName(name.c_str());
    } else {
        piece = new PipeObject(C1, r, L, name.c_str(), hostNode, parentEntity);
    }
    note(*this);
    // The piece takes over the whole key string, and with it the "da" value from which a catalogue
    // pipe gets its radius.
    if (C0 && !keys.empty()) {
        piece->setKeyStringText(keys.c_str());
        note(*this);
    }
    ATTRIB_CONNECT* N0 = piece->getConnector(0, 0);
    ATTRIB_CONNECT* N1 = piece->getConnector(0, 1);
    Vector p0, p1;
    if (N0)
        piece->getConnectorPosition(p0, N0);
    if (N1)
        piece->getConnectorPosition(p1, N1);
    if (C1) {
        // The partner has to be fetched before the disconnect, which ends the link that leads to
        // it.
        if (ATTRIB_CONNECT* partner = C1->getConnectedPartner()) {
            disconnectConnector(C1);
            note(*this);
            // The partner joins whichever end of the piece lies nearer the old end E, and the
            // remaining one faces the gap. For a catalogue pipe C1 is by now the piece's own (0,1)
            // connector, so the partner is linked to it again.
            if (vectorLength(E - p1) > vectorLength(E - p0)) {
                connectConnectors(partner, N0);
                gapConnector = N1;
            } else {
                connectConnectors(partner, N1);
                gapConnector = N0;
            }
            note(*this);
        } else {
            // With nothing joined at the far end, the connector nearer the cut point is the one at
            // the gap.
            gapConnector = vectorLength(p0 - M) < vectorLength(p1 - M) ? N0 : N1;
        }
    }
    if (!solid) {
        // The end connector went to the far piece: this pipe gets a new one.
        const SPAtransf toLocal = body->transform() ? body->transform()->transform().inverse() : SPAtransf();
        const Vector ownE = toVector(asPosition(E) * toLocal);
        const Vector ownDir = toVector(asVector(dirE) * toLocal), ownUp = toVector(asVector(upE) * toLocal);
        runSolidApi(
            [&](outcome&) {
                newEnd = ACIS_NEW ATTRIB_CONNECT(body, asPosition(ownE), asVector(ownDir), asVector(ownUp), 0, 1);
                newEnd->setRadius(r);
            },
            ApiLocation{sourcePath, __LINE__});
        note(*this);
    }
    // E tells extendToPoint which end to move. The replacement connector was therefore created at
    // the old end first and is drawn back to the gap edge here.
    extendToPoint(M - e * (gap / 2.0), E);
    note(*this);
    ModelDocument* document = hostDocument(hostNode);
    // The active group takes precedence over this pipe's parent, and the node's object list is
    // used only when there is neither. With no host node either, the returned pointer is the
    // caller's only hold on the piece.
    ThreeDEntity* group = document ? document->getActiveGroup(1) : nullptr;
    if (group)
        piece->reparent(hostNode, group, this);
    else if (parentEntity)
        piece->reparent(hostNode, parentEntity, this);
    else if (hostNode)
        hostNode->getObjectList().addTail(piece);
    // Fetched only after extendToPoint, because that call rebuilds the body and carries the run
    // ends onto the new one.
    if (solid)
        newEnd = getConnector(0, 1);
    return piece;
}

// Finds, for a join, this pipe's connector that faces other (inner) and other's connector at the
// far end of the joined run (outer). Either stays null when no connector qualifies.
void PipeObject::findJoinConnectors(PipeObject* other, ATTRIB_CONNECT*& inner, ATTRIB_CONNECT*& outer)
{
    inner = outer = nullptr;
    if (other == nullptr)
        return;
    struct Placed {
        ATTRIB_CONNECT* c;
        Vector p, d;
        bool mine;
    };
    std::vector<Placed> all;
    // Both pipes may hang under different nodes or parents, so other's connectors are brought into
    // this pipe's frame before they are compared.
    const SPAtransf T = getRelativeTransform(other->getHostNode(), hostNode, other->getParentEntity(), parentEntity);
    for (ATTRIB_CONNECT* c : connectorList()) {
        Placed x{c, {}, {}, true};
        getConnectorPosition(x.p, c);
        getConnectorDirection(x.d, c);
        all.push_back(x);
    }
    for (ATTRIB_CONNECT* c : other->connectorList()) {
        Placed x{c, {}, {}, false};
        other->getConnectorPosition(x.p, c);
        other->getConnectorDirection(x.d, c);
        x.p = toVector(asPosition(x.p) * T);
        x.d = toVector(asVector(x.d) * T);
        all.push_back(x);
    }
    // A connector is outer when all the others lie on one side of it along its direction. With
    // this pipe from 0 to 4 and other from 5 to 9, the ends at 0 and 9 are outer, while the end at
    // 5 has 0 and 4 on one side and 9 on the other.
    auto isOuter = [&](const Placed& c) {
        bool anyNegative = false, anyNonNegative = false;
        for (const Placed& q : all) {
            if (q.c == c.c)
                continue;
            // An end that coincides with another connector is where the pipes touch, so it cannot
            // be an end of the joined run.
            if (vectorLength(q.p - c.p) < 1e-6)
                return false;
            (c.d * (c.p - q.p) >= 0.0 ? anyNonNegative : anyNegative) = true;
        }
        return !(anyNegative && anyNonNegative);
    };
    bool excluded = false;
    for (const Placed& c : all) {
        if (c.mine) {
            // One outer connector of this pipe is set aside, and the first one left becomes inner.
            // In the example above 0 is set aside and 4 is chosen.
            if (!excluded && isOuter(c))
                excluded = true;
            else if (inner == nullptr)
                inner = c.c;
        } else if (outer == nullptr && isOuter(c)) {
            outer = c.c;
        }
    }
}

// A solid pipe is rebuilt over the joined length. A catalogue pipe instead has its inner end
// extended to other's far end and takes over the connection found there.
int PipeObject::mergeWith(PipeObject* other)
{
    if (other == nullptr || other == this)
        return 0;
    if (isSolid()) {
        Vector s1, e1, s2, e2;
        getStartPoint(s1, nullptr);
        getEndPoint(e1, nullptr);
        other->getStartPoint(s2, nullptr);
        other->getEndPoint(e2, nullptr);
        // The ends farthest apart span the joined pipe. For runs 0 to 4 and 5 to 9 the four
        // distances are 5, 9, 1 and 5, so the new cylinder goes from 0 to 9.
        const std::pair<Vector, Vector> pairs[4] = {{s1, s2}, {s1, e2}, {e1, s2}, {e1, e2}};
        int best = 0;
        for (int i = 1; i < 4; ++i)
            if (vectorLength(pairs[i].first - pairs[i].second) >
                vectorLength(pairs[best].first - pairs[best].second))
                best = i;
        // The rebuild comes before the deletion, so a kernel failure leaves both pipes in place.
        if (rebuildCylinder(pairs[best].first, pairs[best].second, nullptr) == 0)
            return 0;
        removeAndDelete(other);
        return 1;
    }
    if (other->isSolid())
        return 0;
    ATTRIB_CONNECT *I = nullptr, *O = nullptr;
    findJoinConnectors(other, I, O);
    // The last refusal, still ahead of any change: both connectors must be found, and this pipe's
    // inner end must be free because it takes over the outer partner below.
    if (I == nullptr || O == nullptr || I->isConnected())
        return 0;
    Vector P, Q;
    getConnectorPosition(P, I);
    other->getConnectorPosition(Q, O);
    // The target point is worked out in this pipe's frame while other still exists, since its node
    // and parent are needed for it.
    Q = transformPosition(asPosition(Q), getRelativeTransform(other->getHostNode(), hostNode,
                                                              other->getParentEntity(), parentEntity));
    ATTRIB_CONNECT* K = O->getConnectedPartner();
    if (K)
        disconnectConnector(O);
    removeAndDelete(other);
    note(*this);
    extendToPoint(Q, P);
    note(*this);
    if (K)
        connectConnectors(I, K);
    return 1;
}

// Compares radius, direction and the distance between the axes. This is more than a query: when
// the answer is true for pipes running in opposite directions, this pipe is rebuilt.
bool PipeObject::isDuplicateOf(Global3DEntity* other)
{
    auto* pipe = dynamic_cast<PipeObject*>(other);
    if (pipe == nullptr || pipe == this || other->getType() != getType())
        return false;
    const double r1 = getRadius(), r2 = pipe->getRadius();
    // Both radii must be positive and neither below 0.8 of the other: 0.05 and 0.06 pass with a
    // ratio of 0.83, 0.05 and 0.07 fail with 0.71.
    if (!(r1 > 0.0) || !(r2 > 0.0) || r1 / r2 < 0.8 || r2 / r1 < 0.8)
        return false;
    Vector s1, e1, s2, e2;
    getStartPoint(s1, nullptr);
    getEndPoint(e1, nullptr);
    pipe->getStartPoint(s2, nullptr);
    pipe->getEndPoint(e2, nullptr);
    if (!(vectorLength(e1 - s1) > 0.0) || !(vectorLength(e2 - s2) > 0.0))
        return false;
    const Vector d1 = unitVector(e1 - s1), d2 = unitVector(e2 - s2);
    double c = d1 * d2;
    // Rounding can push the product of two unit vectors slightly past 1, where acos has no result.
    c = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
    const double alpha = std::fabs(std::acos(c)) * 57.29577951308232;
    // Parallel and opposite axes both count, within 3 degrees: 2 and 178 pass, 10 does not.
    if (alpha > 3.0 && std::fabs(180.0 - alpha) > 3.0)
        return false;
    if (pointLineDistance(d1, s1, s2) > 0.05)
        return false;
    // Beyond 3 degrees only the nearly opposite case is left here, so swapping start and end makes
    // this pipe run the same way as the other.
    if (alpha > 3.0)
        rebuildCylinder(e1, s1, nullptr);
    return true;
}

ConeObject* PipeObject::makeReducerTo(PipeObject* other)
{
    if (other == nullptr)
        return nullptr;
    const SPAtransf T = getRelativeTransform(other->getHostNode(), hostNode, other->getParentEntity(), parentEntity);
    Vector a, b;
    getEndPoint(a, nullptr);
    other->getStartPoint(b, nullptr);
    // The cone is placed on this pipe's host node, so other's start point has to be expressed in
    // this pipe's frame first.
    b = toVector(asPosition(b) * T);
    return new ConeObject(a, b, getRadius(), other->getRadius(), hostNode);
}
