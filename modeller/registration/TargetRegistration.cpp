/*
 * Turns same-named target pairs into a rigid transform from scan coordinates to the reference
 * frame. Both entry points clear the engine's outcome, collect pairs of pointers into the caller's
 * tables and hand them to one shared routine, which adds auxiliary pairs when there are only one
 * or two, fits, and fills the engine record if the fit is accepted. The viewpoint route first
 * sifts out pairs whose distances contradict the others, so the shared routine counts only what is
 * left. The tables must stay unchanged during a call, since the pairs refer to their entries.
 */
#include "TargetRegistration.h"

#include "TargetFit.h"

#include <Eigen/Geometry>

#include "core/MatrixStack.h"
#include "core/PlaneLineGeometry.h"
#include "modeller/shell/MessageBox.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>

namespace {

constexpr int consistencyPairLimit = 20;
constexpr int wideToleranceKind = 126;

Eigen::Vector3d toEigen(const FloatVector& v) { return {v.x, v.y, v.z}; }

double distance(const TargetPos& a, const TargetPos& b) { return (toEigen(a.position) - toEigen(b.position)).norm(); }

// One entry of the fit's pair list, kept in name order. The auxiliary pairs
// go by "false1" (with its partner "false2") and "false3" ("false4"); they
// are coupled here rather than by the sort, so a real target of a similar
// name cannot take an auxiliary target as its partner.
struct FitPair {
    std::string name;
    Eigen::Vector3d reference;
    Eigen::Vector3d scan;
};

void reportDistances(const RegistrationResult& engine, const std::vector<const TargetPos*>& targets)
{
    // The inner loop starts at i, so each target is also listed against itself at distance 0:
    // three targets give six lines. Names too long for the buffer are cut off by snprintf.
    for (size_t i = 0; i < targets.size(); ++i) {
        for (size_t j = i; j < targets.size(); ++j) {
            char line[1024];
            std::snprintf(line, sizeof line, "%s --- %s %f", targets[i]->name.c_str(), targets[j]->name.c_str(),
                          distance(*targets[i], *targets[j]));
            engine.reportLine(line);
        }
    }
}

// The steps shared by both entry points once the pairs are known.
void registerPairs(RegistrationResult& engine, RegistrationResult& second, const std::vector<TargetPairing>& pairs,
                   int& pairCount, const FloatVector& scanUp)
{
    // Kept apart until the routine ends, so that second is overwritten on each way out and its
    // status 1 tells of auxiliary pairs even when the fit is refused.
    RegistrationResult secondResult;
    pairCount = static_cast<int>(pairs.size());

    std::vector<FitPair> list;
    list.reserve(pairs.size() + 2);
    for (const TargetPairing& p : pairs)
        list.push_back({p.name, toEigen(p.reference->position), toEigen(p.scan->position)});

    if (pairs.size() == 2) {
        secondResult.status = 1;
        // One step up from the first target on both sides fixes the turn about the line through
        // the two real targets. scanUp has to be of unit length: the reference side steps by
        // exactly 1 and the fit has no scale to absorb a difference.
        list.push_back({"false1", list[0].reference + Eigen::Vector3d(0.0, 0.0, 1.0), list[0].scan + toEigen(scanUp)});
    } else if (pairs.size() == 1) {
        secondResult.status = 1;
        const TargetPos& ref = *pairs[0].reference;
        const TargetPos& scan = *pairs[0].scan;
        const Eigen::Vector3d r = toEigen(ref.position);
        Eigen::Vector3d u(0.0, 0.0, 1.0);
        Eigen::Vector3d v;
        if (ref.hasOrientation) {
            pairCount = 2;
            const Eigen::Vector3d nr = toEigen(ref.orientation);
            v = nr;
            // For a unit normal this is the part of the up direction square to it: normal (1,0,0)
            // gives (0,-1,0) and then (0,0,1). A vertical normal gives zero, which leaves the
            // reference points on one line, and the fit then answers -1.
            u = nr.cross(u).cross(nr);
        } else {
            // With no reference normal a horizontal axis stands in, so the heading found is a
            // convention and not a measurement. A target at x = 5, y = 2 gets the y axis.
            v = r.x() > r.y() ? Eigen::Vector3d(0.0, 1.0, 0.0) : Eigen::Vector3d(1.0, 0.0, 0.0);
        }
        // Saved before v is overwritten with the scan target's normal; the false3 pair needs both.
        const Eigen::Vector3d referenceV = v;
        const Eigen::Vector3d s = toEigen(scan.position);
        if (scan.hasOrientation)
            v = toEigen(scan.orientation);
        else
            pairCount = 0;
        list.push_back({"false1", r + u, s + u});
        list.push_back({"false3", r + referenceV, s + v});
    }

    // Reached with no pairs at all, or with a single pair whose scan target has no normal. Nothing
    // is fitted and the engine stays as cleared; in the single-pair case second still carries
    // status 1.
    if (pairCount == 0) {
        second = secondResult;
        return;
    }

    if (engine.report) {
        std::vector<const TargetPos*> referenceTargets;
        std::vector<const TargetPos*> scanTargets;
        for (const TargetPairing& p : pairs) {
            referenceTargets.push_back(p.reference);
            scanTargets.push_back(p.scan);
        }
        engine.reportLine("Registering Image");
        engine.reportLine("Survey");
        reportDistances(engine, referenceTargets);
        engine.reportLine("Scan");
        reportDistances(engine, scanTargets);
        engine.reportLine("\n");
    }

    // The order decides which three pairs form the triangle below. Auxiliary names sort among the
    // real ones, and pairs of equal name keep the order they were collected in.
    std::stable_sort(list.begin(), list.end(), [](const FitPair& a, const FitPair& b) { return a.name < b.name; });
    std::vector<TargetPair> points;
    points.reserve(list.size());
    for (const FitPair& p : list)
        points.push_back({p.reference, p.scan});

    // The triangle of the first three pairs adds its two sides and its
    // normal as direction pairs.
    std::vector<TargetPair> directions;
    if (points.size() >= 3) {
        // The same construction runs on both sides, so direction i of the reference matches
        // direction i of the scan. The normal gives the fit a third axis, which three centred
        // points, lying in one plane, cannot supply.
        const auto triangle = [&](auto side) {
            const Eigen::Vector3d a = points[0].*side;
            const Eigen::Vector3d ab = points[1].*side - a;
            const Eigen::Vector3d ac = points[2].*side - a;
            return std::array<Eigen::Vector3d, 3>{ab.normalized(), ac.normalized(), ab.cross(ac).normalized()};
        };
        const auto reference = triangle(&TargetPair::reference);
        const auto scan = triangle(&TargetPair::scan);
        for (int i = 0; i < 3; ++i)
            directions.push_back({reference[i], scan[i]});
    }

    Eigen::Matrix3d R;
    Eigen::Vector3d t;
    const double fit = fitRigidTransformToTargets(points, directions, R, t);
    // The fit's own test lets a mean of exactly 0.04 through; this one refuses it. On refusal the
    // engine keeps its cleared state.
    if (isAcceptedTargetFit(fit)) {
        double rowMajor[9];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                rowMajor[i * 3 + j] = R(i, j);
        mat2rotvec(rowMajor, engine.rotation);
        for (int i = 0; i < 3; ++i)
            engine.translation[i] = t(i);
        // The matrix is built from the stored rotation vector and translation, so all three
        // describe the same motion.
        transformFromRotvec(Vector(engine.rotation[0], engine.rotation[1], engine.rotation[2]),
                            Vector(engine.translation[0], engine.translation[1], engine.translation[2]),
                            engine.matrix);
        engine.status = 1;
    }
    second = secondResult;
}

const TargetPos* findFlagged(const TargetTable& table, const std::string& name)
{
    const auto it = table.find(name);
    if (it == table.end() || !it->second.isUsedForRegistration())
        return nullptr;
    return &it->second;
}

}  // namespace

bool isAcceptedTargetFit(double fitResult) { return fitResult >= 0.0 && fitResult < targetFitResidualLimit; }

void registerImageByTargets(RegistrationResult& engine, RegistrationResult& second, const TargetTable& reference,
                            const TargetTable& scan, int& pairCount, const FloatVector& scanUp)
{
    engine.clearOutcome();
    std::vector<TargetPairing> pairs;
    for (const auto& [key, scanTarget] : scan) {
        // Only the scan target's flag counts here; reference targets pair whatever their flag. A
        // name that occurs twice in the reference gives two pairs, and both are counted.
        if (!scanTarget.isUsedForRegistration())
            continue;
        for (const auto& [referenceKey, referenceTarget] : reference)
            if (referenceTarget.name == scanTarget.name)
                pairs.push_back({scanTarget.name, &referenceTarget, &scanTarget});
    }
    registerPairs(engine, second, pairs, pairCount, scanUp);
}

// One agreeing partner is enough to clear a pair. If A-B measures 5.00 against 5.03 while C is off
// by a metre from both, only C is named. With just two pairs that disagree, neither can be
// preferred and both are named.
std::vector<std::string> inconsistentTargetNames(const std::vector<TargetPairing>& pairs)
{
    std::vector<std::string> names;
    const size_t n = pairs.size();
    if (n >= consistencyPairLimit)
        return names;
    std::vector<char> compared(n, 0);
    std::vector<char> consistent(n, 0);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            if (pairs[i].name == pairs[j].name)
                continue;
            compared[i] = compared[j] = 1;
            const double d1 = distance(*pairs[i].scan, *pairs[j].scan);
            const double d2 = distance(*pairs[i].reference, *pairs[j].reference);
            const bool wide = pairs[i].scan->getKind() == wideToleranceKind ||
                              pairs[j].scan->getKind() == wideToleranceKind ||
                              pairs[i].reference->getKind() == wideToleranceKind ||
                              pairs[j].reference->getKind() == wideToleranceKind;
            if (std::fabs(d1 - d2) < (wide ? 1.0 : 0.1))
                consistent[i] = consistent[j] = 1;
        }
    }
    std::set<std::string> seen;
    for (size_t i = 0; i < n; ++i)
        if (compared[i] && !consistent[i] && seen.insert(pairs[i].name).second)
            names.push_back(pairs[i].name);
    return names;
}

void registerViewpointByTargets(RegistrationResult& engine, RegistrationResult& second, const TargetTable& scanMap,
                                const TargetTable& firstReference, const TargetTable* scanTargets, int& pairCount,
                                const FloatVector& scanUp, bool quiet)
{
    engine.clearOutcome();
    std::vector<TargetPairing> pairs;
    if (scanTargets) {
        for (const auto& [key, scanTarget] : *scanTargets) {
            if (!scanTarget.isUsedForRegistration())
                continue;
            // An unflagged entry counts as absent, so the look-up falls through to scanMap even
            // when firstReference holds the name. Pairing goes by map key here, not by the name
            // field.
            const TargetPos* reference = findFlagged(firstReference, key);
            if (!reference)
                reference = findFlagged(scanMap, key);
            if (reference)
                pairs.push_back({key, reference, &scanTarget});
        }
    } else {
        for (const auto& [key, scanTarget] : scanMap) {
            const auto it = firstReference.find(key);
            if (it != firstReference.end())
                pairs.push_back({key, &it->second, &scanTarget});
        }
    }

    const std::vector<std::string> inconsistent = inconsistentTargetNames(pairs);
    if (!inconsistent.empty()) {
        if (!quiet) {
            std::string list;
            for (const std::string& name : inconsistent)
                list += " " + name;
            const std::string question = "The following targets in the scan are inconsistently named:" + list +
                                         ".\nDo you wish to continue adding the Viewpoint with them removed?";
            if (showMessage(question.c_str(), 2) != 1) {
                // The count still includes the inconsistent pairs and may exceed 2 although
                // nothing was registered, so it means something only together with the engine's
                // status.
                pairCount = static_cast<int>(pairs.size());
                second = RegistrationResult();
                return;
            }
        }
        // This can empty the list, for instance when the only two pairs contradict each other; the
        // shared routine then reports a pair count of 0.
        std::erase_if(pairs, [&](const TargetPairing& p) {
            return std::find(inconsistent.begin(), inconsistent.end(), p.name) != inconsistent.end();
        });
    }
    registerPairs(engine, second, pairs, pairCount, scanUp);
}
