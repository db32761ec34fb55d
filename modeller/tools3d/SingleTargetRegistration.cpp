/*
 * Traces the command by name, then hands over to importScannerLocations().
 */
#include "SingleTargetRegistration.h"

#include "SurveyImport.h"

#include <CommandTrace.h>

void singleTargetRegistrationCommand()
{
    traceCommand("singleTargetRegistrationCommand");
    importScannerLocations();
}
