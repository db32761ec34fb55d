#pragma once
// Attributes: entities chained on an owner in creation order.

#include "ENTITY.h"

class ATTRIB : public ENTITY {
public:
    // Appends to the end of owner's chain (backing up the owner and the old
    // last attribute). A null owner makes a free-standing attribute.
    explicit ATTRIB(ENTITY* owner = nullptr);

    ENTITY* make_copy() const override;

protected:
    ~ATTRIB() override;

public:
    int identity(int level = 0) const override;
    const char* type_name() const override;
    int size() const override;
    void debug_ent(FILE* fp) const override;
    void save(ENTITY_LIST& list) const override;
    ENTITY* copy_data(ENTITY_LIST& list, pointer_map* pm = nullptr, logical dpcpy_skip = FALSE,
                      SCAN_TYPE reason = SCAN_COPY) const override;
    void fix_pointers(ENTITY** array, SCAN_TYPE reason) override;
    void lose() override;
    ENTITY* owner() const override { return entity_ptr; }
    int lookup(int create) const override;

    // Attribute slots, in the protocol's order.
    virtual void move(ENTITY* new_owner);
    virtual logical duplicatable() const;
    virtual logical copyable() const;
    virtual logical savable() const;
    virtual logical moveable() const;
    virtual logical pattern_copyable() const;
    virtual logical pattern_compatible() const;
    virtual void split_owner(ENTITY* new_piece);
    virtual void merge_owner(ENTITY* other, logical deleting_owner);
    virtual void trans_owner(const SPAtransf& t);
    virtual void trans_owner_list(const SPAtransf& t, ENTITY_LIST& list);
    virtual void reverse_owner();
    virtual void warp_owner(void* law);
    virtual void lop_change_owner();
    virtual void replace_owner_geometry(ENTITY* new_geometry);
    virtual logical replace_owner(ENTITY* other, logical replace_owner_geometry);
    virtual void copy_owner(ENTITY* copy);
    virtual void to_tolerant_owner(ENTITY* tolerant);
    virtual void from_tolerant_owner(ENTITY* non_tolerant);

    ENTITY* entity() const { return entity_ptr; }
    ATTRIB* next() const { return next_ptr; }
    ATTRIB* previous() const { return previous_ptr; }

    // Detaches from the owner (with backups); the attribute stays alive, owned by nobody.
    void unhook();

    // Assigns the kernel fields: attribute pointer, owner, next and previous.
    ATTRIB& operator=(const ATTRIB& other);

protected:
    void save_common(ENTITY_LIST& list) const;
    void restore_common();
    void copy_common(ENTITY_LIST& list, const ATTRIB* src, pointer_map* pm = nullptr, int dpcpy_skip = 0,
                     SCAN_TYPE reason = SCAN_COPY);
    void fix_common(ENTITY** array, SCAN_TYPE reason);
    void fixup_copy(ATTRIB* copy) const;

    // Appends this attribute to the end of owner's chain.
    void hook(ENTITY* owner);

private:
    friend struct kernel_access;
    ENTITY* entity_ptr = nullptr;
    ATTRIB* next_ptr = nullptr;
    ATTRIB* previous_ptr = nullptr;
};

// First attribute on e, in chain order, whose identity(0) is type; null for null e.
ATTRIB* find_leaf_attrib(const ENTITY* e, int type);
// The next attribute after a in its chain with the same identity(0); null for null a.
ATTRIB* find_next_leaf_attrib(const ATTRIB* a);
// First attribute on e whose identity at the given level is type.
ATTRIB* find_attrib(const ENTITY* e, int type, int level);

// Owner-change notifications: each attribute of e is told, in chain order
// (the chain is copied first, so a callback may add attributes).
void notify_split_owner(ENTITY* e, ENTITY* new_piece);
void notify_merge_owner(ENTITY* e, ENTITY* other, logical deleting);
void notify_copy_owner(ENTITY* e, ENTITY* copy);
void notify_trans_owner(ENTITY* e, const SPAtransf& t);
void notify_reverse_owner(ENTITY* e);
