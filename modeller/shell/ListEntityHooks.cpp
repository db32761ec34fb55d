/*
 * Builds the one hook table on first use, whichever static initialiser asks first.
 */
#include "ListEntityHooks.h"

#include "core/Seam.h"

ListEntityHooks& listEntityHooks()
{
    static ListEntityHooks hooks;
    return hooks;
}

namespace {
const SeamListing listedSeam("listEntityHooks", [] { return listEntityHooks().members(); });
}  // namespace
