// What start-up connects to the Global Options dialog and its options: the
// file search's dialog services, the mask display of new clouds and the
// coordinate system of the browser's coordinates.

#include "GlobalOptionsHooks.h"
#include "MainWindowFixture.h"

#include <BrowserEntries.h>
#include <modeller/entities/ModCntrlFunctions.h>
#include <modeller/model/support/SearchPath.h>
#include <modeller/options/GlobalOptionsPopUp.h>
#include <modeller/options/GlobalOptionsPromptBox.h>

#include <QDir>

namespace {

TEST_F(MainWindowTest, GlobalOptionsHooksFollowTheOptions)
{
    // The setter returns the hooks it replaces, so setting empty ones and putting the old ones
    // back is the way to read them. The northing entry below is read in the same way.
    const SearchPathHooks before = setSearchPathHooks({});
    setSearchPathHooks(before);
    const NorthingEastingEntry northingBefore = setNorthingEastingEntry(nullptr);
    setNorthingEastingEntry(northingBefore);
    const auto maskBefore = menuActionServices().isMaskOnViewWhenCreated;

    installGlobalOptionsHooks();
    GlobalVariables& options = *real->options();

    ASSERT_TRUE(menuActionServices().isMaskOnViewWhenCreated);
    // Changing the option after the installation shows that the hook reads it on each call and
    // keeps no copy.
    options.setMaskOnViewWhenCreated(3, false);
    EXPECT_FALSE(menuActionServices().isMaskOnViewWhenCreated(3));
    options.setMaskOnViewWhenCreated(3, true);
    EXPECT_TRUE(menuActionServices().isMaskOnViewWhenCreated(3));

    // Takes the installed entry out so that it can be called directly.
    const NorthingEastingEntry northing = setNorthingEastingEntry(nullptr);
    ASSERT_TRUE(northing);
    options.CoordinateSystem = 1;
    EXPECT_TRUE(northing());
    options.CoordinateSystem = 0;
    EXPECT_FALSE(northing());

    SearchPathHooks hooks = setSearchPathHooks({});
    // All six are checked before the first is called, so an absent hook ends the test here.
    ASSERT_TRUE(hooks.promptOptionsDialog && hooks.hideOptionsDialog && hooks.addSearchPathForFile &&
                hooks.editSearchPath && hooks.refreshSearchPathPage && hooks.forgetIgnoreAll);
    EXPECT_EQ(hooks.promptOptionsDialog(), 0);
    // Prompting creates the dialog as a child of the main window, which is why it disappears with
    // the window below.
    ASSERT_TRUE(globalOptionsPopUp);
    EXPECT_TRUE(globalOptionsPopUp->isVisible());
    EXPECT_EQ(globalOptionsPopUp->parentWidget(), window.get());
    const std::string located = QDir::cleanPath(home_.path() + "/data/Scans/a.wzc").toStdString();
    // The part shared by the stored and the found name is cut off the end: "Scans\a.wzc" found at
    // home/data/Scans/a.wzc adds the path home/data.
    hooks.addSearchPathForFile("Scans\\a.wzc", located);
    std::vector<std::string> paths;
    std::vector<bool> enabled;
    options.getSearchPaths(paths, enabled);
    ASSERT_EQ(paths.size(), 1u);
    // Separators are made equal first, since the stored path may use backslashes.
    EXPECT_EQ(QString::fromStdString(paths[0]).replace('\\', '/'), home_.path() + "/data");
    hooks.refreshSearchPathPage();
    hooks.hideOptionsDialog();
    EXPECT_FALSE(globalOptionsPopUp->isVisible());
    setIgnoreAllMissingFiles(true);
    // With missing files ignored, the expected answer to a request to edit the path is 4.
    EXPECT_EQ(hooks.editSearchPath("Scans\\a.wzc"), 4);
    // A new load asks about missing files again.
    hooks.forgetIgnoreAll();
    EXPECT_FALSE(getIgnoreAllMissingFiles());
    setIgnoreAllMissingFiles(false);

    // The dialog goes with the main window.
    window.reset();
    EXPECT_EQ(globalOptionsPopUp, nullptr);

    // These hooks are shared by the whole process and outlive the window, so the earlier ones are
    // put back for the tests that follow.
    setSearchPathHooks(before);
    setNorthingEastingEntry(northingBefore);
    menuActionServices().isMaskOnViewWhenCreated = maskBefore;
}

}  // namespace
