#pragma once
// A table keyed by address: one flat array of slots, each a key beside its
// value (open addressing, linear probing, deletion by shifting back), so
// that millions of entities cost each entity one probe and no allocation of
// its own. The null address is never a key. Nothing is allocated before the
// first entry. An empty Value (PointerTableSet) takes no room: the table is
// then a set of addresses.

#include "SmallBlocks.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The value of a table that is a set.
struct PointerTableSet {};

template <class Key, class Value>
class PointerTable {
public:
    // The value of key, or null.
    Value* find(const Key* key)
    {
        const std::size_t i = slotOf(key);
        return i == npos ? nullptr : &slots_[i].value;
    }
    const Value* find(const Key* key) const
    {
        const std::size_t i = slotOf(key);
        return i == npos ? nullptr : &slots_[i].value;
    }
    bool contains(const Key* key) const { return slotOf(key) != npos; }
    // Starts fetching the slot where a search for key begins, for an entry
    // or a look-up made shortly after: a caller with many keys to put in a
    // table far larger than the caches waits on several slots at once
    // instead of on one after another.
    void prefetch(const Key* key) const
    {
        if (slots_.empty())
            return;
        const Slot* slot = slots_.data() + home(key);
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
        // GCC drops a __builtin_prefetch whose address comes through this
        // mix of the key's bits; the instruction is asked for directly.
        asm volatile("prefetcht0 %0"
                     :
                     : "m"(*reinterpret_cast<const char*>(slot)));
#else
        __builtin_prefetch(slot);
#endif
    }

    // The value of key, made (value-initialised) when the key is new. The
    // reference holds until the next entry is made.
    Value& operator[](const Key* key) { return slots_[insertSlot(key, nullptr)].value; }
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
            slots_[i].value = std::move(value);
        return made;
    }

    void erase(const Key* key)
    {
        std::size_t i = slotOf(key);
        if (i == npos)
            return;
        // Entries after the hole that may not stand before their home move into it.
        for (std::size_t j = (i + 1) & mask_; slots_[j].key != nullptr; j = (j + 1) & mask_) {
            const std::size_t k = home(slots_[j].key);
            const bool movable = i <= j ? (k <= i || k > j) : (k <= i && k > j);
            if (movable) {
                slots_[i] = std::move(slots_[j]);
                i = j;
            }
        }
        slots_[i] = Slot();
        --count_;
    }

    // Room for n entries in all without regrowing.
    void reserve(std::size_t n)
    {
        std::size_t slotCount = slots_.empty() ? minimumSlots : slots_.size();
        while (n * 4 > slotCount * 3)
            slotCount *= 2;
        if (slotCount != slots_.size())
            rehash(slotCount);
    }
    void clear()
    {
        slots_.clear();
        slots_.shrink_to_fit();
        count_ = 0;
        mask_ = 0;
    }
    // Empties the table and keeps its slots for the entries to come.
    void clearKeepingRoom()
    {
        for (Slot& s : slots_)
            s = Slot();
        count_ = 0;
    }
    std::size_t size() const { return count_; }
    std::size_t slotCount() const { return slots_.size(); }
    bool empty() const { return count_ == 0; }

    // f(key, value) for every entry, in no particular order.
    template <class F>
    void forEach(F f) const
    {
        for (const Slot& s : slots_)
            if (s.key != nullptr)
                f(s.key, s.value);
    }

private:
    static constexpr std::size_t npos = ~std::size_t(0);
    static constexpr std::size_t minimumSlots = 16;
    // Blocks of the heap and of the kernel's slabs start on 16 bytes.
    static constexpr unsigned grainBits = 4;

    struct Slot {
        const Key* key = nullptr;
        [[no_unique_address]] Value value{};
    };

    std::size_t home(const Key* key) const
    {
        // Every bit of the address stirs every bit of the home, and the home
        // is its low bits. Addresses made together (a slab's blocks, one after
        // another) then land far apart, and so do keys that arrive in the
        // order of another table's slots (a free list refilled from a table's
        // walk): grouping them by page, or keeping the top bits of a product,
        // lets such keys pile into one run thousands of slots long.
        std::uint64_t x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) >> grainBits;
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53ULL;
        x ^= x >> 33;
        return static_cast<std::size_t>(x) & mask_;
    }
    std::size_t slotOf(const Key* key) const
    {
        if (count_ == 0 || key == nullptr)
            return npos;
        for (std::size_t i = home(key); slots_[i].key != nullptr; i = (i + 1) & mask_)
            if (slots_[i].key == key)
                return i;
        return npos;
    }
    std::size_t insertSlot(const Key* key, bool* made)
    {
        if ((count_ + 1) * 4 > slots_.size() * 3)
            rehash(slots_.empty() ? minimumSlots : slots_.size() * 2);
        std::size_t i = home(key);
        while (slots_[i].key != nullptr) {
            if (slots_[i].key == key) {
                if (made)
                    *made = false;
                return i;
            }
            i = (i + 1) & mask_;
        }
        slots_[i].key = key;
        ++count_;
        if (made)
            *made = true;
        return i;
    }
    void rehash(std::size_t slotCount)
    {
        Slots old(slotCount);
        old.swap(slots_);
        mask_ = slotCount - 1;
        for (Slot& s : old) {
            if (s.key == nullptr)
                continue;
            std::size_t i = home(s.key);
            while (slots_[i].key != nullptr)
                i = (i + 1) & mask_;
            slots_[i] = std::move(s);
        }
    }

    using Slots = std::vector<Slot, kernel_blocks::table_allocator<Slot>>;
    Slots slots_;  // a null key: empty
    std::size_t count_ = 0;
    std::size_t mask_ = 0;
};
