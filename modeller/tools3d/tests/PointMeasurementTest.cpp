// Point measurement and point creation.
#include "PlaneToolsFixture.h"

#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/primitives/PointObject.h"
#include "modeller/shell/MeasurementLogText.h"

#include <QGuiApplication>
#include <QTextDocumentFragment>

#include <cstdlib>

using namespace planetest;

namespace {

// Adds a measurement log to the plane fixture, so that tests can compare what the tools write
// there. Positions in the expected texts go through the window's own formatting instead of being
// spelled out as digits.
class PointToolsTest : public PlaneToolsTest {
public:
    void SetUp() override
    {
        PlaneToolsTest::SetUp();
        gl->setPointsShown(0);
        registerMeasurementLog(&log, nullptr);
    }
    void TearDown() override
    {
        // The log is a member of the fixture, so it is unregistered while it still exists, before
        // the base class takes the window down.
        registerMeasurementLog(nullptr, nullptr);
        PlaneToolsTest::TearDown();
    }
    std::string position(const Vector& p) const { return window->formatPosition(p, nullptr, 0, 9); }
    // The log shows its entries as rich text.
    static std::string shown(const std::string& html)
    {
        // HTML treats a newline as plain white space, so an expected entry containing one must go
        // through the same conversion before it can equal the log's text.
        return QTextDocumentFragment::fromHtml(QString::fromStdString(html)).toPlainText().toStdString();
    }
    std::string logText() const { return log.toPlainText().toStdString(); }
    MeasurementLogText log;
};

TEST_F(PointToolsTest, EachPositionIsLoggedWithItsSeparationDeltasAndTheRunningTotal)
{
    // The steps are (3, 4, 0), length 5, then 2 back along z, so the running total is 5 and then
    // 7.
    spaceHits()[10] = Vector(1, 2, 3);
    spaceHits()[20] = Vector(4, 6, 3);
    spaceHits()[30] = Vector(4, 6, 1);
    script({click(10), click(20), click(30), escape()});
    // Escape is the normal end of a measurement, so the result is 1 and not a cancel value.
    EXPECT_EQ(window->measurePoints(), 1);
    const std::string u = printUnits();
    // The first entry has no previous position, separation or total, as there is nothing yet to
    // measure from.
    const std::string first = "Selected position: [" + position(Vector(1, 2, 3)) + "]" + u;
    const std::string second = "Previous position: [" + position(Vector(1, 2, 3)) + "]" + u + ". Selected position: [" +
                               position(Vector(4, 6, 3)) + "]" + u + ".\nSeparation = " + filterUnitsString(5, true) +
                               ". (Deltas [" + position(Vector(3, 4, 0)) + "]" + u +
                               ".) Summed distance = " + filterUnitsString(5, true) + ".";
    // Moving back along z shows a positive delta; the total runs on.
    const std::string third = "Previous position: [" + position(Vector(4, 6, 3)) + "]" + u + ". Selected position: [" +
                              position(Vector(4, 6, 1)) + "]" + u + ".\nSeparation = " + filterUnitsString(2, true) +
                              ". (Deltas [" + position(Vector(0, 0, 2)) + "]" + u +
                              ".) Summed distance = " + filterUnitsString(7, true) + ".";
    EXPECT_EQ(logText(), shown(first) + "\n" + shown(second) + "\n" + shown(third));
    EXPECT_EQ(window->getPickedPoints().size(), 3u);
    EXPECT_DOUBLE_EQ(window->getMeasuredTotal(), 7.0);
}

TEST_F(PointToolsTest, EachPickIsMarkedAndTheCrossIsForgottenWithTheRepaintAfterIt)
{
    // A real picture, so that the cross is drawn. Showing a GL view on the
    // offscreen platform takes the process down.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") || std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display";
    gl->show();
    // Grabbing a frame makes the widget set up its context and paint once, so the validity test
    // that follows has something to judge.
    gl->grabFramebuffer();
    if (!gl->isValid()) GTEST_SKIP() << "no GL context";
    spaceHits()[10] = Vector(1, 2, 3);
    spaceHits()[20] = Vector(4, 6, 3);
    bool onDuringPicks = true;
    bool drawnBetweenPicks = true;
    int repaintsAtSecond = -1;
    // Taken before the script starts, so the count read at the second pick shows whether a repaint
    // came in between.
    const int repaintsBefore = window->getRepaintCount();
    script({click(10),
            [&] {
                // The state is read before the second click is sent; afterwards it would belong to
                // the second pick's cross. The marker mode is on at this point, yet no cross is
                // drawn.
                onDuringPicks = gl->isPickMarkerOn();
                drawnBetweenPicks = gl->isPickMarkerDrawn();
                repaintsAtSecond = window->getRepaintCount();
                click(20)();
            },
            escape()});
    EXPECT_EQ(window->measurePoints(), 1);
    // onDuringPicks starts out as true, the value expected of it, so it proves something only if
    // the second step really ran.
    EXPECT_TRUE(waits.allTaken());
    EXPECT_TRUE(onDuringPicks);
    // The cross of the first pick went with the repaint after it.
    EXPECT_GT(repaintsAtSecond, repaintsBefore);
    EXPECT_FALSE(drawnBetweenPicks);
    // Once the tool has ended, both the mode and the drawn cross must be gone.
    EXPECT_FALSE(gl->isPickMarkerOn());
    EXPECT_FALSE(gl->isPickMarkerDrawn());
    // Marking a point afterwards draws only the new cross: none was left to erase.
    gl->showPickMarker(Vector(0, 0, 0), true);
    EXPECT_TRUE(gl->isPickMarkerDrawn());
    // Showing and hiding come in pairs: the second call with false takes away the cross that the
    // first one drew.
    gl->showPickMarker(Vector(0, 0, 0), false);
    EXPECT_FALSE(gl->isPickMarkerDrawn());
}

TEST_F(PointToolsTest, EscapeAtTheFirstPickLeavesTheListEmptyAndLogsNothing)
{
    // A point left over from earlier. A new measurement without Control held has to drop it, even
    // when Escape comes before any pick.
    window->addPickedPoint(Vector(9, 9, 9));
    script({escape()});
    EXPECT_EQ(window->measurePoints(), 1);
    EXPECT_TRUE(window->getPickedPoints().empty());
    EXPECT_TRUE(shows("Select any number of points to measure. Hit 'Esc' key when finished."));
    EXPECT_EQ(logText(), "");
}

TEST_F(PointToolsTest, AResumedMeasurementGoesOnFromTheLastPointWithANewTotal)
{
    spaceHits()[10] = Vector(0, 0, 0);
    spaceHits()[20] = Vector(3, 0, 0);
    script({click(10), click(20), escape()});
    window->measurePoints();
    // The key is pressed and not released, so Control is down when the second run starts. That is
    // what makes it resume instead of clearing the list.
    QTest::keyPress(gl.get(), Qt::Key_Control);
    spaceHits()[30] = Vector(3, 4, 0);
    script({click(30), escape()});
    // Empties the log of the first run, so the text searched for below can come only from the
    // resumed one.
    log.clear();
    window->measurePoints();
    EXPECT_TRUE(shows("Resume points measurement. Hit 'Esc' key when finished."));
    EXPECT_EQ(window->getPickedPoints().size(), 3u);
    // From (3, 0, 0) to (3, 4, 0) is 4. The earlier 3 is not carried over, although the list keeps
    // its points and grows to 3.
    EXPECT_DOUBLE_EQ(window->getMeasuredTotal(), 4.0);
    EXPECT_NE(logText().find(shown("Previous position: [" + position(Vector(3, 0, 0)) + "]")), std::string::npos);
}

TEST_F(PointToolsTest, ATypedPointIsMadeAtThePositionAndCancelMakesNone)
{
    // A typed position involves no picked object, so the new point is looked for in the root
    // node's list.
    RotVkNode* root = window->getRootNode();
    const int before = root->getObjectList().count;
    // The three parts go into the prompt's first three fields in order, and true accepts the
    // dialog.
    promptAnswers().push_back({"1|2|3", true});
    EXPECT_EQ(window->createPoint(true), 1);
    EXPECT_EQ(lastStatus(), "Point creation: done.");
    // An assertion that stops the test, because the next line reads the list's tail as the new
    // point.
    ASSERT_EQ(root->getObjectList().count, before + 1);
    auto* point = dynamic_cast<PointObject*>(root->getObjectList().tail->element);
    ASSERT_NE(point, nullptr);
    Vector at;
    point->getCentre(at, nullptr);
    EXPECT_LT(vectorLength(at - Vector(1, 2, 3)), 1e-9);

    // The empty text leaves the fields alone and false rejects the dialog, so the list must not
    // grow again.
    promptAnswers().push_back({"", false});
    EXPECT_EQ(window->createPoint(true), 0);
    EXPECT_EQ(lastStatus(), "Point creation cancelled.");
    EXPECT_EQ(root->getObjectList().count, before + 1);
}

TEST_F(PointToolsTest, AClickedPointIsMadeOnTheObjectsNodeWhereTheClickHitsAndAMissCancels)
{
    PlaneObject* wall = addSlab(rectangle(0, 0, 4, 4), "wall");
    place(10, wall, Vector(2, 1, 0));
    // Counted after the wall was added, and on the node that holds the wall: a clicked point joins
    // the object it was clicked on, not the root.
    const int before = node->getObjectList().count;
    script({click(10)});
    EXPECT_EQ(window->createPoint(false), 1);
    EXPECT_TRUE(shows("Click the required position in the 3D Modelling Window."));
    EXPECT_EQ(lastStatus(), "Point creation: done.");
    ASSERT_EQ(node->getObjectList().count, before + 1);
    auto* point = dynamic_cast<PointObject*>(node->getObjectList().tail->element);
    ASSERT_NE(point, nullptr);
    Vector at;
    point->getCentre(at, nullptr);
    EXPECT_LT(vectorLength(at - Vector(2, 1, 0)), 1e-9);
    // A click on nothing makes no point.
    script({click(50)});
    // Column 50 has no entry, so the picker finds no object. One miss ends the tool without asking
    // again, which is why the script needs no Escape.
    EXPECT_EQ(window->createPoint(false), 0);
    EXPECT_EQ(lastStatus(), "No position selected! Point creation cancelled.");
    EXPECT_EQ(node->getObjectList().count, before + 1);
}

}  // namespace
