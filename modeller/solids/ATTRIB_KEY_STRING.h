#pragma once
// One free text of up to 511 characters on an entity, saved enciphered (the
// string cipher's hexadecimal form) unless switched to plain.

#include "ATTRIB_TRV.h"

#include "kernel/outcome.h"

#include <cstdint>
#include <string>

class ATTRIB_KEY_STRING : public ATTRIB_TRV {
public:
    static constexpr int maxText = 511;
    static constexpr int maxHex = 2047;

    ATTRIB_KEY_STRING() = default;
    ATTRIB_KEY_STRING(ENTITY* owner, const char* text, ENTITY* linkedEntity);
    TRV_LEAF_MEMBERS(ATTRIB_KEY_STRING)
    void debug_ent(FILE* fp) const override;
    void fix_pointers(ENTITY** array, SCAN_TYPE reason) override;
    void split_owner(ENTITY* newOwner) override;
    void copy_owner(ENTITY* copy) override;
    void merge_owner(ENTITY*, logical) override {}

    // Backs up, then copies the text cut to 511 characters.
    void setText(const char* text);
    // No history.
    void setEncrypted(bool on) { encrypted = on ? 1 : 0; }
    bool isEncrypted() const { return encrypted != 0; }
    std::string getText() const { return text; }
    ENTITY* getLinkedEntity() const { return linkedEntity; }
    int getVersion() const { return version; }

private:
    uint16_t version = 1;
    uint16_t encrypted = 1;
    char text[maxText + 1] = {};
    ENTITY* linkedEntity = nullptr;
};

ATTRIB_KEY_STRING* findKeyStringAttrib(const ENTITY* entity);
outcome api_key_string_set_text(const char* text, ATTRIB_KEY_STRING* attrib);
