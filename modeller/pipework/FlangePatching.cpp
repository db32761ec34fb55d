// Flanges, valve runs and actuators patched onto pipework: a flange (or a
// flange pair) on a pipe end or set into a pipe, a valve or spacer alone or
// between two flanges, the component that completes a flange joint, and the
// actuator of the components browser's connector menu.
#include "ComponentPatching.h"

#include "PipeObject.h"
#include "StandardComponent.h"

#include "modeller/entities/EntityHost.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/ATTRIB_CONNECT.h"

#include <initializer_list>

namespace {

// The flange's length along its axis: "bk", else "rf"; false without either.
bool flangeLength(Global3DEntity& flange, double& length)
{
    // "rf" is read only when "bk" is missing, because the or stops at the first key found.
    bool prefixed = false;
    length = 0.0;
    return flange.getKeyReal("bk", length, prefixed) || flange.getKeyReal("rf", length, prefixed);
}

// A failed patch: the pending step closed, every object it made deleted, the message handed back.
std::string failPatch(ModelDocument* document, int dropStates, std::initializer_list<Global3DEntity*> made,
                      std::string message)
{
    // The message arrives by value, so a refusal text has already been copied when the objects are
    // deleted. The step is closed first, then the objects go in the order in which the caller
    // lists them.
    closeHistoryStep(document, dropStates);
    for (Global3DEntity* object : made)
        deletePatchedObject(object);
    return message;
}

std::string buildFailure(const std::string& name) { return "Failed to build standard object " + name; }

}  // namespace

// The positions matter: connectorMenuAction takes entry 0 as breaking the connection and entry 1
// as adding the actuator, so a new entry belongs at the end.
const std::vector<std::string>& connectorMenuEntries()
{
    static const std::vector<std::string> entries{"&Break Connection", "&Add Actuator"};
    return entries;
}

// Sets a flange pair into the pipe, puts one flange on a free end, or puts a pair on a joined end.
// An empty string is returned on success and also when the user picks nothing, so a caller has to
// look at out to tell the two apart.
std::string Global3DEntity::patchFlange(ATTRIB_CONNECT* own, const Vector& point, StandardComponent*& out)
{
    out = nullptr;
    if (own == nullptr)
        return "No free connector on this object";
    ModelDocument* document = hostDocument(hostNode);
    // The parent becomes the active group here and is read back further down to decide where the
    // new flanges are hung.
    if (document)
        document->setActiveGroup(1, getParentEntity());

    setPatchConstraints(own, {});
    std::string standard;
    const std::string name = choosePatchComponent(ArFLANGE, getMatingSizes(nullptr, own), standard, "flange");
    if (name.empty())
        return {};
    StandardComponent* F1 = buildPatchComponent(name, standard, true);
    if (F1 == nullptr)
        return buildFailure(name);
    double length = 0.0;
    if (!flangeLength(*F1, length))
        return failPatch(document, 1, {F1}, "Failed to get length of flange");
    Vector P;
    getConnectorPosition(P, own);

    // The distance from the end chooses the case. With a flange length of 30 the limit is 60: a
    // pick 60 or more from the connector cuts the pipe, a nearer one works on the end. An object
    // that is no pipe cannot be split and takes the end case whatever the distance.
    if (isPipe() && vectorLength(point - P) >= 2.0 * length) {
        // A flange pair set into the pipe, face to face in a gap of two flange lengths.
        ATTRIB_CONNECT *cut = nullptr, *farCut = nullptr;
        // After the split this object keeps the near part with cut, and second is the far part
        // with farCut. The gap of two flange lengths leaves room for one flange on each side.
        Global3DEntity* second = splitAt(cut, farCut, &point, 2.0 * length);
        if (second == nullptr || cut == nullptr || farCut == nullptr) {
            const auto* pipe = dynamic_cast<PipeObject*>(this);
            // The pipe's own reason for refusing the split is preferred to the general message.
            return failPatch(document, 1, {F1},
                             pipe && !pipe->getSplitRefusal().empty() ? pipe->getSplitRefusal()
                                                                      : std::string("Failed to split the pipe"));
        }
        if (const char* refused = mateObject(F1, cut, false, nullptr))
            return failPatch(document, 1, {F1}, refused);
        StandardComponent* F2 = buildPatchComponent(name, standard, true);
        if (F2 == nullptr)
            return failPatch(document, 1, {F1}, buildFailure(name));
        noteHistoryStep(document);
        if (const char* refused = second->mateObject(F2, farCut, false, nullptr))
            return failPatch(document, 1, {F1, F2}, refused);
        // Both flanges already sit on their pipes, so their free type 2 connectors are what is
        // left to join.
        joinPatchedObjects(F1, F1->findFreeConnectorOfType(2), F2, F2->findFreeConnectorOfType(2));
        out = F1;
        return {};
    }

    // On the end: a joined end gets a flange pair, the second flange on the object it was joined to.
    ATTRIB_CONNECT* formerPartner = own->getConnectedPartner();
    // Partner, owner and joined state are read before the disconnection below, which takes away
    // the link they are read from. The second flange needs them to find its place.
    Global3DEntity* formerObject = formerPartner ? ownerObjectOf(formerPartner) : nullptr;
    const bool wasJoined = own->isConnected();
    noteHistoryStep(document);
    if (wasJoined) {
        disconnectConnector(own);
        noteHistoryStep(document);
    }
    if (const char* refused = mateObject(F1, own, false, nullptr))
        return failPatch(document, 1, {F1}, refused);
    ThreeDEntity* group = document ? document->getActiveGroup(1) : nullptr;
    if (wasJoined) {
        StandardComponent* F2 = buildPatchComponent(name, standard, true);
        if (F2 == nullptr) {
            deletePatchedObject(F1);
            return buildFailure(name);
        }
        noteHistoryStep(document);
        // With a known former neighbour, the second flange is mated to it and the two flange faces
        // are then joined. Without one, the second flange is mated straight onto the first
        // flange's face.
        if (formerObject != nullptr) {
            if (const char* refused = formerObject->mateObject(F2, formerPartner, false, nullptr))
                return failPatch(document, 1, {F2, F1}, refused);
            ATTRIB_CONNECT* face1 = F1->findFreeConnectorOfType(2);
            ATTRIB_CONNECT* face2 = F2->findFreeConnectorOfType(2);
            // The two calls differ only in order: on a pipe the new flange F1 is passed first, on
            // other objects F2, the flange on the former neighbour.
            if (isPipe())
                joinPatchedObjects(F1, face1, F2, face2);
            else
                joinPatchedObjects(F2, face2, F1, face1);
        } else if (const char* refused = F1->mateObject(F2, F1->findFreeConnectorOfType(2), false, nullptr)) {
            return failPatch(document, 1, {F2, F1}, refused);
        }
        if (group != nullptr) {
            F1->reparent(hostNode, group, this);
            F2->reparent(hostNode, group, F1);
        }
    } else if (group != nullptr) {
        F1->reparent(hostNode, group, this);
    }
    out = F1;
    return {};
}

// Builds the valve, adds two flanges if the valve has a type 2 connector, then places the whole on
// the pipe end or in a cut. first receives the object next to the given part of the pipe, F1 in a
// sequence and V otherwise. An empty string with first null means that the user picked nothing.
std::string patchValveSequence(Global3DEntity* object, ATTRIB_CONNECT* own, const Vector& point,
                               Global3DEntity*& first, int category)
{
    first = nullptr;
    auto* pipe = dynamic_cast<PipeObject*>(object);
    if (pipe == nullptr || !object->isPipe())
        return "patchValveSequence called on something other than a pipe";
    if (own == nullptr)
        return "No free connector on this object";
    RotVkNode* node = pipe->getHostNode();
    ModelDocument* document = hostDocument(node);
    const PatchSizes sizes = pipe->getMatingSizes(nullptr, own);
    if (document)
        document->setActiveGroup(1, pipe->getParentEntity());

    std::string standard;
    const std::string name = pipe->choosePatchComponent(category, sizes, standard, "valve");
    if (name.empty())
        return {};
    StandardComponent* V = pipe->buildPatchComponent(name, standard, true);
    if (V == nullptr)
        return buildFailure(name);
    noteHistoryStep(document);

    // A valve with flanged ends goes in between two flanges chosen to fit it.
    StandardComponent *F1 = nullptr, *F2 = nullptr;
    // The flange is chosen under constraints taken from the valve's connector, not the pipe's, and
    // is remembered under its own key, apart from the flange of patchFlange. Both flanges are
    // built from this one choice.
    if (ATTRIB_CONNECT* flanged = V->getConnectorByType(2)) {
        V->setPatchConstraints(flanged, {});
        std::string flangeStandard;
        const std::string flangeName = V->choosePatchComponent(ArFLANGE, sizes, flangeStandard, "valveFlange");
        // Without a flange the sequence cannot be made, so the valve already built is removed and
        // the patch ends without a message.
        if (flangeName.empty()) {
            deletePatchedObject(V);
            return {};
        }
        F1 = pipe->buildPatchComponent(flangeName, flangeStandard, true);
        if (F1 == nullptr) {
            deletePatchedObject(V);
            return buildFailure(flangeName);
        }
        noteHistoryStep(document);
        F2 = pipe->buildPatchComponent(flangeName, flangeStandard, true);
        if (F2 == nullptr) {
            deletePatchedObject(F1);
            deletePatchedObject(V);
            return buildFailure(flangeName);
        }
        noteHistoryStep(document);
    }
    const bool sequence = F1 != nullptr;
    // Captures by reference, so it passes on V, F1 and F2 as they stand when the failure occurs.
    // F1 and F2 are null for a valve without flanges.
    auto fail = [&](const char* message) { return failPatch(document, 1, {V, F1, F2}, message); };
    // The chain flange, valve, flange mated outwards from the first flange.
    auto chainFromFirst = [&]() -> const char* {
        // Needs F1 to be mated to the pipe already, since V is placed against F1. It uses up one
        // type 2 connector of V, so the next search for a free one on V finds the other side.
        if (const char* refused = F1->mateObject(V, F1->findFreeConnectorOfType(2), false,
                                                 V->findFreeConnectorOfType(2)))
            return refused;
        return nullptr;
    };

    // The diameter is the measure for both cases. With a radius of 50, D is 100: a pick 80 from
    // the end is patched on the end, a pick at 100 or more is set into a gap of 200.
    const double D = 2.0 * pipe->getRadius();
    Vector P;
    pipe->getConnectorPosition(P, own);
    const double d = vectorLength(P - point);
    if (d < D) {
        // The end case does not open an existing connection as patchFlange does, so the new
        // objects are deleted and the patch is refused.
        if (own->isConnected()) {
            for (Global3DEntity* made : {static_cast<Global3DEntity*>(F1), static_cast<Global3DEntity*>(F2),
                                         static_cast<Global3DEntity*>(V)})
                deletePatchedObject(made);
            return sequence ? "Cannot patch a valve sequence on a connected end of a pipe"
                            : "Cannot patch a valve on a connected end of a pipe";
        }
        if (!sequence) {
            if (const char* refused = pipe->mateObject(V, own, false, nullptr))
                return fail(refused);
        } else {
            if (const char* refused = pipe->mateObject(F1, own, false, nullptr))
                return fail(refused);
            if (const char* refused = chainFromFirst())
                return fail(refused);
            if (const char* refused = V->mateObject(F2, V->findFreeConnectorOfType(2), false,
                                                    F2->findFreeConnectorOfType(2)))
                return fail(refused);
        }
        first = sequence ? static_cast<Global3DEntity*>(F1) : V;
        return {};
    }

    // Into the pipe: a gap of two diameters cut at the point.
    ATTRIB_CONNECT *cut = nullptr, *farCut = nullptr;
    // From here on pipe is the near part, with cut at its new end, and second is the far part,
    // with farCut.
    Global3DEntity* second = pipe->splitAt(cut, farCut, &point, 2.0 * D);
    if (second == nullptr || cut == nullptr || farCut == nullptr)
        return fail(pipe->getSplitRefusal().empty() ? "Failed to split the pipe" : pipe->getSplitRefusal().c_str());
    if (!sequence) {
        if (const char* refused = pipe->mateObject(V, cut, false, nullptr))
            return fail(refused);
        // V's near side was taken by the mating above, so this search for a free type 0 connector
        // yields the side that faces the far pipe.
        joinPatchedObjects(second, farCut, V, V->findFreeConnectorOfType(0));
    } else {
        if (const char* refused = pipe->mateObject(F1, cut, false, nullptr))
            return fail(refused);
        if (const char* refused = chainFromFirst())
            return fail(refused);
        // The chain is closed from both sides: F1 and V hang on the near part, F2 is mated to the
        // far part, and only then are F2 and V joined across the remaining faces.
        if (const char* refused = second->mateObject(F2, farCut, false, nullptr))
            return fail(refused);
        joinPatchedObjects(F2, F2->findFreeConnectorOfType(2), V, V->findFreeConnectorOfType(2));
    }
    first = sequence ? static_cast<Global3DEntity*>(F1) : V;
    return {};
}

// Builds the named component without asking the user and mates it to this object's free type 2
// connector; the connector argument is not used. out is set only after the mating has succeeded.
std::string Global3DEntity::patchMatingComponent(const std::string& name, const std::string& standard,
                                                 ATTRIB_CONNECT*, StandardComponent*& out)
{
    out = nullptr;
    ModelDocument* document = hostDocument(hostNode);
    StandardComponent* made = buildPatchComponent(name, standard, false);
    if (made == nullptr)
        return "Failed to build standard object from forge: " + name;
    // Checked before the mating so that an unsuitable component is removed with its own message
    // and its pending step closed.
    if (findMatingConnector(made, false) == nullptr) {
        deletePatchedObject(made);
        closeHistoryStep(document, 0);
        return "Cannot connect these objects - incompatible connectors";
    }
    noteHistoryStep(document);
    if (const char* refused = mateObject(made, findFreeConnectorOfType(2), false, nullptr)) {
        // Copied before the component is deleted, so the text does not depend on anything the
        // deletion may free.
        const std::string message = refused;
        deletePatchedObject(made);
        return message;
    }
    out = made;
    if (ThreeDEntity* group = document ? document->getActiveGroup(1) : nullptr) {
        made->reparent(hostNode, group, nullptr);
        made->createTreeItem(hostNode);
    }
    return {};
}

std::string Global3DEntity::addActuator(ATTRIB_CONNECT* connector)
{
    const PatchSizes sizes = getMatingSizes(nullptr, connector);
    setPatchConstraints(connector, {});
    std::string standard;
    const std::string name = choosePatchComponent(ArACTUATOR, sizes, standard, "actuator");
    StandardComponent* actuator = buildPatchComponent(name, standard, false);
    if (actuator == nullptr)
        return "Failed to build standard object from forge: " + name;
    const char* refused = mateObject(actuator, connector, false, nullptr);
    // The refusal is turned into a string at once, because the actuator is reparented, and on
    // refusal deleted, before the text is returned.
    const std::string message = refused ? refused : "";
    actuator->reparent(hostNode, getParentEntity(), this);
    if (!message.empty()) {
        deletePatchedObject(actuator);
        return message;
    }
    // Only an actuator that was accepted gets a tree item.
    actuator->createTreeItem(hostNode);
    return {};
}

int Global3DEntity::connectorMenuAction(int table, int entry)
{
    // Actions exist only for table 1 and need a selected connector; other calls change nothing and
    // still return 1.
    if (table != 1 || selectedConnector == nullptr)
        return 1;
    ModelDocument* document = hostDocument(hostNode);
    if (entry == 0) {
        disconnectConnector(selectedConnector);
        if (document != nullptr)
            document->noteHistoryState(1);
    } else if (entry == 1) {
        const std::string message = addActuator(selectedConnector);
        // A history state is noted only when the actuator was added; a refusal is shown to the
        // user instead.
        if (message.empty()) {
            if (document != nullptr)
                document->noteHistoryState(1);
        } else {
            showMessage(message.c_str(), 0);
        }
    } else {
        return 1;
    }
    // Reached after both entries, even when the actuator was refused, so the printout shows the
    // connections as they now stand.
    getCsvPrintout(1);
    return 1;
}

int connectorMenuEntry(Global3DEntity* object, int table, int entry)
{
    // connectorMenuAction returns 1 on each of its paths above, so 0 here stands for a missing
    // object.
    return object ? object->connectorMenuAction(table, entry) : 0;
}
