// The order of the object lists and member lists through undo and redo: the
// kernel brings entities back and moves them between holders, but a list's
// order lives only in the tree, so each named state keeps its own.

#include "ThreeDrawClass.h"

#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/solids/GroupNode.h"

#include "kernel/History.h"
#include "kernel/Topology.h"

#include <QTreeWidgetItem>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

// An entity's kernel entity without asking an object that has no body (it
// would complain): such entities take no part in the order.
const ENTITY* kernelOf(ThreeDEntity* e)
{
    if (e->getEntityKind() == EkOBJECT && e->getBody() == nullptr)
        return nullptr;
    return e->getAcisEntity();
}

// The kinds of list kept.
enum { GroupMembers, NodeObjects, NodeChildren };

struct Holder {
    const ENTITY* key;
    int kind;
    List<ThreeDEntity>* list;  // null for a node's child nodes
    ThreeDEntity* owner;       // the group whose members the list holds; null for a node's lists
    RotVkNode* node;           // the node whose child nodes are kept; null for the others
};

void collectGroupHolders(ThreeDEntity* e, std::vector<Holder>& out)
{
    List<ThreeDEntity>& members = e->getChildren();
    if (members.count == 0)
        return;
    if (const ENTITY* k = kernelOf(e))
        out.push_back({k, GroupMembers, &members, e, nullptr});
    for (ThreeDEntity* member : listElements(members))
        collectGroupHolders(member, out);
}

std::vector<RotVkNode*> childNodes(RotVkNode* node)
{
    std::vector<RotVkNode*> out;
    const List<VkNode>& children = node->getChildList();
    out.reserve(static_cast<std::size_t>(children.count));
    Node<VkNode>* n = children.head;
    for (int i = 0; i < children.count && n != nullptr; ++i, n = n->next)
        out.push_back(static_cast<RotVkNode*>(n->element));
    return out;
}

// Every list of the window's tree that order is kept for: the world view's
// and each node with a kernel node (its objects and its child nodes), and
// every member list of an entity with a kernel entity.
void collectHolders(RotVkNode* node, bool world, std::vector<Holder>& out)
{
    if (node == nullptr)
        return;
    if (world || node->getAcisNode() != nullptr) {
        const ENTITY* key = world ? nullptr : static_cast<const ENTITY*>(node->getAcisNode());
        out.push_back({key, NodeObjects, &node->getObjectList(), nullptr, nullptr});
        out.push_back({key, NodeChildren, nullptr, nullptr, node});
    }
    for (ThreeDEntity* e : listElements(node->getObjectList()))
        collectGroupHolders(e, out);
    for (RotVkNode* child : childNodes(node))
        collectHolders(child, false, out);
}

using HolderKey = std::pair<const ENTITY*, int>;

struct HolderKeyHash {
    std::size_t operator()(const HolderKey& k) const
    {
        return std::hash<const ENTITY*>()(k.first) ^ (std::size_t(k.second) * 0x9e3779b9u);
    }
};

// The child nodes in the order of the record; their rows follow, in the
// places the rows of these nodes took among the parent row's rows.
void reorderChildNodes(RotVkNode* parent, const std::vector<const ENTITY*>& order)
{
    std::unordered_map<const ENTITY*, std::size_t> place;
    for (std::size_t i = 0; i < order.size(); ++i)
        place.emplace(order[i], i);
    const std::vector<RotVkNode*> now = childNodes(parent);
    std::vector<RotVkNode*> wanted = now;
    const std::size_t unknown = order.size();
    std::stable_sort(wanted.begin(), wanted.end(), [&](RotVkNode* a, RotVkNode* b) {
        auto pa = a->getAcisNode() ? place.find(a->getAcisNode()) : place.end();
        auto pb = b->getAcisNode() ? place.find(b->getAcisNode()) : place.end();
        return (pa == place.end() ? unknown : pa->second) < (pb == place.end() ? unknown : pb->second);
    });
    if (wanted == now)
        return;
    List<VkNode>& children = parent->getChildList();
    for (RotVkNode* child : wanted)
        children.removeElement(child);
    for (RotVkNode* child : wanted)
        children.addTail(child);

    QTreeWidgetItem* row = parent->getBrowserItem();
    if (row == nullptr)
        return;
    std::vector<int> places;
    std::vector<std::pair<QTreeWidgetItem*, bool>> rows;
    for (RotVkNode* child : wanted) {
        QTreeWidgetItem* childRow = child->getBrowserItem();
        const int at = childRow != nullptr ? row->indexOfChild(childRow) : -1;
        if (at < 0)
            continue;
        places.push_back(at);
        rows.emplace_back(childRow, childRow->isExpanded());
    }
    std::sort(places.begin(), places.end());
    for (auto it = places.rbegin(); it != places.rend(); ++it)
        row->takeChild(*it);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        row->insertChild(places[i], rows[i].first);
        rows[i].first->setExpanded(rows[i].second);
    }
}

}  // namespace

bool threeDrawClass_c::lastListOrderHolds(const DELTA_STATE* state) const
{
    if (lastListOrderState == nullptr || List<ThreeDEntity>::changes() != lastObjectListChanges
        || List<VkNode>::changes() != lastNodeListChanges)
        return false;
    // A list names its members by body, group node or kernel node: one made
    // or deleted since (a body replaced) may stand in a list unchanged
    // otherwise. Transforms, attributes and geometry, which come and go with
    // most edits, name no member.
    for (const DELTA_STATE* ds = state; ds != lastListOrderState; ds = ds->prev()) {
        if (ds == nullptr || (ds != state && ds->name() != nullptr))
            return false;
        for (BULLETIN_BOARD* board = ds->bb(); board != nullptr; board = board->next())
            for (BULLETIN* b = board->start_b(); b != nullptr; b = b->next()) {
                if (b->type() == CHANGE_BULLETIN)
                    continue;
                if (b->type() != CREATE_BULLETIN && b->type() != DELETE_BULLETIN)
                    return false;
                const ENTITY* e = b->type() == CREATE_BULLETIN ? b->new_entity_ptr() : b->old_entity_ptr();
                if (e == nullptr || is_BODY(e) || isGroupNode(e) || isAcisNode(e))
                    return false;
            }
    }
    return true;
}

void threeDrawClass_c::recordListOrder(const DELTA_STATE* state)
{
    if (state == nullptr || history == nullptr)
        return;
    // Most operations change no list: their state takes the last record as
    // it stands, without a walk over the whole tree.
    if (lastListOrderHolds(state)) {
        if (state != lastListOrderState)
            listOrders[state] = lastListOrder;
        lastListOrderState = state;
    } else {
        std::unordered_map<HolderKey, const ListOrder*, HolderKeyHash> previous;
        for (const ListOrder& o : lastListOrder)
            previous.emplace(HolderKey(o.holder, o.kind), &o);
        std::vector<Holder> holders;
        collectHolders(worldView, true, holders);
        std::vector<ListOrder> orders;
        for (const Holder& h : holders) {
            std::vector<const ENTITY*> members;
            if (h.list != nullptr) {
                if (h.list->count < 2)
                    continue;
                members.reserve(static_cast<std::size_t>(h.list->count));
                for (ThreeDEntity* e : listElements(*h.list))
                    if (const ENTITY* k = kernelOf(e))
                        members.push_back(k);
            } else {
                if (h.node->getChildCount() < 2)
                    continue;
                for (RotVkNode* child : childNodes(h.node))
                    if (const ENTITY* k = child->getAcisNode())
                        members.push_back(k);
            }
            ListOrder order{h.key, h.kind, nullptr};
            auto it = previous.find(HolderKey(h.key, h.kind));
            if (it != previous.end() && *it->second->members == members)
                order.members = it->second->members;
            else
                order.members = std::make_shared<const std::vector<const ENTITY*>>(std::move(members));
            orders.push_back(std::move(order));
        }
        lastListOrder = orders;
        listOrders[state] = std::move(orders);
        lastListOrderState = state;
        lastObjectListChanges = List<ThreeDEntity>::changes();
        lastNodeListChanges = List<VkNode>::changes();
    }
    // States the stream no longer holds take their records with them; the
    // walk over the stream is made each time the records have doubled, so
    // that it costs each note a constant share.
    if (listOrders.size() < 2 * listOrdersAfterPrune + 16)
        return;
    std::unordered_set<const DELTA_STATE*> kept;
    for (const DELTA_STATE* ds = history->get_newest_ds(); ds != nullptr; ds = ds->prev())
        kept.insert(ds);
    for (auto it = listOrders.begin(); it != listOrders.end();)
        it = kept.count(it->first) ? std::next(it) : listOrders.erase(it);
    listOrdersAfterPrune = listOrders.size();
}

void threeDrawClass_c::restoreListOrder(const DELTA_STATE* state)
{
    auto found = listOrders.find(state);
    if (found == listOrders.end() || worldView == nullptr)
        return;
    std::vector<Holder> holders;
    collectHolders(worldView, true, holders);
    std::unordered_map<HolderKey, const Holder*, HolderKeyHash> live;
    for (const Holder& h : holders)
        live.emplace(HolderKey(h.key, h.kind), &h);
    for (const ListOrder& order : found->second) {
        auto it = live.find(HolderKey(order.holder, order.kind));
        if (it == live.end())
            continue;
        if (it->second->list == nullptr) {
            reorderChildNodes(it->second->node, *order.members);
            continue;
        }
        List<ThreeDEntity>& list = *it->second->list;
        std::unordered_map<const ENTITY*, std::size_t> place;
        for (std::size_t i = 0; i < order.members->size(); ++i)
            place.emplace((*order.members)[i], i);
        const std::vector<ThreeDEntity*> now = listElements(list);
        std::vector<ThreeDEntity*> wanted = now;
        // Entities the state does not know (none, normally) keep their turn after the known ones.
        const std::size_t unknown = order.members->size();
        std::stable_sort(wanted.begin(), wanted.end(), [&](ThreeDEntity* a, ThreeDEntity* b) {
            const ENTITY* ka = kernelOf(a);
            const ENTITY* kb = kernelOf(b);
            auto pa = ka ? place.find(ka) : place.end();
            auto pb = kb ? place.find(kb) : place.end();
            return (pa == place.end() ? unknown : pa->second) < (pb == place.end() ? unknown : pb->second);
        });
        if (wanted == now)
            continue;
        // The tree items follow the new order: they are made again after the list is.
        for (ThreeDEntity* e : wanted) {
            e->deleteTreeItem();
            list.removeElement(e);
        }
        for (ThreeDEntity* e : wanted)
            list.addTail(e);
        for (ThreeDEntity* e : wanted)
            RotVkNode::sumOverObjectTree(
                e, [](ThreeDEntity* o, void*) { return o->createTreeItem(o->getHostNode()); }, nullptr);
    }
}
