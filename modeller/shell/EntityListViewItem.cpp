/*
 * Implements the rows of the entity lists and plugs them into the function table through which the
 * model works on rows. Each constructor attaches the row to its tree, runs init and sets the
 * texts; a top-level row then decides the list's context menus. The user's toggles travel out
 * through listEntityHooks, while the program's own are masked by suppressStateChange, and
 * selection is routed through the list under forwardingSelection; both flags are static and so
 * shared by all rows. The kind code steers icons, sorting, menus and which hook hears of a row's
 * deletion.
 */
#include "EntityListViewItem.h"

#include "BrowserEntries.h"
#include "core/SeamStatus.h"
#include "DebugFlags.h"
#include "GenericListView.h"
#include "ListEntityHooks.h"
#include "ListViewIcons.h"
#include "MessageBox.h"
#include "RunLog.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

bool EntityListViewItem::suppressStateChange = false;
bool EntityListViewItem::forwardingSelection = false;

namespace {

// Raises a process-wide flag for one scope, restoring what it was.
class FlagRaised {
public:
    // The old value is restored rather than false, so scopes nest: setCheckedQuietly called inside
    // init puts back true, and toggles stay masked until init itself ends.
    explicit FlagRaised(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~FlagRaised() { flag_ = was_; }
    // A copy would write the saved value back a second time, at the end of its own scope.
    FlagRaised(const FlagRaised&) = delete;
    FlagRaised& operator=(const FlagRaised&) = delete;

private:
    bool& flag_;
    bool was_;
};

// Qt returns the source text itself when it has no translation, so names it does not know pass
// through.
QString translated(const std::string& text)
{
    return QCoreApplication::translate("EntityListViewItem", text.c_str());
}

// Rows whose entity is a components-browser entry (the connector row's is the
// owning object, itself an entry).
bool isEntryKind(int kind)
{
    return kind == 104 || (kind >= 106 && kind <= 108) || (kind >= 110 && kind <= 116) || kind == 120 ||
           kind == 126 || kind == 128 || (kind >= 130 && kind <= 134) || kind == 136 || kind == 150 ||
           kind == 151;
}

}  // namespace

EntityListViewItem::EntityListViewItem(GenericListView* list, void* e, bool checkable, const char* name, int k,
                                       int set, bool enabled, bool isOn, bool open, bool alternateIcon,
                                       bool isLoaded, int groupCategory)
    : QTreeWidgetItem(list)
{
    trace("EntityListViewItem::EntityListViewItem(GenericListView*, ...) ==> name, this = ");
    // The base constructor has already appended the row to the list, so init can reach the list
    // for the icons and the open state. Top rows always count as live.
    init(e, checkable, k, set, enabled, isOn, open, alternateIcon, true, isLoaded, groupCategory);
    setTranslatedText(0, translated(name ? name : ""));
    // Comes after init because the menus are chosen by kind.
    decidePageMenus();
}

EntityListViewItem::EntityListViewItem(GenericListView* list, void* e, bool checkable,
                                       const std::vector<std::string>& columns, int k, int set, bool enabled,
                                       bool isOn, bool open, bool alternateIcon, bool isLoaded, int groupCategory)
    : QTreeWidgetItem(list)
{
    trace("EntityListViewItem::EntityListViewItem(GenericListView*, ...) ==> name, this = ");
    init(e, checkable, k, set, enabled, isOn, open, alternateIcon, true, isLoaded, groupCategory);
    for (std::size_t c = 0; c < columns.size(); ++c)
        setTranslatedText(static_cast<int>(c), translated(columns[c]));
    decidePageMenus();
}

EntityListViewItem::EntityListViewItem(EntityListViewItem* parent, void* e, bool checkable, const char* name, int k,
                                       int set, bool enabled, bool isOn, bool open, bool alternateIcon, bool live,
                                       bool isLoaded, int groupCategory)
    : QTreeWidgetItem(parent)
{
    trace("EntityListViewItem::EntityListViewItem(EntityListViewItem*, ...) ==> name, this = ");
    init(e, checkable, k, set, enabled, isOn, open, alternateIcon, live, isLoaded, groupCategory);
    setTranslatedText(0, translated(name ? name : ""));
}

EntityListViewItem::EntityListViewItem(EntityListViewItem* parent, EntityListViewItem* after, void* e,
                                       bool checkable, const char* name, int k, int set, bool enabled, bool isOn,
                                       bool open, bool alternateIcon, bool live, bool isLoaded, int groupCategory)
    : QTreeWidgetItem()
{
    trace("EntityListViewItem::EntityListViewItem(EntityListViewItem*, ...) ==> name, this = ");
    // The base is built without a parent so that the place can be chosen here. With children A, B,
    // C and after = B the row goes in at 2, between B and C; a null after, or one under another
    // parent, gives 0. parent must not be null.
    const int at = (after && after->parent() == parent) ? parent->indexOfChild(after) + 1 : 0;
    parent->insertChild(at, this);
    // Only after insertChild, since setExpanded has no effect on an item that is in no tree.
    init(e, checkable, k, set, enabled, isOn, open, alternateIcon, live, isLoaded, groupCategory);
    setTranslatedText(0, translated(name ? name : ""));
}

void EntityListViewItem::trace(const char* form) const
{
    if (listViewDebug)
        runLog << form << static_cast<const void*>(this) << std::endl;
}

void EntityListViewItem::init(void* e, bool checkable, int k, int set, bool enabled, bool isOn, bool open,
                              bool alternateIcon, bool live, bool isLoaded, int groupCategory)
{
    // Nothing the constructor sets is the user's toggle.
    FlagRaised quiet(suppressStateChange);
    // The fields come before the calls below: setCheckedQuietly reads checkable_, and setIcon
    // reads kind, iconSet, on and entity.
    highlighted = false;
    on = isOn;
    kind = k;
    iconSet = set;
    loaded = isLoaded;
    entity = e;
    checkable_ = checkable;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (checkable)
        f |= Qt::ItemIsUserCheckable;
    setFlags(f);
    setCheckedQuietly(on);
    setExpanded(open);
    setIcon(enabled, on, false, false, false, alternateIcon, live, groupCategory);
}

EntityListViewItem::~EntityListViewItem()
{
    // Out of the shared selection and drag lists first, without going through a
    // list that may be half-destroyed.
    auto& selected = GenericListView::selectionList;
    // The shared list holds plain pointers, so one left behind would point at a deleted row. Every
    // occurrence goes, and a row that is not selected changes nothing.
    selected.erase(std::remove(selected.begin(), selected.end(), this), selected.end());
    GenericListView* list = listView();
    if (list && !list->isDying())
        list->forgetItem(this);
    auto& hooks = listEntityHooks();
    if (entity) {
        // The kind the row has now picks the hook, so a setKind across the groups changes who is
        // told. A row without an entity, or of a kind in neither group, goes without a hook call.
        if (isNodeKind(kind) &&
            seamOrReport(hooks.forgetNodeItem, "listEntityHooks.forgetNodeItem"))
            hooks.forgetNodeItem(entity, this);
        else if (isEntryKind(kind) &&
                 seamOrReport(hooks.forgetEntryItem, "listEntityHooks.forgetEntryItem"))
            // A connector row's entity is the object its rows describe, no entry.
            hooks.forgetEntryItem(kind == 136 ? nullptr : entity, this);
    }
    if (listViewDebug)
        runLog << "EntityListViewItem::~EntityListViewItem ==> name, this =" << text(0).toStdString() << " "
               << static_cast<const void*>(this) << std::endl;
}

// Null for a row in no tree and also for one in a tree that is not a GenericListView, so callers
// test the result.
GenericListView* EntityListViewItem::listView() const { return dynamic_cast<GenericListView*>(treeWidget()); }

int EntityListViewItem::depth() const
{
    // Counts the ancestors: a top row gives 0, its child 1.
    int d = 0;
    for (const QTreeWidgetItem* p = parent(); p; p = p->parent())
        ++d;
    return d;
}

QString EntityListViewItem::text(int column) const
{
    // The stored text itself: QTreeWidgetItem::text would come back through data().
    const QString stored = QTreeWidgetItem::data(column, Qt::DisplayRole).toString();
    // Only one colon is dropped, so "::a" reads ":a".
    return stored.startsWith(':') ? stored.mid(1) : stored;
}

QVariant EntityListViewItem::data(int column, int role) const
{
    // QTreeWidgetItem::text and the views read through here, so they get the text without its
    // colon too.
    if (role == Qt::DisplayRole)
        return text(column);
    return QTreeWidgetItem::data(column, role);
}

int EntityListViewItem::compare(const EntityListViewItem& other, int column) const
{
    // Ranges count only when both rows are targets or of kind 128; a target against any other kind
    // goes by text. Ranges 5.0 and 7.5 give -1, and with the hook unset both are 0.0 and the rows
    // compare equal.
    const bool targets = (isTargetKind(kind) || kind == 128) && (isTargetKind(other.kind) || other.kind == 128);
    if (targets) {
        auto range =
            seamOrReport(listEntityHooks().getTargetRange, "listEntityHooks.getTargetRange");
        const double mine = range ? range(entity) : 0.0;
        const double theirs = range ? range(other.entity) : 0.0;
        return mine > theirs ? 1 : mine < theirs ? -1
                                                 : 0;
    }
    return text(column).localeAwareCompare(other.text(column));
}

bool EntityListViewItem::operator<(const QTreeWidgetItem& other) const
{
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    // A negative sort column, or a row in no tree, falls back to column 0; a row of another class
    // is left to Qt's own comparison.
    if (const auto* row = dynamic_cast<const EntityListViewItem*>(&other))
        return compare(*row, column < 0 ? 0 : column) < 0;
    return QTreeWidgetItem::operator<(other);
}

void EntityListViewItem::setSelected(bool select)
{
    GenericListView* list = listView();
    // The flag is shared by all rows, so whatever rows list->setSelected selects in turn are set
    // directly here instead of being sent back to the list without end.
    if (forwardingSelection || !list || list->isDying()) {
        QTreeWidgetItem::setSelected(select);
        return;
    }
    FlagRaised raised(forwardingSelection);
    list->setSelected(this, select);
}

void EntityListViewItem::stateChange(bool newOn)
{
    if (suppressStateChange)
        return;
    on = newOn;
    runLog << "EntityListViewItem::stateChange" << std::endl;
    GenericListView* list = listView();
    // Visibility is passed on only from a browser page, for node rows other than kind 100 and for
    // kinds 140 to 142; elsewhere the toggle just changes on.
    const bool nodeRow = isNodeKind(kind) && kind != 100;
    const bool surveyRow = kind >= 140 && kind <= 142;
    if (list && list->getRole() == browserPageRole && (nodeRow || surveyRow) && entity) {
        if (auto visibility = seamOrReport(listEntityHooks().setNodeVisibility,
                                           "listEntityHooks.setNodeVisibility"))
            visibility(entity, newOn);
    }
}

void EntityListViewItem::setCheckedQuietly(bool isOn)
{
    // Giving a check state to a row that is not checkable would make Qt draw a box for it.
    if (!checkable_)
        return;
    FlagRaised raised(suppressStateChange);
    setCheckState(0, isOn ? Qt::Checked : Qt::Unchecked);
}

void EntityListViewItem::setIcon(bool enabled, bool isOn, bool warning, bool accepted, bool rejected,
                                 bool alternateIcon, bool live, int groupCategory)
{
    // The pixmaps are set up by the first row that needs them and has a list to do it with.
    if (!listViewPixmapsReady()) {
        if (GenericListView* list = listView())
            setupListViewPixmapsFor(list);
    }
    // isOn picks only the picture; the box further down follows the member on, so a caller that
    // changes the state has to set on first.
    const QPixmap* image =
        chooseListIcon(kind, iconSet, enabled, isOn, warning, accepted, rejected, alternateIcon, live, groupCategory);
    // Without an image the old icon stays, and the box and the registration hook are left alone.
    // An image that exists but is empty gets the fallback icon and carries on.
    if (!image) {
        runLog << "EntityListViewItem::setIcon ==> newImage is NULL ptr !!" << std::endl;
        return;
    }
    if (image->isNull()) {
        runLog << "EntityListViewItem::setIcon 3 ==> newImage NULL !!" << std::endl;
        QTreeWidgetItem::setIcon(0, QIcon(fallbackListIcon()));
    } else {
        QTreeWidgetItem::setIcon(0, QIcon(*image));
    }
    setCheckedQuietly(on);
    // For a target row live is also handed to the model, so setting its icon is more than a change
    // of looks.
    if (isTargetKind(kind) && entity) {
        if (auto use = seamOrReport(listEntityHooks().setUseForRegistration,
                                    "listEntityHooks.setUseForRegistration"))
            use(entity, live);
    }
}

void EntityListViewItem::setTranslatedText(int column, const QString& value) { setText(column, value); }

void EntityListViewItem::displace(EntityListViewItem* after)
{
    if (listViewDebug)
        runLog << "EntityListViewItem::displace ==> " << static_cast<const void*>(this) << " being moved after "
               << static_cast<const void*>(after) << std::endl;
    // Kept in a variable, as home is below, because treeWidget() and parent() turn null once the
    // row is taken out, while put still needs them.
    QTreeWidget* list = treeWidget();
    // A lone top row has nowhere to move. A child adds 1, so it passes even under a single top
    // row: 1 + 1 = 2.
    if (!list || list->topLevelItemCount() + (parent() ? 1 : 0) < 2)
        return;
    QTreeWidgetItem* home = parent();
    auto take = [&] {
        return home ? home->takeChild(home->indexOfChild(this)) : list->takeTopLevelItem(list->indexOfTopLevelItem(this));
    };
    auto put = [&](int at) {
        if (home)
            home->insertChild(at, this);
        else
            list->insertTopLevelItem(at, this);
    };
    // Taking a row out of the tree loses its open state, so it is read first and set again at the
    // end.
    const bool wasExpanded = isExpanded();
    // after has to be a sibling; the row itself, or a row under another parent, moves nothing.
    if (after && after != this && after->parent() == home) {
        take();
        // Looked up after the removal, which may have shifted it: moving A behind C in A, B, C
        // finds C at 1 and inserts at 2, giving B, C, A.
        const int at = home ? home->indexOfChild(after) : list->indexOfTopLevelItem(after);
        put(at + 1);
    } else if (!after) {
        // A null after means the end; the count is read after the removal, so it is the place just
        // past the last remaining sibling.
        take();
        put(home ? home->childCount() : list->topLevelItemCount());
    }
    setExpanded(wasExpanded);
}

void EntityListViewItem::setAttribute(const std::string& key, const std::string& value)
{
    // emplace leaves an existing entry alone, so the first value given for a key stays.
    attributes.emplace(key, value);
}

std::string EntityListViewItem::getAttribute(const std::string& key) const
{
    auto found = attributes.find(key);
    // An absent key and an empty value read the same.
    return found == attributes.end() ? std::string() : found->second;
}

void EntityListViewItem::markConnectorOfRow()
{
    if (kind != 136)
        return;
    const EntityListViewItem* named = this;
    // The row itself, or the first row above it that reads "Connector".
    if (named->text(0) != "Connector") {
        named = nullptr;
        QTreeWidget* list = treeWidget();
        // itemAbove walks the rows as displayed, across parents, so the nearest match is found at
        // any depth. Its text comes through data(), so a stored ":Connector" matches too.
        for (QTreeWidgetItem* above = list ? list->itemAbove(this) : nullptr; above; above = list->itemAbove(above))
            if (above->text(0) == "Connector") {
                named = dynamic_cast<const EntityListViewItem*>(above);
                break;
            }
    }
    if (!named)
        return;
    // atoi gives 0 for an attribute that is missing or does not start with a number.
    auto number = [named](const char* key) { return std::atoi(named->getAttribute(key).c_str()); };
    if (auto mark = seamOrReport(listEntityHooks().markConnector, "listEntityHooks.markConnector"))
        mark(entity, number("Id"), number("Type"), number("Subtype"));
}

void EntityListViewItem::decidePageMenus()
{
    GenericListView* list = listView();
    if (!list || list->menusBuilt)
        return;
    // Set before the role test, so the first top row settles the matter for the whole list, even
    // when it brings no menus.
    list->menusBuilt = true;
    if (list->getRole() != browserPageRole)
        return;
    // Owns the vector only; the PopFunctionList objects it points to are not deleted here.
    std::unique_ptr<std::vector<PopFunctionList*>> tables;
    const bool standalone = kind == 104 || (kind >= 106 && kind <= 108) || kind == 128;
    // The first row's kind stands for the whole page. A kind in none of these groups leaves tables
    // empty and the list without menus.
    if (isNodeKind(kind) || (kind >= 110 && kind <= 113)) {
        if (auto pages = listEntityHooks().getModelPageMenus)
            tables.reset(pages());
        else
            reportUnsetSeam("listEntityHooks.getModelPageMenus", true);
    } else if (standalone) {
        tables.reset(popFunctionTables(getStandaloneMenus()));
    } else if ((kind >= 130 && kind <= 134) || kind == 136) {
        tables.reset(popFunctionTables(getInfoMenus()));
    }
    if (!tables)
        return;
    for (std::size_t i = 0; i < tables->size(); ++i) {
        if (standalone && listViewContextMenuDebug)
            runLog << "EntityListViewItem::EntityListViewItem ==> creating " << i
                   << " new GenericPopupMenu for entity in Components Browser stand-alones page." << std::endl;
        auto* menu = new GenericPopupMenu(list, (*tables)[i], nullptr);
        menu->regenerate(true);
        list->getPopupMenus().push_back(menu);
    }
}

void EntityListViewItem::setHighlighted(EntityListViewItem* item, bool flag)
{
    if (item)
        item->highlighted = flag;
}

int EntityListViewItem::getKind(const EntityListViewItem* item) { return item ? item->kind : 0; }

// The rows' side of the entities' row operations, set when this file is linked
// (shell's link options keep it in every program that links the shell).
extern "C" {
// C linkage keeps the symbol's name unmangled, so a linker option can give it as written.
int entity_rows_anchor = 1;
}

namespace {

EntityListViewItem* makeTopRow(GenericListView* list, void* e, bool checkable, const char* name, int k, int set,
                               bool enabled, bool isOn, bool open, bool alternateIcon, bool isLoaded,
                               int groupCategory)
{
    // nothrow gives null instead of an exception when there is no memory for the row.
    return new (std::nothrow) EntityListViewItem(list, e, checkable, name, k, set, enabled, isOn, open, alternateIcon, isLoaded,
                                                 groupCategory);
}

EntityListViewItem* makeChildRow(EntityListViewItem* parent, EntityListViewItem* after, bool afterGiven, void* e,
                                 bool checkable, const char* name, int k, int set, bool enabled, bool isOn, bool open,
                                 bool alternateIcon, bool live, bool isLoaded, int groupCategory)
{
    // Tells a null after, which means first child, from no position at all, which means last
    // child.
    if (afterGiven)
        return new (std::nothrow) EntityListViewItem(parent, after, e, checkable, name, k, set, enabled, isOn, open, alternateIcon,
                                                     live, isLoaded, groupCategory);
    return new (std::nothrow) EntityListViewItem(parent, e, checkable, name, k, set, enabled, isOn, open, alternateIcon, live,
                                                 isLoaded, groupCategory);
}

// The constant exists to have its initializer run during static initialization, which fills the
// table without an explicit call.
const bool rowOpsSet = [] {
    EntityRowOps& ops = entityRowOps();
    ops.makeTopRow = makeTopRow;
    ops.makeChildRow = makeChildRow;
    ops.deleteRow = [](EntityListViewItem* item) { delete item; };
    ops.kind = [](const EntityListViewItem* item) { return item->kind; };
    // Changes the field only; the icon keeps showing the old kind until the next setIcon.
    ops.setKind = [](EntityListViewItem* item, int k) { item->kind = k; };
    ops.entity = [](const EntityListViewItem* item) { return item->entity; };
    ops.setOn = [](EntityListViewItem* item, bool isOn) { item->on = isOn; };
    ops.setLoaded = [](EntityListViewItem* item, bool isLoaded) {
        item->loaded = isLoaded;
        // The kind moves with the flag: 102 becomes 103 on unloading and goes back on loading,
        // while other kinds stay. The icon is not redrawn here.
        if (item->kind == 102 && !isLoaded)
            item->kind = 103;
        else if (item->kind == 103 && isLoaded)
            item->kind = 102;
    };
    ops.setHighlighted = [](EntityListViewItem* item, bool flag) { item->highlighted = flag; };
    ops.isSelected = [](const EntityListViewItem* item) { return item->isSelected(); };
    ops.setText = [](EntityListViewItem* item, int column, const QString& value) { item->setText(column, value); };
    ops.setIcon = [](EntityListViewItem* item, bool enabled, bool isOn, bool warning, bool accepted, bool rejected,
                     bool alternateIcon, bool live, int groupCategory) {
        item->setIcon(enabled, isOn, warning, accepted, rejected, alternateIcon, live, groupCategory);
    };
    ops.setCheckedQuietly = [](EntityListViewItem* item, bool isOn) { item->setCheckedQuietly(isOn); };
    ops.icon = [](const EntityListViewItem* item) { return item->icon(0); };
    // The qualified call reaches Qt's setIcon, which the row's own hides, and so bypasses the icon
    // choice, the check box and the registration hook.
    ops.setIconImage = [](EntityListViewItem* item, const QIcon& image) { item->QTreeWidgetItem::setIcon(0, image); };
    ops.displace = [](EntityListViewItem* item, EntityListViewItem* after) { item->displace(after); };
    ops.setAttribute = [](EntityListViewItem* item, const std::string& key, const std::string& value) {
        item->setAttribute(key, value);
    };
    ops.attribute = [](const EntityListViewItem* item, const std::string& key) { return item->getAttribute(key); };
    ops.listView = [](const EntityListViewItem* item) { return item->listView(); };
    // The row itself has to be non-null; what is tested is whether it sits in a tree.
    ops.makeCurrent = [](EntityListViewItem* item) {
        if (QTreeWidget* list = item->treeWidget())
            list->setCurrentItem(item);
    };
    ops.scrollTo = [](EntityListViewItem* item) {
        if (QTreeWidget* list = item->treeWidget())
            list->scrollToItem(item);
    };
    ops.repaintList = [](EntityListViewItem* item) {
        if (QTreeWidget* list = item->treeWidget())
            list->viewport()->update();
    };
    // Takes the list instead of a row, and the list must not be null.
    ops.repaintView = [](GenericListView* list) { list->viewport()->update(); };
    return true;
}();

}  // namespace
