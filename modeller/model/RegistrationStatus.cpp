// The registration status of targets: each target of a node is rated by how
// well its distances to the other matched targets agree with the reference
// targets (pattern status) and by how far it lies from its reference
// position (position status); -1 not rated, 0 within the registration
// threshold, 1 within twice the threshold, 2 beyond.

#include "TreeRegistration.h"
#include "ModelDocument.h"

#include "ImageNode.h"
#include "NodeTransforms.h"

#include "modeller/shell/BrowserServices.h"
#include "modeller/shell/EntityRowOps.h"

#include "core/LUDecomposition.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Used for a node without a document, which otherwise supplies the threshold.
constexpr double defaultThreshold = 0.01;

int grade(double value, double limit)
{
    // The limits belong to the worse grade: with a limit of 0.01, a value of 0.009 gives 0, 0.01
    // gives 1 and 0.02 gives 2. A NaN fails both comparisons and gets 2.
    if (value < limit) return 0;
    if (value < 2 * limit) return 1;
    return 2;
}

// The browser's rows show the new grades.
void updateBrowser(const ModelDocument* document)
{
    repaintListView(document != nullptr ? document->getBrowserList() : nullptr);
}

}  // namespace

bool distancePatternResiduals(const std::vector<std::string>& names, const std::vector<Vector>& positionsA,
                              const std::vector<Vector>& positionsB, ResidualMap& out)
{
    // The shortest list decides, so surplus entries of the others are ignored.
    const std::size_t n = std::min({names.size(), positionsA.size(), positionsB.size()});
    std::vector<double> dA, dB;
    try {
        dA.resize(n * n);
        dB.resize(n * n);
    } catch (const std::bad_alloc&) {
        // The two tables grow with the square of the number of targets. If they do not fit in
        // memory, out is left untouched.
        return false;
    }
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            // Distances within a set do not change under a rigid motion, so the two sets can be
            // compared before any registration is known.
            dA[i * n + j] = vectorLength(positionsA[j] - positionsA[i]);
            dB[i * n + j] = vectorLength(positionsB[j] - positionsB[i]);
        }
    // A single target has no distance to compare. The result is then empty, yet the call still
    // returns true.
    if (n > 1) {
        for (std::size_t i = 0; i < n; ++i) {
            double sum = 0.0;
            // The term for j == i is 0, hence the division by n - 1. With A at x = 0, 1, 2 and B
            // at 0, 1, 2.3 the means are 0.15, 0.15 and 0.3, so the displaced target stands out.
            for (std::size_t j = 0; j < n; ++j) sum += std::fabs(dB[i * n + j] - dA[i * n + j]);
            out.emplace(sum / static_cast<double>(n - 1), names[i]);
        }
    }
    return true;
}

ScanForTargets::ScanForTargets(RotVkNode* n, bool load) : node(n)
{
    TreeRegistrationHooks& hooks = treeRegistrationHooks();
    if (node == nullptr) return;
    // loaded is set only when this object did the loading, so a scan that was already in memory is
    // not unloaded by the destructor. The targets are refreshed afterwards, because that needs the
    // loaded scan.
    if (load && !node->hasLoadedScan() && hooks.loadScanQuietly != nullptr) loaded = hooks.loadScanQuietly(node);
    if (hooks.refreshTargets != nullptr && node->hasLoadedScan()) hooks.refreshTargets(node);
}

ScanForTargets::~ScanForTargets()
{
    TreeRegistrationHooks& hooks = treeRegistrationHooks();
    if (loaded && hooks.unloadScan != nullptr) hooks.unloadScan(node);
}

bool RotVkNode::updateTargetStatus(const TargetMap& first, const TargetMap& second, ResidualMap* residuals)
{
    // Grades mean something only in the registration task. In other tasks they are all set to not
    // rated, and residuals is left as it is.
    if (browserCurrentTask() != "Registration") {
        for (auto& entry : targets) {
            entry.second.registrationStatus1 = -1;
            entry.second.registrationStatus2 = -1;
        }
        return true;
    }
    bool angular = false;
    const double tol = getDocument() != nullptr ? getDocument()->getRegistrationThreshold(angular) : defaultThreshold;
    // The angular limit is the angle that tol covers at a distance of 10, which is where
    // positionGrade switches over. With tol = 0.01, an offset of 0.015 at distance 20 is an angle
    // of about 0.00075 against 0.001 and gets 0, while as a plain distance it would get 1.
    const double angularTol = std::fabs(std::atan(0.1 * tol));

    double rowForm[16], column[16], M[16];
    // The reference targets are in world coordinates and the node's own in its local frame. The
    // inverse brings the references into the node; if there is none, they are used as they are.
    getCombinedTransform(rowForm, 0, false, false);
    transpose4(rowForm, column);
    if (minv(4, column, M) == nullptr) identityMatrix(M);
    auto intoNode = [&M](const FloatVector& r) {
        return Vector(M[0] * r.x + M[1] * r.y + M[2] * r.z + M[3], M[4] * r.x + M[5] * r.y + M[6] * r.z + M[7],
                      M[8] * r.x + M[9] * r.y + M[10] * r.z + M[11]);
    };

    std::vector<std::string> names;
    std::vector<Vector> reference, own;
    std::map<std::string, Vector> referenceTable;
    for (auto& [targetName, target] : targets) {
        if (!target.isUsedForRegistration()) {
            target.registrationStatus1 = -1;
            target.registrationStatus2 = -1;
            continue;
        }
        for (const TargetMap* map : {&first, &second}) {
            auto it = map->find(targetName);
            if (it == map->end() || !it->second.isUsedForRegistration()) continue;
            const Vector r = intoNode(it->second.position);
            names.push_back(targetName);
            reference.push_back(r);
            own.emplace_back(target.position);
            // emplace keeps the first entry, so for a name in both maps the position grade uses
            // the one from first.
            referenceTable.emplace(targetName, r);
        }
    }
    ResidualMap temporary;
    ResidualMap& pattern = residuals != nullptr ? *residuals : temporary;
    // The residuals of this call are kept apart, because the caller's map may already hold entries
    // of other nodes. Only the new ones are graded below.
    ResidualMap computed;
    distancePatternResiduals(names, own, reference, computed);
    pattern.insert(computed.begin(), computed.end());

    auto positionGrade = [&](const TargetPos& t, const Vector& q, bool rated) {
        const Vector p(t.position);
        double c = 0.0, f = tol;
        if (angular && vectorLength(p) > 10.0) {
            c = std::fabs(std::atan(vectorLength(p - q) / vectorLength(p)));
            f = angularTol;
        } else {
            c = vectorLength(p - q);
        }
        return rated ? grade(c, f) : -1;
    };

    bool met = false;
    for (const auto& [e, targetName] : computed) {
        auto it = targets.find(targetName);
        if (it == targets.end()) continue;
        met = true;
        TargetPos& t = it->second;
        // A match in first is always rated. One found only in second needs a nonzero type code, as
        // computeBundleTargets gives to targets with several sightings, or registeringWithTargets.
        bool rated = first.count(targetName) != 0;
        if (!rated) {
            auto s = second.find(targetName);
            rated = s != second.end() && (s->second.typeCode != 0 || registeringWithTargets());
        }
        if (t.getKind() == 126)
            t.registrationStatus1 = -1;
        else
            t.registrationStatus1 = rated ? grade(e, tol) : -1;
        // A target closer than 0.001 to the node's origin is not graded by position and keeps its
        // former status.
        if (vectorLength(Vector(t.position)) >= 0.001) {
            if (auto q = referenceTable.find(targetName); q != referenceTable.end())
                t.registrationStatus2 = positionGrade(t, q->second, rated);
        }
    }
    // With a single match there is no distance pattern, but its offset can still be graded. Used
    // targets without a reference are set to not rated.
    if (computed.empty()) {
        for (auto& [targetName, t] : targets) {
            if (!t.isUsedForRegistration() || vectorLength(Vector(t.position)) < 0.001) continue;
            auto q = referenceTable.find(targetName);
            t.registrationStatus2 = q == referenceTable.end() ? -1 : positionGrade(t, q->second, true);
        }
    }
    if (met && browserItem != nullptr) updateBrowser(getDocument());
    return true;
}

void RotVkNode::collectSurveyAndBundleTargets(TargetMap& survey, TargetMap& bundle)
{
    gatherSurveyTargets(this, survey);
    gatherBundleTargets(this, bundle);
}

void RotVkNode::refreshTargetStatus(ResidualMap* residuals)
{
    TargetMap survey, bundle;
    gatherSurveyTargets(this, survey);
    const std::vector<RotVkNode*> surveyNodes = findNodesOfItemKind(this, 140);
    // The survey node is graded against the bundle and the bundle against the survey. Compared
    // with its own points, either would show no deviation at all.
    const bool isSurveyNode = std::find(surveyNodes.begin(), surveyNodes.end(), this) != surveyNodes.end();
    RotVkNode* bundleNode = findBundleNode(this);
    if (bundleNode != nullptr) gatherPointTargets(bundleNode, bundle);
    if (this == bundleNode)
        updateTargetStatus(survey, TargetMap(), residuals);
    else if (isSurveyNode)
        updateTargetStatus(bundle, TargetMap(), residuals);
    else
        updateTargetStatus(survey, bundle, residuals);
}

void RotVkNode::updateTrafficLightsOf()
{
    if (level == 0) {
        // A progress display already running belongs to the caller, so only one started here is
        // ended here.
        const bool begun = !isProgressRunning();
        if (begun) {
            startProgress(getChildCount(), "Updating Traffic Lights", false);
            stepProgress();
        }
        for (int i = 0; i < getChildCount(); ++i) {
            stepProgress();
            getChildNode(i)->refreshTargetStatus(nullptr);
        }
        if (begun) endProgress();
        return;
    }
    for (int i = 0; i < getChildCount(); ++i) getChildNode(i)->refreshTargetStatus(nullptr);
    if (level == 1) refreshTargetStatus(nullptr);
}

bool RotVkNode::updateTrafficLights()
{
    TargetMap survey, bundle;
    // Both maps are gathered once for the whole pass, while refreshTargetStatus gathers them again
    // for each node.
    collectSurveyAndBundleTargets(survey, bundle);
    const std::vector<RotVkNode*> surveyNodes = findNodesOfItemKind(this, 140);
    const std::vector<RotVkNode*> unlocked = findNodesOfItemKind(this, 141);
    RotVkNode* unlockedBundle = unlocked.empty() ? nullptr : unlocked.front();
    const bool begun = !isProgressRunning();
    if (begun) startProgress(getChildCount(), "Updating Traffic Lights", false);
    for (int i = 0; i < getChildCount(); ++i) {
        stepProgress();
        RotVkNode* viewpoint = getChildNode(i);
        for (int j = 0; j < viewpoint->getChildCount(); ++j) {
            RotVkNode* child = viewpoint->getChildNode(j);
            if (child->getLevel() == 2) {
                const bool isSurvey = std::find(surveyNodes.begin(), surveyNodes.end(), child) != surveyNodes.end();
                const bool isBundle = child == unlockedBundle;
                // The scan is loaded for one child and released when the iteration ends, so this
                // pass holds at most one scan it loaded itself. Survey and bundle nodes are
                // excluded from loading.
                ScanForTargets scan(child, !isSurvey && !isBundle);
                if (isSurvey)
                    child->updateTargetStatus(bundle, TargetMap(), nullptr);
                else if (isBundle)
                    child->updateTargetStatus(survey, TargetMap(), nullptr);
                else
                    child->updateTargetStatus(survey, bundle, nullptr);
            }
            viewpoint->updateTargetStatus(survey, bundle, nullptr);
        }
    }
    if (begun) endProgress();
    updateBrowser(getDocument());
    return true;
}
