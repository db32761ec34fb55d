#pragma once
// The features attribute (ATTRIB_FT) of an entity's kernel owner, a body or a
// group node: the disabled bit, the colour and ten parameters. Objects,
// groups and unfitted groups keep these the same way; only the owner and the
// source path of their kernel error reports differ.

#include "EntityTypes.h"

#include "core/Vector.h"

#include "core/CallerLine.h"

class ATTRIB_FT;
class ENTITY;
class ThreeDEntity;

class EntityFeatures {
public:
    // owner may be null (an entity without body or group node): reads answer
    // the defaults and writes do nothing. Writes run in a kernel API bracket
    // whose failure is reported under sourcePath at the caller's line.
    EntityFeatures(ENTITY* owner, const char* sourcePath) : owner(owner), sourcePath(sourcePath) {}

    // No attribute, or its disabled bit clear.
    bool isEnabled() const;
    // Clears the disabled bit when the attribute exists.
    void clearDisabled(CallerLine where = {});
    void setDisabled(CallerLine where = {});

    // Parameters 0 to 9; a vector takes parameters i to i + 2 (i from 0 to 7).
    // An index outside that range is ignored.
    void clearParameter(int i, CallerLine where = {});
    void clearParameters(CallerLine where = {});
    void setVectorParameter(int i, const Vector& v, CallerLine where = {});
    void setParameter(int i, double value, CallerLine where = {});
    // The stored value, flagged or not; 0.0 without an attribute.
    double getParameter(int i) const;
    bool hasParameter(int i) const;

    // All three colour flags set.
    bool hasColour() const;
    // The stored colour values, flagged or not; false (out untouched) without an attribute.
    bool getColour(RGBColour& out) const;
    // False when there is no owner or the kernel refused.
    bool setColour(const RGBColour& colour, CallerLine where = {});
    // Clears the colour flags when the attribute exists.
    void clearColour(CallerLine where = {});

private:
    ATTRIB_FT* find() const;
    // The attribute, made on the owner when missing; only inside a bracket.
    ATTRIB_FT* findOrMake() const;
    template <class F>
    void inBracket(F f, CallerLine where) const;

    ENTITY* owner;
    const char* sourcePath;
};

// The operations that objects, groups and unfitted groups share word for
// word; each calls the entity's own virtual operations.

// enable when the table's entry at the entity's type is nonzero, else disable.
int applyEnableTableTo(ThreeDEntity& entity, const int* flagsByFitType);
// setColourVisitor on the entity and every member below it.
void setColourOfBranch(ThreeDEntity& entity, const RGBColour& colour);
// clearColour on the entity and every member below it.
void clearColourOfBranch(ThreeDEntity& entity);
// setHighlighted on the entity and every member below it.
void setHighlightedOfBranch(ThreeDEntity& entity, int flag);
