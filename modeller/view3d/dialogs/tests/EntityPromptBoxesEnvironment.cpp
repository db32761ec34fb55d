// The model tests answer the objects' prompt boxes (and the registration
// windows) as the program shows them: the boxes are installed once for the
// whole test program, as the program's start-up does.
#include "modeller/model/CloudRegistration.h"
#include "modeller/view3d/dialogs/EntityPromptBoxesInstall.h"
#include "modeller/view3d/dialogs/RegistrationWindowsInstall.h"

#include <gtest/gtest.h>

namespace {

struct EntityPromptBoxesEnvironment : ::testing::Environment {
    void SetUp() override
    {
        installEntityPromptBoxes();
        installCloudRegistrationCalls();
        installRegistrationTableWindow();
    }
};

[[maybe_unused]] const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new EntityPromptBoxesEnvironment);

}  // namespace
