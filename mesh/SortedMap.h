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

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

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
    // merge.
    void mergeNew(std::vector<value_type>&& more)
    {
        if (more.empty())
            return;
        if (items_.empty()) {
            // Nothing to merge with: the entries become the map.
            items_ = std::move(more);
            std::vector<value_type>().swap(more);
            keys_.resize(items_.size());
            std::transform(items_.begin(), items_.end(), keys_.begin(), [](const value_type& e) { return e.first; });
            return;
        }
        // Into a new array, each entry moved once: growing the old one and
        // merging in place would move most entries three times.
        std::vector<value_type> merged;
        merged.reserve(items_.size() + more.size());
        std::merge(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()),
                   std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()), std::back_inserter(merged),
                   [](const value_type& a, const value_type& b) { return a.first < b.first; });
        items_ = std::move(merged);
        std::vector<value_type>().swap(more);
        keys_.resize(items_.size());
        std::transform(items_.begin(), items_.end(), keys_.begin(), [](const value_type& e) { return e.first; });
    }

private:
    std::size_t position(Key key) const
    {
        return static_cast<std::size_t>(std::lower_bound(keys_.begin(), keys_.end(), key) - keys_.begin());
    }

    std::vector<value_type> items_;
    std::vector<Key> keys_;
};
