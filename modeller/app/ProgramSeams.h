#pragma once
// Every seam of the modelling program is filled here: the hooks, services
// and workers that the libraries below the program call on it. The start-up
// calls installProgramSeams once its main window exists and before the
// event loop. Every seam lists itself where it is declared (core/Seam.h);
// optionalProgramSeams names the few that this program leaves empty, with why.

#include "core/Seam.h"

#include <string>
#include <utility>
#include <vector>

class PyxInterface;
class WorkspaceSettings;
class threeDrawMulti_c;

void installProgramSeams(PyxInterface* window);
// The views' part of it: the bubble views' and scan windows' own handlers,
// the bubble viewers' places, and the options dialog's model-window side.
void installViewSeams();
// The libraries' messages and progress: the point grids, masks, mesh and
// target finders, segmentation and DXF loading.
void installLibraryMessageSeams();
// The catalogue connection's warning box (no parent, an OK button); the
// connection runs before the other seams are filled.
void showCatalogueWarning(const std::string& caption, const std::string& text);
// The layout of the window's model in the workspace's settings, made
// current; null without a workspace or a model file.
WorkspaceSettings* layoutOfModel(threeDrawMulti_c* window);

// Slots the program leaves empty on purpose: name and reason.
const std::vector<std::pair<std::string, std::string>>& optionalProgramSeams();
// Slots whose program side is not built yet: name and what is missing.
// Each is a gap a user can reach; the list only shrinks.
const std::vector<std::pair<std::string, std::string>>& unfilledProgramSeams();
