/*
 * Copies the boxes of one list, in order, behind those that another list already holds.
 */
#include "PartialBox.h"

int copyPartialInfoList(const List<PartialInfo_c>& source, List<PartialInfo_c>& target)
{
    int copied = 0;
    Node<PartialInfo_c>* node = source.head;
    for (int i = 0; i < source.count && node; ++i, node = node->nextNode()) {
        target.addTail(new PartialInfo_c(*node->element));
        ++copied;
    }
    return copied;
}
