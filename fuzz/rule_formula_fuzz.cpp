// Evaluates arbitrary bytes as a rule formula over fixed dimensions
// (rule_formula_case.h); a result that disagrees with its texts stops the run.

#include "rule_formula_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!rule_formula_case::evaluate(data, size).consistent)
        __builtin_trap();
    return 0;
}
