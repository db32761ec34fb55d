/*
 * Reads and writes the features attribute of one kernel owner and applies such changes to whole
 * branches. Reads look the attribute up anew and fall back to a default when there is none. Writes
 * that store something create it on demand, while writes that only clear leave an entity without
 * one alone. Changes pass through inBracket, which carries the caller's line into the error
 * report. The branch functions walk the members and leave the work to the entity's own operations.
 */
#include "EntityFeatures.h"

#include "ThreeDEntity.h"

#include "modeller/solids/ATTRIB_FT.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/Startup.h"

template <class F>
void EntityFeatures::inBracket(F f, CallerLine where) const
{
    runSolidApi([&](outcome&) { f(); }, ApiLocation{sourcePath, static_cast<int>(where.line())});
}

ATTRIB_FT* EntityFeatures::find() const { return findFeaturesAttrib(owner); }

ATTRIB_FT* EntityFeatures::findOrMake() const
{
    ATTRIB_FT* ft = find();
    if (ft == nullptr)
        ft = ACIS_NEW ATTRIB_FT(owner, 0, nullptr);
    return ft;
}

bool EntityFeatures::isEnabled() const
{
    ATTRIB_FT* ft = find();
    // No attribute counts as enabled. That is why setDisabled has to create one and clearDisabled
    // does not.
    return ft == nullptr || ft->isEnabled();
}

void EntityFeatures::clearDisabled(CallerLine where)
{
    if (ATTRIB_FT* ft = find())
        inBracket([&] { ft->setEnabled(); }, where);
}

void EntityFeatures::setDisabled(CallerLine where)
{
    if (owner)
        inBracket([&] { findOrMake()->setDisabled(); }, where);
}

void EntityFeatures::clearParameter(int i, CallerLine where)
{
    if (ATTRIB_FT* ft = find())
        inBracket([&] { ft->clearParameter(i); }, where);
}

void EntityFeatures::clearParameters(CallerLine where)
{
    if (ATTRIB_FT* ft = find())
        inBracket(
            [&] {
                for (int i = 0; i < 10; ++i)
                    ft->clearParameter(i);
            },
            where);
}

void EntityFeatures::setVectorParameter(int i, const Vector& v, CallerLine where)
{
    // The vector fills three slots, so 7 is the last start that fits: it uses 7, 8 and 9.
    if (i < 0 || i > 7 || owner == nullptr)
        return;
    inBracket(
        [&] {
            ATTRIB_FT* ft = findOrMake();
            ft->setParameter(i, v.x);
            ft->setParameter(i + 1, v.y);
            ft->setParameter(i + 2, v.z);
        },
        where);
}

void EntityFeatures::setParameter(int i, double value, CallerLine where)
{
    if (i < 0 || i > 9 || owner == nullptr)
        return;
    inBracket([&] { findOrMake()->setParameter(i, value); }, where);
}

double EntityFeatures::getParameter(int i) const
{
    ATTRIB_FT* ft = find();
    return ft ? ft->getParameter(i) : 0.0;
}

bool EntityFeatures::hasParameter(int i) const
{
    ATTRIB_FT* ft = find();
    return ft && ft->hasParameter(i);
}

bool EntityFeatures::hasColour() const
{
    ATTRIB_FT* ft = find();
    return ft && ft->hasColour();
}

bool EntityFeatures::getColour(RGBColour& out) const
{
    ATTRIB_FT* ft = find();
    if (ft == nullptr)
        return false;
    ft->getColour(out.red, out.green, out.blue);
    return true;
}

bool EntityFeatures::setColour(const RGBColour& c, CallerLine where)
{
    bool stored = false;
    inBracket(
        [&] {
            if (owner == nullptr)
                return;
            findOrMake()->setColour(c.red, c.green, c.blue);
            // Set last, so it stays false if there is no owner or if making the attribute or
            // storing the colour throws inside the bracket.
            stored = true;
        },
        where);
    return stored;
}

void EntityFeatures::clearColour(CallerLine where)
{
    if (ATTRIB_FT* ft = find())
        inBracket([&] { ft->clearColour(); }, where);
}

int applyEnableTableTo(ThreeDEntity& e, const int* table)
{
    // The type is used directly as an index, so the table must reach up to the highest type passed
    // in. A null table or a negative type disables the entity.
    if (table && e.getType() >= 0 && table[e.getType()] != 0)
        e.enable();
    else
        e.disable();
    return 0;
}

void setColourOfBranch(ThreeDEntity& entity, const RGBColour& c)
{
    sumOverBranch(&entity, [&c](ThreeDEntity* e) { return e->setColourVisitor(c); });
}

void clearColourOfBranch(ThreeDEntity& entity)
{
    sumOverBranch(&entity, [](ThreeDEntity* e) {
        // sumOverBranch adds up what the visitor returns; clearColour has nothing to count, so the
        // visitor gives 0.
        e->clearColour();
        return 0;
    });
}

void setHighlightedOfBranch(ThreeDEntity& entity, int flag)
{
    sumOverBranch(&entity, [flag](ThreeDEntity* e) { return e->setHighlighted(flag); });
}
