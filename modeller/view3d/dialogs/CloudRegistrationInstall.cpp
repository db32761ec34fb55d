/*
 * Fills the two tables of cloud registration: one with the functions that carry it out, the other
 * with access to its dialog and prompt.
 */
#include "modeller/dialogs/RegistrationDlg.h"
#include "modeller/model/CloudRegistration.h"

void installCloudRegistrationCalls()
{
    CloudRegistrationCalls& calls = cloudRegistrationCalls();
    calls.registerCloud = runCloudRegistration;
    calls.undo = undoCloudRegistration;
    calls.commit = commitCloudRegistration;
    calls.end = endCloudRegistration;
    calls.showSpread = showCloudSpread;
    CloudRegistrationBox& box = cloudRegistrationBox();
    // registrationDialog() runs when the panel is asked for, not at installation.
    box.panel = []() -> CloudRegistrationPanel* { return registrationDialog(); };
    box.prompt = registrationPromptBox;
}
