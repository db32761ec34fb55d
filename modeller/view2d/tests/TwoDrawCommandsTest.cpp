// The 2D window's commands that reach past its view: saving a scan opened on
// its own, the console check of a pixel's neighbourhood and the spreading of
// overlapping mark labels.

#include "modeller/view2d/TwoDrawClass.h"

#include "modeller/annotations/AnnotationStore.h"
#include "modeller/view3d/MeasuringRecords.h"
#include "scan/tests/ScanImageFixtures.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QApplication& app()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static like the instance itself. An application that already exists is reused, because Qt
    // allows only one per process.
    static int argc = 1;
    static char name[] = "view2d_command_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                             : new QApplication(argc, argv);
    return *instance;
}

// At namespace scope because the hook is a plain function pointer and can carry no state of its
// own.
std::vector<std::string> messages;
int keepMessage(const char* text, int kind)
{
    // Text and kind are joined so that one comparison checks both: "Unable to save x" of kind 0 is
    // kept as "Unable to save x/0".
    messages.push_back(std::string(text) + "/" + std::to_string(kind));
    return 1;
}

class TwoDCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget is constructed, and the tests
        // build their windows in their bodies.
        app();
        // The list outlives each test, so what an earlier one left would upset the counts.
        messages.clear();
        setTwoDrawMessageFunction(&keepMessage);
    }
    void TearDown() override { setTwoDrawMessageFunction(nullptr); }
};

TEST_F(TwoDCommands, SaveScanNeedsAScanOpenedOnItsOwn)
{
    // The command is taken through its outcomes in turn: no active window, a window whose scan has
    // no holder, then one with a holder and a path.
    deactivateActiveTwoDrawWindow();
    EXPECT_EQ(fileSaveScan(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Please select a Scan to update/0");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WZCImage scan;
    makeScan(scan, 16, 8);
    // Declared after the scan, so it is destroyed first and its pointer to the scan stays valid
    // throughout.
    twoDrawClass_c window(nullptr);
    window.setScanImage(&scan);
    window.attachImageInterface(&scan);
    window.activateWindow();
    // fileSaveScan takes no argument and works on the active window, so the checks below mean
    // nothing unless activation reached this one.
    ASSERT_EQ(activeTwoDrawWindow, &window);
    messages.clear();
    EXPECT_EQ(fileSaveScan(), 0) << "a model's scan";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "This Function is only valid from a Single Image/0");

    const std::string path = dir.filePath("alone.wzc").toStdString();
    // Only the address is passed on; the value plays no part in the test.
    int holder = 0;
    window.setScanHolder(&holder, path);
    messages.clear();
    // Either result is accepted. What is fixed is the pairing: 1 comes with a file and no message,
    // anything else with exactly one message naming the path.
    const int saved = fileSaveScan();
    if (saved == 1) {
        EXPECT_TRUE(messages.empty());
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
    } else {
        // A scan that cannot be written says so; it is never reported as saved.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Unable to save " + path + "/0");
    }
}

TEST_F(TwoDCommands, CentreCheckListsTheNeighbourhood)
{
    WZCImage scan;
    makeScan(scan, 20, 10);
    twoDrawClass_c window(nullptr);
    window.setScanImage(&scan);
    // The check prints to standard output, so capture has to start before the call and is ended by
    // fetching the text.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(window.checkCentre(10, 5));
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(out.rfind("Centre 10,5\n", 0), 0u) << out;
    std::size_t lines = 0;
    // Each search resumes one character past the last hit, so every listed pixel is counted once.
    for (std::size_t at = out.find(" Pixel "); at != std::string::npos; at = out.find(" Pixel ", at + 1)) ++lines;
    EXPECT_EQ(lines, 25u);
    EXPECT_NE(out.find(" Pass \n"), std::string::npos) << "neighbouring pixels of a smooth scan";
}

TEST(LabelSpreading, OverlappingLabelsMoveApartInsideTheImage)
{
    struct Case {
        const char* what;
        std::vector<LabelRect> in;
        std::vector<LabelRect> out;
    };
    // Boxes are x, y, width, height. In the odd case x runs 10 to 30 and 25 to 45, an overlap of
    // 5; half of it rounded up is 3, giving 7 and 28. In the last case the first label stays in
    // the corner and the second takes the whole move, to x = 20 where the first one ends.
    const std::vector<Case> cases = {
        {"apart already", {{10, 10, 20, 10}, {40, 10, 20, 10}}, {{10, 10, 20, 10}, {40, 10, 20, 10}}},
        {"overlap of 10 along x: 5 each way", {{10, 10, 20, 10}, {20, 10, 20, 10}}, {{5, 10, 20, 10}, {25, 10, 20, 10}}},
        {"odd overlap rounds up", {{10, 10, 20, 10}, {25, 12, 20, 10}}, {{7, 10, 20, 10}, {28, 12, 20, 10}}},
        {"unplaced labels take no part", {{10, 10, 20, 10}, {-1, -1, 20, 10}}, {{10, 10, 20, 10}, {-1, -1, 20, 10}}},
        {"kept inside the image", {{0, 0, 20, 10}, {5, 0, 20, 10}}, {{0, 0, 20, 10}, {20, 9, 20, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<LabelRect> labels = c.in;
        // The labels are changed in place and keep their order, so results are compared by index.
        spreadLabels(labels, 200, 100);
        ASSERT_EQ(labels.size(), c.out.size());
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(labels[i].x, c.out[i].x) << i;
            EXPECT_EQ(labels[i].y, c.out[i].y) << i;
        }
    }
    // Many labels on one spot end apart, none overlapping another.
    std::vector<LabelRect> pile(6, LabelRect{50, 50, 30, 12});
    spreadLabels(pile, 400, 300);
    for (std::size_t i = 0; i < pile.size(); ++i)
        for (std::size_t j = i + 1; j < pile.size(); ++j) {
            // Strict comparisons let labels that merely touch pass, and a pair fails only when it
            // overlaps along both axes.
            const bool overlapX = pile[i].x < pile[j].x + pile[j].w && pile[j].x < pile[i].x + pile[i].w;
            const bool overlapY = pile[i].y < pile[j].y + pile[j].h && pile[j].y < pile[i].y + pile[i].h;
            EXPECT_FALSE(overlapX && overlapY) << i << " " << j;
        }
}

TEST(ScanAnnotations, MarksOfTheAnnotationsSeenInOneScan)
{
    AnnotationStore store;
    // The ends lie 3 and 4 apart along x and y, so the length shown is sqrt(9 + 16) = 5.000.
    auto* measured = new Annotation(AnnotationMeasurement, "m1", "none", Vector(0, 0, 0), "s1", 10, 20, nullptr, &store);
    measured->setSecondEnd(Vector(3, 4, 0), "s1", 30, 40);
    store.addAnnotation(measured);
    // Only the second end lies in s1, so it yields its end mark there but neither a start nor a
    // line.
    auto* across = new Annotation(AnnotationMeasurement, "m2", "none", Vector(0, 0, 0), "s2", 1, 2, nullptr, &store);
    across->setSecondEnd(Vector(1, 0, 0), "s1", 5, 6);
    store.addAnnotation(across);
    auto* note = new Annotation(AnnotationLabelled, "valve", "Pipes", Vector(1, 2, 3), "s1", 50, 60, nullptr, &store);
    store.addAnnotation(note);
    auto* hidden = new Annotation(AnnotationLabelled, "gone", "Pipes", Vector(1, 2, 3), "s1", 70, 80, nullptr, &store);
    hidden->shown = false;
    store.addAnnotation(hidden);

    const std::vector<ScanAnnotationMark> marks = annotationMarksForScan(store, "s1");
    std::vector<std::string> texts;
    for (const ScanAnnotationMark& mark : marks) texts.push_back(mark.label);
    // Marks follow the order of adding, and a measurement gives start, end, then line. That makes
    // 3 + 1 + 1 = 5, with nothing for the hidden annotation.
    EXPECT_EQ(texts, std::vector<std::string>({"m1 start", "m1 end", "5.000", "m2 end", "Pipes: valve"}));
    ASSERT_EQ(marks.size(), 5u);
    EXPECT_TRUE(marks[2].line);
    EXPECT_EQ(marks[2].at, QPoint(10, 20));
    EXPECT_EQ(marks[2].to, QPoint(30, 40));
    EXPECT_EQ(marks[3].at, QPoint(5, 6));
    EXPECT_EQ(marks[4].at, QPoint(50, 60));

    // An active annotation is selected and shows its point under its label.
    note->active = true;
    const std::vector<ScanAnnotationMark> active = annotationMarksForScan(store, "s1");
    ASSERT_EQ(active.size(), 5u);
    EXPECT_TRUE(active[4].selected);
    EXPECT_EQ(active[4].label, "Pipes: valve\n" + note->end1.pointText());
    EXPECT_TRUE(annotationMarksForScan(store, "s9").empty());
}

TEST(ScanAnnotations, TieInsShowWhereTheirPointProjectsInScansTheyArePlacedIn)
{
    AnnotationStore store;
    const auto tieIn = [&store](const char* label, const Vector& p) {
        auto* a = new Annotation(AnnotationTieIn, label, "None", p, "s0", 0, 0, nullptr, &store);
        store.addAnnotation(a);
        return a;
    };
    // The last argument decides the kind of the mark: true gives 0, false gives 1.
    tieIn("checked", Vector(1, 2, 0))->addParent2D("s1", nullptr, true);
    Annotation* open = tieIn("open", Vector(3, 4, 0));
    open->addParent2D("s1", nullptr, false);
    tieIn("elsewhere", Vector(5, 6, 0))->addParent2D("s2", nullptr, true);
    tieIn("outside", Vector(500, 6, 0))->addParent2D("s1", nullptr, true);
    tieIn("unplaced", Vector(7, 8, 0));

    // A stand-in scan: ten pixels a metre, nothing beyond x = 100.
    int asked = 0;
    const ScanPointProjection project = [&asked](const Vector& p, QPoint& pixel) {
        ++asked;
        if (p.x > 100)
            return false;
        pixel = QPoint(int(p.x * 10), int(p.y * 10));
        return true;
    };
    const std::vector<ScanAnnotationMark> marks = annotationMarksForScan(store, "s1", project);
    ASSERT_EQ(marks.size(), 2u);
    // Projection is asked only for tie-ins placed in s1: checked, open and outside. The last is
    // refused as 500 exceeds 100, which leaves two marks.
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(marks[0].label, "checked");
    // The position comes from projecting the point, (1, 2) times ten, and not from the pixel 0, 0
    // given at construction.
    EXPECT_EQ(marks[0].at, QPoint(10, 20));
    EXPECT_EQ(marks[0].kind, 0);
    EXPECT_FALSE(marks[0].line);
    EXPECT_EQ(marks[1].label, "open");
    EXPECT_EQ(marks[1].at, QPoint(30, 40));
    EXPECT_EQ(marks[1].kind, 1);

    // Active, it is selected and shows its point below its name.
    open->active = true;
    const std::vector<ScanAnnotationMark> active = annotationMarksForScan(store, "s1", project);
    ASSERT_EQ(active.size(), 2u);
    EXPECT_TRUE(active[1].selected);
    EXPECT_EQ(active[1].label, "open \n" + open->end1.pointText());

    // Without a way to project no tie-in is placed.
    EXPECT_TRUE(annotationMarksForScan(store, "s1").empty());
}

TEST(ScanAnnotations, MeasuringLineIsMarkedInTheWindowOfItsPoints)
{
    // Frames are told apart by address alone, so two plain ints can stand for two windows.
    int here = 0, there = 0;
    MeasuringLineDataT line;
    EXPECT_TRUE(measuringLineMarks(line, &here).empty());

    auto* start = new WayPoint(true);
    start->frame = &here;
    start->x = 10;
    start->y = 20;
    start->point = Vector(0, 0, 0);
    line.wayPoints.addTail(start);
    // A point between the ends that lies in another window gets no mark and does not keep the line
    // between the ends from being drawn.
    auto* middle = new WayPoint(true);
    middle->frame = &there;
    line.wayPoints.addTail(middle);
    auto* end = new WayPoint(true);
    end->frame = &here;
    end->x = 30;
    end->y = 40;
    end->point = Vector(3, 0, 4);
    line.wayPoints.addTail(end);

    // Formats the expected text through pointText, so the test does not depend on the number
    // format.
    AnnotationEnd shown;
    shown.point = end->point;
    const std::vector<ScanAnnotationMark> marks = measuringLineMarks(line, &here);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].at, QPoint(10, 20));
    EXPECT_EQ(marks[0].label.rfind("Active Measurement start\n", 0), 0u);
    EXPECT_EQ(marks[1].at, QPoint(30, 40));
    EXPECT_EQ(marks[1].label, "Active Measurement end\n" + shown.pointText());
    EXPECT_TRUE(marks[2].line);
    EXPECT_EQ(marks[2].to, QPoint(30, 40));
    EXPECT_EQ(marks[2].label, "5.000");
    for (const ScanAnnotationMark& mark : marks) {
        EXPECT_FALSE(mark.selected);
        EXPECT_EQ(mark.kind, 1);
    }
    // Ends in another window: nothing of the line here.
    EXPECT_TRUE(measuringLineMarks(line, &there).empty());
    end->frame = &there;
    // With the end moved away just the start mark is left, since the line needs both ends in the
    // window.
    ASSERT_EQ(measuringLineMarks(line, &here).size(), 1u);
    EXPECT_TRUE(measuringLineMarks(line, nullptr).empty());
}

}  // namespace
