#pragma once
// A map from integer keys kept as one array of (key, value) sorted by key,
// with the keys alone beside it for the searches: the surface stage enters
// its voxels and corners in key order, hundreds of thousands of them, and
// then looks them up many times over; a tree would allocate a node each and
// chase pointers for every look-up.
//
// Entering a key below the last one moves the entries after it, and any
// entry added moves the others: references into the map last only until
// the next entry is added.

#include "MeshThreads.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <tuple>
#include <utility>
#include <vector>

// Reserves room for n items and first touches its fresh pages on up to
// `threads` threads. Memory the system hands out is mapped page by page at
// the first write, and a single thread filling a large array spends much of
// its time taking those faults one after another; taken on the workers they
// overlap, and the fill then writes to memory in place.
template <typename T>
void reserveOnThreads(std::vector<T>& items, std::size_t n, int threads)
{
    if (n <= items.capacity()) {
        items.reserve(n);
        return;
    }
    items.reserve(n);
    if (threads == 1)
        return;
    constexpr std::size_t page = 4096, pagesPerBlock = 256;
    struct Room {
        unsigned char* from;
        std::size_t bytes;
    } room{reinterpret_cast<unsigned char*>(items.data() + items.size()), (n - items.size()) * sizeof(T)};
#ifdef __linux__
    // A room of many megabytes is asked for on large pages, where the
    // system has them: a fault then maps two megabytes, not four
    // kilobytes, and the faults, which the threads take partly one after
    // another, are hundreds, not thousands. Only advice.
    constexpr std::uintptr_t largePage = std::uintptr_t{1} << 21;
    if (room.bytes >= 4 * largePage) {
        const auto from = reinterpret_cast<std::uintptr_t>(room.from);
        const std::uintptr_t first = (from + largePage - 1) & ~(largePage - 1), end = (from + room.bytes) & ~(largePage - 1);
        if (end > first)
            madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
#endif
    const std::size_t pages = (room.bytes + page - 1) / page;
    parallelblocks::runBlocks(
        static_cast<int>((pages + pagesPerBlock - 1) / pagesPerBlock), threads,
        [](void* context, int block) {
            const Room& r = *static_cast<const Room*>(context);
            const std::size_t first = static_cast<std::size_t>(block) * pagesPerBlock * page;
            const std::size_t end = std::min(r.bytes, first + pagesPerBlock * page);
            for (std::size_t at = first; at < end; at += page)
                r.from[at] = 0;
        },
        &room);
}

// As resize to n from empty, with the pages first touched on threads.
template <typename T>
void sizeOnThreads(std::vector<T>& items, std::size_t n, int threads)
{
    reserveOnThreads(items, n, threads);
    items.resize(n);
}

// The first position in the ascending keys whose key is not below the one
// asked for, searched from `from` outward in steps that double: a caller
// whose keys mostly ascend, passing the last answer, finds each near it in
// a few steps instead of across the whole array.
template <typename Key>
std::size_t lowerBoundFrom(const std::vector<Key>& keys, std::size_t from, Key key)
{
    const std::size_t n = keys.size();
    std::size_t low = std::min(from, n), high = low;
    if (low > 0 && !(keys[low - 1] < key)) {
        // Below: every key from `high` on is at least the one asked for.
        std::size_t step = 1;
        while (low > 0 && !(keys[low - 1] < key)) {
            high = low;
            low = low > step ? low - step : 0;
            step *= 2;
        }
    } else {
        // At or above: every key before `low` is below the one asked for.
        std::size_t step = 1;
        high = std::min(n, low + step);
        while (high < n && keys[high - 1] < key) {
            low = high;
            step *= 2;
            high = std::min(n, low + step);
        }
    }
    return static_cast<std::size_t>(std::lower_bound(keys.begin() + static_cast<std::ptrdiff_t>(low),
                                                     keys.begin() + static_cast<std::ptrdiff_t>(high), key) -
                                    keys.begin());
}

template <typename Key, typename Value>
class SortedMap {
public:
    using key_type = Key;
    using mapped_type = Value;
    using value_type = std::pair<Key, Value>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void clear()
    {
        items_.clear();
        keys_.clear();
    }
    void reserve(std::size_t n)
    {
        items_.reserve(n);
        keys_.reserve(n);
    }

    iterator find(Key key)
    {
        const std::size_t at = position(key);
        return at < keys_.size() && keys_[at] == key ? items_.begin() + static_cast<std::ptrdiff_t>(at) : items_.end();
    }
    const_iterator find(Key key) const
    {
        const std::size_t at = position(key);
        return at < keys_.size() && keys_[at] == key ? items_.begin() + static_cast<std::ptrdiff_t>(at) : items_.end();
    }
    bool contains(Key key) const { return find(key) != end(); }
    // As find, searching from position `from` (see lowerBoundFrom), which
    // becomes the position of the first key not below the one asked for.
    iterator findFrom(std::size_t& from, Key key)
    {
        from = lowerBoundFrom(keys_, from, key);
        return from < keys_.size() && keys_[from] == key ? items_.begin() + static_cast<std::ptrdiff_t>(from) : items_.end();
    }
    const_iterator findFrom(std::size_t& from, Key key) const
    {
        from = lowerBoundFrom(keys_, from, key);
        return from < keys_.size() && keys_[from] == key ? items_.begin() + static_cast<std::ptrdiff_t>(from) : items_.end();
    }
    std::size_t count(Key key) const { return contains(key) ? 1u : 0u; }
    Value& at(Key key)
    {
        const auto found = find(key);
        if (found == end())
            throw std::out_of_range("SortedMap::at");
        return found->second;
    }
    const Value& at(Key key) const
    {
        const auto found = find(key);
        if (found == end())
            throw std::out_of_range("SortedMap::at");
        return found->second;
    }
    Value& operator[](Key key) { return try_emplace(key).first->second; }

    // Enters the key with a value made from the arguments unless it is
    // there already.
    template <typename... Args>
    std::pair<iterator, bool> try_emplace(Key key, Args&&... args)
    {
        std::size_t at = keys_.size();
        if (!keys_.empty() && !(keys_.back() < key)) {
            at = position(key);
            if (keys_[at] == key)
                return {items_.begin() + static_cast<std::ptrdiff_t>(at), false};
        }
        keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(at), key);
        const auto placed = items_.emplace(items_.begin() + static_cast<std::ptrdiff_t>(at), std::piecewise_construct,
                                           std::forward_as_tuple(key), std::forward_as_tuple(std::forward<Args>(args)...));
        return {placed, true};
    }
    // The hint is not needed: a key above the last goes at the end anyway.
    template <typename... Args>
    iterator try_emplace(const_iterator, Key key, Args&&... args)
    {
        return try_emplace(key, std::forward<Args>(args)...).first;
    }
    template <typename V>
    std::pair<iterator, bool> emplace(Key key, V&& value)
    {
        return try_emplace(key, std::forward<V>(value));
    }
    template <typename V>
    iterator emplace_hint(const_iterator, Key key, V&& value)
    {
        return try_emplace(key, std::forward<V>(value)).first;
    }

    // Enters the key with the value, or gives the entry held the value.
    template <typename V>
    std::pair<iterator, bool> insert_or_assign(Key key, V&& value)
    {
        auto [at, entered] = try_emplace(key, std::forward<V>(value));
        if (!entered)
            at->second = std::forward<V>(value);
        return {at, entered};
    }
    template <typename V>
    iterator insert_or_assign(const_iterator, Key key, V&& value)
    {
        return insert_or_assign(key, std::forward<V>(value)).first;
    }

    // Enters entries whose keys ascend and are none of the map's, in one
    // merge; the new array's pages are first touched on up to `threads`
    // threads.
    void mergeNew(std::vector<value_type>&& more, int threads = 1)
    {
        if (more.empty())
            return;
        if (items_.empty()) {
            // Nothing to merge with: the entries become the map.
            items_ = std::move(more);
            std::vector<value_type>().swap(more);
            listKeys(threads);
            return;
        }
        // Into a new array, each entry moved once: growing the old one and
        // merging in place would move most entries three times.
        std::vector<value_type> merged;
        const auto byKey = [](const value_type& a, const value_type& b) { return a.first < b.first; };
        const std::size_t total = items_.size() + more.size();
        const int pieces = parallelblocks::blockCount(static_cast<int>(std::min<std::size_t>(total, static_cast<std::size_t>(std::numeric_limits<int>::max()))));
        if constexpr (std::is_default_constructible_v<value_type> && std::is_move_assignable_v<value_type>) {
            if (threads != 1 && pieces > 1) {
                // In pieces side by side: piece i takes the map's entries
                // from the i-th of equal shares on and the new ones from
                // the first not below its first key; the keys are distinct,
                // so where each piece lands is the count before it, and the
                // merge is the one a single pass makes.
                reserveOnThreads(merged, total, threads);
                merged.resize(total);
                struct Pieces {
                    std::vector<value_type>* items;
                    std::vector<value_type>* more;
                    std::vector<value_type>* merged;
                    int count;
                } job{&items_, &more, &merged, pieces};
                parallelblocks::runBlocks(
                    pieces, threads,
                    [](void* context, int piece) {
                        const Pieces& j = *static_cast<const Pieces*>(context);
                        const auto share = [&j](int at) {
                            return j.items->size() * static_cast<std::size_t>(at) / static_cast<std::size_t>(j.count);
                        };
                        const auto firstOfMore = [&j](std::size_t item) {
                            if (item == j.items->size())
                                return j.more->size();
                            const Key key = (*j.items)[item].first;
                            return static_cast<std::size_t>(
                                std::lower_bound(j.more->begin(), j.more->end(), key,
                                                 [](const value_type& v, Key k) { return v.first < k; }) -
                                j.more->begin());
                        };
                        const std::size_t a = piece == 0 ? 0 : share(piece), aEnd = share(piece + 1);
                        const std::size_t b = piece == 0 ? 0 : firstOfMore(a), bEnd = firstOfMore(aEnd);
                        const auto at = [](std::vector<value_type>& v, std::size_t k) {
                            return std::make_move_iterator(v.begin() + static_cast<std::ptrdiff_t>(k));
                        };
                        std::merge(at(*j.items, a), at(*j.items, aEnd), at(*j.more, b), at(*j.more, bEnd),
                                   j.merged->begin() + static_cast<std::ptrdiff_t>(a + b),
                                   [](const value_type& x, const value_type& y) { return x.first < y.first; });
                    },
                    &job);
                items_ = std::move(merged);
                std::vector<value_type>().swap(more);
                listKeys(threads);
                return;
            }
        }
        reserveOnThreads(merged, total, threads);
        std::merge(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()),
                   std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()), std::back_inserter(merged),
                   byKey);
        items_ = std::move(merged);
        std::vector<value_type>().swap(more);
        listKeys(threads);
    }

private:
    void listKeys(int threads)
    {
        keys_.clear();
        sizeOnThreads(keys_, items_.size(), threads);
        runMeshBlocks(static_cast<int>(items_.size()), threads, [this](int, int first, int end) {
            for (int k = first; k < end; ++k)
                keys_[static_cast<std::size_t>(k)] = items_[static_cast<std::size_t>(k)].first;
        });
    }

    std::size_t position(Key key) const
    {
        return static_cast<std::size_t>(std::lower_bound(keys_.begin(), keys_.end(), key) - keys_.begin());
    }

    std::vector<value_type> items_;
    std::vector<Key> keys_;
};
