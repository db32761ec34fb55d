#include "SingleTargetRegistration.h"

#include <PendingCommands.h>

void singleTargetRegistrationCommand() { notePendingCommand("singleTargetRegistrationCommand"); }
