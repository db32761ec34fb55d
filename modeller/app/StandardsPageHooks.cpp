/*
 * Fills the shared hook table with lambdas that look up the active 3D window on every call, so
 * they follow a change of window and answer false when there is none. The engine's name list
 * serves both this page and the 3D windows.
 */
#include "StandardsPageHooks.h"

#include "modeller/components/Forge.h"
#include "modeller/options/GlobalOptionsStandardsTab.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <vector>

void installStandardsPageHooks()
{
    StandardsPageHooks& hooks = standardsPageHooks();
    hooks.modelStandard = [](int objectType, std::string& standard) {
        threeDrawClass_c* window = activeThreeDrawWindow();
        return window && window->getModelStandard(objectType, standard) > 0;
    };
    hooks.setModelStandard = [](int objectType, const std::string& standard) {
        threeDrawClass_c* window = activeThreeDrawWindow();
        if (!window)
            return false;
        // The window is marked modified even if the same standard is set again.
        window->setModelStandard(objectType, standard);
        window->setModified(true);
        return true;
    };
    // forgeStandardNames fills a vector, so the names are copied in order into the list returned
    // here.
    hooks.standardNames = [](int objectType) {
        std::vector<std::string> names;
        forgeStandardNames(objectType, names);
        return std::list<std::string>(names.begin(), names.end());
    };
    // A new model's standards are checked against the same names.
    threeDrawMulti_c::standardNamesSource() = &forgeStandardNames;
}
