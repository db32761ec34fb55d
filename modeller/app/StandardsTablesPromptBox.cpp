/*
 * Both functions only pass a note to notePendingCommand, the second with its arguments spelled out
 * as text.
 */
#include "StandardsTablesPromptBox.h"

#include <PendingCommands.h>

#include <cstddef>
#include <string>

void createStandardsTablesPromptBox() { notePendingCommand("createStandardsTablesPromptBox"); }

void showStandardsTablesPromptBoxNoConstraints(const std::vector<int>& categories, int lowest, int highest,
                                               const std::vector<double>& sizes)
{
    // Categories 3 and 7, limits -1 and two sizes give {3, 7}, -1, -1, 2: sizes appear only as a
    // count.
    std::string call = "{";
    for (std::size_t i = 0; i < categories.size(); ++i)
        call += (i ? ", " : "") + std::to_string(categories[i]);
    call += "}, " + std::to_string(lowest) + ", " + std::to_string(highest) + ", " + std::to_string(sizes.size());
    notePendingCommand("showStandardsTablesPromptBoxNoConstraints", call);
}
