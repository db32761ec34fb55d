/*
 * Asks for a save name and for the last chosen extension through two slots in one function-local
 * static: an unset slot gives an empty name, and an unset or empty extension gives the fallback.
 */
#include "FilteredSaveDialog.h"

#include "core/Seam.h"

namespace {
const SeamListing listedSeam("filteredSaveDialog", [] { return filteredSaveDialog().members(); });
}  // namespace

FilteredSaveDialogSlots& filteredSaveDialog()
{
    static FilteredSaveDialogSlots dialog;
    return dialog;
}

std::string askFilteredSave(const FilteredSaveRequest& request)
{
    auto run = seamOrReport(filteredSaveDialog().run, "filteredSaveDialog.run");
    return run ? run(request) : std::string();
}

std::string lastFilteredSaveExtension(const std::string& fallback)
{
    auto last = filteredSaveDialog().lastExtension;
    const std::string extension = last ? last() : std::string();
    return extension.empty() ? fallback : extension;
}
