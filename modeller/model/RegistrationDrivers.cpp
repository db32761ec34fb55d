// The drivers that compute and write the registration transforms of the
// model tree from targets: one viewpoint at a time against the survey and
// the bundle, the whole model (with and without a survey, with the bundle
// adjustment loop), pushing a node's transform into its children, and the
// conversions of points between a node's frame and the world.

#include "TreeRegistration.h"
#include "ModelDocument.h"

#include "core/Seam.h"
#include "ImageNode.h"
#include "ModelServices.h"
#include "ModelTrace.h"
#include "NodeTransforms.h"
#include "TreePrimitives.h"

#include "modeller/entities/EntityTransforms.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/registration/TargetRegistration.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MeasurementLog.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/AcisNode.h"

#include "core/KdTree.h"
#include "core/LUDecomposition.h"
#include "core/Matrix.h"
#include "core/PlaneLineGeometry.h"
#include "core/PrincipalAxes.h"

#include "kernel/SPAtransf.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>

TreeRegistrationHooks& treeRegistrationHooks()
{
    // A function-local static is built on first use, so the listing at the end of this file can
    // ask for its members during start-up, whatever the order of static construction. It is
    // returned by reference, so hooks set by one caller are seen by the others.
    static TreeRegistrationHooks hooks;
    return hooks;
}

namespace {

// These are the states registerModel may overwrite with 3 on a scan. A scan in another state, such
// as 0 or 4, keeps it even though its transform is reset.
bool changeableState(int state) { return state == -1 || state == 1 || state == 2 || state == 3 || state == 5; }

Vector toVector(const double v[3]) { return Vector(v[0], v[1], v[2]); }

void carryTarget(TargetPos& target, const SPAtransf& transform)
{
    // A position is moved and turned by the transform, while a vector is only turned. The normal
    // therefore has to go through SPAvector, or the translation would end up in the direction.
    const SPAposition p = SPAposition(target.position.x, target.position.y, target.position.z) * transform;
    target.position = FloatVector(Vector(p.x(), p.y(), p.z()));
    if (target.hasOrientation) {
        const SPAvector o = SPAvector(target.orientation.x, target.orientation.y, target.orientation.z) * transform;
        target.orientation = FloatVector(Vector(o.x(), o.y(), o.z()));
    }
}

void deleteAllObjects(RotVkNode* node)
{
    for (ThreeDEntity* object : listElements(node->getObjectList())) {
        // The object leaves the list before it is deleted, so the list does not hold a dangling
        // pointer in between.
        node->getObjectList().removeElement(object);
        delete object;
    }
    node->getTargets().clear();
}

// Silent registrations note their warnings instead of showing them.
void report(bool silent, RotVkNode* node, const char* shown, const char* noted)
{
    // A silent call with a null second text records nothing. Plain success uses this, so that only
    // real warnings reach the summary of registerModel.
    if (!silent)
        modelMessage(shown, 1);
    else if (noted != nullptr)
        suppressedRegistrationWarnings().emplace_back(node->getNameString(), noted);
}

// The viewpoints from child index 3 that are not registered, by the number
// of their targets found in the reference map, most first; the later of two
// equal ones first.
std::vector<RotVkNode*> orderByMatches(RotVkNode* world, const TargetMap& reference)
{
    std::vector<std::pair<int, RotVkNode*>> ranked;
    for (int i = 3; i < world->getChildCount(); ++i) {
        RotVkNode* viewpoint = world->getChildNode(i);
        if (viewpoint->getRegistrationState() == 2) continue;
        viewpoint->collectTargets();
        // Only names are compared here, not positions. A viewpoint without a match stays in the
        // result with 0 and is tried last.
        int matches = 0;
        for (const auto& entry : viewpoint->getTargets())
            if (reference.count(entry.first) != 0) ++matches;
        ranked.emplace_back(matches, viewpoint);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Among equals the later viewpoint goes first.
    for (std::size_t i = 0; i < ranked.size();) {
        // The stable sort keeps tree order among equals, so each run of equal counts is turned
        // round. With A=2, B=5, C=5 the sort gives B, C, A and the reversal of the run of fives
        // gives C, B, A.
        std::size_t j = i;
        while (j < ranked.size() && ranked[j].first == ranked[i].first) ++j;
        std::reverse(ranked.begin() + static_cast<std::ptrdiff_t>(i), ranked.begin() + static_cast<std::ptrdiff_t>(j));
        i = j;
    }
    std::vector<RotVkNode*> out;
    for (const auto& r : ranked) out.push_back(r.second);
    return out;
}

}  // namespace

// ---------------------------------------------------------------- transforms

void RotVkNode::setFullTransform(const Vector& r, const Vector& t)
{
    // The matrices are refreshed at once because propagate reads a node's pose from rotationMatrix
    // and translationMatrix, not from the two vectors set here.
    setTransform(r, t);
    refreshMatrices();
}

Vector& RotVkNode::localToWorld(Vector& out, double x, double y, double z, int toLevel, int flags) const
{
    // The combined transform comes in row-vector form, with the translation in elements 12 to 14.
    // Transposing moves it to 3, 7 and 11, as the products below expect. A pure shift by (5, 0, 0)
    // gives m[3] = 5, so (1, 2, 3) becomes (6, 2, 3).
    double rowForm[16], m[16];
    getCombinedTransform(rowForm, toLevel, (flags & 1) != 0, (flags & 2) != 0);
    transpose4(rowForm, m);
    const double w = m[12] * x + m[13] * y + m[14] * z + m[15];
    out = Vector(m[0] * x + m[1] * y + m[2] * z + m[3], m[4] * x + m[5] * y + m[6] * z + m[7],
                 m[8] * x + m[9] * y + m[10] * z + m[11]);
    // For a rigid transform w is 1 and the division changes nothing. A zero w leaves the point
    // undivided.
    if (w != 0.0) out = out / w;
    return out;
}

Vector& RotVkNode::worldToLocal(Vector& out, double x, double y, double z, int toLevel, int flags) const
{
    double rowForm[16], column[16], m[16];
    getCombinedTransform(rowForm, toLevel, (flags & 1) != 0, (flags & 2) != 0);
    transpose4(rowForm, column);
    // If the matrix cannot be inverted, the identity takes its place and the point comes back
    // unchanged. The caller gets no sign of this.
    if (minv(4, column, m) == nullptr) identityMatrix(m);
    const double w = m[12] * x + m[13] * y + m[14] * z + m[15];
    out = Vector(m[0] * x + m[1] * y + m[2] * z + m[3], m[4] * x + m[5] * y + m[6] * z + m[7],
                 m[8] * x + m[9] * y + m[10] * z + m[11]);
    if (w != 0.0) out = out / w;
    return out;
}

void RotVkNode::propagate(bool keep)
{
    Vector r, t;
    // The node's pose is multiplied into each child and then cleared, so the children stay where
    // they are in the world. With a node at (10, 0, 0) and a child at (1, 0, 0), the child ends at
    // (11, 0, 0) and the node at zero.
    rigidTransformFromMatrices(rotationMatrix, translationMatrix, r, t);
    double own[16];
    // With keep set, the children receive only the rotation. The translation is instead offered to
    // the document further down.
    transformFromRotvec(r, keep ? Vector() : t, own);
    RotVkNode* survey = level == 0 ? findSurveyViewpoint(this) : nullptr;
    for (int i = 0; i < getChildCount(); ++i) {
        RotVkNode* child = getChildNode(i);
        // When registerModel calls this, the pose was fitted onto the survey. The survey viewpoint
        // must then stay put, since moving it would shift the reference as well.
        if (!keep && child == survey) continue;
        Vector cr, ct;
        rigidTransformFromMatrices(child->rotationMatrix, child->translationMatrix, cr, ct);
        double c[16], composed[16];
        transformFromRotvec(cr, ct, c);
        // The node's own matrix stands on the left because the child's transform is applied to a
        // point first and the parent's after it.
        multiply4(own, c, composed);
        Vector nr, nt;
        rotvecFromTransform(composed, nr, nt);
        child->setFullTransform(nr, nt);
    }
    for (ThreeDEntity* object : listElements(objects)) object->rotateTranslate(r, Vector());
    // This has to come before the reset below, because it still reads the node's translation
    // matrix. A document that already has a system translation keeps it.
    if (keep && getDocument() != nullptr && !getDocument()->hasSystemTranslation()) {
        Vector adopted;
        getDocument()->getSystemTranslation(adopted,
                                            Vector(translationMatrix[12], translationMatrix[13], translationMatrix[14]));
    }
    // The node becomes the identity only after its pose has gone to the children. The lights are
    // updated last, as target grades depend on the final transforms.
    setFullTransform(Vector(), Vector());
    updateTrafficLightsOf();
}

// ---------------------------------------------------------------- one viewpoint

bool RotVkNode::reRegistration(TargetMap& survey, TargetMap& bundle, Vector& outR, Vector& outT,
                               RotVkNode* receiver, bool silent)
{
    // Without a receiver the node takes the pose itself. With one, the receiver gets the pose and
    // this node is reset.
    if (receiver == nullptr) receiver = this;
    rvkTrace("RotVkNode::reRegistration ", static_cast<const void*>(this), " being put into Viewpoint ",
             static_cast<const void*>(receiver));
    collectTargets();
    TargetMap own = targets;
    bool locked = false;
    RotVkNode* bundleNode = findBundleNode(this, &locked);
    // With neither survey nor bundle targets there is nothing to fit against. The node's own
    // targets are then put into the bundle node and read back as the reference, which is how the
    // first viewpoint of a model without a survey gets started. A locked bundle is not touched.
    if (bundleNode != nullptr && !locked && survey.empty() && bundle.empty()) {
        bundleNode->updateBundle(own);
        gatherPointTargets(bundleNode, bundle);
    }
    RegistrationResult engine, second;
    int m = 0;
    registerViewpointByTargets(engine, second, bundle, survey, &own, m, FloatVector(0, 0, 1), silent);
    const bool success = engine.status == 1;
    const char* name = getName();
    // Three matched points that are not in one line fix a rigid transform. Two leave the rotation
    // about their connecting line open, hence the warnings in the next branch.
    if (success && m >= 3) {
        report(silent, this,
               printfToBuffer("%d image targets match against survey.\nThese correspondences will be used to "
                              "register %s .",
                              m, name),
               nullptr);
        setRegistered(true);
    } else if (success) {
        // Shown and silent runs differ for a single match. With m = 1 the shown run warns and
        // still marks the node registered, while the silent run marks it unregistered and notes
        // nothing. With m = 2 both mark it registered.
        if (!silent) {
            modelMessage(printfToBuffer("%d image targets match against survey.\nWARNING: Registration is not fully "
                                        "constrained!\nThese correspondences will be used to register %s .",
                                        m, name),
                         1);
            setRegistered(true);
        } else if (m > 1) {
            suppressedRegistrationWarnings().emplace_back(
                getNameString(), printfToBuffer("%d image targets match against survey. WARNING: Registration is not "
                                                "fully constrained! These correspondences will be used to register "
                                                "%s .\n",
                                                m, name));
            setRegistered(true);
        } else {
            setRegistered(false);
        }
    } else if (m > 0) {
        const char* text = printfToBuffer("%d targets match with the survey but registration failed.\nCheck targets.", m);
        const std::string kept = text;
        report(silent, this, kept.c_str(), kept.c_str());
        setRegistered(false);
    } else {
        if (!silent)
            modelMessage(printfToBuffer("No targets match with the survey.\nThis cannot be used to register %s", name),
                         1);
        else
            suppressedRegistrationWarnings().emplace_back(
                getNameString(),
                printfToBuffer("No targets match with the survey. This cannot be used to register %s\n", name));
        setRegistered(false);
    }
    // This depends on the fit, not on the registered mark. A silent run with m = 1 therefore still
    // moves the receiver, although the node stays unregistered.
    if (success) {
        const Vector R = toVector(engine.rotation);
        const Vector T = toVector(engine.translation);
        receiver->setFullTransform(R, T);
        // If the receiver is an ancestor, leaving a pose here as well would apply two transforms
        // to the same points.
        if (receiver != this) setFullTransform(Vector(), Vector());
        outR = R;
        outT = T;
        transformChanged();
        // Grading has to precede addNewTargets. Once the node's own targets are in the bundle,
        // they would be compared with themselves and come out perfect.
        updateTargetStatus(survey, bundle, nullptr);
        addNewTargets(survey, bundle);
    } else {
        outR = Vector();
        outT = Vector();
    }
    transferTargetNormals(survey, receiver);
    // The result comes from updateRegistrationFromTargets and is false for a node that is not in
    // state 2. It does not simply say whether the fit succeeded.
    if (getRegistrationState() == 2) return updateRegistrationFromTargets();
    return false;
}

bool RotVkNode::reRegisterSilently(TargetMap& survey, TargetMap& bundle)
{
    // The pose is already stored in the node, so the two output vectors are dropped. Success is
    // read from the state, not from the return value of reRegistration.
    Vector r, t;
    reRegistration(survey, bundle, r, t, this, true);
    return getRegistrationState() == 2;
}

void RotVkNode::addNewTargets(const TargetMap& survey, TargetMap& bundle)
{
    RotVkNode* world = getWorldView();
    const SPAtransf toWorld = world != nullptr ? getRelativeTransform(this, world, nullptr, nullptr) : SPAtransf();
    collectTargets();
    for (const auto& [targetName, target] : targets) {
        // A name the survey knows is left out, because the surveyed position is the reference for
        // it.
        if (!target.isUsedForRegistration() || survey.count(targetName) != 0) continue;
        TargetPos moved(target);
        carryTarget(moved, toWorld);
        // emplace keeps an existing entry, so the first viewpoint to bring a target fixes its
        // position. If A adds T1 and B then sees T1 and T2, only T2 is new. Averaging the
        // sightings is left to computeBundleTargets.
        bundle.emplace(targetName, moved);
    }
}

double RotVkNode::computeBundleTargets(const TargetMap& survey, TargetMap& bundle)
{
    // A multimap keeps every sighting of a name, one for each registered viewpoint that sees it,
    // all in this node's frame. Entries of the bundle whose name is not sighted are left alone, so
    // callers wanting a fresh bundle clear it first.
    std::multimap<std::string, TargetPos> seen;
    for (int i = 3; i < getChildCount(); ++i) {
        RotVkNode* viewpoint = getChildNode(i);
        viewpoint->collectTargets();
        if (viewpoint->getRegistrationState() != 2 || viewpoint->targets.empty()) continue;
        const SPAtransf toWorld = getRelativeTransform(viewpoint, this, nullptr, nullptr);
        for (const auto& [targetName, target] : viewpoint->targets) {
            if (!target.isUsedForRegistration()) continue;
            TargetPos moved(target);
            carryTarget(moved, toWorld);
            seen.emplace(targetName, moved);
        }
    }
    // The surveyed position joins the average as one more sighting, with the same weight as a
    // viewpoint's. A survey target that no registered viewpoint sees is not added.
    for (const auto& [targetName, target] : survey)
        if (target.isUsedForRegistration() && seen.count(targetName) != 0) seen.emplace(targetName, target);
    double total = 0.0;
    for (auto it = seen.begin(); it != seen.end();) {
        auto range = seen.equal_range(it->first);
        Vector mean, orientation;
        int n = 0;
        for (auto e = range.first; e != range.second; ++e, ++n) {
            mean += Vector(e->second.position);
            orientation += Vector(e->second.orientation);
        }
        mean = mean / static_cast<double>(n);
        // The spread of a target is the root mean square distance from its mean, and the sum over
        // the targets is returned. Sightings at x = 0 and x = 0.02 have their mean at 0.01 and add
        // 0.01 to the total; a single sighting adds 0.
        double squares = 0.0;
        for (auto e = range.first; e != range.second; ++e)
            squares += vectorLengthSquared(Vector(e->second.position) - mean);
        total += std::sqrt(squares / n);
        normaliseInPlace(orientation);
        // The last argument is 1 for a target averaged from several sightings and 0 for one seen
        // once.
        TargetPos averaged(it->first, FloatVector(mean), FloatVector(orientation), n > 1 ? 1 : 0);
        averaged.hasOrientation = 1;
        averaged.usedForRegistration = 1;
        // Assignment of a target keeps the type byte of the old one: replace it.
        bundle.erase(it->first);
        bundle.emplace(averaged.name, averaged);
        // The end of the range is the first entry of the next name, so each name is averaged once.
        it = range.second;
    }
    return total;
}

void RotVkNode::transferTargetNormals(TargetMap& survey, RotVkNode* receiver)
{
    // The combined transform is read after reRegistration has stored the new pose, so the normals
    // are turned with that pose. Only the rotation elements are used below.
    double rowForm[16];
    getCombinedTransform(rowForm, 0, false, false);
    RotVkNode* world = getWorldView();
    SPAtransf intoReceiver;
    if (receiver != nullptr && world != nullptr)
        intoReceiver = getRelativeTransform(world, receiver, nullptr, nullptr);
    for (const auto& [targetName, target] : targets) {
        if (!target.isUsedForRegistration() || !target.hasOrientation) continue;
        auto it = survey.find(targetName);
        if (it == survey.end()) continue;
        const Vector o(target.orientation);
        // Row-vector form: the rotation is the upper-left block, applied on the right.
        const Vector w(o.x * rowForm[0] + o.y * rowForm[4] + o.z * rowForm[8],
                       o.x * rowForm[1] + o.y * rowForm[5] + o.z * rowForm[9],
                       o.x * rowForm[2] + o.y * rowForm[6] + o.z * rowForm[10]);
        it->second.orientation = FloatVector(w);
        it->second.hasOrientation = 1;
        auto* point = static_cast<ThreeDEntity*>(it->second.userData);
        // The entity behind a survey target is optional. Without one, or if it is not a point, the
        // survey entry still keeps its new normal and only the connector is left out.
        if (point == nullptr || !treePrimitiveSlots().isPoint(point)) continue;
        // The connector belongs to the point entity, so the world normal is turned into the
        // receiver's frame first. As a vector it is not shifted by the transform.
        const SPAvector local = SPAvector(w.x, w.y, w.z) * intoReceiver;
        Vector n(local.x(), local.y(), local.z());
        normaliseInPlace(n);
        // The status is brought up to date before it is asked for. A point with an open connection
        // gets no further connector, which matters because the same target passes here again in
        // each adjustment loop.
        point->updateOpenConnectionStatus();
        if (!point->hasOpenConnection()) {
            Vector centre;
            point->getCentre(centre, nullptr);
            treePrimitiveSlots().addTargetConnector(*point, centre, n, perpendicularVector(n), point->isEnabled(),
                                                    it->second.typeCode != 0);
        }
    }
}

// ---------------------------------------------------------------- the whole model

bool bundleConverged(std::deque<double>& history, double deviation)
{
    // The caller owns the history and passes the same one on every loop. Only the last five
    // deviations are kept, and with fewer than five the answer is false.
    history.push_back(deviation);
    while (history.size() > 5) history.pop_front();
    if (history.size() < 5) return false;
    Vector points[5];
    // The deviation is x and the loop index y, so the main axis of the five points is a fitted
    // line and x over y its change per loop. Deviations 0.5, 0.4, 0.3, 0.2, 0.1 give a slope of
    // 0.1 in size and the loop goes on; five equal values give 0 and it stops.
    for (int k = 0; k < 5; ++k) points[k] = Vector(history[static_cast<std::size_t>(k)], k, 0);
    PrincipalAxes axes(5, points);
    double covariance[9], vectors[9];
    axes.computeCovariance(covariance);
    axes.fromCovariance(covariance, vectors);
    const double ex = vectors[0], ey = vectors[1];
    // An axis purely along the deviation has no slope per loop. It counts as not converged, which
    // also avoids the division by zero.
    if (ey == 0.0) return false;
    // The fitted change per loop: a rising deviation does not pass.
    return std::fabs(ex / ey) < 0.00004;
}

void RotVkNode::registerAllViewpoints(TargetMap& survey, TargetMap& bundle, bool showProgress)
{
    if (showProgress) startProgress(getChildCount() - 2, "Register", false);
    // Viewpoints already in state 2 are not in this list. The order matters, because each success
    // adds targets to the bundle that later viewpoints can match.
    std::vector<RotVkNode*> pending = orderByMatches(this, survey);
    for (RotVkNode* viewpoint : pending) {
        if (showProgress) stepProgress();
        if (viewpoint->reRegisterSilently(survey, bundle)) viewpoint->addNewTargets(survey, bundle);
    }
    // With nothing left to register, the pass refines instead and fits each viewpoint again to the
    // current bundle. This is what later loops of bundleAdjust do once the whole model is
    // registered.
    if (pending.empty()) {
        for (int i = 3; i < getChildCount(); ++i) {
            if (showProgress) stepProgress();
            getChildNode(i)->reRegisterSilently(survey, bundle);
        }
    }
    if (showProgress) endProgress();
}

bool RotVkNode::bundleAdjust(TargetMap& survey, TargetMap& bundle, int loops)
{
    {
        // The numerics' questions are all answered yes, and the trees show no
        // progress of their own, while the loop runs on this thread; other
        // threads keep the program's hooks.
        const KdProgressSilenced quietTrees;
        const ThreadMatrixMessageHook answeredYes([](const char*, int) { return 1; });
        if (loops > 1) startProgress(loops, "Bundle Adjust", false);
        // computeBundleTargets replaces only the names it sights, so the map is emptied first, or
        // targets of earlier poses would remain.
        bundle.clear();
        double d = computeBundleTargets(survey, bundle);
        std::deque<double> history;
        for (int i = 0; i < loops; ++i) {
            if (loops > 1) {
                if (i == 1) appendMeasurementLog(printfToBuffer("Initial Deviation: %f", d));
                stepProgress();
            }
            // Each loop fits the poses to a fixed bundle and then averages a new bundle from the
            // new poses. The inner progress is shown only for a single pass, because with more
            // loops the loop count has its own.
            registerAllViewpoints(survey, bundle, loops == 1);
            bundle.clear();
            d = computeBundleTargets(survey, bundle);
            if (ModelDocument* document = getDocument()) document->noteHistoryState(0);
            // Since bundleConverged needs five values, at least five passes run before this can
            // stop the loop. A call with one loop never stops here.
            if (bundleConverged(history, d)) {
                appendMeasurementLog(printfToBuffer("Final Deviation: %f", d));
                appendMeasurementLog(printfToBuffer("Terminated after: %d loops", i));
                break;
            }
        }
        if (loops > 1) endProgress();
    }
    bool locked = false;
    RotVkNode* bundleNode = findBundleNode(this, &locked);
    // A locked bundle is the user's: the drivers leave it as it is.
    if (bundleNode != nullptr && !locked) {
        // An undo state is noted only if something was deleted, and before the node is filled
        // again from the final bundle.
        const bool had = bundleNode->getObjectList().count > 0;
        deleteAllObjects(bundleNode);
        if (had && getDocument() != nullptr) getDocument()->noteHistoryState(0);
        bundleNode->updateBundle(bundle);
    }
    return true;
}

bool registerWithoutSurvey(TargetMap& survey, TargetMap& bundle, RotVkNode* world)
{
    if (world == nullptr) return false;
    // Viewpoints are numbered from 1 and number j is child j + 2, so with 5 children there are
    // two, at child indices 3 and 4. Slot 0 of names stays unused, hence the extra element.
    const int count = world->getChildCount() - 3;
    std::vector<std::set<std::string>> names(static_cast<std::size_t>(std::max(count, 0)) + 1);
    for (int j = 1; j <= count; ++j) {
        RotVkNode* viewpoint = world->getChildNode(j + 2);
        viewpoint->collectTargets();
        for (const auto& [targetName, target] : viewpoint->getTargets())
            if (target.isUsedForRegistration()) names[static_cast<std::size_t>(j)].insert(targetName);
    }
    // An edge joins two viewpoints that share a target name. Each pair appears once in each
    // direction however many names it shares: if 1 and 2 share T1 and T2, the edges are (1, 2) and
    // (2, 1).
    std::vector<std::pair<int, int>> edges;
    std::set<std::pair<int, int>> known;
    for (int j = 1; j <= count; ++j)
        for (const std::string& n : names[static_cast<std::size_t>(j)])
            for (int k = 1; k <= count; ++k)
                if (k != j && names[static_cast<std::size_t>(k)].count(n) != 0 && known.insert({j, k}).second)
                    edges.emplace_back(j, k);
    // Without a shared target no viewpoint can be placed relative to another, so nothing is
    // changed.
    if (edges.empty()) return false;
    auto edgeCount = [&](int j) {
        return static_cast<int>(std::count_if(edges.begin(), edges.end(), [j](const auto& e) { return e.first == j; }));
    };
    int seed = 1, most = -1;
    for (int j = 1; j <= count; ++j) {
        const int c = edgeCount(j);
        if (c == 0) break;
        // The seed is the viewpoint with the most neighbours. The strict comparison keeps the
        // lower number among equals.
        if (c > most) {
            most = c;
            seed = j;
        }
    }
    // The bundle must be empty here. If the survey is empty too, reRegistration then starts the
    // reference from the seed's own targets.
    bundle.clear();
    RotVkNode* seedNode = world->getChildNode(seed + 2);
    seedNode->reRegisterSilently(survey, bundle);
    seedNode->addNewTargets(survey, bundle);
    // The seed's direct neighbours come first, as they share at least one target name with it.
    for (const auto& [from, to] : edges) {
        if (from != seed) continue;
        RotVkNode* viewpoint = world->getChildNode(to + 2);
        if (viewpoint->reRegisterSilently(survey, bundle)) viewpoint->addNewTargets(survey, bundle);
    }
    // Each round tries the viewpoints still unregistered against the grown bundle, so a chain of
    // viewpoints can be reached step by step. A round that registers none ends the search.
    for (;;) {
        int registered = 0;
        for (RotVkNode* viewpoint : orderByMatches(world, bundle)) {
            if (viewpoint->reRegisterSilently(survey, bundle)) {
                viewpoint->addNewTargets(survey, bundle);
                ++registered;
            }
        }
        if (registered == 0) break;
        // The new poses are evened out before the next round, so that errors do not pile up along
        // a chain.
        world->bundleAdjust(survey, bundle, 200);
    }
    bool locked = false;
    RotVkNode* bundleNode = findBundleNode(world, &locked);
    if (bundleNode != nullptr && !locked) deleteAllObjects(bundleNode);
    return false;
}

bool RotVkNode::registerModel(int type)
{
    // Type 0 registers, 1 registers and then adjusts, 2 only adjusts. Only the root of the tree
    // can do this.
    if (level != 0 || type < 0 || type > 2) return false;
    const bool doRegister = type == 0 || type == 1;
    const bool doAdjust = type == 1 || type == 2;
    TreeRegistrationHooks& hooks = treeRegistrationHooks();
    suppressedRegistrationWarnings().clear();
    if (modelMessage("       You are about to register the entire model\nThe transforms will be written back to the "
                     "source images.\n                Do you wish to continue?",
                     3) != 1)
        return false;
    // This first call asks whether the scan headers can be written and the one near the end writes
    // them. Without a hook they count as writable, but nothing is written.
    const bool writable = hooks.updateScanHeaders != nullptr ? hooks.updateScanHeaders(this, true, nullptr) : true;
    if (!writable &&
        modelMessage("Scans are read-only.  Registration data cannot be written.\nDo you wish to continue?", 3) != 1)
        return false;
    // Each step loads, unloads and moves scans and serves events: the model
    // is drawn once, when the registration is done.
    ModelDocument::RedrawHold batch(getDocument());
    TargetMap survey;
    gatherSurveyTargets(this, survey);
    const bool haveSurveyNodes = !findNodesOfItemKind(this, 140).empty();
    bool locked = false;
    RotVkNode* bundleNode = findBundleNode(this, &locked);
    bool writeHeaders = true;
    // An unlocked or absent bundle means a new start: poses are reset and the bundle is made anew.
    // A locked bundle is kept, and the model is moved as one rigid body onto the survey.
    if (bundleNode == nullptr || !locked) {
        // Without a survey viewpoint no bundle can be made: refuse before
        // any viewpoint is reset or the bundle deleted.
        if (findSurveyViewpoint(this) == nullptr) return false;
        for (int i = 3; i < getChildCount(); ++i) {
            RotVkNode* viewpoint = getChildNode(i);
            viewpoint->setFullTransform(Vector(), Vector());
            viewpoint->setRegistrationState(3);
            for (int j = 0; j < viewpoint->getChildCount(); ++j) {
                RotVkNode* scan = viewpoint->getChildNode(j);
                scan->setFullTransform(Vector(), Vector());
                if (changeableState(scan->getRegistrationState())) {
                    scan->setRegistrationState(3);
                    scan->refreshItemIcon();
                }
            }
            viewpoint->applyTrafficLight(true);
        }
        if (bundleNode != nullptr) {
            rvkDelete(bundleNode);
            bundleNode = nullptr;
        }
        if (!haveSurveyNodes && getDocument() != nullptr && !getDocument()->hasSystemTranslation()) {
            Vector adopted;
            getDocument()->getSystemTranslation(adopted, Vector());
        }
        bundleNode = createBundleNode(this);
        if (bundleNode == nullptr) return false;
        // Back-ups stay suspended until the end of this function. There is no return in between,
        // and one added there would leave them suspended.
        if (ModelDocument* document = getDocument()) document->suspendBackups(true);
        TargetMap bundle;
        if (doRegister) {
            if (haveSurveyNodes)
                bundleAdjust(survey, bundle, 1);
            else
                registerWithoutSurvey(survey, bundle, this);
        }
        if (doAdjust) bundleAdjust(survey, bundle, 200);
    } else {
        TargetMap bundle;
        gatherPointTargets(bundleNode, bundle);
        if (haveSurveyNodes) {
            // Only names found in both maps take part, so the size of either map is the number of
            // usable matches.
            TargetMap pairedSurvey, pairedBundle;
            for (const auto& [targetName, target] : survey)
                if (auto it = bundle.find(targetName); it != bundle.end()) {
                    pairedSurvey.emplace(targetName, target);
                    pairedBundle.emplace(targetName, it->second);
                }
            const int n = static_cast<int>(pairedSurvey.size());
            // The headers are written only if a new pose is found. With no or one match, or a
            // failed fit, the scans keep the data they have.
            writeHeaders = false;
            if (n <= 1)
                modelMessage(printfToBuffer("%d bundle targets match against survey.\nThis cannot be used to "
                                            "register the bundle to the survey.",
                                            n),
                             1);
            else if (n == 2)
                modelMessage(printfToBuffer("%d bundle targets match against survey.\nWARNING: Registration is not "
                                            "fully constrained!\nThese correspondences will be used to register the "
                                            "bundle to the survey.",
                                            n),
                             1);
            if (n >= 2) {
                RegistrationResult engine, second;
                int m = 0;
                registerViewpointByTargets(engine, second, pairedBundle, pairedSurvey, nullptr, m,
                                           FloatVector(0, 0, 1), true);
                if (engine.status == 1) {
                    const Vector R = toVector(engine.rotation);
                    const Vector T = toVector(engine.translation);
                    // The pose is put on the root only for propagate, which hands it to the
                    // children and clears the root again.
                    rigidTransformMatrices(R, T, rotationMatrix, translationMatrix);
                    std::cout << "poseR.sr: " << R << std::endl;
                    std::cout << "poseR.st: " << T << std::endl;
                    propagate(false);
                    // propagate moves the root's direct children apart from the survey viewpoint.
                    // The bundle node is given the same pose here.
                    bundleNode->setFullTransform(R, T);
                    rebuildBundle(true);
                    writeHeaders = true;
                } else {
                    modelMessage("Registration of bundle to survey failed.  The bundle targets do not match the "
                                 "survey.",
                                 1);
                }
            }
        }
        if (ModelDocument* document = getDocument()) document->suspendBackups(true);
    }
    updateTrafficLights();
    if (writable && writeHeaders && hooks.updateScanHeaders != nullptr)
        hooks.updateScanHeaders(this, false, "Updating Scan Headers");
    // The hold is released before the summary appears, so the model is drawn in its final state
    // behind the message.
    batch.release();
    if (!suppressedRegistrationWarnings().empty()) {
        std::string text = "The following warnings were suppressed during registration:";
        for (const auto& [node, message] : suppressedRegistrationWarnings()) {
            text += "\n" + node + " : " + message;
            // Some noted texts end in a line break. It is removed so that no blank line separates
            // the entries.
            if (!text.empty() && text.back() == '\n') text.pop_back();
        }
        if (text.size() > 999) {
            modelMessage("Warnings were suppressed during registration, too many to display here.  See log file for "
                         "details.",
                         7);
            runLog << text << std::endl;
        } else {
            modelMessage(text.c_str(), 7);
        }
    }
    // Resuming takes one back-up and tells how it went.
    if (ModelDocument* document = getDocument()) document->suspendBackups(false);
    return true;
}

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam("treeRegistrationHooks", [] { return treeRegistrationHooks().members(); });
}  // namespace
