#pragma once

#include <string>
#include <utility>
#include <vector>

// The hooks through which the scan library, the scan exchange code and the
// processor's own task runner reach this program: all of them are filled
// here, from the start-up that main runs, so that nothing the user can reach
// depends on a test to fill it.

// Fills every seam of the program except those the main window fills as it
// is built (its progress widgets and the reader stop request).
void installProcessorSeams();

// The seams this program leaves empty on purpose, each with the reason; every
// other seam linked into the program (core/Seam.h lists them) is filled.
const std::vector<std::pair<std::string, std::string>>& optionalProcessorSeams();

// The processor's message hook of the scan library. A notice goes to the
// status line (with the window) and the run log. A question is asked in the
// window, Yes/No or Yes/No/Cancel (the answer 1 is Yes), unless the batch
// run's rules answer it (see setBatchQuestionRules) or there is no window,
// when it is answered Yes; every answer is logged.
int processorMessage(const char* text, int kind);

// Set by the batch for the length of its run. The run asks before it starts
// whether existing outputs may be overwritten ("Continue"), so the library's
// questions about overwriting a converted scan and updating its targets are
// answered Yes without a box; every other question is still asked.
void setBatchQuestionRules(bool on);
bool batchQuestionRules();
