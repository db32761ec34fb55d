#pragma once
// Debug numbering: each class keeps a list that gives its entities the
// numbers 0, 1, 2, ... in order of first lookup.

#include <unordered_map>

class ENTITY;

class DEBUG_LIST {
public:
    explicit DEBUG_LIST(const char* name);
    DEBUG_LIST(const DEBUG_LIST&) = delete;
    DEBUG_LIST& operator=(const DEBUG_LIST&) = delete;

    const char* name() const { return name_; }
    // The entity's number; -1 when it has none and create is 0.
    int lookup(const ENTITY* e, int create);
    int count() const { return static_cast<int>(numbers_.size()); }

private:
    char name_[64];
    std::unordered_map<const ENTITY*, int> numbers_;
};

// Debug lists keyed by the address of a class's type-code variable.
class debug_map {
public:
    debug_map() = default;
    ~debug_map();
    debug_map(const debug_map&) = delete;
    debug_map& operator=(const debug_map&) = delete;

    DEBUG_LIST* find(const void* key) const;
    // Takes ownership of list.
    void add(const void* key, DEBUG_LIST* list);
    void clear();

private:
    std::unordered_map<const void*, DEBUG_LIST*> lists_;
};

extern debug_map dmap;
