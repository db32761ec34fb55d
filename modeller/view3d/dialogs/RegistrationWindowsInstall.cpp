/*
 * Installs the windows that registration reaches through function slots: the table window for
 * matched objects and the dialog for clouds. The makers run when a window is wanted, not at
 * installation.
 */
#include "RegistrationWindowsInstall.h"

#include "modeller/dialogs/RegistrationDlg.h"
#include "modeller/dialogs/RegistrationTablePopUp.h"
#include "modeller/model/CloudRegistration.h"
#include "modeller/model/RegistrationTable.h"

void installCloudRegistrationCalls()
{
    CloudRegistrationCalls& calls = cloudRegistrationCalls();
    calls.registerCloud = runCloudRegistration;
    calls.undo = undoCloudRegistration;
    calls.commit = commitCloudRegistration;
    calls.end = endCloudRegistration;
    calls.showSpread = showCloudSpread;
    CloudRegistrationBox& box = cloudRegistrationBox();
    box.panel = []() -> CloudRegistrationPanel* { return registrationDialog(); };
    box.prompt = registrationPromptBox;
}

void installRegistrationTableWindow()
{
    registrationWindowMaker() = [](RegistrationTableActions* table) -> RegistrationTableWindow* {
        RegistrationTablePopUp* popUp = nullptr;
        // A result of 0 means the window was made; otherwise the caller gets null.
        return createRegistrationTablePromptBox(table, popUp) == 0 ? popUp : nullptr;
    };
}

RegistrationTablePopUp* registrationTablePopUp(const RegistrationTable& table)
{
    // The cast also gives null when the table's window is of another class.
    return dynamic_cast<RegistrationTablePopUp*>(table.getWindow());
}
