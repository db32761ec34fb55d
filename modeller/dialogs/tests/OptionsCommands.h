#pragma once
// A command object that only hands out an options object, so that code
// reading the options through the dispatcher sees the test's values.

#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/PyxFunctionality.h"

#include <string>

class OptionsCommands : public PyxFunctionality {
public:
    explicit OptionsCommands(GlobalVariables* options) : options_(options) {}
#define PYX_HANDLER(name) \
    int name(unionType, int, int, int) override { return 0; }
#include "modeller/shell/PyxHandlers.def"
#undef PYX_HANDLER
    int fileSelect(std::string, std::string) override
    {
        return 0;
    }
    int addNewModel() override { return 0; }
    int exportModelReport() override { return 0; }
    int exportTargetReport() override { return 0; }
    int openModelWindow(const std::string&) override { return 0; }
    int getGlobalVariable(unionType* out, int item, int, int) override
    {
        if (item != 2)
            return 1;
        *out = unionType(static_cast<void*>(options_));
        return 0;
    }

private:
    GlobalVariables* options_;
};
