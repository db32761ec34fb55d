// The right-click menus of the running program's browser rows and scan
// views, entry by entry as a user tries them: each entry shown and enabled
// does what it offers where the user sees it.

#include "ScanModelProgram.h"

#include "Containers.h"
#include "PyxCommandObject.h"

#include <modeller/annotations/Annotation.h>
#include <modeller/annotations/AnnotationStore.h>
#include <modeller/bubble/BubbleMeasuring.h>
#include <modeller/bubble/BubbleViewer.h>
#include <modeller/model/ImageNode.h>
#include <modeller/shell/BackingFrame.h>
#include <modeller/shell/BrowserEntries.h>
#include <modeller/shell/MeasurementLogText.h>
#include <modeller/shell/ProcessFlags.h>
#include <modeller/view2d/TwoDrawClass.h>

#include "core/HistogramWindow.h"
#include "scan/tests/ScanImageFixtures.h"

#include <QTextEdit>

#include <cctype>
#include <ostream>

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
        flat = waitFor([&] { return view->isFlatView(); });
        flatMenu = menuOfView(view, centre, "Switch to Bubble View");
        backToBubble = waitFor([&] { return !view->isFlatView(); });
    });
    EXPECT_TRUE(holds(perspectiveMenu, "Switch to Flat View")) << joined(perspectiveMenu);
    EXPECT_FALSE(holds(perspectiveMenu, "Switch to Bubble View")) << joined(perspectiveMenu);
    EXPECT_TRUE(flat);
    EXPECT_TRUE(holds(flatMenu, "Switch to Bubble View")) << joined(flatMenu);
    EXPECT_FALSE(holds(flatMenu, "Switch to Flat View")) << joined(flatMenu);
    EXPECT_TRUE(backToBubble);
}

// The modes a view's entries start show the cross on the view, and the
// next click or drag there does what the entry offered: a position printed
// in the measurement log, a partial box, a child window.
struct ViewMode {
    bool flat;
    const char* entry;
    bool drag;
    const char* logged;  // in the measurement log's new line; null: nothing logged
    int boxes, children;
};

void PrintTo(const ViewMode& mode, std::ostream* out)
{
    *out << (mode.flat ? "flat view, " : "bubble view, ") << mode.entry;
}

class ViewModes : public RightClickMenus, public ::testing::WithParamInterface<ViewMode> {};

TEST_P(ViewModes, TheEntryShowsTheCrossAndTheNextClickActs)
{
    const ViewMode mode = GetParam();
    Qt::CursorShape before = Qt::BlankCursor, during = Qt::BlankCursor;
    std::string logged;
    int boxes = -1, children = -1;
    bool childShown = false;
    run([&](PyxInterface* window) {
        ImageNode* scan = nullptr;
        PlastorBubbleView* view = scanInBubble(window, scan);
        ASSERT_NE(view, nullptr);
        BubbleViewer* viewer = scan->getBubbleViewer();
        if (mode.flat) {
            menuOfView(view, view->rect().center(), "Switch to Flat View");
            ASSERT_TRUE(waitFor([&] { return view->isFlatView(); }));
        }
        MeasurementLogText* log = window->getMeasurementLogText();
        ASSERT_NE(log, nullptr);
        const QString logBefore = log->toPlainText();
        before = view->cursor().shape();
        const std::vector<std::string> entries = menuOfView(view, view->rect().center(), mode.entry);
        ASSERT_TRUE(holds(entries, mode.entry)) << joined(entries);
        during = view->cursor().shape();
        // A click prints the middle of the picture, where the scan has points.
        const QPoint from = mode.drag ? QPoint(view->getViewWidth() / 3, view->getViewHeight() / 3)
                                      : QPoint(view->getViewWidth() / 2, view->getViewHeight() / 2);
        const QPoint to(view->getViewWidth() * 2 / 3, view->getViewHeight() * 2 / 3);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        if (mode.drag) {
            QMouseEvent move(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)), Qt::NoButton,
                             Qt::LeftButton, {});
            QApplication::sendEvent(view, &move);
        }
        QTest::mouseRelease(view, Qt::LeftButton, {}, mode.drag ? to : from);
        QTest::qWait(100);
        logged = log->toPlainText().mid(logBefore.size()).trimmed().toStdString();
        boxes = int(viewer->getBoxes().size());
        children = int(viewer->getChildViewers().size());
        if (children > 0 && viewer->getChildViewers().front()->getFrame() != nullptr)
            childShown = waitFor([&] { return viewer->getChildViewers().front()->getFrame()->isVisible(); });
        QTest::keyClick(view, Qt::Key_Escape);
    });
    EXPECT_NE(before, Qt::CrossCursor);
    EXPECT_EQ(during, Qt::CrossCursor);
    if (mode.logged != nullptr)
        EXPECT_NE(logged.find(mode.logged), std::string::npos) << logged;
    else
        EXPECT_EQ(logged, "");
    EXPECT_EQ(boxes, mode.boxes);
    EXPECT_EQ(children, mode.children);
    EXPECT_EQ(childShown, mode.children > 0);
}

INSTANTIATE_TEST_SUITE_P(
    FlatAndBubble, ViewModes,
    ::testing::Values(ViewMode{true, "Select &Partial", true, nullptr, 1, 0},
                      ViewMode{true, "Create &Child Window", true, nullptr, 0, 1},
                      ViewMode{true, "Print &Local Coordinates", false, "Local Position: [", 0, 0},
                      ViewMode{true, "Print &World Coordinates", false, "World Position: [", 0, 0},
                      ViewMode{false, "Print &Local Coordinates", false, "Image Coords: [", 0, 0},
                      ViewMode{false, "Print &World Coordinates", false, "Image Coords: [", 0, 0}),
    [](const ::testing::TestParamInfo<ViewMode>& info) {
        std::string name = std::string(info.param.flat ? "Flat" : "Bubble");
        for (const char* c = info.param.entry; *c != 0; ++c)
            if (std::isalpha(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

// "Optimise Contrast" on the sphere-wall scan, whose intensities fill a
// narrow band: the view's picture spreads its greys wider than before.
enum class ContrastView {
    Flat,
    TwoD
};

void PrintTo(ContrastView where, std::ostream* out)
{
    *out << (where == ContrastView::Flat ? "flat view" : "2D window");
}

// The greys of the picture's grey pixels (black, no return, left out), from
// the 2nd to the 98th percentile: marks drawn over it do not count.
int greySpread(QWidget* view)
{
    QImage picture;
    if (auto* bubble = qobject_cast<TvBubbleView*>(view)) {
        // What the view draws, the flat view's through its GL overlay too.
        if (bubble->isModelOverlayPainting()) {
            picture = QImage(bubble->getViewWidth(), bubble->getViewHeight(), QImage::Format_RGB32);
            picture.fill(0);
            bubble->renderToArrays(reinterpret_cast<uint32_t*>(picture.bits()), nullptr);
        } else {
            picture = bubble->getImage();
        }
    } else {
        picture = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    std::vector<uint64_t> counts(256, 0);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            if (qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) > 0)
                ++counts[std::size_t(qRed(c))];
        }
    const auto [low, high] = histogramWindow(counts, 0.02, 0.98);
    return int(high) - int(low);
}

class Contrast : public RightClickMenus, public ::testing::WithParamInterface<ContrastView> {};

TEST_P(Contrast, OptimiseContrastWidensTheGreysOfThePicture)
{
    const ContrastView where = GetParam();
    int before = -1, after = -1;
    run([&](PyxInterface* window) {
        QWidget* view = nullptr;
        std::string entry = "Optimise Contrast";
        if (where == ContrastView::TwoD) {
            ImageNode* scan = openScanModel(window);
            ASSERT_NE(scan, nullptr);
            rowMenu(window, scan, "&Load Scan");
            ASSERT_TRUE(waitFor([&] { return scan->isImageLoaded(); }));
            view = scanIn2DWindow(window, scan);
            entry = "Optimise Contrast \t\t\tCtrl X";
        } else {
            ImageNode* scan = nullptr;
            auto* bubble = scanInBubble(window, scan);
            ASSERT_NE(bubble, nullptr);
            menuOfView(bubble, bubble->rect().center(), "Switch to Flat View");
            ASSERT_TRUE(waitFor([&] { return bubble->isFlatView(); }));
            waitFor([&] { return !bubble->isRefinePending(); });
            view = bubble;
        }
        ASSERT_TRUE(view != nullptr && waitFor([&] { return view->isVisible(); }));
        QTest::qWait(100);
        before = greySpread(view);
        const std::vector<std::string> entries = menuOfView(view, view->rect().center(), entry);
        ASSERT_TRUE(holds(entries, entry)) << joined(entries);
        QTest::qWait(100);
        if (auto* bubble = qobject_cast<TvBubbleView*>(view))
            waitFor([&] { return !bubble->isRefinePending(); });
        after = greySpread(view);
    });
    EXPECT_GT(after, before + 40) << "before " << before << ", after " << after;
}

INSTANTIATE_TEST_SUITE_P(ScanViews, Contrast,
                         ::testing::Values(ContrastView::Flat, ContrastView::TwoD),
                         [](const ::testing::TestParamInfo<ContrastView>& info) {
                             return std::string(info.param == ContrastView::Flat ? "Flat" : "TwoD");
                         });

// "Identify Targets (Man.)" in the 2D scan window shows the target cursor,
// and the next click asks for the name of the target picked there.
std::string promptTitle;
bool noteTargetPrompt(const std::string&, const char* title, const char*, std::string& result)
{
    promptTitle = title != nullptr ? title : "";
    result = "T9";
    return false;
}

TEST_F(RightClickMenus, IdentifyTargetsManuallyShowsTheTargetCursorAndTheClickAsksForAName)
{
    Qt::CursorShape before = Qt::BlankCursor, during = Qt::BlankCursor;
    promptTitle.clear();
    run([&](PyxInterface* window) {
        ImageNode* scan = openScanModel(window);
        ASSERT_NE(scan, nullptr);
        rowMenu(window, scan, "&Load Scan");
        ASSERT_TRUE(waitFor([&] { return scan->isImageLoaded(); }));
        QWidget* area = scanIn2DWindow(window, scan);
        ASSERT_NE(area, nullptr);
        before = area->cursor().shape();
        const std::string entry = "Identify &Targets (Man.)\t\t\tCtrl T";
        const std::vector<std::string> entries = menuOfView(area, area->rect().center(), entry);
        ASSERT_TRUE(holds(entries, entry)) << joined(entries);
        during = area->cursor().shape();
        setRenamePromptEntry(noteTargetPrompt);
        QTest::mouseClick(area, Qt::LeftButton, {}, area->rect().center());
        QTest::qWait(100);
        QTest::keyClick(area, Qt::Key_Escape);
    });
    EXPECT_NE(before, Qt::BitmapCursor);
    EXPECT_EQ(during, Qt::BitmapCursor);
    EXPECT_EQ(promptTitle, "Identify Target");
}

// The view's measurement and annotation entries are greyed out while the
// model has no measurement going and no annotation; with them they act.
TEST_F(RightClickMenus, MeasurementAndAnnotationEntriesWaitForSomethingToActOn)
{
    std::vector<std::string> shownEmpty, enabledEmpty, enabledWith, afterHide;
    bool activeCleared = false;
    run([&](PyxInterface* window) {
        ImageNode* scan = nullptr;
        PlastorBubbleView* view = scanInBubble(window, scan);
        ASSERT_NE(view, nullptr);
        const QPoint centre = view->rect().center();
        shownEmpty = menuOfView(view, centre, {}, &enabledEmpty);
        auto storeOf = bubbleMeasuringServices().annotationStore;
        ASSERT_TRUE(storeOf);
        AnnotationStore* store = storeOf(scan->getBubbleViewer());
        ASSERT_NE(store, nullptr);
        store->addAnnotation(new Annotation());
        store->setActiveAnnotation(new Annotation());
        menuOfView(view, centre, "Clear Active Measurement", &enabledWith);
        activeCleared = store->getActiveAnnotation() == nullptr;
        menuOfView(view, centre, "Hide All Annotations");
        afterHide = menuOfView(view, centre, {});
    });
    for (const char* entry : {"Clear Active Measurement", "Hide All Annotations"}) {
        EXPECT_TRUE(holds(shownEmpty, entry)) << joined(shownEmpty);
        EXPECT_FALSE(holds(enabledEmpty, entry)) << joined(enabledEmpty);
        EXPECT_TRUE(holds(enabledWith, entry)) << joined(enabledWith);
    }
    EXPECT_TRUE(activeCleared);
    EXPECT_TRUE(holds(afterHide, "Show All Annotations")) << joined(afterHide);
}

// "View Scan in 2D Image Window" asked for again, while another window of
// the scan is in front, brings the scan's 2D view to the front as the
// active window: its panorama viewer, or its 2D window when scans are not
// shown in bubble viewers.
TEST_F(RightClickMenus, ViewScanIn2DAgainBringsThe2DViewToTheFront)
{
    bool panoramaActive = false, panoramaInFront = false, twoDActive = false, twoDInFront = false;
    auto inFront = [](QWidget* frame) {
        const QObjectList& siblings = frame->parentWidget()->children();
        for (auto it = siblings.rbegin(); it != siblings.rend(); ++it)
            if (auto* w = qobject_cast<QWidget*>(*it); w != nullptr && w->isVisible())
                return w == frame;
        return false;
    };
    run([&](PyxInterface* window) {
        ImageNode* scan = openScanModel(window);
        ASSERT_NE(scan, nullptr);
        rowMenu(window, scan, "&Load Scan");
        ASSERT_TRUE(waitFor([&] { return scan->isImageLoaded(); }));
        rowMenu(window, scan, "&View Scan in 2D Image Window");
        ASSERT_TRUE(waitFor([&] { return scan->getPanoramaViewer() != nullptr; }));
        rowMenu(window, scan, "&View Scan in Bubble Window");
        ASSERT_TRUE(waitFor([&] { return scan->getBubbleViewer() != nullptr; }));
        ASSERT_TRUE(scan->getBubbleViewer()->isShownActive());
        rowMenu(window, scan, "&View Scan in 2D Image Window");
        panoramaActive = scan->getPanoramaViewer()->isShownActive();
        panoramaInFront = inFront(scan->getPanoramaViewer()->getFrame());

        const unsigned char bubbles = useBubbleViewForScans;
        useBubbleViewForScans = 0;
        rowMenu(window, scan, "&View Scan in 2D Image Window");
        ASSERT_TRUE(waitFor([&] { return scan->getTwoDWindow() != nullptr; }));
        rowMenu(window, scan, "&View Scan in Bubble Window");
        QCoreApplication::processEvents();
        rowMenu(window, scan, "&View Scan in 2D Image Window");
        useBubbleViewForScans = bubbles;
        twoDActive = activeTwoDrawWindow == scan->getTwoDWindow();
        twoDInFront = inFront(scan->getTwoDWindow()->getFrame());
    });
    EXPECT_TRUE(panoramaActive);
    EXPECT_TRUE(panoramaInFront);
    EXPECT_TRUE(twoDActive);
    EXPECT_TRUE(twoDInFront);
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
