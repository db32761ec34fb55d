/*
 * Implements the tree lists, whose painting, mouse handling, menus and drops all branch on a role
 * number and on each row's kind. The selection, the drag list and the drag flags are static, so
 * every list shares one set; a list that selects a row first cancels the selection of any other
 * list. A press goes through selectListItem, which turns button, role and kind into calls on
 * listEntityHooks(), the table that reaches the modelled objects. A middle press arms a drag, the
 * next mouse move fills the drag list, and the receiving list's dropEvent consumes and resets it.
 * The end of the code fills entityRowOps() during static initialisation, so row code can work on
 * lists through function pointers.
 */
#include "GenericListView.h"

#include "core/Seam.h"
#include "DebugFlags.h"
#include "core/SeamStatus.h"
#include "DynamicTip.h"
#include "EntityListViewItem.h"
#include "ListEntityHooks.h"
#include "ListViewIcons.h"
#include "MainWindowServices.h"
#include "MessageBox.h"
#include "ProgramFonts.h"
#include "RunLog.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

// Rows selected in whichever list owns the selection, in the order they were added. The rows are
// borrowed, so a row must leave here before it dies. The front row matters: admits compares
// parents with it, and a text drag takes its text.
std::vector<EntityListViewItem*> GenericListView::selectionList;
// The list whose rows fill selectionList; null after cancelSelections. It can be set while the
// selection is empty, since deselecting the last row leaves it in place.
GenericListView* GenericListView::selectionOwner = nullptr;
// The class that the first selected row of a browser page sets for the rows after it. 999 is the
// reset value and also the class of a row without an entity or without a hook to ask.
int GenericListView::selectionClass = 999;
// Borrowed pointers: each object belongs to the ownDragObjects of the list that started the drag,
// which deletes it. Clearing this vector frees nothing.
std::vector<EntityBeingDragged*> GenericListView::dragList;
// Set by a middle press on a row and taken by the next mouse move, so a press without movement
// starts no drag.
bool GenericListView::dragArmed = false;
bool GenericListView::listButtonDown = false;
// True moves the dragged objects, false copies them. Control clears it while held, and the end of
// a drop or a middle release sets it back to true.
bool GenericListView::moveNotCopy = true;
GenericListView* GenericListView::menuOwner = nullptr;
int GenericListView::menuTableIndex = 0;
int GenericListView::menuTableEntryIndex = 0;

namespace {

// Drags between our lists carry this format beside their (empty) text: a
// drop without it came from elsewhere (another program's text) and drops nothing.
constexpr const char* listDragFormat = "application/x-vandrel-list-drag";

// Offers a single action, so Qt cannot switch between move and copy by itself. exec runs its own
// event loop and returns after the drop, which means dropEvent has already run by then.
Qt::DropAction runQtDrag(QDrag* drag, Qt::DropAction action) { return drag->exec(action, action); }
// Both kinds of drag start through this pointer, so setDragEntry can replace Qt's blocking exec
// with another function.
GenericListView::DragEntry dragEntry = runQtDrag;

// Lists that take modelled objects. Role 8, added by rolesWithDrops below, is the one dropping
// role left over for the registration branch at the end of dropItem.
bool rolesWithObjectDrops(int role) { return role == 0 || role == 1 || role == 2 || role == 4 || role == 5; }
bool rolesWithDrops(int role) { return rolesWithObjectDrops(role) || role == 8; }

// Kinds whose selection class comes from getEntryType. The gaps count: a kind such as 105 or 109,
// if isNodeKind does not claim it either, has no class in admits and may join any selection.
bool isBrowserEntryKind(int kind)
{
    return kind == 104 || (kind >= 106 && kind <= 108) || (kind >= 110 && kind <= 116) || kind == 120 ||
           kind == 126 || kind == 128 || (kind >= 130 && kind <= 134);
}
bool isSurveyNodeKind(int kind) { return kind >= 140 && kind <= 142; }
bool isTargetOrPointKind(int kind) { return isTargetKind(kind) || kind == 150 || kind == 151; }

// Row colours and extras by the list's role and the row's kind.
class ListRowDelegate : public QStyledItemDelegate {
public:
    explicit ListRowDelegate(GenericListView* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& given, const QModelIndex& index) const override;

private:
    // Borrowed. The list is also this delegate's QObject parent, so it outlives the pointer's use.
    GenericListView* list_;
};

// Sets both colour groups, so a row keeps its colours when the window loses the focus. The
// Disabled group stays as the style has it.
void setColour(QPalette& palette, QPalette::ColorRole role, const QColor& colour)
{
    palette.setColor(QPalette::Active, role, colour);
    palette.setColor(QPalette::Inactive, role, colour);
}

// Works by editing a copy of the option's palette and then letting the base class draw with it.
// Backgrounds filled through base() must therefore come before that call, while lines and check
// boxes come after it. Roles 0 to 2 show connection state, other roles except the browser page are
// drawn plainly, and the browser page goes on to pick colours by kind.
void ListRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& given, const QModelIndex& index) const
{
    QStyleOptionViewItem option(given);
    // Null for an item that is not one of our rows; such an item has no kind or entity to read and
    // is drawn plainly.
    auto* row = list_->rowAt(index);
    if (!row) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    QPalette& pal = option.palette;
    const ListEntityHooks& hooks = listEntityHooks();
    const int role = list_->getRole();
    const int column = index.column();
    const int h = option.rect.height();
    auto base = [&](const QColor& c) { painter->fillRect(option.rect, c); };

    if (role <= 2) {
        // The hooks read an object's groups and connections: a node's row
        // (a viewpoint or scan of the tree) holds no object.
        const bool objectRow = !isNodeKind(row->kind);
        const bool activeGroup = objectRow &&
                                 seamOrReport(hooks.isActiveGroup, "listEntityHooks.isActiveGroup") &&
                                 hooks.isActiveGroup(row->entity);
        if (selected) {
            setColour(pal, QPalette::Text, Qt::blue);
            setColour(pal, QPalette::WindowText, Qt::black);
            setColour(pal, QPalette::HighlightedText, Qt::black);
            setColour(pal, QPalette::Highlight, activeGroup ? QColor(255, 153, 0) : QColor(Qt::yellow));
        } else {
            // A set of bits, of which several can be on together. Without the hook it is 0 and the
            // row keeps its normal colours.
            const int state = objectRow &&
                                      seamOrReport(hooks.connectionState, "listEntityHooks.connectionState")
                                  ? hooks.connectionState(row->entity)
                                  : 0;
            QColor fill;
            // The weakest sign, because the chain below overwrites both its text colour and its
            // fill. A row with the foreign and misaligned bits ends up red on white; with the
            // foreign bit alone it stays black on green. The active group beats every connection
            // state.
            if (state & foreignConnection) {
                setColour(pal, QPalette::Text, Qt::black);
                fill = QColor(50, 255, 50);
            }
            if (activeGroup) {
                setColour(pal, QPalette::Text, Qt::blue);
                fill = QColor(255, 153, 0);
            } else if (state & misalignedConnection) {
                setColour(pal, QPalette::Text, Qt::red);
                fill = Qt::white;
            } else if (state & openConnection) {
                setColour(pal, QPalette::Text, Qt::blue);
                fill = QColor(51, 204, 255);
            } else if (state & openBranchConnection) {
                setColour(pal, QPalette::Text, Qt::blue);
                fill = QColor(204, 255, 255);
            }
            // A default-made QColor is invalid, which here means that no sign applied and the
            // background stays untouched.
            if (fill.isValid())
                base(fill);
        }
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    if (role != browserPageRole) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    const int kind = row->kind;
    // Rows that can show the active viewpoint's colour and that get a check box picture at the end
    // of this method.
    const bool nodeRow = kind == 102 || kind == 103 || (kind >= 121 && kind <= 125);
    // Being the active viewpoint takes precedence over row->highlighted. An unselected row gets
    // the pink as a fill, while a selected one gets it through the Highlight role.
    if (nodeRow && seamOrReport(hooks.isActiveViewpoint, "listEntityHooks.isActiveViewpoint") &&
        row->entity && hooks.isActiveViewpoint(row->entity)) {
        setColour(pal, QPalette::Text, Qt::black);
        if (selected) {
            setColour(pal, QPalette::Highlight, QColor(255, 130, 171));
            setColour(pal, QPalette::HighlightedText, Qt::white);
        } else {
            base(QColor(255, 130, 171));
        }
    } else if (row->highlighted) {
        setColour(pal, QPalette::Text, Qt::darkGreen);
        setColour(pal, QPalette::Highlight, Qt::green);
        setColour(pal, QPalette::HighlightedText, Qt::black);
    } else {
        setColour(pal, QPalette::Text, Qt::black);
        setColour(pal, QPalette::Highlight, Qt::darkBlue);
        setColour(pal, QPalette::HighlightedText, Qt::white);
    }

    // Rows drawn as table cells. Column 0 keeps the colours chosen above; the kind's own colours
    // start at column 1.
    if ((kind >= 130 && kind <= 134) || kind == 136) {
        if (column > 0) {
            QColor colour;
            if (kind == 132)
                colour = Qt::red;
            else if (kind == 133)
                colour = Qt::darkGreen;
            else if (kind == 134)
                colour = Qt::blue;
            if (colour.isValid()) {
                setColour(pal, QPalette::Text, colour);
                setColour(pal, QPalette::Highlight, colour);
                setColour(pal, QPalette::HighlightedText, Qt::black);
            }
            // No text colour was picked for this kind, so its palette is set here. The fill is
            // left out when selected, since the selection colour takes its place.
            if (kind == 136) {
                if (!selected)
                    base(QColor(102, 204, 255));
                setColour(pal, QPalette::Highlight, Qt::blue);
                setColour(pal, QPalette::HighlightedText, Qt::black);
            }
        }
        QStyledItemDelegate::paint(painter, option, index);
        // The lines go on after the cell so that its background cannot cover them. The painter is
        // shared with the cells drawn next, so its pen has to be restored.
        painter->save();
        painter->setPen(QColor(143, 143, 143));
        const QRect r = option.rect;
        painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        painter->drawLine(r.right(), r.top(), r.right(), r.bottom());
        painter->restore();
        return;
    }

    if (column == 0 && isTargetOrPointKind(kind)) {
        // A bar over the row with the registration lamps and the text on it.
        const QRect r = option.rect;
        painter->save();
        // The row height h is the unit for everything in this cell. With h = 20 the bar starts 16
        // pixels in and is 200 wide, the lamps sit at 20 and 40, and the text starts at 60, or at
        // 40 when there is one lamp. The base class draws nothing for this cell.
        painter->fillRect(QRect(r.left() + h - 4, r.top(), 10 * h, h), selected ? QColor(0, 0, 128) : QColor(Qt::white));
        painter->drawPixmap(r.left(), r.top(), row->icon(0).pixmap(option.decorationSize));
        const int depth = row->depth();
        int textStart = 2;
        // Draws lamp number which at x pixels from the cell's left edge. An unset hook gives
        // status -1, and a status for which there is no picture draws nothing.
        auto lamp = [&](int which, int x) {
            const int status =
                seamOrReport(hooks.getRegistrationStatus, "listEntityHooks.getRegistrationStatus")
                    ? hooks.getRegistrationStatus(row->entity, which)
                    : -1;
            if (const QPixmap* picture = trafficLightPixmap(which, status))
                painter->drawPixmap(r.left() + x, r.top(), *picture);
        };
        if (depth == 2 || depth == 3) {
            lamp(1, h);
            lamp(2, 2 * h);
            textStart = 3;
        } else if (depth == 1) {
            lamp(1, h);
        }
        if (depth >= 1 && depth <= 3) {
            painter->setPen(selected ? Qt::white : Qt::black);
            painter->drawText(QRect(r.left() + textStart * h, r.top() + 1, 10 * h, h - 1),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, row->text(0));
        }
        painter->restore();
        return;
    }

    QStyledItemDelegate::paint(painter, option, index);
    // Drawn after the row and to the left of its cell, in the indentation: with a height of 16 the
    // picture starts 17 pixels before the cell. It shows the row's loaded and on flags.
    if (column == 0 && (nodeRow || isSurveyNodeKind(kind))) {
        const QRect r = option.rect;
        painter->drawPixmap(r.left() - (h + 1), r.top() + 1, rowCheckBoxPixmap(row->loaded, row->on));
    }
}

}  // namespace

// Null puts Qt's own drag back. The returned previous function lets a caller restore what was
// there before.
GenericListView::DragEntry GenericListView::setDragEntry(DragEntry entry)
{
    DragEntry previous = dragEntry;
    dragEntry = entry ? entry : runQtDrag;
    return previous;
}

void setupListViewPixmapsFor(GenericListView* list)
{
    // The pictures are shared by all lists, so the first list to get here decides the background
    // colour they are made for. Without a list that colour is white.
    if (!listViewPixmapsReady())
        setupListViewPixmaps(list ? list->palette().color(QPalette::Base) : QColor(Qt::white));
}

// ---------------------------------------------------------------------------
// Menus.

GenericPopupMenu::GenericPopupMenu(GenericListView* owner, PopFunctionList* table, QMenu* parent)
    : GenericContextMenu(owner, table, parent), list_(owner)
{
    setTraceName("GenericPopupMenu");
    if (listViewContextMenuDebug)
        runLog << static_cast<const void*>(this)
               << " ++++ GenericPopupMenu::GenericPopupMenu USING std::list<PopFunction> "
               << static_cast<const void*>(table) << "; parentPopUpMen = " << static_cast<const void*>(parent)
               << std::endl;
}

GenericPopupMenu::~GenericPopupMenu() = default;

// Sub-menus get the same list as their parent menu, so a choice at any depth reports to the list
// that owns the root menu.
GenericContextMenu* GenericPopupMenu::createSubMenu(PopFunctionList* subList)
{
    return new GenericPopupMenu(list_, subList, this);
}

void GenericPopupMenu::regenerate(bool construct) { GenericContextMenu::regenerate(construct); }

// This and the two notify functions below trace and then forward to the owning list. fullIndex
// counts in the unfiltered table, so the list can use it as a table index even when a filter hides
// entries.
void GenericPopupMenu::notifyHighlight(QAction* item, int fullIndex)
{
    if (listViewContextMenuDebug)
        runLog << "GenericPopupMenu::hilLiteItemCallback" << std::endl;
    list_->protFuncHiLite(item, fullIndex);
}

void GenericPopupMenu::notifyChoice()
{
    if (listViewContextMenuDebug)
        runLog << "GenericPopupMenu::rootMenuCallback" << std::endl;
    list_->protFunc();
}

void GenericPopupMenu::notifySubChoice(int fullIndex)
{
    if (listViewContextMenuDebug)
        runLog << "GenericPopupMenu::subMenuCallback" << std::endl;
    list_->protFuncSubmenu(fullIndex);
}

// The header is the filter's QObject parent and deletes it, so nothing else needs to.
HeaderEventFilter::HeaderEventFilter(QWidget* header, GenericListView* list) : QObject(header), list_(list)
{
    header->installEventFilter(this);
    // The header's presses arrive on its viewport.
    if (auto* view = qobject_cast<QAbstractScrollArea*>(header))
        view->viewport()->installEventFilter(this);
}

// A right press anywhere on the header opens the menu with no row and column 0, and returning true
// keeps the press from the header itself. All other events pass through. The position is relative
// to the watched widget, header or viewport, so that same widget must do the mapping.
bool HeaderEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::RightButton) {
            auto* header = static_cast<QWidget*>(watched);
            list_->showMenu(nullptr, header->mapToGlobal(press->position().toPoint()), 0);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Construction.

GenericListView::GenericListView(void* ownerEntity, QWidget* parentWidget, int listRole, GenericListView* world,
                                 const char* name)
    : QTreeWidget(parentWidget), role(listRole), owner(ownerEntity), worldList(world), parentWidget_(parentWidget)
{
    if (listViewDebug)
        runLog << "GenericListView::GenericListView " << static_cast<const void*>(this) << std::endl;
    if (name)
        setObjectName(name);
    discipline.clear();
    menusBuilt = false;
    // The delegate paints lamps and check boxes from these shared pictures, so they are prepared
    // before the list can be painted.
    setupListViewPixmapsFor(this);

    setAcceptDrops(true);
    // In a scroll area the drag events arrive on the viewport, so it has to accept drops as well
    // as the list.
    viewport()->setAcceptDrops(true);
    setDragEnabled(false);  // drags are started here, by the middle button
    setSortingEnabled(false);
    // mousePressEvent asks for ExtendedSelection before it honours Control or Shift, so in a
    // registration list every click on a row is a plain click.
    setSelectionMode(role == registrationRole ? QAbstractItemView::SingleSelection
                                              : QAbstractItemView::ExtendedSelection);
    setRootIsDecorated(true);
    if (programSmallFont)
        setFont(*programSmallFont);
    if (programFont)
        header()->setFont(*programFont);
    // The columns share the width (sizing to contents would measure every row on each change).
    header()->setSectionResizeMode(QHeaderView::Stretch);
    setAllColumnsShowFocus(false);
    setIndentation(10);
    // Without tracking, moves arrive only while a button is down and hoverTip would have nothing
    // to work from.
    viewport()->setMouseTracking(true);
    // Icons are twice as wide as high: a listIconSize of 16 gives 32 by 16, and a size of zero or
    // less falls back to 24 by 12.
    setIconSize(QSize(2 * (listIconSize > 0 ? listIconSize : 12), listIconSize > 0 ? listIconSize : 12));
    setItemDelegate(new ListRowDelegate(this));

    headerFilter = new HeaderEventFilter(header(), this);
    currentItem_ = nullptr;

    auto& hooks = listEntityHooks();
    // Stands in wherever a hook has no table to give. It is static because the menus hold on to
    // the pointer after this constructor has returned.
    static PopFunctionList emptyTable;
    if (role == worldViewRole) {
        if (worldList)
            runLog << "GenericListView::GenericListView ==> modCtrlWorldView is unexpectedly non-NULL !!"
                   << std::endl;
        // A menu's place in popupMenus equals its table number. That is why a missing table still
        // gets a menu, over the empty list: skipping it would shift all the later ones.
        for (int i = 0; i < 34; ++i) {
            PopFunctionList* table =
                seamOrReport(hooks.getObjectMenuTable, "listEntityHooks.getObjectMenuTable")
                    ? hooks.getObjectMenuTable(i)
                    : nullptr;
            if (listViewContextMenuDebug)
                runLog << "GenericListView::GenericListView ==> creating new GenericPopupMenu " << i
                       << " in Modelling Control." << std::endl;
            auto* menu = new GenericPopupMenu(this, table ? table : &emptyTable, nullptr);
            // Called on the finished object so that virtual calls such as createSubMenu reach this
            // class; from the base class constructor they would not.
            menu->regenerate(true);
            popupMenus.push_back(menu);
        }
        if (listViewContextMenuDebug)
            runLog << " size of genPopupMenu = " << popupMenus.size() << std::endl;
        // The buttons lie on top of the header itself. The 120 pixels of spacing in front of them
        // leave room for the header's title.
        buttonLayout = new QHBoxLayout(header());
        buttonLayout->setContentsMargins(1, 1, 1, 1);
        buttonLayout->setSpacing(1);
        buttonLayout->addSpacing(120);
        // Makes one 24 by 24 button, draws its picture by shape number and adds it to the header.
        // Every button is connected to the same slot, which tells them apart by the sender, so a
        // new button also needs a branch there.
        auto button = [this](const QColor& colour, const char* tipText, int shape) {
            auto* b = new QPushButton(header());
            b->setFixedSize(24, 24);
            QPixmap picture(24, 24);
            picture.fill(Qt::transparent);
            QPainter p(&picture);
            p.setPen(QPen(colour, 2));
            p.setBrush(colour.lighter(150));
            if (shape == 0)
                p.drawRect(2, 9, 20, 6);
            else if (shape == 1)
                p.drawRoundedRect(7, 3, 10, 18, 4, 4);
            else if (shape == 2) {
                p.drawLine(4, 4, 20, 4);
                p.drawLine(12, 4, 12, 20);
                p.drawLine(4, 20, 20, 20);
            } else {
                p.drawLine(5, 3, 5, 21);
                p.drawLine(5, 8, 12, 8);
                p.drawLine(5, 17, 12, 17);
                p.drawRect(12, 5, 7, 6);
                p.drawRect(12, 14, 7, 6);
            }
            // The painter has to let go of the pixmap before the pixmap is copied into the icon.
            p.end();
            b->setIcon(QIcon(picture));
            b->setIconSize(QSize(24, 24));
            b->setToolTip(tipText);
            buttonLayout->addWidget(b);
            connect(b, &QPushButton::clicked, this, &GenericListView::newCompositeButtonPressed);
            return b;
        };
        const QColor blue(0, 0, 255);
        pipeworkButton = button(blue, "Create a new run of pipework", 0);
        equipmentButton = button(blue, "Create a new piece of equipment", 1);
        structureButton = button(blue, "Create a new set of structure", 2);
        collectionButton = button(blue, "Create a new collection", 3);
        // Takes up the spare width, which keeps the buttons together on the left.
        buttonLayout->addStretch(10);
    } else if ((role == viewpointRole || role == imageNodeRole) && !worldList) {
        runLog << "GenericListView::GenericListView ==> modCtrlWorldView is unexpectedly NULL for Modelling "
                  "Control Viewpoint / ImageNode !!"
               << std::endl;
    } else if (role == registrationRole) {
        // As in the world view, the index in popupMenus is the table number, so both menus exist
        // even if a table is missing.
        for (int i = 0; i < 2; ++i) {
            PopFunctionList* table = hooks.getRegistrationMenuTable ? hooks.getRegistrationMenuTable(i) : nullptr;
            auto* menu = new GenericPopupMenu(this, table ? table : &emptyTable, nullptr);
            menu->regenerate(true);
            popupMenus.push_back(menu);
        }
    }

    // hoverTip emits the tip signal and this object receives it, with the viewport as the widget
    // it was made for.
    tipSource = new DynamicTip(viewport());
    connect(this, &GenericListView::tip, tipSource, &DynamicTip::takeTip);
    // Qt sends itemChanged for a change of text or icon too, so the tests let through only a check
    // box in column 0 whose state differs from row->on. suppressStateChange silences the handler
    // while it is set, which lets code change a check box without setting off stateChange.
    connect(this, &QTreeWidget::itemChanged, this, [](QTreeWidgetItem* changed, int column) {
        auto* row = dynamic_cast<EntityListViewItem*>(changed);
        if (!row || column != 0 || EntityListViewItem::suppressStateChange ||
            !(row->flags() & Qt::ItemIsUserCheckable))
            return;
        const bool checked = row->checkState(0) == Qt::Checked;
        if (checked != row->on)
            row->stateChange(checked);
    });
}

GenericListView::~GenericListView()
{
    if (listViewDebug)
        runLog << "GenericListView::~GenericListView " << static_cast<const void*>(this) << std::endl;
    // Our rows leave the shared selection and drag lists before anything of
    // this list is taken apart.
    selectionList.erase(std::remove_if(selectionList.begin(), selectionList.end(),
                                       [this](EntityListViewItem* row) { return row->treeWidget() == this; }),
                        selectionList.end());
    // The selection belongs to its owner as a whole, so the class is reset along with the rows.
    if (selectionOwner == this) {
        selectionOwner = nullptr;
        selectionList.clear();
        selectionClass = 999;
    }
    if (menuOwner == this)
        menuOwner = nullptr;
    clearDragObjects();
    // The entries left after clearDragObjects come from other lists' drags. One that points to a
    // row of this list has to go too, since that row is about to be deleted; its object still
    // belongs to the list that made it.
    dragList.erase(std::remove_if(dragList.begin(), dragList.end(),
                                  [this](EntityBeingDragged* d) {
                                      return d->draggedItem && d->draggedItem->treeWidget() == this;
                                  }),
                   dragList.end());
    dying_ = true;
    currentItem_ = nullptr;
    // The rows die while the list is still whole.
    clear();
}

// Null for an invalid index and for an item of another type, so callers have to test the result.
EntityListViewItem* GenericListView::rowAt(const QModelIndex& index) const
{
    return dynamic_cast<EntityListViewItem*>(itemFromIndex(index));
}

// Each object leaves the shared list before it is deleted, so dragList cannot keep a pointer to
// freed memory. Entries that other lists put there stay.
void GenericListView::clearDragObjects()
{
    for (EntityBeingDragged* d : ownDragObjects) {
        dragList.erase(std::remove(dragList.begin(), dragList.end(), d), dragList.end());
        delete d;
    }
    ownDragObjects.clear();
}

// These numbers are not those of newCompositeButtonPressed: the collection button is 0 here and 3
// there, and pipework is 1 here and 0 there. An index outside 0 to 3 gives null.
QPushButton* GenericListView::disciplineButton(int index) const
{
    switch (index) {
    case 0: return collectionButton;
    case 1: return pipeworkButton;
    case 2: return equipmentButton;
    case 3: return structureButton;
    default: return nullptr;
    }
}

// Removes the pointers to a row that is going away: current row, range anchor, selection and drag.
// The row is compared by address and not read, so it may already be partly destroyed.
void GenericListView::forgetItem(EntityListViewItem* item)
{
    if (currentItem_ == item)
        currentItem_ = nullptr;
    if (anchor_ == item)
        anchor_ = nullptr;
    selectionList.erase(std::remove(selectionList.begin(), selectionList.end(), item), selectionList.end());
    // erase returns the next position, so the iterator moves on by itself only when nothing was
    // removed.
    for (auto it = dragList.begin(); it != dragList.end();)
        it = (*it)->draggedItem == item ? dragList.erase(it) : it + 1;
    // The drag object outlives its row because this list still owns it. A null draggedItem marks
    // the row as gone, and dropItem refuses such an object.
    for (EntityBeingDragged* d : ownDragObjects)
        if (d->draggedItem == item)
            d->draggedItem = nullptr;
}

// ---------------------------------------------------------------------------
// Selection.

bool GenericListView::admits(EntityListViewItem* item, int n)
{
    // Decides whether a row may join the selection; n is the number of rows the selection would
    // have with it. On a browser page this has a side effect: with n == 1 the row's class becomes
    // the one that later rows must match.
    auto& hooks = listEntityHooks();
    // In object lists only siblings can be selected together: the new row's parent entity must
    // equal that of the first selected row. An empty selection takes any row, and so does a list
    // without the hook.
    if (rolesWithObjectDrops(role)) {
        if (!selectionList.empty() &&
            seamOrReport(hooks.getParentEntity, "listEntityHooks.getParentEntity")) {
            void* first = selectionList.front()->entity;
            return hooks.getParentEntity(item->entity) == hooks.getParentEntity(first);
        }
        return true;
    }
    if (role != browserPageRole)
        return true;
    if (n < 1) {
        selectionClass = 999;
        return true;
    }
    const int kind = item->kind;
    // -1 stays for kinds that have no class; they are admitted beside anything and leave
    // selectionClass alone.
    int itemClass = -1;
    if (isNodeKind(kind))
        itemClass = item->entity && seamOrReport(hooks.getNodeKind, "listEntityHooks.getNodeKind")
                        ? hooks.getNodeKind(item->entity)
                        : 999;
    else if (isBrowserEntryKind(kind))
        itemClass = item->entity && seamOrReport(hooks.getEntryType, "listEntityHooks.getEntryType")
                        ? hooks.getEntryType(item->entity)
                        : 999;
    if (itemClass == -1)
        return true;
    // For example, a first row of class 7 arrives with n == 1 and sets selectionClass to 7. A
    // second of class 8 arrives with n == 2 and is refused, while another 7 is let in.
    if (n == 1) {
        selectionClass = itemClass;
        return true;
    }
    return itemClass == selectionClass;
}

void GenericListView::setSelected(EntityListViewItem* item, bool select) { selectOne(item, select, true); }

// Changes one row in step in both places, the shared selectionList and Qt's own flag. With report
// false the status line is left alone. A null row is ignored.
void GenericListView::selectOne(EntityListViewItem* item, bool select, bool report)
{
    if (!item)
        return;
    if (selectionOwner && selectionOwner != this)
        cancelSelections();
    // The size the selection will have after this change. It is taken after the cancel above, so
    // rows of another list are not counted.
    const int n = static_cast<int>(selectionList.size()) + (select ? 1 : -1);
    bool refused = false;
    if (select)
        refused = !admits(item, n);
    else if (role == browserPageRole && n < 1)
        selectionClass = 999;
    if (refused) {
        // The qualified name picks Qt's own setter. Nothing has been added to the shared list yet,
        // so turning the flag off is all that a refusal has to undo.
        item->QTreeWidgetItem::setSelected(false);
        return;
    }
    // The linear search through the list runs only for a row that Qt already shows as selected;
    // any other row is added straight away.
    if (select) {
        // A row that Qt shows selected is in the list already.
        if (!item->isSelected() ||
            std::find(selectionList.begin(), selectionList.end(), item) == selectionList.end())
            selectionList.push_back(item);
    } else {
        auto found = std::find(selectionList.begin(), selectionList.end(), item);
        if (found != selectionList.end())
            selectionList.erase(found);
    }
    item->QTreeWidgetItem::setSelected(select);
    selectionOwner = this;
    if (report)
        reportSelection();
}

// Shows the size of the shared selection, such as "Selected 1 node" or "Selected 2 nodes". An
// empty selection sends an empty text, which replaces the old count.
void GenericListView::reportSelection()
{
    const std::size_t count = selectionList.size();
    if (listViewDebug)
        runLog << "GenericListView::setSelected " << static_cast<const void*>(this) << " "
               << static_cast<const void*>(selectionOwner) << std::endl;
    char text[64] = "";
    if (count > 0)
        std::snprintf(text, sizeof text, "Selected %zu node%s", count, count == 1 ? "" : "s");
    showStatusMessage(text);
}

void GenericListView::selectAll(bool select)
{
    if (select) {
        // Every row by the rules, then one change of Qt's selection made of
        // runs of neighbouring rows (row by row, Qt merges each into all the
        // earlier ones) and one status line.
        if (selectionOwner && selectionOwner != this)
            cancelSelections();
        QItemSelection runs;
        QModelIndex runStart, runEnd;
        const int lastColumn = std::max(0, columnCount() - 1);
        // Ends the current run as one range across all columns. It clears both ends, so a second
        // call without new rows adds nothing.
        auto closeRun = [&] {
            if (runStart.isValid())
                runs.append(QItemSelectionRange(runStart, runEnd.siblingAtColumn(lastColumn)));
            runStart = runEnd = QModelIndex();
        };
        // The iterator also visits children of collapsed rows, so they are selected too. Rows
        // already selected are passed over, as they are in the list.
        for (QTreeWidgetItemIterator it(this); *it; ++it) {
            auto* row = dynamic_cast<EntityListViewItem*>(*it);
            if (!row || row->isSelected())
                continue;
            // The count is worked out again for each row because the list grows in this loop. On a
            // browser page the first admitted row thus sets the class for the rest.
            if (!admits(row, static_cast<int>(selectionList.size()) + 1))
                continue;
            selectionList.push_back(row);
            const QModelIndex index = indexFromItem(row);
            // A run goes on only while the next row is the following sibling. If siblings 0, 1 and
            // 3 are admitted, the result is two ranges, 0 to 1 and 3; an admitted child of row 1
            // would also end the first run.
            if (runEnd.isValid() && index.parent() == runEnd.parent() && index.row() == runEnd.row() + 1) {
                runEnd = index;
            } else {
                closeRun();
                runStart = runEnd = index;
            }
        }
        // The last run is still open when the loop ends.
        closeRun();
        // Goes straight to the selection model, because selectionCommand answers NoUpdate to
        // everything that comes through the view's own event handling.
        if (!runs.isEmpty())
            selectionModel()->select(runs, QItemSelectionModel::Select);
        selectionOwner = this;
        reportSelection();
        return;
    }
    // Clears Qt's flags in this list and the shared rows, but leaves selectionOwner set and the
    // status line as it was. cancelSelections resets the owner itself.
    clearSelection();
    selectionList.clear();
}

// Works on whichever list owns the selection, not necessarily the one it is called on. That list
// has to clear its own Qt flags, so the call goes through the owner before the pointer is dropped.
void GenericListView::cancelSelections()
{
    runLog << "GenericListView::cancelSelections " << std::endl;
    if (selectionOwner)
        selectionOwner->selectAll(false);
    selectionOwner = nullptr;
    selectionList.clear();
}

void GenericListView::updateSelections()
{
    runLog << "GenericListView::updateSelections " << static_cast<const void*>(selectionOwner) << " "
           << static_cast<const void*>(this) << std::endl;
    if (selectionOwner && selectionOwner != this)
        cancelSelections();
    // The shared list is rebuilt from Qt's flags. The order becomes that of the tree, top to
    // bottom, and admits is not asked again, so rows selected by other means are taken as they
    // are.
    selectionList.clear();
    int i = 0;
    for (QTreeWidgetItemIterator it(this); *it; ++it, ++i) {
        auto* row = dynamic_cast<EntityListViewItem*>(*it);
        const bool selected = row && row->isSelected();
        runLog << "updateSelections() ==> checking item " << i << ": " << (*it)->text(0).toStdString()
               << (selected ? " IS SELECTED !!!" : " not selected") << std::endl;
        if (selected)
            selectionList.push_back(row);
    }
    selectionOwner = this;
}

void GenericListView::clearList(const char* title)
{
    runLog << "GenericListView::clearList" << std::endl;
    // The pointers to this list's rows have to go before clear() deletes the rows. A null or empty
    // title leaves the header text as it was.
    selectionList.erase(std::remove_if(selectionList.begin(), selectionList.end(),
                                       [this](EntityListViewItem* row) { return row->treeWidget() == this; }),
                        selectionList.end());
    currentItem_ = nullptr;
    anchor_ = nullptr;
    clear();
    if (title && *title)
        headerItem()->setText(0, QString::fromLocal8Bit(title));
}

void GenericListView::setCurrentListViewItem(EntityListViewItem* item)
{
    runLog << "GenericListView::setCurrentListViewItem " << static_cast<const void*>(item) << std::endl;
    // The old selection goes first, so that making the row current starts from an empty one.
    cancelSelections();
    auto& hooks = listEntityHooks();
    // The entity hooks take a modelled object: a node's row (a viewpoint or
    // scan of the tree) holds a node, which only the list makes current.
    if (item && !isNodeKind(item->kind) && seamOrReport(hooks.setCurrentEntity, "listEntityHooks.setCurrentEntity"))
        hooks.setCurrentEntity(item->entity, false);
    else
        makeCurrentListItem(this, item);
    // Reads currentItem_ and not item, because the step above decides what is current in the end.
    // A null or node row lights up nothing in the 3D view.
    if (currentItem_ && !isNodeKind(currentItem_->kind) &&
        seamOrReport(hooks.hiLiteIn3Draw, "listEntityHooks.hiLiteIn3Draw"))
        hooks.hiLiteIn3Draw(currentItem_->entity, true);
}

void GenericListView::clearCurrentItem()
{
    auto& hooks = listEntityHooks();
    // The hooks need the entity, so the pointer is cleared after them. The true passed to
    // setCurrentEntity is the opposite of what setCurrentListViewItem passes. A node's row was not
    // given to these hooks and is simply forgotten.
    if (currentItem_ && !isNodeKind(currentItem_->kind)) {
        if (seamOrReport(hooks.hiLiteIn3Draw, "listEntityHooks.hiLiteIn3Draw"))
            hooks.hiLiteIn3Draw(currentItem_->entity, false);
        if (seamOrReport(hooks.setCurrentEntity, "listEntityHooks.setCurrentEntity"))
            hooks.setCurrentEntity(currentItem_->entity, true);
    }
    currentItem_ = nullptr;
}

// The two ends may come in either order, since the walk opens the range at whichever it meets
// first. With the anchor on row 5 and a click on row 2, it opens at 2 and stops after selecting 5.
// Children of collapsed rows in between are included. Equal ends select that single row.
void GenericListView::selectRange(EntityListViewItem* from, EntityListViewItem* to)
{
    bool inside = false;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        auto* row = dynamic_cast<EntityListViewItem*>(*it);
        const bool end = row == from || row == to;
        if (end && !inside) {
            inside = true;
            if (row)
                row->setSelected(true);
            if (from == to)
                break;
            continue;
        }
        if (inside && row)
            row->setSelected(true);
        if (inside && end)
            break;
    }
}

// ---------------------------------------------------------------------------
// Mouse and keys.

QItemSelectionModel::SelectionFlags GenericListView::selectionCommand(const QModelIndex&, const QEvent*) const
{
    // The list makes every selection change itself, through setSelected.
    return QItemSelectionModel::NoUpdate;
}

void GenericListView::mousePressEvent(QMouseEvent* event)
{
    listButtonDown = true;
    const QPoint position = event->position().toPoint();
    // Kept so that mouseMoveEvent can measure how far the pointer has travelled since the press.
    pressPosition_ = position;
    auto* item = dynamic_cast<EntityListViewItem*>(itemAt(position));
    const int column = columnAt(position.x());
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    switch (event->button()) {
    case Qt::LeftButton: {
        // A press on a row's expand mark or check box is Qt's alone.
        const QModelIndex index = indexAt(position);
        // The visual rectangle of a row starts after its indentation, so a press on the expand
        // mark falls outside it.
        const bool onRow = item && visualRect(index).contains(position) &&
                           position.x() >= visualRect(index).left();
        if (item && onRow) {
            if (modifiers & Qt::ControlModifier && selectionMode() == ExtendedSelection) {
                // Control toggles this row alone. Neither Control nor Shift moves the anchor, so
                // repeated Shift clicks all measure from the last plain click.
                item->setSelected(!item->isSelected());
            } else if (modifiers & Qt::ShiftModifier && selectionMode() == ExtendedSelection && anchor_) {
                selectRange(anchor_, item);
            } else {
                // This has to come first, since making the row current can cancel or change the
                // selection. The lines after it then bring about the final state, with exactly
                // this row selected.
                selectListItem(1, item, event->globalPosition().toPoint(), column);
                // A plain click selects this row alone.
                if (selectionOwner && (selectionList.size() != 1 || selectionList.front() != item))
                    cancelSelections();
                // The cancel above may have deselected this very row, so its state is read again.
                if (!item->isSelected())
                    item->setSelected(true);
                anchor_ = item;
            }
        }
        // Qt still gets the press, which is what opens and closes rows at their expand marks. It
        // changes no selection because selectionCommand returns NoUpdate.
        QTreeWidget::mousePressEvent(event);
        break;
    }
    case Qt::RightButton:
        // The row becomes current before the menu opens, so the menu's actions work on the row
        // under the pointer. On empty space nothing becomes current and the menu gets a null row.
        selectListItem(2, item, event->globalPosition().toPoint(), column);
        showMenu(item, event->globalPosition().toPoint(), column);
        break;
    case Qt::MiddleButton:
        // Does not select the row: the drag that may follow takes the selection as it already
        // stands.
        selectListItem(4, item, event->globalPosition().toPoint(), column);
        break;
    default:
        break;
    }
}

void GenericListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (listViewDebug)
        runLog << "GenericListView::mouseReleaseEvent" << std::endl;
    listButtonDown = false;
    // Reached when the middle button goes up without a drag having run. It takes back the arming,
    // so a later move does not start a drag.
    if (rolesWithDrops(role) && event->button() == Qt::MiddleButton) {
        dragArmed = false;
        moveNotCopy = true;
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

void GenericListView::mouseMoveEvent(QMouseEvent* event)
{
    if (listViewDebug)
        runLog << "GenericListView::mouseMoveEvent" << std::endl;
    if (role == imageNodesAloneRole)
        return;
    if (role == browserPageRole) {
        // A browser page drags only text, and only when something is selected; otherwise the move
        // counts as hovering.
        if (dragArmed && !selectionList.empty()) {
            beginEntityDrag(true);
            return;
        }
        hoverTip(event->position().toPoint());
        return;
    }
    // An armed drag goes before the travel test below, which adds both axes: 3 pixels across and 4
    // down count as 7.
    if (dragArmed) {
        beginEntityDrag(false);
    } else if (listButtonDown && (event->buttons() & Qt::LeftButton) &&
               (event->position().toPoint() - pressPosition_).manhattanLength() >=
                   QApplication::startDragDistance()) {
        // A pressed pointer that travels drops the selection (a hand's
        // jitter during a click does not).
        cancelSelections();
    }
}

void GenericListView::beginEntityDrag(bool asText)
{
    // Cleared before the drag starts, because exec runs an event loop in which further moves can
    // arrive.
    dragArmed = false;
    auto* mime = new QMimeData;
    auto* drag = new QDrag(this);
    // This path needs a selected row, which mouseMoveEvent has checked. The data lacks
    // listDragFormat, so dropEvent of our own lists turns it away.
    if (asText) {
        mime->setText(selectionList.front()->displayText());
        drag->setMimeData(mime);
        dragEntry(drag, Qt::CopyAction);
        return;
    }
    // The objects of the previous drag are freed here and not at its end, so they stay valid for
    // the whole of a drop. Entries left by another list's drag are only dropped from the shared
    // list, as their owner deletes them.
    clearDragObjects();
    dragList.clear();
    for (EntityListViewItem* row : selectionList) {
        auto* dragged = new EntityBeingDragged{this, row};
        ownDragObjects.push_back(dragged);
        dragList.push_back(dragged);
    }
    std::printf("dragging %zu objects\n", dragList.size());
    if (listViewDebug)
        runLog << "GenericListView::mouseMoveEvent() ==> dragging " << dragList.size() << " objects" << std::endl;
    // The drag takes over the mime data only in setMimeData, which has not run yet, so both are
    // deleted here. After that call the data belongs to the drag.
    if (dragList.empty()) {
        delete drag;
        delete mime;
        return;
    }
    // The enter, move and drop checks ask for text, so an entry has to exist even though it is
    // empty. The value stored under our own format is this list's address, but dropEvent only asks
    // whether the format is there.
    mime->setText(QString());
    mime->setData(listDragFormat, QByteArray::number(reinterpret_cast<quintptr>(this)));
    drag->setMimeData(mime);
    if (listViewDebug)
        runLog << "EntityBeingDragged::dragCopyOrMove" << std::endl;
    // The action is fixed for Qt at this point, but dropItem reads moveNotCopy again when the drop
    // happens. The action that comes back is not used.
    dragEntry(drag, moveNotCopy ? Qt::MoveAction : Qt::CopyAction);
}

void GenericListView::hoverTip(const QPoint& position)
{
    auto* row = dynamic_cast<EntityListViewItem*>(itemAt(position));
    if (!row)
        return;
    const int kind = row->kind;
    const auto& hooks = listEntityHooks();
    QString text;
    if (isNodeKind(kind)) {
        // 999 matches neither test below, so a node without an entity or without the hook gives no
        // tip.
        const int nodeKind =
            row->entity && seamOrReport(hooks.getNodeKind, "listEntityHooks.getNodeKind")
                ? hooks.getNodeKind(row->entity)
                : 999;
        if (nodeKind == 7)
            text = "Double click to go to viewpoint";
        else if (nodeKind == 8 &&
                 seamOrReport(hooks.isScanLoaded, "listEntityHooks.isScanLoaded") &&
                 hooks.isScanLoaded(row->entity))
            text = "Double click to raise bubble window";
    } else if ((kind >= 110 && kind <= 116) || kind == 120 || kind == 126 || kind == 128) {
        text = "Double click to view in 3D and bubble";
    }
    // The tip is tied to a rectangle reaching 100 pixels right and down from the pointer.
    if (!text.isEmpty())
        emit tip(QRect(position, position + QPoint(100, 100)), text);
}

// The event is not passed to Qt, whose own handler would also open or close the row, undoing the
// toggle in doubleClickListItem.
void GenericListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    auto* item = dynamic_cast<EntityListViewItem*>(itemAt(event->position().toPoint()));
    if (item && event->button() == Qt::LeftButton)
        doubleClickListItem(item);
}

// Control switches a coming drop to copying. Every key is accepted and none goes on to Qt, so Qt's
// keyboard navigation does not act in these lists.
void GenericListView::keyPressEvent(QKeyEvent* event)
{
    if (rolesWithObjectDrops(role) && event->key() == Qt::Key_Control)
        moveNotCopy = false;
    event->accept();
}

void GenericListView::keyReleaseEvent(QKeyEvent* event)
{
    if (rolesWithObjectDrops(role) && event->key() == Qt::Key_Control)
        moveNotCopy = true;
    event->accept();
}

void GenericListView::enterEvent(QEnterEvent* event)
{
    // Key events go to the widget with the focus. Taking it when the pointer enters lets Control
    // be noticed before a drag without a click first.
    setFocus(Qt::MouseFocusReason);
    QTreeWidget::enterEvent(event);
}

// Button 1 is the left, 2 the right and 4 the middle one, as mousePressEvent passes them. Left and
// right make the row current and call the hooks for its kind, while the middle one only arms a
// drag. A null row does nothing, so a press on empty space arms nothing.
void GenericListView::selectListItem(int button, EntityListViewItem* item, const QPoint&, int)
{
    if (!item)
        return;
    runLog << "GenericListView::selectListItem" << std::endl;
    auto& hooks = listEntityHooks();
    const int kind = item->kind;
    // Returns true when the kind was one of its own, even if the hooks were not installed. In the
    // left-button chain below that stops the later branches from being tried.
    auto annotation = [&] {
        if (kind >= 110 && kind <= 112) {
            if (seamOrReport(hooks.activateAnnotation, "listEntityHooks.activateAnnotation"))
                hooks.activateAnnotation(item->entity);
            if (seamOrReport(hooks.showAnnotationInBubble,
                             "listEntityHooks.showAnnotationInBubble"))
                hooks.showAnnotationInBubble(item->entity);
            return true;
        }
        if (kind == 113) {
            if (seamOrReport(hooks.activateAnnotationScan,
                             "listEntityHooks.activateAnnotationScan"))
                hooks.activateAnnotationScan(item->entity);
            return true;
        }
        return false;
    };
    if (button == 1) {
        if (role <= 2) {
            // A left click on the current row clears it, so clicks toggle. The right button below
            // always sets the row, otherwise opening a menu on the current row would clear it.
            if (item == currentItem_)
                clearCurrentItem();
            else
                setCurrentListViewItem(item);
        } else if (role == browserPageRole) {
            // Set directly, without the setCurrentEntity hook that setCurrentListViewItem would
            // call: browser rows report through the hooks for their kind instead.
            currentItem_ = item;
            const int depth = item->depth();
            if (isNodeKind(kind) || isSurveyNodeKind(kind)) {
                if (seamOrReport(hooks.activateNodeInWindow,
                                 "listEntityHooks.activateNodeInWindow"))
                    hooks.activateNodeInWindow(item->entity);
            } else if (annotation()) {
            } else if ((isTargetOrPointKind(kind) || kind == 128) && depth >= 1 && depth <= 3) {
                const bool bubble = seamOrReport(hooks.useBubbleViewForScans,
                                                 "listEntityHooks.useBubbleViewForScans") &&
                                    hooks.useBubbleViewForScans();
                // The same click goes to one of two hooks, depending on whether bubble views are
                // in use. The pointer is picked first so that an unset one can be reported under
                // its right name.
                auto show = bubble ? hooks.showTargetInBubble : hooks.activateInScroll;
                if (show)
                    show(item->entity);
                else
                    reportUnsetSeam(bubble ? "listEntityHooks.showTargetInBubble" : "listEntityHooks.activateInScroll");
            } else if (kind == 136) {
                item->markConnectorOfRow();
            }
        } else if (role == registrationRole) {
            currentItem_ = item;
        }
    } else if (button == 2) {
        if (role <= 2) {
            setCurrentListViewItem(item);
        } else if (role == browserPageRole) {
            currentItem_ = item;
            if (isNodeKind(kind)) {
                if (seamOrReport(hooks.activateNodeInWindow,
                                 "listEntityHooks.activateNodeInWindow"))
                    hooks.activateNodeInWindow(item->entity);
            } else {
                annotation();
            }
        } else if (role == registrationRole) {
            currentItem_ = item;
        }
    } else if (button == 4) {
        if (role != imageNodesAloneRole)
            dragArmed = true;
    }
}

void GenericListView::doubleClickListItem(EntityListViewItem* item)
{
    if (!item)
        return;
    runLog << "GenericListView::doubleClickListItem" << std::endl;
    // Takes the place of Qt's toggle, which mouseDoubleClickEvent does not call. A row without
    // children is not opened.
    if (item->isExpanded())
        item->setExpanded(false);
    else if (item->childCount() > 0)
        item->setExpanded(true);
    auto& hooks = listEntityHooks();
    const int kind = item->kind;
    if (role <= 2) {
        if (seamOrReport(hooks.centreInView, "listEntityHooks.centreInView"))
            hooks.centreInView(item->entity);
    } else if (role == browserPageRole) {
        if (kind == 100 || kind == 103 || (kind >= 121 && kind <= 125)) {
            if (seamOrReport(hooks.goToViewpoint, "listEntityHooks.goToViewpoint"))
                hooks.goToViewpoint(item->entity);
        } else if (kind == 102) {
            if (seamOrReport(hooks.goToViewpoint, "listEntityHooks.goToViewpoint"))
                hooks.goToViewpoint(item->entity);
            if (seamOrReport(hooks.raiseBubbleWindow, "listEntityHooks.raiseBubbleWindow"))
                hooks.raiseBubbleWindow(item->entity);
        } else if (kind == 104 || (kind >= 106 && kind <= 108) || isTargetKind(kind) || kind == 128 ||
                   kind == 150 || kind == 151) {
            // The hook needs the entry together with the entity of the row above it, so a
            // top-level row, or one whose parent has no entity, does nothing.
            auto* parentRow = dynamic_cast<EntityListViewItem*>(item->parent());
            if (parentRow && parentRow->entity &&
                seamOrReport(hooks.showEntryIn3DAndBubble,
                             "listEntityHooks.showEntryIn3DAndBubble"))
                hooks.showEntryIn3DAndBubble(parentRow->entity, item->entity);
            else if (parentRow && parentRow->entity)
                reportUnsetSeam("listEntityHooks.showEntryIn3DAndBubble", true);
        } else if (kind >= 110 && kind <= 112) {
            if (seamOrReport(hooks.showAnnotation, "listEntityHooks.showAnnotation"))
                hooks.showAnnotation(item->entity);
        }
    }
}

void GenericListView::expandNode(QTreeWidgetItem* expanded)
{
    runLog << "GenericListView::expandNode( QListViewItem *item )" << std::endl;
    auto* item = dynamic_cast<EntityListViewItem*>(expanded);
    if (!item || role != browserPageRole)
        return;
    const int kind = item->kind;
    // Opening such a row asks for its lamps to be refreshed, as its children are about to be seen.
    // Other roles and kinds need nothing.
    if ((kind == 102 || kind == 103 || isSurveyNodeKind(kind)) &&
        seamOrReport(listEntityHooks().refreshTrafficLights,
                     "listEntityHooks.refreshTrafficLights"))
        listEntityHooks().refreshTrafficLights(item->entity);
}

void GenericListView::newCompositeButtonPressed()
{
    // All four buttons share this slot, so the sender tells which was clicked. The test of from
    // matters because button pointers can be null: without it, a call with no sender would match a
    // null button.
    QObject* from = sender();
    int sub = -1;
    if (from && from == pipeworkButton)
        sub = 0;
    else if (from && from == equipmentButton)
        sub = 1;
    else if (from && from == structureButton)
        sub = 2;
    else if (from && from == collectionButton)
        sub = 3;
    if (sub < 0)
        return;
    if (auto call = seamOrReport(listEntityHooks().linkCallModCtrlByPosition,
                                 "listEntityHooks.linkCallModCtrlByPosition", true))
        call(owner, nullptr, 0, 0, this, sub);
}

void GenericListView::showDisciplineButton(const std::string& name)
{
    // Lists without these buttons stop here and do not record the name either.
    if (!pipeworkButton || !equipmentButton || !structureButton)
        return;
    // All three are hidden first, so at most one of them shows afterwards. An unknown name leaves
    // all of them hidden; the collection button is not touched.
    pipeworkButton->hide();
    equipmentButton->hide();
    structureButton->hide();
    if (name == "Pipework")
        pipeworkButton->show();
    else if (name == "Structure")
        structureButton->show();
    else if (name == "Equipment")
        equipmentButton->show();
    discipline = name;
}

// ---------------------------------------------------------------------------
// Drops.

void GenericListView::dragEnterEvent(QDragEnterEvent* event)
{
    // Text is the only test at this stage, so text from another program is accepted while hovering
    // and turned away in dropEvent.
    if (rolesWithDrops(role) && event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void GenericListView::dragMoveEvent(QDragMoveEvent* event)
{
    // Qt asks again as the pointer moves. The row under it is not looked at here; dropItem checks
    // whether that row takes drops.
    if (rolesWithDrops(role) && event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void GenericListView::dropEvent(QDropEvent* event)
{
    runLog << "GenericListView::dropEvent" << std::endl;
    // A button released during a drag does not reach mouseReleaseEvent, so the flag has to be
    // cleared here.
    listButtonDown = false;
    if (!acceptDrops())
        runLog << "GenericListView::dropEvent ==> acceptDrops() IS MYSTERIOUSLY FALSE!" << std::endl;
    setFocus(Qt::OtherFocusReason);
    if (listViewDebug)
        runLog << static_cast<const void*>(this) << " GenericListView::dropEvent() ==> dropping " << dragList.size()
               << " objects..." << std::endl;
    // Only a drag that one of our lists started drops anything.
    const bool ours = event->mimeData() && event->mimeData()->hasFormat(listDragFormat) && !dragList.empty();
    if (!ours) {
        event->ignore();
        return;
    }
    auto& hooks = listEntityHooks();
    // The dragged list is ours to walk: a drop handler may end a row.
    const std::vector<EntityBeingDragged*> dragged = dragList;
    // Read before the loop because the first row may be gone after it, yet the hooks that end the
    // drop need the same entity again.
    void* firstEntity = dragged.front()->draggedItem ? dragged.front()->draggedItem->entity : nullptr;
    // The back-up is held only when several objects go into an object list; afterwards
    // backupAfterDrop runs once for the whole drop.
    const bool suspended = dragged.size() > 1 && rolesWithObjectDrops(role);
    if (suspended &&
        seamOrReport(hooks.suspendBackupForDrop, "listEntityHooks.suspendBackupForDrop"))
        hooks.suspendBackupForDrop(firstEntity, true);
    bool any = false;
    for (EntityBeingDragged* object : dragged) {
        if (std::find(dragList.begin(), dragList.end(), object) == dragList.end())
            continue;  // its row went during the drop
        // The first refusal ends the loop. Objects taken before it stay where they were dropped,
        // and any is then already true.
        if (!dropItem(event, object))
            break;
        any = true;
    }
    // Whether or not every object was taken, the back-up runs again and the drag ends.
    if (suspended &&
        seamOrReport(hooks.suspendBackupForDrop, "listEntityHooks.suspendBackupForDrop"))
        hooks.suspendBackupForDrop(firstEntity, false);
    if (any && rolesWithObjectDrops(role) && hooks.backupAfterDrop)
        hooks.backupAfterDrop(firstEntity);
    // Only the shared pointers are cleared; the objects wait for the source list's next drag or
    // its end. The event is accepted below even if nothing was taken.
    dragList.clear();
    dragArmed = false;
    moveNotCopy = true;
    cancelSelections();
    event->acceptProposedAction();
}

// Returns true when the object was taken, and false stops the rest of the drop in dropEvent.
// Object lists leave the decision to one hook, while a registration list distinguishes where the
// row came from.
bool GenericListView::dropItem(QDropEvent* event, EntityBeingDragged* dragObject)
{
    if (listViewDebug)
        runLog << static_cast<const void*>(this) << " GenericListView::dropItem "
               << (dragObject && dragObject->draggedItem ? dragObject->draggedItem->text(0).toStdString() : "")
               << std::endl;
    if (!rolesWithDrops(role) || !event->mimeData()->hasText())
        return false;
    if (!dragObject) {
        runLog << "GenericListView::dropEvent ==> NULL myDraggedObject !!" << std::endl;
        return false;
    }
    EntityListViewItem* dragged = dragObject->draggedItem;
    if (!dragged) {
        runLog << "GenericListView::dropEvent ==> NULL draggedItem !!" << std::endl;
        return false;
    }
    GenericListView* source = dragObject->sourceListView;
    // Null when the drop lands on empty space. That is allowed, and the hooks then get a null
    // target entity.
    auto* target = dynamic_cast<EntityListViewItem*>(itemAt(event->position().toPoint()));
    if (target && !(target->flags() & Qt::ItemIsDropEnabled)) {
        runLog << "GenericListView::dropEvent ==> draggedOnto->dropEnabled() FALSE! Drops prohibited!" << std::endl;
        return false;
    }
    // The moved rows may be the current items of either list.
    std::vector<QTreeWidgetItem*> pending{dragged};
    // Walks the dragged row and all its descendants with a stack of its own: a group with two
    // childless rows gives three rows to compare. This comes before the hooks below, which may
    // move or end those rows, so neither list keeps one as its current row.
    while (!pending.empty()) {
        QTreeWidgetItem* row = pending.back();
        pending.pop_back();
        for (int c = 0; c < row->childCount(); ++c)
            pending.push_back(row->child(c));
        if (source && source->currentItem_ == row)
            source->currentItem_ = nullptr;
        if (currentItem_ == row)
            currentItem_ = nullptr;
    }
    auto& hooks = listEntityHooks();
    void* targetEntity = target ? target->entity : nullptr;
    if (rolesWithObjectDrops(role)) {
        // Rows of a registration list cannot be dropped into an object list.
        if (source && source->role == registrationRole)
            return false;
        if (listViewDebug)
            runLog << "GenericListView::dropEvent ==> sourceList, targetList, sourceEntity, targetEntity = "
                   << static_cast<const void*>(source) << " " << static_cast<const void*>(this) << " "
                   << dragged->entity << " " << targetEntity << std::endl;
        dragArmed = false;
        // The hook does the copy or move in the model, and its answer is the result. moveNotCopy
        // is read now, so the state of Control at the drop counts, not the one at the start.
        return seamOrReport(hooks.copyEntityToModCntrl, "listEntityHooks.copyEntityToModCntrl") &&
               hooks.copyEntityToModCntrl(source ? source->owner : nullptr, owner, dragged->entity,
                                          targetEntity, moveNotCopy, role);
    }
    // A registration list.
    if (source == this) {
        runLog << "GenericListView::dropEvent ==> Drag/drop within the same Registration listView." << std::endl;
        // The table is changed first, and the row follows only if the hook agreed, so the display
        // keeps to the table's order. A row dropped on itself stays where it is.
        if (!hooks.moveEntityWithinRegTable || !hooks.moveEntityWithinRegTable(owner, dragged->entity, targetEntity))
            return false;
        if (target != dragged)
            dragged->displace(target);
        return true;
    }
    if (source && source->role != registrationRole) {
        runLog << "GenericListView::dropEvent ==> Dropped onto a Registration listView; dragged from a different "
                  "non-Registration listView."
               << std::endl;
        // The source list keeps its row; the hook alone enters the object in the registration
        // table.
        return hooks.copyEntityToRegTable && hooks.copyEntityToRegTable(source->owner, owner, dragged->entity);
    }
    runLog << "GenericListView::dropEvent ==> Dropped onto a Registration listView; dragged from a different "
              "Registration listView."
           << std::endl;
    // A drop between two registration lists is refused, and so is one without a source list.
    return false;
}

// ---------------------------------------------------------------------------
// Free functions.

void showListViewPage(GenericListView* list)
{
    if (list)
        emit list->showPageSignal(list->getParentWidget());
}

// The lists' side of the row operations (EntityListRows.h), set when this
// file is linked (the rows' file, which every program keeps, needs it).
namespace {

void makeCurrentInList(GenericListView* list, EntityListViewItem* item)
{
    // The row must not be null, as it is used at once. No entity hook is called directly here;
    // that is the part of setCurrentListViewItem.
    list->scrollToItem(item);
    list->setCurrentItemOnly(item);
    item->setSelected(true);
    list->viewport()->update();
}

void clearCurrentInList(GenericListView* list)
{
    // The row is deselected while the list still knows it; after the pointer is cleared it could
    // not be found here.
    if (EntityListViewItem* item = list->getCurrentItem()) {
        item->setSelected(false);
        list->viewport()->update();
    }
    list->setCurrentItemOnly(nullptr);
}

// Takes the row out without deleting it, so the caller has to keep or delete it. A row that is in
// no tree is left alone.
void detachRow(EntityListViewItem* item)
{
    if (QTreeWidgetItem* parent = item->parent())
        parent->removeChild(item);
    else if (QTreeWidget* list = item->treeWidget())
        list->takeTopLevelItem(list->indexOfTopLevelItem(item));
}

// Puts the given children into the given order using only the places they already hold, so other
// children do not move. With children A, B, C, D and rows D, A, C the places are 0, 2 and 3, and
// the result is D, B, A, C. Null entries and rows that are not children of parent are skipped.
void reorderChildren(EntityListViewItem* parent, const std::vector<EntityListViewItem*>& rows)
{
    std::vector<int> places;
    std::vector<std::pair<QTreeWidgetItem*, bool>> moved;
    for (EntityListViewItem* row : rows) {
        const int at = row != nullptr ? parent->indexOfChild(row) : -1;
        if (at < 0)
            continue;
        places.push_back(at);
        // Qt forgets whether a row is open once it leaves the tree, so the state is saved with the
        // row.
        moved.emplace_back(row, row->isExpanded());
    }
    std::sort(places.begin(), places.end());
    // Taking from the highest place down keeps the lower numbers valid.
    for (auto it = places.rbegin(); it != places.rend(); ++it)
        parent->takeChild(*it);
    // Filling from the lowest place up means that everything in front of a place is back before it
    // is used.
    for (std::size_t i = 0; i < moved.size(); ++i) {
        parent->insertChild(places[i], moved[i].first);
        moved[i].first->setExpanded(moved[i].second);
    }
}

// The value itself is not needed: its initialiser runs while the program starts and fills the
// table as a side effect. Row code can then reach lists without naming the list class's functions.
// A new operation in the table needs an entry here.
const bool listOpsSet = [] {
    EntityRowOps& ops = entityRowOps();
    ops.makeList = [](void* owner, QWidget* parentWidget, int role, GenericListView* worldList,
                      const char* name) -> GenericListView* {
        // With nothrow, running out of memory for the list object gives null, which the caller has
        // to test for.
        return new (std::nothrow) GenericListView(owner, parentWidget, role, worldList, name);
    };
    ops.deleteList = [](GenericListView* list) { delete list; };
    ops.listObject = [](GenericListView* list) -> QObject* { return list; };
    ops.listParent = [](const GenericListView* list) { return list->getParentWidget(); };
    // Qt hides a widget when its parent changes, so the list has to be shown again afterwards.
    ops.setListParent = [](GenericListView* list, QWidget* parentWidget) { list->setParent(parentWidget); };
    ops.setListName = [](GenericListView* list, const char* name) {
        list->setObjectName(name != nullptr ? name : "");
    };
    ops.currentItem = [](const GenericListView* list) { return list->getCurrentItem(); };
    ops.setCurrentItem = [](GenericListView* list, EntityListViewItem* item) { list->setCurrentListViewItem(item); };
    ops.clearCurrentItem = [](GenericListView* list) { list->clearCurrentItem(); };
    ops.makeCurrentInList = makeCurrentInList;
    ops.clearCurrentInList = clearCurrentInList;
    ops.detach = detachRow;
    ops.appendTop = [](GenericListView* list, EntityListViewItem* item) { list->addTopLevelItem(item); };
    ops.reorderChildren = reorderChildren;
    return true;
}();

}  // namespace

// Clears the current row only if it is this one, so a row can be withdrawn without disturbing
// another that is current. Null arguments are ignored.
void forgetCurrentIfItem(GenericListView* list, EntityListViewItem* item)
{
    if (list && item && list->getCurrentItem() == item)
        clearCurrentListItem(list);
}

void unhighlightCurrentListItem(GenericListView* list)
{
    if (list)
        list->clearCurrentItem();
}

void selectListViewItem(GenericListView* list, EntityListViewItem* item)
{
    if (list && item)
        list->setCurrentListViewItem(item);
}

void openListItem(EntityListViewItem* item)
{
    if (item)
        item->setExpanded(true);
}

// Counts the shared selection, whichever list owns it.
int listSelectionCount() { return static_cast<int>(GenericListView::selectionList.size()); }
