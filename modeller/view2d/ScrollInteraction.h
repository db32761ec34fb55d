#pragma once
// The context menu every scroll view shares: its 18 entries, the entries a
// view filters out before it pops up, and the actions the menu runs on the
// view through the shared menu's owner hooks.

#include "modeller/shell/PopFunction.h"

#include <vector>

class scroll_c;

// The shared entry list, built on first use.
PopFunctionList& scrollMenuEntries();
// The indexes of the entries the view leaves out of its menu.
std::vector<int> scrollMenuFilter(const scroll_c& view);
// Runs a menu entry on the view; 1.
int linkCallScrollWindow(scroll_c* view, int menuIndex, int subIndex);
// The shared menu's hooks: a highlight records the entry, a choice runs it.
void protFuncHiLite(scroll_c* view, int id, int index);
void protFunc(scroll_c* view);
void protFuncSubmenu(scroll_c* view, int subIndex);
// Installs the three hooks as the 2D window's menu hooks (once).
void installScrollMenuHooks();
// The highlighted entry, -1 before any.
int highlightedScrollMenuEntry();
