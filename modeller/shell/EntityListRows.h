#pragma once
// What the model's commands do to a row's list: the row made the list's
// current row, scrolled into view, or the list repainted; and the lists the
// Modelling Control makes for its layers. Nothing for a null row or list, or
// a row in no list.

#include <vector>

class EntityListViewItem;
class GenericListView;
class QObject;
class QWidget;

// What a list is for; fixed when it is made.
enum ListViewRole {
    worldViewRole = 0,
    viewpointRole = 1,
    imageNodeRole = 2,
    imageNodesAloneRole = 3,
    clipboardRole = 4,
    cloudBasketRole = 5,
    browserPageRole = 6,
    registrationRole = 8,
};

void makeItemCurrent(EntityListViewItem* item);
void scrollListToItem(EntityListViewItem* item);
void repaintItemList(EntityListViewItem* item);

// A new list inside parentWidget (null: a window of its own); null when
// memory is short or no lists are linked.
GenericListView* newListView(void* owner, QWidget* parentWidget, int role, GenericListView* worldList,
                             const char* name);
// The list and its rows.
void deleteListView(GenericListView* list);
// The list as the object a guard can watch.
QObject* listViewObject(GenericListView* list);
// The widget the list was made in (see newListView); the list moved into another.
QWidget* listParentWidget(const GenericListView* list);
void setListParentWidget(GenericListView* list, QWidget* parentWidget);
void setListViewName(GenericListView* list, const char* name);

// The list's current row, or null.
EntityListViewItem* listCurrentItem(const GenericListView* list);
// The row made current, or the current row let go, as a click does: the
// model's current object and its highlight follow.
void setListCurrentItem(GenericListView* list, EntityListViewItem* item);
void clearListCurrentItem(GenericListView* list);
// The same without the model: the row scrolled into view, selected and
// current, or the current row unselected and forgotten.
void makeCurrentListItem(GenericListView* list, EntityListViewItem* item);
void clearCurrentListItem(GenericListView* list);

// The row taken out of its list or parent row (kept, not deleted).
void detachListItem(EntityListViewItem* item);
// A detached row put last among the list's top rows.
void appendTopListItem(GenericListView* list, EntityListViewItem* item);
// The children of parent among rows take the places they hold now in the
// order given, each keeping whether it is open; other rows are skipped.
void reorderChildItems(EntityListViewItem* parent, const std::vector<EntityListViewItem*>& rows);
