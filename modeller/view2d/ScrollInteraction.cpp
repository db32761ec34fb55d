#include "ScrollInteraction.h"

#include "Scroll.h"

#include "modeller/shell/GenericContextMenu.h"

#include <iostream>

namespace {

int highlighted = -1;

scroll_c* rootOf(scroll_c* view)
{
    while (view && view->getScrollParent())
        view = view->getScrollParent();
    return view;
}

// Every view of the family, the root first.
std::vector<scroll_c*> familyOf(scroll_c* view)
{
    std::vector<scroll_c*> family;
    scroll_c* root = rootOf(view);
    if (!root)
        return family;
    family.push_back(root);
    for (scroll_c* child : root->getChildren())
        family.push_back(child);
    return family;
}

void rotateFamily(scroll_c* view, int direction)
{
    for (scroll_c* v : familyOf(view)) {
        if (v->source)
            v->rotateImage2(direction);
        else
            v->rotateImage(direction);
    }
}

}  // namespace

PopFunctionList& scrollMenuEntries()
{
    static PopFunctionList entries = [] {
        PopFunctionList list;
        for (const char* text : {"Select &Partial\t\t\tCtrl P", "Create &Child Window\t\t\tCtrl C",
                                 "&Reset Partials\t\t\tCtrl R", "", "Optimise Contrast \t\t\tCtrl X", "",
                                 "Rotate Clockwise\t\t\tCtrl ->", "Rotate Anticlockwise\t\t\tCtrl <-", "",
                                 "Print &Local Coordinates\t\t\tCtrl L", "Print &World Coordinates\t\t\tCtrl W", "",
                                 "&Find Target\t\t\tCtrl F", "Identify &Targets (Man.)\t\t\tCtrl T",
                                 "Identify Tar&gets (Auto)\t\t\tCtrl R", "", "Show Intensity &Image\t\t\tCtrl I",
                                 "Show Range &Image\t\t\tCtrl I"})
            list.emplace_back(text);
        return list;
    }();
    return entries;
}

std::vector<int> scrollMenuFilter(const scroll_c& view)
{
    std::vector<int> filtered;
    if (!view.isScanImage() && !view.isPointGridImage())
        return filtered;
    const scroll_c* parent = view.getScrollParent();
    const bool fullScaleChild = parent && parent->fullScaleChild == &view;
    if (fullScaleChild || view.isPlainImageFile()) {
        for (int i = 0; i < 18; ++i)
            filtered.push_back(i);
        return filtered;
    }
    const bool grid = view.isPointGridImage(), child = parent != nullptr;
    const auto add = [&](bool when, std::initializer_list<int> entries) {
        if (when)
            filtered.insert(filtered.end(), entries);
    };
    add(grid || child, {1});
    add(view.partials.count == 0, {2});
    add(grid || child, {4, 5});
    add(child, {6, 7, 8});
    add(!view.hasWorldCoordinates(), {10});
    add(grid, {13, 14});
    add(!view.autoTargetsEnabled && !grid, {14});
    add(view.imageKind == 0, {16});
    add(view.imageKind == 1, {17});
    return filtered;
}

int linkCallScrollWindow(scroll_c* view, int menuIndex, int)
{
    if (!view) {
        std::cout << "linkCallScrollWindow ==> imge is NULL !!" << std::endl;
        return 1;
    }
    switch (menuIndex) {
    case 0:
    case 1:
        for (scroll_c* v : familyOf(view)) {
            v->selectingPartial = true;
            v->createChildOnRelease = menuIndex == 1;
        }
        break;
    case 2:
        view->partials.freeNodes(1);
        view->partialChanged = true;
        view->refreshAfterEdit();
        view->repaintArea();
        break;
    case 4: view->optimiseContrast(); break;
    case 6: rotateFamily(view, 0); break;
    case 7: rotateFamily(view, 1); break;
    case 9:
    case 10:
        for (scroll_c* v : familyOf(view)) {
            v->printCoordsMode = true;
            v->printWorldCoords = menuIndex == 10;
        }
        break;
    case 12:
        if (scroll_c* root = rootOf(view))
            root->findTarget();
        break;
    case 13:
        for (scroll_c* v : familyOf(view))
            v->targetMode = true;
        break;
    case 14: {
        std::string name;
        if (view->getTargetPairName(name))
            view->automaticTargetFinder(name, name);
        break;
    }
    case 16:
    case 17: view->toggleImageKind(); break;
    case 3: case 5: case 8: case 11: case 15: break;
    default:
        std::cout << "scroll_c::linkCallScrollWindow ==> ERROR! menuIndex = " << menuIndex << std::endl;
        break;
    }
    return 1;
}

void protFuncHiLite(scroll_c*, int, int index) { highlighted = index; }

void protFunc(scroll_c* view)
{
    if (!view) {
        std::cout << "linkCallScrollWindow ==> imge is NULL !!" << std::endl;
        return;
    }
    linkCallScrollWindow(view, highlighted, -1);
}

void protFuncSubmenu(scroll_c* view, int subIndex)
{
    if (!view) {
        std::cout << "linkCallScrollWindow ==> imge is NULL !!" << std::endl;
        return;
    }
    linkCallScrollWindow(view, highlighted, subIndex);
}

int highlightedScrollMenuEntry() { return highlighted; }

void installScrollMenuHooks()
{
    ContextMenuOwnerHooks& hooks = scanWindowMenuHooks();
    if (hooks.highlight)
        return;
    hooks.highlight = [](QWidget* owner, QAction*, int fullIndex) {
        protFuncHiLite(dynamic_cast<scroll_c*>(owner), 0, fullIndex);
    };
    hooks.choice = [](QWidget* owner) { protFunc(dynamic_cast<scroll_c*>(owner)); };
    hooks.subChoice = [](QWidget* owner, int fullIndex) { protFuncSubmenu(dynamic_cast<scroll_c*>(owner), fullIndex); };
}
