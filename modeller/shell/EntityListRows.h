#pragma once
// What the model's commands do to a row's list: the row made the list's
// current row, scrolled into view, or the list repainted. Nothing for a null
// row or a row in no list.

class EntityListViewItem;

void makeItemCurrent(EntityListViewItem* item);
void scrollListToItem(EntityListViewItem* item);
void repaintItemList(EntityListViewItem* item);
