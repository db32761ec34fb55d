#pragma once
// What the model's objects do to their list rows, without the widgets: the
// row classes stay opaque here and every operation goes through one table
// that the rows' own file fills when it is linked (shell's link options keep
// that file in every program). Each form is null-safe: a null row is left
// alone and answers the neutral value.

#include "core/SeamStatus.h"
// The row's list made current, scrolled or repainted; the lists themselves.
#include "EntityListRows.h"

#include <QIcon>
#include <QString>

#include <string>
#include <vector>

class EntityListViewItem;
class GenericListView;

struct EntityRowOps {
    // A top-level row, last in `list`.
    EntityListViewItem* (*makeTopRow)(GenericListView* list, void* entity, bool checkable, const char* name, int kind,
                                      int iconSet, bool enabled, bool on, bool open, bool alternateIcon, bool loaded,
                                      int groupCategory) = nullptr;
    // The last child of `parent`, or (with `after`) right after it when `after`
    // is a child of parent, else first.
    EntityListViewItem* (*makeChildRow)(EntityListViewItem* parent, EntityListViewItem* after, bool afterGiven,
                                        void* entity, bool checkable, const char* name, int kind, int iconSet,
                                        bool enabled, bool on, bool open, bool alternateIcon, bool live, bool loaded,
                                        int groupCategory) = nullptr;
    void (*deleteRow)(EntityListViewItem* item) = nullptr;

    int (*kind)(const EntityListViewItem* item) = nullptr;
    void (*setKind)(EntityListViewItem* item, int kind) = nullptr;
    void* (*entity)(const EntityListViewItem* item) = nullptr;
    void (*setOn)(EntityListViewItem* item, bool on) = nullptr;
    void (*setLoaded)(EntityListViewItem* item, bool loaded) = nullptr;
    void (*setHighlighted)(EntityListViewItem* item, bool on) = nullptr;
    bool (*isSelected)(const EntityListViewItem* item) = nullptr;
    void (*setText)(EntityListViewItem* item, int column, const QString& text) = nullptr;
    void (*setIcon)(EntityListViewItem* item, bool enabled, bool on, bool warning, bool accepted, bool rejected,
                    bool alternateIcon, bool live, int groupCategory) = nullptr;
    void (*setCheckedQuietly)(EntityListViewItem* item, bool on) = nullptr;
    QIcon (*icon)(const EntityListViewItem* item) = nullptr;
    void (*setIconImage)(EntityListViewItem* item, const QIcon& icon) = nullptr;
    void (*displace)(EntityListViewItem* item, EntityListViewItem* after) = nullptr;
    void (*setAttribute)(EntityListViewItem* item, const std::string& key, const std::string& value) = nullptr;
    std::string (*attribute)(const EntityListViewItem* item, const std::string& key) = nullptr;
    GenericListView* (*listView)(const EntityListViewItem* item) = nullptr;

    // The row's list.
    void (*makeCurrent)(EntityListViewItem* item) = nullptr;
    void (*scrollTo)(EntityListViewItem* item) = nullptr;
    void (*repaintList)(EntityListViewItem* item) = nullptr;
    void (*repaintView)(GenericListView* list) = nullptr;

    // The lists themselves (EntityListRows.h).
    GenericListView* (*makeList)(void* owner, QWidget* parentWidget, int role, GenericListView* worldList,
                                 const char* name) = nullptr;
    void (*deleteList)(GenericListView* list) = nullptr;
    QObject* (*listObject)(GenericListView* list) = nullptr;
    QWidget* (*listParent)(const GenericListView* list) = nullptr;
    void (*setListParent)(GenericListView* list, QWidget* parentWidget) = nullptr;
    void (*setListName)(GenericListView* list, const char* name) = nullptr;
    EntityListViewItem* (*currentItem)(const GenericListView* list) = nullptr;
    void (*setCurrentItem)(GenericListView* list, EntityListViewItem* item) = nullptr;
    void (*clearCurrentItem)(GenericListView* list) = nullptr;
    void (*makeCurrentInList)(GenericListView* list, EntityListViewItem* item) = nullptr;
    void (*clearCurrentInList)(GenericListView* list) = nullptr;
    void (*detach)(EntityListViewItem* item) = nullptr;
    void (*appendTop)(GenericListView* list, EntityListViewItem* item) = nullptr;
    void (*reorderChildren)(EntityListViewItem* parent, const std::vector<EntityListViewItem*>& rows) = nullptr;

    SeamMembers members() const
    {
        return {SEAM_MEMBER(makeTopRow), SEAM_MEMBER(makeChildRow), SEAM_MEMBER(deleteRow),
                SEAM_MEMBER(kind), SEAM_MEMBER(setKind), SEAM_MEMBER(entity),
                SEAM_MEMBER(setOn), SEAM_MEMBER(setLoaded), SEAM_MEMBER(setHighlighted),
                SEAM_MEMBER(isSelected), SEAM_MEMBER(setText), SEAM_MEMBER(setIcon), SEAM_MEMBER(setCheckedQuietly),
                SEAM_MEMBER(icon), SEAM_MEMBER(setIconImage), SEAM_MEMBER(displace),
                SEAM_MEMBER(setAttribute), SEAM_MEMBER(attribute), SEAM_MEMBER(listView),
                SEAM_MEMBER(makeCurrent), SEAM_MEMBER(scrollTo), SEAM_MEMBER(repaintList), SEAM_MEMBER(repaintView),
                SEAM_MEMBER(makeList), SEAM_MEMBER(deleteList), SEAM_MEMBER(listObject), SEAM_MEMBER(listParent),
                SEAM_MEMBER(setListParent), SEAM_MEMBER(setListName), SEAM_MEMBER(currentItem),
                SEAM_MEMBER(setCurrentItem), SEAM_MEMBER(clearCurrentItem), SEAM_MEMBER(makeCurrentInList),
                SEAM_MEMBER(clearCurrentInList), SEAM_MEMBER(detach), SEAM_MEMBER(appendTop),
                SEAM_MEMBER(reorderChildren)};
    }
};
static_assert(sizeof(EntityRowOps) == 37 * sizeof(void (*)()), "a new slot is listed in members()");

EntityRowOps& entityRowOps();

// The rows' constructors, as the entities call them (see EntityListViewItem);
// null when memory is short.
EntityListViewItem* newEntityRow(GenericListView* list, void* entity, bool checkable, const char* name, int kind,
                                 int iconSet, bool enabled, bool on, bool open, bool alternateIcon, bool loaded,
                                 int groupCategory);
EntityListViewItem* newEntityRow(EntityListViewItem* parent, void* entity, bool checkable, const char* name, int kind,
                                 int iconSet, bool enabled, bool on, bool open, bool alternateIcon, bool live,
                                 bool loaded, int groupCategory);
EntityListViewItem* newEntityRow(EntityListViewItem* parent, EntityListViewItem* after, void* entity, bool checkable,
                                 const char* name, int kind, int iconSet, bool enabled, bool on, bool open,
                                 bool alternateIcon, bool live, bool loaded, int groupCategory);
// The row and the rows below it.
void deleteEntityRow(EntityListViewItem* item);

int getItemKind(const EntityListViewItem* item);  // 0
void* itemEntity(const EntityListViewItem* item);
bool isItemSelected(const EntityListViewItem* item);
void setItemHighlighted(EntityListViewItem* item, bool on);
void setItemText(EntityListViewItem* item, int column, const QString& text);
QIcon itemIcon(const EntityListViewItem* item);
// The picture itself, as given (setEntityItemIcon picks one by the row's kind).
void setItemIconImage(EntityListViewItem* item, const QIcon& icon);
GenericListView* itemListView(const EntityListViewItem* item);
// The list's rows painted again; nothing for a null list.
void repaintListView(GenericListView* list);

void setEntityItemIcon(EntityListViewItem* item, bool enabled, bool on, bool warning, bool accepted, bool rejected,
                       bool alternateIcon, int groupCategory);
// The same with the live flag given (setEntityItemIcon's rows are live).
void setEntityItemIcon(EntityListViewItem* item, bool enabled, bool on, bool warning, bool accepted, bool rejected,
                       bool alternateIcon, bool live, int groupCategory);
// The check mark as the program sets it, not a toggle by the user.
void setItemCheckedQuietly(EntityListViewItem* item, bool on);
void displaceItem(EntityListViewItem* item, EntityListViewItem* after);
void setItemOn(EntityListViewItem* item, bool on);
void setItemKind(EntityListViewItem* item, int kind);
// Also turns kind 102 into 103 and back, so an image node's row follows its scan.
void setItemLoaded(EntityListViewItem* item, bool loaded);
void setItemAttribute(EntityListViewItem* item, const std::string& key, const std::string& value);
std::string getItemAttribute(const EntityListViewItem* item, const std::string& key);

// Kind groups the lists and rows test.
bool isNodeKind(int kind);    // 100, 102, 103, 121 to 125
bool isTargetKind(int kind);  // 114 to 116, 120, 126
