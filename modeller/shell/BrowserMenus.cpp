/*
 * Fills the popup menu tables once and hands out pointers into them. The first call of
 * buildBrowserMenus runs the static initialiser and later calls return the same heap object, so
 * the pointers collected by the two getters stay valid until the process ends. A choice is
 * identified by position alone, which makes the order of texts and tables part of the contract
 * with the code that handles it.
 */
#include "BrowserMenus.h"

namespace {

void fill(PopFunctionList& table, std::initializer_list<const char*> texts)
{
    for (const char* text : texts)
        table.emplace_back(text);
}

}  // namespace

BrowserMenus& buildBrowserMenus()
{
    static BrowserMenus* menus = [] {
        auto* m = new BrowserMenus;
        fill(m->targetMenu, {"&Delete", "&Rename"});
        fill(m->scanMenu, {"&Delete"});
        fill(m->pictureMenu, {"&Delete"});
        fill(m->planMenu, {"&Delete"});
        fill(m->genericMenu, {"&Delete", "&Rename"});
        fill(m->registrationTargetMenu, {"&Do not use for registration", "&Use for registration", "&Delete",
                                         "&Rename", "Image not Loaded"});
        fill(m->modelTargetMenu, {"&Do not use for registration", "&Use for registration", "&Delete", "&Rename"});
        // Here "Show" is entry 4, in nodeMenu it is entry 3: an entry index means something only
        // together with its table.
        fill(m->measuredNodeMenu, {"&Delete", "&Rename", "&Go To", "&Add Active Measurement", "Show", "Hide",
                                   "Refresh from database", "E&xport nodes as PXO file"});
        fill(m->nodeMenu, {"&Delete", "&Rename", "&Go To", "Show", "Hide", "Refresh from database",
                           "E&xport nodes as PXO file"});
        // Takes the seven entries as they stand, so this must follow the filling of nodeMenu.
        m->nodeMenu2 = m->nodeMenu;
        fill(m->scanNodeMenu, {"Load", "Unload", "View 2D", "View Bubble", "Remove scan from tie-in"});
        fill(m->infoMenu, {"&Copy"});
        fill(m->connectorMenu, {"&Break Connection", "&Add Actuator"});
        return m;
    }();
    return *menus;
}

std::vector<PopFunctionList*>* getStandaloneMenus()
{
    BrowserMenus& m = buildBrowserMenus();
    return new std::vector<PopFunctionList*>{&m.targetMenu, &m.scanMenu, &m.pictureMenu, &m.planMenu,
                                             &m.genericMenu};
}

std::vector<PopFunctionList*>* getInfoMenus()
{
    BrowserMenus& m = buildBrowserMenus();
    return new std::vector<PopFunctionList*>{&m.infoMenu, &m.connectorMenu};
}
