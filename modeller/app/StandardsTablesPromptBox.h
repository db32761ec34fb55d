#pragma once
// The "Standard Objects Tables" dialog of the standard components. It belongs
// with the pipework objects in the model library, which this program does not
// link yet: made and shown, it shows nothing.

#include <vector>

// Makes the dialog once.
void createStandardsTablesPromptBox();
// Shows it for the listed catalogue categories with no size constraint
// (the two limits -1); sizes lists the sizes offered (none: all).
void showStandardsTablesPromptBoxNoConstraints(const std::vector<int>& categories, int lowest, int highest,
                                               const std::vector<double>& sizes);
