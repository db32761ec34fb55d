/*
 * Decides which node menu entries are offered for a node and carries out the chosen one, for a
 * single node or a whole selection. Three shared lists hold the texts, one for each node level
 * from 0 to 2, and an entry's position in its list is its identity throughout: the hide filter,
 * the disable list and the dispatch all use the same index. A chosen entry goes through
 * linkCallListView, which offers it to runRegistrationEntry before its own cases. The node
 * clipboard and the running selection are shared state: entries other than paste clear the
 * clipboard unless run quietly, and deleted nodes must be taken out of the selection while it is
 * being walked.
 */
#include "NodeMenus.h"
#include "ActiveThreeDrawWindow.h"
#include "ModelDocument.h"

#include "ImageNode.h"
#include "ModelItems.h"
#include "ModelServices.h"
#include "ModelTrace.h"
#include "RotVkNode.h"

#include "modeller/shell/BrowserServices.h"
#include "modeller/shell/EntityListRows.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/ListEntityHooks.h"
#include "modeller/shell/MainWindowServices.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace {
// Keeps the lists from being filled twice; a second fill would throw away texts changed since the
// first.
bool menusBuilt = false;
// Held outside the loop that walks it so that forgetNodeInSelectionRun can take out nodes during
// the walk. It is empty between runs.
std::vector<RotVkNode*> selectionRun;

void fill(PopFunctionList& list, std::initializer_list<const char*> texts)
{
    list.clear();
    for (const char* text : texts) list.emplace_back(text);
}

// Looks for a case-sensitive piece of the text, changes the first match only and does nothing
// without one. The "&" marks count as characters: "Add Active" is found in "&Add Active Scan", but
// "Paste" would not be found in "Pa&ste".
void rewriteFirst(PopFunctionList& list, const char* contains, const char* text)
{
    for (PopFunction& f : list)
        if (f.text.find(contains) != std::string::npos) {
            f.text = text;
            return;
        }
}

bool registrationTask() { return browserCurrentTask() == "Registration"; }

int kindOf(const RotVkNode* node)
{
    return node != nullptr && node->getBrowserItem() != nullptr ? getItemKind(node->getBrowserItem()) : -1;
}

// Ignores case. The length check keeps the pointer from starting before the text: for "Scan01.WZC"
// and ".wzc" the comparison starts at 10 - 4 = 6 and matches.
bool endsWith(const std::string& text, const std::string& end)
{
    if (text.size() < end.size()) return false;
    return strcasecmp(text.c_str() + text.size() - end.size(), end.c_str()) == 0;
}

// The world view has a locked bundle (a node with the row kind 142).
bool hasLockedBundle(RotVkNode* world)
{
    std::vector<RotVkNode*> locked;
    world->findNodesByItemKind(locked, 142);
    return !locked.empty();
}

// Children 0 to 2 are not looked at; a single matching name below a later child is enough. The
// test is on the node's name, whether or not the scan is loaded.
bool hasWzcScans(RotVkNode* world)
{
    for (int i = 3; i < world->getChildCount(); ++i)
        for (int j = 0; j < world->getChildNode(i)->getChildCount(); ++j)
            if (endsWith(world->getChildNode(i)->getChildNode(j)->getName(), ".wzc")) return true;
    return false;
}

// Paste is judged by the first clipboard node alone; the filter does not look at the levels of the
// others.
RotVkNode* firstClipboardNode() { return nodeClipboard().empty() ? nullptr : nodeClipboard().front(); }
}  // namespace

// Empty until buildNodeMenus has run. Callers get the list itself, so a changed text stays changed
// for the next node of that level.
PopFunctionList& worldViewMenuEntries()
{
    static PopFunctionList list;
    return list;
}

PopFunctionList& viewpointMenuEntries()
{
    static PopFunctionList list;
    return list;
}

PopFunctionList& scanNodeMenuEntries()
{
    static PopFunctionList list;
    return list;
}

// Setting this to true ends a selection run before its next node; the action in progress still
// finishes. Each run resets it at the start, so a value set between runs has no effect.
bool& stopSelectionRun()
{
    static bool stop = false;
    return stop;
}

void buildNodeMenus()
{
    if (menusBuilt) return;
    menusBuilt = true;
    // Blank texts are entries too and take up an index, which is why "Pa&ste" is 3 and "&Import
    // Model" is 5. A change of order here has to be followed in the filter arrays, the disabled
    // indices, both dispatch switches, isPaste and isDelete.
    fill(worldViewMenuEntries(),
         {"New Empty &Viewpoints", "&New Viewpoints from File", "", "Pa&ste", "", "&Import Model", "",
          "&Placement ...", "Propa&gate", "&Apply Current Transforms to Images",
          "&Write Model Report Targets to Images", "", "&Register All Scans", "&Register All Scans and Bundle Adjust",
          "&Bundle Adjust", "", "&Find AutoTargets in all Scans"});
    fill(viewpointMenuEntries(),
         {"&Add Active Scan", "&Registration Reference", "Register &to Reference", "Register with &Objects",
          "Register with &Targets", "", "&Copy", "Cu&t", "Pa&ste", "&Rename ...", "&Delete", "", "Sho&w", "&Hide", "",
          "&Placement ...", "Propa&gate", "", "E&xport nodes as PXO file"});
    fill(scanNodeMenuEntries(),
         {"&Load Scan", "&Reload Scan", "&Unload Scan", "&Update Scan Header", "&View Scan in 2D Image Window",
          "&View Scan in Bubble Window", "&Load Scan, view in 2D Image Window", "&Load Scan, view in Bubble Window", "",
          "&Copy", "Cu&t", "&Delete", "", "Sho&w", "&Hide", "", "&Placement ...", "", "&Show Thinned Points",
          "&Hide Thinned Points", "&Find AutoTargets", "Calculate errors to survey", "Lock", "Unlock",
          "Export as CRD"});
}

// Returns the indices to hide, in ascending order. A null node or a level outside 0 to 2 gives an
// empty result, which hides nothing.
std::vector<int> createMenuFiltersCmpBrsrNodes(RotVkNode* node)
{
    buildNodeMenus();
    std::vector<int> hidden;
    if (node == nullptr) return hidden;
    const int level = node->getLevel();
    if (level < 0 || level > 2) {
        rvkTrace("RotVkNode::getTopMenuFilter ==> invalid niveau = ", level);
        return hidden;
    }
    const bool reg = registrationTask();
    std::vector<unsigned char> hide;
    RotVkNode* clip = firstClipboardNode();
    if (level == 0) {
        PopFunctionList& list = worldViewMenuEntries();
        const bool locked = hasLockedBundle(node);
        if (locked)
            rewriteFirst(list, "Register All Scans", "&Register Bundle to Survey");
        else
            rewriteFirst(list, "Register Bundle to Survey", "&Register All Scans");
        hide.assign(list.size(), 0);
        const bool w = reg && hasWzcScans(node);
        // Pasting needs a node one level below the target: level 1 for the world view here, level
        // 2 for a viewpoint further down.
        const bool paste = reg && clip != nullptr && clip->getLevel() == 1;
        const ModelDocument* document = node->getDocument();
        const bool pxr = document != nullptr && endsWith(document->getFileName(), ".pxr");
        // One value per list entry, in list order. The loop below runs to the list's size, so a
        // new entry needs its value at the same position or the read goes past the array.
        const bool shown[] = {reg, reg, reg, paste, paste, reg, reg, true, reg, reg, reg && pxr, w, w, w && !locked,
                              w, w, w};
        for (std::size_t i = 0; i < hide.size(); ++i) hide[i] = shown[i] ? 0 : 1;
    } else if (level == 1) {
        PopFunctionList& list = viewpointMenuEntries();
        // Viewpoints and survey nodes share one list, so the text of entry 0 is set in both cases;
        // otherwise the text for the node shown before would remain.
        const bool survey = kindOf(node) == 124;
        if (survey)
            rewriteFirst(list, "Add Active", "Load Survey");
        else
            rewriteFirst(list, "Load Survey", "&Add Active Scan");
        hide.assign(list.size(), 0);
        RotVkNode* active = node->getActiveViewpoint();
        const bool firstLoaded = node->hasLoadedFirstScan();
        const bool paste = clip != nullptr && clip->getLevel() == 2;
        // With no active viewpoint but a first scan loaded, entry 1 is shown and entry 2 hidden,
        // as there is no reference to register to. On the active viewpoint itself both are hidden.
        const bool shown[] = {true, active != node && firstLoaded, active != nullptr && active != node && firstLoaded,
                              false, !survey, true, !survey, !survey, paste, !survey, !survey, !survey,
                              !node->isVisible(), node->isVisible(), !survey, !survey, !survey, true, true};
        for (std::size_t i = 0; i < hide.size(); ++i) hide[i] = shown[i] ? 0 : 1;
        // Outside the registration task only show, hide and placement can remain. This step only
        // hides more, so placement stays hidden for a survey node.
        if (!reg)
            for (std::size_t i = 0; i < hide.size(); ++i)
                if (i != 12 && i != 13 && i != 15) hide[i] = 1;
    } else {
        PopFunctionList& list = scanNodeMenuEntries();
        hide.assign(list.size(), 0);
        const bool inSurvey = kindOf(node->getParentNode()) == 124;
        const bool loaded = node->hasLoadedScan();
        const std::string name = node->getName();
        const int kind = kindOf(node);
        // For an unloaded "a.wzc" outside a survey, entries 0, 6 and 7 are shown and 2 to 5
        // hidden. For a loaded ".xyz" scan it is 2, 4 and 5, with the header update left out. Row
        // kinds 141 and 142 choose between Lock and Unlock.
        const bool shown[] = {!loaded && !inSurvey,
                              false,
                              loaded,
                              loaded && !endsWith(name, ".xyz"),
                              loaded,
                              loaded,
                              !loaded && endsWith(name, ".wzc"),
                              !loaded && endsWith(name, ".wzc"),
                              !inSurvey,
                              reg && !inSurvey,
                              reg && !inSurvey,
                              reg,
                              reg,
                              !node->isVisible(),
                              node->isVisible(),
                              !inSurvey,
                              reg && !inSurvey,
                              reg && !inSurvey,
                              false,
                              false,
                              reg && !inSurvey,
                              false,
                              kind == 141,
                              kind == 142,
                              kind == 141 || kind == 142};
        for (std::size_t i = 0; i < hide.size(); ++i) hide[i] = shown[i] ? 0 : 1;
    }
    // Turns the flags into positions: 0, 1, 0, 1 becomes the indices 1 and 3.
    for (std::size_t i = 0; i < hide.size(); ++i)
        if (hide[i]) hidden.push_back(static_cast<int>(i));
    return hidden;
}

// Separate from the hidden entries: these indices are reported even if the filter hides the same
// entry. Adding the active scan needs a single-scan window, but a survey node's entry 0 does not.
// Level 2 nodes have nothing disabled here.
std::vector<int> disabledNodeMenuEntries(RotVkNode* node)
{
    std::vector<int> disabled;
    if (node == nullptr) return disabled;
    const bool nothingToPropagate = !node->hasTransformToPropagate();
    if (node->getLevel() == 0 && nothingToPropagate) disabled.push_back(8);
    if (node->getLevel() == 1) {
        if (kindOf(node) != 124 && lastSingleScanWindow() == nullptr) disabled.push_back(0);
        if (nothingToPropagate) disabled.push_back(16);
    }
    return disabled;
}

// Returns 1 in every case, also for blank or unknown entries, so the result says nothing about
// success. Neither the delete question nor the clipboard clearing happens here; the two run
// functions below see to those.
int RotVkNode::linkCallListView(int menuIndex, int entryIndex)
{
    if (runRegistrationEntry(menuIndex, entryIndex) != 0) return 1;
    if (menuIndex == 0) {
        switch (entryIndex) {
        case 3: pasteNode(); break;
        case 5: importSatFile(); break;
        case 7: placement(); break;
        default: break;
        }
    } else if (menuIndex == 1) {
        switch (entryIndex) {
        case 1:
            setActiveViewpoint(this);
            // The reference's row takes its colour.
            repaintItemList(browserItem);
            break;
        case 6: copyToClipboard(); break;
        case 7: cutToClipboard(); break;
        case 8: pasteNode(); break;
        case 9: rename(); break;
        // The node may no longer exist after this call, so nothing behind the switch may touch its
        // members.
        case 10: rvkDelete(this); break;
        case 12: show(); break;
        case 13: hide(); break;
        case 15: placement(); break;
        default: break;
        }
    } else if (menuIndex == 2) {
        switch (entryIndex) {
        case 0: loadImage(nullptr); break;
        case 1: takeActiveImage(); break;
        case 2: unloadImage(); break;
        case 3: registration(); break;
        // Two entries share one call because the menu offers 4 for a loaded scan and 6 for an
        // unloaded .wzc; entries 5 and 7 pair up in the same way.
        case 4:
        case 6: displayImage(); break;
        case 5:
        case 7: displayBubble(0); break;
        case 9: copyToClipboard(); break;
        case 10: cutToClipboard(); break;
        case 11: rvkDelete(this); break;
        case 13: show(); break;
        case 14: hide(); break;
        case 16: placement(); break;
        case 18: showMask(1); break;
        case 19: showMask(0); break;
        case 20: findAutoTargets(); break;
        case 22: setBundleState(true); break;
        case 23: setBundleState(false); break;
        default: break;
        }
    }
    return 1;
}

namespace {
bool isPaste(int menuIndex, int entryIndex)
{
    return (menuIndex == 0 && entryIndex == 3) || (menuIndex == 1 && entryIndex == 8);
}

// The world view menu has no delete entry, so menu 0 is not tested.
bool isDelete(int menuIndex, int entryIndex)
{
    return (menuIndex == 1 && entryIndex == 10) || (menuIndex == 2 && entryIndex == 11);
}
}  // namespace

// A quiet call skips both the clipboard clearing and the delete question. The result is 0 for a
// null node or a declined question, otherwise what linkCallListView returns.
int runNodeMenuEntry(RotVkNode* node, int menuIndex, int entryIndex, bool quiet)
{
    // Paste is left out because it still needs the contents. Clearing comes before the question,
    // so a declined delete empties the clipboard too.
    if (!quiet && !isPaste(menuIndex, entryIndex)) nodeClipboard().clear();
    if (node == nullptr) return 0;
    if (!quiet && isDelete(menuIndex, entryIndex)) {
        const char* question = printfToBuffer("Are you sure you wish to\ndelete '%s'?", node->getName());
        if (modelMessage(question, 2) != 1) return 0;
    }
    return node->linkCallListView(menuIndex, entryIndex);
}

// Asks and clears once for the whole selection, then calls linkCallListView directly; going
// through runNodeMenuEntry would, unless quiet, repeat both for each node. The result is 0 whether
// the run finished, was stopped or was declined.
int runNodeMenuEntryOnSelection(const std::vector<RotVkNode*>& selection, int menuIndex, int entryIndex)
{
    if (!isPaste(menuIndex, entryIndex)) nodeClipboard().clear();
    if (isDelete(menuIndex, entryIndex) && modelMessage("Are you sure you wish to\ndelete multiple nodes?", 2) != 1)
        return 0;
    stopSelectionRun() = false;
    // Works on a copy, so removals during the run leave the caller's selection as it was.
    selectionRun = selection;
    // Deleting a node removes it from the run; the walk starts again then.
    std::vector<RotVkNode*> done;
    for (std::size_t i = 0; i < selectionRun.size() && !stopSelectionRun();) {
        RotVkNode* node = selectionRun[i];
        if (node == nullptr || std::find(done.begin(), done.end(), node) != done.end()) {
            ++i;
            continue;
        }
        done.push_back(node);
        // A changed size is the sign that nodes were taken out, perhaps several at once, after
        // which the old index could skip one or lie past the end.
        const std::size_t before = selectionRun.size();
        node->linkCallListView(menuIndex, entryIndex);
        i = selectionRun.size() != before ? 0 : i + 1;
    }
    selectionRun.clear();
    showStatusMessage("");
    return 0;
}

// Has to be called for a node that is deleted during a run, or the walk would use its dead
// pointer. All occurrences are removed, and outside a run the call has no effect.
void forgetNodeInSelectionRun(RotVkNode* node)
{
    selectionRun.erase(std::remove(selectionRun.begin(), selectionRun.end(), node), selectionRun.end());
}
