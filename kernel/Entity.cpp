/*
 * Implements the root entity class and the attributes chained to it, together with the entity
 * list, debug numbers, method lookup, registry of live entities and restore registration they rely
 * on. An entity enters the registry in its constructor and leaves it in its destructor, while
 * lose() first sheds the attributes and then passes the entity to the history. The linking code
 * calls backup() on an object before changing its links. Pointer fields are rebuilt in two steps:
 * file_index notes an index for a field in the current scope, then take_index hands it out once
 * and read_array turns an index into a pointer.
 */
#include "ATTRIB.h"
#include "DEBUG_LIST.h"
#include "ENTITY.h"
#include "ErrorTables.h"
#include "KernelIO.h"
#include "KernelInternal.h"
#include "METHOD_TABLE.h"
#include "PointerTable.h"
#include "SmallBlocks.h"
#include "SPAtransf.h"
#include "outcome.h"
#include "restore_def.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <vector>

// --- ACIS_OBJECT --------------------------------------------------------------

void* ACIS_OBJECT::operator new(std::size_t size) { return ::operator new(size); }
void ACIS_OBJECT::operator delete(void* p) noexcept { ::operator delete(p); }
void* ACIS_OBJECT::operator new[](std::size_t size) { return ::operator new[](size); }
void ACIS_OBJECT::operator delete[](void* p) noexcept { ::operator delete[](p); }

void* ENTITY::operator new(std::size_t size) { return kernel_blocks::allocate_entity(size); }
// The sized form passes the byte count on, as allocate_entity was given one; the block code gets
// both address and size to release.
void ENTITY::operator delete(void* p, std::size_t size) noexcept
{
    kernel_blocks::release_entity(p, size);
}

// --- ENTITY_LIST -----------------------------------------------------------------

int ENTITY_LIST::find(const ENTITY* e) const
{
    if (indexed()) {
        const int* at = index_.find(e);
        return at == nullptr ? -1 : *at;
    }
    // Reached only while the index is empty, which is also the case for an empty list and for one
    // that has never outgrown kUnindexed.
    for (int i = 0; i < count(); ++i)
        if (items_[static_cast<std::size_t>(i)] == e)
            return i;
    return -1;
}

int ENTITY_LIST::add(ENTITY* e)
{
    if (!e)
        return -1;
    const int i = count();
    if (!indexed()) {
        // The duplicate check has to come before any growth, so adding a present entity neither
        // allocates nor builds the index.
        if (const int at = find(e); at >= 0)
            return at;
        if (i < kUnindexed) {
            // Only a list without storage gets this first block; a list given room by reserve()
            // keeps it.
            if (items_.capacity() == 0)
                items_.reserve(kUnindexed);
            items_.push_back(e);
            return i;
        }
        // The list is full at kUnindexed, so this entity starts the index. With 8 entries and a
        // new ninth, i is 8: positions 0 to 7 are indexed first, then e is filed at 8. Leaving out
        // the old entries would make find() miss them, since it asks only the index from here on.
        for (int k = 0; k < i; ++k)
            index_.insert(items_[static_cast<std::size_t>(k)], k);
        index_.insert(e, i);
        items_.push_back(e);
        return i;
    }
    // One insert serves as both test and filing: it fails when e is already there, and the stored
    // position is returned without touching items_.
    if (!index_.insert(e, i))
        return *index_.find(e);
    items_.push_back(e);
    return i;
}

// Appends in the other list's order and skips what is already here. Adding a list to itself
// changes nothing, since each entity is found present.
void ENTITY_LIST::add(const ENTITY_LIST& other)
{
    for (int i = 0; i < other.count(); ++i)
        add(other[i]);
}

int ENTITY_LIST::lookup(const ENTITY* e) const { return find(e); }

int ENTITY_LIST::remove(const ENTITY* e)
{
    const int at = find(e);
    if (at < 0)
        return -1;
    items_.erase(items_.begin() + at);
    // Every entity behind the gap moved down by one, so its stored position is rewritten. Removing
    // index 2 of 10 rewrites the entries now at 2 to 8. When the last entity goes, the index
    // empties too and the list returns to plain searching.
    if (indexed()) {
        index_.erase(e);
        for (int i = at; i < count(); ++i)
            index_[items_[static_cast<std::size_t>(i)]] = i;
    }
    // Keeps a running iteration from skipping an entity. With entries 0 to 2 handed out, cursor_
    // is 3; removing index 1 makes it 2, where the old entry 3 now sits. Removing the entry at the
    // cursor itself needs no change, as its successor slides into that place.
    if (cursor_ > at)
        --cursor_;
    return at;
}

void ENTITY_LIST::reserve(int n)
{
    if (n <= count())
        return;
    items_.reserve(static_cast<std::size_t>(n));
    // The index gets room only when n exceeds kUnindexed, because a shorter list never fills it.
    // Reserving adds no entries, so the list is still searched directly until its ninth entity.
    if (n > kUnindexed)
        index_.reserve(static_cast<std::size_t>(n));
}

void ENTITY_LIST::clear()
{
    items_.clear();
    // Must be emptied along with items_: an index left filled would keep answering with positions
    // that no longer exist.
    index_.clear();
    cursor_ = 0;
}

// --- debug lists ------------------------------------------------------------------

debug_map dmap;

DEBUG_LIST::DEBUG_LIST(const char* name)
{
    std::snprintf(name_, sizeof name_, "%s", name ? name : "");
}

// Returns the number e already has, or gives it the next one when create is nonzero. Without
// create an unknown entity yields -1 and the list stays unchanged.
int DEBUG_LIST::lookup(const ENTITY* e, int create)
{
    auto it = numbers_.find(e);
    if (it != numbers_.end())
        return it->second;
    if (!create)
        return -1;
    // The count is taken before the insertion, so it is the number of entries already in the list.
    const int n = count();
    numbers_.emplace(e, n);
    return n;
}

debug_map::~debug_map() { clear(); }

DEBUG_LIST* debug_map::find(const void* key) const
{
    auto it = lists_.find(key);
    return it == lists_.end() ? nullptr : it->second;
}

// Takes ownership of the list: it is deleted when another replaces it under the same key, or by
// clear(). Filing the same list again under its key must not delete it, hence the comparison.
void debug_map::add(const void* key, DEBUG_LIST* list)
{
    auto it = lists_.find(key);
    if (it != lists_.end()) {
        if (it->second != list)
            delete it->second;
        it->second = list;
    } else {
        lists_.emplace(key, list);
    }
}

void debug_map::clear()
{
    for (auto& kv : lists_)
        delete kv.second;
    lists_.clear();
}

// --- methods ----------------------------------------------------------------------

METHOD_ID::METHOD_ID(const char* name, const char* arg_type) : name_(name ? name : ""), arg_type_(arg_type ? arg_type : "") {}

void METHOD_TABLE::add(const METHOD_ID& id, MethodFunction f)
{
    // The separator character keeps name and argument type apart in the joined key; without it
    // "ab" with "c" and "a" with "bc" would be one method. find() must build its key in exactly
    // the same way. Adding an id again replaces the earlier function.
    methods_[std::string(id.name()) + '\x1f' + id.arg_type()] = f;
}

MethodFunction METHOD_TABLE::find(const METHOD_ID& id) const
{
    auto it = methods_.find(std::string(id.name()) + '\x1f' + id.arg_type());
    return it == methods_.end() ? nullptr : it->second;
}

// --- registry of live entities ----------------------------------------------------------

namespace {
// The live entities: those in the entities' slabs are marked there (a bit
// beside the block, no probe into a table of the whole model's entities);
// the few others (large ones, or every one when blocks come from the heap)
// are kept in one flat table of addresses.
struct Registry {
    PointerTable<ENTITY, PointerTableSet> others;
    std::size_t count = 0;
};

Registry& registry()
{
    // Built on first use, so entities created while other static objects are being initialised
    // already find a working registry.
    static Registry all;
    return all;
}
}

namespace kernel_registry {
// The mark is tried first and the table takes only entities the slabs decline. The count rises in
// both cases without a test for repeats, so each add needs exactly one matching remove.
void add(ENTITY* e)
{
    Registry& r = registry();
    if (!kernel_blocks::mark_entity(e))
        r.others.add(e);
    ++r.count;
}
void remove(ENTITY* e)
{
    Registry& r = registry();
    if (!kernel_blocks::unmark_entity(e))
        r.others.erase(e);
    --r.count;
}
bool contains(const ENTITY* e)
{
    return kernel_blocks::entity_marked(e) || registry().others.contains(e);
}
std::size_t count() { return registry().count; }
void reserve(std::size_t n)
{
    // Entities in the slabs need no room here; only where every entity is
    // the heap's does the table hold them all.
    if (!kernel_blocks::pooled)
        registry().others.reserve(n);
}
void destroy_all()
{
    // The addresses are gathered before anything is destroyed, because each destructor takes its
    // entity out of the very marks and table being walked.
    std::vector<ENTITY*> all;
    all.reserve(registry().count);
    for (void* block : kernel_blocks::marked_entities())
        all.push_back(static_cast<ENTITY*>(block));
    registry().others.forEach([&all](const ENTITY* e, PointerTableSet) { all.push_back(const_cast<ENTITY*>(e)); });
    // Ended from the highest address down: the blocks' free lists, last in
    // first out, then hand them back lowest first, so the entities of the
    // next model are laid out in the order they are made, as on a fresh
    // start, not in the order they were found (scattered over every slab,
    // each entity of a restore a cache miss).
    std::sort(all.begin(), all.end(), std::greater<ENTITY*>());
    for (ENTITY* e : all) {
        // With the reference count at zero the destructor skips kernel_history::forget, which it
        // calls only for entities still referenced.
        kernel_access::refs(e) = 0;
        kernel_access::destroy(e);
    }
}
}

// Exchanges the raw bytes of two objects, without running constructors, assignments or
// notifications. The larger of the two sizes is used for both, so the objects are expected to be
// of the same type. Registry entries are untouched, since both addresses stay alive.
void kernel_access::swap_contents(ENTITY* a, ENTITY* b)
{
    // The contents start at the attribute pointer: the virtual table pointer and
    // the bookkeeping before it stay with each object.
    const std::size_t start = reinterpret_cast<const char*>(&a->attrib_ptr) - reinterpret_cast<const char*>(a);
    const std::size_t size = static_cast<std::size_t>(std::max(a->size(), b->size()));
    if (size <= start)
        return;
    char* pa = reinterpret_cast<char*>(static_cast<void*>(a));
    char* pb = reinterpret_cast<char*>(static_cast<void*>(b));
    std::swap_ranges(pa + start, pa + size, pb + start);
}

void kernel_access::destroy(ENTITY* e)
{
    delete e;
}

// Frees an entity only if nothing references it and it is flagged LOST or COPY. A live, unflagged
// entity with no references stays.
void kernel_access::release_if_unused(ENTITY* e)
{
    if (e && e->kernel_refs_ <= 0 && (e->kernel_flags_ & (LOST | COPY)))
        destroy(e);
}

// --- ENTITY --------------------------------------------------------------------

ENTITY::ENTITY()
{
    kernel_registry::add(this);
    kernel_history::note_create(this);
}

ENTITY::~ENTITY()
{
    if (kernel_refs_ > 0)
        kernel_history::forget(this);
    kernel_registry::remove(this);
}

// Copies the attribute pointer alone. Reference count and flags belong to the individual object
// and are not taken over, and the attributes themselves are shared, not duplicated.
ENTITY& ENTITY::operator=(const ENTITY& other)
{
    if (this != &other)
        attrib_ptr = other.attrib_ptr;
    return *this;
}

// Makes a shallow copy whose attribute pointer still leads to the original's chain. The COPY flag
// set by fixup_copy is what lets release_if_unused free it once unreferenced.
ENTITY* ENTITY::make_copy() const
{
    ENTITY* c = ACIS_NEW ENTITY;
    *c = *this;
    fixup_copy(c);
    return c;
}

void ENTITY::roll_notify(BULLETIN_TYPE, ENTITY*) {}

// Level zero or below asks for the object's own code. The root has no code at a higher level and
// answers -1, which ends the search when derived classes pass the question upwards.
int ENTITY::identity(int level) const
{
    if (level <= 0)
        return ENTITY_TYPE;
    return -1;
}

const char* ENTITY::type_name() const { return "entity"; }
int ENTITY::size() const { return sizeof(ENTITY); }

void ENTITY::debug_ent(FILE* fp) const
{
    if (!fp)
        fp = stdout;
    std::fprintf(fp, "%s $%d\n", type_name(), lookup(1));
    std::fprintf(fp, "\tAttributes: %s\n", format_pointer(attrib_ptr, 1));
}

void ENTITY::save(ENTITY_LIST& list) const
{
    save_begin(0);
    save_common(list);
    save_end(list);
}

void ENTITY::copy_scan(ENTITY_LIST& list, SCAN_TYPE, logical) const
{
    // The guard ends the walk after a million steps, so a chain that loops back on itself cannot
    // hang the scan.
    int guard = 0;
    for (ATTRIB* a = attrib_ptr; a && guard < 1000000; a = a->next(), ++guard)
        list.add(a);
}

logical ENTITY::is_deepcopyable() const { return TRUE; }

ENTITY* ENTITY::copy_data(ENTITY_LIST& list, pointer_map* pm, logical dpcpy_skip, SCAN_TYPE reason) const
{
    ENTITY* c = ACIS_NEW ENTITY;
    c->copy_common(list, this, pm, dpcpy_skip, reason);
    return c;
}

void ENTITY::fix_pointers(ENTITY** array, SCAN_TYPE reason) { fix_common(array, reason); }
int ENTITY::call_method(const METHOD_ID&, const METHOD_ARGS&) { return 0; }

void ENTITY::lose()
{
    if (is_lost())
        return;
    // Attributes go first; each unhooks itself.
    int guard = 0;
    // Each lost attribute makes the chain's head move on, so the head is read afresh on every pass
    // instead of following next pointers of attributes already lost.
    while (attrib_ptr && guard++ < 1000000) {
        ATTRIB* a = attrib_ptr;
        a->lose();
        if (attrib_ptr == a)  // an attribute that refused to unhook
            break;
    }
    // Comes last, so the history receives the entity after its attributes have gone.
    kernel_history::note_delete(this);
}

void ENTITY::debug_scheme(FILE*, int) const {}
logical ENTITY::bulletin_no_change_vf(const ENTITY*, logical) const { return FALSE; }
logical ENTITY::holds_pattern() const { return FALSE; }
ENTITY* ENTITY::owner() const { return nullptr; }
logical ENTITY::deletable() const { return TRUE; }
logical ENTITY::patternable() const { return FALSE; }
logical ENTITY::is_pattern_child() const { return FALSE; }
void ENTITY::set_pattern(void*) {}
void ENTITY::get_all_patterns(ENTITY_LIST&) const {}
void ENTITY::remove_pattern() {}
void ENTITY::remove_pattern_global() {}
void ENTITY::remove_from_pattern() {}
void ENTITY::remove_from_pattern_list() {}
void ENTITY::copy_pattern_down(ENTITY*) const {}
void ENTITY::attach_pattern_attrib(void*) {}

namespace {
// One key per type code; map nodes keep their addresses.
const void* type_key(int code)
{
    static std::map<int, int> keys;
    return &keys[code];
}
}

// Numbers run separately for each leaf type, because the list is chosen by identity(0). An
// attribute and a plain entity can therefore bear the same number and are told apart by the type
// name printed before it.
int ENTITY::lookup(int create) const
{
    return lookup_in(type_key(identity(0)), type_name(), create);
}

// Without create, neither a list nor a number is made: a type without a list gives -1 straight
// away. A new list passes into the ownership of dmap.
int ENTITY::lookup_in(const void* key, const char* name, int create) const
{
    DEBUG_LIST* list = dmap.find(key);
    if (!list) {
        if (!create)
            return -1;
        list = new DEBUG_LIST(name);
        dmap.add(key, list);
    }
    return list->lookup(this, create);
}

void ENTITY::apply_transform(const SPAtransf&, ENTITY_LIST&, logical, logical) {}
logical ENTITY::is_use_counted() const { return FALSE; }
void ENTITY::add() {}
// This class keeps no use count, so a request to lose at zero is met at once; use-counted classes
// have to override it.
void ENTITY::remove(logical lose_if_zero)
{
    if (lose_if_zero)
        lose();
}
int ENTITY::use_count() const { return 0; }
void ENTITY::set_use_count(int) {}
int ENTITY::full_size() const { return size(); }

void ENTITY::set_attrib(ATTRIB* a)
{
    backup();
    attrib_ptr = a;
}

void ENTITY::backup()
{
    kernel_history::note_backup(this);
}

void ENTITY::save_begin(int) const {}

void ENTITY::save_end(ENTITY_LIST&) const
{
    FileInterface* f = kernel_active_file();
    // The write below uses f directly, so it relies on sys_error not returning.
    if (!f)
        sys_error(kernel_errors::FILE_WRITE);
    f->write_terminator();
}

void ENTITY::save_common(ENTITY_LIST& list) const
{
    write_ptr(attrib_ptr, list);
}

void ENTITY::restore_common()
{
    read_ptr(attrib_ptr);
}

// A null src leaves the new object with a null attribute source instead of being an error.
void ENTITY::copy_common(ENTITY_LIST& list, const ENTITY* src, pointer_map*, int, SCAN_TYPE)
{
    copy_ptr(attrib_ptr, src ? src->attrib_ptr : nullptr, list);
}

void ENTITY::fix_common(ENTITY** array, SCAN_TYPE)
{
    fix_ptr(array, attrib_ptr);
}

void ENTITY::fixup_copy(ENTITY* copy) const
{
    if (copy)
        kernel_access::flags(copy) |= kernel_access::COPY;
}

// --- fix-up tables -------------------------------------------------------------------

namespace kernel_fixup {
namespace {
// The innermost scope of this thread. Scopes nest: each constructor remembers the one before and
// the destructor puts it back, so they must end in reverse order of creation.
thread_local scope* g_scope = nullptr;
// Marks a filing as used up. kept_index folds every negative index into -1, so no real filing can
// equal it: -5 is kept as -1, and 3000000000 as INT32_MAX.
constexpr std::int32_t kTaken = INT32_MIN;

// The index as the table keeps it. Every negative index stands for null,
// and one beyond 32 bits names no record a file can hold: it is kept as the
// largest index, which read_array refuses just the same.
std::int32_t kept_index(intptr_t index)
{
    if (index < 0)
        return -1;
    return index > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(index);
}
}

scope::scope() : outer_(g_scope) { g_scope = this; }
scope::~scope() { g_scope = outer_; }

// Notes that the pointer at address field is to be filled from index. The address is the key, so
// the object must not move before its fields are taken. With no scope open the filing is dropped
// and take_index later returns false.
void file_index(const void* field, intptr_t index)
{
    scope* s = g_scope;
    if (!s)
        return;
    s->fields_.push_back(field);
    s->indexes_.push_back(kept_index(index));
    // The sorted table lacks the new filing, so the next search has to rebuild it.
    s->by_field_current_ = false;
    // A filing once fixing has begun may belong to any object: from then on
    // every take searches the whole table.
    if (s->fixed_any_) {
        s->fixing_ = false;
        s->objects_.clear();
    }
}

// Called before an object files its fields, it records where they start. If two objects file 3 and
// 2 fields, the starts are 0 and 3. Once fixing has begun the boundaries are left alone.
void scope::begin_object()
{
    if (!fixed_any_)
        objects_.push_back(fields_.size());
}

void scope::reserve(std::size_t objects, std::size_t filings)
{
    objects_.reserve(objects);
    fields_.reserve(filings);
    indexes_.reserve(filings);
}

// Narrows the takes that follow to the filings of object n, counted in the order of begin_object
// calls. With starts 0 and 3 and 5 filings, object 1 covers 3 up to but not including 5. An n
// without a recorded start leaves fixing_ off, and each take then searches the whole table.
void scope::begin_fixing(std::size_t n)
{
    fixed_any_ = true;
    fixing_ = false;
    if (n >= objects_.size())
        return;
    object_begin_ = objects_[n];
    object_end_ = n + 1 < objects_.size() ? objects_[n + 1] : fields_.size();
    cursor_ = object_begin_;
    mark_overridden(object_begin_, object_end_);
    fixing_ = true;
}

void scope::mark_overridden(std::size_t begin, std::size_t end)
{
    // An object files each field once, short of a handful of fields; a long
    // run of filings (a vertex's edges) is checked by sorting, not pairwise.
    constexpr std::size_t pairwise = 32;
    if (end - begin <= pairwise) {
        // Filings for fields A, B, A at positions 0 to 2 leave position 0 marked taken and 2
        // standing, as the later filing wins.
        for (std::size_t i = begin; i < end; ++i)
            for (std::size_t j = i + 1; j < end; ++j)
                if (fields_[j] == fields_[i]) {
                    indexes_[i] = kTaken;
                    break;
                }
        return;
    }
    std::vector<std::pair<const void*, std::size_t>> fields;
    fields.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i)
        fields.emplace_back(fields_[i], i);
    // Equal fields are ordered by position, so each run of one field ends in its latest filing;
    // the loop below marks all the others of the run as taken.
    std::sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) {
        return std::less<const void*>()(a.first, b.first) || (a.first == b.first && a.second < b.second);
    });
    for (std::size_t i = 0; i + 1 < fields.size(); ++i)
        if (fields[i].first == fields[i + 1].first)
            indexes_[fields[i].second] = kTaken;
}

// The object's own filings are the only ones for its fields that can come
// after it was made, and the overridden ones are marked taken: the one left
// unmarked is the field's last filing.
bool scope::take_from_object(const void* field, intptr_t& index)
{
    std::size_t at = cursor_;
    // Overridden filings, and fields taken out of order, are stepped over.
    while (at < object_end_ && indexes_[at] == kTaken)
        ++at;
    if (at >= object_end_ || fields_[at] != field) {
        // Out of order: a short object is looked through, a long one searched.
        constexpr std::size_t lookedThrough = 32;
        // Returning false is not a failure here: take_index goes on to the binary search of the
        // whole table.
        if (object_end_ - object_begin_ > lookedThrough)
            return false;
        at = object_begin_;
        while (at < object_end_ && (fields_[at] != field || indexes_[at] == kTaken))
            ++at;
        if (at == object_end_)
            return false;
    }
    index = indexes_[at];
    indexes_[at] = kTaken;
    cursor_ = at + 1;
    return true;
}

// Finds the latest filing for a field among all objects. The sorted table holds positions, not
// indexes, so marking a filing as taken does not make it stale; only a new filing does.
bool scope::take_by_search(const void* field, intptr_t& index)
{
    if (!by_field_current_) {
        by_field_.clear();
        by_field_.reserve(fields_.size());
        for (std::size_t i = 0; i < fields_.size(); ++i)
            by_field_.emplace_back(fields_[i], i);
        // Of two filings for one field the later one comes last, and wins.
        std::stable_sort(by_field_.begin(), by_field_.end(), [](const auto& a, const auto& b) {
            return std::less<const void*>()(a.first, b.first);
        });
        by_field_current_ = true;
    }
    // The entry just before the upper bound is the last one for this field. If it is already taken
    // the answer is false, and an older filing behind it is never brought back.
    auto it = std::upper_bound(by_field_.begin(), by_field_.end(), field, [](const void* f, const auto& e) {
        return std::less<const void*>()(f, e.first);
    });
    if (it == by_field_.begin() || (--it)->first != field || indexes_[it->second] == kTaken)
        return false;
    index = indexes_[it->second];
    indexes_[it->second] = kTaken;
    return true;
}

// Hands out a field's index once; false means there is no open scope, no filing, or the field's
// latest filing was already taken.
bool take_index(const void* field, intptr_t& index)
{
    scope* s = g_scope;
    if (!s || s->fields_.empty())
        return false;
    if (s->fixing_ && s->take_from_object(field, index))
        return true;
    return s->take_by_search(field, index);
}

void bad_record() { sys_error(kernel_errors::BAD_RECORD); }
}  // namespace kernel_fixup

ENTITY* read_array(ENTITY** array, intptr_t index)
{
    if (!array || index < 0)
        return nullptr;
    const kernel_fixup::scope* s = kernel_fixup::g_scope;
    // A negative array_count() switches the bound check off. Otherwise an index equal to the count
    // is already refused: a count of 5 admits 0 to 4.
    if (s && s->array_count() >= 0 && index >= s->array_count())
        sys_error(kernel_errors::BAD_RECORD);
    return array[index];
}

const char* format_pointer(const ENTITY* e, int create)
{
    // Eight buffers are used in turn, so several results can appear in one print call. A result is
    // overwritten by the eighth call after it and must not be freed or kept for long; longer text
    // is cut to fit.
    static char buffers[8][96];
    static int next = 0;
    char* buf = buffers[next];
    next = (next + 1) % 8;
    if (!e)
        std::snprintf(buf, sizeof buffers[0], "$-1");
    else
        std::snprintf(buf, sizeof buffers[0], "%s $%d", e->type_name(), e->lookup(create));
    return buf;
}

// Asks for the code at the named class's own level rather than the leaf code, so objects of
// classes derived from it can match as well. Null gives false.
#define KERNEL_DEFINE_IS(NAME) \
    logical is_##NAME(const ENTITY* e) { return e && e->identity(NAME##_LEVEL) == NAME##_TYPE; }
// identity(0) is the leaf's own code, so the root cannot be tested by level.
logical is_ENTITY(const ENTITY* e) { return e != nullptr; }
KERNEL_DEFINE_IS(ATTRIB)
KERNEL_DEFINE_IS(BODY)
KERNEL_DEFINE_IS(LUMP)
KERNEL_DEFINE_IS(SHELL)
KERNEL_DEFINE_IS(SUBSHELL)
KERNEL_DEFINE_IS(FACE)
KERNEL_DEFINE_IS(LOOP)
KERNEL_DEFINE_IS(COEDGE)
KERNEL_DEFINE_IS(EDGE)
KERNEL_DEFINE_IS(VERTEX)
KERNEL_DEFINE_IS(APOINT)
KERNEL_DEFINE_IS(WIRE)
KERNEL_DEFINE_IS(TRANSFORM)
KERNEL_DEFINE_IS(SURFACE)
KERNEL_DEFINE_IS(CURVE)
KERNEL_DEFINE_IS(PCURVE)
KERNEL_DEFINE_IS(PLANE)
KERNEL_DEFINE_IS(CONE)
KERNEL_DEFINE_IS(SPHERE)
KERNEL_DEFINE_IS(TORUS)
KERNEL_DEFINE_IS(SPLINE)
KERNEL_DEFINE_IS(STRAIGHT)
KERNEL_DEFINE_IS(ELLIPSE)
KERNEL_DEFINE_IS(INTCURVE)
#undef KERNEL_DEFINE_IS

// --- ATTRIB -------------------------------------------------------------------------

ATTRIB::ATTRIB(ENTITY* owner)
{
    if (owner)
        hook(owner);
}

ATTRIB::~ATTRIB() = default;

// Appends the attribute at the end of the owner's chain, keeping the order of attachment. The old
// links are simply overwritten, so an attribute already in a chain must be unhooked first, as
// move() does. The owner must not be null.
void ATTRIB::hook(ENTITY* owner)
{
    ATTRIB* last = owner->attrib();
    int guard = 0;
    while (last && last->next_ptr && guard++ < 1000000)
        last = last->next_ptr;
    backup();
    if (last) {
        last->backup();
        last->next_ptr = this;
    } else {
        // An empty chain has no last attribute to link from, so the owner's head pointer is set,
        // and only then is the owner backed up.
        owner->backup();
        kernel_access::attrib(owner) = this;
    }
    previous_ptr = last;
    next_ptr = nullptr;
    entity_ptr = owner;
}

// Copies the links as they stand without entering the chain: the neighbours and the owner go on
// pointing at the other attribute.
ATTRIB& ATTRIB::operator=(const ATTRIB& other)
{
    if (this != &other) {
        ENTITY::operator=(other);
        entity_ptr = other.entity_ptr;
        next_ptr = other.next_ptr;
        previous_ptr = other.previous_ptr;
    }
    return *this;
}

ENTITY* ATTRIB::make_copy() const
{
    ATTRIB* c = ACIS_NEW ATTRIB;
    *c = *this;
    fixup_copy(c);
    return c;
}

int ATTRIB::identity(int level) const { KERNEL_IDENTITY_BODY(ATTRIB_TYPE, ATTRIB_LEVEL, ENTITY) }
const char* ATTRIB::type_name() const { return "attrib"; }
int ATTRIB::size() const { return sizeof(ATTRIB); }

void ATTRIB::debug_ent(FILE* fp) const
{
    if (!fp)
        fp = stdout;
    ENTITY::debug_ent(fp);
    std::fprintf(fp, "\tOwner: %s\n", format_pointer(entity_ptr, 1));
}

void ATTRIB::save(ENTITY_LIST& list) const
{
    save_begin(0);
    save_common(list);
    save_end(list);
}

void ATTRIB::save_common(ENTITY_LIST& list) const
{
    // The order written here, base fields, next, previous, owner, is the order restore_common
    // reads. A change to one needs the same change in the other, or fields would receive each
    // other's values.
    write_id_level("attrib", ATTRIB_LEVEL);
    ENTITY::save_common(list);
    write_ptr(next_ptr, list);
    write_ptr(previous_ptr, list);
    write_ptr(entity_ptr, list);
}

void ATTRIB::restore_common()
{
    ENTITY::restore_common();
    read_ptr(next_ptr);
    read_ptr(previous_ptr);
    read_ptr(entity_ptr);
}

ENTITY* ATTRIB::copy_data(ENTITY_LIST& list, pointer_map* pm, logical dpcpy_skip, SCAN_TYPE reason) const
{
    ATTRIB* c = ACIS_NEW ATTRIB;
    c->copy_common(list, this, pm, dpcpy_skip, reason);
    return c;
}

void ATTRIB::copy_common(ENTITY_LIST& list, const ATTRIB* src, pointer_map* pm, int dpcpy_skip, SCAN_TYPE reason)
{
    ENTITY::copy_common(list, src, pm, dpcpy_skip, reason);
    // The base part has already coped with a null source; the links below read src directly and
    // are left as they were constructed.
    if (!src)
        return;
    copy_ptr(next_ptr, src->next_ptr, list);
    copy_ptr(previous_ptr, src->previous_ptr, list);
    copy_ptr(entity_ptr, src->entity_ptr, list);
}

void ATTRIB::fix_pointers(ENTITY** array, SCAN_TYPE reason) { fix_common(array, reason); }

void ATTRIB::fix_common(ENTITY** array, SCAN_TYPE reason)
{
    ENTITY::fix_common(array, reason);
    fix_ptr(array, next_ptr);
    fix_ptr(array, previous_ptr);
    fix_ptr(array, entity_ptr);
}

void ATTRIB::fixup_copy(ATTRIB* copy) const { ENTITY::fixup_copy(copy); }

void ATTRIB::lose()
{
    if (is_lost())
        return;
    // The neighbours are joined up before ENTITY::lose runs, which then loses any attributes
    // hanging on this attribute itself. It also moves the owner's head on, which the loop in the
    // owner's lose() depends on.
    unhook();
    ENTITY::lose();
}

int ATTRIB::lookup(int create) const { return ENTITY::lookup(create); }

// Joins the neighbours around this attribute: in a chain A, B, C, unhooking B points A at C and C
// back at A. A null entity_ptr means it is in no chain, so a repeated call does nothing.
void ATTRIB::unhook()
{
    if (!entity_ptr)
        return;
    backup();
    if (previous_ptr) {
        previous_ptr->backup();
        previous_ptr->next_ptr = next_ptr;
    } else if (entity_ptr->attrib() == this) {
        // Without a predecessor the owner's head is moved on, but only if it really points here,
        // so another attribute's chain is not overwritten.
        entity_ptr->backup();
        kernel_access::attrib(entity_ptr) = next_ptr;
    }
    if (next_ptr) {
        next_ptr->backup();
        next_ptr->previous_ptr = previous_ptr;
    }
    entity_ptr = nullptr;
    next_ptr = previous_ptr = nullptr;
}

// A null new owner leaves the attribute detached.
void ATTRIB::move(ENTITY* new_owner)
{
    unhook();
    if (new_owner)
        hook(new_owner);
}

logical ATTRIB::duplicatable() const { return TRUE; }
logical ATTRIB::copyable() const { return TRUE; }
logical ATTRIB::savable() const { return TRUE; }
logical ATTRIB::moveable() const { return TRUE; }
logical ATTRIB::pattern_copyable() const { return FALSE; }
logical ATTRIB::pattern_compatible() const { return FALSE; }
void ATTRIB::split_owner(ENTITY*) {}
void ATTRIB::merge_owner(ENTITY*, logical) {}
void ATTRIB::trans_owner(const SPAtransf&) {}
void ATTRIB::trans_owner_list(const SPAtransf&, ENTITY_LIST&) {}
void ATTRIB::reverse_owner() {}
void ATTRIB::warp_owner(void*) {}
void ATTRIB::lop_change_owner() {}
void ATTRIB::replace_owner_geometry(ENTITY*) {}
logical ATTRIB::replace_owner(ENTITY*, logical) { return FALSE; }
void ATTRIB::copy_owner(ENTITY*) {}
void ATTRIB::to_tolerant_owner(ENTITY*) {}
void ATTRIB::from_tolerant_owner(ENTITY*) {}

// --- searches and notifications ----------------------------------------------------

ATTRIB* find_leaf_attrib(const ENTITY* e, int type)
{
    if (!e)
        return nullptr;
    for (ATTRIB* a = e->attrib(); a; a = a->next())
        if (a->identity(0) == type)
            return a;
    return nullptr;
}

// Takes the type from a itself and starts behind it, so it continues a search begun with
// find_leaf_attrib.
ATTRIB* find_next_leaf_attrib(const ATTRIB* a)
{
    if (!a)
        return nullptr;
    const int type = a->identity(0);
    for (ATTRIB* n = a->next(); n; n = n->next())
        if (n->identity(0) == type)
            return n;
    return nullptr;
}

ATTRIB* find_attrib(const ENTITY* e, int type, int level)
{
    if (!e)
        return nullptr;
    for (ATTRIB* a = e->attrib(); a; a = a->next())
        if (a->identity(level) == type)
            return a;
    return nullptr;
}

namespace {
// Takes a snapshot of the chain for the notifications, whose callbacks may lose, move or add
// attributes while the loop runs. The callers therefore test again that each attribute is not lost
// and still belongs to e; attributes added meanwhile are not notified.
std::vector<ATTRIB*> chain_of(const ENTITY* e)
{
    std::vector<ATTRIB*> out;
    if (e)
        for (ATTRIB* a = e->attrib(); a; a = a->next())
            out.push_back(a);
    return out;
}
}

void notify_split_owner(ENTITY* e, ENTITY* new_piece)
{
    for (ATTRIB* a : chain_of(e))
        if (!a->is_lost() && a->entity() == e)
            a->split_owner(new_piece);
}

void notify_merge_owner(ENTITY* e, ENTITY* other, logical deleting)
{
    for (ATTRIB* a : chain_of(e))
        if (!a->is_lost() && a->entity() == e)
            a->merge_owner(other, deleting);
}

void notify_copy_owner(ENTITY* e, ENTITY* copy)
{
    for (ATTRIB* a : chain_of(e))
        if (!a->is_lost() && a->entity() == e)
            a->copy_owner(copy);
}

void notify_trans_owner(ENTITY* e, const SPAtransf& t)
{
    for (ATTRIB* a : chain_of(e))
        if (!a->is_lost() && a->entity() == e)
            a->trans_owner(t);
}

void notify_reverse_owner(ENTITY* e)
{
    for (ATTRIB* a : chain_of(e))
        if (!a->is_lost() && a->entity() == e)
            a->reverse_owner();
}

// --- restore registration ----------------------------------------------------------

restore_def* ENTITY_subclasses = nullptr;
// Both list heads start as constant nulls, set before any constructor of a static object runs, so
// definitions registered from other files are not wiped out later.
restore_def* ATTRIB_subclasses = nullptr;

namespace {
int next_type_code = 1000;
}

// Puts the definition at the front of the parent's list, so the latest registered comes first;
// next_ takes the old head before it is replaced. A given type_code receives the next number, 1000
// for the first and 1001 for the second, so codes depend on registration order and are not fixed
// values.
restore_def::restore_def(restore_def*& parent_head, const char* name, int* type_code, ENTITY* (*restore)(),
                         restore_def*& own_head)
    : name_(name), restore_(restore), own_head_(&own_head), next_(parent_head)
{
    parent_head = this;
    if (type_code)
        *type_code = next_type_code++;
}

namespace {
// Adds no overrides, so a restored attribute answers identity, type_name and size as a plain
// ATTRIB.
struct plain_attrib_access : ATTRIB {
    static ENTITY* restore_plain()
    {
        plain_attrib_access* a = ACIS_NEW plain_attrib_access;
        a->restore_common();
        return a;
    }
};
// Passes no type code and so uses up no number. Its own head is ATTRIB_subclasses, the list under
// which attribute subclasses register.
restore_def attrib_def(ENTITY_subclasses, "attrib", nullptr, plain_attrib_access::restore_plain, ATTRIB_subclasses);
}
