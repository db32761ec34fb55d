#include "GlobalOptionsPromptBox.h"

#include <PendingCommands.h>

void globalVariablesPromptBox(GlobalVariables&) { notePendingCommand("globalVariablesPromptBox"); }
