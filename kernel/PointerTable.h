#pragma once
// A table keyed by address: one flat array of keys and one of values (open
// addressing, linear probing, deletion by shifting back), so that millions
// of entities cost each entity one probe and no allocation of its own. The
// null address is never a key. Nothing is allocated before the first entry.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <class Key, class Value>
class PointerTable {
public:
    // The value of key, or null.
    Value* find(const Key* key)
    {
        const std::size_t i = slotOf(key);
        return i == npos ? nullptr : &values_[i];
    }
    const Value* find(const Key* key) const
    {
        const std::size_t i = slotOf(key);
        return i == npos ? nullptr : &values_[i];
    }
    bool contains(const Key* key) const { return slotOf(key) != npos; }

    // The value of key, made (value-initialised) when the key is new. The
    // reference holds until the next entry is made.
    Value& operator[](const Key* key) { return values_[insertSlot(key, nullptr)]; }
    // True when key was new; its value is left value-initialised (a set).
    bool add(const Key* key)
    {
        bool made = false;
        insertSlot(key, &made);
        return made;
    }
    // True when key was new (and now holds value); an existing key keeps its value.
    bool insert(const Key* key, Value value)
    {
        bool made = false;
        const std::size_t i = insertSlot(key, &made);
        if (made)
            values_[i] = std::move(value);
        return made;
    }

    void erase(const Key* key)
    {
        std::size_t i = slotOf(key);
        if (i == npos)
            return;
        // Entries after the hole that may not stand before their home move into it.
        for (std::size_t j = (i + 1) & mask_; keys_[j] != nullptr; j = (j + 1) & mask_) {
            const std::size_t k = home(keys_[j]);
            const bool movable = i <= j ? (k <= i || k > j) : (k <= i && k > j);
            if (movable) {
                keys_[i] = keys_[j];
                values_[i] = std::move(values_[j]);
                i = j;
            }
        }
        keys_[i] = nullptr;
        values_[i] = Value();
        --count_;
    }

    // Room for n entries in all without regrowing.
    void reserve(std::size_t n)
    {
        std::size_t slotCount = keys_.empty() ? minimumSlots : keys_.size();
        while (n * 4 > slotCount * 3)
            slotCount *= 2;
        if (slotCount != keys_.size())
            rehash(slotCount);
    }
    void clear()
    {
        keys_.clear();
        values_.clear();
        keys_.shrink_to_fit();
        values_.shrink_to_fit();
        count_ = 0;
        mask_ = 0;
    }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    // f(key, value) for every entry, in no particular order.
    template <class F>
    void forEach(F f) const
    {
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i] != nullptr)
                f(keys_[i], values_[i]);
    }

private:
    static constexpr std::size_t npos = ~std::size_t(0);
    static constexpr std::size_t minimumSlots = 16;

    std::size_t home(const Key* key) const
    {
        // Addresses share their low bits: mixed before masking.
        std::uint64_t x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        return static_cast<std::size_t>(x) & mask_;
    }
    std::size_t slotOf(const Key* key) const
    {
        if (count_ == 0 || key == nullptr)
            return npos;
        for (std::size_t i = home(key); keys_[i] != nullptr; i = (i + 1) & mask_)
            if (keys_[i] == key)
                return i;
        return npos;
    }
    std::size_t insertSlot(const Key* key, bool* made)
    {
        if ((count_ + 1) * 4 > keys_.size() * 3)
            rehash(keys_.empty() ? minimumSlots : keys_.size() * 2);
        std::size_t i = home(key);
        while (keys_[i] != nullptr) {
            if (keys_[i] == key) {
                if (made)
                    *made = false;
                return i;
            }
            i = (i + 1) & mask_;
        }
        keys_[i] = key;
        ++count_;
        if (made)
            *made = true;
        return i;
    }
    void rehash(std::size_t slotCount)
    {
        std::vector<const Key*> oldKeys(slotCount, nullptr);
        std::vector<Value> oldValues(slotCount);
        oldKeys.swap(keys_);
        oldValues.swap(values_);
        mask_ = slotCount - 1;
        for (std::size_t j = 0; j < oldKeys.size(); ++j) {
            if (oldKeys[j] == nullptr)
                continue;
            std::size_t i = home(oldKeys[j]);
            while (keys_[i] != nullptr)
                i = (i + 1) & mask_;
            keys_[i] = oldKeys[j];
            values_[i] = std::move(oldValues[j]);
        }
    }

    std::vector<const Key*> keys_;  // null: empty
    std::vector<Value> values_;
    std::size_t count_ = 0;
    std::size_t mask_ = 0;
};
