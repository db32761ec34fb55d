// The lists' pop-up menus: which menu and filter a row gets, and how the
// chosen entry travels back to the handler that acts on the entity.

#include "DebugFlags.h"
#include "core/SeamStatus.h"
#include "EntityListViewItem.h"
#include "GenericListView.h"
#include "ListEntityHooks.h"
#include "MessageBox.h"
#include "RunLog.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

// Called for an empty list as well, with a count of 0, because a menu serves many rows and has to
// be given the filter of the present one. The menu receives a bare pointer into hide.
void applyFilter(GenericContextMenu* menu, const std::vector<int>& hide)
{
    menu->setFilter(static_cast<int>(hide.size()), hide.data());
}

// Returns a copy with one entry per selected row, null for a null row, so the size matches the
// selection. Users of the result have to expect null entries.
std::vector<void*> selectedEntities()
{
    std::vector<void*> entities;
    entities.reserve(GenericListView::selectionList.size());
    for (EntityListViewItem* row : GenericListView::selectionList)
        entities.push_back(row ? row->entity : nullptr);
    return entities;
}

// Together with isSurveyNodeKind this sorts rows both when a menu is shown and when its entry is
// carried out, which keeps the two sides in step.
bool isStandaloneKind(int kind) { return kind == 104 || (kind >= 106 && kind <= 108) || kind == 128; }
bool isSurveyNodeKind(int kind) { return kind >= 140 && kind <= 142; }

}  // namespace

// A null result covers both an index outside the set and an empty slot, so callers test the
// pointer alone.
GenericPopupMenu* GenericListView::menuAt(const std::vector<GenericPopupMenu*>& menus, int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= menus.size())
        return nullptr;
    return menus[static_cast<std::size_t>(index)];
}

// Viewpoint and image node lists have no set of their own here; they borrow that of the world
// list, and get null while there is none. Other roles not named here get null too.
const std::vector<GenericPopupMenu*>* GenericListView::menuSet()
{
    if (role == worldViewRole || role == browserPageRole || role == registrationRole)
        return &popupMenus;
    if ((role == viewpointRole || role == imageNodeRole) && worldList)
        return &worldList->popupMenus;
    return nullptr;
}

void GenericListView::popUp(GenericPopupMenu* menu, const QPoint& position)
{
    if (!menu)
        return;
    // Recorded before the menu opens, so the value already holds for anything that runs while it
    // is open.
    lastShownMenu_ = menu;
    menu->popUpMenu(position);
}

// Filters and owner are set before the menu opens. A row whose index is out of range gets a log
// line and no menu.
void GenericListView::showMenu(EntityListViewItem* item, const QPoint& position, int)
{
    if (listViewDebug)
        runLog << "GenericListView::showMenu: pos =" << position.x() << ", " << position.y() << std::endl;
    // Cleared first, so that it stays null when one of the returns below ends the call without a
    // menu.
    lastShownMenu_ = nullptr;
    auto& hooks = listEntityHooks();
    // A click beside the rows gives menu 0 of the set; a browser page shows nothing in that case.
    if (!item) {
        if (role == worldViewRole || role == viewpointRole || role == imageNodeRole) {
            clearCurrentItem();
            // The menus are shared between lists, so the world view list may be told of a choice
            // made in another one. protFuncHiLite, protFunc and protFuncSubmenu use this value to
            // pass the call on to the list that was clicked.
            menuOwner = this;
            if (const auto* menus = menuSet())
                popUp(menuAt(*menus, 0), position);
        } else if (role == registrationRole) {
            if (currentItem_)
                currentItem_->setSelected(false);
            currentItem_ = nullptr;
            popUp(menuAt(popupMenus, 0), position);
        }
        return;
    }
    const int kind = item->kind;
    if (role <= 2) {
        // A missing hook gives 0, which the range check rejects, since menu 0 belongs to clicks
        // beside the rows.
        const int code = seamOrReport(hooks.getPopUpMenuCode, "listEntityHooks.getPopUpMenuCode")
                             ? hooks.getPopUpMenuCode(item->entity)
                             : 0;
        if (code < 1 || code > 33) {
            runLog << "GenericListView::showMenu ==> invalid index = " << code << std::endl;
            return;
        }
        if (listViewDebug)
            runLog << "return from getIndexModCntrl (e.g. 0=listview; 1=plane(green); 2=pipe; 3=cone; 11=LBeam; "
                      "17=plane(blue); 24=compo; 25=flow; 28=LBeam(blue); 33=cloud) : "
                   << code << std::endl;
        std::vector<int> hide, hideInSub;
        if (seamOrReport(hooks.createObjectMenuFilters, "listEntityHooks.createObjectMenuFilters"))
            hooks.createObjectMenuFilters(item->entity, code, hide, hideInSub);
        const auto* menus = menuSet();
        // Null when no menu set is available, when the set is shorter than the code, or when the
        // slot is empty; all three end in the log line below.
        GenericPopupMenu* menu = menus ? menuAt(*menus, code) : nullptr;
        if (!menu) {
            runLog << "GenericListView::showMenu exception caught. this=" << static_cast<const void*>(this)
                   << "; modCtrlWorldView=" << static_cast<const void*>(worldList) << " ==> invalid index = " << code
                   << std::endl;
            return;
        }
        applyFilter(menu, hide);
        // The second filter goes to the first submenu alone; further submenus are left as they
        // are.
        if (!menu->getSubMenus().empty())
            applyFilter(menu->getSubMenus().front(), hideInSub);
        menuOwner = this;
        popUp(menu, position);
        return;
    }
    if (role == registrationRole) {
        popUp(menuAt(popupMenus, 1), position);
        return;
    }
    if (role != browserPageRole)
        return;

    // Shared last step for browser rows. Without a filter function the list stays empty, but it is
    // still applied, as the menu may have served another row before.
    auto filtered = [&](int index, void (*filter)(void*, std::vector<int>&)) {
        GenericPopupMenu* menu = menuAt(popupMenus, index);
        if (!menu)
            return;
        std::vector<int> hide;
        if (filter)
            filter(item->entity, hide);
        applyFilter(menu, hide);
        popUp(menu, position);
    };
    // Both limits are included. A missing hook yields -1, which lies below the limits used here
    // and so counts as invalid.
    auto entryMenu = [&](int low, int high) {
        const int c =
            seamOrReport(hooks.getIndexCmpBrsrTargets, "listEntityHooks.getIndexCmpBrsrTargets")
                ? hooks.getIndexCmpBrsrTargets(item->entity)
                : -1;
        if (c < low || c > high) {
            runLog << "GenericListView::showMenu ==> invalid Components Browser targets index = " << c << std::endl;
            return;
        }
        filtered(c, seamOrReport(hooks.setMenuFilter, "listEntityHooks.setMenuFilter"));
    };
    // These menus occupy slots 0 to 4 and get an empty filter.
    auto standaloneMenu = [&] {
        const int c = seamOrReport(hooks.getIndexCmpBrsrStandAlones,
                                   "listEntityHooks.getIndexCmpBrsrStandAlones")
                          ? hooks.getIndexCmpBrsrStandAlones(item->entity)
                          : -1;
        if (c < 0 || c > 4) {
            runLog << "GenericListView::showMenu ==> invalid Components Browser stand-alones page index = " << c
                   << std::endl;
            return;
        }
        GenericPopupMenu* menu = menuAt(popupMenus, c);
        if (menu) {
            menu->setFilter(0, nullptr);
            popUp(menu, position);
        }
    };
    // The kinds are tested in sequence and the first match wins. protFunc tests them in the same
    // order, so a change here needs its counterpart there.
    if (isNodeKind(kind) || isSurveyNodeKind(kind)) {
        const int c =
            seamOrReport(hooks.getIndexCmpBrsrNodes, "listEntityHooks.getIndexCmpBrsrNodes")
                ? hooks.getIndexCmpBrsrNodes(item->entity)
                : -1;
        if (listViewDebug)
            runLog << "return from getIndexCmpBrsrNodes (0=world; 1=viewpoint; 2=imagenode) : " << c << std::endl;
        if (c < 0 || c > 2) {
            runLog << "GenericListView::showMenu ==> invalid Components Browser model page menu index = " << c
                   << std::endl;
            return;
        }
        GenericPopupMenu* menu = menuAt(popupMenus, c);
        if (!menu)
            return;
        // Two separate lists: entries in hide go to the filter, those in disable to
        // setDisabledEntries. Both are applied before the menu opens.
        std::vector<int> hide, disable;
        if (seamOrReport(hooks.createMenuFiltersCmpBrsrNodes, "listEntityHooks.createMenuFiltersCmpBrsrNodes"))
            hooks.createMenuFiltersCmpBrsrNodes(item->entity, hide, disable);
        menu->setDisabledEntries(disable);
        applyFilter(menu, hide);
        popUp(menu, position);
    } else if (isStandaloneKind(kind)) {
        standaloneMenu();
    } else if (kind >= 110 && kind <= 113) {
        entryMenu(3, 7);
    } else if (isTargetKind(kind) || kind == 150 || kind == 151) {
        // The depth comes from the current row if there is one, otherwise from the clicked row.
        // Depth 3 gets an entry menu, depth 2 no menu and any other depth a stand-alone menu.
        const int depth = currentItem_ ? currentItem_->depth() : item->depth();
        if (depth == 3)
            entryMenu(3, 8);
        else if (depth != 2)
            standaloneMenu();
    } else if (kind >= 130 && kind <= 134) {
        // Here a missing hook counts as 0, the one valid index, so the menu still appears; the
        // branches above use -1 and show none.
        const int c =
            seamOrReport(hooks.getIndexCmpBrsrInfos, "listEntityHooks.getIndexCmpBrsrInfos")
                ? hooks.getIndexCmpBrsrInfos(item->entity)
                : 0;
        if (c != 0) {
            runLog << "GenericListView::showMenu ==> invalid Components Browser infos index = " << c << std::endl;
            return;
        }
        filtered(0, nullptr);
    } else if (kind == 136) {
        // Marks the connector before the filter hook runs, and protFunc repeats this before the
        // action.
        item->markConnectorOfRow();
        filtered(1, seamOrReport(hooks.createConnectorMenuFilter,
                                 "listEntityHooks.createConnectorMenuFilter"));
    }
}

// Notes which menu and entry the user is on. protFunc and protFuncSubmenu take no menu index
// themselves and act on these two fields, so this call has to come before them.
void GenericListView::protFuncHiLite(QAction* item, int fullIndex)
{
    if (listViewContextMenuDebug)
        runLog << "GenericListView::protFuncHiLite ==> " << static_cast<const void*>(item) << " " << fullIndex
               << std::endl;
    // The choice belongs to the list that opened the menu, so the indices must be stored there and
    // not in the world list.
    if (role == worldViewRole && menuOwner && menuOwner != this) {
        menuOwner->protFuncHiLite(item, fullIndex);
        return;
    }
    if (role == registrationRole) {
        menuTableIndex = 0;
        menuTableEntryIndex = fullIndex;
        return;
    }
    if (role != worldViewRole && role != viewpointRole && role != imageNodeRole && role != browserPageRole)
        return;
    const auto* menus = menuSet();
    if (!menus)
        return;
    // The position in the set becomes the table index: an action of the menu in slot 11 gives 11.
    // The first menu holding the action wins; if none does, both fields keep their earlier values.
    for (std::size_t t = 0; t < menus->size(); ++t) {
        GenericPopupMenu* menu = (*menus)[t];
        if (menu && menu->actions().contains(item)) {
            menuTableIndex = static_cast<int>(t);
            menuTableEntryIndex = fullIndex;
            if (listViewContextMenuDebug)
                runLog << "GenericListView::protFuncHiLite ==> tableIndex = " << t
                       << "; tableEntryIndex = " << fullIndex << std::endl;
            return;
        }
    }
}

// Carries out the entry noted by protFuncHiLite. The role and, on browser pages, the row's kind
// and depth decide which hook receives it.
void GenericListView::protFunc()
{
    runLog << "GenericListView::protFunc" << std::endl;
    if (role == worldViewRole && menuOwner && menuOwner != this) {
        menuOwner->protFunc();
        return;
    }
    // Copied before a hook runs, so the indices passed on stay the same even if a handler changes
    // the fields.
    const int t = menuTableIndex;
    const int e = menuTableEntryIndex;
    runLog << "GenericListView::protFunc ==> tableIndex, tableEntryIndex = " << t << " " << e << std::endl;
    auto& hooks = listEntityHooks();
    void* entity = currentItem_ ? currentItem_->entity : nullptr;
    const std::size_t n = selectionList.size();
    // Qt does not support exceptions that pass through its event handling, so whatever a hook
    // throws is caught here and turned into a message.
    try {
        if (role <= 2) {
            int result = 0;
            if (seamOrReport(hooks.linkCallModCtrlByPosition,
                             "listEntityHooks.linkCallModCtrlByPosition", true))
                hooks.linkCallModCtrlByPosition(owner, entity, t, e, &result, -1);
        } else if (role == browserPageRole && currentItem_) {
            const int kind = currentItem_->kind;
            const int depth = currentItem_->depth();
            // From two selected rows up the action applies to the selection; with one or none it
            // applies to the current row.
            const bool many = n > 1;
            // Calls the hook once per entity and skips null ones. The loop runs over a copy, so a
            // handler that changes the selection does not disturb it.
            auto linkCall = [&] {
                if (many) {
                    for (void* each : selectedEntities())
                        if (each && seamOrReport(hooks.linkCallCmpBrsr,
                                                 "listEntityHooks.linkCallCmpBrsr", true))
                            hooks.linkCallCmpBrsr(each, t, e);
                } else if (entity && seamOrReport(hooks.linkCallCmpBrsr,
                                                  "listEntityHooks.linkCallCmpBrsr", true)) {
                    hooks.linkCallCmpBrsr(entity, t, e);
                }
            };
            // Unlike linkCall, this hands the whole selection to one hook in a single call, null
            // entries included.
            auto menuCall = [&](int extra) {
                if (many) {
                    if (seamOrReport(hooks.menuActionAll, "listEntityHooks.menuActionAll", true))
                        hooks.menuActionAll(selectedEntities(), t, e, extra);
                } else if (entity &&
                           seamOrReport(hooks.menuAction, "listEntityHooks.menuAction", true)) {
                    hooks.menuAction(entity, t, e, extra);
                }
            };
            if (isNodeKind(kind) || isSurveyNodeKind(kind)) {
                if (many) {
                    if (seamOrReport(hooks.nodesMenuAction, "listEntityHooks.nodesMenuAction",
                                     true))
                        hooks.nodesMenuAction(selectedEntities(), t, e);
                } else if (seamOrReport(hooks.nodeMenuAction, "listEntityHooks.nodeMenuAction",
                                        true)) {
                    hooks.nodeMenuAction(entity, t, e, 0);
                }
            } else if (isStandaloneKind(kind)) {
                linkCall();
            } else if (kind >= 110 && kind <= 113) {
                menuCall(0);
            } else if (isTargetKind(kind) || kind == 150 || kind == 151) {
                // Follows the menus of showMenu: depth 3 had an entry menu, depth 1 a stand-alone
                // one. Other depths do nothing.
                if (depth == 3)
                    menuCall(0);
                else if (depth == 1)
                    linkCall();
            } else if (kind >= 130 && kind <= 134) {
                if (many) {
                    for (void* each : selectedEntities())
                        if (each && seamOrReport(hooks.infoMenuAction,
                                                 "listEntityHooks.infoMenuAction", true))
                            hooks.infoMenuAction(each, t, e);
                } else if (entity && seamOrReport(hooks.infoMenuAction,
                                                  "listEntityHooks.infoMenuAction", true)) {
                    hooks.infoMenuAction(entity, t, e);
                }
            } else if (kind == 136) {
                // Repeats the marking done when the menu was shown, so it matches the current row
                // when the hook runs.
                currentItem_->markConnectorOfRow();
                if (seamOrReport(hooks.connectorMenuAction, "listEntityHooks.connectorMenuAction",
                                 true))
                    hooks.connectorMenuAction(entity, t, e);
            }
        } else if (role == registrationRole) {
            if (hooks.linkCallRegTable)
                hooks.linkCallRegTable(owner, entity, t, e);
        }
    } catch (...) {
        // snprintf cuts a long program name short instead of running past the buffer.
        char text[256];
        std::snprintf(text, sizeof text, "Unknown error, please save your work and restart %s", programDisplayName);
        showMessage(text, 0);
    }
}

// Counterpart of protFunc for submenu entries. It works on the current row alone, even when
// several rows are selected.
void GenericListView::protFuncSubmenu(int subIndex)
{
    runLog << "GenericListView::protFuncSubmenu ==> submenuIndex = " << subIndex << std::endl;
    if (role == worldViewRole && menuOwner && menuOwner != this) {
        menuOwner->protFuncSubmenu(subIndex);
        return;
    }
    const int t = menuTableIndex;
    const int e = menuTableEntryIndex;
    runLog << "GenericListView::protFuncSubmenu ==> tableIndex, tableEntryIndex, submenuIndex = " << t << " " << e
           << " " << subIndex << std::endl;
    auto& hooks = listEntityHooks();
    void* entity = currentItem_ ? currentItem_->entity : nullptr;
    try {
        if (role <= 2) {
            int result = 0;
            if (seamOrReport(hooks.linkCallModCtrlByPosition,
                             "listEntityHooks.linkCallModCtrlByPosition", true))
                hooks.linkCallModCtrlByPosition(owner, entity, t, e, &result, subIndex);
        } else if (role == browserPageRole && currentItem_ && entity &&
                   seamOrReport(hooks.menuAction, "listEntityHooks.menuAction", true)) {
            const int kind = currentItem_->kind;
            // Lets through the rows for which protFunc uses menuCall, kinds 110 to 113 and targets
            // at depth 3. The submenu index takes the place of the 0 passed there.
            if ((kind >= 110 && kind <= 113) || (isTargetKind(kind) && currentItem_->depth() == 3))
                hooks.menuAction(entity, t, e, subIndex);
        }
    } catch (...) {
        char text[256];
        std::snprintf(text, sizeof text, "Unknown error, please save your work and restart %s", programDisplayName);
        showMessage(text, 0);
    }
}
