#pragma once
// One entry of a data-driven pop-up menu: the menu tables of lists and views
// are std::lists of these, from which the context menus build their items.

#include <list>
#include <string>

class QIcon;

struct PopFunction;
using PopFunctionList = std::list<PopFunction>;

struct PopFunction {
    // An empty text stands for a separator line.
    explicit PopFunction(const std::string& text, QIcon* icon = nullptr, PopFunctionList* submenu = nullptr);
    PopFunction(const PopFunction& other);
    PopFunction& operator=(const PopFunction& other);
    ~PopFunction();

    PopFunctionList* submenu = nullptr;  // opens as a sub-menu; not owned
    std::string text;                    // "&" marks the shortcut letter
    QIcon* icon = nullptr;               // not owned
    bool separator = false;
};
