#pragma once
// The standards dialog stood in for while a test patches: the dialog's own
// side records what the patching hands it, and the user either picks the
// given component or cancels. The test's catalogue chooser is set aside
// meanwhile, so the patching goes through the dialog; all is put back when
// the spy goes.
#include "modeller/pipework/PipeworkPatching.h"

#include <string>
#include <utility>
#include <vector>

class StandardsDialogSpy {
public:
    // An empty component: the user cancels the dialog.
    explicit StandardsDialogSpy(std::string component = {}, std::string standard = "ANSI B16.9")
        : pick(std::move(component)), pickStandard(std::move(standard)), savedPatch(patchCatalogue()),
          savedPrompt(standardsPatchPrompt()), savedChoose(pipeworkCatalogue().choose)
    {
        active() = this;
        pipeworkCatalogue().choose = nullptr;
        patchCatalogue().setConstraints = [](const KeyConstraints& keys, const ConnectionTypeSet& types,
                                             const std::string& name, const std::string& label) {
            StandardsDialogSpy& spy = *active();
            ++spy.handed;
            spy.keys = keys;
            spy.endTypes = types;
            spy.name = name;
            spy.label = label;
        };
        standardsPatchPrompt().create = [] { return 0; };
        standardsPatchPrompt().show = [](const std::vector<int>&, double, double, const std::string&,
                                         const PatchSizes&) { return active()->pick.empty() ? 1 : 0; };
        standardsPatchPrompt().chosenComponent = [](std::string& name, std::string& standard) {
            name = active()->pick;
            standard = active()->pickStandard;
            return 0;
        };
    }
    ~StandardsDialogSpy()
    {
        patchCatalogue() = savedPatch;
        standardsPatchPrompt() = savedPrompt;
        pipeworkCatalogue().choose = savedChoose;
        active() = nullptr;
    }
    StandardsDialogSpy(const StandardsDialogSpy&) = delete;
    StandardsDialogSpy& operator=(const StandardsDialogSpy&) = delete;

    // What the dialog was handed last, and how often.
    int handed = 0;
    KeyConstraints keys;
    ConnectionTypeSet endTypes;
    std::string name, label;

private:
    static StandardsDialogSpy*& active()
    {
        static StandardsDialogSpy* spy = nullptr;
        return spy;
    }
    std::string pick, pickStandard;
    PatchCatalogue savedPatch;
    StandardsPatchPrompt savedPrompt;
    decltype(PipeworkCatalogue::choose) savedChoose;
};
