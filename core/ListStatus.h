#pragma once

// Status codes returned by the intrusive list operations, with the texts the
// list trace prints for them. The table is shared by every list instance.
struct ListStatus {
    int code;
    const char* message;
};

enum ListStatusCode : int {
    LIST_ADD_HEAD = 0,
    LIST_ADD_TAIL = 1,
    LIST_INVALID_NODE = 2,
    LIST_NODE_NOT_OF_PARENT = 3,
    LIST_ALREADY_EMPTY = 4,
    LIST_LAST_NODE_REMOVED = 5,
    LIST_NODE_REMOVED = 6,
    LIST_INSERTED = 7,
    LIST_UNUSED_8 = 8,
    LIST_UNUSED_9 = 9,
    ROOT_LIST_EMPTY = 10,
    ROOT_NULL_NODE = 11,
    ROOT_HEAD_REMOVED = 12,
    ROOT_REMOVED = 13,
    ROOT_NOT_MEMBER = 14,
    ROOT_NOT_IN_LIST = 15,
};

inline constexpr int listStatusCount = 16;

inline constexpr ListStatus listStatusTable[listStatusCount] = {
    {LIST_ADD_HEAD, "List::addHead Node added"},
    {LIST_ADD_TAIL, "List::addTail Node added"},
    {LIST_INVALID_NODE, "List::deleteNode Invalid Node pointer"},
    {LIST_NODE_NOT_OF_PARENT, "List::deleteNode Specified node is not of parent"},
    {LIST_ALREADY_EMPTY, "List::deleteNode Specified list is already empty"},
    {LIST_LAST_NODE_REMOVED, "List::deleteNode Last Node removed"},
    {LIST_NODE_REMOVED, "List::deleteNode Node removed"},
    {LIST_INSERTED, ""},
    {LIST_UNUSED_8, ""},
    {LIST_UNUSED_9, ""},
    {ROOT_LIST_EMPTY, "MyNode::deleteRoot Root list is empty"},
    {ROOT_NULL_NODE, "MyNode::deleteRoot Can't delete empty node"},
    {ROOT_HEAD_REMOVED, "MyNode::deleteRoot Head of root list removed"},
    {ROOT_REMOVED, "MyNode::deleteRoot Root removed"},
    {ROOT_NOT_MEMBER, "MyNode::deleteRoot Root not member of list"},
    {ROOT_NOT_IN_LIST, "MyNode::getRoot Current item is not a member of given list"},
};

// The message of a status code; the empty text for a code outside the table.
inline constexpr const char* listStatusMessage(int code)
{
    return (code >= 0 && code < listStatusCount) ? listStatusTable[code].message : "";
}
