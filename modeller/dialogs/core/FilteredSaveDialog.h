#pragma once
// The save dialog whose file name takes the extension of the file type
// chosen, as the model's exports and reports ask for it: a request of plain
// values, run through slots the program fills with the options' dialog.

#include "core/SeamStatus.h"

#include <string>
#include <vector>

struct FilteredSaveRequest {
    std::string caption;               // the window title
    std::vector<std::string> filters;  // e.g. "AutoPlant (*.pxf)"
    std::string selectedFilter;        // one of filters
    std::string directory;             // where it opens (suite path)
    std::string selection;             // the proposed file (suite path)
};

struct FilteredSaveDialogSlots {
    // The chosen file (suite path); empty when cancelled.
    std::string (*run)(const FilteredSaveRequest& request) = nullptr;
    // The extension (with its point) of the filter last chosen in any
    // filtered file dialog; empty before the first.
    std::string (*lastExtension)() = nullptr;
    SeamMembers members() const { return {SEAM_MEMBER(run), SEAM_MEMBER(lastExtension)}; }
};
FilteredSaveDialogSlots& filteredSaveDialog();

// The request run; empty (nothing chosen) without a dialog.
std::string askFilteredSave(const FilteredSaveRequest& request);
// The last chosen extension, or fallback when there is none yet.
std::string lastFilteredSaveExtension(const std::string& fallback);
