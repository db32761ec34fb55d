// The standard pipe choice and the library component insertion tool.

#include "ComponentInsertion.h"
#include "ToolDrawing.h"

#include "core/KeyValueText.h"
#include "modeller/entities/ComponentConnection.h"
#include "modeller/entities/EntityTypes.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/view3d/dialogs/StandardsPromptBox.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr const char* cancelledText = "Pipe not selected! Pipe fitting cancelled.";
constexpr const char* insertCancelled = "Standard Object Insert Cancelled.";
constexpr const char* notPiping = "Not a piping component";
constexpr const char* nonStandard = "Cannot patch onto to a non-standard object";
constexpr double angleTolerance = std::numbers::pi / 180.0;
constexpr int pipeworkCategory = 1;

// The connector's id is read along with its type, since getTypeAndId fills both, and is then
// dropped.
int connectorType(const ATTRIB_CONNECT* connector)
{
    int type = 0, id = 0;
    connector->getTypeAndId(type, id);
    return type;
}

// The object is dereferenced at once, so callers must rule out null first, as
// insertLibraryComponent does before both of its calls.
bool isPipingObject(const Global3DEntity* object)
{
    const int type = object->getType();
    return type == ArPIPE || type == ArSTANDARD_COMPONENT;
}

// Catalogue keys on the object's body (read when not read yet).
bool hasStandardParameters(Global3DEntity* object)
{
    // A count of zero is taken as "not read yet", so an object whose body holds no keys is parsed
    // again on each call and still ends as false.
    if (object->countKeyValues() == 0)
        object->parseKeyValues();
    return object->countKeyValues() > 0;
}

// The pick point moved onto a pipe's axis.
Vector ontoAxis(Global3DEntity* object, const Vector& point)
{
    // Anything but a pipe keeps the picked point as it is. For a pipe the nearest point replaces
    // it, unless the search clears found, in which case the picked point is used after all.
    if (object->getType() != ArPIPE)
        return point;
    bool found = true;
    Vector onAxis;
    object->getNearestPoint(onAxis, point, found);
    return found ? onAxis : point;
}

// Pipe ends only for pipes, reducers and tees; any connector otherwise.
int connectorTypeFor(int kind) { return kind == ArPIPE || kind == ArREDUCER || kind == ArTEE ? 0 : -1; }

// The patch notes states as it goes (the component built, placed, mated,
// the pipes trimmed); while it runs those notes are held, so the command's
// own note at its end makes the whole patch one undo step, and a patch that
// fails is rolled back whole.
class OneUndoStep {
public:
    // Remembers the current history level and lowers it to 1 when it is 2 or more. A level of 0 or
    // 1 is left alone, so a caller that already holds its notes back is not changed.
    explicit OneUndoStep(threeDrawClass_c& window) : window(window), level(window.getHistoryLevel())
    {
        if (level >= 2)
            window.setHistoryLevel(1);
    }
    // Puts the remembered level back on whichever return ends the scope, failed patches included.
    ~OneUndoStep() { window.setHistoryLevel(level); }
    // A copy would restore the level a second time when it is destroyed, so copying is ruled out.
    OneUndoStep(const OneUndoStep&) = delete;
    OneUndoStep& operator=(const OneUndoStep&) = delete;

private:
    threeDrawClass_c& window;
    const int level;
};

}  // namespace

// Runs the standards dialog in steps: create it, preselect a row, show it, then read the chosen
// row back. A failing step ends in cancel, which states the cancellation and returns name as it
// stands at that moment. diameter and nominal are written only after a row has been read
// successfully.
std::string chooseStandardPipe(std::string& name, float& diameter, double& nominal, bool unconstrained)
{
    name.clear();
    showStatusMessage("Select (double-click) the desired pipe from the list.");
    // name is captured by reference, so the lambda returns its current value: empty for the early
    // exits, but whatever key was read when getStandardPipeData reports failure.
    auto cancel = [&name] {
        showStatusMessage(cancelledText);
        return name;
    };
    if (createStandardsTablesPromptBox() != 0)
        return cancel();
    const std::vector<int> categories{ArPIPE};
    // This pair stays in place when no nominal size is given, and is the same one the
    // unconstrained dialog receives.
    FittedSizes sizes{0.0, -1.0};
    // A nominal size wins over a fitted diameter. With nominal 0 and diameter 114.3 the closest
    // pipe to 114.3 is preselected; with nominal 100 the tables are filtered to the range 100 to
    // 100 and the diameter is ignored. With both at 0 nothing is preselected.
    if (nominal == 0.0 && diameter != 0.0f) {
        if (setClosestPipeData(diameter) == -1)
            return cancel();
    } else if (nominal != 0.0) {
        sizes = {nominal, nominal};
        if (!filterStandardsTablesPromptBox(ArPIPE, sizes))
            return cancel();
    }
    // The two dialogs report acceptance in opposite ways: the unconstrained one returns 0, the
    // other a nonzero value. The comparisons bring both to one bool.
    const bool accepted = unconstrained
                              ? showStandardsTablesPromptBoxNoConstraints(categories, -1, -1, {0.0, -1.0}) == 0
                              : polishStandardsTablesPromptBox(categories, sizes) != 0;
    if (!accepted)
        return cancel();
    float chosen = 0.0f;
    std::string key;
    if (getStandardPipeData(chosen, key) != 0) {
        name = key;
        return cancel();
    }
    name = key;
    diameter = chosen;
    // The name is kept although the diameter is zero, so a caller has to test the diameter as well
    // as the name before building a pipe.
    if (chosen == 0.0f) {
        showStatusMessage("Diameter is zero! Pipe fitting cancelled.");
        return name;
    }
    if (!name.empty()) {
        std::map<std::string, std::string> pairs;
        splitKeyValuePairs(name, pairs);
        if (auto de = pairs.find("de"); de != pairs.end()) {
            char* end = nullptr;
            // Base 10 reading stops at the first character that is no digit, so a value of "114.3"
            // gives 114. When nothing could be read, end still points at the start of the text and
            // nominal keeps its earlier value.
            const long value = std::strtol(de->second.c_str(), &end, 10);
            if (end != de->second.c_str())
                nominal = static_cast<double>(value);
        }
    }
    return name;
}

void installStandardPipeChooser()
{
    // A row without a diameter gives no pipe: the callers would build one of no size.
    standardPipeChooser() = [](threeDrawClass_c*, std::string& sizeText, double& diameter) {
        // Adapts the chooser to callers that hold a double: the diameter goes in as a float and
        // comes back only on success. The nominal size is local and starts at 0, so preselection
        // here rests on the diameter alone. On false the diameter is untouched, but sizeText may
        // have changed.
        float fitted = static_cast<float>(diameter);
        double nominal = 0.0;
        chooseStandardPipe(sizeText, fitted, nominal, false);
        if (sizeText.empty() || fitted == 0.0f)
            return false;
        diameter = fitted;
        return true;
    };
}

// Works in three stages: pick the first object and its free connector, pick a second one where the
// kind calls for it, then patch and finish the new component. Nothing is built before the picks
// have passed their checks, so a return up to that point leaves the model unpatched. Returns 1
// when a component was made and 0 on cancel, refusal or failure.
int threeDrawClass_c::insertLibraryComponent(int kind)
{
    // Declared outside the if so that the filter lasts until the function returns, through both
    // picks and the message boxes, and is removed on every exit.
    std::unique_ptr<ModalEventMuncher> filter;
    if (oglClass != nullptr) {
        filter = std::make_unique<ModalEventMuncher>(QCoreApplication::instance());
        filter->addReceiver(oglClass);
    }
    showStatusMessage("Select the first object near the end you want to fit the Library Component.");

    Vector firstPoint;
    Global3DEntity* first = nullptr;
    // A nozzle differs from the other kinds in two ways: it needs an active group of category 2,
    // and its pick may land on a bare point instead of an object.
    if (kind == ArNOZZLE) {
        if (getActiveGroup(2) == nullptr) {
            showMessage("First create a new equipment group, or activate an existing one", 2);
            return 0;
        }
        PickRetryRecord record;
        // The picked point comes back as a pointer that is owned here; null means the pick was
        // cancelled.
        std::unique_ptr<Vector> at(pickPointOrObjectRetry(nullptr, record, 0));
        if (!at) {
            showStatusMessage(insertCancelled);
            return 0;
        }
        firstPoint = *at;
        ThreeDEntity* picked = record.colourObject != nullptr ? record.colourObject : record.object;
        // A point on no object: the nozzle stands there on its own.
        if (picked == nullptr)
            return placeCatalogueComponent(firstPoint) ? 1 : 0;
        // A picked object of another class turns into null here, and is refused by the piping
        // check that both branches share.
        first = dynamic_cast<Global3DEntity*>(picked);
    } else {
        ThreeDEntity* picked = pickObject(0, &firstPoint);
        if (picked == nullptr) {
            showStatusMessage(insertCancelled);
            return 0;
        }
        first = dynamic_cast<Global3DEntity*>(picked);
    }
    if (first == nullptr || !isPipingObject(first)) {
        showMessage(notPiping, 0);
        return 0;
    }
    // The point is moved onto the axis before the connector search, so that the nearest end is
    // measured from the pipe's centre line and not from the spot on its surface.
    firstPoint = ontoAxis(first, firstPoint);
    if (!hasStandardParameters(first)) {
        showMessage(nonStandard, 0);
        return 0;
    }
    ATTRIB_CONNECT* own = first->findNearestFreeConnector(firstPoint, connectorTypeFor(kind));
    if (own == nullptr) {
        showMessage("No compatible free connector on that object", 0);
        return 0;
    }
    const bool firstIsPipe = first->getType() == ArPIPE;
    // An elbow on a component, through a connector of a type other than 2, is fitted to that one
    // object without asking for a second. On a pipe, or through a type 2 connector, the second
    // pick is offered.
    const bool elbowAlone = kind == ArELBOW && !firstIsPipe && connectorType(own) != 2;

    first->setHighlighted(1);
    redrawHighlighted();
    // From here on the first object is highlighted, so this guard clears the highlights on each
    // later return. It is declared after the earlier returns because those have nothing to clear.
    struct Highlights {
        threeDrawClass_c* window;
        ~Highlights() { window->clearHighlights(); }
    } clearOnExit{this};

    // The second object, where the kind patches between two.
    bool wantsSecond = false;
    const char* secondPrompt =
        "Select the second object near the end you want to fit the Library Component, or press escape to patch "
        "onto the first object only.";
    // Flanges, nozzles and other kinds not listed fall to the default and use the first object
    // alone. Valves and spacers ask for a second object only when the first is not a pipe.
    switch (kind) {
    case ArOLET:
        wantsSecond = true;
        secondPrompt = "Select the second object near the end you want to fit the Library Component.";
        break;
    case ArELBOW: wantsSecond = !elbowAlone; break;
    case ArREDUCER:
    case ArTEE:
    case ArCATALOGUE_BEND: wantsSecond = true; break;
    case ArVALVE:
    case ArSPACER: wantsSecond = !firstIsPipe; break;
    default: break;
    }
    Global3DEntity* second = nullptr;
    ATTRIB_CONNECT* theirs = nullptr;
    Vector secondPoint;
    if (wantsSecond) {
        showStatusMessage(secondPrompt);
        // Narrows what can be picked: pipes for reducers, tees and olets, and the first object's
        // own type for elbows and catalogue bends, so a pipe is paired with a pipe. Valves and
        // spacers pass 0, as the first pick does.
        const int wantedType = kind == ArREDUCER || kind == ArTEE || kind == ArOLET ? ArPIPE
                               : kind == ArELBOW || kind == ArCATALOGUE_BEND        ? first->getType()
                                                                                    : 0;
        ThreeDEntity* picked = pickObject(wantedType, &secondPoint);
        if (picked != nullptr) {
            second = dynamic_cast<Global3DEntity*>(picked);
            if (second == nullptr || !isPipingObject(second)) {
                showMessage(notPiping, 0);
                return 0;
            }
            if (!hasStandardParameters(second)) {
                showMessage(nonStandard, 0);
                return 0;
            }
            if (second == first) {
                showMessage("You must use different objects!", 0);
                return 0;
            }
        } else if (kind == ArOLET || showMessage("Do you want to patch onto one object?", 2) != 1) {
            // An olet cannot do without its second object and is cancelled without a question. For
            // the other kinds, answering yes skips this branch and goes on with second and theirs
            // still null.
            showStatusMessage(insertCancelled);
            return 0;
        }
    }

    if (second != nullptr) {
        secondPoint = ontoAxis(second, secondPoint);
        // Valves and spacers try one particular connector first, whatever the pick point, and fall
        // back to the nearest free one of any type. The other kinds take the free connector
        // nearest to the pick.
        theirs = kind == ArVALVE || kind == ArSPACER ? second->getConnector(2, 0)
                                                     : second->findNearestFreeConnector(secondPoint,
                                                                                        connectorTypeFor(kind));
        if (theirs == nullptr && (kind == ArVALVE || kind == ArSPACER))
            theirs = second->findNearestFreeConnector(secondPoint, -1);
        // An olet may go on without a connector on the second object, because patchOlet is given
        // the object and the first connector only.
        if (theirs == nullptr && kind != ArOLET) {
            showMessage("No free connector on that object.", 0);
            return 0;
        }
        // A valve between two objects needs connectors that face each other, so their world
        // directions must be opposite to within one degree. An angle of 179.5 degrees passes; 178
        // degrees is refused.
        if (kind == ArVALVE && theirs != nullptr) {
            Vector a, b;
            first->getConnectorDirectionWorld(a, own);
            second->getConnectorDirectionWorld(b, theirs);
            const double angle = angleBetween(a, b);
            if (std::fabs(angle - std::numbers::pi) > angleTolerance) {
                char text[160];
                std::snprintf(text, sizeof text,
                              "You cannot patch between objects in this orientation (angle %.2g degrees).",
                              angle * 180.0 / std::numbers::pi);
                showMessage(text, 0);
                return 0;
            }
        }
        if (kind == ArELBOW && theirs != nullptr) {
            if (connectorType(own) != connectorType(theirs)) {
                showMessage("No compatible components", 0);
                return 0;
            }
            // The types are known to be equal here, so testing the first connector covers both
            // sides.
            if (!firstIsPipe && connectorType(own) == 0) {
                showMessage("Cannot patch between the back of flanges", 0);
                return 0;
            }
        }
        second->setHighlighted(1);
        redrawHighlighted();
    }

    // Placed after the picks and checks so that the history level is lowered just for the building
    // steps. It must stay in scope until the end, since colouring, reparenting and reordering
    // belong to the same undo step.
    const OneUndoStep oneStep(*this);
    Global3DEntity* made = nullptr;
    std::string failure;
    if (kind == ArFLANGE) {
        // patchFlange and patchOlet hand back a StandardComponent pointer by reference, so a typed
        // local is needed before the result goes into made. An empty failure text means success.
        StandardComponent* flange = nullptr;
        failure = first->patchFlange(own, firstPoint, flange);
        made = flange;
    } else if (kind == ArOLET) {
        StandardComponent* olet = nullptr;
        failure = first->patchOlet(second, own, olet);
        made = olet;
    } else {
        Global3DEntity::PatchResult result = first->patchComponent(second, own, theirs, kind, made, {0.0, 0.0}, false);
        // A result that holds a value is an error text. A reducer that fails one way is tried
        // again with the two objects and their connectors swapped; made is reset first so that
        // nothing from the first attempt is carried over. If both fail, the second text is shown.
        if (result && kind == ArREDUCER && second != nullptr && theirs != nullptr) {
            made = nullptr;
            result = second->patchComponent(first, theirs, own, kind, made, {0.0, 0.0}, false);
        }
        if (result)
            failure = *result;
    }
    if (!failure.empty()) {
        showMessage(failure.c_str(), 0);
        return 0;
    }
    // The patch may report no error and still make nothing; this ends quietly, before made is
    // dereferenced.
    if (made == nullptr)
        return 0;

    // A new component takes the colour of the run it joins; a nozzle is green.
    RGBColour colour;
    if (kind == ArNOZZLE)
        made->setColour(RGBColour{0.0, 0.75, 0.0});
    else if (first->getColour(colour))
        made->setColour(colour);
    if (BubbleOverlayOffer offer = bubbleOverlayOffer())
        offer(made);
    // Nozzles stay where the patch put them. Other kinds move to the active pipework group, if
    // there is one, and this comes before the tree item is created because that call reads the
    // host node anew.
    if (kind != ArNOZZLE)
        if (ThreeDEntity* group = getActiveGroup(pipeworkCategory))
            made->reparent(made->getHostNode(), group, nullptr);
    made->createTreeItem(made->getHostNode());
    // Joining the run puts the component beside the first member it meets
    // in the list, not where it stands along the run; the run is put back in
    // its order from one end to the other, as a redo or a reload gives it.
    orderGroupBranch(getActiveGroup(pipeworkCategory));
    redrawAndRefreshViews();
    return 1;
}
