/*
 * Keeps the single hook table, built on first use, and lists its slots as a seam.
 */
#include "ScanNodeViewHooks.h"

#include "core/Seam.h"

ScanNodeViewHooks& scanNodeViewHooks()
{
    static ScanNodeViewHooks hooks;
    return hooks;
}

namespace {

const SeamListing listedSeam("scanNodeViewHooks", [] { return scanNodeViewHooks().members(); });

}  // namespace
