// Target identification and annotation labels in the bubble view: the
// target type wheel, the zoom a target's size asks for, grades, the next
// reference target, the drag guard, label texts, sizes and places, and the
// change sequence that writes a label back to the annotation store.

#include "modeller/bubble/BubbleAnnotationLabels.h"
#include "modeller/bubble/BubbleTargetIdentification.h"
#include "modeller/bubble/BubbleViewer.h"

#include "modeller/annotations/Annotation.h"
#include "modeller/annotations/AnnotationStatus.h"
#include "modeller/annotations/AnnotationStore.h"
#include "modeller/annotations/AnnotationWindow.h"

#include "core/NativePath.h"
#include "scan/bubbles/BubbleStore.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

// These tests exercise target identification and annotation labels, partly through free functions
// with small tables of cases and partly through real views that receive synthetic mouse events.
// The views work on an empty bubble from plainBubble, and label places are set by hand instead of
// being painted. The last group runs label edits through annotation stores that share one file,
// then reads the file again with a fresh store to see what was really saved. Widgets need the one
// application object, so tests that create a view call application() first.
QApplication* application()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_targets_labels_test"), nullptr};
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

// Returns null when the store cannot be opened, which callers check. Views take the bare pointer,
// so the store is declared before the view and outlives it.
std::unique_ptr<BubbleStore> plainBubble()
{
    auto store = std::make_unique<BubbleStore>();
    store->setRangeSubsample(4);
    store->setCentreOffset(0);
    if (!store->open("", 720, 300)) return nullptr;
    store->setAngles(0, 180, 0, 150);
    return store;
}

TEST(BubbleTargetTypes, WheelCyclesTheTypesBothWays)
{
    // Each step feeds the last result back in, so a list shows the whole cycle and its return to
    // the start. The backward list is the forward one reversed.
    std::vector<int> forward{2}, backward{2};
    for (int i = 0; i < 4; ++i) forward.push_back(nextBubbleTargetType(forward.back(), true));
    for (int i = 0; i < 4; ++i) backward.push_back(nextBubbleTargetType(backward.back(), false));
    EXPECT_EQ(forward, (std::vector<int>{2, 1, 4, 5, 2}));
    EXPECT_EQ(backward, (std::vector<int>{2, 5, 4, 1, 2}));
    // Types 0 and 3 are outside the cycle: turning forward enters it at 2, turning backward at 5.
    for (int type : {0, 3}) {
        EXPECT_EQ(nextBubbleTargetType(type, true), 2) << type;
        EXPECT_EQ(nextBubbleTargetType(type, false), 5) << type;
    }
    // Indexed by type. Types 0 and 3 have a cursor too, although the wheel does not reach them.
    const int cursors[6] = {1, 0, 4, 2, 3, 20};
    for (int type = 0; type < 6; ++type) EXPECT_EQ(targetTypeCursorIndex(type), cursors[type]) << type;
}

TEST(BubbleTargetTypes, ZoomWindowWheelTurnsTheTypeOnlyWhileIdentifying)
{
    application();
    auto store = plainBubble();
    ASSERT_TRUE(store);
    PlastorBubbleView owner(nullptr, nullptr, store.get());
    // The current type is one value shared by all views. It is set to 4 so that the reset made by
    // the next constructor can be seen.
    currentBubbleTargetType() = 4;
    PlastorBubbleView zoom(&owner, nullptr, store.get(), true);
    EXPECT_EQ(currentBubbleTargetType(), 1) << "every new view starts at type 1";
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&zoom, &event);
    };
    wheel(120);
    EXPECT_EQ(currentBubbleTargetType(), 1) << "not identifying targets";
    zoom.setTargetMode(true);
    wheel(120);
    EXPECT_EQ(currentBubbleTargetType(), 4);
    // Two steps back from 4 pass through 1 and end at 2.
    wheel(-120);
    wheel(-120);
    EXPECT_EQ(currentBubbleTargetType(), 2);
}

TEST(BubbleTargetTypes, ZoomForTheTargetsSizeInPixels)
{
    struct Case {
        double w, h, zoom;
    };
    // The zoom halves from step to step down to 0.0625, which also serves a size of zero. The
    // smaller side alone does not decide: 60 x 10 gets the full zoom and 12 x 12 a quarter.
    for (const Case& c : {Case{60, 10, 1.0}, Case{12, 12, 0.25}, Case{20, 30, 0.5}, Case{5, 4, 0.125},
                          Case{3, 3, 0.0625}, Case{0, 0, 0.0625}})
        EXPECT_DOUBLE_EQ(zoomForTargetPixels(c.w, c.h), c.zoom) << c.w << " x " << c.h;
}

TEST(BubbleTargetGrades, ResidualsAgainstTheThreshold)
{
    struct Case {
        double residual;
        int grade;
    };
    // Both limits belong to the higher grade: a residual equal to the threshold is already 1, and
    // one of twice the threshold is already 2.
    for (const Case& c : {Case{0.5, 0}, Case{1.0, 1}, Case{1.5, 1}, Case{2.0, 2}, Case{7.0, 2}})
        EXPECT_EQ(gradeForResidual(c.residual * 0.01, 0.01), c.grade) << c.residual;
}

// The distance is put into x alone, so the target's distance from the scanner at the origin is
// exactly that number.
TargetPos reference(float column, float row, float distance)
{
    TargetPos t;
    t.x = column;
    t.y = row;
    t.position.x = distance;
    return t;
}

TEST(BubbleReferenceTargets, NextIsTheNearestUnvisitedOffTheCentre)
{
    TargetTable refs;
    // The centre passed below is column 300, row 150. This target is 0.4 columns off it and the
    // next one 0.9 rows, so both are passed over although they are the nearest.
    refs.emplace("near-on-column", reference(300.4f, 80, 2.0f));
    refs.emplace("near-on-row", reference(10, 150.9f, 2.5f));
    refs.emplace("visited", reference(20, 20, 3.0f));
    refs.emplace("next", reference(40, 40, 8.0f));
    refs.emplace("further", reference(50, 50, 9.0f));
    refs.emplace("beyond", reference(60, 60, 1.0f));
    // At 60 it lies outside the bound of 50.
    refs["beyond"].position.x = 60.0f;
    const std::set<std::string> visited{"visited"};
    const double bound = referenceTargetDistanceBound(50000, 0);
    // The parameter is divided by 1000, so 50000 gives 50. With 0.00005 below, the second
    // parameter takes over and 20000 gives 20.
    EXPECT_DOUBLE_EQ(bound, 50.0);
    const TargetPos* chosen = chooseNextReferenceTarget(refs, visited, bound, 300, 150);
    ASSERT_NE(chosen, nullptr);
    // The result points into the table itself, so it holds only as long as that entry does.
    EXPECT_EQ(chosen, &refs["next"]);
    EXPECT_DOUBLE_EQ(referenceTargetDistanceBound(0.00005, 20000), 20.0) << "the integer parameter";
    // Within 5 there are just the two near the centre and the visited one, so nothing is left to
    // choose.
    EXPECT_EQ(chooseNextReferenceTarget(refs, visited, 5.0, 300, 150), nullptr);
}

TEST(BubbleReferenceTargets, PredictionSkipsTargetsSeenEdgeOnAndFarAway)
{
    struct Case {
        Vector normal;
        bool faces;
    };
    const Vector p(10, 0, 0);
    // With p along x, the normal's x part is the cosine to the line of sight. The limit is 0.5, or
    // 60 degrees, and the sign does not count: both -1 and 0.5 face the scanner.
    for (const Case& c : {Case{Vector(-1, 0, 0), true}, Case{Vector(0.5, 0.866, 0), true},
                          Case{Vector(0.49, 0.87, 0), false}, Case{Vector(0, 0, 1), false}})
        EXPECT_EQ(targetFacesScanner(c.normal, p), c.faces) << c.normal.x;
    EXPECT_TRUE(isWithinPredictionRange(Vector(52.9, 0, 0)));
    // The limit itself is already out of range.
    EXPECT_FALSE(isWithinPredictionRange(Vector(53, 0, 0)));
}

TEST(BubbleDragGuard, AMoveWithAButtonDownWhileIdentifyingStartsTheGuard)
{
    application();
    auto store = plainBubble();
    ASSERT_TRUE(store);
    PlastorBubbleView view(nullptr, nullptr, store.get());
    view.setViewSize(200, 100);
    auto move = [&](int x, Qt::MouseButtons buttons) {
        // A move event names no changed button; the buttons held down travel in the separate state
        // argument.
        QMouseEvent event(QEvent::MouseMove, QPointF(x, 50), QPointF(x, 50), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    };
    view.setLastMousePosition(50, 50);
    move(60, Qt::LeftButton);
    EXPECT_FALSE(view.isDragGuardRunning()) << "not identifying targets";
    view.setTargetMode(true);
    // The drag is measured from the last position, so it is set back to 50 before each move;
    // otherwise the distances of 4 and 10 pixels would not hold.
    view.setLastMousePosition(50, 50);
    move(54, Qt::LeftButton);
    EXPECT_FALSE(view.isDragGuardRunning()) << "4 pixels is not a drag";
    view.setLastMousePosition(50, 50);
    move(60, Qt::LeftButton | Qt::MiddleButton);
    EXPECT_FALSE(view.isDragGuardRunning()) << "the middle button pans";
    view.setLastMousePosition(50, 50);
    move(60, Qt::RightButton);
    EXPECT_TRUE(view.isDragGuardRunning());
    // Its time is up once, and with no button down it holds on no longer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.isDragGuardRunning(); }, 30000)) << "no button down any more";
}

// ---- labels

TEST(BubbleLabels, TextsByKindAndShownValue)
{
    AnnotationStore store;
    Annotation measurement(AnnotationMeasurement, "M1", "", Vector(1, 2, 3), "a/s1", 10, 20, nullptr, &store);
    Annotation tieIn(AnnotationTieIn, "T1", "", Vector(1, 2, 3), "a/s1", 10, 20, nullptr, &store);
    // The percent sign in the name would show if the user's text were ever used as a format
    // string.
    Annotation labelled(AnnotationLabelled, "L%s1", "Pipes", Vector(1, 2, 3), "a/s1", 10, 20, nullptr, &store);
    // Kind 7 is none of the three above, and its label stays empty.
    Annotation other(7, "O", "", Vector(1, 2, 3), "a/s1", 10, 20, nullptr, &store);
    // Starts as false so that the true expected after the first call must have been written by
    // that call.
    bool hidden = false;
    EXPECT_EQ(annotationLabelText(&measurement.end1, hidden), "M1 start");
    EXPECT_TRUE(hidden);
    EXPECT_EQ(annotationLabelText(&measurement.end2, hidden), "M1 end");
    EXPECT_EQ(annotationLabelText(&tieIn.end1, hidden), "T1");
    EXPECT_EQ(annotationLabelText(&labelled.end1, hidden), "Pipes: L%s1") << "user text kept as it is";
    labelled.active = true;
    // Being active adds a line break after the name and turns the hidden flag off.
    EXPECT_EQ(annotationLabelText(&labelled.end1, hidden), "Pipes: L%s1\n");
    EXPECT_FALSE(hidden);
    EXPECT_EQ(annotationLabelText(&other.end1, hidden), "");
    // An end without an owner, like a null end, gives an empty text.
    AnnotationEnd loose;
    loose.owner = nullptr;
    EXPECT_EQ(annotationLabelText(&loose, hidden), "");
    EXPECT_EQ(annotationLabelText(nullptr, hidden), "");
}

TEST(BubbleLabels, TextShrinksOnlyFromAboveSixPoints)
{
    // The old size is tested, not the new one: 7 may drop to 5, below six, while 6 stays. Growing
    // is allowed from any size shown here, as 4 to 6.
    EXPECT_EQ(resizedLabelPointSize(7, -2), 5);
    EXPECT_EQ(resizedLabelPointSize(6, -2), 6);
    EXPECT_EQ(resizedLabelPointSize(4, 2), 6);
}

TEST(BubbleLabels, HitTestTakesTheFirstTextBoxHoldingThePress)
{
    application();
    auto store = plainBubble();
    ASSERT_TRUE(store);
    PlastorBubbleView view(nullptr, nullptr, store.get());
    AnnotationEnd a, b;
    // A place is left, top, width and height. This one covers columns 10 to 49 and rows 10 to 21,
    // which is why (49, 21) still hits and column 50 does not.
    view.setLabelPlace(&a, {10, 10, 40, 12});
    view.setLabelPlace(&b, {100, 50, 30, 12});
    EXPECT_EQ(view.labelAt(10, 10), &a);
    EXPECT_EQ(view.labelAt(49, 21), &a);
    EXPECT_EQ(view.labelAt(50, 10), nullptr) << "the box's right edge is outside";
    EXPECT_EQ(view.labelAt(110, 55), &b);
    EXPECT_EQ(view.labelAt(5, 5), nullptr);
    view.clearLabels();
    EXPECT_TRUE(view.areLabelsDirty());
    EXPECT_EQ(view.labelAt(10, 10), nullptr);
}

// Gives each test an annotation file in a new folder. The two callbacks are process-wide, so
// TearDown has to undo them.
class BubbleLabelStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        ASSERT_TRUE(folder.isValid());
        path = suitePath(folder.filePath("model.ann").toStdString());
        // Answering false gives up the wait for a lock held elsewhere, so the locking test fails
        // quickly instead of hanging.
        previousWait = setAnnotationLockWaitHook([](int) { return false; });
        // Messages are answered with 1 here, without a person having to respond.
        setAnnotationMessageCallback([](const char*, int) { return 1; });
    }
    void TearDown() override
    {
        setAnnotationLockWaitHook(previousWait);
        setAnnotationMessageCallback(nullptr);
    }
    // The annotation is of the labelled kind. Its font size of 7 is the smallest from which the
    // text may still shrink.
    Annotation* addTieIn(AnnotationStore& store)
    {
        auto* a = new Annotation(AnnotationLabelled, "Valve 3", "Pipes", Vector(1, 2, 3), "a/s1", 10, 20,
                                 store.getWindow(), &store);
        a->end1.fontSize = 7;
        store.addAnnotation(a);
        return a;
    }
    QTemporaryDir folder;
    std::string path;
    AnnotationWindow window;
    AnnotationLockWaitHook previousWait = nullptr;
};

TEST_F(BubbleLabelStore, SmallerTextIsWrittenBackAndTheStoreUnlocked)
{
    AnnotationStore store(&window);
    ASSERT_EQ(store.openFile(path), FileReadSuccessfully);
    Annotation* a = addTieIn(store);
    auto bubble = plainBubble();
    ASSERT_TRUE(bubble);
    PlastorBubbleView view(nullptr, nullptr, bubble.get());
    // The place is entered by hand, since nothing has been painted.
    view.setLabelPlace(&a->end1, {10, 10, 40, 12});
    std::string error;
    EXPECT_FALSE(view.resizeLabelTextAt(200, 200, -2, &store, error)) << "no label there";
    ASSERT_TRUE(view.resizeLabelTextAt(12, 12, -2, &store, error)) << error;
    EXPECT_EQ(a->end1.fontSize, 5);
    EXPECT_FALSE(store.holdsLock());
    // A second store reads the file afresh, so the check cannot be met by the first store's
    // memory.
    AnnotationStore reread(&window);
    ASSERT_EQ(reread.openFile(path), FileReadSuccessfully);
    ASSERT_NE(reread.firstAnnotation(), nullptr);
    EXPECT_EQ(reread.firstAnnotation()->end1.fontSize, 5) << "the change is in the file";
}

TEST_F(BubbleLabelStore, ALockHeldElsewhereSavesNothingAndLeavesTheLockAlone)
{
    AnnotationStore store(&window), other(&window);
    ASSERT_EQ(store.openFile(path), FileReadSuccessfully);
    ASSERT_EQ(other.openFile(path), FileReadSuccessfully);
    Annotation* a = addTieIn(store);
    bool refreshed = false;
    // The other store now holds the lock on the file, so the save below has to fail.
    ASSERT_EQ(other.lockAndRefresh(refreshed), FileReadSuccessfully);
    std::string error;
    EXPECT_FALSE(saveLabelChange(&store, a, error));
    EXPECT_NE(error.find("could not be locked"), std::string::npos) << error;
    EXPECT_FALSE(store.holdsLock());
    EXPECT_TRUE(other.holdsLock()) << "the other window's lock is not released by this one";
    // The holder can still finish its own save, which shows that the failed attempt did not
    // disturb the lock.
    EXPECT_EQ(other.saveAndUnlock(), FileSavedSuccessfully);
}

TEST_F(BubbleLabelStore, AnEditSurvivesTheRefreshOfAnotherCopysSave)
{
    AnnotationStore store(&window), other(&window);
    ASSERT_EQ(store.openFile(path), FileReadSuccessfully);
    Annotation* a = addTieIn(store);
    bool refreshed = false;
    // This first save puts the annotation into the file, so that the other store has something to
    // read and change.
    ASSERT_EQ(store.lockAndRefresh(refreshed), FileReadSuccessfully);
    ASSERT_EQ(store.saveAndUnlock(), FileSavedSuccessfully);
    // Another copy saves a change of its own.
    ASSERT_EQ(other.openFile(path), FileReadSuccessfully);
    ASSERT_EQ(other.lockAndRefresh(refreshed), FileReadSuccessfully);
    ASSERT_NE(other.firstAnnotation(), nullptr);
    // After this save the file is newer than the first store's copy, so the first store has to
    // refresh before it can write.
    other.firstAnnotation()->end1.scanRow = 99;
    ASSERT_EQ(other.saveAndUnlock(), FileSavedSuccessfully);
    // This window's label edit, then its save.
    a->end1.setTextPosition(120, 45);
    std::string error;
    ASSERT_TRUE(saveLabelChange(&store, a, error)) << error;
    AnnotationStore reread(&window);
    ASSERT_EQ(reread.openFile(path), FileReadSuccessfully);
    ASSERT_NE(reread.firstAnnotation(), nullptr);
    EXPECT_EQ(reread.firstAnnotation()->end1.textColumn, 120);
    EXPECT_EQ(reread.firstAnnotation()->end1.textRow, 45);
}

}  // namespace
