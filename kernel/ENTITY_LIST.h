#pragma once
// Ordered set of entities without duplicates; copies by value.

#include "PointerTable.h"

#include <vector>

class ENTITY;

class ENTITY_LIST {
public:
    ENTITY_LIST() = default;

    // Index of e; an entity already present keeps its index. Null gives -1.
    int add(ENTITY* e);
    void add(const ENTITY_LIST& other);
    int count() const { return static_cast<int>(items_.size()); }
    int iteration_count() const { return count(); }
    ENTITY* operator[](int i) const { return i >= 0 && i < count() ? items_[i] : nullptr; }
    // Index of e, or -1.
    int lookup(const ENTITY* e) const;
    // Erases e; later indexes shift down by one. Returns its old index or -1.
    int remove(const ENTITY* e);
    void clear();
    // Room for n entities in all without regrowing.
    void reserve(int n);

    // Iteration: init() then next() until null.
    void init() const { cursor_ = 0; }
    ENTITY* next() const { return cursor_ < count() ? items_[cursor_++] : nullptr; }

private:
    // Most lists hold a few entities (a body's faces, an object's
    // connectors): up to this many are searched along their entries, which
    // take room for all of them at once, so a short list costs one
    // allocation instead of a growing array and a table.
    static constexpr int kUnindexed = 8;
    // Built once the list outgrows kUnindexed, then kept until it empties.
    bool indexed() const { return !index_.empty(); }
    int find(const ENTITY* e) const;

    std::vector<ENTITY*> items_;
    PointerTable<ENTITY, int> index_;
    mutable int cursor_ = 0;
};

// Passed through copy operations untouched.
class pointer_map;
