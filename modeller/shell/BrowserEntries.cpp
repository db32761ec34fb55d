/*
 * Turns components browser entries into rows of the list views and carries menu choices on those
 * rows back to the entries. installBrowserEntryHooks fills two hook tables, one through which
 * entries ask for rows, texts and icons, and one through which the list views call entries held as
 * untyped pointers; it has to run before either side relies on them. Rows of the Object Info page
 * are filled in sequence, with linkedConnectorOwner and connectorItem carrying state from one row
 * to the next. The rename dialog and the cached menu tables serve the same browser.
 */
#include "BrowserEntries.h"

#include "DebugFlags.h"
#include "EntityListViewItem.h"
#include "GenericListView.h"
#include "ListEntityHooks.h"
#include "MainWindowServices.h"
#include "MessageBox.h"
#include "RunLog.h"
#include "ShellToolkit.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cstdlib>
#include <map>
#include <memory>

// Set by a kind 136 row whose first text is "Connector" and used by the kind 137 entries that
// follow, which add their values to that row. The forgetEntryItem hook clears it when the row
// goes, so that no later entry writes to a deleted row.
EntityListViewItem* connectorItem = nullptr;

namespace {

bool noNorthingEasting() { return false; }
// Never null: setNorthingEastingEntry puts the default back when given null, so
// collectCoordinateRows can call it unchecked.
NorthingEastingEntry northingEastingEntry = noNorthingEasting;

// The pointer must have been stored as a CompBrowserEntry*. A static_cast from void* adjusts no
// address, so a node, or a derived object stored under its own type, must not come through here.
CompBrowserEntry* asEntry(void* entity) { return static_cast<CompBrowserEntry*>(entity); }

bool isTargetKind5(int kind) { return (kind >= 114 && kind <= 116) || kind == 120 || kind == 126; }

void browserTrace(const std::string& line)
{
    if (componentsBrowserDebug)
        runLog << line << std::endl;
}

EntityListViewItem* rowOf(CompBrowserEntry* entry) { return entry ? entry->getTreeItem() : nullptr; }

// The rules by which an entry gets its row (see CompBrowserEntry::idItem).
int makeTreeItem(CompBrowserEntry* entry)
{
    // The function returns 1 when the entry was dealt with, even if it got no row, and 0 when the
    // parent row, list or node row it needs is absent. The name is copied because getName may
    // return null, and the copy keeps the pointer below valid throughout.
    const std::string nameText = entry->getName() ? entry->getName() : "";
    const char* name = nameText.c_str();
    const int kind = entry->getKind();
    const bool targetLike = isTargetKind5(kind) || kind == 128;
    const bool registration = browserCurrentTask() == "Registration";
    if (entry->getParentKind() == 1) {
        if (CompBrowserEntry* parentEntry = entry->getParentEntry()) {
            // A parent's row must exist before its children are made; otherwise the child is
            // refused with 0.
            EntityListViewItem* parentItem = rowOf(parentEntry);
            if (!parentItem) {
                browserTrace("Global3DEntity::idItem ==> treeObjectParent is NULL !!");
                return 0;
            }
            // Target-like entries get a row of their own only during the Registration task. In
            // other tasks the parent's children are still sorted and the call still counts as
            // done.
            if (!targetLike || registration) {
                entry->setTreeItem(new EntityListViewItem(parentItem, entry, false, name, kind, 0,
                                                          entry->itemIconFlagA(), entry->isItemOn(), false, false,
                                                          true, false, 0));
            }
            if (targetLike)
                parentItem->sortChildren(0, Qt::AscendingOrder);
            return 1;
        }
        GenericListView* list = entry->getListView();
        if (!list) {
            browserTrace("CompBrowserEntry::idItem ==> no GenericListView to add to !!");
            return 0;
        }
        EntityListViewItem* item = nullptr;
        // Kinds 130 to 137 are information rows, built from column texts instead of the name.
        // Three of them depend on order: 135 makes no row and records the linked object, 136 makes
        // a row for that object, and 137 makes no row but adds an attribute to the last
        // "Connector" row.
        if (kind < 130 || kind > 137) {
            item = new EntityListViewItem(list, entry, false, name, kind, 0, entry->itemIconFlagA(),
                                          entry->isItemOn(), true, false, false, 0);
        } else if (kind == 135) {
            linkedConnectorOwner = entry->getLinkedEntry();
        } else if (kind == 136) {
            // The row acts on the object whose connectors follow, not on itself.
            item = new EntityListViewItem(list, static_cast<CompBrowserEntry*>(linkedConnectorOwner), false,
                                          entry->getColumnTexts(), kind, 0, true, true, true, false, false, 0);
            // Kind 136 rows with another first text leave connectorItem as it was.
            if (item->text(0) == "Connector")
                connectorItem = item;
        } else if (kind == 137) {
            const std::vector<std::string>& texts = entry->getColumnTexts();
            // Without a current connector row, or with fewer than two texts, the attribute is
            // dropped and the call still returns 1.
            if (connectorItem && texts.size() >= 2)
                connectorItem->setAttribute(texts[0], texts[1]);
        } else {
            item = new EntityListViewItem(list, entry, false, entry->getColumnTexts(), kind, 0,
                                          entry->itemIconFlagA(), entry->isItemOn(), true, false, false, 0);
        }
        // Kinds 135 and 137 reach this point without a row, so their entries keep whatever row
        // pointer they had.
        if (item)
            entry->setTreeItem(item);
        return 1;
    }
    // Under a model-tree node.
    void* node = entry->getParentNode();
    auto& hooks = listEntityHooks();
    auto* nodeItem = static_cast<EntityListViewItem*>(
        node && seamOrReport(hooks.getNodeItem, "listEntityHooks.getNodeItem")
            ? hooks.getNodeItem(node)
            : nullptr);
    if (!nodeItem)
        return 0;
    const bool pointKind = kind == 150 || kind == 151;
    // This is installed even when the entry gets no row below, as with a target outside
    // Registration.
    if (targetLike || pointKind)
        entryIconCallback = refreshEntryItemIcon;
    if (!targetLike || registration) {
        auto* item = new EntityListViewItem(nodeItem, entry, false, name, kind, 0, entry->itemIconFlagA(),
                                            entry->isItemOn(), entry->isItemOpen(), entry->itemIconFlagB(),
                                            entry->itemIconFlagC(), false, 0);
        entry->setTreeItem(item);
    }
    // Children are sorted only under a node of level 2; under other nodes they keep the order in
    // which they were added.
    if (targetLike && seamOrReport(hooks.getNodeLevel, "listEntityHooks.getNodeLevel") &&
        hooks.getNodeLevel(node) == 2)
        nodeItem->sortChildren(0, Qt::AscendingOrder);
    if (kind == 128)
        nodeItem->setExpanded(true);
    return 1;
}

void rebuildItemIcon(CompBrowserEntry* entry, int flag)
{
    if (EntityListViewItem* item = rowOf(entry))
        item->setIcon(true, true, false, false, false, false, flag != 0, 1);
}

EntityListViewItem* parentRow(CompBrowserEntry* entry)
{
    // An entry without a row and an entry with a top-level row both give null here, so callers
    // need just one test.
    EntityListViewItem* item = rowOf(entry);
    return item ? dynamic_cast<EntityListViewItem*>(item->parent()) : nullptr;
}

void refreshParentNode(CompBrowserEntry* entry)
{
    // The row's entity is untyped, so the kind check must come before it is handed on as a node.
    EntityListViewItem* parent = parentRow(entry);
    if (parent && parent->entity && isNodeKind(parent->kind) &&
        seamOrReport(listEntityHooks().displayNodeImage, "listEntityHooks.displayNodeImage"))
        listEntityHooks().displayNodeImage(parent->entity);
}

RotVkNode* removeFromViews(CompBrowserEntry* entry)
{
    EntityListViewItem* parent = parentRow(entry);
    if (!parent)
        return nullptr;
    // This is reached only for an entry whose row has a parent row; for others null is returned
    // and the scan is not told.
    if (seamOrReport(listEntityHooks().removeEntryFromScan, "listEntityHooks.removeEntryFromScan"))
        listEntityHooks().removeEntryFromScan(entry);
    return static_cast<RotVkNode*>(parent->entity);
}

std::vector<int> entryFilter(CompBrowserEntry* entry, std::size_t menuSize)
{
    // The entry writes one byte per menu position, and exactly 1 means hide: bytes 0, 1, 0, 1 give
    // positions 1 and 3. The 64 spare bytes are never read back.
    std::vector<char> bytes(menuSize + 64, 0);
    char* flags = bytes.data();
    entry->setMenuFilter(&flags);
    std::vector<int> hide;
    for (std::size_t i = 0; i < menuSize; ++i)
        if (bytes[i] == 1)
            hide.push_back(static_cast<int>(i));
    return hide;
}

void installListHooks()
{
    auto& hooks = listEntityHooks();
    hooks.getEntryType = [](void* e) { return getEntryTypeOf(asEntry(e)); };
    hooks.linkCallCmpBrsr = [](void* e, int t, int i) { return callLinkCallCmpBrsr(asEntry(e), t, i); };
    hooks.menuAction = [](void* e, int t, int i, int x) { return callMenuAction(asEntry(e), t, i, x); };
    hooks.infoMenuAction = [](void* e, int t, int i) { return callInfoMenuAction(asEntry(e), t, i); };
    hooks.menuActionAll = [](const std::vector<void*>& all, int t, int i, int x) {
        std::vector<CompBrowserEntry*> entries;
        entries.reserve(all.size());
        for (void* e : all)
            entries.push_back(asEntry(e));
        return menuActionAll(std::move(entries), t, i, x);
    };
    hooks.setMenuFilter = [](void* e, std::vector<int>& hide) {
        // Wide enough for any browser table (the longest has eight entries).
        if (e)
            hide = entryFilter(asEntry(e), 16);
    };
    hooks.getIndexCmpBrsrStandAlones = [](void* e) { return getIndexCmpBrsrStandAlones(asEntry(e)); };
    hooks.getIndexCmpBrsrTargets = [](void* e) { return getIndexCmpBrsrTargets(asEntry(e)); };
    hooks.getIndexCmpBrsrInfos = [](void* e) { return getIndexCmpBrsrInfos(asEntry(e)); };
    // Both the entry's own row pointer and connectorItem must let go of the item, since each may
    // refer to it.
    hooks.forgetEntryItem = [](void* e, void* item) {
        forgetTreeItem(asEntry(e), static_cast<EntityListViewItem*>(item));
        if (connectorItem == item)
            connectorItem = nullptr;
    };
}

}  // namespace

void installBrowserEntryHooks()
{
    CompBrowserHooks& hooks = compBrowserHooks();
    hooks.makeTreeItem = makeTreeItem;
    // Deleting a tree item also takes it out of its tree and deletes its child rows.
    hooks.deleteTreeItem = [](EntityListViewItem* item) { delete item; };
    hooks.setItemText = [](EntityListViewItem* item, const char* text) {
        if (item)
            item->setTranslatedText(0, QCoreApplication::translate("EntityListViewItem", text ? text : ""));
    };
    hooks.rebuildItemIcon = rebuildItemIcon;
    hooks.refreshParentNode = refreshParentNode;
    hooks.removeFromViews = removeFromViews;
    // The list hook is looked up at each call, so it may be installed or replaced after this
    // function has run.
    hooks.displayNodeImage = [](RotVkNode* node) {
        if (seamOrReport(listEntityHooks().displayNodeImage, "listEntityHooks.displayNodeImage"))
            listEntityHooks().displayNodeImage(node);
    };
    hooks.renamePrompt = renameObjectPromptBox;
    hooks.showInScanView = [](CompBrowserEntry* entry) {
        if (seamOrReport(listEntityHooks().showEntryInScanView,
                         "listEntityHooks.showEntryInScanView"))
            listEntityHooks().showEntryInScanView(entry);
    };
    hooks.showMessage = [](const char* text, int kind) { return showMessage(text, kind); };
    hooks.trace = browserTrace;
    setCompBrowserTracing(componentsBrowserDebug);
    installListHooks();
}

PopFunctionList* popFunctionsOf(const BrowserMenu& menu)
{
    // The cache is keyed by the menu's address and filled once, so a menu must stay in place for
    // the life of the process and later changes to its entries are not seen. The map is never
    // destroyed, which keeps the returned pointers valid even during program exit. Callers asking
    // for the same menu share one list.
    static auto* made = new std::map<const BrowserMenu*, std::unique_ptr<PopFunctionList>>;
    auto& list = (*made)[&menu];
    if (!list) {
        list = std::make_unique<PopFunctionList>();
        for (const std::string& text : menu.entries)
            list->emplace_back(text);
    }
    return list.get();
}

std::vector<PopFunctionList*>* popFunctionTables(const std::vector<const BrowserMenu*>& menus)
{
    // Only the vector passes to the caller. The lists in it belong to the cache of popFunctionsOf
    // and must not be deleted with it.
    auto* tables = new std::vector<PopFunctionList*>;
    for (const BrowserMenu* menu : menus)
        tables->push_back(popFunctionsOf(*menu));
    return tables;
}

// ---------------------------------------------------------------------------

CompBrowserInfoItem::CompBrowserInfoItem(const std::vector<std::string>& rowColumns, int rowKind)
    : CompBrowserEntry(nullptr), columns(rowColumns), kind(rowKind)
{
}

CompBrowserInfoItem::~CompBrowserInfoItem() = default;

// The pointer refers into columns and lasts only until the first text is changed or the vector is
// altered.
const char* CompBrowserInfoItem::getName() const { return columns.empty() ? nullptr : columns.front().c_str(); }

CompBrowserEntry* CompBrowserInfoItem::getLinkedEntry()
{
    if (columns.size() < 2)
        return nullptr;
    const std::string& text = columns[1];
    char* end = nullptr;
    // Parsing stops at the first character that is not a hexadecimal digit and accepts a leading
    // 0x, so "0x1F4" and "1F4 abc" both give 500. When nothing can be parsed, end stays at the
    // start of the text and the result is null. The number is only looked up, never used as a
    // pointer here.
    const unsigned long long address = std::strtoull(text.c_str(), &end, 16);
    if (end == text.c_str())
        return nullptr;
    return findLiveObject(address);
}

namespace {

// The X, Y and Z rows of a page in display order, starting with the one the
// display puts first; empty when one is missing.
std::vector<CompBrowserInfoItem*> collectCoordinateRows(EntityListViewItem* any)
{
    QTreeWidget* list = any ? any->treeWidget() : nullptr;
    if (!list)
        return {};
    // The Y row (133) leads when Northing/Easting is shown, otherwise the X row (132). The order
    // of the result is the order in the list.
    const int first = northingEastingEntry() ? 133 : 132;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        auto* row = dynamic_cast<EntityListViewItem*>(list->topLevelItem(i));
        // Two more rows must follow the first: in a list of 10, index 7 is the last that can start
        // a group.
        if (!row || row->kind != first || i + 2 >= list->topLevelItemCount())
            continue;
        std::vector<CompBrowserInfoItem*> rows;
        for (int k = 0; k < 3; ++k) {
            auto* r = dynamic_cast<EntityListViewItem*>(list->topLevelItem(i + k));
            // The untyped entity goes back to CompBrowserEntry first, the type it was stored as;
            // only then can dynamic_cast tell whether it is an information row.
            auto* info = r ? dynamic_cast<CompBrowserInfoItem*>(static_cast<CompBrowserEntry*>(r->entity)) : nullptr;
            if (!info || r->kind < 132 || r->kind > 134)
                return {};
            rows.push_back(info);
        }
        return rows;
    }
    return {};
}

}  // namespace

int CompBrowserInfoItem::infoMenuAction(int table, int entry)
{
    // The result is 1 on every path; only the first entry of the first table copies anything.
    if (table != 0 || entry != 0)
        return 1;
    QString text;
    if (kind == 130 || kind == 131 || kind == 136) {
        if (columns.size() > 1)
            text = QString::fromStdString(columns[1]);
    } else if (kind >= 132 && kind <= 134) {
        // Any one of the three rows copies the whole coordinate, for example "12.5,30,7". If a row
        // or its value is missing, the function returns before the clipboard is touched.
        const auto rows = collectCoordinateRows(treeItem);
        bool complete = rows.size() == 3;
        for (CompBrowserInfoItem* row : rows)
            complete = complete && row->columns.size() > 1;
        if (!complete)
            return 1;
        text = QString::fromStdString(rows[0]->columns[1] + "," + rows[1]->columns[1] + "," + rows[2]->columns[1]);
    } else if (kind == 135) {
        return 1;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    return 1;
}

NorthingEastingEntry setNorthingEastingEntry(NorthingEastingEntry entry)
{
    // The previous function is returned so that a caller can put it back later.
    NorthingEastingEntry previous = northingEastingEntry;
    northingEastingEntry = entry ? entry : noNorthingEasting;
    return previous;
}

RenameObjectPopUp::RenameObjectPopUp(QWidget* parent, const char* name, bool modal) : QDialog(parent)
{
    // The object name must be set before the group box is made, because the box takes it as its
    // visible title.
    setObjectName(name ? QString::fromLocal8Bit(name) : QStringLiteral("RenameObjectPopUp"));
    setModal(modal);
    setWindowTitle(tr("Rename Object"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(11, 11, 11, 11);
    column->setSpacing(6);
    GroupBox39 = new QGroupBox(objectName(), this);
    GroupBox39->setObjectName("GroupBox39");
    auto* grid = new QGridLayout(GroupBox39);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);
    grid->setAlignment(Qt::AlignTop);
    renameBox = new QLineEdit(GroupBox39);
    renameBox->setObjectName("renameBox");
    grid->addWidget(renameBox, 0, 0);
    column->addWidget(GroupBox39);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    thinButtonOk = new QPushButton(tr("OK"), this);
    thinButtonOk->setObjectName("thinButtonOk");
    thinButtonOk->setAutoDefault(true);
    thinButtonOk->setDefault(true);
    thinButtonCancel = new QPushButton(tr("Cancel"), this);
    thinButtonCancel->setObjectName("thinButtonCancel");
    thinButtonCancel->setAutoDefault(true);
    row->addWidget(thinButtonOk);
    row->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(thinButtonCancel);
    column->addLayout(row);
    resize(298, 130);
    setMaximumSize(500, 130);
    connect(thinButtonOk, &QPushButton::clicked, this, &RenameObjectPopUp::accept);
    connect(renameBox, &QLineEdit::returnPressed, this, &RenameObjectPopUp::accept);
    connect(thinButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void RenameObjectPopUp::accept()
{
    // An empty text leaves the dialog open. Blanks count as text, so a name of spaces is accepted.
    if (allowEmpty || !renameBox->text().isEmpty())
        QDialog::accept();
}

int renameObjectPromptBox(std::string& name, const char* title, const char* caption, int allowEmpty)
{
    // The name travels as a QString, so a name of any length reaches the
    // line edit whole.
    RenameObjectPopUp box(hasMainWindow() ? getMainWindow() : nullptr, title, true);
    // Without a caption the window keeps the title "Rename Object" from the constructor.
    if (caption)
        box.setWindowTitle(QString::fromLocal8Bit(caption));
    box.allowEmpty = allowEmpty;
    // Names are Latin-1 bytes, as the answer below is: read them the same way,
    // or a name with an accent would come back changed when merely confirmed.
    box.renameBox->setText(QString::fromLatin1(name.c_str(), static_cast<qsizetype>(name.size())));
    // Returning here, before name is assigned, is what leaves it unchanged on cancel.
    if (box.exec() != QDialog::Accepted)
        return -1;
    name = box.renameBox->text().toLatin1().toStdString();
    return 0;
}

void installRenamePromptWidget(ShellToolkit& toolkit)
{
    // The same function also serves the entries' renamePrompt hook, so both routes show the same
    // dialog and share its return values.
    toolkit.renamePrompt = [](std::string& name, const char* title, const char* caption, int allowEmpty) {
        return renameObjectPromptBox(name, title, caption, allowEmpty);
    };
}
