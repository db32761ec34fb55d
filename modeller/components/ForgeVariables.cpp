// The engine's variable map and the prompts through which the user gives
// the values of variable dimensions.
#include "CatalogueValue.h"
#include "Forge.h"

#include "modeller/entities/ModCntrlFunctions.h"
#include "modeller/shell/MessageBox.h"

#include <cstdio>
#include <iostream>

// The first value set under a name stays, since emplace ignores a duplicate; changeVariable is the
// way to replace it, and it in turn never adds a name.
void Forge::setVariable(const std::string& name, const std::string& value)
{
    variables.emplace(name, value);
}

bool Forge::getVariable(const std::string& name, std::string& value) const
{
    const auto found = variables.find(name);
    if (found == variables.end())
        return false;
    // Written on success only, so the caller's value survives an unknown name.
    value = found->second;
    return true;
}

bool Forge::changeVariable(const std::string& name, const std::string& value)
{
    const auto found = variables.find(name);
    if (found == variables.end())
        return false;
    found->second = value;
    return true;
}

void Forge::printVariables() const
{
    std::cout << "Printing Component Variables:\n";
    for (const auto& [name, value] : variables)
        std::cout << name << " " << value << "\n";
    std::cout.flush();
}

bool Forge::promptVariable(const std::string& name, double& value)
{
    const std::string label = dimensionLabel(name);
    if (label.empty())
        return true;
    auto prompt = entityPrompts().numberPrompt;
    // With no prompt function installed the answer is false, the same as for a prompt that returns
    // anything but 0.
    return prompt != nullptr &&
           prompt(value, "Enter variable", label.c_str(), "m", 0.0, 1000000.0, "Enter Variable", "Enter variable", 270,
                  140) == 0;
}

// Stops at the first prompt that fails; entries answered before it keep their new numbers, so a
// later call asks just for those still marked "VAR".
bool Forge::promptVariables()
{
    printVariables();
    for (auto& [name, text] : variables) {
        // A dimension without a label is never asked; asking again for it
        // would never end.
        if (text != "VAR" || dimensionLabel(name).empty())
            continue;
        double value = catalogueNumber(text);
        for (;;) {
            if (!promptVariable(name, value))
                return false;
            if (value >= 0.0000001)
                break;
            showMessage("Value cannot be zero!", 1);
        }
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "%.6lf", value);
        // text refers into the map, so this replaces the "VAR" mark itself: an answer of 2.5 is
        // stored as "2.500000".
        text = buffer;
    }
    return true;
}
