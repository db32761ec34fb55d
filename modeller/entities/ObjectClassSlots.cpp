#include "ObjectClassSlots.h"

#include "core/Seam.h"

ObjectClassSlots& objectClassSlots()
{
    static ObjectClassSlots classSlots;
    return classSlots;
}

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam("objectClassSlots", [] { return objectClassSlots().members(); });
}  // namespace
