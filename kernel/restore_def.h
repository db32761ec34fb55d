#pragma once
// Registration of restorable classes. Each class registers a restore routine
// under its parent's subclass list; record identifiers ("nodePtr-trv-attrib")
// are resolved from the base end through these lists.

class ENTITY;

class restore_def {
public:
    // Links itself into parent_head and gives *type_code the next free code
    // (from 1000) when type_code is not null. Works in any static-init order.
    restore_def(restore_def*& parent_head, const char* name, int* type_code, ENTITY* (*restore)(),
                restore_def*& own_head);
    restore_def(const restore_def&) = delete;
    restore_def& operator=(const restore_def&) = delete;

    const char* name() const { return name_; }
    ENTITY* (*restore_routine() const)() { return restore_; }
    restore_def* next() const { return next_; }
    restore_def* subclasses() const { return *own_head_; }

private:
    const char* name_;
    ENTITY* (*restore_)();
    restore_def** own_head_;
    restore_def* next_;
};

// Heads of the two root lists; constant-initialised.
extern restore_def* ENTITY_subclasses;
extern restore_def* ATTRIB_subclasses;
