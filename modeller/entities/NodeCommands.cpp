/*
 * Walks the objects listed under a node, or under a document's root, applies one small function to
 * them and adds up the answers. The menu slots reach one node's own list, while the window
 * commands go through overModel down the whole tree, and locked nodes are passed over in both.
 * Commands that change the model then note a history state and repaint the window. Group creation
 * settles the parent and the name first and links the new group in last. Prompts and outside
 * services come through replaceable function slots, and installNodeMenuActions must run before the
 * node submenus can answer.
 */
#include "NodeCommands.h"

#include "core/Seam.h"
#include "EntityHost.h"
#include "GenericGroupObjectL.h"
#include "ModCntrlFunctions.h"
#include "ObjectClassSlots.h"
#include "ObjectMenus.h"

#include "modeller/entities/Cloud.h"

#include "modeller/shell/BrowserServices.h"
#include "modeller/shell/EntityListRows.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/MainWindowServices.h"

#include "core/TextFunctions.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Sums f over the node's own list and, with recurse set, over its child nodes to full depth, since
// recurse is handed down unchanged. With f answering 1, a node of 2 objects whose one child holds
// 3 gives 5 with recurse and 2 without.
template <class F>
int overObjects(RotVkNode* node, int recurse, F f)
{
    // A locked node ends the descent here, so its unlocked children are left out too. The null
    // test also covers a document without a root node.
    if (node == nullptr || hostIsLocked(node))
        return 0;
    int sum = 0;
    for (ThreeDEntity* e : listElements(*hostObjectList(node)))
        sum += f(e);
    if (recurse)
        for (int i = 0; i < hostChildCount(node); ++i)
            sum += overObjects(hostChildNode(node, i), recurse, f);
    return sum;
}

// Tells the user the outcome and answers whether anything moved; cloudsOfModelToBasket relies on
// that answer to decide on a history state.
bool reportClouds(int moved)
{
    if (moved < 1) {
        showStatusMessage("No clouds to move to the Cloud Basket.");
        return false;
    }
    char text[96];
    std::snprintf(text, sizeof text, "%d clouds moved to the Cloud Basket.", moved);
    showStatusMessage(text);
    return true;
}

}  // namespace

extern "C" {
// The answer counts the listed objects the branch call was made on, not the members of their
// branches; the hide, enable and disable commands count the same way.
int showAllObjectsOfNode(RotVkNode* node, int recurse)
{
    return overObjects(node, recurse, [](ThreeDEntity* e) {
        e->showBranch();
        return 1;
    });
}
int hideAllObjectsOfNode(RotVkNode* node, int recurse)
{
    return overObjects(node, recurse, [](ThreeDEntity* e) {
        e->hideBranch();
        return 1;
    });
}
int enableAllObjectsOfNode(RotVkNode* node, int recurse)
{
    return overObjects(node, recurse, [](ThreeDEntity* e) {
        e->enableBranch();
        return 1;
    });
}
int disableAllObjectsOfNode(RotVkNode* node, int recurse)
{
    return overObjects(node, recurse, [](ThreeDEntity* e) {
        e->disableBranch();
        return 1;
    });
}
// Here each object answers with its own number of moved clouds, so the sum can exceed the number
// of objects. Child nodes are not visited; moveAllCloudsOfModelToBasket is the variant that covers
// the tree.
int moveAllCloudsOfNodeToBasket(RotVkNode* node)
{
    return reportClouds(overObjects(node, 0, [](ThreeDEntity* e) { return e->moveCloudsToBasket(0); })) ? 1 : 0;
}
int moveUnusedCloudsOfNodeToBasket(RotVkNode* node)
{
    return reportClouds(overObjects(node, 0, [](ThreeDEntity* e) { return e->moveUnusedCloudsToBasket(0); })) ? 1
                                                                                                              : 0;
}
}

// Returned by reference so that a caller can put another prompt in place. The default passes a
// null group, which makes the dialog one for a new group.
PipeworkDetailsPrompt& pipeworkDetailsPrompt()
{
    static PipeworkDetailsPrompt prompt = [](AttributeMap& map, RotVkNode* node, bool ask) {
        return runPipeworkDetails(map, hostWindow(node), nullptr, ask);
    };
    return prompt;
}

// Starts out null; createNewGroup then skips the choice of a parent by task.
CurrentTaskFunction& currentTaskFunction()
{
    static CurrentTaskFunction f = nullptr;
    return f;
}

// Everything that can be cancelled comes before the group is allocated, so a false answer leaves
// the lists, the active group and *made untouched.
bool createNewGroup(ThreeDEntity* parentGroup, int type, RotVkNode* node, int kind, ThreeDEntity** made,
                    const char* name)
{
    if (node == nullptr)
        return false;
    // The parent is settled in steps: the given entity counts if it is a composite group, an
    // active collection overrides it, and failing that the active group of the current task
    // decides.
    ThreeDEntity* parent = (parentGroup && parentGroup->getType() == ArCOMPOSITE_GROUP) ? parentGroup : nullptr;
    threeDrawClass_c* w = hostWindow(node);
    if (ThreeDEntity* collection = windowGetActiveGroup(w, GcCOLLECTION)) {
        parent = collection;
    } else if (kind != 3 && currentTaskFunction()) {
        const std::string task = currentTaskFunction()();
        const int c = task == "Pipework" ? GcPIPEWORK : task == "Structure" ? GcSTRUCTURE
                                                    : task == "Equipment"   ? GcEQUIPMENT
                                                                            : -1;
        // The new group becomes a sibling of the active one, so it takes that group's parent. If
        // the active group has none, parent turns null even when parentGroup was usable, and the
        // new group goes into the node's list.
        if (c > 0)
            if (ThreeDEntity* active = windowGetActiveGroup(w, c))
                parent = active->getParentEntity();
    }
    AttributeMap m;
    std::string n;
    if (kind == 0) {
        if (name && *name)
            m["Name"] = name;
        // A given name is placed in the map and the prompt is told not to ask. Accepted or not, a
        // map that comes back without "Name" creates nothing.
        PipeworkDetailsPrompt prompt = pipeworkDetailsPrompt();
        if (prompt == nullptr || !prompt(m, node, !(name && *name)) || m.find("Name") == m.end())
            return false;
        n = m["Name"];
        // The name goes to the constructor, so it is taken out of the map before the rest is
        // stored as attributes.
        m.erase("Name");
    } else if (kind >= 1 && kind <= 3) {
        // Indexed by kind, with an empty entry for pipework, which never gets here. Kind 2 asks
        // with "Enter New Structure Name". A collection adds no attribute, so its map stays empty
        // and is not set.
        static const char* const words[] = {"", "Equipment", "Structure", "Collection"};
        if (kind == 1)
            m["Equipment"] = "Equipment";
        if (kind == 2)
            m["Structure"] = "Structure";
        if (name && *name) {
            n = name;
        } else {
            const std::string label = std::string("Enter New ") + words[kind] + " Name";
            std::string answer;
            if (!renameObjectPromptBox(n, label.c_str(), "New Group", answer))
                return false;
            n = answer;
        }
    } else {
        return false;
    }
    auto* g = new GenericGroupObjectL(node, parent, 1, type, n.c_str(), GbGROUP);
    if (!m.empty())
        g->setAttributeMap(m);
    if (made)
        *made = g;
    // Active groups are indexed one above the kind: pipework, kind 0, is stored under 1 and a
    // collection, kind 3, under 4.
    windowSetActiveGroup(w, kind + 1, g);
    // Handing parent to the constructor is not relied on for the link: the group is appended here
    // to exactly one list, the parent's children or the node's objects.
    if (parent)
        parent->getChildren().addTail(g);
    else
        hostObjectList(node)->addTail(g);
    // The row must exist before the list can scroll to it.
    g->createTreeItem(node);
    scrollListToItem(g->getTreeItem());
    return true;
}

// "cn=SAMPLE an=45" gives two entries, while "cn=A=B" splits into three parts and fails. out is
// not cleared, pairs read before a failure stay in it, and emplace keeps the first value of a
// repeated key: "cn=A cn=B" leaves A.
bool parseKeyValuePairs(const std::string& text, std::map<std::string, std::string>& out)
{
    for (const std::string& piece : splitStringEscaped(text, " ", '\\')) {
        const std::vector<std::string> parts = splitStringEscaped(piece, "=", '\\');
        if (parts.size() != 2)
            return false;
        out.emplace(parts[0], parts[1]);
    }
    return true;
}

void installNodeMenuActions()
{
    // Runs first so that the three slots assigned below hold these actions, whatever it put there.
    installEntityMenuActions();
    menuActionSlot(MeDISPLAY_OBJECTS) = [](ThreeDEntity* e, int, int position) {
        RotVkNode* node = e->getHostNode();
        switch (position) {
        case 0: return showAllObjectsOfNode(node, 0);
        case 1: return hideAllObjectsOfNode(node, 0);
        case 2: return enableAllObjectsOfNode(node, 0);
        case 3: return disableAllObjectsOfNode(node, 0);
        default: return 0;
        }
    };
    menuActionSlot(MeCLOUDS) = [](ThreeDEntity* e, int, int position) {
        if (position == 0)
            return moveAllCloudsOfNodeToBasket(e->getHostNode());
        if (position == 1)
            return moveUnusedCloudsOfNodeToBasket(e->getHostNode());
        return 0;
    };
    // The menu position serves as the kind, so positions outside 0 to 3 create nothing. The empty
    // name makes createNewGroup ask for one.
    menuActionSlot(MeCREATE_NEW_GROUP) = [](ThreeDEntity* e, int, int position) {
        ThreeDEntity* made = nullptr;
        return createNewGroup(e, getEntityTypeFromMenuIndex(position), e->getHostNode(), position, &made, "") ? 1
                                                                                                              : 0;
    };
}

// ---- the Modelling Control window's commands ----------------------------------

namespace {

// f is a plain function pointer, so the lambdas passed in cannot capture; whatever they need must
// come from the entity.
int overModel(threeDrawClass_c* window, int (*f)(ThreeDEntity*))
{
    return overObjects(documentRootNode(documentOfWindow(window)), 1, f);
}

void noteModelChange(threeDrawClass_c* window)
{
    documentNoteHistoryState(documentOfWindow(window), 1);
}

void cloudsOfModelToBasket(threeDrawClass_c* window, bool unused)
{
    if (window == nullptr)
        return;
    const int moved = unused ? overModel(window, [](ThreeDEntity* e) { return e->moveUnusedCloudsToBasket(0); })
                             : overModel(window, [](ThreeDEntity* e) { return e->moveCloudsToBasket(0); });
    // The repaint happens even when nothing moved, the history state only after a real move.
    windowRepaint(window);
    if (reportClouds(moved))
        noteModelChange(window);
}

// An empty slot answers -1 like a cancelled prompt, so callers need just the one test against 0.
int askText(std::string& text, const char* caption, const char* title, const char* tooltip, const char* label)
{
    auto prompt = entityPrompts().stringPrompt;
    return prompt ? prompt(text, caption, title, tooltip, label, 400, 140) : -1;
}

}  // namespace

extern "C" {
void displayObjectsOfTypeOfNode(RotVkNode*, int) { showStatusMessage("(This action disabled in this version.)"); }

int undoInWindow(threeDrawClass_c* window)
{
    return documentUndo(documentOfWindow(window));
}

int redoInWindow(threeDrawClass_c* window)
{
    return documentRedo(documentOfWindow(window));
}

void moveUnusedCloudsOfModelToBasket(threeDrawClass_c* window) { cloudsOfModelToBasket(window, true); }

void moveAllCloudsOfModelToBasket(threeDrawClass_c* window) { cloudsOfModelToBasket(window, false); }

// Looks inside each object's branch, because clouds can sit below the listed objects. Clouds that
// are not selected are left alone, and the count is dropped.
void deactivateAllCloudsOfModel(threeDrawClass_c* window)
{
    overModel(window, [](ThreeDEntity* e) {
        return sumOverBranch(e, [](ThreeDEntity* x) {
            if (x->getType() == ArCLOUD && x->isSelected())
                if (auto* cloud = dynamic_cast<Cloud*>(x)) {
                    cloud->setSelected(false);
                    return 1;
                }
            return 0;
        });
    });
}

// The 1 means that the rebuild ran, not how many objects it reached; 0 means there was no window.
int upgradeObjectsOfModel(threeDrawClass_c* window)
{
    if (window == nullptr)
        return 0;
    overModel(window, [](ThreeDEntity* e) {
        e->rebuildBranchBodies();
        return 1;
    });
    noteModelChange(window);
    windowRepaint(window);
    return 1;
}

int emptyHoldingNode(threeDrawClass_c* window, RotVkNode* node)
{
    if (window == nullptr || node == nullptr)
        return 0;
    // A zero answer, as for a node that was already empty, leaves the history alone.
    const int deleted = hostClearObjects(node);
    if (deleted)
        noteModelChange(window);
    windowRepaint(window);
    return deleted;
}

void saveSelectedGroupsOfModel(threeDrawClass_c* window)
{
    windowSaveSelectedGroups(window);
}

void searchAndReplaceInModel(threeDrawClass_c* window)
{
    // Tested before the prompts, so the user is not asked for terms that have no model to run on.
    if (documentRootNode(documentOfWindow(window)) == nullptr)
        return;
    std::string search;
    if (askText(search, "Enter search criteria", "Search",
                "Please use space delimited key value pairs (i.e cn=SAMPLE an=45 ).\nTerms are ANDED together.\n"
                "Component name 'cn' searches support partial matching (i.e cn=A will match cn=BAC)",
                "Enter search criteria") != 0)
        return;
    std::string replacement;
    if (askText(replacement, "Enter replacement", "Replacement",
                "Please use space delimited key value pairs (i.e cn=SAMPLE an=45 ).\n"
                "Component name 'cn' searches support partial replacements",
                "Enter replacement") != 0)
        return;
    const ObjectClassSlots& classSlots = objectClassSlots();
    // Both slots are checked before either is called, so a search is not started that could not be
    // finished.
    if (!seamOrReport(classSlots.startCatalogueSearch, "objectClassSlots.startCatalogueSearch", true) ||
        !seamOrReport(classSlots.finishCatalogueSearch, "objectClassSlots.finishCatalogueSearch", true))
        return;
    if (!classSlots.startCatalogueSearch(search, replacement))
        return;
    // The terms must be set by the start call before the branches are matched, and the finish call
    // comes after the walk to give the total. Objects under locked nodes are not matched.
    overModel(window, [](ThreeDEntity* e) {
        e->matchSearchTermsInBranch();
        return 1;
    });
    const int matched = classSlots.finishCatalogueSearch(documentRootNode(documentOfWindow(window)));
    showStatusMessage(("Search and replace: Updated " + std::to_string(matched) + " objects").c_str());
    noteModelChange(window);
    windowRepaint(window);
}
}

// The seams declared here, in the list the start-up checks.
namespace {
// The lambda reads the slot when it is called, so a task function filled in after this object is
// built still counts.
const SeamListing listedSeam("currentTaskFunction", [] { return static_cast<bool>(currentTaskFunction()); });
}  // namespace
