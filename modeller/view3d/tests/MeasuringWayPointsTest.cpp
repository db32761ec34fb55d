// The way-point operations of a measuring line: the floating point that
// follows the pointer, clicked points joining their objects, removal of the
// last clicked point and the reset of the points.

#include "modeller/view3d/MeasuringRecords.h"

#include <gtest/gtest.h>

namespace {

WayPoint at(int x, int y, bool clicked)
{
    WayPoint w(clicked);
    w.x = x;
    w.y = y;
    w.point = Vector(x, y, 0);
    return w;
}

TEST(MeasuringWayPoints, FloatingPointIsReplacedUntilAClickFixesIt)
{
    MeasuringLineDataT line;
    EXPECT_TRUE(line.addWayPoint(at(1, 1, false)));
    EXPECT_FALSE(line.addWayPoint(at(2, 2, false))) << "the floating point follows the pointer";
    EXPECT_EQ(line.wayPointCount(), 1);
    EXPECT_EQ(line.wayPoints.head->element->x, 2);
    EXPECT_FALSE(line.addWayPoint(at(3, 3, true))) << "a click fixes the floating point";
    EXPECT_EQ(line.wayPointCount(), 1);
    EXPECT_TRUE(line.addWayPoint(at(4, 4, false))) << "after a clicked point a new one floats";
    EXPECT_EQ(line.wayPointCount(), 2);
    EXPECT_EQ(line.clickedCount(), 1);
    EXPECT_TRUE(line.selectWayPoint(1));
    EXPECT_FALSE(line.selectWayPoint(2));
    EXPECT_FALSE(line.selectWayPoint(3));
    EXPECT_EQ(line.currentWayPoint, nullptr);
    ASSERT_EQ(line.objects.length(), 1);
    EXPECT_EQ(line.objects.head->element->wayPoints.length(), 1);
}

TEST(MeasuringWayPoints, ClickedPointsJoinObjectsOfTheirKind)
{
    MeasuringLineDataT line;
    line.objectKind = 1;
    line.addWayPoint(at(1, 1, true));
    line.addWayPoint(at(2, 2, true));
    line.objectKind = 3;
    line.endCurrentObject();
    line.addWayPoint(at(3, 3, true));
    ASSERT_EQ(line.objects.length(), 2);
    EXPECT_EQ(line.objects.head->element->kind, 1);
    EXPECT_EQ(line.objects.head->element->wayPoints.length(), 2);
    EXPECT_EQ(line.objects.tail->element->kind, 3);
    EXPECT_EQ(line.lastClicked()->x, 3);
    EXPECT_EQ(line.previousClicked()->x, 2);

    // The last clicked point leaves its object; the emptied object goes.
    EXPECT_TRUE(line.removeLastClicked());
    EXPECT_EQ(line.objects.length(), 1);
    EXPECT_EQ(line.clickedCount(), 2);
    EXPECT_TRUE(line.removeLastClicked());
    EXPECT_EQ(line.objects.head->element->wayPoints.length(), 1);
    EXPECT_TRUE(line.removeLastClicked());
    EXPECT_TRUE(line.objects.isEmpty());
    EXPECT_FALSE(line.removeLastClicked());
    // A point after the removals starts a new object.
    line.addWayPoint(at(5, 5, true));
    EXPECT_EQ(line.objects.length(), 1);
}

TEST(MeasuringWayPoints, ResetDropsTheFloatingPointAndEmptyObjects)
{
    MeasuringLineDataT line;
    line.addWayPoint(at(1, 1, true));
    line.addWayPoint(at(2, 2, false));
    line.resetWayPoints();
    EXPECT_EQ(line.wayPointCount(), 1);
    EXPECT_FALSE(line.wayPoints.head->element->isClicked());

    // A full reset restores the run's fields too.
    line.exitFlag = true;
    line.constrainZ = true;
    line.setPointsWanted(100);
    line.newElement = false;
    line.reset();
    EXPECT_FALSE(line.exitFlag);
    EXPECT_FALSE(line.constrainZ);
    EXPECT_EQ(line.getPointsWanted(), -1);
    EXPECT_TRUE(line.newElement);
    EXPECT_EQ(line.wayPointCount(), 0);
}

}  // namespace
