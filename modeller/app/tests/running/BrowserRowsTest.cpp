// The rows of a model's page in the components browser of the running
// program, used as a user uses them in the Registration task: a scan loaded
// from its row's menu lists its targets and keeps of its grid only what its
// points need; a click on a target marks it in the
// scan, its menu offers the registration choices of a loaded scan and takes
// the target out of the scan's registration; a double click on the row of a
// scan shown in a bubble window brings that window back. The Object Info
// page's connector rows act on the object they describe, and a model
// standard not set sends the user to the options' Standards page.

#include "ScanModelProgram.h"

#include <modeller/annotations/Annotation.h>
#include <modeller/annotations/AnnotationStore.h>
#include <modeller/bubble/BubbleViewer.h>
#include <modeller/model/ModellingControl.h>
#include <modeller/pipework/PipeObject.h>
#include <modeller/shell/ComponentsBrowser.h>
#include <modeller/model/ImageNode.h>
#include <modeller/shell/BackingFrame.h>
#include <modeller/shell/EntityListViewItem.h>
#include <modeller/shell/GenericListView.h>
#include <modeller/shell/ListEntityHooks.h>
#include <modeller/shell/GlobalVariables.h>
#include <modeller/shell/MainWindowWidgets.h>
#include <modeller/shell/ProcessFlags.h>
#include <modeller/view2d/TwoDrawClass.h>

#include "scan/bubbles/BubbleStore.h"
#include "scan/images/ImageInterface.h"
#include "scan/images/WZCImage.h"
#include "scan/scanner/ScannerAlder.h"
#include "scan/support/ScanStatusCode.h"
#include "scan/targets/TargetPos.h"
#include "scanexchange/PointGrid.h"

#include <modeller/view3d/Options3DDialog.h>

#include <QFile>
#include <QMenu>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cmath>

namespace {

using namespace running;

// A model of one catalogue pipe in the world view, saved to path.
void savePipeModel(const std::string& path)
{
    threeDrawMulti_c model;
    auto* pipe = new PipeObject(Vector(-1, 0, 0), Vector(1, 0, 0), 0.2, model.getRootNode(), "Pipe_1", nullptr);
    // Its catalogue keys: the two run ends (type 0, ids 0 and 1), each a plain end.
    pipe->setKeyStringText("ct+0,0,0,0,1,0-da+0.4");
    model.getRootNode()->getObjectList().addTail(pipe);
    ASSERT_TRUE(model.saveModelFile(path));
}

class BrowserRows : public ScanModelProgram {};

TEST_F(BrowserRows, ATargetOfALoadedScanIsMarkedByAClickAndItsMenuTakesItOutOfRegistration)
{
    std::vector<std::string> loadMenu, targetMenu;
    bool loaded = false, marked = false, flaggedInScan = false, usedBefore = false, usedAfter = true,
         rowUsedAfter = true, changed = false;
    run([&](PyxInterface* window) {
        ImageNode* scan = openScanModel(window);
        ASSERT_NE(scan, nullptr);
        loadMenu = rowMenu(window, scan, "&Load Scan");
        ASSERT_TRUE(waitFor([&] { return scan->isImageLoaded(); }));
        loaded = true;
        TargetTable* inScan = scan->getImage()->getTargetTable();
        ASSERT_NE(inScan, nullptr);
        ASSERT_EQ(inScan->count("T1"), 1u);
        ASSERT_EQ(scan->getTargets().count("T1"), 1u) << "the node lists the scan's targets";
        TargetPos* row = &scan->getTargets().at("T1");
        usedBefore = inScan->at("T1").isUsedForRegistration();

        // With scans shown in 2D windows (the options' choice), a click on
        // the target's row marks it, in the node and the scan.
        const unsigned char bubbles = useBubbleViewForScans;
        useBubbleViewForScans = 0;
        GenericListView* list = nullptr;
        EntityListViewItem* item = browserRowOf(window, row, list);
        ASSERT_NE(item, nullptr) << "no row for the target";
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pointOnRow(list, item));
        QCoreApplication::processEvents();
        marked = row->activeMark != 0;
        flaggedInScan = inScan->at("T1").activeMark != 0;
        useBubbleViewForScans = bubbles;

        scan->setTargetsChanged(false);
        targetMenu = rowMenu(window, row, "&Do not use for registration");
        usedAfter = inScan->at("T1").isUsedForRegistration();
        rowUsedAfter = scan->getTargets().count("T1") == 1 && scan->getTargets().at("T1").isUsedForRegistration();
        changed = scan->targetsHaveChanged();
    });
    EXPECT_TRUE(holds(loadMenu, "&Load Scan")) << joined(loadMenu);
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(marked) << "the clicked target is the marked one";
    EXPECT_TRUE(flaggedInScan);
    // A loaded scan's target offers the choice that changes its use, its
    // deletion and its renaming, not "Image not Loaded".
    EXPECT_TRUE(holds(targetMenu, "&Do not use for registration")) << joined(targetMenu);
    EXPECT_FALSE(holds(targetMenu, "&Use for registration")) << joined(targetMenu);
    EXPECT_TRUE(holds(targetMenu, "&Delete")) << joined(targetMenu);
    EXPECT_TRUE(holds(targetMenu, "&Rename")) << joined(targetMenu);
    EXPECT_FALSE(holds(targetMenu, "Image not Loaded")) << joined(targetMenu);
    EXPECT_TRUE(usedBefore);
    EXPECT_FALSE(usedAfter) << "the scan's own target is out of registration";
    EXPECT_FALSE(rowUsedAfter);
    EXPECT_TRUE(changed) << "the scan's targets are to be saved";
}

// A scan of a section of the turn, loaded from its row's menu, keeps of its
// scanner's grid only what its points need: its lines compressed, or of a
// line read for its pictures only the run of rows that holds points.
TEST_F(BrowserRows, AScanLoadedFromItsRowKeepsSamplesForItsPointsOnly)
{
    int64_t kept = -1, cells = 0;
    uint16_t onTarget = 0, offTheSection = 1;
    run([&](PyxInterface* window) {
        ImageNode* scan = openScanModel(window);
        ASSERT_NE(scan, nullptr);
        rowMenu(window, scan, "&Load Scan");
        ASSERT_TRUE(waitFor([&] { return scan->isImageLoaded(); }));
        auto* image = dynamic_cast<WZCImage*>(scan->getImage());
        ASSERT_NE(image, nullptr);
        kept = 0;
        for (VxImage* samples : {&image->intensityImageRef(), &image->rangeImageRef()}) {
            cells += int64_t(samples->getSizeX()) * samples->getSizeY();
            for (int x = 0; x < samples->getSizeX(); ++x)
                if (const VxLine* line = samples->getLine(x); line->getStatus() != VxLine::LineCompressed)
                    kept += line->spanLength();
        }
        onTarget = image->rangeImageRef().getPixel(200, 80);
        offTheSection = image->rangeImageRef().getPixel(20, 10);
    });
    // The wall covers 120 of the turn's 360 columns and 90 of its 180 rows.
    constexpr int64_t points = 120 * 90;
    EXPECT_GE(kept, 0);
    EXPECT_LE(kept, 2 * points) << "of " << cells << " cells";
    EXPECT_NE(onTarget, 0);
    EXPECT_EQ(offTheSection, 0);
}

// With scans shown in bubble views (the program's default), a click on a
// target's row turns the scan's bubble view to the target and tells where
// the target is.
TEST_F(BrowserRows, AClickOnATargetRowTurnsTheScansBubbleViewToTheTarget)
{
    double degreesOff = 180;
    QString status;
    run([&](PyxInterface* window) {
        ASSERT_NE(useBubbleViewForScans, 0) << "bubble views are the default";
        ImageNode* scan = openScanModel(window);
        ASSERT_NE(scan, nullptr);
        rowMenu(window, scan, "&Load Scan, view in Bubble Window");
        ASSERT_TRUE(waitFor([&] { return scan->getBubbleViewer() != nullptr; }));
        TvBubbleView* view = scan->getBubbleViewer()->getView();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->getStore(), nullptr);
        ASSERT_EQ(scan->getTargets().count("T1"), 1u);
        // Looking away from the target first.
        view->centreOn(view->getStore()->getWidth() / 8, view->getStore()->getHeight() / 2);
        GenericListView* list = nullptr;
        EntityListViewItem* item = browserRowOf(window, &scan->getTargets().at("T1"), list);
        ASSERT_NE(item, nullptr) << "no row for the target";
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pointOnRow(list, item));
        QCoreApplication::processEvents();
        Vector centre;
        ASSERT_TRUE(view->getStore()->pixelToDirection(view->getCentreColumn(), view->getCentreRow(), centre));
        // The azimuth of the view's centre against the target's (200
        // degrees, one a column).
        const double azimuth = std::atan2(centre.x, centre.y) * 180 / M_PI;
        degreesOff = std::abs(std::remainder(azimuth - 200, 360.0));
        if (QTextEdit* field = getStatusTextField())
            status = field->toPlainText();
    });
    EXPECT_LT(degreesOff, 2.0) << "the bubble view turns to the target";
    EXPECT_TRUE(status.contains("Target: T1") && status.contains("Target position: [")) << status.toStdString();
}

TEST_F(BrowserRows, FindAutoTargetsOnAScanWithoutDotTargetsSaysNoneWereFound)
{
    QString status;
    bool offered = false;
    run([&](PyxInterface* window) {
        ImageNode* scan = openScanModel(window);
        ASSERT_NE(scan, nullptr);
        offered = holds(rowMenu(window, scan, "&Find AutoTargets"), "&Find AutoTargets");
        if (QTextEdit* field = getStatusTextField())
            status = field->toPlainText();
    });
    ASSERT_TRUE(offered);
    EXPECT_EQ(status.split('\n').last().toStdString(), "Find AutoTargets: no targets found in s1.wzc");
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// An annotation hidden from its row's menu is no longer drawn: the 2D window
// of the scan it is on paints again.
TEST_F(BrowserRows, AnAnnotationHiddenFromItsRowRepaintsTheWindowOfItsScan)
{
    bool quietBefore = false, paintedAgain = false, hidden = false;
    std::vector<std::string> entries;
    run([&](PyxInterface* window) {
        ImageNode* scan = openScanModel(window);
        ASSERT_NE(scan, nullptr);
        // Scans shown in 2D windows (the options' choice).
        const unsigned char bubbles = useBubbleViewForScans;
        useBubbleViewForScans = 0;
        rowMenu(window, scan, "&Load Scan, view in 2D Image Window");
        useBubbleViewForScans = bubbles;
        ASSERT_TRUE(waitFor([&] { return scan->getTwoDWindow() != nullptr; }));
        twoDrawClass_c* scanWindow = scan->getTwoDWindow();
        ASSERT_NE(scanWindow->drawingArea, nullptr);
        ASSERT_TRUE(waitFor([&] { return scanWindow->drawingArea->isVisible(); }));
        auto* model = dynamic_cast<threeDrawMulti_c*>(scan->getWindow());
        ASSERT_NE(model, nullptr);
        AnnotationStore* store = model->getAnnotationStore();
        auto* note = new Annotation(AnnotationLabelled, "valve", "Pipes", sphereScanPoint(200, 80),
                                    scan->getNameString(), 200, 80, store->getWindow(), store);
        note->idItem();
        store->addAnnotation(note);
        GenericListView* list = nullptr;
        EntityListViewItem* row = browserRowOf(window, note, list);
        ASSERT_NE(row, nullptr) << "no row for the annotation";
        // The click that opens the menu makes the annotation the active one
        // (its scan's window repaints for that); then the menu's choice.
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, pointOnRow(list, row));
        ASSERT_TRUE(waitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }))
            << "no menu";
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* hide = nullptr;
        for (QAction* entry : menu->actions())
            if (entry->isVisible() && !entry->isSeparator()) {
                entries.push_back(entry->text().toStdString());
                if (entry->text() == "Hide")
                    hide = entry;
            }
        // What the click asked of the window drawn, then a stretch in which
        // nothing else paints it.
        PaintCounter counter;
        scanWindow->drawingArea->installEventFilter(&counter);
        quietBefore = waitUntilQuiet([&] { return counter.paints; });
        const int paintsBefore = counter.paints;
        if (hide != nullptr) {
            menu->setActiveAction(hide);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
        paintedAgain = waitFor([&] { return counter.paints > paintsBefore; });
        hidden = !note->shown;
        scanWindow->drawingArea->removeEventFilter(&counter);
    });
    EXPECT_TRUE(holds(entries, "Hide")) << joined(entries);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(quietBefore) << "something else keeps painting the window";
    EXPECT_TRUE(paintedAgain) << "the scan's window did not paint again";
}

TEST_F(BrowserRows, ADoubleClickOnTheRowOfAScanInABubbleWindowBringsTheWindowBack)
{
    bool shownAtLoad = false, hidden = true, shownAgain = false;
    run([&](PyxInterface* window) {
        ImageNode* scan = openScanModel(window);
        ASSERT_NE(scan, nullptr);
        rowMenu(window, scan, "&Load Scan, view in Bubble Window");
        ASSERT_TRUE(waitFor([&] { return scan->getBubbleViewer() != nullptr; }));
        BackingFrame* frame = scan->getBubbleViewer()->getFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(waitFor([&] { return frame->isVisible(); }));
        shownAtLoad = true;
        frame->hide();
        QCoreApplication::processEvents();
        hidden = !frame->isVisible();
        GenericListView* list = nullptr;
        EntityListViewItem* item = browserRowOf(window, scan, list);
        ASSERT_NE(item, nullptr);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, pointOnRow(list, item));
        shownAgain = waitFor([&] { return frame->isVisible(); });
    });
    EXPECT_TRUE(shownAtLoad);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(shownAgain);
}

TEST_F(BrowserRows, AConnectorRowOfTheObjectInfoPageActsOnItsObjectWithTheEntriesItsConnectorTakes)
{
    const std::string path = file("pipe.sat");
    bool rowHoldsThePipe = false;
    std::vector<std::string> entries;
    run([&](PyxInterface* window) {
        savePipeModel(path);
        threeDrawClass_c* model = openModel(window, path);
        ASSERT_NE(model, nullptr);
        ThreeDEntity* pipe = model->getRootNode()->getObjectList().head != nullptr
                                 ? model->getRootNode()->getObjectList().head->element
                                 : nullptr;
        ASSERT_NE(pipe, nullptr);
        // The pipe's row in the Modelling Control, clicked: the Object Info
        // page describes it.
        action(window, "viewModellingControlAction")->trigger();
        QTest::qWait(100);
        ModellingControl* control = ModellingControl::of(model, false);
        ASSERT_NE(control, nullptr);
        GenericListView* objects = control->getWorldLayer() != nullptr ? control->getWorldLayer()->list : nullptr;
        ASSERT_NE(objects, nullptr);
        EntityListViewItem* pipeRow = nullptr;
        for (QTreeWidgetItemIterator it(objects); *it; ++it)
            if (auto* row = dynamic_cast<EntityListViewItem*>(*it); row && row->entity == pipe)
                pipeRow = row;
        ASSERT_NE(pipeRow, nullptr) << "no Modelling Control row for the pipe";
        QTest::mouseClick(objects->viewport(), Qt::LeftButton, {}, pointOnRow(objects, pipeRow));
        QCoreApplication::processEvents();
        ComponentsBrowser* browser = mainComponentsBrowser();
        ASSERT_NE(browser, nullptr);
        GenericListView* info = browser->getInfoPage() != nullptr ? browser->getInfoPage()->getListView() : nullptr;
        ASSERT_NE(info, nullptr);
        EntityListViewItem* connector = nullptr;
        for (int i = 0; i < info->topLevelItemCount() && connector == nullptr; ++i)
            if (auto* row = dynamic_cast<EntityListViewItem*>(info->topLevelItem(i));
                row && row->kind == 136 && row->text(0) == "Connector")
                connector = row;
        ASSERT_NE(connector, nullptr) << "no connector row on the Object Info page";
        rowHoldsThePipe = connector->entity == pipe;
        browser->getInfoListView();
        QCoreApplication::processEvents();
        // The open end has no connection to break: the choice leaves it so.
        entries = menuOfRow(info, connector, "&Break Connection");
    });
    EXPECT_TRUE(rowHoldsThePipe) << "the connector rows act on the object they describe";
    // A pipe end is no free branch point: no actuator goes there.
    EXPECT_EQ(entries, (std::vector<std::string>{"&Break Connection"})) << joined(entries);
}

// A command that needs a model standard the model has not set tells the
// user and opens the model's options on their Standards page.
TEST_F(BrowserRows, AStandardNotSetOpensTheOptionsOnTheirStandardsPage)
{
    const std::string path = file("pipe.sat");
    bool accepted = true, shown = false;
    std::string page;
    run([&](PyxInterface* window) {
        savePipeModel(path);
        threeDrawClass_c* model = openModel(window, path);
        ASSERT_NE(model, nullptr);
        accepted = model->checkStandardSet("No standard set");
        auto* dialog = dynamic_cast<Options3DDialog*>(model->getDialog());
        ASSERT_NE(dialog, nullptr) << "no options dialog";
        shown = dialog->getFrame() != nullptr && dialog->getFrame()->isVisible();
        if (auto* tabs = dialog->findChild<QTabWidget*>())
            page = tabs->tabText(tabs->currentIndex()).remove('&').toStdString();
    });
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(std::find(messages.begin(), messages.end(), "Please set Appropriate Standard and Retry") !=
                messages.end());
    EXPECT_TRUE(shown);
    EXPECT_EQ(page, "Standards");
}

// A slot of the rows left empty (here taken out for the run) is told once
// in the run log however often the rows call it.
TEST_F(BrowserRows, AnEmptyRowSlotIsToldOnceInTheRunLog)
{
    void (*kept)(void*) = nullptr;
    run([&](PyxInterface* window) {
        ImageNode* scan = openScanModel(window);
        ASSERT_NE(scan, nullptr);
        kept = listEntityHooks().activateNodeInWindow;
        listEntityHooks().activateNodeInWindow = nullptr;
        GenericListView* list = nullptr;
        EntityListViewItem* item = browserRowOf(window, scan, list);
        ASSERT_NE(item, nullptr);
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pointOnRow(list, item));
            QCoreApplication::processEvents();
        }
        listEntityHooks().activateNodeInWindow = kept;
    });
    QFile log(temp.path() + "/PyxRunA.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const std::string text = log.readAll().toStdString();
    const std::string line =
        "Not installed in this program: listEntityHooks.activateNodeInWindow (the call does nothing)\n";
    const std::size_t first = text.find(line);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << "told once";
}

}  // namespace
