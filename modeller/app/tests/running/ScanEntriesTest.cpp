// The scan entries of the running program: the View menu's scan information
// of a converted scan opened on its own, and the masks update of the scan of
// the active single-scan window.

#include "RunningProgram.h"

#include "Containers.h"
#include "PyxCommandObject.h"

#include <GlobalVariables.h>
#include <modeller/bubble/BubbleViewer.h>
#include <BackingFrame.h>
#include <modeller/view2d/Options2DPopUp.h>
#include <modeller/view2d/TwoDrawClass.h>

#include "scan/masks/ImageMask.h"
#include "scan/support/ScanStatusCode.h"
#include "scan/images/WZCImage.h"
#include "scan/tests/ScanImageFixtures.h"
#include "scan/images/XYZim.h"
#include "scan/tests/PointGridFixtures.h"

#include <QMenu>
#include <QMenuBar>
#include <QTextEdit>

#include <iostream>
#include <sstream>
#include <vector>

namespace {

using namespace running;

class ScanEntries : public RunningProgram {
protected:
    // The View menu's entry of that text.
    static QAction* viewEntry(PyxInterface* window, const QString& text)
    {
        for (QAction* top : window->menuBar()->actions())
            if (top->menu() != nullptr && top->menu()->title().remove('&') == "View")
                for (QAction* entry : top->menu()->actions())
                    if (entry->text() == text)
                        return entry;
        return nullptr;
    }
    // What the entry wrote to the console.
    static std::string consoleOf(QAction* entry)
    {
        std::ostringstream console;
        std::streambuf* before = std::cout.rdbuf(console.rdbuf());
        entry->trigger();
        QTest::qWait(50);
        std::cout.rdbuf(before);
        return console.str();
    }
    static ContainerS* openedItem()
    {
        auto* commands = dynamic_cast<PyxCommandObject*>(pyxFnc);
        return commands != nullptr && commands->standalone.count == 1 ? commands->standalone.head->element : nullptr;
    }
};

// Full and short: the header lines on the console and in the information
// box of the scan's bubble view, whose options come up for it.
TEST_F(ScanEntries, ScanInformationShowsTheConvertedScansHeader)
{
    const std::string path = file("shown.wzc");
    ASSERT_TRUE(writeSphereWallScan(path));
    std::string fullText, shortText, fullConsole, shortConsole;
    QString fullBox, shortBox, status;
    bool optionsOpened = false;
    run(
        [&](PyxInterface* window) {
            ContainerS* item = openedItem();
            ASSERT_NE(item, nullptr);
            ASSERT_NE(item->scanViewer, nullptr);
            BubbleViewer* viewer = item->scanViewer;
            ASSERT_TRUE(waitFor([&] { return viewer->getFrame()->isVisible(); }));
            QAction* full = viewEntry(window, "Scan Information");
            QAction* brief = viewEntry(window, "Scan Information (Short)");
            ASSERT_NE(full, nullptr);
            ASSERT_NE(brief, nullptr);
            ASSERT_TRUE(full->isEnabled());
            ASSERT_TRUE(brief->isEnabled());
            fullText = item->image->scanInformation(true);
            shortText = item->image->scanInformation(false);
            ASSERT_EQ(viewer->popUp, nullptr);
            fullConsole = consoleOf(full);
            optionsOpened = viewer->popUp != nullptr && viewer->popUp->getFrame()->isVisible();
            if (viewer->popUp != nullptr)
                fullBox = viewer->popUp->imageInfo();
            // Closed by the user, the options come back for the next entry.
            if (viewer->popUp != nullptr)
                viewer->popUp->getFrame()->close();
            shortConsole = consoleOf(brief);
            optionsOpened = optionsOpened && viewer->popUp->getFrame()->isVisible();
            // Shown again into the open box, the status line tells it.
            if (QTextEdit* field = getStatusTextField())
                status = field->toPlainText();
            if (viewer->popUp != nullptr)
                shortBox = viewer->popUp->imageInfo();
        },
        path);
    ASSERT_NE(fullText.find("SizeXY = \"360,180\""), std::string::npos) << fullText;
    ASSERT_NE(fullText.find("scannerMatrix"), std::string::npos) << fullText;
    EXPECT_EQ(fullText.rfind(shortText, 0), 0u) << shortText;
    EXPECT_NE(shortText.find("SizeXY"), std::string::npos);
    EXPECT_EQ(shortText.find("scannerMatrix"), std::string::npos);
    EXPECT_EQ(fullConsole, fullText + "\n");
    EXPECT_EQ(shortConsole, shortText + "\n");
    EXPECT_TRUE(optionsOpened);
    EXPECT_EQ(fullBox.toStdString(), fullText);
    EXPECT_EQ(shortBox.toStdString(), shortText);
    EXPECT_TRUE(status.contains("Short scan information of ")) << status.toStdString();
}

// The masks of the scan file written again (a deletion marked and switched
// on) replace the scan's: each shown as the options
// say for its kind, the bubble view drawing the new deletion; a file of a
// scan of another size, or none, is told and changes nothing.
TEST_F(ScanEntries, UpdateMasksTakesTheMasksOfTheScanFile)
{
    const std::string path = file("masked.wzc");
    ASSERT_TRUE(writeSphereWallScan(path));
    const std::string rewritten = file("rewritten.wzc");
    {
        WZCImage scan;
        ASSERT_EQ(scan.loadFile(path, 0, 24.0f), ScanRead);
        ImageMask* deleted = scan.getImageMask(DeletionMask, false);
        ASSERT_NE(deleted, nullptr);
        deleted->clearPixel(90, 180);
        deleted->setFlag(true);
        ASSERT_EQ(scan.saveScanFile(rewritten, 0, 0), ScanWritten);
    }
    const std::string other = file("other.wzc");
    {
        WZCImage scan;
        makeScan(scan, 90, 45);
        ASSERT_EQ(scan.saveScanFile(other, 0, 0), ScanWritten);
    }
    std::vector<std::string> told;
    bool deletedBefore = false, deletedAfter = false, shownAsOptions = true, viewShowsIt = false;
    run(
        [&](PyxInterface*) {
            ContainerS* item = openedItem();
            ASSERT_NE(item, nullptr);
            ASSERT_NE(item->scanViewer, nullptr);
            WZCImage* scan = item->image.get();
            auto* commands = dynamic_cast<PyxCommandObject*>(pyxFnc);
            const auto update = [&](const std::string& from) {
                commands->options()->currentFileReadType = 28;  // the masks update
                commands->fileSelect("", from);
                QTest::qWait(50);
            };
            deletedBefore = !scan->isValidAt(90, 180);
            update(other);
            update(file("absent.wzc"));
            told = messages;
            update(rewritten);
            deletedAfter = !scan->isValidAt(90, 180);
            for (ImageMask* mask : scan->getMasks())
                if (mask->isVisible() != commands->options()->isMaskKindShown(mask->getType()))
                    shownAsOptions = false;
            BubbleViewer* viewer = item->scanViewer;
            viewShowsIt = viewer->maskOverlayCode(90, 180) != 0 ||
                          !commands->options()->isMaskKindShown(DeletionMask);
        },
        path);
    EXPECT_FALSE(deletedBefore);
    EXPECT_EQ(told, (std::vector<std::string>{"The masks of 'other.wzc' belong to a scan of another size",
                                              formatScanStatus(ScanCannotOpen, "absent.wzc")}));
    EXPECT_TRUE(deletedAfter);
    EXPECT_TRUE(shownAsOptions);
    EXPECT_TRUE(viewShowsIt);
}

// Without a window, and for a point grid's window, there is no converted
// scan to tell of: the entries are off.
TEST_F(ScanEntries, ScanInformationIsOffWithoutAConvertedScan)
{
    const std::string path = file("grid.XYZim");
    XYZim grid;
    fillGrid(grid, 40, 30);
    ASSERT_EQ(grid.writeXYZimFile(path), ScanWriteOk);
    std::vector<bool> enabled;
    run([&](PyxInterface* window) {
        QAction* full = viewEntry(window, "Scan Information");
        QAction* brief = viewEntry(window, "Scan Information (Short)");
        ASSERT_NE(full, nullptr);
        ASSERT_NE(brief, nullptr);
        enabled = {full->isEnabled(), brief->isEnabled()};
        window->registrationTask();
        dialogAnswer = {QString::fromStdString(path)};
        action(window, "fileOpenScanAction")->trigger();
        dialogAnswer.clear();
        ContainerS* item = nullptr;
        ASSERT_TRUE(waitFor([&] { return (item = openedItem()) != nullptr && item->imageWindow != nullptr; }));
        ASSERT_TRUE(waitFor([&] { return item->imageWindow->getFrame()->isVisible(); }));
        QWidget* title = item->imageWindow->getFrame()->titleLabel();
        QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
        QCoreApplication::processEvents();
        ASSERT_NE(activeThreeDrawWindow(), nullptr);
        enabled.push_back(full->isEnabled());
        enabled.push_back(brief->isEnabled());
    });
    EXPECT_EQ(enabled, std::vector<bool>(4, false));
}

}  // namespace
