#pragma once
// An object's colour, numbered real parameters and disabled flag, kept on
// its body or GroupNode. Bit i (0 to 30) of flags marks values[i] as set;
// bits 0-2 together are the colour, bit p + 3 parameter p, bit 31 "disabled".

#include "ATTRIB_TRV.h"

#include <cstdint>

class ATTRIB_FT : public ATTRIB_TRV {
public:
    static constexpr int valueCount = 31;
    static constexpr int parameterCount = 28;

    ATTRIB_FT() = default;
    // values is indexed by bit number; only the set bits are read.
    ATTRIB_FT(ENTITY* owner, int flags, const double* values);
    TRV_LEAF_MEMBERS(ATTRIB_FT)
    void debug_ent(FILE* fp) const override;
    void split_owner(ENTITY* newOwner) override;
    void merge_owner(ENTITY*, logical) override {}

    void setColour(double r, double g, double b);
    void clearColour();
    bool hasColour() const;
    void getColour(double& r, double& g, double& b) const;
    // p from 0 to 27; outside that range nothing is set and nothing is held.
    void setParameter(int p, double v);
    void clearParameter(int p);
    bool hasParameter(int p) const;
    double getParameter(int p) const;
    void setDisabled();
    void setEnabled();
    bool isEnabled() const { return (bits() & disabledBit) == 0; }
    int getFlags() const { return flags; }

private:
    static constexpr uint32_t disabledBit = 0x80000000u;
    static constexpr uint32_t colourBits = 0x7u;
    uint32_t bits() const { return static_cast<uint32_t>(flags); }
    void setBits(uint32_t b) { flags = static_cast<int>(b); }

    int flags = 0;
    double values[valueCount] = {};
};

ATTRIB_FT* findFeaturesAttrib(const ENTITY* entity);
