/*
 * Holds the one table of drawers, built on first call, and lists its members.
 */
#include "ObjectDrawers.h"

#include "core/Seam.h"

namespace {
const SeamListing listedSeam("objectDrawers", [] { return objectDrawers().members(); });
}  // namespace

ObjectDrawers& objectDrawers()
{
    static ObjectDrawers drawers;
    return drawers;
}
