// Elbows and bends between two pipe runs: the choice of a catalogue elbow
// or bend by the sweep angle of the corner and the size, the prompts for
// the sweep angle and a bend's radius, and the placing of the built
// component into the corner with the pipe ends moved onto its ends.
#include "PipeObject.h"
#include "PipeworkPatching.h"
#include "StandardComponent.h"

#include "modeller/components/Forge.h"
#include "modeller/entities/ModCntrlFunctions.h"
#include "modeller/entities/EntityHost.h"
#include "modeller/entities/EntityTransforms.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/solids/KernelCalls.h"

#include "core/MatrixStack.h"
#include "core/PlaneLineGeometry.h"
#include "core/PrincipalAxes.h"
#include "kernel/Construction.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <list>
#include <numbers>
#include <set>

namespace {

constexpr const char* sourcePath = "src\\Objects\\global3DEntity";
constexpr double degreesPerRadian = 57.29577951308232;
constexpr const char* returnBendMessage =
    "Return bends must be patched to one pipe and manipulated to fit the second pipe.  Then use patch pipework "
    "to connect.";

Vector toVector(const SPAposition& p) { return Vector(p.x(), p.y(), p.z()); }
SPAposition asPosition(const Vector& v) { return SPAposition(v.x, v.y, v.z); }
SPAvector asSpaVector(const Vector& v) { return SPAvector(v.x, v.y, v.z); }

// Points stand to the left of the transform, so in a product of transforms the left factor acts
// first.
Vector carried(const Vector& p, const SPAtransf& t) { return toVector(asPosition(p) * t); }

std::string formatted(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The rotation by the length of the rotation vector about its direction (the identity for zero).
SPAtransf rotationAbout(const Vector& v)
{
    const double angle = vectorLength(v);
    // Written as a negated test so that a length that is not a number also gives the identity.
    if (!(angle > 0.0))
        return SPAtransf();
    return rotate_transf(angle, asSpaVector(unitVector(v)));
}

// The caller passes its own __LINE__, so that the location handed to the solid call names the step
// and not this helper.
void transformComponent(Global3DEntity* component, const SPAtransf& t, int line)
{
    runSolidApi([&](outcome&) { component->transformBody(t, false); }, ApiLocation{sourcePath, line});
}

// The two run connectors of an object: a pipe's ends, a catalogue flange's
// and a catalogue valve's; none for other objects.
bool runConnectorsOf(Global3DEntity* o, ATTRIB_CONNECT*& a, ATTRIB_CONNECT*& b)
{
    // Both are cleared first, so an object of another type or code gives false instead of leaving
    // the caller's pointers unset.
    a = b = nullptr;
    if (o->getType() == ArPIPE) {
        a = o->getConnector(0, 0);
        b = o->getConnector(0, 1);
    } else if (o->getType() == ArSTANDARD_COMPONENT) {
        const int code = o->getObjectCode();
        if (code == 100) {
            a = o->getConnector(0, 0);
            b = o->getConnector(2, 0);
        } else if (code == 102) {
            a = o->getConnector(2, 0);
            b = o->getConnector(2, 1);
        }
    }
    return a != nullptr && b != nullptr;
}

// A missing key counts as 0, so it adds nothing to a sum of offsets.
double keyReal(Global3DEntity* o, const char* key)
{
    double value = 0.0;
    bool prefixed = false;
    return o->getKeyReal(key, value, prefixed) ? value : 0.0;
}

// The whole degrees (rounded) of the catalogue's angle values, and whether one of them was "VAR".
std::set<int> wholeAngles(const std::vector<std::string>& values, bool& variable)
{
    // The set sorts the angles and drops duplicates, for example "45" and "45.0". The variable
    // flag is only ever raised here, so the caller must start it at false.
    std::set<int> angles;
    for (const std::string& v : values) {
        std::cout << v << std::endl;
        if (v == "VAR") {
            variable = true;
            continue;
        }
        angles.insert(static_cast<int>(std::atof(v.c_str()) + 0.5));
    }
    return angles;
}

// From the object O behind a component's end along its run to the pipe
// there, adding up the offsets (the "bk" lengths and gasket gaps) on the
// way. Null when the run holds no pipe, or leads back to an object already
// passed.
PipeObject* walkToRunPipe(Global3DEntity* O, Global3DEntity* first, double& offset)
{
    // The length of O itself counts whatever its type, while catalogue components met later add
    // none. The offset is written even when the walk ends in null, and then holds just the part
    // summed so far.
    offset = keyReal(O, "bk");
    std::set<Global3DEntity*> visited{O};
    Global3DEntity* cur = O;
    ModelDocument* document = hostDocument(first->getHostNode());
    for (;;) {
        ATTRIB_CONNECT* c = cur->findConnectedConnector(0, nullptr);
        if (c == nullptr)
            return nullptr;
        std::string ct;
        bool prefixed = false;
        // A gasket gap is added only at a joint whose end type is 2.
        if (cur->getKeyString("ct", ct, prefixed) && c->getEndType(ct) == 2) {
            double g = cur->getGasketThickness();
            if (g < 0.0001 && first->getParentEntity() != nullptr)
                g = first->getParentEntity()->getGasketThickness();
            else if (document != nullptr && document->getActiveGroup(1) != nullptr)
                g = document->getActiveGroup(1)->getGasketThickness();
            offset += g;
        }
        ATTRIB_CONNECT* partner = c->getConnectedPartner();
        Global3DEntity* next = partner ? cur->ownerObjectOf(partner) : nullptr;
        // The insertion fails for an object already passed, which ends the walk on a closed loop
        // of parts.
        if (next == nullptr || !visited.insert(next).second)
            return nullptr;
        cur = next;
        if (cur->getType() == ArPIPE)
            return static_cast<PipeObject*>(cur);
        if (cur->getType() != ArSTANDARD_COMPONENT)
            offset += keyReal(cur, "bk");
    }
}

}  // namespace

// Works out the sweep angle of the corner, narrows the catalogue to the elbows and bends that suit
// it, lets the user choose, sets the engine's variables for the choice and builds the component.
// The result is empty on success and holds the message otherwise; out is null whenever a message
// is returned. Without both connectors and the other object there is no corner, and elbows and
// bends are offered with 90 degrees as the preset.
Global3DEntity::PatchResult Global3DEntity::buildElbowForAngle(RotVkNode* node, ThreeDEntity* parent,
                                                               std::pair<double, double> sizes, ATTRIB_CONNECT* own,
                                                               ATTRIB_CONNECT* theirs, Global3DEntity* other,
                                                               StandardComponent*& out)
{
    out = nullptr;
    const bool corner = own != nullptr && theirs != nullptr && other != nullptr;
    double degrees = 90.0;
    if (corner) {
        Vector a, b;
        getConnectorDirectionWorld(a, own);
        other->getConnectorDirectionWorld(b, theirs);
        // Opposite directions give a sweep of 0, perpendicular ones 90 degrees and equal ones 180,
        // which is the return bend refused next.
        const double sweep = std::numbers::pi - angleBetween(unitVector(a), unitVector(b));
        if (std::fabs(sweep - std::numbers::pi) < 0.001)
            return std::string(returnBendMessage);
        // Directions read back from the body carry rounding: a corner of 50
        // degrees must not come out a hair below it.
        degrees = std::round(sweep * degreesPerRadian * 1e9) / 1e9;
    }

    PatchDialogContext dialog = patchDialogContext(*this, connectorTypeTable, own);
    // A reference into the dialog context, so the entries added below reach the chooser along with
    // it.
    std::multimap<std::string, std::string>& constraints = dialog.constraints;

    std::vector<int> categories;
    if (corner) {
        ModelDocument* document = hostDocument(getHostNode());
        std::string size, elbowStandard, bendStandard;
        bool prefixed = false;
        getKeyString("sz", size, prefixed);
        if (document) {
            document->getModelStandard(ArELBOW, elbowStandard);
            document->getModelStandard(ArCATALOGUE_BEND, bendStandard);
        }
        bool variableElbow = false;
        const std::set<int> angles = wholeAngles(patchDimensionValues(elbowStandard, 101, "an", size), variableElbow);
        const bool bendsListed = !patchDimensionValues(bendStandard, 111, "an", size).empty();
        bool elbows = false, bends = false, variable = false;
        // The set is in ascending order, so the lowest angle less than 5 degrees away is taken:
        // with 45 and 90 listed, a corner of 47 gives 45, while one of exactly 50 gives none.
        for (int angle : angles)
            if (std::fabs(angle - degrees) < 5.0) {
                constraints.emplace("m_an", std::to_string(angle));
                elbows = true;
                break;
            }
        // A variable elbow is accepted near 45 or 90 degrees only, the two angles offered for
        // elbows further down.
        if (variableElbow && (std::fabs(45.0 - degrees) < 5.0 || std::fabs(90.0 - degrees) < 5.0))
            elbows = variable = true;
        if (bendsListed) {
            // Whole angles from 5 to 180 with a margin under 5 let nearly every corner through:
            // 0.5 passes because 5 - 0.5 = 4.5, and a sweep of exactly 0 does not.
            for (int whole = 5; whole <= 180 && !bends; ++whole)
                if (std::fabs(whole - degrees) < 5.0)
                    bends = variable = true;
        }
        if (elbows)
            categories.push_back(ArELBOW);
        if (bends)
            categories.push_back(ArCATALOGUE_BEND);
        // The constraints are a multimap, so a fixed angle and VAR can both stand under m_an as
        // alternatives.
        if (variable)
            constraints.emplace("m_an", "VAR");
        if (categories.empty())
            return std::string("No elbows available for this angle. Fitting cancelled.");
    } else {
        categories = {ArELBOW, ArCATALOGUE_BEND};
        degrees = 90.0;
    }

    std::cout << "Selecting component from " << (getName() ? getName() : "") << std::endl;
    std::string component, standard;
    if (!choosePipeworkComponent(categories, sizes, dialog, component, standard) || component.empty())
        return std::string("Operation Cancelled");
    // Remembered only once a component has been chosen, so a cancelled dialog leaves the last
    // choice as it was.
    rememberedPatchChoice("elbow") = {component, standard};

    Forge* engine = getForge();
    const int n = setPipeworkVariables(component, standard);
    if (n > 0 && engine != nullptr) {
        // The number of variables tells the two kinds apart: three means a bend, which takes whole
        // degrees, and otherwise the angles go in steps of 45.
        const bool bend = n == 3;
        const int step = bend ? 1 : 45;
        int lowest = bend ? 5 : 45, highest = bend ? 180 : 90;
        // With a corner the list holds a single entry, the sweep rounded to whole degrees, for
        // example 47 for 47.3.
        if (corner)
            lowest = highest = static_cast<int>(degrees + 0.5);
        int M = static_cast<int>(degrees);
        // The preset is snapped to the nearest step. For an elbow 47 leaves 2 and becomes 45,
        // while 88 leaves 43, more than 22.5, and becomes 88 - 43 + 45 = 90. An empty answer to
        // the prompt keeps this value.
        const int remainder = M % step;
        M = remainder > step / 2.0 ? M - remainder + step : M - remainder;
        std::list<std::string> items;
        for (int a = lowest; a <= highest; a += step)
            items.push_back(std::to_string(a));
        std::string chosen;
        auto choose = entityPrompts().choicePrompt;
        if (choose == nullptr ||
            choose(chosen, "Select sweep angle:", "Available Sweep Angles", items, 0, false) != 0) {
            // The variables were set before the prompt, so each cancelled prompt clears them, or
            // they would still be in the engine for the next component.
            engine->clearVariables();
            return std::string("Fitting cancelled.");
        }
        if (!chosen.empty())
            M = std::atoi(chosen.c_str());
        std::string text = component;
        if (bend) {
            const double D = own ? 2.0 * own->getRadius() : 0.0;
            float factor = 1.0f;
            auto askFactor = entityPrompts().bendRadiusPrompt;
            if (askFactor == nullptr || askFactor(factor) != 0) {
                engine->clearVariables();
                return std::string("Fitting cancelled");
            }
            // The bend radius is a multiple of the pipe diameter D, or is asked for with D as
            // preset when the factor is not positive. With D = 0.1 and a factor of 1.5, K is 0.15,
            // the inner radius 0.1 and the outer 0.2.
            double K = factor > 0.0f ? factor * D : D;
            if (!(factor > 0.0f) && !engine->promptVariable("br", K)) {
                engine->clearVariables();
                return std::string("Fitting cancelled");
            }
            engine->changeVariable("ri", formatted("%.4lf", K - D / 2.0));
            engine->changeVariable("ro", formatted("%.4lf", K + D / 2.0));
            text += "/" + formatted("%.4lf", K);
        }
        engine->changeVariable("m_an", formatted("%.4lf", M));
        text += "/" + std::to_string(M);
        // For a bend the name carries radius and angle after the component, for an elbow the angle
        // alone.
        engine->setVariable("cn", text);
    }
    const bool built = buildPipeworkComponent(node, parent, out, component, standard);
    if (engine)
        engine->clearVariables();
    if (!built || out == nullptr) {
        out = nullptr;
        return "Failed to build standard object from component file " + component;
    }
    return std::nullopt;
}

// Places a built elbow or bend into the corner of two runs, then trims the pipes to its ends and
// links them. The geometry is worked out in the first object's frame. With placeOnly the work
// stops once the component is placed, with no pipe changed and no history noted. An empty result
// means success. The refusals up to the first move leave the component where it was.
Global3DEntity::PatchResult Global3DEntity::fitBendBetween(Global3DEntity* second, Global3DEntity* component,
                                                           bool placeOnly)
{
    const std::string firstRefused = "No free connections on first pipe";
    const std::string secondRefused = "No free connections on second pipe";
    if (second == nullptr || component == nullptr)
        return firstRefused;
    updateOpenConnectionStatus();
    if (!hasOpenConnection())
        return firstRefused;
    second->updateOpenConnectionStatus();
    if (!second->hasOpenConnection())
        return secondRefused;

    ATTRIB_CONNECT *r1a, *r1b, *r2a, *r2b;
    if (!runConnectorsOf(this, r1a, r1b))
        return firstRefused;
    if (!runConnectorsOf(second, r2a, r2b))
        return secondRefused;
    const SPAtransf secondToFirst =
        getRelativeTransform(second->getHostNode(), getHostNode(), second->getParentEntity(), getParentEntity());
    const SPAtransf firstToSecond = secondToFirst.inverse();
    Vector P[4];
    getConnectorPosition(P[0], r1a);
    getConnectorPosition(P[1], r1b);
    second->getConnectorPosition(P[2], r2a);
    second->getConnectorPosition(P[3], r2b);
    P[2] = carried(P[2], secondToFirst);
    P[3] = carried(P[3], secondToFirst);

    // The plane the two runs share best, and the points on it.
    PrincipalAxes axes(4, P);
    double cov[9], vectors[9];
    axes.computeCovariance(cov);
    axes.fromCovariance(cov, vectors);
    // The third axis serves as the normal of the shared plane, and d puts that plane through the
    // centroid of the four ends.
    const Vector N = unitVector(Vector(vectors[6], vectors[7], vectors[8]));
    const double d = N * axes.centroid;
    Vector Q[4];
    // Each end is moved along N onto the plane: with N = (0, 0, 1) and d = 0.01, an end at height
    // 0.02 drops to 0.01.
    for (int i = 0; i < 4; ++i)
        Q[i] = P[i] + (d - N * P[i]) * N;

    // Parallel runs meet nowhere: that corner needs a return bend.
    const Vector run1 = unitVector(Q[0] - Q[1]), run2 = unitVector(Q[2] - Q[3]);
    // The absolute value catches runs pointing the same way and opposite ways. The test has to
    // come before the intersection below, which has no single point for parallel lines.
    if (std::fabs(run1 * run2) > 1.0 - 1e-9)
        return std::string(returnBendMessage);
    // The plane through Q[0] with normal m contains the first run's line and stands square on the
    // shared plane, so the second run's line crosses it at the corner X.
    const Vector m = unitVector(crossProduct(N, run1));
    const Vector X = intersectSegmentWithPlane(Q[2], Q[3], m, m * Q[0]);

    const int near1 = vectorLength(Q[0] - X) < vectorLength(Q[1] - X) ? 0 : 1;
    const int near2 = vectorLength(Q[2] - X) < vectorLength(Q[3] - X) ? 2 : 3;
    const int far2 = near2 == 2 ? 3 : 2;
    const Vector u1 = unitVector(X - Q[near1]);
    const Vector u2 = unitVector(X - Q[far2]);
    // Both u1 and u2 point towards the corner, so w points from the corner back between the two
    // runs, the way the component's ends must open.
    const Vector w = -unitVector(u1 + u2);

    ATTRIB_CONNECT* c0 = component->getConnectorBySubtype(0);
    ATTRIB_CONNECT* c1 = component->getConnectorBySubtype(1);
    if (c0 == nullptr || c1 == nullptr)
        return firstRefused;
    Vector E0, E1, D0, D1;
    component->getConnectorPosition(E0, c0);
    component->getConnectorPosition(E1, c1);
    component->getConnectorDirection(D0, c0);
    component->getConnectorDirection(D1, c1);
    D0 = unitVector(D0);
    D1 = unitVector(D1);
    // Rounding can push the product slightly beyond 1, where acos gives no number.
    const double cosine = std::clamp(D0 * D1, -1.0, 1.0);
    const double half = (std::numbers::pi - std::acos(cosine)) / 2.0;
    // Ends facing the same way (a return bend) have no corner to put anywhere.
    if (std::cos(half) < 1e-9 || vectorLength(crossProduct(D0, D1)) < 1e-9)
        return std::string(returnBendMessage);
    // K is the component's own corner, found by going back from E0 against its direction. For a
    // right angle with ends 0.1414 apart, half is 45 degrees and the distance 0.0707 / 0.7071 =
    // 0.1.
    const Vector K = E0 - (vectorLength(E0 - E1) / 2.0 / std::cos(half)) * D0;
    const Vector sE = unitVector(D0 + D1);
    const Vector nE = unitVector(crossProduct(D0, D1));

    ModelDocument* document = hostDocument(getHostNode());
    auto note = [&] {
        if (document)
            document->noteHistoryState(0);
    };
    const double xAxis[3] = {1, 0, 0}, zAxis[3] = {0, 0, 1};
    const double sv[3] = {sE.x, sE.y, sE.z}, nv[3] = {nE.x, nE.y, nE.z};
    double r1[3] = {0, 0, 0};
    // The first move brings the component into a standard pose: its corner at the origin, the
    // bisector of its ends along x and its normal along z. The shift by -K must come before the
    // rotation, which turns about the origin.
    r3solve(sv, xAxis, nv, zAxis, r1);
    transformComponent(component, translate_transf(asSpaVector(-K)) * rotationAbout(Vector(r1[0], r1[1], r1[2])),
                       __LINE__);
    if (!placeOnly)
        note();
    Vector r2;
    // The second move turns the standard pose so that x goes to w and z to N, and only then shifts
    // the corner to X.
    triadRotationVector(Vector(1, 0, 0), w, Vector(0, 0, 1), N, r2);
    transformComponent(component, rotationAbout(r2) * translate_transf(asSpaVector(X)), __LINE__);
    if (!placeOnly)
        note();
    component->refreshTransformCache();
    component->refreshTreeStatus();
    if (placeOnly) {
        refreshTreeStatus();
        return std::nullopt;
    }

    Vector F0, F1, G0, G1;
    // The ends are read again because the component has moved since E0 and E1 were taken.
    component->getConnectorPosition(F0, c0);
    component->getConnectorPosition(F1, c1);
    component->getConnectorDirection(G0, c0);
    component->getConnectorDirection(G1, c1);
    G0 = unitVector(G0);
    G1 = unitVector(G1);

    // v lies in the plane of the component, square to the line from the corner to F0. With X at
    // the origin, F0 on x and F1 on y, v is y: a run along x sums to 0 and one along y to a larger
    // value. The run with the smaller sum therefore meets c0.
    Vector v = crossProduct(crossProduct(F0 - X, F1 - X), F0 - X);
    normaliseInPlace(v);
    const double s1 = std::fabs((P[0] - X) * v) + std::fabs((P[1] - X) * v);
    const double s2 = std::fabs((P[2] - X) * v) + std::fabs((P[3] - X) * v);
    // What the joining loop needs for one of the two runs. The refusal points to a string local to
    // this method, so a Run must not outlive the call.
    struct Run {
        Global3DEntity* object;
        ATTRIB_CONNECT* end;  // the component's end this run meets
        Vector F, G;          // that end in the first object's frame
        int nearIndex;
        PipeObject* pipe = nullptr;
        double offset = 0.0;
        const std::string* refusal;
    };
    Run runs[2] = {{this, s1 < s2 ? c0 : c1, s1 < s2 ? F0 : F1, s1 < s2 ? G0 : G1, near1, nullptr, 0.0, &firstRefused},
                   {second, s1 < s2 ? c1 : c0, s1 < s2 ? F1 : F0, s1 < s2 ? G1 : G0, near2, nullptr, 0.0,
                    &secondRefused}};

    for (Run& run : runs) {
        if (run.object->getType() == ArPIPE) {
            run.pipe = static_cast<PipeObject*>(run.object);
            // The near end first moves onto the shared plane.
            const SPAtransf toPipe = run.object == this ? SPAtransf() : firstToSecond;
            // Both points are carried into the pipe's own frame first, since the Q and P values
            // are in the first object's frame.
            run.pipe->extendToPoint(carried(Q[run.nearIndex], toPipe), carried(P[run.nearIndex], toPipe));
        } else {
            // Behind a flange or valve the pipe to trim lies further along, and offset collects
            // the length that has to stay free for the parts in between.
            run.pipe = walkToRunPipe(run.object, this, run.offset);
        }
    }

    // The run of c0 is joined first.
    for (int i = 0; i < 2; ++i) {
        Run& run = runs[s1 < s2 ? i : 1 - i];
        // A run that leads to no pipe is neither trimmed nor linked, and the other run is still
        // handled.
        if (run.pipe == nullptr)
            continue;
        const SPAtransf toPipe = getRelativeTransform(getHostNode(), run.pipe->getHostNode(), getParentEntity(),
                                                      run.pipe->getParentEntity());
        const Vector F = carried(run.F, toPipe);
        // The direction is carried as the difference of two points, which cancels the translation
        // in toPipe.
        const Vector G = unitVector(carried(run.F + run.G, toPipe) - F);
        // A pipe met along the run is joined at its other end: the end that
        // faces the component moves, not whichever end happens to be free.
        ATTRIB_CONNECT* moved = run.pipe->trimToPlane(G, F * G + run.offset, run.object == run.pipe);
        ATTRIB_CONNECT* connector = run.object == run.pipe ? moved : run.object->findFreeConnectorOfType(2);
        // The component links to the trimmed end of a pipe met directly, or else to a free
        // connector of the flange or valve. A refusal at this point does not undo the placing or
        // the trims already made.
        if (connector == nullptr || !run.object->linkConnectors(component, connector, run.end))
            return *run.refusal;
    }

    // The component was placed in the first object's frame, so with a parent it is finally carried
    // by the inverse of the parent's transform. The runs were trimmed and linked before this,
    // while both sides still shared that frame.
    if (ThreeDEntity* parent = getParentEntity()) {
        transformComponent(component, ThreeDEntity::getTransfToWorld(parent, getHostNode(), true).inverse(),
                           __LINE__);
        note();
    }
    refreshTreeStatus();
    return std::nullopt;
}
