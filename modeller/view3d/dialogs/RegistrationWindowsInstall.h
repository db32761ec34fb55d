#pragma once
// The registration windows the model tree's registration reaches through
// its seams: the "Viewpoint Registration" window of registration by matched
// objects (registrationWindowMaker). The cloud registration dialog's part is
// installCloudRegistrationCalls (model/CloudRegistration.h), defined with it.

void installRegistrationTableWindow();
