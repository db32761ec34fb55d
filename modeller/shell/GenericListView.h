#pragma once
// The one list widget behind every entity tree: modelling control, browser
// pages, image nodes, registration tables. A role fixed at construction
// decides selection rules, drags and drops, clicks and menus. All lists share
// one selection, so at most one list holds selected rows at a time.

// The roles and the null-safe forms the model calls: EntityListRows.h.
#include "EntityListRows.h"
#include "GenericContextMenu.h"

#include <QTreeWidget>

#include <string>
#include <vector>

class DynamicTip;
class EntityListViewItem;
class GenericListView;
class QDrag;
class QHBoxLayout;
class QPushButton;

// A list's pop-up menu: choices go back to the owning list's handlers.
class GenericPopupMenu : public GenericContextMenu {
    Q_OBJECT
public:
    GenericPopupMenu(GenericListView* owner, PopFunctionList* table, QMenu* parentMenu);
    ~GenericPopupMenu() override;
    void regenerate(bool construct) override;
    void notifyHighlight(QAction* item, int fullIndex) override;
    void notifyChoice() override;
    void notifySubChoice(int fullIndex) override;

protected:
    GenericContextMenu* createSubMenu(PopFunctionList* subList) override;

private:
    GenericListView* list_;
};

// Opens the list's background menu on a right press on its header.
class HeaderEventFilter : public QObject {
    Q_OBJECT
public:
    HeaderEventFilter(QWidget* header, GenericListView* list);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GenericListView* list_;
};

// One dragged row (one per selected row of a drag).
struct EntityBeingDragged {
    GenericListView* sourceListView = nullptr;
    EntityListViewItem* draggedItem = nullptr;
};

class GenericListView : public QTreeWidget {
    Q_OBJECT
public:
    GenericListView(void* owner, QWidget* parentWidget, int role, GenericListView* worldList, const char* name);
    ~GenericListView() override;

    int getRole() const { return role; }
    void* getOwner() const { return owner; }
    QWidget* getParentWidget() const { return parentWidget_; }
    EntityListViewItem* getCurrentItem() const { return currentItem_; }
    void setCurrentItemOnly(EntityListViewItem* item) { currentItem_ = item; }
    std::vector<GenericPopupMenu*>& getPopupMenus() { return popupMenus; }
    bool menusBuilt = false;
    const std::string& getDiscipline() const { return discipline; }
    QPushButton* disciplineButton(int index) const;  // 0 collection, 1 pipework, 2 equipment, 3 structure

    // Every change of a row's selection passes here.
    void setSelected(EntityListViewItem* item, bool select);
    using QTreeWidget::selectAll;
    void selectAll(bool select);
    EntityListViewItem* rowAt(const QModelIndex& index) const;
    static void cancelSelections();
    void clearList(const char* title = nullptr);
    void setCurrentListViewItem(EntityListViewItem* item);
    void clearCurrentItem();
    void showDisciplineButton(const std::string& name);
    // A row that is going away: it leaves the current item and the shared lists.
    void forgetItem(EntityListViewItem* item);
    bool isDying() const { return dying_; }

    // Menus.
    void protFunc();
    void protFuncHiLite(QAction* item, int fullIndex);
    void protFuncSubmenu(int subIndex);
    // The menu that showMenu popped up last (tests look at it), or null.
    GenericPopupMenu* lastShownMenu() const { return lastShownMenu_; }

    // Process-wide state shared by all lists.
    static std::vector<EntityListViewItem*> selectionList;
    static GenericListView* selectionOwner;
    static int selectionClass;
    static std::vector<EntityBeingDragged*> dragList;
    static bool dragArmed;
    static bool listButtonDown;
    static bool moveNotCopy;
    static GenericListView* menuOwner;
    static int menuTableIndex;
    static int menuTableEntryIndex;

    // Starting a drag goes through one replaceable entry (tests answer it
    // without a drag loop). The entry owns nothing; the default runs Qt's.
    using DragEntry = Qt::DropAction (*)(QDrag* drag, Qt::DropAction action);
    static DragEntry setDragEntry(DragEntry entry);

signals:
    void showPageSignal(QWidget* page);
    void tip(const QRect& rect, const QString& text);

public slots:
    void updateSelections();
    void selectListItem(int button, EntityListViewItem* item, const QPoint& position, int column);
    void doubleClickListItem(EntityListViewItem* item);
    void showMenu(EntityListViewItem* item, const QPoint& globalPosition, int column);
    void newCompositeButtonPressed();
    void expandNode(QTreeWidgetItem* item);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent*) override {}
    void focusOutEvent(QFocusEvent*) override {}
    void enterEvent(QEnterEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool dropItem(QDropEvent* event, EntityBeingDragged* dragObject);

private:
    void popUp(GenericPopupMenu* menu, const QPoint& position);
    GenericPopupMenu* menuAt(const std::vector<GenericPopupMenu*>& menus, int index) const;
    const std::vector<GenericPopupMenu*>* menuSet();
    void beginEntityDrag(bool asText);
    void clearDragObjects();
    void hoverTip(const QPoint& viewportPos);
    void selectRange(EntityListViewItem* from, EntityListViewItem* to);
    void selectOne(EntityListViewItem* item, bool select, bool report);
    // The role's rule for selecting item as the n-th row (records a browser page's class).
    bool admits(EntityListViewItem* item, int n);
    void reportSelection();

    int role;
    std::vector<GenericPopupMenu*> popupMenus;
    EntityListViewItem* currentItem_ = nullptr;
    void* owner;
    GenericListView* worldList;
    HeaderEventFilter* headerFilter = nullptr;
    QWidget* parentWidget_;
    DynamicTip* tipSource = nullptr;
    std::string discipline;
    QHBoxLayout* buttonLayout = nullptr;
    QPushButton* collectionButton = nullptr;
    QPushButton* pipeworkButton = nullptr;
    QPushButton* equipmentButton = nullptr;
    QPushButton* structureButton = nullptr;
    std::vector<EntityBeingDragged*> ownDragObjects;
    EntityListViewItem* anchor_ = nullptr;
    GenericPopupMenu* lastShownMenu_ = nullptr;
    bool dying_ = false;
    QPoint pressPosition_;
};

// Null-safe functions through which other modules drive a list.
void showListViewPage(GenericListView* list);
// (makeCurrentListItem and clearCurrentListItem: EntityListRows.h)
void forgetCurrentIfItem(GenericListView* list, EntityListViewItem* item);
void unhighlightCurrentListItem(GenericListView* list);
void selectListViewItem(GenericListView* list, EntityListViewItem* item);
void openListItem(EntityListViewItem* item);
int listSelectionCount();

// The icon table is built by the first list; its background colour.
void setupListViewPixmapsFor(GenericListView* list);
