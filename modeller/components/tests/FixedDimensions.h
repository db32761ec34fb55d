#pragma once
// A component of the tests with fixed dimensions; a variable one has no value.

#include "modeller/components/RuleEvaluator.h"

#include <map>
#include <string>
#include <vector>

class FixedDimensions : public DimensionInterface {
public:
    explicit FixedDimensions(std::map<std::string, double> values = {}, std::vector<std::string> variables = {})
        : values(std::move(values)), variables(std::move(variables))
    {
    }

    int getDimensionValue(const std::string& name, double& value) override
    {
        asked.push_back(name);
        for (const std::string& variable : variables)
            if (variable == name) return 2;
        const auto found = values.find(name);
        if (found == values.end()) return 1;
        value = found->second;
        return 0;
    }

    std::map<std::string, double> values;
    std::vector<std::string> variables;
    std::vector<std::string> asked;
};
