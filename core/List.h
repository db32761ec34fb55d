#pragma once

// Intrusive doubly linked lists. An element type T derives from MyNode<T>
// and may sit in any number of List<T> at once; it remembers each membership
// (a Root record) so that deleting the element unlinks it from every list.
// Lists hold pointers and own only their nodes, never their elements, except
// that freeNodes(1) deletes the elements as well.
//
// Trace: with `verbose` == 1 every change prints its status text on standard
// output. Index misuse is reported on standard error in every mode.
//
// Visiting a list: take `head`, then `count` times use `node->element` and
// step with `node->nextNode()` (which wraps from tail to head).

#include "ListStatus.h"

#include <atomic>
#include <cstdint>
#include <iostream>
#include <new>
#include <sstream>
#include <string>

template <class T> class List;
template <class T> class Node;
template <class T> class MyNode;

// One membership of an element: the list that holds it and the node there.
template <class T> struct Root {
    List<T>* list = nullptr;
    Node<T>* node = nullptr;
    Root* next = nullptr;
};

template <class T> class List {
public:
    int verbose = 0;
    Node<T>* head = nullptr;
    Node<T>* tail = nullptr;
    int count = 0;

    List() = default;
    // Shares the source's elements (each gains one membership); no deep copy.
    List(const List& other);
    List& operator=(const List& other);
    ~List()
    {
        removeAll();
        if (Observer watcher = observer()) watcher(this, ListEnds, nullptr);
    }

    Node<T>* addHead(T* element);
    Node<T>* addTail(T* element);
    Node<T>* insertBefore(Node<T>* position, T* element);
    int deleteNode(Node<T>* node);
    int deleteTail() { return deleteNode(tail); }
    int removeElement(T* element);
    Node<T>* findNode(T* element);
    Node<T>* nodeAt(int position);
    int getNodeNumber(const Node<T>* node) const;
    int length() const { return count; }
    bool isEmpty() const { return count == 0; }
    Node<T>* moveNode(Node<T>* node, int offset);
    int freeNodes(int deleteElements);
    int removeAll() { return freeNodes(0); }
    int print();
    void printItem(int position);

    // How many times any list of this element type gained or lost a node;
    // lets a caller that keeps an order of lists know that none changed.
    static std::uint64_t changes() { return changeCount.load(std::memory_order_relaxed); }

    // One watcher of every change of every list of this element type (null:
    // none), for a caller that keeps an order of some lists up to date
    // without reading them again: an element added at the tail, added
    // elsewhere, removed (the element may be ending), or the list ending.
    enum ListEvent {
        AddedAtTail,
        AddedElsewhere,
        Removed,
        ListEnds
    };
    using Observer = void (*)(const List* list, ListEvent event, const T* element);
    // Atomic: lists of the same element type may change on worker threads
    // while the owning thread installs or removes the watcher.
    static std::atomic<Observer>& observer()
    {
        static std::atomic<Observer> watcher{nullptr};
        return watcher;
    }

    bool tracing() const { return verbose == 1; }
    void trace(int code) const
    {
        if (verbose == 1) std::cout << listStatusMessage(code) << std::endl;
    }

private:
    void appendAll(const List& other);
    Node<T>* makeNode(T* element);
    static inline std::atomic<std::uint64_t> changeCount{0};
};

template <class T> class Node {
public:
    T* element = nullptr;
    List<T>* list = nullptr;
    Node* next = nullptr;
    Node* prev = nullptr;

    Node() = default;
    Node(List<T>* owner, T* item);
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    virtual ~Node();

    Node* nextNode() const;

private:
    // The element's MyNode part, taken while the element is whole: the node
    // may outlive the derived part of its element (during ~MyNode).
    MyNode<T>* membership = nullptr;
};

template <class T> class MyNode {
public:
    Root<T>* roots = nullptr;

    MyNode() = default;
    // A copy of an element is in no list.
    MyNode(const MyNode&) : roots(nullptr) {}
    MyNode& operator=(const MyNode&) { return *this; }
    virtual ~MyNode();

    virtual void print() {}

    void addRoot(List<T>* list, Node<T>* node);
    Node<T>* getRoot(List<T>* list) const;
    int deleteRoot(List<T>* list, Node<T>* node);
};

// ---------------------------------------------------------------- Node

template <class T>
Node<T>::Node(List<T>* owner, T* item) : element(item), list(owner)
{
    if (element != nullptr) {
        membership = static_cast<MyNode<T>*>(element);
        if (list != nullptr) membership->addRoot(list, this);
    }
}

template <class T> Node<T>::~Node()
{
    if (element != nullptr && membership != nullptr) membership->deleteRoot(list, this);
}

template <class T> Node<T>* Node<T>::nextNode() const
{
    if (list == nullptr || list->count == 0) {
        std::cerr << "List contains => " << 0 << " nodes\n"
                  << std::endl;
        return nullptr;
    }
    return next != nullptr ? next : list->head;
}

// ---------------------------------------------------------------- MyNode

template <class T> void MyNode<T>::addRoot(List<T>* list, Node<T>* node)
{
    Root<T>* root = new Root<T>;
    root->list = list;
    root->node = node;
    root->next = roots;
    roots = root;
}

template <class T> Node<T>* MyNode<T>::getRoot(List<T>* list) const
{
    for (Root<T>* r = roots; r != nullptr; r = r->next)
        if (r->list == list) return r->node;
    if (list != nullptr) list->trace(ROOT_NOT_IN_LIST);
    return nullptr;
}

template <class T> int MyNode<T>::deleteRoot(List<T>* list, Node<T>* node)
{
    auto report = [list](int code) {
        if (list != nullptr) list->trace(code);
        return code;
    };
    if (roots == nullptr) return report(ROOT_LIST_EMPTY);
    if (node == nullptr) return report(ROOT_NULL_NODE);
    if (roots->list == list && roots->node == node) {
        Root<T>* front = roots;
        roots = front->next;
        delete front;
        return report(ROOT_HEAD_REMOVED);
    }
    for (Root<T>* r = roots; r->next != nullptr; r = r->next) {
        Root<T>* candidate = r->next;
        if (candidate->list == list && candidate->node == node) {
            r->next = candidate->next;
            delete candidate;
            return report(ROOT_REMOVED);
        }
    }
    return report(ROOT_NOT_MEMBER);
}

template <class T> MyNode<T>::~MyNode()
{
    while (roots != nullptr) {
        Root<T>* front = roots;
        Root<T>* following = front->next;
        // Deleting the node frees `front` through deleteRoot.
        if (front->list != nullptr) front->list->deleteNode(front->node);
        if (roots == front) {
            // The list refused the node (it was not linked there): drop the
            // record ourselves so the loop always ends.
            roots = following;
            delete front;
        } else {
            roots = following;
        }
    }
}

// ---------------------------------------------------------------- List

template <class T> void List<T>::appendAll(const List& other)
{
    Node<T>* node = other.head;
    for (int i = 0; i < other.count && node != nullptr; ++i, node = node->next)
        addTail(node->element);
}

template <class T> List<T>::List(const List& other)
{
    appendAll(other);
    verbose = 0;
}

template <class T> List<T>& List<T>::operator=(const List& other)
{
    if (this != &other) {
        removeAll();
        // Copy first: other may share elements with this list.
        List copy(other);
        appendAll(copy);
        verbose = 0;
    }
    return *this;
}

template <class T> Node<T>* List<T>::makeNode(T* element)
{
    changeCount.fetch_add(1, std::memory_order_relaxed);
    return new (std::nothrow) Node<T>(this, element);
}

template <class T> Node<T>* List<T>::addHead(T* element)
{
    Node<T>* node = makeNode(element);
    if (node == nullptr) return nullptr;
    node->prev = nullptr;
    node->next = head;
    if (head != nullptr)
        head->prev = node;
    else
        tail = node;
    head = node;
    ++count;
    trace(LIST_ADD_HEAD);
    if (Observer watcher = observer()) watcher(this, AddedElsewhere, element);
    return node;
}

template <class T> Node<T>* List<T>::addTail(T* element)
{
    Node<T>* node = makeNode(element);
    if (node == nullptr) return nullptr;
    node->next = nullptr;
    node->prev = tail;
    if (tail != nullptr)
        tail->next = node;
    else
        head = node;
    tail = node;
    ++count;
    trace(LIST_ADD_TAIL);
    if (Observer watcher = observer()) watcher(this, AddedAtTail, element);
    return node;
}

template <class T> Node<T>* List<T>::insertBefore(Node<T>* position, T* element)
{
    // Only a node of this list is a valid position.
    if (position == nullptr || position->list != this || count == 0) return nullptr;
    Node<T>* node = makeNode(element);
    if (node == nullptr) return nullptr;
    if (position == head) {
        node->prev = nullptr;
        node->next = head;
        head->prev = node;
        head = node;
    } else {
        node->prev = position->prev;
        node->next = position;
        position->prev->next = node;
        position->prev = node;
    }
    ++count;
    trace(LIST_INSERTED);
    if (Observer watcher = observer()) watcher(this, AddedElsewhere, element);
    return node;
}

template <class T> int List<T>::deleteNode(Node<T>* node)
{
    if (node == nullptr) {
        trace(LIST_INVALID_NODE);
        return LIST_INVALID_NODE;
    }
    if (node->list != this) {
        trace(LIST_NODE_NOT_OF_PARENT);
        return LIST_NODE_NOT_OF_PARENT;
    }
    if (count == 0) {
        trace(LIST_ALREADY_EMPTY);
        return LIST_ALREADY_EMPTY;
    }
    changeCount.fetch_add(1, std::memory_order_relaxed);
    if (Observer watcher = observer()) watcher(this, Removed, node->element);
    if (count == 1) {
        delete node;
        trace(LIST_LAST_NODE_REMOVED);
        head = nullptr;
        tail = nullptr;
        count = 0;
        return LIST_NODE_REMOVED;
    }
    if (node == head) {
        head = node->next;
        head->prev = nullptr;
    } else if (node == tail) {
        tail = node->prev;
        tail->next = nullptr;
    } else {
        node->prev->next = node->next;
        node->next->prev = node->prev;
    }
    delete node;
    trace(LIST_NODE_REMOVED);
    --count;
    return LIST_NODE_REMOVED;
}

template <class T> int List<T>::removeElement(T* element)
{
    if (tracing()) std::cout << "deleting " << static_cast<const void*>(element);
    return deleteNode(findNode(element));
}

template <class T> Node<T>* List<T>::findNode(T* element)
{
    if (element == nullptr) return nullptr;
    return static_cast<MyNode<T>*>(element)->getRoot(this);
}

template <class T> Node<T>* List<T>::nodeAt(int position)
{
    if (position > count) {
        std::cerr << "List contains => " << count << " nodes\n"
                  << std::endl;
        return nullptr;
    }
    if (position < 1) {
        std::cerr << "Node numbering starts at 1\n"
                  << std::endl;
        return nullptr;
    }
    Node<T>* node = head;
    for (int i = 1; i < position; ++i) node = node->next;
    return node;
}

template <class T> int List<T>::getNodeNumber(const Node<T>* node) const
{
    int number = 1;
    for (const Node<T>* n = head; n != nullptr; n = n->next, ++number)
        if (n == node) return number;
    return 0;
}

template <class T> Node<T>* List<T>::moveNode(Node<T>* node, int offset)
{
    if (node == nullptr) return nullptr;
    int target = getNodeNumber(node) + offset;
    if (target < 1) target = 1;
    if (target > count) target = count;
    T* element = node->element;
    deleteNode(node);
    if (target > count) return addTail(element);
    return insertBefore(nodeAt(target), element);
}

template <class T> int List<T>::freeNodes(int deleteElements)
{
    if (tracing()) print();
    // Always take the current head: deleting an element unlinks every node
    // of it, which may include nodes further down this very list.
    while (head != nullptr && count > 0) {
        Node<T>* node = head;
        T* element = node->element;
        if (deleteElements && element != nullptr) {
            std::string address;
            if (tracing()) {
                std::ostringstream text;
                text << static_cast<const void*>(element);
                address = text.str();
                std::cout << "freeing: " << address;
            }
            delete element;
            if (tracing()) std::cout << "freed: " << address;
            if (head == node) deleteNode(node);  // not recorded as a member
        } else {
            deleteNode(node);
        }
    }
    head = nullptr;
    tail = nullptr;
    count = 0;
    return 0;
}

template <class T> int List<T>::print()
{
    std::cout << "\nContents of list are as follows: " << std::endl;
    std::cout << "length: " << count << std::endl;
    Node<T>* node = head;
    for (int i = 1; i <= count && node != nullptr; ++i, node = node->next) {
        std::cout << "Item " << i << "  " << std::flush;
        if (node->element != nullptr) node->element->print();
        if (verbose == 1)
            std::cout << "Parent => " << static_cast<const void*>(node->list)
                      << "  Address => " << static_cast<const void*>(node) << "  "
                      << static_cast<const void*>(node->next) << "  "
                      << static_cast<const void*>(node->prev) << std::endl;
    }
    return 0;
}

template <class T> void List<T>::printItem(int position)
{
    if (position > count) {
        std::cerr << "List contains => " << count << " nodes\n"
                  << std::endl;
        return;
    }
    if (position < 1) {
        std::cerr << "Node numbering starts at 1\n"
                  << std::endl;
        return;
    }
    Node<T>* node = nodeAt(position);
    if (node != nullptr && node->element != nullptr) node->element->print();
}
