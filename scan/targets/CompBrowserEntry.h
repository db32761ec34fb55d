#pragma once

#include "core/SeamStatus.h"
#include <string>
#include <vector>

class CompBrowserEntry;
class EntityListViewItem;
class GenericListView;
class RotVkNode;

// The steps of a browser entry that need the components browser, the list
// views or the model tree. The library holds only what the entry is; the
// program's browser installs these once at start-up (tests install fakes).
// A hook left unset makes its step do nothing (or answer the default noted).
struct CompBrowserHooks {
    // Makes the entry's tree item (the browser's creation rules); answers
    // 1 done or nothing to do, 0 no place to put it. Unset: 0.
    int (*makeTreeItem)(CompBrowserEntry* entry) = nullptr;
    void (*deleteTreeItem)(EntityListViewItem* item) = nullptr;
    // Sets column 0 of an item (the item's translated-text setter).
    void (*setItemText)(EntityListViewItem* item, const char* text) = nullptr;
    // Rebuilds an item's icon with the given flags (refreshEntryItemIcon).
    void (*rebuildItemIcon)(CompBrowserEntry* entry, int flag) = nullptr;
    // Shows the scan of the model-tree node the entry's parent item stands for.
    void (*refreshParentNode)(CompBrowserEntry* entry) = nullptr;
    // Takes the entry out of its scan's views and target records. Answers
    // the node whose scan is shown again afterwards, null when the entry's
    // item has no parent item (then nothing happens).
    RotVkNode* (*removeFromViews)(CompBrowserEntry* entry) = nullptr;
    void (*displayNodeImage)(RotVkNode* node) = nullptr;
    // The rename prompt: true and the new name when the user confirms.
    bool (*renamePrompt)(const std::string& current, const char* title, const char* label, std::string& result) = nullptr;
    // Shows the entry again in its scan's view (bubble view or 2D window).
    void (*showInScanView)(CompBrowserEntry* entry) = nullptr;
    // The program's message box: text and kind, answer 1 for OK or yes. Unset: 0.
    int (*showMessage)(const char* text, int kind) = nullptr;
    // Trace lines of the components browser (the browser's debug flag decides).
    void (*trace)(const std::string& line) = nullptr;

    // Model-tree steps for entries under a node.
    void (*renameTargetInView)(RotVkNode* node, const char* oldName, const char* newName) = nullptr;
    void (*setTargetUse)(RotVkNode* node, const char* name, bool used) = nullptr;
    // True when the node has its scan view (its scan is loaded).
    bool (*nodeHasScanView)(RotVkNode* node) = nullptr;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(makeTreeItem), SEAM_MEMBER(deleteTreeItem), SEAM_MEMBER(setItemText),
                SEAM_MEMBER(rebuildItemIcon), SEAM_MEMBER(refreshParentNode), SEAM_MEMBER(removeFromViews),
                SEAM_MEMBER(displayNodeImage), SEAM_MEMBER(renamePrompt), SEAM_MEMBER(showInScanView),
                SEAM_MEMBER(showMessage), SEAM_MEMBER(trace), SEAM_MEMBER(renameTargetInView),
                SEAM_MEMBER(setTargetUse), SEAM_MEMBER(nodeHasScanView)};
    }
};
static_assert(sizeof(CompBrowserHooks) == 14 * sizeof(void (*)()), "a new slot is listed in members()");

CompBrowserHooks& compBrowserHooks();

// Whether the browser's trace lines are wanted: the program sets it from the
// browser's debug flag when it installs the hooks. Entries are made in
// numbers, so while it is off no line is built and the trace slot is not
// asked for. Off until set.
void setCompBrowserTracing(bool on);
bool compBrowserTracing();

// One menu of the browser: its name and entry texts, dispatched by
// (table index, entry index).
struct BrowserMenu {
    const char* name;
    std::vector<std::string> entries;
};

// Something the components browser lists: the model-side half of a row.
class CompBrowserEntry {
public:
    explicit CompBrowserEntry(CompBrowserEntry* parentEntry = nullptr);
    CompBrowserEntry(const CompBrowserEntry& right);
    // Copies where the entry hangs, never the other's tree item; the entry
    // keeps its own item.
    CompBrowserEntry& operator=(const CompBrowserEntry& right);
    virtual ~CompBrowserEntry();

    virtual const char* getName() const { return "(unknown)"; }
    virtual std::vector<std::string>& getColumnTexts();
    virtual CompBrowserEntry* getLinkedEntry() { return nullptr; }
    virtual bool setName(const char* newName, int flag);
    virtual void removeFromOwner() {}
    virtual void refreshParentNode();
    virtual int getKind() const { return 104; }
    virtual bool itemIconFlagA() const { return true; }
    virtual bool isItemOn() const { return true; }
    virtual bool itemIconFlagC() const { return false; }
    virtual bool isItemOpen() const { return false; }
    virtual bool itemIconFlagB() const { return false; }
    virtual void removeFromParent();
    virtual void renameDialog();
    virtual void reservedSlot15() {}
    virtual void setItemText(const char* text);
    virtual void setMenuFilter(char** flags);
    virtual int menuAction(int table, int entry, int extra);
    virtual int infoMenuAction(int table, int entry);
    virtual int getEntryType() const { return 999; }

    void setListView(GenericListView* view) { listView = view; }
    void setParentNode(RotVkNode* node);
    void setParentEntry(CompBrowserEntry* entry);
    int idItem();
    int linkCallCmpBrsr(int table, int item);

    EntityListViewItem* getTreeItem() const { return treeItem; }
    void setTreeItem(EntityListViewItem* item) { treeItem = item; }
    int getParentKind() const { return parentKind; }
    RotVkNode* getParentNode() const { return parentKind == 0 ? static_cast<RotVkNode*>(parent) : nullptr; }
    CompBrowserEntry* getParentEntry() const
    {
        return parentKind == 1 ? static_cast<CompBrowserEntry*>(parent) : nullptr;
    }
    GenericListView* getListView() const { return listView; }

protected:
    EntityListViewItem* treeItem = nullptr;
    int parentKind = 1;
    void* parent = nullptr;
    GenericListView* listView = nullptr;
};

// Rebuilds the icon of an entry's item; targets call it after their
// registration use changed.
void refreshEntryItemIcon(CompBrowserEntry* entry, int flag);
using EntryIconCallback = void (*)(CompBrowserEntry* entry, int flag);
// Null until the first item of a target is made.
extern EntryIconCallback entryIconCallback;
extern bool menuStopFlag;

void forgetTreeItem(CompBrowserEntry* entry, EntityListViewItem* item);
void confirmDeleteEntry(CompBrowserEntry* entry);

void buildBrowserMenus();
const BrowserMenu& targetMenu();
const BrowserMenu& registrationTargetMenu();
const BrowserMenu& modelTargetMenu();
const BrowserMenu& scanNodeMenu();
const BrowserMenu& nodeMenu();
const BrowserMenu& measuredNodeMenu();
std::vector<const BrowserMenu*> getStandaloneMenus();
std::vector<const BrowserMenu*> getInfoMenus();
// The model page's tables 3 to 8 (after its world, viewpoint and image-node menus).
std::vector<const BrowserMenu*> getModelPageEntryMenus();

int getIndexCmpBrsrStandAlones(const CompBrowserEntry* entry);
int getIndexCmpBrsrTargets(const CompBrowserEntry* entry);
int getIndexCmpBrsrInfos(const CompBrowserEntry* entry);

int callLinkCallCmpBrsr(CompBrowserEntry* entry, int table, int item);
int callInfoMenuAction(CompBrowserEntry* entry, int table, int item);
int callMenuAction(CompBrowserEntry* entry, int table, int item, int extra);
int getEntryTypeOf(const CompBrowserEntry* entry);
int linkCallCmpBrsrAll(const std::vector<CompBrowserEntry*>& list, int table, int item);
int infoMenuActionAll(const std::vector<CompBrowserEntry*>& list, int table, int item);
int menuActionAll(std::vector<CompBrowserEntry*> list, int table, int item, int extra);
void getInfoMenuFilter(CompBrowserEntry* entry, int& count, int* indexes);
