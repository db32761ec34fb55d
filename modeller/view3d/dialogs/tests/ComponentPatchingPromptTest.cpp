// The program's own catalogue slots of the patch operations: the user's
// pick and the listing go through the one standards tables prompt, with the
// constraints the patch handed it.
#include "modeller/view3d/dialogs/tests/StandardsDialogFixture.h"

#include "modeller/pipework/ComponentPatching.h"
#include "modeller/view3d/dialogs/StandardsPromptBox.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PatchPrompt : public StandardsDialogTest {
protected:
    void SetUp() override
    {
        StandardsDialogTest::SetUp();
        setActiveThreeDrawWindow(&window);
        window.setModelStandard(ArELBOW, "ANSI B16.5");
        useTables({{"Elbow", 1, 101, 7, {{"150", "2", "m_an+90"}}}});
        useStandardsTableIndex(index.get());
    }
    threeDrawMulti_c window{true};
};

TEST_F(PatchPrompt, TheSoleElbowIsPickedWithItsStandard)
{
    const PatchCatalogue program = programPatchCatalogue();
    std::string standard;
    EXPECT_EQ(program.choose(ArELBOW, {0, 0}, standard), componentName(0));
    EXPECT_EQ(standard, "ANSI B16.5");
}

TEST_F(PatchPrompt, TheListingKeepsToTheAngleThePatchAsksFor)
{
    const PatchCatalogue program = programPatchCatalogue();
    std::string standard;
    program.setConstraints({{"m_an", "45.000000"}}, {}, "", "");
    EXPECT_TRUE(program.list(ArELBOW, {2, -1}, standard).empty());
    program.setConstraints({{"m_an", "90.000000"}}, {}, "", "");
    EXPECT_EQ(program.list(ArELBOW, {2, -1}, standard), std::vector<std::string>{componentName(0)});
}

}  // namespace
