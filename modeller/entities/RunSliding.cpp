// Sliding catalogue components along their pipe run: the group of objects
// that moves together (the run) and its two ends, the slide by a distance
// that stretches the pipes at the ends and fills an opening gap with a new
// pipe, and the preparation and end of an interactive slide in the window.
#include "ComponentConnection.h"
#include "EntityHost.h"
#include "EntityTransforms.h"
#include "Global3DEntity.h"
#include "ManipulationState.h"

#include "modeller/entities/Constraint.h"
#include "modeller/entities/ObjectClassSlots.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/Construction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <memory>

namespace {

constexpr const char* sourcePath = "src\\Objects\\global3DEntity";

template <class F>
void bracket(F f, int line)
{
    // Runs f as a single modelling step labelled with the caller's line. The outcome object is
    // ignored, so f has to pass any result out through its captures.
    runSolidApi([&](outcome&) { f(); }, ApiLocation{sourcePath, line});
}

Vector toVector(const SPAposition& p) { return Vector(p.x(), p.y(), p.z()); }
SPAposition asPosition(const Vector& v) { return SPAposition(v.x, v.y, v.z); }

// A direction carried by a transform (the image of the tip minus that of the origin).
Vector carryDirection(const Vector& d, const SPAtransf& T)
{
    // Subtracting the image of the origin removes the translation. Under a shift by (5, 0, 0) the
    // direction (1, 0, 0) gives (6, 0, 0) - (5, 0, 0), which is the same direction again.
    return toVector(asPosition(d) * T) - toVector(SPAposition(0, 0, 0) * T);
}

bool contains(const std::vector<Global3DEntity*>& run, const Global3DEntity* o)
{
    return std::find(run.begin(), run.end(), o) != run.end();
}

// The connectors a catalogue component's run walk starts from, by its object code.
void startConnectors(Global3DEntity& o, ATTRIB_CONNECT*& first, ATTRIB_CONNECT*& second, ATTRIB_CONNECT*& third)
{
    // first and second lead to the two ends of the run. third is a side port: collectComponentRun
    // takes the objects behind it along but discards the ends found there. A code not listed
    // leaves all three null.
    first = second = third = nullptr;
    switch (o.getObjectCode()) {
    case 99: {
        // This code has no fixed ports to start from, so its connected connectors are used. With
        // none, or with more than two, there is no start and the run stays empty.
        std::vector<ATTRIB_CONNECT*> connected;
        for (ATTRIB_CONNECT* c : o.connectorList())
            if (c->isConnected())
                connected.push_back(c);
        if (connected.size() == 1)
            first = connected[0];
        else if (connected.size() == 2) {
            first = connected[0];
            second = connected[1];
        }
        break;
    }
    case 100:
        first = o.getConnector(0, 0);
        second = o.getConnector(2, 0);
        break;
    case 102:
    case 112:
        first = o.getConnector(2, 0);
        second = o.getConnector(2, 1);
        third = o.getConnector(3, 0);
        break;
    case 104:
        first = o.getConnector(0, 0);
        second = o.getConnector(0, 1);
        third = o.getConnector(0, 2);
        break;
    case 105: first = o.getConnector(0, 0); break;
    case 106: first = o.getConnector(3, 0); break;
    case 108: first = o.getConnector(2, 0); break;
    case 109:
        first = o.getConnector(4, 0);
        second = o.getConnector(4, 1);
        break;
    case 110:
        first = o.getConnector(0, 0);
        second = o.getConnector(4, 0);
        break;
    case 101:
    case 103:
    case 111:
        first = o.getConnector(0, 0);
        second = o.getConnector(0, 1);
        break;
    default: break;
    }
}

// The transform carrying owner's coordinates into object's frame.
SPAtransf frameOf(const Global3DEntity* owner, const Global3DEntity& object)
{
    // A missing owner gives the identity transform, so the caller can build the frames of both
    // ends before it knows whether they exist.
    if (owner == nullptr)
        return SPAtransf();
    return getRelativeTransform(owner->getHostNode(), object.getHostNode(), owner->getParentEntity(),
                                object.getParentEntity());
}

// Objects reached through the object's connector of that subtype, appended when wanted.
void appendReached(Global3DEntity& object, ATTRIB_CONNECT* connector, Global3DEntity* origin,
                   std::vector<ThreeDEntity*>& out)
{
    if (connector == nullptr)
        return;
    std::vector<Global3DEntity*> reached;
    object.propagateAlongConnections(reached, connector);
    // With an origin given, only the side that leads back to it counts; objects on any other side
    // are left where they are.
    if (origin != nullptr && !contains(reached, origin))
        return;
    for (Global3DEntity* o : reached)
        if (std::find(out.begin(), out.end(), o) == out.end())
            out.push_back(o);
}

ATTRIB_CONNECT* connectorOfSubtype(const Global3DEntity& o, int subtype)
{
    // Only the subtype is compared, so connectors (0, 0) and (2, 0) both match 0 and the first in
    // the list wins.
    for (ATTRIB_CONNECT* c : o.connectorList())
        if (connectorSubtypeOf(c) == subtype)
            return c;
    return nullptr;
}

}  // namespace

bool Global3DEntity::isObjectOfEntityInList(const std::vector<Global3DEntity*>& run, const ENTITY* b)
{
    // Objects without a body would otherwise match a null entity.
    if (b == nullptr)
        return false;
    for (Global3DEntity* o : run)
        if (o && o->getBody() == b)
            return true;
    return false;
}

void Global3DEntity::walkComponentRun(ATTRIB_CONNECT* E, std::vector<Global3DEntity*>& run, ATTRIB_CONNECT*& pipeEnd1,
                                      ATTRIB_CONNECT*& end1, ATTRIB_CONNECT*& end2, ATTRIB_CONNECT*& pipeEnd2)
{
    // Adds this object and follows E outwards, calling itself on each object that joins the run.
    // The walk stops at an open connector, at a pipe, at a component joined through a type 0
    // connector, or at an object already in the run, which keeps loops finite. The caller must
    // null the four end pointers first, since they are filled across several calls.
    if (!contains(run, this))
        run.push_back(this);
    if (E == nullptr)
        return;
    // The first end found fills pair 1 and every later one pair 2, so a third end would replace
    // the second. pipeEnd stays null where no pipe lies beyond the end.
    auto record = [&](ATTRIB_CONNECT* end, ATTRIB_CONNECT* pipeEnd) {
        if (end1 == nullptr) {
            end1 = end;
            pipeEnd1 = pipeEnd;
        } else {
            end2 = end;
            pipeEnd2 = pipeEnd;
        }
    };
    if (!E->isConnected()) {
        // Branch points and third ports are never run ends.
        if (connectorTypeOf(E) == 3 || connectorSubtypeOf(E) == 2)
            return;
        record(E, nullptr);
        return;
    }
    // A connected component of this code joins the run, but nothing beyond it is followed and no
    // end is recorded.
    if (getType() == ArSTANDARD_COMPONENT && getObjectCode() == 106)
        return;
    ATTRIB_CONNECT* Q = E->getConnectedPartner();
    Global3DEntity* N = ownerObjectOf(Q);
    if (N == nullptr || contains(run, N))
        return;
    if (N->getType() == ArPIPE) {
        // Pipes never move with the run: the run ends at the pipe's far end.
        record(E, N->getConnector(0, connectorSubtypeOf(Q) != 0 ? 0 : 1));
        return;
    }
    if (N->getType() != ArSTANDARD_COMPONENT || connectorTypeOf(Q) != 0) {
        run.push_back(N);
        // Q is left out because it leads back to where the walk came from.
        for (ATTRIB_CONNECT* c : N->connectorList())
            if (c != Q)
                N->walkComponentRun(c, run, pipeEnd1, end1, end2, pipeEnd2);
        return;
    }
    // The neighbour is a component joined through type 0. It stays in place, so the run ends at E
    // with no pipe to take up the movement, and slideConnectedObjects may have to fill a gap here.
    record(E, nullptr);
}

bool Global3DEntity::collectComponentRun(std::vector<Global3DEntity*>& run, ATTRIB_CONNECT*& pipeEnd1,
                                         ATTRIB_CONNECT*& end1, ATTRIB_CONNECT*& end2, ATTRIB_CONNECT*& pipeEnd2,
                                         bool useEndPair)
{
    if (getType() != ArSTANDARD_COMPONENT)
        return false;
    pipeEnd1 = end1 = end2 = pipeEnd2 = nullptr;
    ATTRIB_CONNECT *first = nullptr, *second = nullptr, *third = nullptr;
    startConnectors(*this, first, second, third);
    if (useEndPair) {
        ATTRIB_CONNECT *a = nullptr, *b = nullptr;
        getEndConnectorPair(a, b);
        // The end pair replaces the ports chosen by object code as soon as one of its two
        // connectors exists; the other may then be null.
        if (a || b) {
            first = a;
            second = b;
        }
    }
    // Ends found behind the third port go into these throwaway variables. Recorded with the
    // others, they could take the place of a real end of the run.
    ATTRIB_CONNECT *ignoredPipe1 = nullptr, *ignored1 = nullptr, *ignored2 = nullptr, *ignoredPipe2 = nullptr;
    // arrivedFrom is set by slideAlongRun for the length of its call. When it is this object, just
    // one port is walked, so only one side of the run moves along.
    if (arrivedFrom == this) {
        if (first || second)
            walkComponentRun(first ? first : second, run, pipeEnd1, end1, end2, pipeEnd2);
        else if (third)
            walkComponentRun(third, run, ignoredPipe1, ignored1, ignored2, ignoredPipe2);
    } else {
        if (first)
            walkComponentRun(first, run, pipeEnd1, end1, end2, pipeEnd2);
        if (second)
            walkComponentRun(second, run, pipeEnd1, end1, end2, pipeEnd2);
        if (third)
            walkComponentRun(third, run, ignoredPipe1, ignored1, ignored2, ignoredPipe2);
    }
    // this is added by the walk itself, so an object with no start connector leaves an empty run
    // and answers false.
    return !run.empty();
}

int Global3DEntity::slideConnectedObjects(double x, bool alreadyMoved, const Vector* D)
{
    const int type = getType();
    // Without a given direction only these types may slide. With one, other types pass this test,
    // but those that are neither pipe nor standard component return 1 further down without being
    // moved.
    if (D == nullptr && type != 5 && type != 7 && type != 27 && type != 28 && type != 30)
        return 0;
    threeDrawClass_c* window = hostWindow(hostNode);
    if (type == ArPIPE) {
        ATTRIB_CONNECT* a = getConnector(0, 0);
        ATTRIB_CONNECT* b = getConnector(0, 1);
        if ((a && a->isConnected()) || (b && b->isConnected())) {
            showStatusMessage("Cannot slide a connected pipe, slide the connected object instead");
            return 0;
        }
        Vector pa, pb;
        getConnectorPosition(pa, a);
        getConnectorPosition(pb, b);
        // A positive x moves the pipe towards its connector (0, 0): with that end at (2, 0, 0),
        // the other at the origin and x = 0.5, the pipe shifts by 0.5 along +x.
        translatePlacement(unitVector(pa - pb), x);
        reapplyTransform();
        windowNoteHistoryState(window);
        return 1;
    }
    if (type != ArSTANDARD_COMPONENT)
        return 1;
    std::vector<Global3DEntity*> run;
    ATTRIB_CONNECT *pipeEnd1 = nullptr, *end1 = nullptr, *end2 = nullptr, *pipeEnd2 = nullptr;
    if (!collectComponentRun(run, pipeEnd1, end1, end2, pipeEnd2, false))
        return 0;
    // Where the run meets another component directly, sliding opens a gap.
    ATTRIB_CONNECT *gap = nullptr, *gapPartner = nullptr;
    Global3DEntity* owner1 = end1 ? ownerObjectOf(end1) : nullptr;
    Global3DEntity* owner2 = end2 ? ownerObjectOf(end2) : nullptr;
    // A gap can open only where no pipe can stretch and the partner is a component's type 0
    // connector. If both ends qualify, end 2 wins because it is tested last.
    if (pipeEnd1 == nullptr && owner1 && owner1->isLinkedToComponentConnectorType(end1, 0)) {
        gap = end1;
        gapPartner = end1->getConnectedPartner();
    }
    if (pipeEnd2 == nullptr) {
        if (owner2 && owner2->isLinkedToComponentConnectorType(end2, 0)) {
            gap = end2;
            gapPartner = end2->getConnectedPartner();
        }
        // This is the constraint slideAlongRun put on the node. If it has been cleared before this
        // call, the test is skipped and a gap found above is kept.
        if (Constraint* limits = hostConstraint(hostNode))
            if (!limits->hasLimit(0, 0))
                gap = gapPartner = nullptr;
    }
    if (end1 == nullptr && end2 == nullptr) {
        showStatusMessage("Failed to get connectors at the end of the connected objects group");
        return 0;
    }
    const SPAtransf T1 = frameOf(owner1, *this);
    const SPAtransf T2 = frameOf(owner2, *this);
    Vector U;
    const int code = getObjectCode();
    // The direction is taken from the first source that applies: the caller's D, end 2 for the
    // listed codes with an open end, the axis of the last manipulation, then end 1. D is used at
    // its own length, so a vector that is not a unit vector scales the distance x.
    if (D != nullptr) {
        lastManipulationAxis = *D;
        U = *D;
    } else if ((code == 102 || code == 103 || code == 104) && end2 != nullptr && owner2 != nullptr &&
               ((end1 && !end1->isConnected()) || !end2->isConnected())) {
        std::cout << "FE " << std::endl;
        Vector d2;
        owner2->getConnectorDirection(d2, end2);
        // In a straight run the directions at the two ends are opposite, so end 2's is negated to
        // agree with end 1's, which is used further down.
        U = -unitVector(carryDirection(d2, T2));
    } else if (vectorLength(lastManipulationAxis) != 0.0) {
        U = lastManipulationAxis;
    } else if (end1 != nullptr && owner1 != nullptr) {
        Vector d1;
        owner1->getConnectorDirection(d1, end1);
        U = unitVector(carryDirection(d1, T1));
        if (end2 == nullptr)
            U = -U;
    }
    // The pipes beyond the two ends follow the run.
    auto stretch = [&](ATTRIB_CONNECT* end, ATTRIB_CONNECT* pipeEnd, Global3DEntity* owner, const SPAtransf& T) {
        if (end == nullptr || pipeEnd == nullptr || owner == nullptr)
            return;
        Global3DEntity* pipe = ownerObjectOf(pipeEnd);
        const auto extend = objectClassSlots().extendPipeToPoint;
        if (pipe == nullptr || !pipe->isPipe() || pipe->getType() != ArPIPE ||
            !seamOrReport(extend, "objectClassSlots.extendPipeToPoint"))
            return;
        Vector placed;
        // placed is where the end lies now, and x * U is added for where it will lie: an end at 2
        // with a slide of 0.5 along +x gives 2.5 as the new point and 2 as the old one. Both pass
        // through this object's frame into the pipe's own before extend gets them, new point
        // first.
        owner->getConnectorPosition(placed, end);
        const Vector q = toVector(asPosition(placed + x * U) * T);
        const Vector o = toVector(asPosition(placed) * T);
        const SPAtransf intoPipe = frameOf(pipe, *this).inverse();
        extend(*pipe, toVector(asPosition(q) * intoPipe), toVector(asPosition(o) * intoPipe));
        windowNoteHistoryState(window);
    };
    // The pipes are stretched before the run moves, because stretch reads each end's present
    // position and adds the slide itself. Moving the run first would count the distance twice.
    stretch(end1, pipeEnd1, owner1, T1);
    stretch(end2, pipeEnd2, owner2, T2);
    moveRunObjects(run, x * U, false, alreadyMoved);
    // A slide of 0.0005 or less counts as no gap. The sign is dropped because the gap opens by the
    // same amount whichever way the run went.
    if (gap != nullptr && std::fabs(x) > 0.0005)
        insertGapPipe(gap, gapPartner, std::fabs(x));
    return 1;
}

bool Global3DEntity::moveRunObjects(const std::vector<Global3DEntity*>& run, const Vector& v, bool translatePipe,
                                    bool alreadyMoved)
{
    threeDrawClass_c* window = hostWindow(hostNode);
    Global3DEntity* lastMoved = nullptr;
    for (Global3DEntity* o : run) {
        if (o->getType() == ArPIPE) {
            ATTRIB_CONNECT* c = nullptr;
            Vector p;
            // With no object moved yet, the pipe hangs on this object itself, and that link is
            // undone. Otherwise the last moved object is the pipe's neighbour, and its link stays.
            if (lastMoved == nullptr) {
                c = findConnectorLinkedTo(o);
                getConnectorPosition(p, c);
                disconnectConnector(c);
            } else {
                c = lastMoved->findConnectorLinkedTo(o);
                lastMoved->getConnectorPosition(p, c);
            }
            ATTRIB_CONNECT* Q = c ? c->getPartner() : nullptr;
            // Without the link to the pipe there is no end to stretch.
            if (Q == nullptr)
                return true;
            Vector q;
            o->getConnectorPosition(q, Q);
            // d leads from the pipe's end to the connector it has to meet. With translatePipe the
            // whole pipe shifts by d; otherwise only that end is drawn from q to p. Either way the
            // first pipe in the list finishes the move.
            const Vector d = p - q;
            if (translatePipe) {
                o->translatePlacement(unitVector(d), vectorLength(d));
                o->reapplyTransform();
            } else if (o->isPipe()) {
                if (const auto extend = seamOrReport(objectClassSlots().extendPipeToPoint,
                                                     "objectClassSlots.extendPipeToPoint"))
                    extend(*o, p, q);
            }
            windowNoteHistoryState(window);
            return true;
        }
        // v is given in this object's frame, while the body is moved in the frame of its own group
        // or node. The inverse turns v into that frame, so members of rotated groups still move
        // the same way as the rest.
        const SPAtransf back = frameOf(o, *this).inverse();
        const Vector w = carryDirection(v, back);
        // When the caller has already moved the objects, their bodies are left alone and lastMoved
        // stays null.
        if (!alreadyMoved) {
            bracket(
                [&] {
                    api_transform_entity(o->body, translate_transf(SPAvector(w.x, w.y, w.z)));
                    // The node pointer joins the step, so that the roll reports the object changed.
                    if (ATTRIB_NODE_PTR* a = findNodePtrAttrib(o->body))
                        a->setNode(a->node);
                },
                __LINE__);
            windowNoteHistoryState(window);
            // The cached transform is out of date once the body has moved, and later position
            // queries in the same slide need the new one.
            o->refreshTransformCache();
            lastMoved = o;
        }
    }
    return true;
}

// Puts a new pipe between c1, on the run that moved, and c2, on the component that stayed. The
// distance argument is unnamed and unused, as the length follows from the two connector positions.
// A true answer does not mean a pipe was made: it is also given when the pipe maker is unset or
// yields no body.
bool Global3DEntity::insertGapPipe(ATTRIB_CONNECT* c1, ATTRIB_CONNECT* c2, double)
{
    if (c1 == nullptr || c2 == nullptr)
        return false;
    threeDrawClass_c* window = hostWindow(hostNode);
    // c1 and c2 are still linked to each other here. The link has to go first so that each can be
    // joined to one end of the new pipe.
    disconnectConnector(c1);
    windowNoteHistoryState(window);
    Global3DEntity* O1 = ownerObjectOf(c1);
    Global3DEntity* O2 = ownerObjectOf(c2);
    if (O1 == nullptr || O2 == nullptr)
        return false;
    std::cout << (O1->getName() ? O1->getName() : "") << std::endl;
    std::cout << (O2->getName() ? O2->getName() : "") << std::endl;
    double d = 0.0;
    bool prefixed = false;
    // The diameter comes from key "dd" of the component that stayed, or else from the connector: a
    // radius of 0.05 gives 0.1.
    if (!O2->getKeyReal("dd", d, prefixed))
        d = 2.0 * c1->getRadius();
    std::string sizeText;
    // chooseStandardPipe works on this copy, so the pipe below is built with d / 2 whatever the
    // call makes of the diameter.
    double diameter = d;
    chooseStandardPipe(hostWindow(O2->getHostNode()), sizeText, diameter);
    Vector q1, p2, s1, s2;
    O1->getConnectorPosition(q1, c1);
    O2->getConnectorPosition(p2, c2);
    // The gap lies between c1 where the slide left it and c2: the run has
    // already moved by g, so the new pipe starts at c1 itself.
    const Vector p1 = q1;
    O1->getStoredConnectorPosition(s1, c1);
    O2->getStoredConnectorPosition(s2, c2);
    // The reference is a point beside s1, set off at right angles to the line from s1 to s2 and
    // then brought into this object's frame.
    const Vector reference = toVector(asPosition(s1 + perpendicularVector(s2 - s1)) * frameOf(O1, *this));
    const auto newPipe = seamOrReport(objectClassSlots().newPipe, "objectClassSlots.newPipe");
    if (newPipe == nullptr)
        return true;
    Global3DEntity* pipe = newPipe(p1, p2, reference, d / 2.0, O2->getHostNode(), "p0", O2->getParentEntity(), sizeText);
    // A pipe without a body is deleted here, before any list or connector refers to it.
    if (pipe->getBody() == nullptr) {
        delete pipe;
        return true;
    }
    // The pipe first joins the list it was created for, the group of O2 or else the node's own
    // list. Only after both ends are connected does reparent move it to this object's node and the
    // group of O1.
    if (ThreeDEntity* parent = O2->getParentEntity())
        parent->getChildren().addTail(pipe);
    else if (List<ThreeDEntity>* l = hostObjectList(O2->getHostNode()))
        l->addTail(pipe);
    windowNoteHistoryState(window);
    // The pipe was made from c1's position to c2's, so its connectors (0, 0) and (0, 1) are joined
    // in that order.
    connectConnectors(pipe->getConnector(0, 0), c1);
    windowNoteHistoryState(window);
    connectConnectors(pipe->getConnector(0, 1), c2);
    windowNoteHistoryState(window);
    pipe->reparent(hostNode, O1->getParentEntity(), nullptr);
    pipe->createTreeItem(pipe->getHostNode());
    if (BubbleOverlayOffer offer = bubbleOverlayOffer())
        offer(pipe);
    return true;
}

// The number is not used; this overload starts the slide without an origin.
bool Global3DEntity::slideAlongRun(int) { return slideAlongRun(static_cast<Global3DEntity*>(nullptr)); }

bool Global3DEntity::slideAlongRun(Global3DEntity* origin)
{
    // Must be set before collectComponentRun, which reads it to decide whether one or both sides
    // are walked. It is cleared again below so that a later slideConnectedObjects walks both.
    arrivedFrom = origin;
    threeDrawClass_c* window = hostWindow(hostNode);
    ManipulationState* state = windowManipulation(window);
    std::vector<ThreeDEntity*> set;
    bool answer = true;
    int freeMove = 0;
    if (getType() != ArSTANDARD_COMPONENT) {
        freeMove = origin == nullptr ? 1 : 0;
        getVariant(freeMove);
        set.push_back(this);
        // For this code the objects behind both ports come along, or with an origin only the side
        // that leads back to it.
        if (getObjectCode() == 107) {
            appendReached(*this, connectorOfSubtype(*this, 0), origin, set);
            appendReached(*this, connectorOfSubtype(*this, 1), origin, set);
        }
    } else {
        std::vector<Global3DEntity*> run;
        ATTRIB_CONNECT *pipeEnd1 = nullptr, *end1 = nullptr, *end2 = nullptr, *pipeEnd2 = nullptr;
        collectComponentRun(run, pipeEnd1, end1, end2, pipeEnd2, true);
        if (run.empty()) {
            answer = false;
        } else {
            set.assign(run.begin(), run.end());
            const int code = getObjectCode();
            // Apart from these two cases a component gets freeMove 0.
            freeMove = (code == 109 || (code == 108 && findFreeConnectorOfType(2) != nullptr)) ? 1 : 0;
            if (code == 104) {
                ATTRIB_CONNECT* a = connectorOfSubtype(*this, 0);
                ATTRIB_CONNECT* b = connectorOfSubtype(*this, 1);
                // What hangs on the port of subtype 2 moves along only when at least one of the
                // ports 0 and 1 is connected.
                if ((a && a->isConnected()) || (b && b->isConnected()))
                    appendReached(*this, connectorOfSubtype(*this, 2), origin, set);
            }
            if (code == 101 && findFreeConnectorOfType(0) == nullptr) {
                Global3DEntity* flange = nullptr;
                // The run walk stops at a component joined through type 0, so a neighbour of code
                // 100 whose far side is open would be left behind. It is added here; if both ports
                // have one, that of subtype 1 is taken.
                for (int subtype : {0, 1}) {
                    ATTRIB_CONNECT* c = connectorOfSubtype(*this, subtype);
                    Global3DEntity* o = c && c->isConnected() ? ownerObjectOf(c->getConnectedPartner()) : nullptr;
                    if (o == nullptr || o->getType() != ArSTANDARD_COMPONENT || o->getObjectCode() != 100)
                        continue;
                    ATTRIB_CONNECT* far = o->getOtherConnector(c->getConnectedPartner(), false);
                    if (far && !far->isConnected())
                        flange = o;
                }
                if (flange && std::find(set.begin(), set.end(), flange) == set.end())
                    set.push_back(flange);
            }
            // The drag stops where a pipe at an end would vanish or a connected end would open.
            auto limit = [&](ATTRIB_CONNECT* end, ATTRIB_CONNECT* pipeEnd) {
                if (end == nullptr)
                    return 100000.0;
                if (pipeEnd != nullptr) {
                    Global3DEntity* pipe = ownerObjectOf(pipeEnd);
                    const double length = pipe ? pipe->updateLength() : 0.0;
                    // A pipe keeps at least 0.005 of its length: one of 2.0 allows 1.995, and one
                    // of 0.004 allows nothing. 100000 stands for no limit, and a connected end
                    // without a pipe allows 0.
                    return length <= 0.005 ? 0.0 : length - 0.005;
                }
                return end->isConnected() ? 0.0 : 100000.0;
            };
            const double L1 = limit(end1, pipeEnd1);
            const double L2 = limit(end2, pipeEnd2);
            if (hostNode) {
                auto limits = std::make_unique<Constraint>();
                // On axis 0 the slide may go L2 one way and L1 the other. With a 2.0 pipe at end 1
                // and a fixed neighbour at end 2, the range runs from -1.995 to 0. The other two
                // axes get a wide fixed range.
                limits->setLimits(0, L2, -L1);
                limits->setLimits(1, 1000, -1000);
                limits->setLimits(2, 1000, -1000);
                hostSetConstraint(hostNode, std::move(limits));
            }
        }
    }
    arrivedFrom = nullptr;
    if (state) {
        state->freeMove = freeMove;
        // entities, startMatrices and currentMatrices run in parallel, one entry per object, so
        // all three must grow together. Nothing is emptied here; clearConstraints does that, and
        // without it the objects of an earlier slide would remain in the set.
        for (ThreeDEntity* e : set) {
            state->entities.push_back(e);
            e->setHighlightedRecursive(1);
            std::array<double, 16> m;
            std::copy(e->matrixData(), e->matrixData() + 16, m.begin());
            state->startMatrices.push_back(m);
            state->currentMatrices.push_back(m);
        }
        windowRedrawHighlighted(window);
        state->snapAngles = {0, 45, 90, 135, 180, -45, -90, -135};
    }
    return answer;
}

bool Global3DEntity::clearConstraints()
{
    // Ends what slideAlongRun set up: passing null takes the limits off the node, and the lists of
    // the drag are emptied together so that they stay in step. The answer is false in every case
    // and does not signal a failure.
    hostSetConstraint(hostNode, nullptr);
    threeDrawClass_c* window = hostWindow(hostNode);
    if (ManipulationState* state = windowManipulation(window)) {
        state->entities.clear();
        state->startMatrices.clear();
        state->currentMatrices.clear();
        state->snapAngles.clear();
        state->highlightColour[0] = 0.7f;
        state->highlightColour[1] = 0.7f;
        state->highlightColour[2] = 0.0f;
    }
    windowRepaint(window);
    return false;
}
