#include "SingleTargetRegistration.h"

#include "SurveyImport.h"

#include <PendingCommands.h>

void singleTargetRegistrationCommand()
{
    notePendingCommand("singleTargetRegistrationCommand");
    importScannerLocations();
}
