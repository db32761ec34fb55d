#pragma once
// Right-click menus of the running program as a user meets them: the menu
// a right click opens on a browser row or in a view, its visible entries,
// and the choice of one of them by the keyboard.

#include "RunningProgram.h"

#include <modeller/shell/EntityListViewItem.h>
#include <modeller/shell/GenericListView.h>

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace running {

// The row made visible, and where to click on it.
inline QPoint pointOnRow(GenericListView* list, EntityListViewItem* row)
{
    for (QTreeWidgetItem* up = row->parent(); up; up = up->parent())
        up->setExpanded(true);
    list->scrollToItem(row);
    QCoreApplication::processEvents();
    return list->visualItemRect(row).center();
}

// The visible entries of the open pop-up menu; with `choose`, that entry is
// then chosen when it is enabled (the menu is closed otherwise). `enabled`
// collects the entries that can be chosen.
inline std::vector<std::string> entriesOfOpenMenu(const std::string& choose, std::vector<std::string>* enabled = nullptr)
{
    std::vector<std::string> entries;
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr)
        return entries;
    QAction* chosen = nullptr;
    for (QAction* entry : menu->actions())
        if (entry->isVisible() && !entry->isSeparator()) {
            entries.push_back(entry->text().toStdString());
            if (entry->isEnabled() && enabled != nullptr)
                enabled->push_back(entries.back());
            if (entry->isEnabled() && entry->text().toStdString() == choose)
                chosen = entry;
        }
    if (chosen != nullptr) {
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
    } else {
        menu->close();
    }
    QCoreApplication::processEvents();
    return entries;
}

// A right click on the row: the visible entries of the menu that opens;
// with `choose`, that entry is then chosen.
inline std::vector<std::string> menuOfRow(GenericListView* list, EntityListViewItem* row, const std::string& choose,
                                          std::vector<std::string>* enabled = nullptr)
{
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, pointOnRow(list, row));
    QCoreApplication::processEvents();
    return entriesOfOpenMenu(choose, enabled);
}

// The same for the components browser's row of an entity.
inline std::vector<std::string> rowMenu(PyxInterface* window, const void* entity, const std::string& choose = {},
                                        std::vector<std::string>* enabled = nullptr)
{
    GenericListView* list = nullptr;
    EntityListViewItem* row = browserRowOf(window, entity, list);
    return row != nullptr ? menuOfRow(list, row, choose, enabled) : std::vector<std::string>{"(no row)"};
}

// A right click in a view at a point: the visible entries of its menu.
inline std::vector<std::string> menuOfView(QWidget* view, QPoint at, const std::string& choose,
                                           std::vector<std::string>* enabled = nullptr)
{
    QTest::mouseClick(view, Qt::RightButton, {}, at);
    QCoreApplication::processEvents();
    return entriesOfOpenMenu(choose, enabled);
}

inline bool holds(const std::vector<std::string>& entries, const std::string& text)
{
    return std::find(entries.begin(), entries.end(), text) != entries.end();
}

inline std::string joined(const std::vector<std::string>& entries)
{
    std::string all;
    for (const std::string& e : entries)
        all += e + " | ";
    return all;
}

}  // namespace running
