#pragma once
// The pop-up menu of the scan windows and the base of the list views' menus.
// It is rebuilt from its owner's PopFunction list at every pop-up, can leave
// entries out through a filter, and reports highlights and choices by the
// entry's position in the whole list (each action's data), so the owner's
// handler tables index the same list whatever was filtered out.

#include "core/SeamStatus.h"
#include "PopFunction.h"

#include <QMenu>

#include <vector>

class QAction;

// The owners' handlers, installed by the 2D scan window and the bubble view.
// A handler that is not installed is skipped.
struct ContextMenuOwnerHooks {
    void (*highlight)(QWidget* owner, QAction* item, int fullIndex) = nullptr;
    void (*choice)(QWidget* owner) = nullptr;
    void (*subChoice)(QWidget* owner, int fullIndex) = nullptr;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(highlight), SEAM_MEMBER(choice), SEAM_MEMBER(subChoice)};
    }
};
static_assert(sizeof(ContextMenuOwnerHooks) == 3 * sizeof(void (*)()), "a new slot is listed in members()");
// Owners of class "PlastorBubbleView" and every other owner (the 2D scan window).
ContextMenuOwnerHooks& bubbleViewMenuHooks();
ContextMenuOwnerHooks& scanWindowMenuHooks();

class GenericContextMenu : public QMenu {
    Q_OBJECT
public:
    GenericContextMenu(QWidget* owner, PopFunctionList* list, QMenu* parentMenu);
    ~GenericContextMenu() override;

    // Rebuilds and shows the menu at point (global); the number of items (0: nothing shown).
    int popUpMenu(const QPoint& point);
    // count 0 switches filtering off (the flags stay); otherwise the listed entries are left out.
    void setFilter(int count, const int* entryIndexes);
    // The listed entries are shown greyed out from the next pop-up on, until
    // the next call (an empty list enables every entry).
    void setDisabledEntries(const std::vector<int>& entryIndexes);
    // The list index of the entry shown at shownPosition (separators count on both sides).
    int toFullIndex(int shownPosition) const;
    const std::vector<GenericContextMenu*>& getSubMenus() const { return subMenus; }
    QWidget* getOwnerWidget() const { return ownerWidget; }
    PopFunctionList* getFuncList() const { return funcList; }
    bool isFilterOn() const { return filterOn; }
    // Ids of the inserted items (not separators) in order; an item's id is its action.
    const std::vector<QAction*>& getItemIds() const { return itemIds; }

    virtual void regenerate(bool construction);
    virtual void notifyHighlight(QAction* item, int fullIndex);
    virtual void notifyChoice();
    virtual void notifySubChoice(int fullIndex);

public slots:
    void hiLiteMenuItem(QAction* action);
    void executeMenuItem(QAction* action);
    void hiding();

protected:
    // Makes a sub-menu of the same kind over a sub-list.
    virtual GenericContextMenu* createSubMenu(PopFunctionList* subList);
    // The shown position of an item id among the menu's actions (separators included).
    int positionOf(QAction* action) const;
    const char* traceName() const { return traceName_; }
    void setTraceName(const char* name) { traceName_ = name; }

    QWidget* ownerWidget = nullptr;
    QMenu* parentMenu = nullptr;
    std::vector<GenericContextMenu*> subMenus;
    PopFunctionList* funcList = nullptr;
    std::vector<char> filterFlags;
    std::vector<int> disabledEntries;
    bool filterOn = false;
    std::vector<QAction*> itemIds;
    bool choiceClosed = false;

private:
    const char* traceName_ = "GenericContextMenu";
};
