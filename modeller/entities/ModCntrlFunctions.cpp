// The actions of the entity menus of the Modelling Control.
#include "ModCntrlFunctions.h"

#include "core/Seam.h"
#include "modeller/entities/export/ModelExportDriver.h"

#include "BranchOrdering.h"
#include "FittingFrontEnd.h"
#include "EntityHost.h"
#include "GenericGroupObjectL.h"
#include "ObjectMenus.h"
#include "PlantDesignExport.h"
#include "StepExport.h"
#include "ThreeDEntity.h"

#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/entities/ScanPointOperations.h"
#include "ObjectClassSlots.h"
#include "modeller/entities/Cloud.h"
#include "mesh/MeshModel.h"
#include "Global3DEntity.h"
#include "modeller/shell/BrowserServices.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/KernelCalls.h"

#include "core/NativePath.h"
#include "core/PathFunctions.h"

#include "kernel/ENTITY_LIST.h"
#include "kernel/Geometry.h"
#include "kernel/Queries.h"
#include "kernel/Topology.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <set>

namespace {

// Plain fallback for when no length formatter is installed: four decimals, so 0.05 becomes
// "0.0500", or "0.0500 m" with units.
std::string defaultLength(double metres, bool withUnits)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", metres);
    return withUnits ? std::string(text) + " m" : std::string(text);
}

// Takes the first toroidal face as the answer, which gives the pipe radius of a bend. A missing
// body or one without a torus gives -1, a value no radius can have. A face without geometry is
// passed over, since dynamic_cast of null is null.
double torusMinorRadius(BODY* body)
{
    if (body == nullptr)
        return -1.0;
    ENTITY_LIST faces;
    api_get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i)
        if (const auto* t = dynamic_cast<const TORUS*>(static_cast<FACE*>(faces[i])->geometry()))
            return t->minor_radius();
    return -1.0;
}

// Every object reachable through connected partners from the connectors, each once.
void gatherConnected(ThreeDEntity* from, const ENTITY_LIST& start, std::vector<ThreeDEntity*>& out)
{
    // Holds the objects already put into out. Connections can form loops, and an object's
    // connectors are queued only on its first insertion, so the walk ends.
    std::set<ThreeDEntity*> seen;
    std::vector<ATTRIB_CONNECT*> todo;
    for (int i = 0; i < start.count(); ++i)
        todo.push_back(static_cast<ATTRIB_CONNECT*>(start[i]));
    // Works through a stack of connectors. If from is joined to B and B to C, B's connectors are
    // queued when B is found; the one leading back to from is dropped, and the one to C adds C.
    while (!todo.empty()) {
        ATTRIB_CONNECT* c = todo.back();
        todo.pop_back();
        ATTRIB_CONNECT* partner = c->getConnectedPartner();
        if (partner == nullptr)
            continue;
        // The partner is first sought from the starting entity itself and then in its whole host
        // node, so partners in another branch are found as well.
        ThreeDEntity* object = from->findObjectOfBody(ownerBodyOfAttribute(partner));
        if (object == nullptr)
            object = hostFindObjectByBody(from->getHostNode(), ownerBodyOfAttribute(partner));
        // The starting entity is left out of the result because the caller has already coloured
        // it.
        if (object == nullptr || object == from || !seen.insert(object).second)
            continue;
        out.push_back(object);
        ENTITY_LIST more = listConnections(object->getBody());
        for (int i = 0; i < more.count(); ++i)
            todo.push_back(static_cast<ATTRIB_CONNECT*>(more[i]));
    }
}

}  // namespace

EntityPrompts& entityPrompts()
{
    // Built on first use, so it can be called during start-up whatever the order in which static
    // objects are constructed. The length formatter is filled in here; callers test the other
    // prompts for null before using them.
    static EntityPrompts prompts = [] {
        EntityPrompts p;
        p.formatLength = [](double metres, bool withUnits) {
            return std::string(filterUnits(metres, withUnits));
        };
        return p;
    }();
    return prompts;
}

// Gives the user's own save folder, creating it when needed, or an empty string when it cannot be
// made or fails a test below. With TMPDIR unset or empty and user id 501 the result is
// /var/tmp/saveDir-501.
std::string entitySaveFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string folder = (base && *base) ? base : "/var/tmp";
    folder += "/saveDir-" + std::to_string(static_cast<long>(::getuid()));
    // A folder left by an earlier save is accepted at this point, and the tests below then decide
    // whether it will do.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    // lstat looks at the entry itself, so a symbolic link of this name fails the directory test.
    // The mask 077 picks out the group and other bits: mode 0700 leaves 0 and passes, mode 0750
    // leaves 050 and is refused.
    struct stat st {};
    // Only a real folder of this user that no one else may enter.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0)
        return std::string();
    return folder;
}

void ThreeDEntity::deleteCallback()
{
    threeDrawClass_c* w = getGraphParent();
    // Deleting a group takes its branch with it, so the active group is protected both as this
    // entity and as something further down in it.
    if (ThreeDEntity* active = windowFirstActiveGroup(w); active && (active == this || isInBranch(active))) {
        showMessage("Cannot delete the active group", 0);
        return;
    }
    if (getGroupCategory() != GcOTHER && showMessage("Do you really want to delete this group?", 5) != 1)
        return;
    if (ThreeDEntity* current = windowCurrentEntity(w)) {
        current->hiLiteIn3Draw(false);
        current->setCurrentEntity(true);
    }
    // Everything needed after the delete is copied to locals first, the window above and the host
    // node here. Once the lambda has run, this object is gone and no member may be read.
    RotVkNode* node = hostNode;
    ThreeDEntity* self = this;
    runSolidApi([&](outcome&) { delete self; });
    hostRepaint(node);
    windowNoteHistoryState(w);
}

void ThreeDEntity::colourCallback()
{
    // Mid grey is what the palette starts from when getColour has nothing to fill in.
    RGBColour c{0.5, 0.5, 0.5};
    getColour(c);
    ColourRecord record;
    std::snprintf(record.name, sizeof record.name, "%s", getName() ? getName() : "");
    record.red = static_cast<float>(c.red);
    record.green = static_cast<float>(c.green);
    record.blue = static_cast<float>(c.blue);
    // The palette edits the record in place, and a non-zero answer means no colour was chosen.
    // Nothing has been changed up to here, so returning is enough.
    auto palette = entityPrompts().colourPalette;
    if (palette == nullptr || palette(record) != 0)
        return;
    const RGBColour chosen{record.red, record.green, record.blue};
    setColourRecursive(chosen);
    // Connectors are looked up on a body. A group is therefore represented by its first member,
    // and connections of its later members are not followed.
    ENTITY* source = getAcisEntity();
    if (getEntityKind() == EkGROUP && children.count > 0)
        source = children.head->element->getAcisEntity();
    std::vector<ThreeDEntity*> connected;
    if (source && is_BODY(source))
        gatherConnected(this, listConnections(static_cast<BODY*>(source)), connected);
    // The partners are gathered before asking so that the question appears only when there are
    // some. The entity's own branch keeps the new colour whatever the answer is.
    if (!connected.empty() && entityMessage("Apply colour to all connected objects?\n", 2) != 0)
        for (ThreeDEntity* o : connected)
            o->setColourRecursive(chosen);
    hostRepaint(hostNode);
    windowNoteHistoryState(getGraphParent());
}

// Searches depth first and returns the first radius found, with 0.0 standing for none. A pipe or
// flange that cannot give a radius itself falls through to its children, while a bend answers at
// once.
double ThreeDEntity::findPipeRadius()
{
    if (getEntityKind() == EkOBJECT) {
        if (getType() == ArPIPE || getType() == ArFLANGE) {
            if (auto* pipe = dynamic_cast<Global3DEntity*>(this); pipe && pipe->isPipe())
                if (const auto radius = seamOrReport(objectClassSlots().pipeRadius, "objectClassSlots.pipeRadius"))
                    return radius(*pipe);
        } else if (getType() == ArBEND) {
            // The -1 for no torus must become 0.0 here. The search in the parent takes a non-zero
            // value as a hit and would stop at -1.
            const double r = torusMinorRadius(getBody());
            return r > 0.0 ? r : 0.0;
        }
    }
    // For children answering 0.0, 0.05 and 0.1 the result is 0.05, and the third is not asked.
    for (ThreeDEntity* child : listElements(children))
        if (const double r = child->findPipeRadius(); r != 0.0)
            return r;
    return 0.0;
}

// Sets the radius on the pipes and flanges of the branch and answers true as soon as one of them
// took it, so true does not mean that all did. Bends are not changed themselves, but their
// children are visited.
bool ThreeDEntity::setPipeRadiusRecursive(double radius)
{
    bool any = false;
    const bool pipe = getEntityKind() == EkOBJECT && (getType() == ArPIPE || getType() == ArFLANGE);
    if (pipe) {
        if (auto* p = dynamic_cast<Global3DEntity*>(this); p && p->isPipe())
            if (const auto set = seamOrReport(objectClassSlots().setPipeRadius, "objectClassSlots.setPipeRadius"))
                any = set(*p, radius, 0) != 0;
    }
    for (ThreeDEntity* child : listElements(children)) {
        // A flange directly beneath a pipe is passed over together with its own children. A flange
        // under a group is still set.
        if (getType() == ArPIPE && child->getType() == ArFLANGE)
            continue;
        if (child->setPipeRadiusRecursive(radius))
            any = true;
    }
    return any;
}

bool ThreeDEntity::changeDiameterCallback()
{
    // The key string attribute marks a standard pipe, whose diameter is not free to change.
    if (findKeyStringAttrib(getAcisEntity())) {
        showStatusMessage("Change Diameter not possible with Standard Pipes");
        return false;
    }
    const double r = findPipeRadius();
    if (r == 0.0)
        return false;
    auto format = entityPrompts().formatLength ? entityPrompts().formatLength : defaultLength;
    const std::string title = "Change diameter (was " + format(2.0 * r, true) + ")";
    // The model stores radii and the user works in diameters. A radius of 0.05 presets the prompt
    // with 0.1, and an entry of 0.2 is halved again to a radius of 0.1 before it is set.
    double d = 2.0 * r;
    auto prompt = entityPrompts().lengthPrompt;
    // A missing prompt is treated like a cancelled one. These early returns come before the first
    // change to the model, so they need no rollback.
    if (prompt == nullptr ||
        prompt(d, "Change diameter", title.c_str(), "Enter diameter", "Diameter", 220, 120) != 0) {
        showStatusMessage("Diameter change cancelled.");
        return false;
    }
    if (d < 0.0) {
        showStatusMessage("Diameter cannot be negative!");
        return false;
    }
    if (d > 2000.0) {
        showStatusMessage("Diameter too large!");
        return false;
    }
    if (setPipeRadiusRecursive(d / 2.0)) {
        showStatusMessage("Diameter successfully changed.");
        windowNoteHistoryState(getGraphParent());
        return true;
    }
    // No pipe reported success, so the window goes back to its last history state instead of
    // noting a new one.
    showStatusMessage("Failed to change diameter of pipe(s).");
    windowRollBackHistoryState(getGraphParent());
    return false;
}

void ThreeDEntity::renameCallback()
{
    threeDrawClass_c* w = getGraphParent();
    std::string answer;
    if (getEntityKind() == EkOBJECT) {
        // A standard component is known by its tag, so the tag is what gets edited. Its name only
        // serves as the preset text while there is no tag, and stays as it is.
        if (getType() == ArSTANDARD_COMPONENT) {
            const char* current = getTag() ? getTag() : (getName() ? getName() : "");
            if (!renameObjectPromptBox(current, "Set Tag", "Set Tag", answer))
                return;
            setTag(answer.c_str());
        } else {
            if (!renameObjectPromptBox(getName() ? getName() : "", "Rename Object", "Rename Object", answer))
                return;
            setName(answer.c_str());
        }
        windowNoteHistoryState(w);
        return;
    }
    if (getEntityKind() != EkGROUP)
        return;
    if (getGroupCategory() == GcPIPEWORK) {
        // The dialog works on this copy of the attributes, so a cancelled dialog leaves the group
        // as it was.
        AttributeMap m = getAttributeMap();
        if (!runPipeworkDetails(m, w, this, true))
            return;
        // The name travels through the dialog as an ordinary map entry. It is applied to the
        // entity and its tree item and then erased, so that it is not stored a second time among
        // the attributes.
        if (auto it = m.find("Name"); it != m.end()) {
            setName(it->second.c_str());
            if (treeItem)
                setItemText(treeItem, 0, QString::fromUtf8(it->second.c_str()));
            m.erase(it);
        }
        setAttributeMap(m);
        windowNoteHistoryState(w);
        return;
    }
    std::string current = getName() ? getName() : "";
    std::string chosen;
    if (windowIsNameFree(w, current.c_str())) {
        chosen = current;
    } else {
        // Ends with a free name, a cancelled prompt or the unchanged name. A name already in use
        // brings the prompt back with the old name preset.
        for (;;) {
            if (!renameObjectPromptBox(current, "Rename Object", "Rename Object", answer))
                return;
            if (answer == current)
                return;
            if (windowIsNameFree(w, answer.c_str())) {
                chosen = answer;
                break;
            }
            showMessage("That name is already in use, please choose another", 0);
        }
    }
    setName(chosen.c_str());
    if (treeItem)
        setItemText(treeItem, 0, QString::fromUtf8(chosen.c_str()));
    windowNoteHistoryState(w);
}

void ThreeDEntity::changeTransformCallback()
{
    setHighlightedRecursive(1);
    windowRedrawHighlighted(getGraphParent());
    getCsvPrintout(1);
    // Without an installed dialog the result is -2, the same code that is logged as a failure to
    // fill the dialog.
    auto show = entityPrompts().showObjectPlacement;
    const int result = show ? show(this) : -2;
    if (result == -2)
        std::cout << "ThreeDEntity::changeTransformCallback ==> Error populating Object Placement pop-up dialogue !!"
                  << std::endl;
    else if (result != 0)
        std::cout << "ThreeDEntity::changeTransformCallback ==> Error showing Object Placement pop-up dialogue !!"
                  << std::endl;
}

void ThreeDEntity::informationCallback()
{
    if (getEntityKind() == EkOBJECT || getEntityKind() == EkGROUP)
        getCsvPrintout(1);
}

void ThreeDEntity::saveCallback()
{
    const std::string folder = entitySaveFolder();
    // An empty folder name is how entitySaveFolder refuses, so the save function gets only a
    // folder that passed the tests there.
    if (folder.empty())
        showStatusMessage("The save folder could not be made private to this user; nothing was saved.");
    else if (auto save = entityPrompts().saveBranchBodies)
        save(this, folder);
    windowRollBackHistoryState(getGraphParent());
}

void ThreeDEntity::readCallback() { windowRollBackHistoryState(getGraphParent()); }

void ThreeDEntity::activateGroupCallback(bool on)
{
    threeDrawClass_c* w = getGraphParent();
    // Switching off passes a null group along with the category, so the call still says which
    // category's active group is meant.
    windowSetActiveGroup(w, getGroupCategory(), on ? this : nullptr);
    repaintItemList(treeItem);
}

void ThreeDEntity::showBranchCallback()
{
    showBranch();
    windowRepaint(getGraphParent());
}

void ThreeDEntity::hideBranchCallback()
{
    hideBranch();
    windowRepaint(getGraphParent());
}

void ThreeDEntity::showOnlyBranchCallback()
{
    // Hiding goes over the host's top-level objects and their branches, this one included, so
    // showBranch has to come afterwards.
    if (List<ThreeDEntity>* objects = hostObjectList(hostNode))
        for (ThreeDEntity* e : listElements(*objects))
            e->hideBranch();
    showBranch();
    windowRepaint(getGraphParent());
}

void ThreeDEntity::enableBranchCallback()
{
    enableBranch();
    windowRepaint(getGraphParent());
}

void ThreeDEntity::disableBranchCallback()
{
    disableBranch();
    windowRepaint(getGraphParent());
}

void ThreeDEntity::activateCloudsCallback()
{
    // sumOverBranch serves here only to visit the branch: the zeros add up to a total nobody
    // reads. Clouds already selected are skipped, so setSelected is not repeated on them.
    sumOverBranch(this, [](ThreeDEntity* e) {
        if (auto* cloud = dynamic_cast<Cloud*>(e); cloud && !cloud->isSelected())
            cloud->setSelected(true);
        windowRepaint(e->getGraphParent());
        return 0;
    });
}

void ThreeDEntity::deactivateCloudsCallback()
{
    sumOverBranch(this, [](ThreeDEntity* e) {
        if (auto* cloud = dynamic_cast<Cloud*>(e); cloud && cloud->isSelected())
            cloud->setSelected(false);
        windowRepaint(e->getGraphParent());
        return 0;
    });
}

void ThreeDEntity::loadCloudCallback()
{
    if (getType() == ArCLOUD)
        showStatusMessage("(This action disabled in this version.)");
}

// ---- the pipework details dialog ----------------------------------------------------------

bool runPipeworkDetails(std::map<std::string, std::string>& map, threeDrawClass_c* window, ThreeDEntity* group,
                        bool ask)
{
    auto details = entityPrompts().pipeworkDetails;
    // A missing dialog gives the same false as a cancelled one, and the caller then leaves the
    // group alone.
    return details != nullptr && details(map, window, group, ask);
}

// ---- fitting, cloning ------------------------------------------------------------

FittingFrontEnd& fittingFrontEnd()
{
    // Starts out with the fitting functions of the Modelling Control. The record is returned by
    // reference, so an entry can be replaced, and the callbacks below read it afresh on each call.
    static FittingFrontEnd frontEnd{ModellingControlFunctions::confirmRefit,
                                    ModellingControlFunctions::fitWithReferenceOrientation};
    return frontEnd;
}

bool ThreeDEntity::constrainedFitCallback()
{
    auto fit = fittingFrontEnd().fitWithReferenceOrientation;
    // Only a result above zero counts as a fit; zero, a negative number and an empty entry answer
    // false.
    return fit != nullptr && fit(this) > 0;
}

bool ThreeDEntity::fitCallback()
{
    auto fit = fittingFrontEnd().confirmRefit;
    return fit != nullptr && fit(this) != 0;
}

int ThreeDEntity::clonePlaneCallback()
{
    return cloneAlongVector(*this, Vector(0, 0, 0), Vector(0, 0, 0), 1, 0.0, hostNode, parentEntity);
}

// ---- exports ----------------------------------------------------------------------

namespace {

// Gives the depth of an entity in the tree: 0 at top level, 2 for a pipe in a group that itself
// lies in a group.
int ancestorCount(const ThreeDEntity* entity)
{
    int n = 0;
    for (const ThreeDEntity* p = entity->getParentEntity(); p != nullptr; p = p->getParentEntity())
        ++n;
    return n;
}

}  // namespace

void ThreeDEntity::ddpExportCallback()
{
    // The export state is one shared record, so the flags and the depth must be set before
    // exportModelGroup runs. The old flags are cleared as well, because a leftover from another
    // format would otherwise still be on.
    MacroExportState& s = macroExportState();
    s.ddp = true;
    s.macro = s.ascii = s.microStation = s.pds = s.intelligent = false;
    s.depth = ancestorCount(this);
    exportModelGroup(this, ModelExportMode::Ddp);
    s.pds = s.ddp = s.intelligent = false;
    // microStation is the resting state of the flags. The MicroStation menu action calls
    // exportModelGroup without setting them and so works with what the last export left behind.
    s.microStation = true;
}

void ThreeDEntity::quorbelExportCallback()
{
    MacroExportState& s = macroExportState();
    s.macro = true;
    s.ddp = s.ascii = s.microStation = s.pds = false;
    s.depth = ancestorCount(this);
    exportModelGroup(this, ModelExportMode::Quorbel);
    // pml is cleared as well, although it is not set above, so that a value raised during the
    // export does not outlast it.
    s.pds = s.ddp = s.macro = s.pml = s.intelligent = false;
    s.microStation = true;
}

void ThreeDEntity::intelligentExportCallback()
{
    MacroExportState& s = macroExportState();
    s.intelligent = true;
    s.macro = s.ddp = s.ascii = s.microStation = s.pds = false;
    s.depth = ancestorCount(this);
    // Structure groups have an exporter of their own; other entities take the common route. Both
    // run with the same flags and depth, and the reset below covers both.
    if (getEntityKind() == EkGROUP && getGroupCategory() == GcSTRUCTURE)
        intelligentExport(this);
    else
        exportModelGroup(this, ModelExportMode::Intelligent);
    s.pds = s.ddp = s.macro = s.intelligent = false;
    s.microStation = true;
}

void ThreeDEntity::visiPlanExportCallback()
{
    MacroExportState& s = macroExportState();
    s.ascii = true;
    s.ddp = s.microStation = s.pds = false;
    exportModelGroup(this, ModelExportMode::Ascii);
    s.pds = s.ascii = false;
    s.microStation = true;
}

void ThreeDEntity::scadExportCallback()
{
    MacroExportState& s = macroExportState();
    s.obj = true;
    s.ascii = s.ddp = s.microStation = s.pds = s.intelligent = false;
    exportModelGroup(this, ModelExportMode::Scad);
    // obj has to be dropped here, since none of the other export callbacks clears it and it would
    // stay on during the next export.
    s.pds = s.ascii = s.intelligent = s.obj = false;
    s.microStation = true;
}

// ---- the menu dispatch --------------------------------------------------------------

void installEntityMenuActions()
{
    // Each entry of the menu gets a function with one common signature. The fit callbacks answer
    // bool, which is turned into 1 or 0; actions without a result of their own report 1.
    menuActionSlot(MeCONSTRAINED_FIT) = [](ThreeDEntity* e, int, int) { return e->constrainedFitCallback() ? 1 : 0; };
    menuActionSlot(MeFIT) = [](ThreeDEntity* e, int, int) { return e->fitCallback() ? 1 : 0; };
    menuActionSlot(MeCLONE_PLANE) = [](ThreeDEntity* e, int, int) { return e->clonePlaneCallback(); };
    menuActionSlot(MeMICROSTATION_EXPORT) = [](ThreeDEntity* e, int, int) {
        exportModelGroup(e, ModelExportMode::MicroStation);
        return 1;
    };
    menuActionSlot(MeDDP_EXPORT) = [](ThreeDEntity* e, int, int) {
        e->ddpExportCallback();
        return 1;
    };
    menuActionSlot(MeVISIPLAN_EXPORT) = [](ThreeDEntity* e, int, int) {
        e->visiPlanExportCallback();
        return 1;
    };
    menuActionSlot(MeSCAD_EXPORT) = [](ThreeDEntity* e, int, int) {
        e->scadExportCallback();
        return 1;
    };
    menuActionSlot(MeQUORBEL_EXPORT) = [](ThreeDEntity* e, int, int) {
        e->quorbelExportCallback();
        return 1;
    };
    menuActionSlot(MeINTELLIGENT_EXPORT) = [](ThreeDEntity* e, int, int) {
        e->intelligentExportCallback();
        return 1;
    };
    using Action = void (ThreeDEntity::*)();
    // These callbacks take nothing and return nothing, so one table and one shared lambda are
    // enough for them. A further action of this shape needs just a new row.
    static const std::pair<int, Action> plain[] = {
        {MeDECIMATE, &ThreeDEntity::decimateCallback},
        {MeACCEPT_MESH, &ThreeDEntity::acceptMeshCallback},
        {MeSAVE_MESH, &ThreeDEntity::saveMeshCallback},
        {MeREAD_MESH, &ThreeDEntity::readMeshCallback},
        {MeATTACH_PLAN, &ThreeDEntity::attachPlanCallback},
        {MeRELOCATE_PLAN, &ThreeDEntity::relocatePlanCallback},
        {MeDETACH_PLAN, &ThreeDEntity::detachPlanCallback},
        {MeCLIP, &ThreeDEntity::clipCloudCallback},
        {MeRETRIEVE, &ThreeDEntity::retrieveCloudCallback},
        {MePUSH, &ThreeDEntity::pushCloudCallback},
        {MePULL, &ThreeDEntity::pullCloudCallback},
        {MeTHIN, &ThreeDEntity::thinCloudCallback},
    };
    // Static because the lambdas read it long after this function has returned. It is indexed by
    // menu entry, so the entries in the table must lie below menuEntryCount.
    static Action actions[menuEntryCount] = {};
    for (const auto& [entry, action] : plain) {
        actions[entry] = action;
        // The lambda captures nothing and finds its callback through which, the second argument.
        // This relies on the dispatcher passing the same entry number under which the slot was
        // filled.
        menuActionSlot(entry) = [](ThreeDEntity* e, int which, int) {
            (e->*actions[which])();
            return 1;
        };
    }
}

// ---- meshes -----------------------------------------------------------------------------

namespace {

// Whether the object is a mesh its menu edits and the edit's slot is
// filled (an empty slot is told).
template <typename Edit>
bool canEditMesh(ThreeDEntity* e, const Edit& edit, const char* name)
{
    // The tests run left to right: the edit's own slot is looked at only once the object is known
    // to be an unaccepted mesh, so other objects cause no report about it.
    const auto& isMesh = seamOrReport(objectClassSlots().isUnacceptedMesh, "objectClassSlots.isUnacceptedMesh");
    return isMesh && isMesh(*e) && seamOrReport(edit, name);
}

}  // namespace

void ThreeDEntity::decimateCallback()
{
    threeDrawClass_c* w = getGraphParent();
    if (!canEditMesh(this, objectClassSlots().decimateMesh, "objectClassSlots.decimateMesh"))
        return;
    objectClassSlots().decimateMesh(*this, windowDecimationPercentage(w, 50));
    windowRepaint(w);
}

void ThreeDEntity::acceptMeshCallback()
{
    if (!canEditMesh(this, objectClassSlots().acceptMesh, "objectClassSlots.acceptMesh"))
        return;
    threeDrawClass_c* w = getGraphParent();
    // Only an accepted mesh makes a new history state; the window is repainted either way.
    if (objectClassSlots().acceptMesh(*this))
        windowNoteHistoryState(w);
    windowRepaint(w);
}

void ThreeDEntity::readMeshCallback()
{
    if (!canEditMesh(this, objectClassSlots().loadMesh, "objectClassSlots.loadMesh"))
        return;
    FileDialogRequest request;
    request.kind = FileDialogRequest::OpenFile;
    request.parent = hasMainWindow() ? getMainWindow() : nullptr;
    request.objectName = "Open mesh file dialog";
    request.caption = "Choose a Mesh File to Open";
    request.startIn = "c:\\";
    request.filter = "Mesh Files (*.smf *.wrl)";
    const QStringList chosen = runFileDialog(request);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    const std::string path = fileSystemName(chosen.first());
    // A failed load returns before the renaming below, so the entity keeps its name and its tree
    // text.
    if (!objectClassSlots().loadMesh(*this, path)) {
        showStatusMessage(("Problem reading mesh file: " + nativePath(path)).c_str());
        return;
    }
    showStatusMessage(("Loaded mesh from file: " + nativePath(path)).c_str());
    const std::string base = pathBaseName(toBackslashes(path));
    setName(base.c_str());
    if (treeItem)
        setItemText(treeItem, 0, QString::fromLocal8Bit(base.c_str()));
}

void ThreeDEntity::saveMeshCallback()
{
    if (!canEditMesh(this, objectClassSlots().saveMesh, "objectClassSlots.saveMesh"))
        return;
    // The keys must match the filter texts of the request below letter for letter, because the
    // selected filter is looked up here by its text.
    static const std::map<QString, std::string> extensions = {
        {"Virtual Reality Modelling Language (*.wrl)", ".wrl"},
        {"Simple Model Format (*.smf)", ".smf"},
    };
    FileDialogRequest request;
    request.kind = FileDialogRequest::SaveFile;
    request.parent = hasMainWindow() ? getMainWindow() : nullptr;
    request.objectName = "Save File Dialog";
    request.caption = "Save mesh file name";
    request.startIn = "c:\\";
    request.filter = "Virtual Reality Modelling Language (*.wrl);;Simple Model Format (*.smf)";
    request.selectedFilter = "Virtual Reality Modelling Language (*.wrl)";
    const QStringList chosen = runFileDialog(request);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    std::string path = fileSystemName(chosen.first());
    // The file type follows the filter selected in the dialog and not the extension that was
    // typed. A filter that is not in the map leaves the path as entered.
    if (const auto ext = extensions.find(request.selectedFilter); ext != extensions.end())
        path = replaceFileExtension(path, ext->second);
    if (objectClassSlots().saveMesh(*this, path))
        showStatusMessage(("Saved mesh to file: " + nativePath(path)).c_str());
    else
        showStatusMessage(("Could not save mesh to " + nativePath(path) +
                           ". You may not have write access to this location (check with your system administrator).")
                              .c_str());
}

// ---- planes -------------------------------------------------------------------------------

void ThreeDEntity::attachPlanCallback()
{
    // Entities other than planes are ignored without a message, and so is a service that is not
    // installed. The two plan callbacks below keep the same rule.
    if (getType() == ArPLANE)
        if (auto attach = menuActionServices().attachStandaloneDxf)
            attach(*this);
}

void ThreeDEntity::relocatePlanCallback()
{
    if (getType() == ArPLANE)
        if (auto relocate = menuActionServices().relocateDxf)
            relocate(*this);
}

void ThreeDEntity::detachPlanCallback()
{
    if (getType() == ArPLANE)
        if (auto detach = menuActionServices().detachDxf)
            detach(*this, 3);
}

// ---- clouds -------------------------------------------------------------------------------

MenuActionServices& menuActionServices()
{
    // The services start out empty and are reached by reference, so whoever provides one can fill
    // it in later. Users must therefore test an entry before calling it.
    static MenuActionServices services;
    return services;
}

PipeworkCatalogueLists& pipeworkCatalogueLists()
{
    static PipeworkCatalogueLists lists;
    return lists;
}

namespace {

// Both the type number and the class have to fit. Callers get null for anything else and need no
// further check of the type.
Cloud* asCloud(ThreeDEntity* e) { return e->getType() == ArCLOUD ? dynamic_cast<Cloud*>(e) : nullptr; }

}  // namespace

void ThreeDEntity::clipCloudCallback()
{
    Cloud* cloud = asCloud(this);
    if (cloud == nullptr || cloud->isDisabled())
        return;
    const MenuActionServices& s = menuActionServices();
    // The cloud is selected just for the clipping and then left deselected and disabled. Disabled
    // is also the mark that its points have been clipped: a second clip is refused, and
    // retrieveCloudCallback accepts it.
    cloud->setSelected(true);
    cloud->clipPoints(s.isMaskOnViewWhenCreated ? s.isMaskOnViewWhenCreated(3) : false);
    cloud->setSelected(false);
    cloud->disable();
    windowRepaint(getGraphParent());
}

void ThreeDEntity::retrieveCloudCallback()
{
    Cloud* cloud = asCloud(this);
    // The counterpart of clipping, with the opposite test: an enabled cloud has nothing to
    // retrieve. The cloud ends up enabled, ready to be clipped again.
    if (cloud == nullptr || !cloud->isDisabled())
        return;
    cloud->setSelected(true);
    cloud->retrievePoints();
    cloud->setSelected(false);
    cloud->enable();
    windowRepaint(getGraphParent());
}

namespace {

void pushOrPull(ThreeDEntity* e, bool push)
{
    Cloud* cloud = asCloud(e);
    if (cloud == nullptr || cloud->isDisabled())
        return;
    // Unlike clipping and retrieving, this leaves the cloud selected afterwards.
    cloud->setSelected(true);
    threeDrawClass_c* w = e->getGraphParent();
    // Pushing and pulling differ only in the point function handed over; the walk over the
    // document's loaded scans is the same.
    documentForEachLoadedScan(documentOfWindow(w), push ? pushScanPoint : pullScanPoint, true);
    windowRepaint(w);
}

}  // namespace

void ThreeDEntity::pushCloudCallback() { pushOrPull(this, true); }

void ThreeDEntity::pullCloudCallback() { pushOrPull(this, false); }

void ThreeDEntity::thinCloudCallback()
{
    Cloud* cloud = asCloud(this);
    if (cloud == nullptr)
        return;
    threeDrawClass_c* w = getGraphParent();
    // Presets the prompt, which changes it in place and is given 0.0001 and 100 as its limits.
    double spacing = windowThinningDistance(w, 0.01);
    auto prompt = entityPrompts().numberPrompt;
    if (prompt == nullptr || prompt(spacing, "Points Thining Options", "Spacing", "m", 0.0001, 100.0,
                                    "Enter value here", "", 270, 140) != 0)
        return;
    cloud->thin(static_cast<float>(spacing));
    // The window remembers the spacing only after the thinning, so a cancelled prompt keeps the
    // former value for next time.
    windowSetThinningDistance(w, spacing);
    windowRepaint(w);
}

// The seams declared here, in the list the start-up checks.
namespace {
// These objects register themselves while the program starts. The lambdas go through the accessor
// functions, which build their record on first use, so the order of construction across files does
// not matter. The members are read when a lambda is called and not when it is listed.
const SeamListing listedSeam("menuActionServices", [] { return menuActionServices().members(); });
const SeamListing listedCatalogueLists("pipeworkCatalogueLists", [] { return pipeworkCatalogueLists().members(); });
const SeamListing listedPrompts("entityPrompts", [] { return entityPrompts().members(); });
}  // namespace
