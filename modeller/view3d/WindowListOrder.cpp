// The order of the object lists and member lists through undo and redo: the
// kernel brings entities back and moves them between holders, but a list's
// order lives only in the tree, so each named state keeps its own.

#include "ThreeDrawClass.h"

#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/solids/AcisNode.h"

#include "kernel/History.h"

#include <set>
#include <unordered_map>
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

struct Holder {
    const ENTITY* key;
    bool ofNode;
    List<ThreeDEntity>* list;
    ThreeDEntity* owner;  // the group whose members the list holds; null for a node's list
};

void collectGroupHolders(ThreeDEntity* e, std::vector<Holder>& out)
{
    List<ThreeDEntity>& members = e->getChildren();
    if (members.count == 0)
        return;
    if (const ENTITY* k = kernelOf(e))
        out.push_back({k, false, &members, e});
    for (ThreeDEntity* member : listElements(members))
        collectGroupHolders(member, out);
}

// Every list of the window's tree that order is kept for: the world view's
// and each node with a kernel node, and every member list of an entity with
// a kernel entity.
void collectHolders(RotVkNode* node, bool world, std::vector<Holder>& out)
{
    if (node == nullptr)
        return;
    if (world || node->getAcisNode() != nullptr)
        out.push_back({world ? nullptr : static_cast<const ENTITY*>(node->getAcisNode()), true, &node->getObjectList(),
                       nullptr});
    for (ThreeDEntity* e : listElements(node->getObjectList()))
        collectGroupHolders(e, out);
    for (int i = 0; i < node->getChildCount(); ++i)
        collectHolders(node->getChildNode(i), false, out);
}

using HolderKey = std::pair<const ENTITY*, bool>;

struct HolderKeyHash {
    std::size_t operator()(const HolderKey& k) const
    {
        return std::hash<const ENTITY*>()(k.first) ^ (k.second ? 0x9e3779b9u : 0u);
    }
};

}  // namespace

void threeDrawClass_c::recordListOrder(const DELTA_STATE* state)
{
    if (state == nullptr || history == nullptr)
        return;
    std::unordered_map<HolderKey, const ListOrder*, HolderKeyHash> previous;
    for (const ListOrder& o : lastListOrder)
        previous.emplace(HolderKey(o.holder, o.ofNode), &o);
    std::vector<Holder> holders;
    collectHolders(worldView, true, holders);
    std::vector<ListOrder> orders;
    for (const Holder& h : holders) {
        if (h.list->count < 2)
            continue;
        std::vector<const ENTITY*> members;
        members.reserve(static_cast<std::size_t>(h.list->count));
        for (ThreeDEntity* e : listElements(*h.list))
            if (const ENTITY* k = kernelOf(e))
                members.push_back(k);
        ListOrder order{h.key, h.ofNode, nullptr};
        auto it = previous.find(HolderKey(h.key, h.ofNode));
        if (it != previous.end() && *it->second->members == members)
            order.members = it->second->members;
        else
            order.members = std::make_shared<const std::vector<const ENTITY*>>(std::move(members));
        orders.push_back(std::move(order));
    }
    lastListOrder = orders;
    listOrders[state] = std::move(orders);
    // States the stream no longer holds take their records with them.
    std::set<const DELTA_STATE*> kept;
    for (const DELTA_STATE* ds = history->get_newest_ds(); ds != nullptr; ds = ds->prev())
        kept.insert(ds);
    for (auto it = listOrders.begin(); it != listOrders.end();)
        it = kept.count(it->first) ? std::next(it) : listOrders.erase(it);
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
        live.emplace(HolderKey(h.key, h.ofNode), &h);
    for (const ListOrder& order : found->second) {
        auto it = live.find(HolderKey(order.holder, order.ofNode));
        if (it == live.end())
            continue;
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
