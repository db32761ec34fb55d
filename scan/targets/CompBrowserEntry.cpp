/*
 * Gives a browser row its model-side behaviour and hands the steps that need the user interface to
 * the function pointers in one file-wide hooks record. A menu choice travels as two numbers, table
 * and item: the index functions turn an entry's kind into a table, the call wrappers pass the pair
 * to the entry, and linkCallCmpBrsr turns it into a delete or a rename. A hook is tested before it
 * is called, so an unset slot skips its step. The record is read without a lock, so it must be
 * filled before other threads make entries.
 */
#include "CompBrowserEntry.h"

#include "core/Seam.h"
#include <atomic>
#include <cstdio>
#include <sstream>

// Both are the window's: set and read on the GUI thread, by the browser's
// item making and menu actions, never by an entry made on a worker.
EntryIconCallback entryIconCallback = nullptr;
bool menuStopFlag = false;

namespace {

// Installed by the program at start-up, before any worker; read after.
CompBrowserHooks hooks;

// Menu choices come back as positions in these lists, so reordering or inserting an entry changes
// what an item number does. In target, item 0 is "&Delete" and item 1 "&Rename", the numbers
// linkCallCmpBrsr tests for.
struct MenuTables {
    BrowserMenu target{"targetMenu", {"&Delete", "&Rename"}};
    BrowserMenu scan{"scanMenu", {"&Delete"}};
    BrowserMenu picture{"pictureMenu", {"&Delete"}};
    BrowserMenu plan{"planMenu", {"&Delete"}};
    BrowserMenu generic{"genericMenu", {"&Delete", "&Rename"}};
    BrowserMenu registrationTarget{"registrationTargetMenu",
                                   {"&Do not use for registration", "&Use for registration", "&Delete", "&Rename",
                                    "Image not Loaded"}};
    BrowserMenu modelTarget{"modelTargetMenu",
                            {"&Do not use for registration", "&Use for registration", "&Delete", "&Rename"}};
    BrowserMenu measuredNode{"measuredNodeMenu",
                             {"&Delete", "&Rename", "&Go To", "&Add Active Measurement", "Show", "Hide",
                              "Refresh from database", "E&xport nodes as PXO file"}};
    BrowserMenu node{"nodeMenu",
                     {"&Delete", "&Rename", "&Go To", "Show", "Hide", "Refresh from database",
                      "E&xport nodes as PXO file"}};
    // Copies the entries of node, so node must stay declared before node2: members are initialised
    // in declaration order.
    BrowserMenu node2{"nodeMenu2", node.entries};
    BrowserMenu scanNode{"scanNodeMenu", {"Load", "Unload", "View 2D", "View Bubble", "Remove scan from tie-in"}};
    BrowserMenu info{"infoMenu", {"&Copy"}};
    BrowserMenu connector{"connectorMenu", {"&Break Connection", "&Add Actuator"}};
};

// Built on first use, on whichever thread makes the first entry (a batch
// worker's target among them): the static's initialisation is thread-safe,
// and the tables are only read after it.
MenuTables& tables()
{
    // Never deleted, so the references and pointers handed out stay valid until the process ends,
    // even while other statics are being destroyed.
    static MenuTables* t = new MenuTables;
    return *t;
}

std::atomic<bool> tracingWanted{false};

// Asked before a line is built: a relaxed load while tracing is off, so an
// entry's construction neither formats nor locks the seam notes.
bool tracing()
{
    return tracingWanted.load(std::memory_order_relaxed) && seamOrReport(hooks.trace, "compBrowserHooks.trace");
}

void trace(const std::string& line)
{
    if (tracing()) hooks.trace(line);
}

// Builds the line only when someone listens: entries are made in numbers.
void traceWithAddress(const char* text, const void* p)
{
    if (!tracing()) return;
    char address[32];
    std::snprintf(address, sizeof address, "%p", p);
    hooks.trace(std::string(text) + address);
}

// Shared by idItem and two of the index functions, so a kind added here gains the icon callback
// under a node and menu tables 0 and 3 together.
bool isTargetKind(int kind)
{
    return kind == 114 || kind == 115 || kind == 116 || kind == 120 || kind == 126;
}

// An unset message box answers 0, not 1, so confirmDeleteEntry then deletes nothing.
int message(const char* text, int kind)
{
    return seamOrReport(hooks.showMessage, "compBrowserHooks.showMessage")
               ? hooks.showMessage(text, kind)
               : 0;
}

}  // namespace

CompBrowserHooks& compBrowserHooks()
{
    return hooks;
}

void setCompBrowserTracing(bool on)
{
    // Relaxed is enough because the flag publishes no other data; a worker that sees the change
    // late only gains or loses some trace lines.
    tracingWanted.store(on, std::memory_order_relaxed);
}

bool compBrowserTracing()
{
    return tracingWanted.load(std::memory_order_relaxed);
}

// ---- construction ------------------------------------------------------------

CompBrowserEntry::CompBrowserEntry(CompBrowserEntry* parentEntry) : parent(parentEntry)
{
    traceWithAddress("CompBrowserEntry::CompBrowserEntry(CompBrowserEntry *parentEnt) ", this);
    buildBrowserMenus();
}

// The tree item is not copied and stays null. Both destructors would otherwise delete the same
// item.
CompBrowserEntry::CompBrowserEntry(const CompBrowserEntry& right)
    : parentKind(right.parentKind), parent(right.parent), listView(right.listView)
{
    traceWithAddress("CompBrowserEntry::CompBrowserEntry( const CompBrowserEntry &right ) ", this);
}

CompBrowserEntry& CompBrowserEntry::operator=(const CompBrowserEntry& right)
{
    if (tracing()) trace("CompBrowserEntry::operator= ");
    if (this != &right) {
        parentKind = right.parentKind;
        // The entry keeps its own list view here, whereas the copy constructor takes over the
        // other's.
        parent = right.parent;
    }
    return *this;
}

CompBrowserEntry::~CompBrowserEntry()
{
    traceWithAddress("CompBrowserEntry::~CompBrowserEntry( void ) ", this);
    if (treeItem && seamOrReport(hooks.deleteTreeItem, "compBrowserHooks.deleteTreeItem"))
        hooks.deleteTreeItem(treeItem);
    treeItem = nullptr;
}

// ---- base slots ------------------------------------------------------------------

std::vector<std::string>& CompBrowserEntry::getColumnTexts()
{
    // Each thread its own: the text is the caller's until its next call.
    thread_local std::vector<std::string> columns;
    // Base entries on one thread share this vector, so asking a second entry overwrites what the
    // first one returned.
    columns.clear();
    columns.push_back("(unknown)");
    return columns;
}

bool CompBrowserEntry::setName(const char*, int)
{
    // False means the name was refused: renameDialog then shows its message and leaves the item's
    // text as it was.
    return false;
}

void CompBrowserEntry::refreshParentNode()
{
    if (parentKind == 0 && treeItem &&
        seamOrReport(hooks.refreshParentNode, "compBrowserHooks.refreshParentNode"))
        hooks.refreshParentNode(this);
}

void CompBrowserEntry::removeFromParent()
{
    if (!treeItem || !seamOrReport(hooks.removeFromViews, "compBrowserHooks.removeFromViews"))
        return;
    // The node is kept in a local because the entry may no longer exist when its image is shown
    // below.
    RotVkNode* node = hooks.removeFromViews(this);
    if (!node)
        return;
    // This may destroy the entry (a target is held by value in its table).
    removeFromOwner();
    // From here on only the local node and the file-wide hooks may be used; a member access could
    // read a destroyed entry.
    if (seamOrReport(hooks.displayNodeImage, "compBrowserHooks.displayNodeImage"))
        hooks.displayNodeImage(node);
}

void CompBrowserEntry::renameDialog()
{
    std::string result;
    // A null name becomes an empty string below, since a std::string cannot be built from null.
    const char* current = getName();
    if (seamOrReport(hooks.renamePrompt, "compBrowserHooks.renamePrompt") &&
        hooks.renamePrompt(current ? current : "", "Enter New Name", "New Name", result)) {
        if (setName(result.c_str(), 0)) {
            if (treeItem && seamOrReport(hooks.setItemText, "compBrowserHooks.setItemText"))
                hooks.setItemText(treeItem, result.c_str());
        } else {
            message("A target of this name already exists", 1);
        }
    }
    // Runs after a cancelled or refused rename too, not just after a successful one.
    if (seamOrReport(hooks.showInScanView, "compBrowserHooks.showInScanView"))
        hooks.showInScanView(this);
}

void CompBrowserEntry::setItemText(const char* text)
{
    if (treeItem && seamOrReport(hooks.setItemText, "compBrowserHooks.setItemText"))
        hooks.setItemText(treeItem, text);
}

void CompBrowserEntry::setMenuFilter(char**) {}

int CompBrowserEntry::menuAction(int, int, int)
{
    return 0;
}

int CompBrowserEntry::infoMenuAction(int, int)
{
    return 0;
}

// ---- placement and items ------------------------------------------------------------

void CompBrowserEntry::setParentNode(RotVkNode* node)
{
    // The pointer is untyped and parentKind tells the getters how to cast it (0 node, 1 entry), so
    // the two must change together.
    parent = node;
    parentKind = 0;
}

void CompBrowserEntry::setParentEntry(CompBrowserEntry* entry)
{
    parent = entry;
    parentKind = 1;
}

int CompBrowserEntry::idItem()
{
    if (tracing()) trace("Global3DEntity::idItem()");
    const int kind = getKind();
    // Set before the item is made, and whether or not that succeeds. A kind 114 entry under a node
    // sets it; the same kind under another entry does not.
    if (parentKind == 0 && (isTargetKind(kind) || kind == 128 || kind == 150 || kind == 151))
        entryIconCallback = refreshEntryItemIcon;
    return seamOrReport(hooks.makeTreeItem, "compBrowserHooks.makeTreeItem")
               ? hooks.makeTreeItem(this)
               : 0;
}

int CompBrowserEntry::linkCallCmpBrsr(int table, int item)
{
    if (tracing()) {
        std::ostringstream line;
        line << "CompBrowserEntry::linkCallCmpBrsr ==> table = " << table << "; item = " << item;
        trace(line.str());
    }
    // Table numbers are positions in getStandaloneMenus, so table 4, item 1 is "&Rename" of the
    // generic menu.
    switch (table) {
    case 0:
        // Table 0 serves entry type 1 only; any other type, such as the base class's 999, gets the
        // warning and no action.
        if (getEntryType() != 1) {
            message("Warning Please Identify This Operation", 3);
            break;
        }
        if (item == 0)
            removeFromParent();
        else if (item == 1)
            renameDialog();
        break;
    case 1:
        // Type 1 entries are passed over here without a message.
        if (item == 0 && getEntryType() != 1)
            confirmDeleteEntry(this);
        break;
    case 2:
    case 3:
        if (item == 0)
            confirmDeleteEntry(this);
        break;
    case 4:
        if (item == 0)
            confirmDeleteEntry(this);
        else if (item == 1)
            renameDialog();
        break;
    default:
        break;
    }
    // Answers 1 even when nothing was done. The entry may have been deleted by now, so no member
    // may be read here.
    return 1;
}

// ---- free functions ------------------------------------------------------------------

void refreshEntryItemIcon(CompBrowserEntry* entry, int flag)
{
    if (entry && entry->getTreeItem() &&
        seamOrReport(hooks.rebuildItemIcon, "compBrowserHooks.rebuildItemIcon"))
        hooks.rebuildItemIcon(entry, flag);
}

void forgetTreeItem(CompBrowserEntry* entry, EntityListViewItem* item)
{
    // Clears the link only if it still points at this item, so an entry that has since received a
    // new item keeps it.
    if (entry && entry->getTreeItem() == item)
        entry->setTreeItem(nullptr);
}

void confirmDeleteEntry(CompBrowserEntry* entry)
{
    if (!entry)
        return;
    char text[600];
    // A long name is cut: the text holds at most 599 characters and the closing zero.
    std::snprintf(text, sizeof text, "Are you sure you wish to\ndelete '%s'?", entry->getName());
    // Only the answer 1 deletes. The entry must have been made with new, and its destructor also
    // removes its tree item.
    if (message(text, 2) == 1)
        delete entry;
}

void buildBrowserMenus()
{
    tables();
}

const BrowserMenu& targetMenu() { return tables().target; }
const BrowserMenu& registrationTargetMenu() { return tables().registrationTarget; }
const BrowserMenu& modelTargetMenu() { return tables().modelTarget; }
const BrowserMenu& scanNodeMenu() { return tables().scanNode; }
const BrowserMenu& nodeMenu() { return tables().node; }
const BrowserMenu& measuredNodeMenu() { return tables().measuredNode; }

std::vector<const BrowserMenu*> getStandaloneMenus()
{
    // The order fixes the table numbers 0 to 4 that getIndexCmpBrsrStandAlones answers and
    // linkCallCmpBrsr switches on.
    MenuTables& t = tables();
    return {&t.target, &t.scan, &t.picture, &t.plan, &t.generic};
}

std::vector<const BrowserMenu*> getInfoMenus()
{
    MenuTables& t = tables();
    return {&t.info, &t.connector};
}

std::vector<const BrowserMenu*> getModelPageEntryMenus()
{
    // The first menu here is table 3, so an index from getIndexCmpBrsrTargets less 3 is the
    // position in this list.
    MenuTables& t = tables();
    return {&t.registrationTarget, &t.measuredNode, &t.node, &t.node2, &t.scanNode, &t.modelTarget};
}

int getIndexCmpBrsrStandAlones(const CompBrowserEntry* entry)
{
    // In the three index functions -1 means no entry and -2 a kind without a menu in that group.
    if (!entry)
        return -1;
    switch (const int kind = entry->getKind()) {
    case 104: return 4;
    case 106: return 1;
    case 107: return 2;
    case 108: return 3;
    default: return isTargetKind(kind) ? 0 : -2;
    }
}

int getIndexCmpBrsrTargets(const CompBrowserEntry* entry)
{
    if (!entry)
        return -1;
    const int kind = entry->getKind();
    // Kinds 110 to 113 map to tables 4 to 7: 110 gives 4, the measured node menu, and 113 gives 7,
    // the scan node menu.
    if (kind >= 110 && kind <= 113)
        return kind - 106;
    if (isTargetKind(kind))
        return 3;
    return kind == 150 ? 8 : -2;
}

int getIndexCmpBrsrInfos(const CompBrowserEntry* entry)
{
    if (!entry)
        return -1;
    const int kind = entry->getKind();
    // Kinds 130 to 134 use the info menu and 136 the connector menu; 135 falls between them and
    // gets -2.
    if (kind >= 130 && kind <= 134)
        return 0;
    return kind == 136 ? 1 : -2;
}

int callLinkCallCmpBrsr(CompBrowserEntry* entry, int table, int item)
{
    return entry ? entry->linkCallCmpBrsr(table, item) : 0;
}

int callInfoMenuAction(CompBrowserEntry* entry, int table, int item)
{
    return entry ? entry->infoMenuAction(table, item) : 0;
}

int callMenuAction(CompBrowserEntry* entry, int table, int item, int extra)
{
    return entry ? entry->menuAction(table, item, extra) : 0;
}

int getEntryTypeOf(const CompBrowserEntry* entry)
{
    // The same value as the base class's type, so a null entry and a plain one look alike to the
    // caller.
    return entry ? entry->getEntryType() : 999;
}

int linkCallCmpBrsrAll(const std::vector<CompBrowserEntry*>& list, int table, int item)
{
    // A call may delete its entry, so the caller must not follow the list's pointers afterwards
    // without knowing which entries survived.
    for (CompBrowserEntry* entry : list)
        if (entry)
            entry->linkCallCmpBrsr(table, item);
    return 0;
}

int infoMenuActionAll(const std::vector<CompBrowserEntry*>& list, int table, int item)
{
    for (CompBrowserEntry* entry : list)
        if (entry)
            entry->infoMenuAction(table, item);
    return 0;
}

// The list is taken by value, so an action that changes the caller's list does not disturb the
// loop.
int menuActionAll(std::vector<CompBrowserEntry*> list, int table, int item, int extra)
{
    // Cleared first so that a stop from an earlier run does not carry over. If the second of three
    // entries sets it, that action finishes and the third is not called.
    menuStopFlag = false;
    for (CompBrowserEntry* entry : list) {
        if (!entry)
            continue;
        entry->menuAction(table, item, extra);
        if (menuStopFlag)
            break;
    }
    return 0;
}

// Leaves count and indexes as the caller set them, so they need values before the call.
void getInfoMenuFilter(CompBrowserEntry*, int&, int*) {}

// The seams declared here, in the list the start-up checks.
namespace {
// The lambda reads the slots when it is called, not when this object is built, so hooks installed
// in between are seen as filled.
const SeamListing listedSeam("compBrowserHooks", [] { return compBrowserHooks().members(); });
}  // namespace
