#pragma once
// One rule formula from arbitrary bytes over a fixed set of dimensions,
// shared by the fuzz target and the test that reads its kept inputs back.
// Every formula must end in a result that agrees with its texts: a success
// gives a finite value and no error text, a failure the value 0 and a text.

#include "modeller/components/RuleEvaluator.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace rule_formula_case {

// Formulas longer than this are cut; catalogue rules are short.
constexpr std::size_t lengthLimit = 4096;

class FixedDimensions : public DimensionInterface {
public:
    int getDimensionValue(const std::string& name, double& value) override
    {
        static const std::map<std::string, double> values = {
            {"d", 0.1683},
            {"da", 0.2794},
            {"db", 0.15},
            {"dd", 0.2159},
            {"ff", 0.0125},
            {"rf", 0.0016},
            {"w", 0.0254},
            {"h", 0.04},
            {"an", 45.0},
            {"br", 0.1524},
            {"fg", 0.008},
            {"wb", 0.005},
            {"th", 0.00635},
            {"m_an", 90.0},
            {"bk", 0.0},
        };
        if (name == "sb") return 2;  // variable, no value at present
        const auto found = values.find(name);
        if (found == values.end()) return 1;
        value = found->second;
        return 0;
    }
};

struct Outcome {
    int result;
    bool consistent;
};

inline Outcome evaluate(const std::uint8_t* data, std::size_t size)
{
    const std::string formula(reinterpret_cast<const char*>(data), size < lengthLimit ? size : lengthLimit);
    FixedDimensions dimensions;
    double value = -1.0;
    const int result = ruleEvaluator.evaluate(formula, &dimensions, value);
    const std::string text = ruleEvaluator.getErrorText();
    const bool consistent = result == 0 ? std::isfinite(value) && text.empty()
                                        : result >= 1 && result <= 4 && value == 0.0 && !text.empty() &&
                                              ruleEvaluator.getErrorKind() == result;
    return {result, consistent};
}

}  // namespace rule_formula_case
