#include "MainWindowFixture.h"

#include <ComponentsBrowser.h>
#include <GenericListView.h>

#include <QTabWidget>

namespace {

// The dock at the left edge is the components browser, with its Object Info
// page from the start and the "Scans" page once scans are opened.
TEST_F(MainWindowTest, TheBrowserDockGainsItsScansPageWhenScansAreOpened)
{
    ComponentsBrowser* browser = window->getBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(mainComponentsBrowser(), browser);
    EXPECT_EQ(browser->objectName(), "componentsBrowser");
    EXPECT_EQ(window->dockWidgetArea(browser), Qt::LeftDockWidgetArea);
    ASSERT_EQ(browser->tabWidget()->count(), 1);
    EXPECT_EQ(browser->tabWidget()->tabText(0), "Object Info");

    dialogAnswer = {};
    window->fileOpenScan();
    ASSERT_EQ(browser->tabWidget()->count(), 2);
    EXPECT_EQ(browser->tabWidget()->tabText(1), "Scans");
    window->fileOpenScan();
    EXPECT_EQ(browser->tabWidget()->count(), 2);

    showObjectInfoText("Name,130,pipe 1,Length,131,2.5", true);
    EXPECT_EQ(browser->getInfoPage()->getListView()->topLevelItemCount(), 2);
    EXPECT_EQ(browser->tabWidget()->currentIndex(), 0);
}

}  // namespace
