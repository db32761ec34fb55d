#pragma once
// The program's one "Standard Objects Tables" dialog as the fitting, the
// component commands and the pipework patching reach it: create it, narrow
// it to categories, fitted sizes and component constraints, pre-select the
// closest row, show it modally and read back what the user chose. GUI
// thread only.

#include "StandardsTable.h"

#include <string>
#include <utility>
#include <vector>

class StandardsTablesPopUp;
class threeDrawClass_c;

// A main size of 0 means no size; a second size of -1 any second size.
using FittedSizes = std::pair<double, double>;

// While true a show applies the caller's categories, sizes and constraints;
// a caller that prepared the dialog itself clears it for one show.
extern bool standardsFilterOnShow;

// The one dialog; null until created.
StandardsTablesPopUp* standardsTablesBox();
// Forgets the dialog (deleting it), for tests that need a fresh one.
void destroyStandardsTablesPromptBox();
// The table list the dialog is made over (null: the program's).
class StandardsTableIndex;
void useStandardsTableIndex(StandardsTableIndex* index);

// 0 when made now or already there, -5 when it cannot be made.
int createStandardsTablesPromptBox();
// 0 when the user accepted (or the only compatible component was taken
// without showing), -1 otherwise.
int showStandardsTablesPromptBox(const std::vector<int>& codes, double height, double width,
                                 const std::string& filterText, const FittedSizes& sizes);
int showStandardsTablesPromptBoxNoConstraints(const std::vector<int>& codes, double height, double width,
                                              const FittedSizes& sizes);
// Prepares the dialog without showing it: 1, or 0 when it cannot be.
int polishStandardsTablesPromptBox(const std::vector<int>& codes, const FittedSizes& sizes);
void setKeyStringConstraints(const KeyConstraints& constraints, const ConnectionTypeSet& types,
                             const std::string& name, const std::string& label);
bool filterStandardsTablesPromptBox(int category, const FittedSizes& sizes);
int setClosestPipeData(float diameter);
int setClosestSphereData(float diameter);
int setClosestStructureData(const std::vector<int>& codes, double height, double width);
int getStandardPipeData(float& diameter, std::string& keyString);
int getStandardStructureData(int category, float& height, float& width, float& webThickness,
                             float& flangeThickness, float& gatingAngle, std::string& keyString);
int getStandardSphereData(float& diameter);
int getStandardComponentData(std::string& name, std::string& standard);
std::vector<std::string> listStandardsTablesComponents(const std::vector<int>& codes, const FittedSizes& sizes,
                                                       std::string& standard);

// Opens a window's 3D options on its standards page, for a category that
// has no working standard; installed by the options (unset: only the
// message is shown).
using WorkingStandardsPageOpener = void (*)(threeDrawClass_c* window);
WorkingStandardsPageOpener& workingStandardsPageOpener();

// A size filter text as fitted sizes: "" any size, "4" a component with a
// 4 anywhere, "6 x 4" both sizes; text that does not read: any size.
FittedSizes sizesFromFilterText(const std::string& text);

// Makes the patching's standards tables prompt this dialog.
void installStandardsPatchPrompt();
// Makes the component commands' tables dialog, and the patching's prompt,
// this one.
void installStandardsTablesDialog();
