#pragma once
// A named node of a graph with a list of children and a list of parents, the
// base of the model tree's nodes. Neither list owns the nodes in it. Every
// operation of the model tree keeps at most one parent: the first.

#include "core/List.h"

class VkNode : public MyNode<VkNode> {
public:
    static constexpr int success = 1;
    static constexpr int failure = 0;

    // Copies both texts (when given); with a parent, links the node under it.
    VkNode(const char* label, VkNode* parent, const char* text);
    VkNode(const VkNode&) = delete;
    VkNode& operator=(const VkNode&) = delete;

    // ---- virtual operations, in their fixed order ----------------------------
    // Unlinks the node from its parents and children (children are not deleted).
    ~VkNode() override;
    // Reserved; does nothing in every node class.
    virtual void reservedOperation();
    // Appends the node to the parent's children and the parent to the node's
    // parents (an earlier parent stays); 0 for a null parent, else 1.
    virtual int link(VkNode* parent);

    // Removes both links; 0 for a null parent or when either list refuses.
    int unlink(VkNode* parent);

    // The i-th parent or child (from 0), null past the end.
    VkNode* getParent(int i) const;
    int getParentCount() const { return parents.count; }
    VkNode* getChild(int i) const;
    int getChildCount() const { return children.count; }
    // True when this node is node or lies below it.
    bool isInSubtreeOf(const VkNode* node) const;

    List<VkNode>& getChildList() { return children; }
    const List<VkNode>& getChildList() const { return children; }

    const char* getLabel() const { return label; }
    const char* getText() const { return text; }

protected:
    List<VkNode> children;
    List<VkNode> parents;
    char* label = nullptr;
    char* text = nullptr;
};
