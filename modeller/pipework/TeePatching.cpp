// Catalogue tees in fitted pipework (into a pipe, on its end, between a run
// pipe and a branch pipe, a tee's branch onto a pipe) and the joins of a
// run after a component was placed: moving the other object onto the
// component, and the turn of an eccentric reducer between two pipes.
#include "PipeObject.h"
#include "PipeworkPatching.h"
#include "StandardComponent.h"

#include "modeller/components/Forge.h"
#include "modeller/dialogs/EntityPromptBoxes.h"
#include "modeller/entities/EntityHost.h"
#include "modeller/entities/EntityTransforms.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "core/PlaneLineGeometry.h"

#include <cmath>
#include <cstdio>
#include <list>
#include <numbers>
#include <set>

namespace {

constexpr const char* incompatible = "Cannot connect these objects - incompatible connectors";
constexpr double degreesPerRadian = 57.29577951308232;
constexpr double fiveDegrees = 0.08726646259971647;
constexpr double oneDegree = 0.017453292519943295;

Vector carried(const Vector& p, const SPAtransf& t)
{
    const SPAposition q = SPAposition(p.x, p.y, p.z) * t;
    return Vector(q.x(), q.y(), q.z());
}

// Coordinates of b's frame carried into a's.
SPAtransf frameOf(const Global3DEntity* b, const Global3DEntity* a)
{
    return getRelativeTransform(b->getHostNode(), a->getHostNode(), b->getParentEntity(), a->getParentEntity());
}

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
    double g = o->getGasketThickness();
    if (g < 0.0001) {
        if (ThreeDEntity* parent = o->getParentEntity())
            return parent->getGasketThickness();
        threeDrawClass_c* window = hostWindow(o->getHostNode());
        if (ThreeDEntity* group = window ? window->getActiveGroup(1) : nullptr)
            return group->getGasketThickness();
    }
    return g;
}

// The tee of the choice built on the object's node; a message when it is not.
Global3DEntity::PatchResult chooseAndBuildTee(Global3DEntity* self, std::pair<double, double> sizes,
                                              const std::multimap<std::string, std::string>& extra, double angle,
                                              bool askAngle, StandardComponent*& tee)
{
    tee = nullptr;
    AttributeMap properties;
    std::string name, description;
    self->getProperties(properties, name, description);
    std::multimap<std::string, std::string> constraints(properties.begin(), properties.end());
    constraints.insert(extra.begin(), extra.end());
    std::string component, standard;
    if (!choosePatchComponent({ArTEE}, sizes, constraints, component, standard) || component.empty())
        return std::nullopt;
    lastTeeChoice() = {component, standard};
    Forge* engine = getForge();
    if (engine == nullptr)
        return std::string("The component engine is not available: no catalogue component can be built");
    if (askAngle && setPatchVariables(component, standard) > 0) {
        const int A = static_cast<int>(angle * degreesPerRadian + 0.5);
        std::string chosen;
        if (genericChoicePromptBox(chosen, "Select tee angle:", "Available Tee Angles", {std::to_string(A)}, 0,
                                   false) != 0) {
            engine->clearVariables();
            return std::string("Fitting cancelled.");
        }
        double value = std::atof(chosen.c_str());
        if (chosen.empty()) {
            const int remainder = A % 5;
            value = remainder > 2.5 ? A - remainder + 5 : A - remainder;
        }
        char text[64];
        std::snprintf(text, sizeof text, "%.4lf", value);
        engine->changeVariable("m_an", text);
    }
    const bool built = buildPatchComponent(self->getHostNode(), nullptr, tee, component, standard);
    engine->clearVariables();
    if (!built || tee == nullptr) {
        tee = nullptr;
        return "Failed to build standard object " + component;
    }
    return std::nullopt;
}

}  // namespace

std::multimap<std::string, std::string> teeAngleConstraints(Global3DEntity* run, double angle)
{
    std::multimap<std::string, std::string> constraints;
    if (getForge() == nullptr)
        return constraints;
    std::string size, standard;
    bool prefixed = false;
    run->getKeyString("sz", size, prefixed);
    if (threeDrawClass_c* window = hostWindow(run->getHostNode()))
        window->getModelStandard(ArTEE, standard);
    bool variable = false;
    std::set<int> angles;
    for (const std::string& v : patchDimensionValues(standard, 104, "m_an", size)) {
        if (v == "VAR")
            variable = true;
        else
            angles.insert(static_cast<int>(std::atof(v.c_str()) + 0.5));
    }
    const double A = std::round(angle * degreesPerRadian * 1e9) / 1e9;
    for (int N : angles)
        if (std::fabs(A - N) < 5.0) {
            constraints.emplace("m_an", std::to_string(N));
            break;
        }
    if (variable) {
        for (int whole = 45; whole <= 90; ++whole)
            if (std::fabs(whole - A) < 5.0) {
                if (constraints.find("m_an") == constraints.end())
                    constraints.emplace("m_an", "VAR");
                break;
            }
    } else {
        constraints.emplace("not_m_an", "VAR");
    }
    return constraints;
}

void Global3DEntity::closeGapToComponent(Global3DEntity* component)
{
    if (component == nullptr)
        return;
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
    if (c2 != nullptr && vectorLength(pk - p2) < d) {
        used = c2;
        d = vectorLength(pk - p2);
    }
    if (!component->isPointAwayFromConnector(carried(pk, toMine.inverse()), used))
        d = -d;
    std::string ct;
    bool prefixed = false;
    if (component->getKeyString("ct", ct, prefixed)) {
        const int endType = used->getEndType(ct);
        if (endType == 2)
            d += gasketGap(this);
        else if (endType == 3)
            d += getGasketThickness();
    }
    if (getType() == ArPIPE)
        snapEndToObject(component);
    else
        slideConnectedObjects(d, false, nullptr);
}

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
    const double dPlane = dq * q;
    const Vector sp = intersectLineWithPlane(unitVector(ds), s, dq, dPlane);
    const Vector pp = intersectLineWithPlane(unitVector(dp), p, dq, dPlane);
    const double beta = angleBetween(sp - pp, sp - q);
    const Vector turn = unitVector(crossProduct(sp - q, sp - pp));
    return vectorLength(turn - dq) < 1.0 ? -beta : beta;
}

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
    if (theta > std::numbers::pi / 2) {
        theta = std::numbers::pi - theta;
        flipped = true;
    }
    const std::multimap<std::string, std::string> constraints = teeAngleConstraints(this, theta);
    const double degrees = theta * degreesPerRadian;

    if (degrees > 85.0 && degrees < 95.0) {
        const Vector X = intersectLines3D(bs, be, rs, re);
        const double length = vectorLength(re - rs);
        if (vectorLength(X - rs) > length || vectorLength(X - re) > length)
            return std::string("The first pipe must cross the second pipe's centreline");
        if (getParentEntity() == branch->getParentEntity())
            return std::string("Pipes must be in different pipe runs");
        const std::pair<double, double> sizes = getMatingSizes(branch, own);
        const std::map<std::string, std::string> single(constraints.begin(), constraints.end());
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
        if (PatchResult refused = chooseAndBuildTee(this, sizes, constraints, theta, false, tee))
            return refused;
        if (tee == nullptr)
            return std::nullopt;
        threeDrawClass_c* window = hostWindow(getHostNode());
        if (ThreeDEntity* group = window ? window->getActiveGroup(1) : nullptr)
            tee->reparent(getHostNode(), group, nullptr);
        notePatchState(this);
        if (const char* refused = mateObject(tee, own, false, nullptr)) {
            std::string message = refused;
            deletePatchedObject(tee);
            notePatchState(this);
            return message;
        }
        tee->rotateAboutConnector(0.0, nullptr);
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
    if (pipe && !freeEnd)
        sizes.second = 0.0;
    else if (computed)
        sizes.second = -1.0;

    std::multimap<std::string, std::string> extra;
    if (constraints)
        extra.insert(constraints->begin(), constraints->end());
    StandardComponent* tee = nullptr;
    if (PatchResult refused = chooseAndBuildTee(this, sizes, extra, angle, true, tee))
        return refused;
    if (tee == nullptr)
        return std::nullopt;
    notePatchState(this);
    threeDrawClass_c* window = hostWindow(getHostNode());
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
    const double teeLength = vectorLength(a - b);

    bool into = false;
    if (pipe && freeEnd) {
        double size = 0.0;
        const double pipeSize = keyReal(this, "sz", found);
        size = found ? pipeSize : 0.0;
        Vector picked;
        if (own)
            getConnectorPosition(picked, own);
        into = (d1 == d3 || std::fabs(size - d3) > 1e-9) && own != nullptr &&
               vectorLength(point - picked) >= teeLength;
    } else if (pipe) {
        into = true;
    }

    if (into) {
        Vector da, db;
        tee->getConnectorDirection(da, run0);
        tee->getConnectorDirection(db, run1);
        if (std::fabs(angleBetween(da, db) - std::numbers::pi / 2) < oneDegree)
            return refuse("Cannot patch this type of tee between these pipes.");
        ATTRIB_CONNECT *cut = nullptr, *gapEnd = nullptr;
        Global3DEntity* piece = splitAt(cut, gapEnd, &point, teeLength);
        if (piece == nullptr || cut == nullptr || gapEnd == nullptr)
            return refuse("Failed to insert tee into pipe");
        ATTRIB_CONNECT* mine = flipped ? run0 : run1;
        if (const char* refused = mateObject(tee, cut, false, mine))
            return refuse(refused);
        ATTRIB_CONNECT* otherRun = flipped ? run1 : run0;
        if (!piece->connectToObject(tee, otherRun, gapEnd))
            return std::string("Failed to insert tee into pipe");
        if (ThreeDEntity* group = window ? window->getActiveGroup(1) : nullptr) {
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
    }
    out = tee;
    return std::nullopt;
}
