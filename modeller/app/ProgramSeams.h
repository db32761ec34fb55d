#pragma once
// Every seam of the modelling program is filled here: the hooks, services
// and workers that the libraries below the program call on it. The start-up
// calls installProgramSeams once its main window exists and before the
// event loop; programSeamStatus lists every slot and whether it is filled,
// and optionalProgramSeams the few that this program leaves empty, with why.

#include "core/SeamStatus.h"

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
// The layout of the window's model in the workspace's settings, made
// current; null without a workspace or a model file.
WorkspaceSettings* layoutOfModel(threeDrawMulti_c* window);

// Every registry slot ("<registry>.<slot>") and every single hook of the
// program and the libraries it links.
SeamMembers programSeamStatus();

// Slots the program leaves empty on purpose: name and reason.
const std::vector<std::pair<std::string, std::string>>& optionalProgramSeams();
// Slots whose program side is not built yet: name and what is missing.
// Each is a gap a user can reach; the list only shrinks.
const std::vector<std::pair<std::string, std::string>>& unfilledProgramSeams();
