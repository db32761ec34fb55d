// A node's table of kernel entities to the objects of its tree, kept in
// step with the tree's lists through their observer: a lookup by body does
// not walk a long list of objects.
//
// An object enters the table when the list change that brings it into the
// tree is seen, but it is asked for its kernel entity and its members only
// at the next lookup: it may be added to a list while it is still being
// made. A list event may come from an object that is ending; those are only
// compared, never asked.

#include "BodyIndex.h"

#include "RotVkNode.h"

#include "modeller/entities/ThreeDEntity.h"

#include "kernel/Topology.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------- watchers

constexpr std::size_t kMostWatchers = 4;
// Plain storage: lists that end while the program's statics go still call it.
std::array<ObjectListWatcher, kMostWatchers> g_watchers{};
std::size_t g_watcherCount = 0;
// Set when the table goes with the program's statics: objects that end
// later are looked up by walks.
bool g_indexEnded = false;

void tellWatchers(const List<ThreeDEntity>* list, List<ThreeDEntity>::ListEvent event, const ThreeDEntity* element)
{
    // A watcher may leave while it is told (its last table gone): the others
    // are told all the same.
    const std::array<ObjectListWatcher, kMostWatchers> told = g_watchers;
    const std::size_t count = g_watcherCount;
    for (std::size_t i = 0; i < count; ++i)
        told[i](list, event, element);
}

// ---------------------------------------------------------------- the table

struct TreeList {
    RotVkNode* node = nullptr;
    bool top = false;  // the node's object list
};

struct Indexed {
    RotVkNode* node = nullptr;
    const List<ThreeDEntity>* holder = nullptr;    // the tree list that holds it
    const ENTITY* key = nullptr;                   // what it answered for when last asked
    const List<ThreeDEntity>* children = nullptr;  // its member list, followed once it was asked
    bool pending = true;                           // not asked yet
};

struct NodeBodies {
    std::unordered_map<const ENTITY*, ThreeDEntity*> byKey;
    // Entities two objects of the tree answered for: the first in the
    // tree's order is the answer, which only a walk gives.
    std::unordered_set<const ENTITY*> ambiguous;
    std::vector<std::pair<ThreeDEntity*, const List<ThreeDEntity>*>> pending;
    std::size_t members = 0;
};

void listChanged(const List<ThreeDEntity>* list, List<ThreeDEntity>::ListEvent event, const ThreeDEntity* element);

struct BodyIndex {
    std::unordered_map<const List<ThreeDEntity>*, TreeList> lists;
    std::unordered_map<const ThreeDEntity*, Indexed> members;
    std::unordered_map<const RotVkNode*, NodeBodies> nodes;

    BodyIndex() = default;
    BodyIndex(const BodyIndex&) = delete;
    BodyIndex& operator=(const BodyIndex&) = delete;
    ~BodyIndex()
    {
        unwatchObjectLists(&listChanged);
        g_indexEnded = true;
    }

    const ENTITY* keyOf(ThreeDEntity* e) const
    {
        // An object without a body would complain when asked for it.
        if (e->getEntityKind() == EkOBJECT)
            return e->getBody();
        return e->getAcisEntity();
    }

    void name(NodeBodies& table, const ENTITY* key, ThreeDEntity* object)
    {
        if (key == nullptr)
            return;
        auto [at, fresh] = table.byKey.emplace(key, object);
        if (fresh || at->second == object)
            return;
        // One that no longer answers for it gives its place; two that do
        // are both in the tree.
        if (at->second->findByAcisEntity(key) == nullptr)
            at->second = object;
        else
            table.ambiguous.insert(key);
    }

    void unname(NodeBodies& table, const ENTITY* key, const ThreeDEntity* object)
    {
        if (key == nullptr)
            return;
        auto at = table.byKey.find(key);
        if (at != table.byKey.end() && at->second == object)
            table.byKey.erase(at);
    }

    // The element joined one of the node's lists: it is asked at the next lookup.
    void enter(RotVkNode* node, NodeBodies& table, const ThreeDEntity* element, const List<ThreeDEntity>* holder)
    {
        auto found = members.find(element);
        if (found != members.end())
            leave(found);  // it moves: the list it leaves tells too late
        Indexed& m = members[element];
        m.node = node;
        m.holder = holder;
        table.members += 1;
        table.pending.emplace_back(const_cast<ThreeDEntity*>(element), holder);
    }

    // The member and everything below it leave the table.
    void leave(std::unordered_map<const ThreeDEntity*, Indexed>::iterator at)
    {
        const ThreeDEntity* object = at->first;
        const Indexed m = at->second;
        members.erase(at);
        auto table = nodes.find(m.node);
        if (table == nodes.end())
            return;
        table->second.members -= 1;
        unname(table->second, m.key, object);
        if (m.children == nullptr)
            return;
        // A member list still followed belongs to a live object: one that
        // ends has ended its list first.
        auto list = lists.find(m.children);
        if (list == lists.end())
            return;
        lists.erase(list);
        const Node<ThreeDEntity>* n = m.children->head;
        for (int i = 0; i < m.children->count && n != nullptr; ++i, n = n->next) {
            auto child = members.find(n->element);
            if (child != members.end() && child->second.holder == m.children)
                leave(child);
        }
    }

    // Asks the object for its entity and takes in its members, as they stand.
    void ask(NodeBodies& table, ThreeDEntity* object)
    {
        auto at = members.find(object);
        if (at == members.end() || !at->second.pending)
            return;
        Indexed& m = at->second;
        m.pending = false;
        m.key = keyOf(object);
        name(table, m.key, object);
        List<ThreeDEntity>& children = object->getChildren();
        m.children = &children;
        lists[&children] = TreeList{m.node, false};
        RotVkNode* node = m.node;
        // The members wait in the queue: a deep tree is no deep recursion.
        Node<ThreeDEntity>* n = children.head;
        for (int i = 0; i < children.count && n != nullptr; ++i, n = n->next)
            enter(node, table, n->element, &children);
    }

    void settle(NodeBodies& table)
    {
        while (!table.pending.empty()) {
            const auto [object, holder] = table.pending.back();
            table.pending.pop_back();
            auto at = members.find(object);
            if (at != members.end() && at->second.pending && at->second.holder == holder)
                ask(table, object);
        }
    }

    // The node's object list ends (the node ends): its objects have left
    // it already, normally, and only that list is still followed.
    void drop(const RotVkNode* node, const List<ThreeDEntity>* objects)
    {
        auto table = nodes.find(node);
        if (table == nodes.end())
            return;
        if (table->second.members != 0) {
            for (auto it = members.begin(); it != members.end();)
                it = it->second.node == node ? members.erase(it) : std::next(it);
            for (auto it = lists.begin(); it != lists.end();)
                it = it->second.node == node ? lists.erase(it) : std::next(it);
        }
        lists.erase(objects);
        nodes.erase(table);
        if (nodes.empty())
            unwatchObjectLists(&listChanged);
    }

    NodeBodies& tableOf(RotVkNode* node)
    {
        auto found = nodes.find(node);
        if (found != nodes.end())
            return found->second;
        watchObjectLists(&listChanged);
        NodeBodies& table = nodes[node];
        List<ThreeDEntity>& objects = node->getObjectList();
        lists[&objects] = TreeList{node, true};
        Node<ThreeDEntity>* n = objects.head;
        for (int i = 0; i < objects.count && n != nullptr; ++i, n = n->next)
            enter(node, table, n->element, &objects);
        settle(table);
        return table;
    }

    void changed(const List<ThreeDEntity>* list, List<ThreeDEntity>::ListEvent event, const ThreeDEntity* element)
    {
        auto found = lists.find(list);
        if (found == lists.end())
            return;
        const TreeList where = found->second;
        switch (event) {
        case List<ThreeDEntity>::AddedAtTail:
        case List<ThreeDEntity>::AddedElsewhere: enter(where.node, nodes[where.node], element, list); return;
        case List<ThreeDEntity>::Removed: {
            auto at = members.find(element);
            if (at != members.end() && at->second.holder == list)
                leave(at);
            return;
        }
        case List<ThreeDEntity>::ListEnds:
            if (where.top)
                drop(where.node, list);
            else
                lists.erase(found);
            return;
        }
    }
};

BodyIndex& bodyIndex()
{
    static BodyIndex index;
    return index;
}

void listChanged(const List<ThreeDEntity>* list, List<ThreeDEntity>::ListEvent event, const ThreeDEntity* element)
{
    bodyIndex().changed(list, event, element);
}

}  // namespace

void watchObjectLists(ObjectListWatcher watcher)
{
    const auto end = g_watchers.begin() + static_cast<long>(g_watcherCount);
    if (std::find(g_watchers.begin(), end, watcher) != end)
        return;
    if (g_watcherCount == kMostWatchers)
        return;
    g_watchers[g_watcherCount++] = watcher;
    List<ThreeDEntity>::observer() = &tellWatchers;
}

void unwatchObjectLists(ObjectListWatcher watcher)
{
    const auto end = g_watchers.begin() + static_cast<long>(g_watcherCount);
    const auto at = std::find(g_watchers.begin(), end, watcher);
    if (at == end)
        return;
    std::copy(at + 1, end, at);
    g_watchers[--g_watcherCount] = nullptr;
    if (g_watcherCount == 0)
        List<ThreeDEntity>::observer() = nullptr;
}

void indexObjectBodies(RotVkNode* node)
{
    if (node != nullptr && !g_indexEnded)
        bodyIndex().settle(bodyIndex().tableOf(node));
}

ThreeDEntity* indexedObjectByBody(RotVkNode* node, const ENTITY* entity)
{
    if (g_indexEnded)
        return nullptr;
    BodyIndex& index = bodyIndex();
    NodeBodies& table = index.tableOf(node);
    index.settle(table);
    if (table.ambiguous.count(entity) != 0)
        return nullptr;
    auto at = table.byKey.find(entity);
    return at != table.byKey.end() ? at->second->findByAcisEntity(entity) : nullptr;
}

void noteObjectByBody(RotVkNode* node, const ENTITY* entity, ThreeDEntity* object)
{
    if (g_watcherCount == 0 || g_indexEnded)
        return;
    BodyIndex& index = bodyIndex();
    auto table = index.nodes.find(node);
    auto at = index.members.find(object);
    if (table == index.nodes.end() || at == index.members.end() || at->second.node != node || at->second.pending)
        return;
    index.unname(table->second, at->second.key, object);
    at->second.key = entity;
    index.name(table->second, entity, object);
}

void noteBodyReplaced(ThreeDEntity* object)
{
    if (g_watcherCount == 0 || g_indexEnded || object == nullptr)
        return;
    BodyIndex& index = bodyIndex();
    auto at = index.members.find(object);
    // One still waiting is asked at the next lookup, as it then stands.
    if (at == index.members.end() || at->second.pending)
        return;
    auto table = index.nodes.find(at->second.node);
    if (table == index.nodes.end())
        return;
    index.unname(table->second, at->second.key, object);
    at->second.key = index.keyOf(object);
    index.name(table->second, at->second.key, object);
}

void forgetIndexedObject(const ThreeDEntity* object)
{
    if (g_watcherCount == 0 || g_indexEnded)
        return;
    BodyIndex& index = bodyIndex();
    auto at = index.members.find(object);
    if (at != index.members.end())
        index.leave(at);
}
