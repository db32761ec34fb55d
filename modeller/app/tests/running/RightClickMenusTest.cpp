// The right-click menus of the running program's browser rows and scan
// views, entry by entry as a user tries them: each entry shown and enabled
// does what it offers where the user sees it.

#include "ScanModelProgram.h"

#include "Containers.h"
#include "PyxCommandObject.h"

#include <modeller/bubble/BubbleViewer.h>
#include <modeller/model/ImageNode.h>
#include <modeller/shell/BackingFrame.h>
#include <modeller/shell/BrowserEntries.h>

#include "scan/tests/ScanImageFixtures.h"

#include <QTextEdit>

namespace {

using namespace running;

// The status field's last line.
std::string statusLine()
{
    QTextEdit* field = getStatusTextField();
    const QStringList lines = field != nullptr ? field->toPlainText().split('\n') : QStringList();
    return lines.isEmpty() ? std::string() : lines.back().toStdString();
}

// The rename dialog answered with this name.
std::string renameAnswer;
bool answerRename(const std::string&, const char*, const char*, std::string& result)
{
    result = renameAnswer;
    return true;
}

class RightClickMenus : public ScanModelProgram {
protected:
    void TearDown() override
    {
        setRenamePromptEntry(nullptr);
        ScanModelProgram::TearDown();
    }
    // The scan loaded from its row into a bubble window; its shown view.
    PlastorBubbleView* scanInBubble(PyxInterface* window, ImageNode*& scan)
    {
        scan = openScanModel(window);
        if (scan == nullptr)
            return nullptr;
        rowMenu(window, scan, "&Load Scan, view in Bubble Window");
        if (!waitFor([&] { return scan->getBubbleViewer() != nullptr; }))
            return nullptr;
        BubbleViewer* viewer = scan->getBubbleViewer();
        auto* view = dynamic_cast<PlastorBubbleView*>(viewer->getView());
        if (view == nullptr || !waitFor([&] { return view->isVisible(); }))
            return nullptr;
        QTest::qWait(100);
        return view;
    }
};

// A full-panorama scan's bubble window goes over to the flat view and back
// to the bubble view through its menu.
TEST_F(RightClickMenus, ABubbleWindowGoesFlatAndBackToTheBubbleView)
{
    std::vector<std::string> perspectiveMenu, flatMenu;
    bool flat = false, backToBubble = false;
    run([&](PyxInterface* window) {
        ImageNode* scan = nullptr;
        PlastorBubbleView* view = scanInBubble(window, scan);
        ASSERT_NE(view, nullptr);
        ASSERT_FALSE(view->isFlatView()) << "a scan's bubble window opens in the bubble view";
        const QPoint centre = view->rect().center();
        perspectiveMenu = menuOfView(view, centre, "Switch to Flat View");
        flat = waitFor([&] { return view->isFlatView(); }, 3000);
        flatMenu = menuOfView(view, centre, "Switch to Bubble View");
        backToBubble = waitFor([&] { return !view->isFlatView(); }, 3000);
    });
    EXPECT_TRUE(holds(perspectiveMenu, "Switch to Flat View")) << joined(perspectiveMenu);
    EXPECT_FALSE(holds(perspectiveMenu, "Switch to Bubble View")) << joined(perspectiveMenu);
    EXPECT_TRUE(flat);
    EXPECT_TRUE(holds(flatMenu, "Switch to Bubble View")) << joined(flatMenu);
    EXPECT_FALSE(holds(flatMenu, "Switch to Flat View")) << joined(flatMenu);
    EXPECT_TRUE(backToBubble);
}

// Copy and cut of a viewpoint's and a scan's row tell what the clipboard
// holds, and the paste they offer then acts.
TEST_F(RightClickMenus, CopyAndCutOfARowTellWhereToPasteAndThePasteActs)
{
    std::string copied, cut;
    std::vector<std::string> worldMenu, viewpointMenu;
    int viewpointsBefore = 0, viewpointsAfter = 0;
    run([&](PyxInterface* window) {
        ImageNode* scan = openScanModel(window);
        ASSERT_NE(scan, nullptr);
        RotVkNode* viewpoint = scan->getParentNode();
        RotVkNode* world = viewpoint->getWorldView();
        rowMenu(window, viewpoint, "&Copy");
        copied = statusLine();
        viewpointsBefore = world->getChildCount();
        worldMenu = rowMenu(window, world, "Pa&ste");
        viewpointsAfter = world->getChildCount();
        rowMenu(window, scan, "Cu&t");
        cut = statusLine();
        viewpointMenu = rowMenu(window, viewpoint);
    });
    EXPECT_EQ(copied, "'Station 1' is on the clipboard: Paste on the world view puts a copy there.");
    EXPECT_TRUE(holds(worldMenu, "Pa&ste")) << joined(worldMenu);
    EXPECT_EQ(viewpointsAfter, viewpointsBefore + 1) << "the pasted copy of the viewpoint";
    EXPECT_EQ(cut, "'s1.wzc' is on the clipboard: Paste on a viewpoint moves it there.");
    EXPECT_TRUE(holds(viewpointMenu, "Pa&ste")) << joined(viewpointMenu);
}

// "Rename ..." of a viewpoint asks for the name and the row takes it; a name
// another viewpoint has is refused and asked again.
TEST_F(RightClickMenus, RenameOfAViewpointRowRenamesTheRow)
{
    std::string rowText, nodeName;
    run([&](PyxInterface* window) {
        ImageNode* scan = openScanModel(window);
        ASSERT_NE(scan, nullptr);
        RotVkNode* viewpoint = scan->getParentNode();
        renameAnswer = "North Bay";
        setRenamePromptEntry(answerRename);
        rowMenu(window, viewpoint, "&Rename ...");
        nodeName = viewpoint->getName();
        if (viewpoint->getBrowserItem() != nullptr)
            rowText = viewpoint->getBrowserItem()->text(0).toStdString();
    });
    EXPECT_EQ(nodeName, "North Bay");
    EXPECT_EQ(rowText, "North Bay");
}

// "Propa&gate" is greyed out while the viewpoint has no transform to hand
// on; with one it hands it on and says so.
TEST_F(RightClickMenus, PropagateActsOnlyOnAViewpointWithATransform)
{
    std::vector<std::string> shownIdentity, enabledIdentity, enabledMoved;
    std::string status;
    Vector rotationAfter(1, 1, 1), translationAfter(1, 1, 1);
    run([&](PyxInterface* window) {
        ImageNode* scan = openScanModel(window);
        ASSERT_NE(scan, nullptr);
        RotVkNode* viewpoint = scan->getParentNode();
        shownIdentity = rowMenu(window, viewpoint, {}, &enabledIdentity);
        viewpoint->setTransform(Vector(0, 0, 0.3), Vector(2, 0, 0));
        rowMenu(window, viewpoint, "Propa&gate", &enabledMoved);
        status = statusLine();
        viewpoint->getTransform(rotationAfter, translationAfter);
    });
    EXPECT_TRUE(holds(shownIdentity, "Propa&gate")) << joined(shownIdentity);
    EXPECT_FALSE(holds(enabledIdentity, "Propa&gate")) << joined(enabledIdentity);
    EXPECT_TRUE(holds(enabledMoved, "Propa&gate")) << joined(enabledMoved);
    EXPECT_EQ(status, "The transform of 'Station 1' is now in its children and objects.");
    EXPECT_EQ(vectorLength(rotationAfter), 0.0);
    EXPECT_EQ(vectorLength(translationAfter), 0.0);
}

// "Registration Reference" of a viewpoint whose scan is loaded makes it the
// reference, and its row shows it at once.
TEST_F(RightClickMenus, RegistrationReferenceColoursTheViewpointsRow)
{
    std::vector<std::string> entries;
    bool reference = false;
    QColor rowColour;
    run([&](PyxInterface* window) {
        ImageNode* scan = openScanModel(window);
        ASSERT_NE(scan, nullptr);
        rowMenu(window, scan, "&Load Scan");
        ASSERT_TRUE(waitFor([&] { return scan->isImageLoaded(); }));
        RotVkNode* viewpoint = scan->getParentNode();
        GenericListView* list = nullptr;
        EntityListViewItem* row = browserRowOf(window, viewpoint, list);
        ASSERT_NE(row, nullptr);
        entries = menuOfRow(list, row, "&Registration Reference");
        reference = viewpoint->isActiveViewpoint();
        // Another row is the current one, so the reference's own colour shows.
        list->setCurrentItem(nullptr);
        list->clearSelection();
        QTest::qWait(100);
        const QRect rect = list->visualItemRect(row);
        rowColour = list->viewport()->grab().toImage().pixelColor(rect.right() - 2, rect.center().y());
    });
    EXPECT_TRUE(holds(entries, "&Registration Reference")) << joined(entries);
    EXPECT_TRUE(reference);
    EXPECT_EQ(rowColour, QColor(255, 130, 171));
}

// "Add Active Scan" is greyed out while no scan of its own window is open
// (the model's scan window shows the model's scan); with one open and
// looked at, the entry adds its scan to the viewpoint.
TEST_F(RightClickMenus, AddActiveScanIsGreyedOutUntilAScanIsOpenOnItsOwn)
{
    std::vector<std::string> withModelWindows, enabledWithModelWindows, enabledWithScan;
    int scansBefore = 0, scansAfter = 0;
    run([&](PyxInterface* window) {
        ImageNode* scan = openScanModel(window);
        ASSERT_NE(scan, nullptr);
        RotVkNode* viewpoint = scan->getParentNode();
        rowMenu(window, scan, "&Load Scan, view in Bubble Window");
        ASSERT_TRUE(waitFor([&] { return scan->getBubbleViewer() != nullptr; }));
        withModelWindows = rowMenu(window, viewpoint, {}, &enabledWithModelWindows);

        // A scan opened on its own, looked at.
        WZCImage own;
        makeScan(own, 90, 45);
        const std::string path = file("own.wzc");
        ASSERT_EQ(own.saveScanFile(path, 0, 0), ScanWritten);
        auto* commands = dynamic_cast<PyxCommandObject*>(pyxFnc);
        ASSERT_NE(commands, nullptr);
        dialogAnswer = {QString::fromStdString(path)};
        action(window, "fileOpenScanAction")->trigger();
        dialogAnswer.clear();
        ASSERT_TRUE(waitFor([&] { return commands->standalone.count > 0; }));
        ContainerS* item = commands->standalone.tail->element;
        ASSERT_TRUE(item != nullptr && item->scanViewer != nullptr && item->scanViewer->getFrame() != nullptr);
        ASSERT_TRUE(waitFor([&] { return item->scanViewer->getFrame()->isVisible(); }));
        QWidget* title = item->scanViewer->getFrame()->titleLabel();
        QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
        QCoreApplication::processEvents();
        scansBefore = viewpoint->getChildCount();
        rowMenu(window, viewpoint, "&Add Active Scan", &enabledWithScan);
        QTest::qWait(200);
        scansAfter = viewpoint->getChildCount();
    });
    EXPECT_TRUE(holds(withModelWindows, "&Add Active Scan")) << joined(withModelWindows);
    EXPECT_FALSE(holds(enabledWithModelWindows, "&Add Active Scan")) << joined(enabledWithModelWindows);
    EXPECT_TRUE(holds(enabledWithScan, "&Add Active Scan")) << joined(enabledWithScan);
    EXPECT_EQ(scansAfter, scansBefore + 1) << joined(messages);
}

}  // namespace
