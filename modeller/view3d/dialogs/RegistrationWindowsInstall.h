#pragma once
// The registration windows the model tree's registration reaches through
// its seams: the "Viewpoint Registration" window of registration by matched
// objects (registrationWindowMaker).

void installRegistrationTableWindow();

class RegistrationTable;
class RegistrationTablePopUp;
// A registration table's window as the widget it is; null while there is none.
RegistrationTablePopUp* registrationTablePopUp(const RegistrationTable& table);

// The cloud registration dialog's buttons run the registration of the tree,
// and the tree's registration reaches the dialog (cloudRegistrationBox).
void installCloudRegistrationCalls();
