// Construction and rule evaluation of the primitive family.
#include "ForgePrimitiveFamily.h"

#include "ForgeDefinitions.h"

ForgeBox::ForgeBox(DimensionInterface* component, ForgePrimitiveDefinition* definition)
    : ForgePrimitive(component, definition)
{
}

bool ForgeBox::evaluateParameters()
{
    // Fills the three lengths alone; the placement rules belong to
    // ForgePrimitive::evaluateParameters, which this override does not call. The same split holds
    // for the cone, cylinder, sphere and torus.
    return evaluateRules({{"xlen", &xlen}, {"ylen", &ylen}, {"zlen", &zlen}});
}

ForgeCone::ForgeCone(DimensionInterface* component, ForgePrimitiveDefinition* definition)
    : ForgePrimitive(component, definition)
{
}

bool ForgeCone::evaluateParameters()
{
    return evaluateRules({{"radius1", &radius1}, {"radius2", &radius2}, {"len", &len}, {"offset", &offset}});
}

ForgeCylinder::ForgeCylinder(DimensionInterface* component, ForgePrimitiveDefinition* definition)
    : ForgePrimitive(component, definition)
{
}

bool ForgeCylinder::evaluateParameters()
{
    return evaluateRules({{"radius", &radius}, {"len", &len}});
}

ForgeSphere::ForgeSphere(DimensionInterface* component, ForgePrimitiveDefinition* definition)
    : ForgePrimitive(component, definition)
{
}

bool ForgeSphere::evaluateParameters()
{
    // Both values are stored as the rules give them; their relation is judged later, in makeBody,
    // so sliceSize may be 0 or exceed the radius here.
    return evaluateRules({{"radius", &radius}, {"sliceSize", &sliceSize}});
}

ForgeTorus::ForgeTorus(DimensionInterface* component, ForgePrimitiveDefinition* definition)
    : ForgePrimitive(component, definition)
{
}

ForgeTorus::ForgeTorus(double inner, double outer, double degrees)
    : ForgePrimitive(PrimitiveTorus, Vector(), Vector()),
      radiusInternal(inner, false),
      radiusExternal(outer, false),
      angle(degrees, false)
{
}

bool ForgeTorus::evaluateParameters()
{
    return evaluateRules({{"radiusInternal", &radiusInternal}, {"radiusExternal", &radiusExternal}, {"angle", &angle}});
}

ForgeSatFile::ForgeSatFile(DimensionInterface* component, ForgePrimitiveDefinition* definition,
                           const KernelFileParts* parts)
    : ForgePrimitive(component, definition)
{
    // The parts are needed during construction only, as the class stores strings and no pointer to
    // them. The result can be ignored because makeBody reports a refused part.
    if (parts)
        setFileName(*parts);
}

ForgeProfile::ForgeProfile(DimensionInterface* component, ForgePrimitiveDefinition* definition, int componentTypeCode)
    : ForgePrimitive(component, definition), componentTypeCode(componentTypeCode)
{
}

void ForgeProfile::getCentre(Vector& centre) const
{
    // Does not use the position, so moving a profile leaves its reported centre unchanged.
    centre = Vector();
}
