// Catalogue tees in fitted pipework (into a pipe, on its end, between a run
// pipe and a branch pipe, a tee's branch onto a pipe) and the joins of a
// run after a component was placed: moving the other object onto the
// component, and the turn of an eccentric reducer between two pipes.
#include "PipeObject.h"
#include "PipeworkPatching.h"
#include "StandardComponent.h"

#include "modeller/components/Forge.h"
#include "modeller/entities/ModCntrlFunctions.h"
#include "modeller/entities/ComponentConnection.h"
#include "modeller/entities/EntityHost.h"
#include "modeller/entities/EntityTransforms.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/FitTypes.h"

#include "core/PlaneLineGeometry.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <list>
#include <numbers>
#include <set>

namespace {

constexpr const char* incompatible = "Cannot connect these objects - incompatible connectors";
constexpr double degreesPerRadian = 57.29577951308232;
constexpr double fiveDegrees = 0.08726646259971647;
constexpr double oneDegree = 0.017453292519943295;

// The transform's translation applies as well, so directions are carried as the difference of two
// points.
Vector carried(const Vector& p, const SPAtransf& t)
{
    const SPAposition q = SPAposition(p.x, p.y, p.z) * t;
    return Vector(q.x(), q.y(), q.z());
}

// Coordinates of b's frame carried into a's.
SPAtransf frameOf(const Global3DEntity* b, const Global3DEntity* a)
{
    // The argument order sets the sense: frameOf(component, this) brings the component's points to
    // this object, and the inverse takes this object's points to the component.
    return getRelativeTransform(b->getHostNode(), a->getHostNode(), b->getParentEntity(), a->getParentEntity());
}

// The value starts at 0.0, so a caller that must tell a missing key from a stored zero has to look
// at found.
double keyReal(Global3DEntity* o, const char* key, bool& found)
{
    double value = 0.0;
    bool prefixed = false;
    found = o->getKeyReal(key, value, prefixed);
    return value;
}

// The gasket gap an end of end type 2 leaves: the object's own thickness,
// its parent's when it has none of its own, else the active pipework group's.
double gasketGap(Global3DEntity* o)
{
    // A thickness under 0.0001 counts as none. A parent's value is final even when it is zero: the
    // active group is asked only for an object without a parent.
    double g = o->getGasketThickness();
    if (g < 0.0001) {
        if (ThreeDEntity* parent = o->getParentEntity())
            return parent->getGasketThickness();
        ModelDocument* document = hostDocument(o->getHostNode());
        if (ThreeDEntity* group = document ? document->getActiveGroup(1) : nullptr)
            return group->getGasketThickness();
    }
    return g;
}

// The window's active pipework group of the object's node, if any.
ThreeDEntity* activePipeworkGroup(const Global3DEntity* o)
{
    ModelDocument* document = hostDocument(o->getHostNode());
    return document ? document->getActiveGroup(GcPIPEWORK) : nullptr;
}

// The tee of the choice, narrowed by the extra constraints too, built on
// the object's node in the active pipework group; a message when it is not.
Global3DEntity::PatchResult chooseAndBuildTee(Global3DEntity* self, PatchDialogContext dialog,
                                              std::pair<double, double> sizes,
                                              const std::multimap<std::string, std::string>& extra, double angle,
                                              bool askAngle, StandardComponent*& tee)
{
    // Cleared first because an empty result has two meanings: with a tee it is success, without
    // one the user chose nothing. Callers therefore test the message and then the pointer.
    tee = nullptr;
    dialog.constraints.insert(extra.begin(), extra.end());
    std::string component, standard;
    std::cout << "Selecting component from " << (self->getName() ? self->getName() : "") << std::endl;
    if (!choosePipeworkComponent({ArTEE}, sizes, dialog, component, standard) || component.empty())
        return std::nullopt;
    // Kept for patchTee, which builds the same component a second time when the user asks for the
    // other orientation.
    rememberedPatchChoice("tee") = {component, standard};
    Forge* engine = getForge();
    if (engine == nullptr)
        return std::string("The component engine is not available: no catalogue component can be built");
    if (askAngle && setPipeworkVariables(component, standard) > 0) {
        // The angle is offered in whole degrees, rounded to the nearest: 1.1 rad is 63.03 degrees
        // and is offered as 63.
        const int A = static_cast<int>(angle * degreesPerRadian + 0.5);
        std::string chosen;
        auto choose = entityPrompts().choicePrompt;
        if (choose == nullptr ||
            choose(chosen, "Select tee angle:", "Available Tee Angles", {std::to_string(A)}, 0, false) != 0) {
            engine->clearVariables();
            return std::string("Fitting cancelled.");
        }
        double value = std::atof(chosen.c_str());
        // An empty answer to the prompt takes the nearest multiple of five: 63 leaves a remainder
        // of 3 and becomes 65, while 62 leaves 2 and becomes 60.
        if (chosen.empty()) {
            const int remainder = A % 5;
            value = remainder > 2.5 ? A - remainder + 5 : A - remainder;
        }
        char text[64];
        std::snprintf(text, sizeof text, "%.4lf", value);
        // The variable has to be set before the build below, which is what uses the engine's
        // variables.
        engine->changeVariable("m_an", text);
    }
    const bool built =
        buildPipeworkComponent(self->getHostNode(), activePipeworkGroup(self), tee, component, standard);
    // Cleared whether or not the build succeeded, so that this tee's angle is not still set when
    // the next component is built.
    engine->clearVariables();
    if (!built || tee == nullptr) {
        tee = nullptr;
        return "Failed to build standard object " + component;
    }
    return std::nullopt;
}

}  // namespace

// Narrows the tee choice to the catalogue angles that suit the angle between two pipes, for the
// run's size and the model's tee standard. At most one "m_an" entry results, and
// patchTeeBetweenPipes relies on that when it copies the result into a plain map. Without an
// engine the result is empty and nothing is narrowed.
std::multimap<std::string, std::string> teeAngleConstraints(Global3DEntity* run, double angle)
{
    std::multimap<std::string, std::string> constraints;
    if (getForge() == nullptr)
        return constraints;
    std::string size, standard;
    bool prefixed = false;
    run->getKeyString("sz", size, prefixed);
    if (ModelDocument* document = hostDocument(run->getHostNode()))
        document->getModelStandard(ArTEE, standard);
    bool variable = false;
    std::set<int> angles;
    // "VAR" marks a tee of variable angle and is kept apart from the fixed angles. Those are
    // rounded to whole degrees in a set, so duplicates merge and the search below runs upwards.
    for (const std::string& v : patchDimensionValues(standard, 104, "m_an", size)) {
        if (v == "VAR")
            variable = true;
        else
            angles.insert(static_cast<int>(std::atof(v.c_str()) + 0.5));
    }
    // Rounding to nine decimals removes the noise of the conversion from radians, so that an angle
    // meant as 85 is exactly 5 from 90 and falls outside the strict comparison below.
    const double A = std::round(angle * degreesPerRadian * 1e9) / 1e9;
    // The first fixed angle less than five degrees away is taken: for 87 degrees and the angles 45
    // and 90, 45 is 42 away and 90 is 3 away, so "90" is stored.
    for (int N : angles)
        if (std::fabs(A - N) < 5.0) {
            constraints.emplace("m_an", std::to_string(N));
            break;
        }
    // A variable tee serves angles above 40 and below 95 degrees, the reach of 45 to 90 with the
    // same margin. It is asked for only when no fixed angle fitted; at 70 degrees with only 45 and
    // 90 fixed, "VAR" is stored.
    if (variable) {
        for (int whole = 45; whole <= 90; ++whole)
            if (std::fabs(whole - A) < 5.0) {
                if (constraints.find("m_an") == constraints.end())
                    constraints.emplace("m_an", "VAR");
                break;
            }
    } else {
        // The catalogue has no variable tee for this size, so variable ones are excluded by name.
        constraints.emplace("not_m_an", "VAR");
    }
    return constraints;
}

// Moves this object onto a component that has just been placed. It measures the signed distance
// between the nearest pair of mating connectors in this object's frame, adds the gasket, and then
// slides the object, or refits the end if it is a pipe. It returns without a message when the
// component offers no mating connector.
void Global3DEntity::closeGapToComponent(Global3DEntity* component)
{
    if (component == nullptr)
        return;
    // findMatingConnector gives a connector of its argument, not of the object it is called on: c1
    // and c2 belong to the component, and k below belongs to this object.
    ATTRIB_CONNECT* c1 = findMatingConnector(component, false);
    if (c1 == nullptr)
        return;
    ATTRIB_CONNECT* c2 = findMatingConnector(component, true);
    const SPAtransf toMine = frameOf(component, this);
    Vector p1, p2;
    p1 = carried(component->getConnectorPosition(p1, c1), toMine);
    if (c2)
        p2 = carried(component->getConnectorPosition(p2, c2), toMine);
    ATTRIB_CONNECT* k = component->findMatingConnector(this, false);
    // On a tee the run and the branch can differ in size, so the first candidate counts only if
    // its radius equals that of c1; otherwise the second is asked for.
    if (k != nullptr && (isTee() || component->isTee()) && std::fabs(k->getRadius() - c1->getRadius()) > 1e-9)
        k = component->findMatingConnector(this, true);
    if (k == nullptr) {
        showStatusMessage(incompatible);
        return;
    }
    Vector pk;
    getConnectorPosition(pk, k);
    ATTRIB_CONNECT* used = c1;
    double d = vectorLength(pk - p1);
    // The second connector has to be strictly nearer to win, so at equal distances the first
    // stays.
    if (c2 != nullptr && vectorLength(pk - p2) < d) {
        used = c2;
        d = vectorLength(pk - p2);
    }
    // The length carries no sign, so the side is tested here: d stays positive when this connector
    // lies away from the component's and turns negative otherwise. The test belongs to the
    // component, so the point goes back into its frame first.
    if (!component->isPointAwayFromConnector(carried(pk, toMine.inverse()), used))
        d = -d;
    std::string ct;
    bool prefixed = false;
    if (component->getKeyString("ct", ct, prefixed)) {
        // End type 2 may borrow the gasket of the parent or the group, while end type 3 uses this
        // object's own thickness alone. The gasket is added after the sign is set: a d of -0.010
        // with a gasket of 0.0015 becomes -0.0085.
        const int endType = used->getEndType(ct);
        if (endType == 2)
            d += gasketGap(this);
        else if (endType == 3)
            d += getGasketThickness();
    }
    // A pipe's end is fitted to the component directly, so d matters only to objects of other
    // types.
    if (getType() == ArPIPE)
        snapEndToObject(component);
    else
        slideConnectedObjects(d, false, nullptr);
}

// The signed turn about the reducer's connector axis that brings its far end in line with the
// second pipe. All points are brought into this pipe's frame and compared in the plane of that
// connector. A null reducerConnector on return means no angle could be found; 0.0 with a connector
// set is a real zero.
double Global3DEntity::getReducerTurnAngle(Global3DEntity* reducer, ATTRIB_CONNECT* own, ATTRIB_CONNECT* other,
                                           ATTRIB_CONNECT*& reducerConnector)
{
    reducerConnector = nullptr;
    if (reducer == nullptr || own == nullptr || other == nullptr || getType() != ArPIPE)
        return 0.0;
    Global3DEntity* second = ownerObjectOf(other);
    if (second == nullptr || second->getType() != ArPIPE)
        return 0.0;
    Vector s, ds, p, dp, q, dq;
    getConnectorPosition(s, own);
    getConnectorDirection(ds, own);
    const SPAtransf fromSecond = frameOf(second, this);
    second->getConnectorPosition(p, other);
    second->getConnectorDirection(dp, other);
    const Vector pm = carried(p, fromSecond);
    // The position has to be carried before p is overwritten, as p + dp is valid only while both
    // are in the second pipe's frame.
    dp = carried(p + dp, fromSecond) - pm;
    p = pm;
    reducerConnector = second->findMatingConnector(reducer, false);
    if (reducerConnector == nullptr)
        return 0.0;
    const SPAtransf fromReducer = frameOf(reducer, this);
    reducer->getConnectorPosition(q, reducerConnector);
    reducer->getConnectorDirection(dq, reducerConnector);
    const Vector qm = carried(q, fromReducer);
    dq = unitVector(carried(q + dq, fromReducer) - qm);
    q = qm;
    // The product of two vectors is their dot product, here the offset of the plane through q with
    // normal dq. Both pipe axes are then cut with that plane.
    const double dPlane = dq * q;
    const Vector sp = intersectLineWithPlane(unitVector(ds), s, dq, dPlane);
    const Vector pp = intersectLineWithPlane(unitVector(dp), p, dq, dPlane);
    const double beta = angleBetween(sp - pp, sp - q);
    const Vector turn = unitVector(crossProduct(sp - q, sp - pp));
    // The cross product is parallel or opposite to dq, so the distance is near 0 or near 2 and 1.0
    // separates the two. With dq along z, sp at the origin, q at (1,0,0) and pp at (0,1,0), turn
    // is +z and the result is -pi/2.
    return vectorLength(turn - dq) < 1.0 ? -beta : beta;
}

// Called on the tee, whose branch slideTee finds for itself. The run and connector checks come
// first because slideTee moves the tee; the link is made last, when the ends have met. An empty
// result means success.
Global3DEntity::PatchResult Global3DEntity::connectTeeToPipe(Global3DEntity* pipe, ATTRIB_CONNECT* teeConnector,
                                                             ATTRIB_CONNECT* pipeConnector)
{
    (void)teeConnector;
    if (pipe == nullptr)
        return std::string(incompatible);
    if (getParentEntity() == pipe->getParentEntity())
        return std::string("Components must be in different pipe runs");
    if (findMatingConnector(pipe, false) == nullptr)
        return std::string(incompatible);
    if (const char* refused = slideTee(pipe, pipeConnector))
        return std::string(refused);
    if (!pipe->linkConnectors(this, pipeConnector, nullptr))
        return std::string("Failed to connect tee to pipe");
    return std::nullopt;
}

// This pipe is the run and the other the branch. Near a right angle the tee is put in by patchTee
// and then slid to the branch; nearly parallel pipes get a tee on the end of this one with the
// branch pipe fitted to it; angles between are refused. An empty result with a null out means the
// user chose no tee.
Global3DEntity::PatchResult Global3DEntity::patchTeeBetweenPipes(Global3DEntity* branch, ATTRIB_CONNECT* own,
                                                                 ATTRIB_CONNECT* theirs, Global3DEntity*& out)
{
    out = nullptr;
    if (branch == nullptr)
        return std::string("Cannot patch a tee at this angle.");
    Vector rs, re, bs, be;
    getStartPoint(rs, nullptr);
    getEndPoint(re, nullptr);
    branch->getStartPoint(bs, nullptr);
    branch->getEndPoint(be, nullptr);
    if (branch->getHostNode() != getHostNode()) {
        const SPAtransf t = frameOf(branch, this);
        bs = carried(bs, t);
        be = carried(be, t);
    }
    double theta = angleBetween(bs - be, rs - re);
    bool flipped = false;
    // Folds the angle into 0 to 90 degrees, since the catalogue angle does not depend on which way
    // a pipe was drawn: 120 becomes 60. The flag keeps the lost direction, and patchTee uses it to
    // decide which run end of the tee goes first.
    if (theta > std::numbers::pi / 2) {
        theta = std::numbers::pi - theta;
        flipped = true;
    }
    const std::multimap<std::string, std::string> constraints = teeAngleConstraints(this, theta);
    const double degrees = theta * degreesPerRadian;

    if (degrees > 85.0 && degrees < 95.0) {
        const Vector X = intersectLines3D(bs, be, rs, re);
        const double length = vectorLength(re - rs);
        // A point on the run's line lies between its ends only if neither distance exceeds the
        // length. On a run of 6, a crossing at 4 gives 4 and 2 and passes; one at 7 gives 7 and
        // fails.
        if (vectorLength(X - rs) > length || vectorLength(X - re) > length)
            return std::string("The first pipe must cross the second pipe's centreline");
        if (getParentEntity() == branch->getParentEntity())
            return std::string("Pipes must be in different pipe runs");
        const std::pair<double, double> sizes = getMatingSizes(branch, own);
        const std::map<std::string, std::string> single(constraints.begin(), constraints.end());
        // The middle of the run is only a provisional place for the tee; connectTeeToPipe below
        // slides it to the branch.
        PatchResult result = patchTee(own, (rs + re) / 2.0, out, sizes, &single, theta, flipped);
        if (result || out == nullptr)
            return result;
        return out->connectTeeToPipe(branch, out->getConnector(0, 2), theirs);
    }
    if (std::fabs(theta) < fiveDegrees || std::fabs(theta - std::numbers::pi) < fiveDegrees) {
        const std::pair<double, double> sizes = getMatingSizes(branch, own);
        if (std::fabs(sizes.first - sizes.second) > 1e-6)
            return std::string("Pipes must be the same diameter");
        StandardComponent* tee = nullptr;
        const PatchDialogContext dialog = patchDialogContext(*this, connectorTypeTable, own);
        if (PatchResult refused = chooseAndBuildTee(this, dialog, sizes, constraints, theta, false, tee))
            return refused;
        if (tee == nullptr)
            return std::nullopt;
        notePatchState(this);
        // The tee already stands in the model, so a refusal has to delete it before the message
        // goes back.
        if (const char* refused = mateObject(tee, own, false, nullptr)) {
            std::string message = refused;
            deletePatchedObject(tee);
            notePatchState(this);
            return message;
        }
        tee->rotateAboutConnector(0.0, nullptr);
        // The branch pipe's end is brought to the tee before a mate is looked for. If the subtypes
        // do not agree the two stay unlinked, but the tee is kept and returned.
        branch->snapEndToObject(tee);
        if (ATTRIB_CONNECT* mate = branch->findMatingConnector(tee, false))
            if (branch->checkConnectorSubtypes(tee, mate, theirs)) {
                connectConnectors(theirs, mate);
                notePatchState(this);
            }
        out = tee;
        return std::nullopt;
    }
    return std::string("Cannot patch a tee at this angle.");
}

// Builds a tee and either cuts it into this pipe at point or puts it on the connector own. Sizes
// of 0 and 0 ask for them to be worked out here. As with chooseAndBuildTee, an empty result with a
// null out means nothing was chosen.
Global3DEntity::PatchResult Global3DEntity::patchTee(ATTRIB_CONNECT* own, const Vector& point, Global3DEntity*& out,
                                                     std::pair<double, double> sizes,
                                                     const std::map<std::string, std::string>* constraints,
                                                     double angle, bool flipped)
{
    out = nullptr;
    const bool computed = sizes.first == 0.0 && sizes.second == 0.0;
    if (computed)
        sizes = getMatingSizes(nullptr, own);
    const bool pipe = getType() == ArPIPE;
    const bool freeEnd = pipe && findFreeConnectorOfType(0) != nullptr;
    // A pipe without a free end can only be cut, and its second size is set to 0 even when the
    // caller gave sizes. In the other cases -1 is set only if the sizes were worked out here.
    if (pipe && !freeEnd)
        sizes.second = 0.0;
    else if (computed)
        sizes.second = -1.0;

    std::multimap<std::string, std::string> extra;
    if (constraints)
        extra.insert(constraints->begin(), constraints->end());
    StandardComponent* tee = nullptr;
    const PatchDialogContext dialog = patchDialogContext(*this, connectorTypeTable, own);
    if (PatchResult refused = chooseAndBuildTee(this, dialog, sizes, extra, angle, true, tee))
        return refused;
    if (tee == nullptr)
        return std::nullopt;
    notePatchState(this);
    // The tee is captured by reference, so after the rebuild further down this deletes the new tee
    // and not the one already gone.
    auto refuse = [&](const std::string& message) -> PatchResult {
        deletePatchedObject(tee);
        notePatchState(this);
        return message;
    };

    bool found = false;
    const double d1 = keyReal(tee, "d1", found);
    const double d3 = keyReal(tee, "d3", found);
    ATTRIB_CONNECT* run0 = tee->getConnector(0, 0);
    ATTRIB_CONNECT* run1 = tee->getConnector(0, 1);
    if (run0 == nullptr || run1 == nullptr)
        return refuse("Failed to get length of tee");
    Vector a, b;
    tee->getConnectorPosition(a, run0);
    tee->getConnectorPosition(b, run1);
    // The distance between the two run ends is both the gap to cut from the pipe and the least
    // room needed beside the picked end.
    const double teeLength = vectorLength(a - b);

    bool into = false;
    if (pipe && freeEnd) {
        double size = 0.0;
        const double pipeSize = keyReal(this, "sz", found);
        size = found ? pipeSize : 0.0;
        Vector picked;
        if (own)
            getConnectorPosition(picked, own);
        // With a free end the tee is cut in only if point is at least a tee's length from the
        // picked end: for a tee of 0.2, a point 0.5 away is cut in and one 0.15 away goes on the
        // end. A reducing tee whose d3 equals the pipe's size also goes on the end.
        into = (d1 == d3 || std::fabs(size - d3) > 1e-9) && own != nullptr &&
               vectorLength(point - picked) >= teeLength;
    } else if (pipe) {
        into = true;
    }

    if (into) {
        Vector da, db;
        tee->getConnectorDirection(da, run0);
        tee->getConnectorDirection(db, run1);
        // Run ends at right angles to each other cannot sit in a straight pipe. This is tested
        // before splitAt so that a refusal leaves the pipe whole.
        if (std::fabs(angleBetween(da, db) - std::numbers::pi / 2) < oneDegree)
            return refuse("Cannot patch this type of tee between these pipes.");
        ATTRIB_CONNECT *cut = nullptr, *gapEnd = nullptr;
        // The split leaves two ends, cut on this pipe and gapEnd on the new piece, a tee's length
        // apart. One run end of the tee is mated to the first and the other to the second.
        Global3DEntity* piece = splitAt(cut, gapEnd, &point, teeLength);
        if (piece == nullptr || cut == nullptr || gapEnd == nullptr)
            return refuse("Failed to insert tee into pipe");
        ATTRIB_CONNECT* mine = flipped ? run0 : run1;
        if (const char* refused = mateObject(tee, cut, false, mine))
            return refuse(refused);
        ATTRIB_CONNECT* otherRun = flipped ? run1 : run0;
        if (!piece->connectToObject(tee, otherRun, gapEnd))
            return std::string("Failed to insert tee into pipe");
        // The tee goes in against this pipe and the piece against the tee, so the tee has to be
        // placed before the piece.
        if (ThreeDEntity* group = activePipeworkGroup(this)) {
            tee->reparent(getHostNode(), group, this);
            piece->reparent(getHostNode(), group, tee);
        }
    } else {
        if (own != nullptr && own->isConnected()) {
            deletePatchedObject(tee);
            return std::string("Cannot patch a tee on a connected end of a pipe");
        }
        if (const char* refused = attachComponent(tee, own, true, nullptr))
            return refuse(refused);
        // An equal tee fits either way round: the user may take it by its run instead.
        threeDrawClass_c* window = hostWindow(getHostNode());
        if (std::fabs(d1 - d3) < 0.0001 && window != nullptr) {
            showStatusMessage("Is this the correct orientation?  Left click on the Tee to change, right click to "
                              "accept.");
            windowRepaint(window);
            if (windowPickObject(window, ArSTANDARD_COMPONENT) != nullptr) {
                // The choice comes from the build above. The pointer is cleared after the deletion
                // so that a failed rebuild is seen as null, and the third argument of
                // attachComponent changes from true to false to get the other orientation.
                const PatchChoice choice = rememberedPatchChoice("tee");
                deletePatchedObject(tee);
                tee = nullptr;
                notePatchState(this);
                if (!buildPipeworkComponent(getHostNode(), activePipeworkGroup(this), tee, choice.name,
                                            choice.standard) ||
                    tee == nullptr)
                    return "Failed to build standard object " + choice.name;
                notePatchState(this);
                if (const char* refused = attachComponent(tee, own, false, nullptr))
                    return refuse(refused);
            }
        }
    }
    out = tee;
    return std::nullopt;
}

namespace {

// A standard pipe of the window's choice from a to b on node, with the key
// string of the choice; null when the user chose none.
PipeObject* makeJoiningPipe(Global3DEntity* near, const Vector& a, const Vector& b, double radius)
{
    threeDrawClass_c* window = hostWindow(near->getHostNode());
    std::string text;
    double diameter = 2.0 * radius;
    if (!chooseStandardPipe(window, text, diameter) || text.empty())
        return nullptr;
    // The constructor takes a reference point, not a direction, so the perpendicular is added to
    // the start point.
    const Vector reference = a + perpendicularVector(unitVector(b - a));
    auto* pipe = new PipeObject(a, b, reference, radius, near->getHostNode(), "pipe", nullptr, text);
    near->getHostNode()->getObjectList().addTail(pipe);
    pipe->setKeyStringText(text.c_str());
    notePatchState(near);
    if (BubbleOverlayOffer offer = bubbleOverlayOffer())
        offer(pipe);
    return pipe;
}

}  // namespace

// Joins two elbows through their facing ends, own and theirs, judged by the axes of their far
// ends. Parallel axes: both elbows are turned to face each other and a pipe is put between them.
// Other axes: a short pipe is laid on the common perpendicular and each elbow is connected to it.
bool Global3DEntity::joinElbowToElbow(Global3DEntity* second, ATTRIB_CONNECT* theirs, ATTRIB_CONNECT* own)
{
    if (second == nullptr || theirs == nullptr || own == nullptr)
        return false;
    ATTRIB_CONNECT* oA = getOtherConnector(own, false);
    ATTRIB_CONNECT* oB = second->getOtherConnector(theirs, false);
    if (oA == nullptr || oB == nullptr)
        return false;
    const SPAtransf fromB = frameOf(second, this);
    Vector f, h, S, U;
    getConnectorPosition(f, oA);
    getConnectorDirection(S, oA);
    S = unitVector(S);
    second->getConnectorPosition(h, oB);
    second->getConnectorDirection(U, oB);
    const Vector hm = carried(h, fromB);
    U = unitVector(carried(h + U, fromB) - hm);
    h = hm;
    const double phi = angleBetween(S, U);
    ModelDocument* document = hostDocument(getHostNode());
    // These two read the connectors afresh at each call, in this object's frame. Values kept from
    // before a turn or a move would be out of date.
    auto positionOf = [&](Global3DEntity* o, ATTRIB_CONNECT* c) {
        Vector p;
        o->getConnectorPosition(p, c);
        return o == this ? p : carried(p, frameOf(o, this));
    };
    auto directionOf = [&](Global3DEntity* o, ATTRIB_CONNECT* c) {
        Vector p, d;
        o->getConnectorPosition(p, c);
        o->getConnectorDirection(d, c);
        if (o == this)
            return unitVector(d);
        const SPAtransf t = frameOf(o, this);
        return unitVector(carried(p + d, t) - carried(p, t));
    };

    // The limits are 171 and 9 degrees, so the far axes count as parallel within 9 degrees either
    // way. The target is the angle wanted between the facing ends, brought close to 180: 5 degrees
    // gives 175.
    if (phi > 2.9845130209103035 || phi < 0.15707963267948966) {
        const double target = phi > 2.9845130209103035 ? phi : std::numbers::pi - phi;
        const double dPlane = S * f;
        const Vector Xp = intersectLineWithPlane(S, positionOf(this, own), S, dPlane);
        const Vector Yp = intersectLineWithPlane(S, positionOf(second, theirs), S, dPlane);
        const Vector hp = intersectLineWithPlane(S, h, S, dPlane);
        // Both elbows' ends are projected along S into one plane, and the angles there say how far
        // each must turn to point at the other. They carry no sign, hence the four combinations
        // below.
        const double gA = angleBetween(hp - f, Xp - f);
        const double gB = angleBetween(f - hp, Yp - hp);
        const double pairs[4][2] = {{gA, gB}, {-gA, gB}, {gA, -gB}, {-gA, -gB}};
        bool accepted = false;
        double lastA = 0.0, lastB = 0.0;
        for (const auto& pair : pairs) {
            // Each attempt first takes back the one before it, so the turns do not add up; in the
            // first pass both are zero. With gA of 0.6, the second pass turns by -0.6 and then by
            // -0.6 again, ending at -0.6.
            rotateAboutConnector(-lastA, nullptr);
            second->rotateAboutConnector(-lastB, nullptr);
            rotateAboutConnector(pair[0], nullptr);
            notePatchState(this);
            second->rotateAboutConnector(pair[1], nullptr);
            notePatchState(this);
            lastA = pair[0];
            lastB = pair[1];
            if (std::fabs(angleBetween(directionOf(this, own), directionOf(second, theirs)) - target) < 0.05) {
                accepted = true;
                break;
            }
        }
        if (!accepted) {
            // No combination faced the ends to each other within 0.05 rad, so the last attempt is
            // undone and the elbows stand as they did at the start.
            rotateAboutConnector(-lastA, nullptr);
            second->rotateAboutConnector(-lastB, nullptr);
            notePatchState(this);
            return false;
        }
        ATTRIB_CONNECT* beyond = oA->getConnectedPartner();
        Global3DEntity* pipeBeyond = beyond ? ownerObjectOf(beyond) : nullptr;
        if (pipeBeyond == nullptr || pipeBeyond->getType() != ArPIPE)
            return true;
        // The pipe behind the first elbow moves its joined end so that the two
        // connectors line up across the gap.
        const double V = S * (positionOf(this, own) - positionOf(second, theirs));
        Vector end, direction;
        pipeBeyond->getConnectorPosition(end, beyond);
        pipeBeyond->getConnectorDirection(direction, beyond);
        // V is the offset between the facing ends measured along S, and the pipe's joined end
        // moves by it along its own direction; a negative V moves it back. The joining pipe is
        // made afterwards, from positions read again.
        pipeBeyond->moveConnectorTo(end + V * unitVector(direction), end);
        PipeObject* pipe = makeJoiningPipe(this, positionOf(this, own), positionOf(second, theirs), own->getRadius());
        if (pipe == nullptr)
            return false;
        linkConnectors(pipe, own, nullptr);
        second->linkConnectors(pipe, theirs, nullptr);
        if (ThreeDEntity* group = document ? document->getActiveGroup(1) : nullptr)
            pipe->reparent(getHostNode(), group, this);
        pipe->createTreeItem(getHostNode());
        return true;
    }

    // Axes skew or crossing: a short pipe on their common perpendicular, each elbow then joined to it.
    const Vector Q1 = intersectLines3D(h, h + U, f, f + S);
    // The order of the lines is swapped between the two calls to get the nearest point on each
    // axis. The pipe spans a tenth of their distance to either side of the middle: for points 1.0
    // apart it is 0.2 long.
    const Vector Q2 = intersectLines3D(f, f + S, h, h + U);
    const Vector M = (Q1 + Q2) / 2.0;
    const double L = vectorLength(Q2 - Q1);
    const Vector e = L > 0.0 ? unitVector(Q2 - Q1) : perpendicularVector(S);
    PipeObject* pipe = makeJoiningPipe(this, M + 0.1 * L * e, M - 0.1 * L * e, own->getRadius());
    if (pipe == nullptr)
        return false;
    pipe->setName("patched pipe");
    if (ThreeDEntity* group = document ? document->getActiveGroup(1) : nullptr)
        pipe->reparent(getHostNode(), group, this);
    pipe->createTreeItem(getHostNode());
    connectToObject(pipe, pipe->getConnector(0, 1), own);
    second->connectToObject(pipe, pipe->getConnector(0, 0), theirs);
    return true;
}
