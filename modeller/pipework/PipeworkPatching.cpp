// The patch-pipework command: a standard pipe or a catalogue component
// (elbow, bend, tee, reducer, valve, flange, spacer, nozzle, unclassified
// part) at one object's open connector or between two objects, the join of
// two existing objects at their connectors, and the choice of which end of
// an unclassified part meets the object.
#include "PipeObject.h"
#include "PipeworkPatching.h"
#include "StandardComponent.h"

#include "modeller/components/Forge.h"
#include "modeller/pipework/ForgeModelBuild.h"
#include "modeller/entities/ComponentConnection.h"
#include "modeller/entities/EntityHost.h"
#include "modeller/entities/EntityTransforms.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/ENTITY_LIST.h"

#include <cmath>
#include <iostream>

// ---------------------------------------------------------------- catalogue entries

PipeworkCatalogue& pipeworkCatalogue()
{
    // Built on the first call, so an entry can be installed at any point of start-up. The
    // reference lets the installer assign the entries in place.
    static PipeworkCatalogue entries;
    return entries;
}

// Works on the caller's table itself, so the object's connector-type table changes as a side
// effect. With a null connector, or one whose entry cannot be built, the table ends up empty, and
// so does the set of end types, which then puts no limit on the choice.
PatchDialogContext patchDialogContext(Global3DEntity& object, std::map<std::pair<int, int>, int>& table,
                                      const ATTRIB_CONNECT* connector)
{
    PatchDialogContext dialog;
    AttributeMap properties;
    object.getProperties(properties, dialog.objectName, dialog.description);
    // Copied from a map into a multimap, so a caller can add a second value for a key that is
    // already there.
    dialog.constraints.insert(properties.begin(), properties.end());
    // The component must take the end type of the connector it goes on.
    if (connector == nullptr || !object.buildConnectorTypeEntry(table, connector))
        table.clear();
    dialog.endTypes = connectionTypesOf(table);
    return dialog;
}

bool choosePipeworkComponent(const std::vector<int>& categories, const std::pair<double, double>& sizes,
                             const PatchDialogContext& dialog, std::string& name, std::string& standard)
{
    // Emptied first, so a cancelled default dialog cannot leave an earlier choice in the caller's
    // strings.
    name.clear();
    standard.clear();
    // An installed entry replaces the dialog altogether: its false is final. It gets the
    // constraints with repeated keys, but not the end types or the object's name.
    if (PipeworkCatalogue& entries = pipeworkCatalogue(); entries.choose)
        return entries.choose(categories, sizes, dialog.constraints, name, standard);
    const StandardsPatchPrompt& prompt = standardsPatchPrompt();
    if (prompt.create == nullptr || prompt.create() != 0)
        return false;
    // The dialog holds one value per key: a fixed angle wins over "VAR".
    KeyConstraints map;
    // Equal keys come out of a multimap in insertion order and emplace keeps the first one, so the
    // order of adding decides. With "45" added before "VAR" under one key, the dialog gets "45".
    for (const auto& [key, value] : dialog.constraints)
        map.emplace(key, value);
    // Must come before show, whose arguments carry neither the constraints nor the end types.
    if (auto set = patchCatalogue().setConstraints)
        set(map, dialog.endTypes, dialog.objectName, dialog.description);
    if (prompt.show(categories, -1, -1, std::string(), sizes) != 0)
        return false;
    // The prompt's calls answer 0 for success. An empty name counts as no choice even then.
    return prompt.chosenComponent(name, standard) == 0 && !name.empty();
}

int setPipeworkVariables(const std::string& name, const std::string& standard)
{
    // The count returned tells the caller whether there is anything to prompt for. Without an
    // engine it is 0, so no prompt follows.
    if (PipeworkCatalogue& entries = pipeworkCatalogue(); entries.setVariables)
        return entries.setVariables(name, standard);
    Forge* engine = getForge();
    return engine ? engine->setVariablesFromEntity(name, standard, nullptr) : 0;
}

bool buildPipeworkComponent(RotVkNode* node, ThreeDEntity* parent, StandardComponent*& out, const std::string& name,
                            const std::string& standard)
{
    // Cleared so that a failed build leaves no old pointer behind. Callers test both the answer
    // and the pointer, since true alone does not prove that a component was handed over.
    out = nullptr;
    bool built = false;
    // The installed entry comes first and its failure does not fall back to the shared slot. It is
    // also the one of the two that is told the parent, hence the check of the parent afterwards.
    if (PipeworkCatalogue& entries = pipeworkCatalogue(); entries.build)
        built = entries.build(node, parent, out, name, standard);
    else if (auto shared = patchCatalogue().build)
        built = shared(node, name, standard, out);
    // The shared slot builds at the node's top level.
    if (built && out != nullptr && parent != nullptr && out->getParentEntity() != parent)
        out->reparent(node, parent, nullptr);
    return built;
}

std::vector<std::string> patchDimensionValues(const std::string& standard, int objectCode,
                                              const std::string& dimension, const std::string& size)
{
    if (CatalogueDimensionValues lookup = catalogueDimensionValues())
        return lookup(standard, objectCode, dimension, size);
    Forge* engine = getForge();
    if (engine == nullptr)
        return {};
    // The set removes duplicates and sorts as text, not by number: "100" comes before "20". Values
    // from the installed lookup above keep the order it gives them.
    const std::set<std::string> values = engine->getDistinctDimensionValues(standard, objectCode, dimension, size);
    return std::vector<std::string>(values.begin(), values.end());
}

void notePatchState(const Global3DEntity* object)
{
    if (object != nullptr)
        noteHistoryStep(hostDocument(object->getHostNode()));
}

namespace {

constexpr const char* incompatible = "Cannot connect these objects - incompatible connectors";

bool isCatalogue(const Global3DEntity* o) { return o != nullptr && o->getType() == ArSTANDARD_COMPONENT; }

// 0 stands for an object that is not a catalogue component, so comparing the result with a letter
// code needs no type check first.
int codeOf(Global3DEntity* o) { return isCatalogue(o) ? o->getObjectCode() : 0; }

// An absolute tolerance, because sizes that were calculated, such as twice a radius, need not be
// bit-for-bit equal to catalogue sizes.
bool sameSize(double a, double b) { return std::fabs(a - b) < 1e-6; }

// A failed step of a patch: the pending kernel changes are noted as the
// step's end and the component built for it goes again.
void closeStepAndDelete(Global3DEntity* self, Global3DEntity* component)
{
    // Deleted before the state is noted, so the noted step already includes the removal.
    deletePatchedObject(component);
    notePatchState(self);
}

}  // namespace

// An empty result means that nothing was refused, not that something was placed: a cancelled
// choice also returns empty, with out still null. Callers that need the component must test out.
// Text in the result is a message for the user.
Global3DEntity::PatchResult Global3DEntity::patchComponent(Global3DEntity* second, ATTRIB_CONNECT* own,
                                                           ATTRIB_CONNECT* theirs, int category,
                                                           Global3DEntity*& out, std::pair<double, double> sizes,
                                                           bool repeatLast)
{
    out = nullptr;
    ModelDocument* document = hostDocument(getHostNode());

    // A tee already placed joins the second object's first open run end.
    if (second != nullptr && isCatalogue(this) && isTee()) {
        // Subtypes are tried from 0 upwards until getConnector answers null. If every run end is
        // taken, or the category is not a tee, control falls through to the general cases below.
        ATTRIB_CONNECT* open = nullptr;
        for (int subtype = 0; ATTRIB_CONNECT* c = second->getConnector(0, subtype); ++subtype)
            if (!c->isConnected()) {
                open = c;
                break;
            }
        if (open != nullptr && category == ArTEE) {
            PatchResult result = connectTeeToPipe(second, own, open);
            // No new component is made here, so the tee itself is reported as the outcome.
            if (!result)
                out = this;
            return result;
        }
    }
    if (category == ArTEE && second != nullptr && getType() == ArPIPE && second->getType() == ArPIPE)
        return patchTeeBetweenPipes(second, own, theirs, out);

    if (category == ArPIPE) {
        // Checked before the user is asked for a pipe standard, so no choice is made in vain.
        if (findFreeConnectorOfType(0) == nullptr)
            return std::string("No free connector on this object");
        double dd = 0.0;
        bool prefixed = false;
        // The diameter first offered is the "dd" key if there is one, else twice the connector's
        // radius (0.05 gives 0.1), else 0. The chooser may change it, so the radius is taken from
        // diameter afterwards and not from D.
        const float D = static_cast<float>(getKeyReal("dd", dd, prefixed) ? dd : (own ? 2.0 * own->getRadius() : 0.0));
        std::string pipeText;
        double diameter = D;
        if (!chooseStandardPipe(hostWindow(getHostNode()), pipeText, diameter) || pipeText.empty())
            return std::string("Failed to get pipe standard");
        const double r = diameter / 2.0;
        PipeObject* pipe = nullptr;
        // A provisional pipe, 0.5 long on the z axis at the origin. Its place relative to this
        // object is left to mateObject, which is why the mating comes after both ways of building
        // it.
        const Vector start(0, 0, 0), end(0, 0, 0.5), roll(1, 0, 0);
        if (!isCatalogue(this) && bodyHasSolid(body)) {
            pipe = new PipeObject(start, end, r, getHostNode());
            getHostNode()->getObjectList().addTail(pipe);
            pipe->updateConnectorSizes();
            notePatchState(this);
            pipe->setKeyStringText(pipeText.c_str());
        } else {
            pipe = new PipeObject(&start, &end, &roll, r, getHostNode(), "pipe", nullptr, pipeText.c_str());
            getHostNode()->getObjectList().addTail(pipe);
            pipe->updateConnectorSizes();
        }
        notePatchState(this);
        const char* refused = mateObject(pipe, own, false, nullptr);
        if (refused != nullptr) {
            // The message is copied before the pipe goes, so it cannot depend on anything deleted
            // with it. The pipe is already in the node's list and has to be removed on refusal.
            std::string message = refused;
            deletePatchedObject(pipe);
            return message;
        }
        if (ThreeDEntity* group = document ? document->getActiveGroup(1) : nullptr)
            pipe->reparent(getHostNode(), group, nullptr);
        out = pipe;
        return std::nullopt;
    }

    // Two zeros mean that the caller gave no sizes, as connectToObject does; they are then worked
    // out from the connector and the second object.
    if (sizes.first == 0.0 && sizes.second == 0.0)
        sizes = getMatingSizes(second, own);
    // -1.0 marks the far end as open, even if the caller gave a size. The orientation check below
    // looks for exactly this value.
    if (category == ArREDUCER && second == nullptr)
        sizes.second = -1.0;

    // A bend has to suit both objects alike, so unequal types or sizes are refused here, before
    // anything is chosen or built.
    const bool bendCategory = category == ArELBOW || category == ArCATALOGUE_BEND;
    if (bendCategory && second != nullptr) {
        if (getType() != second->getType())
            return std::string("When patching bends between two objects, both must be the same type");
        if (!sameSize(sizes.first, sizes.second))
            return std::string("Cannot patch a bend between pipes of different diameters");
    }

    // Also true when this object is itself a component with code 99, which is the letter 'c'
    // tested further down. It lifts the dialog's constraints and the check for a mating connector.
    const bool unclassified = category == ArUNCLASSIFIED || codeOf(this) == 99;
    StandardComponent* component = nullptr;
    // A reference, so assigning to last also stores the choice that a later call with repeatLast
    // builds without asking.
    PatchChoice& last = rememberedPatchChoice("pipework");
    if (!repeatLast) {
        if (category == ArELBOW) {
            // May hand back a finished component, in which case the build below is skipped. The
            // elbow's remembered choice is copied so that repeating works for it too.
            if (PatchResult refused = buildElbowForAngle(getHostNode(), nullptr, sizes, own, theirs, second, component))
                return refused;
            last = rememberedPatchChoice("elbow");
        } else {
            PatchDialogContext dialog = patchDialogContext(*this, connectorTypeTable, own);
            // An unclassified part is offered whatever the object's keys and end types.
            if (unclassified)
                dialog = {};
            std::string name, standard;
            if (!choosePipeworkComponent({category}, sizes, dialog, name, standard) || name.empty())
                return std::nullopt;
            last = {name, standard};
        }
    }
    if (component == nullptr) {
        Forge* engine = getForge();
        if (engine == nullptr)
            return std::string("The component engine is not available: no catalogue component can be built");
        // The user is prompted only if the component has variables. They live in the engine, not
        // in this call, so both the cancelled and the completed path clear them; otherwise they
        // would still be set for the next component.
        if (setPipeworkVariables(last.name, last.standard) > 0 && !engine->promptVariables()) {
            engine->clearVariables();
            return std::string("Fitting cancelled.");
        }
        const bool built = buildPipeworkComponent(getHostNode(), nullptr, component, last.name, last.standard);
        engine->clearVariables();
        if (!built || component == nullptr)
            return "Failed to build standard object from component file " + last.name;
    }

    // Tested before any mating is tried, so an incompatible component is removed without having
    // been joined to anything.
    if (!unclassified && findMatingConnector(component, false) == nullptr) {
        closeStepAndDelete(this, component);
        return std::string(incompatible);
    }

    // Tells mateObject to pass over the reducer's first end. With an open far end, a size of 0.1
    // and ends of 0.2 and 0.1, end 0 does not fit and end 1 does, so it becomes true. Between two
    // objects there is no such swap: end 0 must match the first size.
    bool reducerEndOne = false;
    if (category == ArREDUCER && !sameSize(sizes.first, sizes.second)) {
        const double e0 = component->getConnectionNominalSize(0);
        const double e1 = component->getConnectionNominalSize(1);
        if (sizes.second == -1.0 && second == nullptr) {
            if (sameSize(sizes.first, e0))
                reducerEndOne = false;
            else if (sameSize(sizes.first, e1))
                reducerEndOne = true;
            else {
                closeStepAndDelete(this, component);
                return std::string("Cannot connect a reducer in that orientation");
            }
        } else if (!sameSize(sizes.first, e0)) {
            closeStepAndDelete(this, component);
            return std::string("Cannot connect a reducer in that orientation");
        }
    }
    // Closes the building of the component as a step of its own, ahead of the mating.
    notePatchState(this);

    PatchResult result;
    auto mated = [&](bool skipOne) -> PatchResult {
        if (const char* refused = mateObject(component, own, skipOne, nullptr))
            return std::string(refused);
        return std::nullopt;
    };
    // From here the built component's own code decides, not the category that was asked for.
    const int code = component->getObjectCode();
    if (second != nullptr) {
        switch (code) {
        case 'e':
        case 'o':
            result = fitBendBetween(second, component, false);
            break;
        case 'h':
            result = mated(false);
            if (!result) {
                component->rotateAboutConnector(0.0, nullptr);
                // The second object is moved before its connector is linked, so the link is made
                // between ends already in their final position. The cases below keep the same
                // order.
                second->snapEndToObject(component);
                second->linkConnectors(component, theirs, nullptr);
            }
            break;
        case 'f':
        case 'p':
            result = mated(false);
            if (!result) {
                component->rotateAboutConnector(0.0, nullptr);
                second->closeGapToComponent(component);
                second->linkConnectors(component, theirs, nullptr);
            }
            break;
        case 'g':
            result = mated(false);
            if (!result) {
                component->rotateAboutConnector(0.0, nullptr);
                ATTRIB_CONNECT* reducerEnd = nullptr;
                // The turn is measured after the rotation to 0.0 and applied before the gap is
                // closed, because turning the reducer can move the end that the second object has
                // to reach. The call also reports that end, which is linked from the component's
                // side if it is still open.
                const double turn = getReducerTurnAngle(component, own, theirs, reducerEnd);
                component->rotateAboutConnector(turn, nullptr);
                second->closeGapToComponent(component);
                second->linkConnectors(component, theirs, nullptr);
                if (reducerEnd != nullptr && !reducerEnd->isConnected())
                    component->linkConnectors(second, reducerEnd, theirs);
            }
            break;
        default:
            break;
        }
        createTreeItem(getHostNode());
    } else if (code == 'c') {
        // The component is passed by reference because it may be deleted and rebuilt while the
        // user tries orientations.
        result = chooseComponentOrientation(component, own, sizes, last.name, last.standard);
        if (result)
            return result;  // the component went with the refusal
    } else if (code == 'g') {
        result = mated(reducerEndOne);
    } else {
        result = mated(false);
    }
    if (result) {
        deletePatchedObject(component);
        return result;
    }
    if (component == nullptr)
        return std::nullopt;
    out = component;
    // Done last, once nothing can be refused any more. Nozzles go to active group 2, other
    // components to group 1.
    if (ThreeDEntity* group = document ? document->getActiveGroup(category == ArNOZZLE ? 2 : 1) : nullptr)
        component->reparent(getHostNode(), group, nullptr);
    return std::nullopt;
}

Global3DEntity::PatchResult Global3DEntity::chooseComponentOrientation(StandardComponent*& component,
                                                                       ATTRIB_CONNECT* own,
                                                                       std::pair<double, double> sizes,
                                                                       const std::string& name,
                                                                       const std::string& standard)
{
    (void)sizes;
    if (component == nullptr || own == nullptr)
        return std::nullopt;
    const int wanted = connectorTypeOf(own);
    // Holds places in the connection list, not pointers, since a rebuilt component has new
    // connectors. This relies on a rebuild listing them in the same order. If the types are 3, 5,
    // 3 and the wanted one is 3, the places are 0 and 2.
    std::vector<int> positions;
    ENTITY_LIST list = listConnections(component->getBody());
    for (int i = 0; i < list.count(); ++i)
        if (auto* c = dynamic_cast<ATTRIB_CONNECT*>(list[i]); c && connectorTypeOf(c) == wanted)
            positions.push_back(i);
    if (positions.empty())
        return std::nullopt;
    // Captures component by reference and lists the connections afresh, so it works on whichever
    // build is current. On refusal it deletes the component and nulls the pointer, so the caller
    // must not delete it again.
    auto mateAt = [&](int position) -> PatchResult {
        ENTITY_LIST current = listConnections(component->getBody());
        auto* c = dynamic_cast<ATTRIB_CONNECT*>(current[position]);
        if (const char* refused = attachComponentWithGap(component, own, c)) {
            std::string message = refused;
            closeStepAndDelete(this, component);
            component = nullptr;
            return message;
        }
        return std::nullopt;
    };
    if (PatchResult refused = mateAt(positions.front()))
        return refused;
    threeDrawClass_c* window = hostWindow(getHostNode());
    // Starts at 1 because the first place is already mated. Picking a component moves on to the
    // next place, picking nothing accepts the current one. The last place is accepted without a
    // question and there is no way back to the first. With a single place, or no window, nothing
    // is asked.
    for (std::size_t k = 1; k < positions.size() && window != nullptr; ++k) {
        showStatusMessage("Is this the correct orientation?  Left click on the Object to change, right click to "
                          "accept.");
        windowRepaint(window);
        if (windowPickObject(window, ArSTANDARD_COMPONENT) == nullptr)
            return std::nullopt;
        // Each new orientation starts from a freshly built component instead of undoing the
        // previous mating. The removal is noted as its own step before the build.
        deletePatchedObject(component);
        component = nullptr;
        notePatchState(this);
        ModelDocument* document = hostDocument(getHostNode());
        ThreeDEntity* group = document ? document->getActiveGroup(1) : nullptr;
        if (!buildPipeworkComponent(getHostNode(), group, component, name, standard) || component == nullptr) {
            component = nullptr;
            return "Failed to build standard object " + name;
        }
        notePatchState(this);
        if (PatchResult refused = mateAt(positions[k]))
            return refused;
    }
    return std::nullopt;
}

bool Global3DEntity::connectToObject(Global3DEntity* other, ATTRIB_CONNECT* theirs, ATTRIB_CONNECT* own)
{
    if (other == nullptr || theirs == nullptr || own == nullptr || !checkConnectorSubtypes(other, theirs, own))
        return false;
    // A tee's branch picked on either side makes the join a tee patch.
    Global3DEntity* tee = nullptr;
    Global3DEntity* pipe = nullptr;
    ATTRIB_CONNECT *teeEnd = nullptr, *pipeEnd = nullptr;
    // Subtype 2 is the branch. This object is tested first, so if branches of two tees were
    // picked, this one acts as the tee.
    if (isCatalogue(this) && isTee() && connectorSubtypeOf(own) == 2) {
        tee = this, pipe = other, teeEnd = own, pipeEnd = theirs;
    } else if (isCatalogue(other) && other->isTee() && connectorSubtypeOf(theirs) == 2) {
        tee = other, pipe = this, teeEnd = theirs, pipeEnd = own;
    }
    if (tee != nullptr) {
        Global3DEntity* made = nullptr;
        // The call is always made on the tee, whichever side the user began from. The zero sizes
        // ask patchComponent to work them out itself should it need them.
        const PatchResult result = tee->patchComponent(pipe, teeEnd, pipeEnd, ArTEE, made, {0.0, 0.0}, false);
        if (result)
            showStatusMessage(result->c_str());
        return !result;
    }
    ModelDocument* document = hostDocument(getHostNode());
    // Makes this object's parent the active group, and it stays so after the join: components
    // patched in later go there too.
    if (ThreeDEntity* parent = getParentEntity(); parent && document)
        document->setActiveGroup(1, parent);
    if (isCatalogue(this)) {
        const int code = getObjectCode();
        if (code == 'e' || code == 'o') {
            const int otherCode = codeOf(other);
            // Two bends are handed over completely; this path does not reach the linking and
            // noting at the end.
            if (otherCode == 'e' || otherCode == 'o')
                return joinElbowToElbow(other, theirs, own);
            // Turned first, because the positions and directions read below must be those of the
            // turned bend.
            rotateAboutConnector(getSignedAngleTo(own, theirs), own);
            Vector P, Q, D;
            other->getConnectorPosition(P, theirs);
            P = [&] {
                // The position comes in the other object's frame. It is carried into this object's
                // frame so that it can be subtracted from Q.
                const SPAtransf t = getRelativeTransform(other->getHostNode(), getHostNode(),
                                                         other->getParentEntity(), getParentEntity());
                const SPAposition q = SPAposition(P.x, P.y, P.z) * t;
                return Vector(q.x(), q.y(), q.z());
            }();
            ATTRIB_CONNECT* e = getOtherConnector(own, false);
            if (e != nullptr) {
                getConnectorDirection(D, e);
                getConnectorPosition(Q, own);
                // Slides by the part of the gap that lies along the far end's direction. With that
                // direction (1,0,0) and a gap of (3,2,0) the slide is 3; what remains is left to
                // closeGapToComponent.
                slideConnectedObjects(unitVector(D) * (P - Q), false, nullptr);
            }
            other->closeGapToComponent(this);
        } else {
            // Here this object closes the gap, while in the bend case above the other object does.
            closeGapToComponent(other);
        }
    } else if (!alignConnectorTo(other, theirs, own)) {
        return false;
    }
    // Reached once the geometry is settled; a refused alignment returns earlier and leaves the
    // connectors unlinked.
    connectConnectors(own, theirs);
    notePatchState(this);
    return true;
}
