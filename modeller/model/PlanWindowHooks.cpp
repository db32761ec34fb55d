#include "PlanWindowHooks.h"

#include "core/Seam.h"

PlanWindowHooks& planWindowHooks()
{
    static PlanWindowHooks hooks;
    return hooks;
}

namespace {

const SeamListing listedSeam("planWindowHooks", [] { return planWindowHooks().members(); });

}  // namespace
