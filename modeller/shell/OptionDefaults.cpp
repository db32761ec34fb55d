#include "OptionDefaults.h"

#include <cstring>

const OptionDefault optionDefaultsTable[optionRowCount + 1] = {
#define VANDREL_ROW_VALUE(key, type, value, version) {#key, type, value, version},
    VANDREL_OPTION_ROWS(VANDREL_ROW_VALUE)
#undef VANDREL_ROW_VALUE
        {"NULL", OPT_END, "", 0},
};

static_assert(optionRowCount == 134, "134 option rows before the end row");

const OptionDefault* findOptionDefault(const char* key)
{
    for (const OptionDefault* row = optionDefaultsTable; row->type != OPT_END; ++row)
        if (std::strcmp(row->key, key) == 0)
            return row;
    return nullptr;
}
