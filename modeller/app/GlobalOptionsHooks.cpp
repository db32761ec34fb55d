/*
 * Fills in the callbacks through which the file search, the missing-file question, the menu
 * actions and the browser's coordinates reach the global options. The small functions here fetch
 * the current options at each call, so a later change takes effect without installing again.
 */
#include "GlobalOptionsHooks.h"

#include <BrowserEntries.h>
#include <GlobalVariables.h>
#include <MainWindowServices.h>
#include <modeller/entities/ModCntrlFunctions.h>
#include <modeller/model/support/SearchPath.h>
#include <modeller/options/GlobalOptionsPopUp.h>
#include <modeller/options/GlobalOptionsPromptBox.h>
#include <modeller/options/MissingFilePrompt.h>

namespace {

bool maskOnViewWhenCreated(int kind)
{
    // Without options the answer is false, so the hook may be called before they exist.
    const GlobalVariables* options = currentOptions();
    return options != nullptr && options->isMaskOnViewWhenCreated(kind);
}

bool northingEasting()
{
    const GlobalVariables* options = currentOptions();
    return options != nullptr && options->CoordinateSystem == 1;
}

}  // namespace

void installGlobalOptionsHooks()
{
    // The other services of the file search stay as they were.
    SearchPathHooks hooks = setSearchPathHooks({});
    hooks.promptOptionsDialog = [] { return globalVariablesPromptBox(currentOptions()); };
    hooks.addSearchPathForFile = [](const std::string& key, const std::string& found) {
        globalVariablesAddSearchPathFromFile(key, found);
    };
    hooks.hideOptionsDialog = hideGlobalOptionsPromptBox;
    hooks.forgetIgnoreAll = [] { setIgnoreAllMissingFiles(false); };
    hooks.editSearchPath = [](const std::string& key) { return globalVariablesEditSearchPath(key.c_str()); };
    hooks.refreshSearchPathPage = [] {
        // The dialog may not have been made yet; then there is no page to refresh.
        if (globalOptionsPopUp)
            globalOptionsPopUp->refreshSearchPathFlags();
    };
    // Until this call the empty set from above is in force, so leaving the function earlier would
    // strip the file search of all its services.
    setSearchPathHooks(std::move(hooks));

    // A file the user located joins the search path; the next search lists
    // its folders anew.
    setMissingFileFoundHook([](const std::string& fileName, const std::string& chosen) {
        globalVariablesAddSearchPathFromFile(fileName, chosen);
        clearSearchPathCache();
    });

    menuActionServices().isMaskOnViewWhenCreated = maskOnViewWhenCreated;
    setNorthingEastingEntry(northingEasting);
}
