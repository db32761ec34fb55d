/*
 * Passes each request and its flag to notePendingCommand, then answers 0 unconditionally.
 */
#include "PlanViewPromptBox.h"

#include <PendingCommands.h>

int planViewPromptBox(bool flag)
{
    notePendingCommand("planViewPromptBox", {flag});
    return 0;
}
