#include "TreePrimitives.h"

#include "core/Seam.h"

TreePrimitiveSlots& treePrimitiveSlots()
{
    static TreePrimitiveSlots tree;
    return tree;
}

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam("treePrimitiveSlots", [] { return treePrimitiveSlots().members(); });
}  // namespace
