// The elbow patched between two pipes traced in a bubble view: every
// catalogue elbow the standards tables offer for the pair is placed for
// trial and scored by how far the two traced points lie from its end
// planes; the best is patched between the pipes. And the connector refresh
// of a catalogue component whose body was rebuilt.
#include "ElbowTracing.h"

#include "ComponentPatching.h"
#include "PipeObject.h"
#include "StandardComponent.h"

#include "modeller/entities/EntityHost.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/ENTITY_LIST.h"

#include <iostream>
#include <numbers>

namespace {

// Score of a candidate that was never fitted. It has to stay at or above the 100000 cut-off in
// bestTracedElbow, otherwise an elbow that could not be placed could be chosen.
constexpr float unusable = 100001.0f;

const char* const noElbowMessage =
    "Failed to get any possible elbows to patch in here.\n"
    "Check that the correct standard is selected for elbows in the 3D Options window.";

// An elbow without a second run to fit into is mated at the first pipe's connector.
std::string mateAtFirstPipe(Global3DEntity* first, Global3DEntity*, ATTRIB_CONNECT* own, StandardComponent* elbow,
                            bool)
{
    if (first == nullptr || elbow == nullptr)
        return "No free connector on this object";
    // mateObject answers null on success, which becomes the empty string that callers read as no
    // refusal.
    const char* refused = first->mateObject(elbow, own, false, nullptr);
    return refused ? refused : "";
}

// The trial and the final placement: the elbow put into the corner of the
// two runs, as bend patching puts it.
std::string fitIntoCorner(Global3DEntity* first, Global3DEntity* second, ATTRIB_CONNECT* own, StandardComponent* elbow,
                          bool placeOnly)
{
    // A missing first pipe or elbow ends in the helper's refusal message, so only a missing second
    // pipe leads to a real mating there. placeOnly has no effect on that path.
    if (first == nullptr || second == nullptr || elbow == nullptr) return mateAtFirstPipe(first, second, own, elbow, placeOnly);
    const Global3DEntity::PatchResult refused = first->fitBendBetween(second, elbow, placeOnly);
    return refused ? *refused : std::string();
}

}  // namespace

// Hands out a reference to one function-local pointer, so assigning through it changes the fit for
// later patches. patchTracedElbow copies the pointer before its trials, so the trials and the
// final placement use the same fit, and it turns a null pointer into the refusal "No bend fit".
TracedElbowFit& tracedElbowFit()
{
    static TracedElbowFit fit = &fitIntoCorner;
    return fit;
}

float tracedElbowScore(Global3DEntity* candidate, const Vector& firstPoint, const Vector& lastPoint)
{
    if (candidate == nullptr)
        return unusable;
    return static_cast<float>(candidate->measureBetweenEndPlanes(firstPoint, lastPoint));
}

// Replaces the best only on a strictly lower score, so list order breaks ties. With scores 100001,
// 12.5, 12.5 and reached false, true, true, index 0 is skipped, index 1 becomes best and index 2
// does not replace it, so 1 is returned.
int bestTracedElbow(const std::vector<float>& scores, const std::vector<bool>& reached)
{
    int best = -1;
    for (std::size_t i = 0; i < scores.size() && i < reached.size(); ++i) {
        // The negated comparison also drops a NaN score, which a plain test for 100000 or more
        // would let through.
        if (!reached[i] || !(scores[i] < 100000.0f))
            continue;
        if (best < 0 || scores[i] < scores[static_cast<std::size_t>(best)])
            best = static_cast<int>(i);
    }
    return best;
}

// Works in two passes: the candidates are built, fitted with placeOnly, scored and deleted one by
// one, then the winner is built anew and fitted for good. The returned string is empty only when
// out holds the elbow; the other returns leave out null and carry a message.
std::string Global3DEntity::patchTracedElbow(Global3DEntity* second, ATTRIB_CONNECT* own,
                                             ATTRIB_CONNECT* secondConnector, StandardComponent*& out,
                                             const Vector& firstPoint, const Vector& lastPoint)
{
    out = nullptr;
    if (second == nullptr || own == nullptr || secondConnector == nullptr)
        return "No free connector on this object";
    ModelDocument* document = hostDocument(hostNode);
    const PatchSizes sizes = getMatingSizes(second, own);
    // The sweep is the supplement of the angle between the connectors: an angle of pi/3 gives
    // 2pi/3, a right angle gives pi/2. The constraint made from it is set before the catalogue is
    // asked for candidates.
    const double sweep = std::numbers::pi - angleBetweenConnectors(own, second, secondConnector);
    setPatchConstraints(own, {{"m_an", patchAngleFilter(sweep)}});

    std::string standard;
    std::vector<std::string> candidates;
    // The list callback is optional; without it the candidates stay empty and the user is asked
    // below.
    if (auto list = patchCatalogue().list)
        candidates = list(ArELBOW, sizes, standard);
    PatchChoice& remembered = rememberedPatchChoice("tracedElbow");
    if (candidates.empty()) {
        // Nothing listed: the user's own pick is the one candidate.
        const std::string picked = choosePatchComponent(ArELBOW, sizes, standard, "tracedElbow");
        if (picked.empty())
            return noElbowMessage;
        candidates.push_back(picked);
    }
    remembered.name = candidates.front();
    remembered.standard = standard;

    const TracedElbowFit fit = tracedElbowFit();
    std::vector<float> scores(candidates.size(), unusable);
    std::vector<bool> reached(candidates.size(), false);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::string& name = candidates[i];
        remembered.name = name;
        StandardComponent* trial = buildPatchComponent(name, standard, false);
        if (trial == nullptr) {
            showStatusMessage(("Failed to build standard object from forge: " + name).c_str());
            continue;
        }
        bool prefixed = false;
        int angle = 0;
        double ff = 0.0;
        // A trial counts only if it has a mating connector, carries an "an" key of at most 90, and
        // has either no "ff" key or one that is not positive.
        const bool usable = findMatingConnector(trial, false) != nullptr && trial->getKeyInt("an", angle, prefixed) &&
                            angle <= 90 && !(trial->getKeyReal("ff", ff, prefixed) && ff > 0.0);
        if (usable) {
            // Marked before the fit is tried. If the fit refuses, the score keeps its unusable
            // value and the cut-off in bestTracedElbow drops the candidate.
            reached[i] = true;
            const std::string refused = fit ? fit(this, second, own, trial, true) : std::string("No bend fit");
            createTreeItem(hostNode);
            if (refused.empty())
                scores[i] = tracedElbowScore(trial, firstPoint, lastPoint);
        }
        // Runs for unusable trials too, so that no trial object is left in the model when the next
        // one is built.
        deletePatchedObject(trial);
        closeHistoryStep(document, 0);
    }

    const int best = bestTracedElbow(scores, reached);
    if (best < 0)
        return noElbowMessage;
    const std::string& name = candidates[static_cast<std::size_t>(best)];
    // The trial loop left the last candidate's name here, so the winner's name is put back before
    // it is built again.
    remembered.name = name;
    StandardComponent* elbow = buildPatchComponent(name, standard, false);
    if (elbow == nullptr)
        return "Failed to build standard object from forge: " + name;
    if (findMatingConnector(elbow, false) == nullptr) {
        deletePatchedObject(elbow);
        closeHistoryStep(document, 0);
        showStatusMessage("Cannot connect these objects - incompatible connectors");
        return "Cannot connect these objects - incompatible connectors";
    }
    noteHistoryStep(document);
    // Elbows with other object codes skip the fit and are handed back as built.
    const int code = elbow->getObjectCode();
    if (code == 101 || code == 111) {
        const std::string refused = fit ? fit(this, second, own, elbow, false) : std::string("No bend fit");
        createTreeItem(hostNode);
        if (!refused.empty()) {
            deletePatchedObject(elbow);
            closeHistoryStep(document, 0);
            return refused;
        }
    }
    out = elbow;
    return {};
}

int Global3DEntity::refreshConnectorsFrom(const ENTITY_LIST& connections)
{
    if (body == nullptr)
        return 0;
    int moved = 0;
    for (ATTRIB_CONNECT* connector : connectorList()) {
        int type = -1, subtype = -1;
        connector->getTypeAndId(type, subtype);
        const ATTRIB_CONNECT* fresh = nullptr;
        for (int j = 0; j < connections.count() && fresh == nullptr; ++j) {
            const auto* candidate = dynamic_cast<const ATTRIB_CONNECT*>(connections[j]);
            if (candidate && connectorTypeOf(candidate) == type && connectorSubtypeOf(candidate) == subtype)
                fresh = candidate;
        }
        // Connectors without a counterpart of the same type and subtype, or already at its
        // position, keep their place and their connection and are not counted.
        if (fresh == nullptr || same_point(connector->getPosition(), fresh->getPosition()))
            continue;
        runSolidApi(
            [&](outcome&) {
                api_connection_set_position(connector, fresh->getPosition());
                api_connection_set_direction(connector, fresh->getDirection());
                api_connection_set_up_direction(connector, fresh->getUpDirection());
            },
            ApiLocation{"src\\Objects\\standardComponent", __LINE__});
        ++moved;
        // Fetched before disconnectConnector, because the link is the only way from here to the
        // neighbour.
        ATTRIB_CONNECT* partner = connector->getConnectedPartner();
        if (partner == nullptr)
            continue;
        Global3DEntity* neighbour = ownerObjectOf(partner);
        disconnectConnector(connector);
        // Stays false when the partner has no owner object, so that case also ends in the plain
        // reconnection below.
        bool joined = false;
        if (neighbour != nullptr) {
            // A pipe follows the component; another component is joined where it stands.
            joined = neighbour->getType() != ArSTANDARD_COMPONENT
                         ? joinPatchedObjects(neighbour, partner, this, connector)
                         : joinPatchedObjects(this, connector, neighbour, partner);
        }
        // A join the neighbour refuses must not lose the connection.
        if (!joined)
            connectConnectors(connector, partner);
    }
    return moved;
}
