#pragma once
// The menu tables of the components browser. Every entry is a text only: the
// list view sends a choice on by (table index, entry index).

#include "PopFunction.h"

#include <vector>

struct BrowserMenus {
    PopFunctionList targetMenu, scanMenu, pictureMenu, planMenu, genericMenu;
    PopFunctionList registrationTargetMenu, modelTargetMenu, measuredNodeMenu, nodeMenu, nodeMenu2, scanNodeMenu;
    PopFunctionList infoMenu, connectorMenu;
};

// Builds the tables on the first call; they live for the whole process.
BrowserMenus& buildBrowserMenus();
// New vectors (the caller owns them) of target, scan, picture, plan, generic
// (0 to 4), and of info row, connector row (0, 1).
std::vector<PopFunctionList*>* getStandaloneMenus();
std::vector<PopFunctionList*>* getInfoMenus();
