// The Flying Controls and the 3D lasso capture, chosen from the main
// window over a model window: each puts the window's view into its mode.

#include "MainWindowFixture.h"
#include "ModelWindowEntries.h"

#include <modeller/solids/SolidRegistry.h>
#include <modeller/view3d/ActiveThreeDrawWindow.h>
#include <modeller/view3d/OglClass.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/ViewInteraction.h>

#include <kernel/Startup.h>

#include <QAction>

namespace {

// Checks the toolbar and menu entries that switch the view's mouse mode, by triggering their
// actions and reading the global ViewMouseMode. Each test gets a freshly started modeller and a
// model window tied to a view object, and starts in mode 2. The low byte of ViewMouseMode carries
// the flying mode, while the lasso capture uses a value above it. Texts shown to the user collect
// in the fixture's messages, so an empty list means that an entry was accepted.
class ViewModeEntriesTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        pyxFnc = real.get();
        ASSERT_EQ(registerSolidClasses(), 14);
        api_stop_modeller();
        ASSERT_TRUE(api_start_modeller(0).ok());
        model = std::make_unique<threeDrawMulti_c>();
        gl = std::make_unique<OglClass>(model.get());
        model->setOglClass(gl.get());
        // The mode is a global that outlives the window, so it is kept here and put back in
        // TearDown.
        savedMode = ViewMouseMode;
        ViewMouseMode = 2;
        setActiveThreeDrawWindow(model.get());
        messages.clear();
    }
    void TearDown() override
    {
        // Taken down from the outside in: the global pointer and the model's pointer to the view
        // are cleared before what they point to is destroyed. The view was built on the model, so
        // it goes first.
        setActiveThreeDrawWindow(nullptr);
        model->setOglClass(nullptr);
        gl.reset();
        model.reset();
        ViewMouseMode = savedMode;
        viewpointRotation = false;
        api_stop_modeller();
        MainWindowTest::TearDown();
    }
    QAction* entry(const char* name)
    {
        QAction* a = action(name);
        EXPECT_NE(a, nullptr) << name;
        EXPECT_TRUE(a != nullptr && a->isEnabled()) << name;
        return a;
    }

    std::unique_ptr<threeDrawMulti_c> model;
    std::unique_ptr<OglClass> gl;
    int savedMode = 0;
};

TEST_F(ViewModeEntriesTest, TheFlyingModesFollowTheirToggles)
{
    entry("toolsFlyingTranslationAction")->trigger();
    EXPECT_TRUE(action("toolsFlyingTranslationAction")->isChecked());
    EXPECT_EQ(ViewMouseMode & 0xff, 3) << "translation over rotation";
    // Switching translation off is switching rotation on.
    action("toolsFlyingTranslationAction")->trigger();
    EXPECT_TRUE(action("toolsFlyingRotationAction")->isChecked());
    EXPECT_EQ(ViewMouseMode & 0xff, 2);

    entry("toolsFlyingSelfRotationAction")->trigger();
    EXPECT_EQ(ViewMouseMode & 0xff, 8);
    EXPECT_TRUE(viewpointRotation);
    // Leaving self rotation falls back to mode 2 and must also clear the separate
    // viewpointRotation flag.
    action("toolsFlyingSelfRotationAction")->trigger();
    EXPECT_EQ(ViewMouseMode & 0xff, 2);
    EXPECT_FALSE(viewpointRotation);

    EXPECT_EQ(gl->isCentrePickPending(), 0);
    entry("toolsFlyingSelectRotationAction")->trigger();
    EXPECT_EQ(gl->isCentrePickPending(), 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ViewModeEntriesTest, TheLassoCaptureStartsInAModelWindowOnly)
{
    // The capture belongs to the modelling tasks: chosen, then the model window clicked.
    setActiveThreeDrawWindow(nullptr);
    window->structureTask();
    setActiveThreeDrawWindow(model.get());
    entry("toolsCaptureCloudInside3Action")->trigger();
    // The whole value is compared, not the low byte: the capture replaces mode 2, where adding to
    // it would give 0x102.
    EXPECT_EQ(ViewMouseMode, 0x100);
    EXPECT_TRUE(gl->hasMouseTracking());
    EXPECT_TRUE(messages.empty());

    ViewMouseMode = 2;
    threeDrawSingle_c scan;
    setActiveThreeDrawWindow(&scan);
    runToolsCaptureCloudInside3();
    EXPECT_EQ(messages, std::vector<std::string>{"Invalid operation on a standalone scan"});
    EXPECT_EQ(ViewMouseMode, 2);
    // The local scan dies at the end of this test, before TearDown runs, so the active window must
    // stop pointing to it here.
    setActiveThreeDrawWindow(model.get());
}

}  // namespace
