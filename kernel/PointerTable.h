#pragma once
// A table keyed by address: one flat array of slots, each a key beside its
// value (open addressing, linear probing, deletion by shifting back), so
// that millions of entities cost each entity one probe and no allocation of
// its own. The null address is never a key. Nothing is allocated before the
// first entry. An empty Value (PointerTableSet) takes no room: the table is
// then a set of addresses.

#include "SmallBlocks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The value of a table that is a set.
struct PointerTableSet {};

// Where an address's search starts in a table of addresses: every bit of
// the address stirs every bit of the result, and a table takes its low bits.
// Addresses made together (a slab's blocks, one after another) then land far
// apart, and so do keys that arrive in the order of another table's slots (a
// free list refilled from a table's walk): grouping them by page, or keeping
// the top bits of a product, lets such keys pile into one run thousands of
// slots long.
inline std::size_t pointer_table_mix(const void* key)
{
    // Blocks of the heap and of the kernel's slabs start on 16 bytes.
    constexpr unsigned grainBits = 4;
    std::uint64_t x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) >> grainBits;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return static_cast<std::size_t>(x);
}

// The slot count, a power of two from `current` (or `minimum` when there are
// none yet), that holds n entries at no more than three quarters full.
inline std::size_t pointer_table_slots_for(std::size_t n, std::size_t current, std::size_t minimum)
{
    std::size_t slotCount = current == 0 ? minimum : current;
    while (n * 4 > slotCount * 3)
        slotCount *= 2;
    return slotCount;
}

// Closes the hole at slot i of a linear-probing table by moving back each
// later entry of its run that may not stand before its home (`homeOf` of
// the slot); returns the slot left empty, which the caller clears.
template <class Slots, class IsEmpty, class HomeOf>
std::size_t pointer_table_close_hole(Slots& table, std::size_t mask, std::size_t i, IsEmpty isEmpty, HomeOf homeOf)
{
    for (std::size_t j = (i + 1) & mask; !isEmpty(table[j]); j = (j + 1) & mask) {
        const std::size_t k = homeOf(table[j]);
        const bool movable = i <= j ? (k <= i || k > j) : (k <= i && k > j);
        if (movable) {
            table[i] = std::move(table[j]);
            i = j;
        }
    }
    return i;
}

// Issues a fetch of the cache line at p for a write soon after.
inline void pointer_table_prefetch(const void* p)
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // GCC drops a __builtin_prefetch whose address comes through this
    // mix of the key's bits; the instruction is asked for directly.
    asm volatile("prefetcht0 %0"
                 :
                 : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}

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
        pointer_table_prefetch(slots_.data() + home(key));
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
        i = pointer_table_close_hole(
            slots_, mask_, i, [](const Slot& slot) { return slot.key == nullptr; },
            [this](const Slot& slot) { return home(slot.key); });
        slots_[i] = Slot();
        --count_;
    }

    // Room for n entries in all without regrowing.
    void reserve(std::size_t n)
    {
        const std::size_t slotCount = pointer_table_slots_for(n, slots_.size(), minimumSlots);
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

    struct Slot {
        const Key* key = nullptr;
        [[no_unique_address]] Value value{};
    };

    std::size_t home(const Key* key) const { return pointer_table_mix(key) & mask_; }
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

// A table of addresses, each with a few bits of flags, kept in one word a
// slot: the address in the low bits and the flags above it. A table noting
// millions of entities (a board's record of a large file's restore) then
// takes half the memory of a slot of key beside value, and half the fresh
// pages and cache lines. An address too wide to share its word with the
// flags (none on today's systems) is kept in a plain table beside.
template <class Key>
class PointerFlagTable {
public:
    // Flags take the bits above the widest user address.
    static constexpr unsigned addressBits = 56;
    static constexpr unsigned flagBits = 64 - addressBits;

    // The flags of key; 0 for a key not in the table.
    unsigned flags(const Key* key) const
    {
        if (!fits(key))
            return wideFlags(key);
        const std::size_t i = slotOf(key);
        return i == npos ? 0u : static_cast<unsigned>(slots_[i] >> addressBits);
    }
    bool contains(const Key* key) const
    {
        if (!fits(key))
            return wide_.contains(key);
        return slotOf(key) != npos;
    }
    // Adds flags (below 1 << flagBits) to those of key, entering the key when new.
    void mark(const Key* key, unsigned flags)
    {
        if (!fits(key)) {
            wide_[key] |= flags;
            return;
        }
        std::uint64_t& slot = slots_[insertSlot(key)];
        slot |= static_cast<std::uint64_t>(flags) << addressBits;
    }
    void prefetch(const Key* key) const
    {
        if (!slots_.empty() && fits(key))
            pointer_table_prefetch(slots_.data() + home(word(key)));
    }
    void erase(const Key* key)
    {
        if (!fits(key)) {
            wide_.erase(key);
            return;
        }
        std::size_t i = slotOf(key);
        if (i == npos)
            return;
        i = pointer_table_close_hole(
            slots_, mask_, i, [](std::uint64_t slot) { return slot == 0; },
            [this](std::uint64_t slot) { return home(slot & addressMask); });
        slots_[i] = 0;
        --count_;
    }
    // Room for n entries in all without regrowing.
    void reserve(std::size_t n)
    {
        const std::size_t slotCount = pointer_table_slots_for(n, slots_.size(), minimumSlots);
        if (slotCount != slots_.size())
            rehash(slotCount);
    }
    // Empties the table and keeps its slots for the entries to come.
    void clearKeepingRoom()
    {
        std::fill(slots_.begin(), slots_.end(), std::uint64_t(0));
        count_ = 0;
        wide_.clear();
    }
    std::size_t size() const { return count_ + wide_.size(); }
    std::size_t slotCount() const { return slots_.size(); }
    bool empty() const { return size() == 0; }

private:
    static constexpr std::size_t npos = ~std::size_t(0);
    static constexpr std::size_t minimumSlots = 16;
    static constexpr std::uint64_t addressMask = (std::uint64_t(1) << addressBits) - 1;

    static std::uint64_t word(const Key* key)
    {
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
    }
    // The null address is no key: a zero word is an empty slot.
    static bool fits(const Key* key) { return key != nullptr && (word(key) & ~addressMask) == 0; }
    unsigned wideFlags(const Key* key) const
    {
        const unsigned* found = wide_.find(key);
        return found != nullptr ? *found : 0u;
    }
    std::size_t home(std::uint64_t address) const
    {
        return pointer_table_mix(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address))) & mask_;
    }
    std::size_t slotOf(const Key* key) const
    {
        if (count_ == 0)
            return npos;
        const std::uint64_t address = word(key);
        for (std::size_t i = home(address); slots_[i] != 0; i = (i + 1) & mask_)
            if ((slots_[i] & addressMask) == address)
                return i;
        return npos;
    }
    std::size_t insertSlot(const Key* key)
    {
        if ((count_ + 1) * 4 > slots_.size() * 3)
            rehash(slots_.empty() ? minimumSlots : slots_.size() * 2);
        const std::uint64_t address = word(key);
        std::size_t i = home(address);
        while (slots_[i] != 0) {
            if ((slots_[i] & addressMask) == address)
                return i;
            i = (i + 1) & mask_;
        }
        slots_[i] = address;
        ++count_;
        return i;
    }
    void rehash(std::size_t slotCount)
    {
        Slots old(slotCount);
        old.swap(slots_);
        mask_ = slotCount - 1;
        for (const std::uint64_t s : old) {
            if (s == 0)
                continue;
            std::size_t i = home(s & addressMask);
            while (slots_[i] != 0)
                i = (i + 1) & mask_;
            slots_[i] = s;
        }
    }

    using Slots = std::vector<std::uint64_t, kernel_blocks::table_allocator<std::uint64_t>>;
    Slots slots_;  // 0: empty
    std::size_t count_ = 0;
    std::size_t mask_ = 0;
    PointerTable<Key, unsigned> wide_;
};
