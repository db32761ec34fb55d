#include "ObjectInfoText.h"

#include "core/Seam.h"

ObjectInfoHooks& objectInfoHooks()
{
    static ObjectInfoHooks hooks;
    return hooks;
}

void showObjectInfoText(const std::string& text, bool show)
{
    if (const auto& slot = seamOrReport(objectInfoHooks().show, "objectInfoHooks.show"))
        slot(text, show);
}

void clearObjectInfoFor(const void* object)
{
    if (const auto& slot = seamOrReport(objectInfoHooks().clearFor, "objectInfoHooks.clearFor"))
        slot(object);
}

namespace {
const SeamListing listedSeam("objectInfoHooks", [] { return objectInfoHooks().members(); });
}  // namespace
