/*
 * Checks how the command object gets from a browser page to its model window, for the window's
 * colour and for scrolling the workspace until the window's frame is in view. Two file-level
 * pointers tie one page to one window, and the query functions placed in a global table read them,
 * so SetUp sets both before filling the table and TearDown empties the table first. The last test
 * takes the same path through the browser's hooks, which depend on the global command object
 * pointer.
 */
#include "MainWindowFixture.h"
#include "ViewServices.h"
#include "VxWorkSpace.h"

#include <QScrollBar>

namespace {

ComponentsBrowserPage* tiedPage = nullptr;
QWidget* tiedWindow = nullptr;

ComponentsBrowserPage* pageOfWindow(QWidget* window) { return window == tiedWindow ? tiedPage : nullptr; }
int colourOfWindow(QWidget*) { return 5; }

class ModelWindowQueryTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        real->mainWindow = window.get();
        page = window->getBrowser()->addPage("plant");
        otherPage = window->getBrowser()->addPage("yard");
        // The model window floats on the workspace inside a frame of its own.
        frame = new QWidget(window->getWorkspaceBackground());
        frame->setGeometry(3000, 2000, 400, 300);
        auto* modelWindow = new QWidget(frame);
        // Created after the frame, so it follows the frame among the background's children;
        // raising the frame then makes a difference that can be seen.
        cover = new QWidget(window->getWorkspaceBackground());
        auto* model = new ContainerModel("plant.sat");
        model->modelWindow = modelWindow;
        real->models.addTail(model);
        tiedPage = page;
        tiedWindow = modelWindow;
        modelWindowQueries() = {pageOfWindow, colourOfWindow};
    }
    void TearDown() override
    {
        modelWindowQueries() = {};
        // The hooks are global and one test installs them, so they are cleared here for whichever
        // test runs next.
        browserWindowHooks().modelWindowColour = nullptr;
        browserWindowHooks().bringModelWindowIntoView = nullptr;
        tiedWindow = nullptr;
        tiedPage = nullptr;
        real->models.freeNodes(1);
        MainWindowTest::TearDown();
    }
    QPoint scroll() const
    {
        VxWorkSpace* workspace = window->getWorkspace();
        return {workspace->horizontalScrollBar()->value(), workspace->verticalScrollBar()->value()};
    }
    ComponentsBrowserPage* page = nullptr;
    ComponentsBrowserPage* otherPage = nullptr;
    QWidget* frame = nullptr;
    QWidget* cover = nullptr;
};

TEST_F(ModelWindowQueryTest, ColourOfThePagesModelWindow)
{
    EXPECT_EQ(real->getModelWindowColour(page), 5);
    EXPECT_EQ(real->getModelWindowColour(otherPage), -1);
    EXPECT_EQ(real->getModelWindowColour(nullptr), -1);
    // Without the model windows' queries no window has a page.
    modelWindowQueries() = {};
    EXPECT_EQ(real->getModelWindowColour(page), -1);
}

TEST_F(ModelWindowQueryTest, ShowingScrollsTheFrameTwentyPixelsIntoTheVisibleArea)
{
    const QPoint before = scroll();
    real->showModelWindow(otherPage, true);
    EXPECT_EQ(scroll(), before);

    // A reference to the live list, so the check after the call sees the current order.
    const QList<QObject*>& children = window->getWorkspaceBackground()->children();
    real->showModelWindow(page, false);
    // Twenty pixels short of the frame's corner: 3000 - 20 and 2000 - 20.
    EXPECT_EQ(scroll(), QPoint(2980, 1980));
    EXPECT_NE(children.indexOf(frame), children.size() - 1);
    // Only the horizontal bar goes back to 0, so the next call must move one axis and leave the
    // other at 1980.
    window->getWorkspace()->horizontalScrollBar()->setValue(0);
    real->showModelWindow(page, true);
    EXPECT_EQ(scroll(), QPoint(2980, 1980));
    // Qt moves a raised widget to the end of its parent's children.
    EXPECT_EQ(window->getWorkspaceBackground()->children().last(), frame);
}

TEST_F(ModelWindowQueryTest, TheBrowserAsksTheCommandObject)
{
    installBrowserWindowHooks();
    pyxFnc = real.get();
    EXPECT_EQ(browserWindowHooks().modelWindowColour(page), 5);
    browserWindowHooks().bringModelWindowIntoView(page, false);
    EXPECT_EQ(scroll(), QPoint(2980, 1980));
    // Without the command object: no colour, no scrolling.
    pyxFnc = nullptr;
    EXPECT_EQ(browserWindowHooks().modelWindowColour(page), -1);
    pyxFnc = recorder.get();
}

}  // namespace
