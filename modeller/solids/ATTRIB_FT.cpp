/*
 * Keeps a flag word and a value array in step: setting a value also sets its bit, while clearing
 * it drops just the bit and leaves the number in its slot. Saving, loading, copying and
 * construction walk the bits and handle only the marked slots, so flags has to be in place before
 * the loop runs. The getters return a slot without looking at its bit, so ask hasColour or
 * hasParameter first.
 */
#include "ATTRIB_FT.h"

TRV_CLASS_IMPL(ATTRIB_FT, ATTRIB_TRV, "features", 4, ATTRIB_FT_TYPE)

ATTRIB_FT::ATTRIB_FT(ENTITY* owner, int f, const double* v) : ATTRIB_TRV(owner), flags(f)
{
    if (flags != 0 && v)
        for (int i = 0; i < valueCount; ++i)
            if ((bits() >> i) & 1u)
                values[i] = v[i];
}

void ATTRIB_FT::save_data(ENTITY_LIST& list) const
{
    write_id_level("features", 4);
    ATTRIB_TRV::save_data(list);
    write_int(flags);
    // Colour and parameter 5 give flags 7 + 256 = 263, so four floats follow: slots 0, 1, 2 and 8.
    // The disabled bit has no slot.
    if (flags != 0)
        for (int i = 0; i < valueCount; ++i)
            if ((bits() >> i) & 1u)
                write_float(static_cast<float>(values[i]));
}

void ATTRIB_FT::restore_data()
{
    ATTRIB_TRV::restore_data();
    flags = read_int();
    if (flags != 0)
        for (int i = 0; i < valueCount; ++i)
            if ((bits() >> i) & 1u)
                values[i] = read_float();
}

void ATTRIB_FT::copy_step(ENTITY_LIST& list, const ATTRIB_FT* src, pointer_map* pm, int dpcpy_skip, SCAN_TYPE reason)
{
    ATTRIB_TRV::copy_step(list, src, pm, dpcpy_skip, reason);
    flags = src->flags;
    if (flags != 0)
        for (int i = 0; i < valueCount; ++i)
            if ((bits() >> i) & 1u)
                values[i] = src->values[i];
}

void ATTRIB_FT::debug_ent(FILE* fp) const
{
    ATTRIB_TRV::debug_ent(fp);
    // Printed as a signed number, so a disabled object shows a negative value.
    std::fprintf(fp, "\tFlags is %d\n", flags);
}

void ATTRIB_FT::split_owner(ENTITY* newOwner) { ACIS_NEW ATTRIB_FT(newOwner, flags, values); }

void ATTRIB_FT::setColour(double r, double g, double b)
{
    backup();
    setBits(bits() | colourBits);
    values[0] = r;
    values[1] = g;
    values[2] = b;
}

void ATTRIB_FT::clearColour()
{
    backup();
    setBits(bits() & ~colourBits);
}

// All three bits are needed: with only bits 0 and 1 set there is no colour.
bool ATTRIB_FT::hasColour() const { return (bits() & colourBits) == colourBits; }

void ATTRIB_FT::getColour(double& r, double& g, double& b) const
{
    r = values[0];
    g = values[1];
    b = values[2];
}

void ATTRIB_FT::setParameter(int p, double v)
{
    // p = 28 would reach bit 31, the disabled bit, and lie past the end of values.
    if (p < 0 || p >= parameterCount)
        return;
    backup();
    setBits(bits() | (1u << (p + 3)));
    values[p + 3] = v;
}

void ATTRIB_FT::clearParameter(int p)
{
    if (p < 0 || p >= parameterCount)
        return;
    backup();
    setBits(bits() & ~(1u << (p + 3)));
}

bool ATTRIB_FT::hasParameter(int p) const
{
    return p >= 0 && p < parameterCount && ((bits() >> (p + 3)) & 1u) != 0;
}

double ATTRIB_FT::getParameter(int p) const { return p >= 0 && p < parameterCount ? values[p + 3] : 0.0; }

void ATTRIB_FT::setDisabled()
{
    backup();
    setBits(bits() | disabledBit);
}

void ATTRIB_FT::setEnabled()
{
    backup();
    setBits(bits() & ~disabledBit);
}

ATTRIB_FT* findFeaturesAttrib(const ENTITY* entity)
{
    return entity ? static_cast<ATTRIB_FT*>(find_leaf_attrib(entity, ATTRIB_FT_TYPE)) : nullptr;
}
