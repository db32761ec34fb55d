/*
 * Places an entity with two transforms in a row, a turn about the origin and then a shift, so T is
 * measured along the unturned axes.
 */
#include "RotationTranslation.h"

#include "BuilderSupport.h"
#include "KernelCalls.h"

#include "kernel/Construction.h"
#include "kernel/SPAtransf.h"

namespace {
const char* const kSource = "src\\Model\\rotVkSat";
}

void applyRotationTranslation(const Vector& R, const Vector& T, ENTITY* entity)
{
    // R = (0, 0, 1.5708) is a quarter turn about z.
    const SPAvector axis = toSpaVector(R);
    outcome turned = api_transform_entity(entity, rotate_transf(axis.len(), axis));
    if (!turned.ok())
        reportApiError(turned.error_number(), kSource, __LINE__);
    outcome moved = api_transform_entity(entity, translate_transf(toSpaVector(T)));
    if (!moved.ok())
        reportApiError(moved.error_number(), kSource, __LINE__);
}
