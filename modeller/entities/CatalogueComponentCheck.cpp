#include "CatalogueComponentCheck.h"

#include "core/Seam.h"

#include <utility>

namespace {

// Constant-initialised: the class may set it before this file's own
// dynamic initialisation runs.
constinit CatalogueComponentCheck check = nullptr;

const SeamListing listedSeam(
    "setCatalogueComponentCheck", [] { return check != nullptr; },
    "set by the catalogue component class where it is linked; without it no object is one");

}  // namespace

CatalogueComponentCheck setCatalogueComponentCheck(CatalogueComponentCheck newCheck)
{
    return std::exchange(check, newCheck);
}

bool isCatalogueComponent(const ThreeDEntity* object)
{
    return object != nullptr && check != nullptr && check(object);
}
