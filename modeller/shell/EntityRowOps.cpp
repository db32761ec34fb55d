/*
 * Turns calls on rows and lists into calls through the function pointers of one shared table. The
 * wrappers name a slot at compile time and hand it to onRow, for actions, or ofRow, for answers;
 * these test the first pointer, look the slot up and call it with the remaining arguments. The
 * functions that create rows and lists look their slot up themselves, because a null parent or
 * list is passed on to the slot instead of ending the call. Until the table is filled, actions do
 * nothing and queries give their neutral value. The two kind tests at the end use no table.
 */
#include "EntityRowOps.h"

#include "core/Seam.h"
#include "EntityListRows.h"

#include <utility>

EntityRowOps& entityRowOps()
{
    // Built on the first call, so static initialisers in other source files can use the table
    // whatever order those files are initialised in.
    static EntityRowOps ops;
    return ops;
}

namespace {

// The lambda calls members() when it is run, not when this object is constructed, so the listing
// is not tied to the state of the table during static initialisation.
const SeamListing listedSeam("entityRowOps", [] { return entityRowOps().members(); });

// The slot called on a row; nothing for a null row or an empty slot.
template <auto Slot, typename Item, typename... Args>
void onRow(const char* name, Item* item, Args&&... args)
{
    // Tested before the slot is looked up, so a null row passes without a report even while the
    // slot is empty.
    if (item == nullptr)
        return;
    // The slot comes from the template argument and the name is a separate string; nothing ties
    // the two together, so a copied wrapper needs both changed.
    if (const auto& slot = seamOrReport(entityRowOps().*Slot, name))
        slot(item, std::forward<Args>(args)...);
}

// The slot's answer for a row; `neutral` for a null row or an empty slot.
template <auto Slot, typename Answer, typename Item, typename... Args>
Answer ofRow(const char* name, Answer neutral, Item* item, Args&&... args)
{
    // Answer is deduced from `neutral` alone, so the caller's neutral value also fixes the return
    // type: 0 makes it int, QIcon() makes it QIcon.
    if (item == nullptr)
        return neutral;
    const auto& slot = seamOrReport(entityRowOps().*Slot, name);
    return slot ? slot(item, std::forward<Args>(args)...) : neutral;
}

}  // namespace

EntityListViewItem* newEntityRow(GenericListView* list, void* entity, bool checkable, const char* name, int kind,
                                 int iconSet, bool enabled, bool on, bool open, bool alternateIcon, bool loaded,
                                 int groupCategory)
{
    const auto& make = seamOrReport(entityRowOps().makeTopRow, "entityRowOps.makeTopRow");
    // A null list is not caught here but reaches the slot. An empty slot gives null, so callers
    // have to test the result for that as well as for lack of memory.
    return make ? make(list, entity, checkable, name, kind, iconSet, enabled, on, open, alternateIcon, loaded,
                       groupCategory)
                : nullptr;
}

EntityListViewItem* newEntityRow(EntityListViewItem* parent, void* entity, bool checkable, const char* name, int kind,
                                 int iconSet, bool enabled, bool on, bool open, bool alternateIcon, bool live,
                                 bool loaded, int groupCategory)
{
    // The overloads are told apart mainly by argument count: 12 for a top row, 13 here, 14 with
    // `after`. Since bool and int convert silently, a flag in the wrong place still compiles.
    const auto& make = seamOrReport(entityRowOps().makeChildRow, "entityRowOps.makeChildRow");
    // The pair nullptr, false says that no position was given, which by the slot's contract puts
    // the row last.
    return make ? make(parent, nullptr, false, entity, checkable, name, kind, iconSet, enabled, on, open,
                       alternateIcon, live, loaded, groupCategory)
                : nullptr;
}

EntityListViewItem* newEntityRow(EntityListViewItem* parent, EntityListViewItem* after, void* entity, bool checkable,
                                 const char* name, int kind, int iconSet, bool enabled, bool on, bool open,
                                 bool alternateIcon, bool live, bool loaded, int groupCategory)
{
    const auto& make = seamOrReport(entityRowOps().makeChildRow, "entityRowOps.makeChildRow");
    // True is passed even when `after` is null, and that differs from giving no position. With
    // children A and B, `after` = A asks for A, new, B; a null `after` asks for new, A, B; the
    // overload without it asks for A, B, new.
    return make ? make(parent, after, true, entity, checkable, name, kind, iconSet, enabled, on, open, alternateIcon,
                       live, loaded, groupCategory)
                : nullptr;
}

// The rows below go too, so pointers to any of them must be dropped along with the pointer to this
// one.
void deleteEntityRow(EntityListViewItem* item) { onRow<&EntityRowOps::deleteRow>("entityRowOps.deleteRow", item); }

// The neutral 0 lies in neither kind group, so a null row fails both isNodeKind and isTargetKind.
int getItemKind(const EntityListViewItem* item) { return ofRow<&EntityRowOps::kind>("entityRowOps.kind", 0, item); }

void* itemEntity(const EntityListViewItem* item)
{
    // The cast gives ofRow a void* to deduce; a bare nullptr would make the answer type
    // std::nullptr_t, which cannot hold the slot's result.
    return ofRow<&EntityRowOps::entity>("entityRowOps.entity", static_cast<void*>(nullptr), item);
}

bool isItemSelected(const EntityListViewItem* item)
{
    return ofRow<&EntityRowOps::isSelected>("entityRowOps.isSelected", false, item);
}

void setItemHighlighted(EntityListViewItem* item, bool on)
{
    onRow<&EntityRowOps::setHighlighted>("entityRowOps.setHighlighted", item, on);
}

void setItemText(EntityListViewItem* item, int column, const QString& text)
{
    onRow<&EntityRowOps::setText>("entityRowOps.setText", item, column, text);
}

QIcon itemIcon(const EntityListViewItem* item) { return ofRow<&EntityRowOps::icon>("entityRowOps.icon", QIcon(), item); }

void setItemIconImage(EntityListViewItem* item, const QIcon& icon)
{
    onRow<&EntityRowOps::setIconImage>("entityRowOps.setIconImage", item, icon);
}

GenericListView* itemListView(const EntityListViewItem* item)
{
    return ofRow<&EntityRowOps::listView>("entityRowOps.listView", static_cast<GenericListView*>(nullptr), item);
}

void setEntityItemIcon(EntityListViewItem* item, bool enabled, bool on, bool warning, bool accepted, bool rejected,
                       bool alternateIcon, int groupCategory)
{
    // Nine arguments select the overload with the live flag; with eight this function would call
    // itself. The added true is that flag, placed just before groupCategory.
    setEntityItemIcon(item, enabled, on, warning, accepted, rejected, alternateIcon, true, groupCategory);
}

void setEntityItemIcon(EntityListViewItem* item, bool enabled, bool on, bool warning, bool accepted, bool rejected,
                       bool alternateIcon, bool live, int groupCategory)
{
    onRow<&EntityRowOps::setIcon>("entityRowOps.setIcon", item, enabled, on, warning, accepted, rejected,
                                  alternateIcon, live, groupCategory);
}

void setItemCheckedQuietly(EntityListViewItem* item, bool on)
{
    onRow<&EntityRowOps::setCheckedQuietly>("entityRowOps.setCheckedQuietly", item, on);
}

void displaceItem(EntityListViewItem* item, EntityListViewItem* after)
{
    // The null test covers `item` alone; a null `after` is passed on to the slot.
    onRow<&EntityRowOps::displace>("entityRowOps.displace", item, after);
}

void setItemOn(EntityListViewItem* item, bool on) { onRow<&EntityRowOps::setOn>("entityRowOps.setOn", item, on); }

void setItemKind(EntityListViewItem* item, int kind)
{
    onRow<&EntityRowOps::setKind>("entityRowOps.setKind", item, kind);
}

void setItemLoaded(EntityListViewItem* item, bool loaded)
{
    onRow<&EntityRowOps::setLoaded>("entityRowOps.setLoaded", item, loaded);
}

void setItemAttribute(EntityListViewItem* item, const std::string& key, const std::string& value)
{
    onRow<&EntityRowOps::setAttribute>("entityRowOps.setAttribute", item, key, value);
}

std::string getItemAttribute(const EntityListViewItem* item, const std::string& key)
{
    return ofRow<&EntityRowOps::attribute>("entityRowOps.attribute", std::string(), item, key);
}

void makeItemCurrent(EntityListViewItem* item)
{
    onRow<&EntityRowOps::makeCurrent>("entityRowOps.makeCurrent", item);
}

void scrollListToItem(EntityListViewItem* item) { onRow<&EntityRowOps::scrollTo>("entityRowOps.scrollTo", item); }

void repaintItemList(EntityListViewItem* item)
{
    onRow<&EntityRowOps::repaintList>("entityRowOps.repaintList", item);
}

void repaintListView(GenericListView* list)
{
    // Same order as in onRow: a null list returns before the slot is looked up, so it causes no
    // report.
    if (list == nullptr)
        return;
    if (const auto& repaint = seamOrReport(entityRowOps().repaintView, "entityRowOps.repaintView"))
        repaint(list);
}

GenericListView* newListView(void* owner, QWidget* parentWidget, int role, GenericListView* worldList,
                             const char* name)
{
    const auto& make = seamOrReport(entityRowOps().makeList, "entityRowOps.makeList");
    // None of the pointers is tested here, so a null parentWidget or worldList reaches the slot as
    // given. The result is null while the slot is empty.
    return make ? make(owner, parentWidget, role, worldList, name) : nullptr;
}

// The helpers deduce the item type, so they serve lists as well as rows; here the null test
// applies to the list.
void deleteListView(GenericListView* list) { onRow<&EntityRowOps::deleteList>("entityRowOps.deleteList", list); }

QObject* listViewObject(GenericListView* list)
{
    return ofRow<&EntityRowOps::listObject>("entityRowOps.listObject", static_cast<QObject*>(nullptr), list);
}

QWidget* listParentWidget(const GenericListView* list)
{
    return ofRow<&EntityRowOps::listParent>("entityRowOps.listParent", static_cast<QWidget*>(nullptr), list);
}

void setListParentWidget(GenericListView* list, QWidget* parentWidget)
{
    onRow<&EntityRowOps::setListParent>("entityRowOps.setListParent", list, parentWidget);
}

void setListViewName(GenericListView* list, const char* name)
{
    onRow<&EntityRowOps::setListName>("entityRowOps.setListName", list, name);
}

EntityListViewItem* listCurrentItem(const GenericListView* list)
{
    return ofRow<&EntityRowOps::currentItem>("entityRowOps.currentItem", static_cast<EntityListViewItem*>(nullptr),
                                             list);
}

void setListCurrentItem(GenericListView* list, EntityListViewItem* item)
{
    // A null item is passed on to the slot, whereas makeCurrentListItem below drops the call.
    onRow<&EntityRowOps::setCurrentItem>("entityRowOps.setCurrentItem", list, item);
}

void clearListCurrentItem(GenericListView* list)
{
    onRow<&EntityRowOps::clearCurrentItem>("entityRowOps.clearCurrentItem", list);
}

void makeCurrentListItem(GenericListView* list, EntityListViewItem* item)
{
    // onRow tests just its first pointer, the list, so the item needs its own test.
    if (item != nullptr)
        onRow<&EntityRowOps::makeCurrentInList>("entityRowOps.makeCurrentInList", list, item);
}

void clearCurrentListItem(GenericListView* list)
{
    onRow<&EntityRowOps::clearCurrentInList>("entityRowOps.clearCurrentInList", list);
}

void detachListItem(EntityListViewItem* item) { onRow<&EntityRowOps::detach>("entityRowOps.detach", item); }

void appendTopListItem(GenericListView* list, EntityListViewItem* item)
{
    // Both pointers must be set: the item is tested here, the list in onRow.
    if (item != nullptr)
        onRow<&EntityRowOps::appendTop>("entityRowOps.appendTop", list, item);
}

void reorderChildItems(EntityListViewItem* parent, const std::vector<EntityListViewItem*>& rows)
{
    // The vector is handed over as it is; an empty one or one with null entries is not filtered
    // here.
    onRow<&EntityRowOps::reorderChildren>("entityRowOps.reorderChildren", parent, rows);
}

// 102 and 103 are both listed, so the switch between them in setItemLoaded does not change this
// answer.
bool isNodeKind(int kind) { return kind == 100 || kind == 102 || kind == 103 || (kind >= 121 && kind <= 125); }

// 120 and 126 stand alone because 121 to 125 between them are node kinds; one range from 120 to
// 126 would put those in both groups.
bool isTargetKind(int kind) { return (kind >= 114 && kind <= 116) || kind == 120 || kind == 126; }
