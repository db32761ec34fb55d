/*
 * Builds a popup menu from a list of entries and reports hovers and choices to the widget that
 * owns it. regenerate() makes one action per shown entry and stores the entry's index in the full
 * list as the action's data, so a filter does not change what an index means. Sub-menus are made
 * when it runs with construction true and are reused afterwards. popUpMenu() rebuilds and shows
 * the menu; the signal handlers then read the index back and call the hook table for the owner's
 * kind, bubble view or other. A hook that is not set is reported by name.
 */
#include "GenericContextMenu.h"

#include "core/Seam.h"
#include "DebugFlags.h"
#include "ProgramFonts.h"
#include "RunLog.h"

#include <QAction>

#include <algorithm>

ContextMenuOwnerHooks& bubbleViewMenuHooks()
{
    static ContextMenuOwnerHooks hooks;
    return hooks;
}

ContextMenuOwnerHooks& scanWindowMenuHooks()
{
    static ContextMenuOwnerHooks hooks;
    return hooks;
}

namespace {

// Compares class names through Qt's meta-object, so the view's header is not needed and derived
// classes match too. A null owner gives false and so falls to the scan window hooks.
bool isBubbleView(QWidget* owner) { return owner && owner->inherits("PlastorBubbleView"); }

ContextMenuOwnerHooks& hooksFor(QWidget* owner)
{
    return isBubbleView(owner) ? bubbleViewMenuHooks() : scanWindowMenuHooks();
}

// An owner's handler that is not installed, told by its registry's name.
void reportUnsetHandler(QWidget* owner, const char* slot, bool userAction)
{
    // Gives names such as "bubbleViewMenuHooks.choice". The callers below pass userAction as false
    // for a highlight and true for a choice.
    reportUnsetSeam(std::string(isBubbleView(owner) ? "bubbleViewMenuHooks." : "scanWindowMenuHooks.") + slot,
                    userAction);
}

}  // namespace

// The parent menu, or else the owner widget, becomes the Qt parent and deletes this menu with
// itself. The list is kept by pointer and read again at each rebuild, so it has to outlive the
// menu.
GenericContextMenu::GenericContextMenu(QWidget* owner, PopFunctionList* list, QMenu* parent)
    : QMenu(parent ? static_cast<QWidget*>(parent) : owner), ownerWidget(owner), parentMenu(parent), funcList(list)
{
    if (listViewContextMenuDebug)
        runLog << static_cast<const void*>(this)
               << " ++++ GenericContextMenu::GenericContextMenu USING std::list<PopFunction> "
               << static_cast<const void*>(list) << "; parentPopUpMen = " << static_cast<const void*>(parent)
               << std::endl;
    // One flag per list entry, where 0 means shown; a null list gives no flags.
    filterFlags.assign(funcList ? funcList->size() : 0, 0);
    connect(this, &QMenu::triggered, this, &GenericContextMenu::executeMenuItem);
    // Closing and hovering are handled by the top menu alone; a sub-menu connects just triggered,
    // for its own choices.
    if (!parentMenu) {
        connect(this, &QMenu::aboutToHide, this, &GenericContextMenu::hiding);
        connect(this, &QMenu::hovered, this, &GenericContextMenu::hiLiteMenuItem);
    }
}

GenericContextMenu::~GenericContextMenu()
{
    if (listViewContextMenuDebug)
        runLog << "---- " << traceName_ << "::~" << traceName_ << " " << static_cast<const void*>(this) << std::endl;
}

GenericContextMenu* GenericContextMenu::createSubMenu(PopFunctionList* subList)
{
    // Passing this as the parent makes the new menu a sub-menu: its choices go to notifySubChoice,
    // and it is deleted with this menu.
    return new GenericContextMenu(ownerWidget, subList, this);
}

void GenericContextMenu::regenerate(bool construction)
{
    if (listViewContextMenuDebug)
        runLog << traceName_ << "::regenerate ==> this = " << static_cast<const void*>(this)
               << "; funcList = " << static_cast<const void*>(funcList)
               << "; size() = " << (funcList ? funcList->size() : 0) << "; no. submenus = " << subMenus.size()
               << std::endl;
    // A sub-menu's own action belongs to the sub-menu, which is kept; every
    // other action was made here and goes.
    for (QAction* action : actions()) {
        // actions() returned its own copy of the list, so removing from the menu does not disturb
        // the loop.
        removeAction(action);
        if (!action->menu())
            delete action;
    }
    // Some of these pointers were deleted just above, and hiding() compares against this list.
    itemIds.clear();
    if (programSmallFont)
        setFont(*programSmallFont);
    if (!funcList)
        return;
    // A list that grew since the filter was set: the new entries are shown.
    if (filterFlags.size() < funcList->size())
        filterFlags.resize(funcList->size(), 0);
    // Counts list entries, not actions, and so advances past filtered entries too. With entry 1 of
    // four filtered out, the actions carry 0, 2 and 3.
    int i = 0;
    std::size_t nextSubMenu = 0;
    for (const PopFunction& entry : *funcList) {
        const bool trace = listViewContextMenu2Debug;
        if (trace)
            runLog << traceName_ << "::regenerate ==> list item " << i;
        if (filterOn && filterFlags[static_cast<std::size_t>(i)]) {
            if (trace)
                runLog << " is filtered out." << std::endl;
            ++i;
            continue;
        }
        const QString text = QString::fromStdString(entry.text);
        // Tested first, so an entry marked as separator that also has a sub-menu is shown as a
        // separator. It uses up an index but stays out of itemIds, so it never counts as a choice.
        if (entry.separator) {
            if (trace)
                runLog << " is separator." << std::endl;
            QAction* separator = addSeparator();
            separator->setData(i);
        } else if (entry.submenu) {
            if (trace)
                runLog << " = " << entry.text << " is submenu." << (construction ? " CONSTRUCTION!" : " REGENERATION!")
                       << std::endl;
            GenericContextMenu* sub = nullptr;
            if (construction) {
                sub = createSubMenu(entry.submenu);
                if (!sub) {
                    runLog << traceName_ << "::regenerate ==> out of memory!" << std::endl;
                    break;
                }
                sub->regenerate(false);
                subMenus.push_back(sub);
            } else if (nextSubMenu < subMenus.size()) {
                sub = subMenus[nextSubMenu];
                sub->regenerate(false);
            }
            ++nextSubMenu;
            // Without a menu for the entry no action is added, but the index still advances and
            // later entries keep theirs.
            if (sub) {
                QAction* action = sub->menuAction();
                action->setText(text);
                if (entry.icon)
                    action->setIcon(*entry.icon);
                action->setData(i);
                addAction(action);
                itemIds.push_back(action);
            }
        } else {
            if (trace)
                runLog << " = " << entry.text << " is ordinary menu item." << std::endl;
            QAction* action = entry.icon ? addAction(*entry.icon, text) : addAction(text);
            action->setData(i);
            // The numbers are full list indexes, as in the action data. Sub-menu entries and
            // separators are not checked against them.
            if (std::find(disabledEntries.begin(), disabledEntries.end(), i) != disabledEntries.end())
                action->setEnabled(false);
            itemIds.push_back(action);
        }
        ++i;
    }
    if (listViewContextMenu2Debug)
        runLog << "... [End]" << std::endl;
}

int GenericContextMenu::popUpMenu(const QPoint& point)
{
    if (listViewContextMenuDebug)
        runLog << traceName_ << "::popUpMenu " << static_cast<const void*>(this) << std::endl;
    // Picks up changes to the list's contents, and a new set of disabled entries, which
    // setDisabledEntries stores without rebuilding.
    regenerate(false);
    const int count = static_cast<int>(actions().size());
    // popup() returns without waiting for a choice, which arrives later through the signals. An
    // empty menu is not shown, and the caller sees that from the 0 returned; separators are
    // included in the count.
    if (count > 0)
        popup(point);
    // hiding() set this when the menu last closed; clearing it lets hovers through again.
    choiceClosed = false;
    return count;
}

void GenericContextMenu::setFilter(int count, const int* entryIndexes)
{
    if (listViewContextMenuDebug)
        runLog << traceName_ << "::setFilter" << static_cast<const void*>(this) << " ; numFiltered = " << count
               << std::endl;
    // A count of 0 turns the filter off but does not rebuild, so the hidden entries come back at
    // the next regenerate(). The old flags remain and are ignored meanwhile.
    filterOn = count != 0;
    if (count == 0)
        return;
    // Sized to the list as it is now: it may have grown since construction.
    filterFlags.assign(funcList ? funcList->size() : 0, 0);
    for (int k = 0; k < count; ++k) {
        const int index = entryIndexes[k];
        // Indexes outside the list are skipped. For four entries, the indexes 1 and 3 give the
        // flags 0, 1, 0, 1, which leaves entries 0 and 2 shown.
        if (index >= 0 && static_cast<std::size_t>(index) < filterFlags.size())
            filterFlags[static_cast<std::size_t>(index)] = 1;
    }
    regenerate(false);
}

void GenericContextMenu::setDisabledEntries(const std::vector<int>& entryIndexes) { disabledEntries = entryIndexes; }

int GenericContextMenu::toFullIndex(int shown) const
{
    int full = shown;
    if (filterOn) {
        int counted = 0;
        // Walks the flags until more than `shown` unfiltered entries have been counted. With flags
        // 0, 1, 0, 1 and shown = 1, entry 0 brings the count to 1, entry 1 is skipped and entry 2
        // brings it to 2, so the result is 2. With no flags at all the result stays -1.
        full = -1;
        for (std::size_t i = 0; i < filterFlags.size(); ++i) {
            full = static_cast<int>(i);
            if (!filterFlags[i] && ++counted > shown)
                break;
        }
    }
    if (listViewContextMenuDebug)
        runLog << "choiceFiltered = " << shown << "; choiceFull = " << full << std::endl;
    return full;
}

int GenericContextMenu::positionOf(QAction* action) const
{
    const auto shown = actions();
    // Separators are actions too and take up positions. An action from another menu gives -1.
    return static_cast<int>(shown.indexOf(action));
}

void GenericContextMenu::hiLiteMenuItem(QAction* action)
{
    // Hovers that arrive once the menu has begun to hide are dropped, so they cannot replace the
    // highlight the owner was last given.
    if (choiceClosed || !action || action->isSeparator())
        return;
    // regenerate() stores the index in each action it adds; converting the position is the
    // fallback for an action without data.
    const int full = action->data().isValid() ? action->data().toInt() : toFullIndex(positionOf(action));
    if (listViewContextMenuDebug)
        runLog << traceName_ << "::hiLiteMenuItem : parentlist, indexFullMenu = "
               << static_cast<const void*>(ownerWidget) << " " << full << std::endl;
    notifyHighlight(action, full);
}

void GenericContextMenu::executeMenuItem(QAction* action)
{
    // A sub-menu's choice reaches every menu above it through triggered():
    // only the menu that holds the action acts on it.
    if (!action || !actions().contains(action) || action->menu())
        return;
    if (listViewContextMenuDebug)
        runLog << traceName_ << "::executeMenuItem ==> menuItemID = " << static_cast<const void*>(action)
               << std::endl;
    if (parentMenu) {
        const int full = action->data().isValid() ? action->data().toInt() : toFullIndex(positionOf(action));
        if (listViewContextMenuDebug)
            runLog << "executeMenuItem ==> WITHIN SUBMENU. indexFullMenu = " << full << std::endl;
        notifySubChoice(full);
    } else {
        if (listViewContextMenuDebug)
            runLog << "executeMenuItem ==> WITHIN listview MENU." << std::endl;
        // The choice hook receives the owner alone. For an entry of the top menu, the index goes
        // out through the highlight hook.
        notifyChoice();
    }
}

void GenericContextMenu::hiding()
{
    // Set for both kinds of owner before the early return, since hiLiteMenuItem relies on it for
    // both.
    choiceClosed = true;
    if (!isBubbleView(ownerWidget))
        return;
    QAction* active = activeAction();
    // An active action that is listed in itemIds is taken as the choice; none, or a separator,
    // means the menu closed without one.
    const bool chosen = active && std::find(itemIds.begin(), itemIds.end(), active) != itemIds.end();
    // With an entry active, the report is left to executeMenuItem, so the choice is not told
    // twice. Otherwise the owner first gets a null item with index -1, then the choice call, and
    // so learns that the menu ended with nothing picked.
    if (!chosen) {
        if (bubbleViewMenuHooks().highlight)
            bubbleViewMenuHooks().highlight(ownerWidget, nullptr, -1);
        else
            reportUnsetHandler(ownerWidget, "highlight", false);
        notifyChoice();
    }
}

void GenericContextMenu::notifyHighlight(QAction* item, int fullIndex)
{
    if (auto hook = hooksFor(ownerWidget).highlight)
        hook(ownerWidget, item, fullIndex);
    else
        reportUnsetHandler(ownerWidget, "highlight", false);
}

void GenericContextMenu::notifyChoice()
{
    if (auto hook = hooksFor(ownerWidget).choice)
        hook(ownerWidget);
    else
        reportUnsetHandler(ownerWidget, "choice", true);
}

void GenericContextMenu::notifySubChoice(int fullIndex)
{
    // Bubble views get no call for a sub-menu choice, and no report either, as this return comes
    // before the hook is looked up.
    if (isBubbleView(ownerWidget))
        return;
    if (auto hook = scanWindowMenuHooks().subChoice)
        hook(ownerWidget, fullIndex);
    else
        reportUnsetHandler(ownerWidget, "subChoice", true);
}

// The seams declared here, in the list the start-up checks.
namespace {
// As the tables are read when the lambdas run, handlers installed after static initialisation are
// seen as well.
const SeamListing listedSeam1("bubbleViewMenuHooks", [] { return bubbleViewMenuHooks().members(); });
const SeamListing listedSeam2("scanWindowMenuHooks", [] { return scanWindowMenuHooks().members(); });
}  // namespace
