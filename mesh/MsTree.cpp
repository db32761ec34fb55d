#include "MsTree.h"

#include "MeshTrace.h"
#include "PointNeighbours.h"

#include <algorithm>
#include <cstdio>

namespace {

// std::push_heap keeps the largest on top: "later" is "larger".
struct Later
{
    template <typename C>
    bool operator()(const C& a, const C& b) const
    {
        return a.weight != b.weight ? a.weight > b.weight : a.order > b.order;
    }
};

double dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

void MsTree::reset()
{
    queue_.clear();
    entered_ = 0;
    offered_ = edges_ = visited_ = flipped_ = 0;
}

void MsTree::offerNeighbours(MeshPoint* point)
{
    for (int i = 0; i < point->neighbourCount; ++i) {
        MeshPoint* b = point->neighbour(i);
        if (!b->hasPlane || b->oriented)
            continue;
        ++offered_;
        queue_.push_back({point->weights ? point->weights[i] : 0.0, entered_++, point, b});
        std::push_heap(queue_.begin(), queue_.end(), Later());
    }
}

void MsTree::build(MeshPoint* root)
{
    reset();
    offerNeighbours(root);
    while (!queue_.empty()) {
        std::pop_heap(queue_.begin(), queue_.end(), Later());
        const Connection c = queue_.back();
        queue_.pop_back();
        if (c.to->oriented)
            continue;
        c.to->oriented = 1;
        c.to->nextSibling = nullptr;
        if (c.from->lastChild)
            c.from->lastChild->nextSibling = c.to;
        else
            c.from->firstChild = c.to;
        c.from->lastChild = c.to;
        ++edges_;
        offerNeighbours(c.to);
    }
}

void MsTree::orient(MeshPoint* node)
{
    // Depth first with a stack of our own: a tree over a long scan line can
    // be as deep as the cloud is large.
    auto enter = [this](MeshPoint* p) {
        if (!p->hasPlane) {
            std::printf("Error \n");
            std::fflush(stdout);
        }
        ++visited_;
        walk_.push_back(p);
    };
    walk_.clear();
    enter(node);
    while (!walk_.empty()) {
        MeshPoint* parent = walk_.back();
        MeshPoint* child = parent->firstChild;
        if (!child) {
            parent->lastChild = nullptr;
            walk_.pop_back();
            continue;
        }
        // The child leaves the list before its own subtree is walked, as the
        // list is consumed child by child.
        parent->firstChild = child->nextSibling;
        child->nextSibling = nullptr;
        if (child->entry)
            child->entry->reached = 1;
        if (dot(parent->plane.normal, child->plane.normal) < 0.0) {
            child->plane.flip();
            ++flipped_;
        }
        enter(child);
    }
}

void MsTree::report() const
{
    meshTrace("  MsTree: Contains %d connections\n\n", edges_);
    meshTrace("  OrientPlanes: Nodes Visited: %d, Nodes Flipped: %d\n", visited_, flipped_);
}
