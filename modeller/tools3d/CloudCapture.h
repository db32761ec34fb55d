#pragma once
// The cloud capture from the lasso outline (threeDrawClass_c's
// createCloudFromSelection, captureFromDisplayGrids and cloudFromGridCells)
// and the names of the clouds it makes.

#include <string>

// The process-wide number the next captured cloud is named with (0 at start;
// the lasso capture and the volume capture share it).
int& cloudNameCounter();
// "cloudNo" followed by the counter's decimal value, then the counter moves
// on (a capture that makes no cloud has used its number all the same).
std::string nextCloudName();

// The texts of the capture.
inline constexpr const char* gridSelectionEmptyText = "Selected area is empty!\nNo cloud is created.";
inline constexpr const char* pointSelectionEmptyText = "Selected area is empty.\nNo cloud is created !";
inline constexpr const char* cloudCreationFailedText = "The cloud creation failed !";
inline constexpr const char* tooManyPointsText =
    "Cloud contains too many points. Select smaller cloud or use sub-draw to select fewer points.";
