#include "VkNode.h"

#include <cstring>

namespace {
char* copyText(const char* s)
{
    if (s == nullptr) return nullptr;
    const std::size_t n = std::strlen(s);
    char* copy = new char[n + 1];
    std::memcpy(copy, s, n + 1);
    return copy;
}

VkNode* elementAt(const List<VkNode>& list, int i)
{
    if (i < 0 || i >= list.count) return nullptr;
    Node<VkNode>* n = list.head;
    for (int k = 0; k < i && n != nullptr; ++k) n = n->next;
    return n != nullptr ? n->element : nullptr;
}
}  // namespace

VkNode::VkNode(const char* labelText, VkNode* parent, const char* otherText)
    : label(copyText(labelText)), text(copyText(otherText))
{
    if (parent != nullptr) {
        parents.addTail(parent);
        parent->children.addTail(this);
    }
}

VkNode::~VkNode()
{
    delete[] label;
    delete[] text;
    label = text = nullptr;
    // Children lose this parent; parents lose this child. Take the heads
    // again each time: removing an entry changes the list walked.
    while (children.head != nullptr) {
        VkNode* child = children.head->element;
        child->parents.removeElement(this);
        children.deleteNode(children.head);
    }
    while (parents.head != nullptr) {
        VkNode* parent = parents.head->element;
        parent->children.removeElement(this);
        parents.deleteNode(parents.head);
    }
}

void VkNode::reservedOperation() {}

int VkNode::link(VkNode* parent)
{
    if (parent == nullptr) return failure;
    parent->children.addTail(this);
    parents.addTail(parent);
    return success;
}

int VkNode::unlink(VkNode* parent)
{
    if (parent == nullptr) return failure;
    auto refused = [](int status) {
        return status == LIST_INVALID_NODE || status == LIST_NODE_NOT_OF_PARENT || status == LIST_ALREADY_EMPTY;
    };
    const int a = parent->children.removeElement(this);
    const int b = parents.removeElement(parent);
    return refused(a) || refused(b) ? failure : success;
}

VkNode* VkNode::getParent(int i) const { return elementAt(parents, i); }

VkNode* VkNode::getChild(int i) const { return elementAt(children, i); }

bool VkNode::isInSubtreeOf(const VkNode* node) const
{
    if (node == nullptr) return false;
    if (node == this) return true;
    Node<VkNode>* n = node->children.head;
    for (int i = 0; i < node->children.count && n != nullptr; ++i, n = n->next)
        if (isInSubtreeOf(n->element)) return true;
    return false;
}
