// The order of the object lists and member lists through undo and redo: the
// kernel brings entities back and moves them between holders, but a list's
// order lives only in the tree, so each named state keeps its own.

#include "BodyIndex.h"
#include "ModelDocument.h"

#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/EntityListRows.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/solids/GroupNode.h"

#include "kernel/History.h"
#include "kernel/PointerTable.h"
#include "kernel/Topology.h"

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
enum {
    GroupMembers,
    NodeObjects,
    NodeChildren
};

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

// A list's elements in order, walked in place where nothing changes the
// list during the walk (a copy of it would cost an allocation per list).
class InPlace {
public:
    explicit InPlace(const List<ThreeDEntity>& l) : list(l) {}
    struct Iterator {
        const Node<ThreeDEntity>* node;
        int left;
        ThreeDEntity* operator*() const { return node->element; }
        Iterator& operator++()
        {
            node = node->next;
            --left;
            return *this;
        }
        bool operator!=(const Iterator&) const { return left > 0 && node != nullptr; }
    };
    Iterator begin() const { return {list.head, list.count}; }
    Iterator end() const { return {nullptr, 0}; }

private:
    const List<ThreeDEntity>& list;
};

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

// A member whose body is replaced copies its chunk and that chunk's page
// into the new record, a member added at the end copies the page, and each
// record copies its changed lists' pages: these sizes keep all three small.
// A chunk (120 pointers) and a page (40 chunks) stay under a kilobyte, so
// that their copies come from the allocator's per-thread cache of small
// blocks: in a large model's heap a larger block is a slow search.
constexpr std::size_t kChunk = 120;
constexpr std::size_t kPage = 40;

// One chunk of a list's record and one page of chunks (the same types as the window's).
using Chunk = ListOrderChunk;
using Page = std::shared_ptr<const std::vector<Chunk>>;

// The record's entities in order (a later entry of an entity overrides an earlier one).
template <class F>
void forEachMember(const std::vector<Page>& pages, F f)
{
    std::size_t i = 0;
    for (const Page& p : pages)
        for (const Chunk& c : *p)
            for (const ENTITY* e : c)
                f(e, i++);
}

std::size_t memberCount(const std::vector<Page>& pages)
{
    std::size_t n = 0;
    for (const Page& p : pages)
        for (const Chunk& c : *p)
            n += c.size;
    return n;
}

std::size_t chunkCount(const std::vector<Page>& pages)
{
    return pages.empty() ? 0 : (pages.size() - 1) * kPage + pages.back()->size();
}

bool sameMembers(const std::vector<Page>& pages, const std::vector<const ENTITY*>& members)
{
    if (memberCount(pages) != members.size())
        return false;
    std::size_t i = 0;
    for (const Page& p : pages)
        for (const Chunk& c : *p)
            for (const ENTITY* e : c)
                if (members[i++] != e)
                    return false;
    return true;
}

// The members in full chunks and full pages (the last of each may be short);
// `made` gains every chunk and page made, which the caller may write in place.
std::vector<Page> toPages(const std::vector<const ENTITY*>& members, std::vector<const void*>* made = nullptr)
{
    std::vector<Page> pages;
    std::shared_ptr<std::vector<Chunk>> page;
    for (std::size_t at = 0; at < members.size(); at += kChunk) {
        if (page == nullptr || page->size() == kPage) {
            page = std::make_shared<std::vector<Chunk>>();
            page->reserve(std::min(kPage, (members.size() - at + kChunk - 1) / kChunk));
            pages.push_back(page);
            if (made != nullptr)
                made->push_back(page.get());
        }
        const std::size_t end = std::min(members.size(), at + kChunk);
        auto chunk = std::make_shared<std::vector<const ENTITY*>>(members.begin() + static_cast<long>(at),
                                                                  members.begin() + static_cast<long>(end));
        if (made != nullptr)
            made->push_back(chunk.get());
        page->push_back(Chunk{std::move(chunk), end - at});
    }
    return pages;
}

}  // namespace

// What the last record read from the tree: every object list and member list
// of it (with the record entry that keeps its order, if any), where each
// recorded entity stands, and the changes of the lists since.
struct ListOrderCache {
    struct ListInfo {
        int order = -1;  // index of the record entry; -1 for a list without one
    };
    struct Member {
        ThreeDEntity* object = nullptr;
        int order = 0;
        std::size_t chunk = 0, offset = 0;
    };
    bool valid = false;
    // Flat tables: a record of a large model's lists holds an entry per
    // object in each, and a table of nodes would allocate each one.
    PointerTable<List<ThreeDEntity>, ListInfo> lists;
    PointerTable<ThreeDEntity, const List<ThreeDEntity>*> childrenOf;
    PointerTable<ENTITY, Member> members;
    PointerTable<ThreeDEntity, const ENTITY*> keyOf;
    // Lists the reading keeps order for that held fewer than two members
    // (no record entry): the holder and kind the entry takes once the list
    // has grown, so that a run of one pipe that gains a tee is followed
    // like any other list.
    struct Unrecorded {
        const ENTITY* holder = nullptr;
        int kind = 0;
    };
    PointerTable<List<ThreeDEntity>, Unrecorded> unrecorded;
    // Members of recorded lists without a kernel entity (none, normally):
    // one that gains a body takes a place only a whole reading gives it.
    std::unordered_set<const ThreeDEntity*> keyless;
    // Elements added at the tail of a recorded list since the record, in order.
    std::unordered_map<const List<ThreeDEntity>*, std::vector<const ThreeDEntity*>> appended;
    std::size_t appendedCount = 0;
    static constexpr std::size_t kMostAppended = 1 << 16;
    // Recorded lists that gained a member before their end (an insert or a
    // move within the list): the next record reads these lists again, and
    // only these, as they then stand.
    std::unordered_set<const List<ThreeDEntity>*> reread;
    static constexpr std::size_t kMostReread = 1 << 12;

    ListOrderCache();
    ~ListOrderCache();
    ListOrderCache(const ListOrderCache&) = delete;
    ListOrderCache& operator=(const ListOrderCache&) = delete;

    void clear()
    {
        valid = false;
        lists.clear();
        childrenOf.clear();
        members.clear();
        keyOf.clear();
        unrecorded.clear();
        keyless.clear();
        appended.clear();
        appendedCount = 0;
        reread.clear();
    }
    void changed(const List<ThreeDEntity>* list, List<ThreeDEntity>::ListEvent event, const ThreeDEntity* element);
    void forget(const List<ThreeDEntity>* list)
    {
        lists.erase(list);
        unrecorded.erase(list);
    }
};

namespace {

std::vector<ListOrderCache*>& liveCaches()
{
    static std::vector<ListOrderCache*> caches;
    return caches;
}

void listChanged(const List<ThreeDEntity>* list, List<ThreeDEntity>::ListEvent event, const ThreeDEntity* element)
{
    for (ListOrderCache* cache : liveCaches())
        if (cache->valid)
            cache->changed(list, event, element);
}

}  // namespace

ListOrderCache::ListOrderCache()
{
    liveCaches().push_back(this);
    watchObjectLists(&listChanged);
}

ListOrderCache::~ListOrderCache()
{
    std::vector<ListOrderCache*>& caches = liveCaches();
    caches.erase(std::remove(caches.begin(), caches.end(), this), caches.end());
    if (caches.empty())
        unwatchObjectLists(&listChanged);
}

void ListOrderCache::changed(const List<ThreeDEntity>* list, List<ThreeDEntity>::ListEvent event,
                             const ThreeDEntity* element)
{
    const ListInfo* info = lists.find(list);
    // Lists outside the tree (working lists of an operation) keep no order.
    if (info == nullptr)
        return;
    const int order = info->order;
    // A short list without an entry of its own is read again as it then
    // stands when it changes, and gets its entry then.
    const bool held = order < 0 && unrecorded.contains(list);
    switch (event) {
    case List<ThreeDEntity>::AddedAtTail:
        if (held) {
            if (reread.insert(list).second && reread.size() > kMostReread)
                valid = false;
            return;
        }
        // Without records (the history off) the changes would pile up: past
        // a bound the next record reads the tree whole instead.
        if (order < 0 || ++appendedCount > kMostAppended) {
            valid = false;
            appended.clear();
            appendedCount = 0;
        } else {
            appended[list].push_back(element);
        }
        return;
    case List<ThreeDEntity>::AddedElsewhere:
        if ((order < 0 && !held) || (reread.insert(list).second && reread.size() > kMostReread))
            valid = false;
        return;
    case List<ThreeDEntity>::ListEnds:
        if (order >= 0)
            valid = false;
        forget(list);
        return;
    case List<ThreeDEntity>::Removed: break;
    }
    if (order < 0 && !held) {
        valid = false;
        return;
    }
    // The element may be ending: it is only compared, never asked.
    auto pending = appended.find(list);
    if (pending != appended.end()) {
        auto at = std::find(pending->second.begin(), pending->second.end(), element);
        if (at != pending->second.end()) {
            pending->second.erase(at);
            return;
        }
    }
    keyless.erase(element);
    // A member that leaves keeps its entry: the others' order is unchanged.
    if (const ENTITY* const* k = keyOf.find(element)) {
        members.erase(*k);
        keyOf.erase(element);
    }
    if (const List<ThreeDEntity>* const* c = childrenOf.find(element)) {
        const List<ThreeDEntity>* children = *c;
        if (const ListInfo* l = lists.find(children)) {
            if (l->order >= 0)
                valid = false;  // a group with its own record left
            forget(children);
        }
        childrenOf.erase(element);
    }
}

namespace {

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

    EntityListViewItem* row = parent->getBrowserItem();
    if (row == nullptr)
        return;
    std::vector<EntityListViewItem*> rows;
    rows.reserve(wanted.size());
    for (RotVkNode* child : wanted)
        rows.push_back(child->getBrowserItem());
    reorderChildItems(row, rows);
}

}  // namespace

bool ModelDocument::lastListOrderHolds(const DELTA_STATE* state) const
{
    if ((lastListOrderState == nullptr && !listOrderFromStreamStart) ||
        List<ThreeDEntity>::changes() != lastObjectListChanges || List<VkNode>::changes() != lastNodeListChanges)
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

bool ModelDocument::recordListOrderIncrementally(const DELTA_STATE* state)
{
    ListOrderCache* cache = listOrderCache.get();
    if (cache == nullptr || !cache->valid || (lastListOrderState == nullptr && !listOrderFromStreamStart) ||
        List<VkNode>::changes() != lastNodeListChanges)
        return false;
    // The bodies ended since the record; nodes and group nodes that
    // come or go change the tree's shape, which only a whole reading follows.
    std::vector<const ENTITY*> ended;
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
                if (e == nullptr || isGroupNode(e) || isAcisNode(e))
                    return false;
                if (b->type() == DELETE_BULLETIN && is_BODY(e))
                    ended.push_back(e);
            }
    }
    for (const ThreeDEntity* object : cache->keyless)
        if (kernelOf(const_cast<ThreeDEntity*>(object)) != nullptr)
            return false;
    ListOrderRecord orders = lastListOrder != nullptr ? *lastListOrder : ListOrderRecord();
    // Entries, pages and chunks made for this record may be written in
    // place; the others are shared with earlier records. Few are made in a
    // record, so plain vectors hold them. (An address here can only be
    // reused by another object made for this record: the shared ones live
    // on in the last record.)
    std::vector<std::pair<int, ListOrder*>> ownLists;
    const auto ownList = [&](int order) -> ListOrder& {
        for (const auto& [index, entry] : ownLists)
            if (index == order)
                return *entry;
        auto copy = std::make_shared<ListOrder>(*orders[static_cast<std::size_t>(order)]);
        ListOrder* entry = copy.get();
        orders[static_cast<std::size_t>(order)] = std::move(copy);
        ownLists.emplace_back(order, entry);
        return *entry;
    };
    std::vector<const void*> made;
    const auto isMade = [&](const void* p) { return std::find(made.begin(), made.end(), p) != made.end(); };
    const auto writablePage = [&](int order, std::size_t page) -> std::vector<Chunk>& {
        Page& p = ownList(order).pages[page];
        if (!isMade(p.get())) {
            p = std::make_shared<std::vector<Chunk>>(*p);
            made.push_back(p.get());
        }
        return const_cast<std::vector<Chunk>&>(*p);
    };
    // The chunk to write: a copy of the entities the record takes, unless
    // made for this record.
    const auto writable = [&](int order, std::size_t chunk) -> Chunk& {
        Chunk& c = writablePage(order, chunk / kPage)[chunk % kPage];
        if (!isMade(c.entities.get())) {
            c.entities = std::make_shared<std::vector<const ENTITY*>>(c.begin(), c.end());
            made.push_back(c.entities.get());
        }
        return c;
    };
    // A member whose body was replaced takes its new body in its old place.
    for (const ENTITY* old : ended) {
        const ListOrderCache::Member* m = cache->members.find(old);
        if (m == nullptr)
            continue;
        ThreeDEntity* object = m->object;
        const ENTITY* now = kernelOf(object);
        if (now == nullptr || now == old || cache->members.contains(now))
            return false;
        if (const List<ThreeDEntity>* const* c = cache->childrenOf.find(object)) {
            const ListOrderCache::ListInfo* l = cache->lists.find(*c);
            if (l != nullptr && l->order >= 0)
                return false;  // a group's own record is kept under its body
        }
        const ListOrderCache::Member moved = *m;
        (*writable(moved.order, moved.chunk).entities)[moved.offset] = now;
        cache->members.erase(old);
        cache->members.insert(now, moved);
        cache->keyOf[object] = now;
    }
    // A list that gained members before its end is read again as it stands;
    // what was added at its tail since is in that reading.
    for (const List<ThreeDEntity>* list : cache->reread) {
        ListOrderCache::ListInfo* info = cache->lists.find(list);
        if (info == nullptr)
            continue;  // ended, or its group left the tree: followed above or not at all
        if (info->order < 0) {
            const ListOrderCache::Unrecorded* u = cache->unrecorded.find(list);
            if (u == nullptr)
                return false;
            // A short list takes the entry a whole reading would give it
            // once it has grown; until then only its members are followed.
            if (list->count < 2) {
                for (ThreeDEntity* object : InPlace(*list)) {
                    if (object->getChildren().count != 0 && !cache->childrenOf.contains(object))
                        return false;
                    cache->childrenOf.insert(object, &object->getChildren());
                    cache->lists.insert(&object->getChildren(), ListOrderCache::ListInfo{});
                }
                continue;
            }
            info->order = static_cast<int>(orders.size());
            auto entry = std::make_shared<ListOrder>(ListOrder{u->holder, u->kind, {}});
            ownLists.emplace_back(info->order, entry.get());
            orders.push_back(std::move(entry));
            cache->unrecorded.erase(list);
        }
        const int order = info->order;
        cache->appended.erase(list);
        std::vector<const ENTITY*> keys;
        keys.reserve(static_cast<std::size_t>(std::max(list->count, 0)));
        for (ThreeDEntity* object : InPlace(*list)) {
            // A group that joined the list brings member lists of its own
            // that no record holds yet.
            if (object->getChildren().count != 0 && !cache->childrenOf.contains(object))
                return false;
            const ENTITY* key = kernelOf(object);
            if (key == nullptr) {
                cache->keyless.insert(object);
                cache->childrenOf.insert(object, &object->getChildren());
                cache->lists.insert(&object->getChildren(), ListOrderCache::ListInfo{});
                continue;
            }
            const ListOrderCache::Member* known = cache->members.find(key);
            if (known != nullptr && known->object != object)
                return false;  // one kernel entity named by two objects
            if (known != nullptr && known->order != order)
                return false;  // still counted in another list
            keys.push_back(key);
        }
        ownList(order).pages = toPages(keys, &made);
        std::size_t at = 0;
        for (ThreeDEntity* object : InPlace(*list)) {
            const ENTITY* key = kernelOf(object);
            if (key == nullptr)
                continue;
            cache->members[key] = ListOrderCache::Member{object, order, at / kChunk, at % kChunk};
            cache->keyOf[object] = key;
            cache->childrenOf.insert(object, &object->getChildren());
            cache->lists.insert(&object->getChildren(), ListOrderCache::ListInfo{});
            ++at;
        }
    }
    cache->reread.clear();
    // Members added at the end of a list follow the recorded ones.
    for (auto& [list, added] : cache->appended) {
        const ListOrderCache::ListInfo* info = cache->lists.find(list);
        if (info == nullptr || info->order < 0)
            return false;
        const int order = info->order;
        for (const ThreeDEntity* element : added) {
            auto* object = const_cast<ThreeDEntity*>(element);
            if (object->getChildren().count != 0)
                return false;
            const ENTITY* key = kernelOf(object);
            cache->childrenOf[object] = &object->getChildren();
            cache->lists[&object->getChildren()] = ListOrderCache::ListInfo{};
            if (key == nullptr) {
                cache->keyless.insert(object);
                continue;
            }
            if (cache->members.contains(key))
                return false;
            std::vector<Page>& pages = ownList(order).pages;
            if (pages.empty() || pages.back()->back().size >= kChunk) {
                if (pages.empty() || pages.back()->size() >= kPage) {
                    pages.push_back(std::make_shared<std::vector<Chunk>>());
                    made.push_back(pages.back().get());
                }
                auto chunk = std::make_shared<std::vector<const ENTITY*>>();
                chunk->reserve(kChunk);
                made.push_back(chunk.get());
                writablePage(order, pages.size() - 1).push_back(Chunk{std::move(chunk), 0});
            }
            const std::size_t chunk = chunkCount(pages) - 1;
            Chunk& last = writablePage(order, chunk / kPage)[chunk % kPage];
            // The last chunk is filled in place while no record takes more of
            // it than this one (the others see only the entities they take);
            // one that does (a record after an undo) gets a copy of its own.
            if (!isMade(last.entities.get()) && last.entities->size() != last.size)
                writable(order, chunk);  // `last` now holds the copy
            last.entities->push_back(key);
            last.size = last.entities->size();
            cache->members.insert(key, ListOrderCache::Member{object, order, chunk, last.size - 1});
            cache->keyOf[object] = key;
        }
    }
    // Other bodies made belong to no recorded member yet: an object gets its
    // place when it joins a list, and a member's body is only replaced
    // through ending the old one (followed above) or from none (keyless).
    cache->appended.clear();
    cache->appendedCount = 0;
    lastListOrder = std::make_shared<const ListOrderRecord>(std::move(orders));
    listOrders[state] = lastListOrder;
    return true;
}

void ModelDocument::recordListOrder(const DELTA_STATE* state)
{
    if (state == nullptr || history == nullptr)
        return;
    if (!listOrderCache)
        listOrderCache = std::make_shared<ListOrderCache>();
    // Most operations change no list: their state takes the last record as
    // it stands, without a walk over the whole tree.
    if (lastListOrderHolds(state)) {
        if (state != lastListOrderState)
            listOrders[state] = lastListOrder;
        lastListOrderState = state;
        listOrderFromStreamStart = false;
    } else if (recordListOrderIncrementally(state)) {
        lastListOrderState = state;
        listOrderFromStreamStart = false;
        lastObjectListChanges = List<ThreeDEntity>::changes();
        lastNodeListChanges = List<VkNode>::changes();
    } else {
        ++treeReadings;
        ListOrderCache& cache = *listOrderCache;
        cache.clear();
        std::unordered_map<HolderKey, const std::shared_ptr<const ListOrder>*, HolderKeyHash> previous;
        if (lastListOrder != nullptr)
            for (const std::shared_ptr<const ListOrder>& o : *lastListOrder)
                previous.emplace(HolderKey(o->holder, o->kind), &o);
        std::vector<Holder> holders;
        collectHolders(worldView, true, holders);
        // The nodes' tables of bodies are made with this reading, if not yet.
        for (const Holder& h : holders)
            if (h.kind == NodeChildren)
                indexObjectBodies(h.node);
        // The tables are sized once for the whole tree: growing them entry by
        // entry rehashes a large model's tables many times over.
        std::size_t objectCount = 0;
        for (const Holder& h : holders)
            if (h.list != nullptr)
                objectCount += static_cast<std::size_t>(std::max(h.list->count, 0));
        cache.lists.reserve(objectCount + holders.size());
        cache.childrenOf.reserve(objectCount);
        cache.members.reserve(objectCount);
        cache.keyOf.reserve(objectCount);
        ListOrderRecord orders;
        for (const Holder& h : holders) {
            std::vector<const ENTITY*> members;
            std::vector<ThreeDEntity*> objects;
            if (h.list != nullptr) {
                cache.lists[h.list] = ListOrderCache::ListInfo{};
                objects = listElements(*h.list);
                for (ThreeDEntity* e : objects)
                    cache.childrenOf[e] = &e->getChildren();
                if (h.list->count < 2) {
                    cache.unrecorded.insert(h.list, ListOrderCache::Unrecorded{h.key, h.kind});
                    continue;
                }
                members.reserve(objects.size());
                for (ThreeDEntity* e : objects)
                    if (const ENTITY* k = kernelOf(e))
                        members.push_back(k);
            } else {
                if (h.node->getChildCount() < 2)
                    continue;
                for (RotVkNode* child : childNodes(h.node))
                    if (const ENTITY* k = child->getAcisNode())
                        members.push_back(k);
            }
            auto it = previous.find(HolderKey(h.key, h.kind));
            std::shared_ptr<const ListOrder> order =
                it != previous.end() && sameMembers((*it->second)->pages, members)
                    ? *it->second
                    : std::make_shared<const ListOrder>(ListOrder{h.key, h.kind, toPages(members)});
            if (h.list != nullptr) {
                const int index = static_cast<int>(orders.size());
                cache.lists[h.list].order = index;
                std::size_t chunk = 0, offset = 0;
                for (ThreeDEntity* e : objects) {
                    const ENTITY* k = kernelOf(e);
                    if (k == nullptr) {
                        cache.keyless.insert(e);
                        continue;
                    }
                    cache.members[k] = ListOrderCache::Member{e, index, chunk, offset};
                    cache.keyOf[e] = k;
                    if (++offset == kChunk) {
                        ++chunk;
                        offset = 0;
                    }
                }
            }
            orders.push_back(std::move(order));
        }
        // Children lists of objects outside every holder's walk (none
        // normally) are not followed; the walk registered all it met.
        cache.childrenOf.forEach([&cache](const ThreeDEntity*, const List<ThreeDEntity>* list) {
            cache.lists.insert(list, ListOrderCache::ListInfo{});
        });
        cache.valid = cache.members.size() == cache.keyOf.size();
        lastListOrder = std::make_shared<const ListOrderRecord>(std::move(orders));
        listOrders[state] = lastListOrder;
        lastListOrderState = state;
        listOrderFromStreamStart = false;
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

void ModelDocument::restoreListOrder(const DELTA_STATE* state)
{
    auto found = listOrders.find(state);
    if (found == listOrders.end() || found->second == nullptr || worldView == nullptr)
        return;
    std::vector<Holder> holders;
    collectHolders(worldView, true, holders);
    std::unordered_map<HolderKey, const Holder*, HolderKeyHash> live;
    for (const Holder& h : holders)
        live.emplace(HolderKey(h.key, h.kind), &h);
    for (const std::shared_ptr<const ListOrder>& entry : *found->second) {
        const ListOrder& order = *entry;
        auto it = live.find(HolderKey(order.holder, order.kind));
        if (it == live.end())
            continue;
        if (it->second->list == nullptr) {
            std::vector<const ENTITY*> nodes;
            forEachMember(order.pages, [&](const ENTITY* e, std::size_t) { nodes.push_back(e); });
            reorderChildNodes(it->second->node, nodes);
            continue;
        }
        List<ThreeDEntity>& list = *it->second->list;
        std::unordered_map<const ENTITY*, std::size_t> place;
        // A later entry of an entity (one that left the list and came back) holds.
        forEachMember(order.pages, [&](const ENTITY* e, std::size_t i) { place[e] = i; });
        const std::vector<ThreeDEntity*> now = listElements(list);
        std::vector<ThreeDEntity*> wanted = now;
        // Entities the state does not know (none, normally) keep their turn after the known ones.
        const std::size_t unknown = memberCount(order.pages);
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
