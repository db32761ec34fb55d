/*
 * Reaches each list through the row's own treeWidget(), which is null for a row in no tree, so
 * both pointers are tested before use.
 */
#include "EntityListRows.h"

#include "EntityListViewItem.h"

#include <QTreeWidget>

void makeItemCurrent(EntityListViewItem* item)
{
    if (item && item->treeWidget())
        item->treeWidget()->setCurrentItem(item);
}

void scrollListToItem(EntityListViewItem* item)
{
    if (item && item->treeWidget())
        item->treeWidget()->scrollToItem(item);
}

void repaintItemList(EntityListViewItem* item)
{
    if (item && item->treeWidget())
        item->treeWidget()->viewport()->update();
}
