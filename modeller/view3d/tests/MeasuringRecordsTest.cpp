// The measuring-line records: defaults, ids, copies and a reset that frees
// way points held by the line and by its objects exactly once.

#include "modeller/view3d/MeasuringRecords.h"

#include <gtest/gtest.h>

TEST(MeasuringRecords, WayPointsObjectsAndTheLineStartAsStated)
{
    WayPoint clicked(true);
    EXPECT_TRUE(clicked.isClicked());
    EXPECT_EQ(clicked.x, -1);
    EXPECT_EQ(clicked.frame, nullptr);
    clicked.x = 5;
    clicked.point = Vector(1, 2, 3);
    WayPoint copy(clicked);
    EXPECT_EQ(copy.x, 5);
    EXPECT_EQ(copy.roots, nullptr);  // a copy is in no list
    Object a(1), b(12);
    EXPECT_EQ(b.id, a.id + 1);
    EXPECT_GE(a.id, 1000);
    MeasuringLineDataT line;
    EXPECT_EQ(line.pickX, -1);
    EXPECT_TRUE(line.pendingFlag);
    EXPECT_EQ(line.pickValid, 1);
    line.pendingValue = 42;
    line.appendPending();
    EXPECT_EQ(listValueAt(line.values, 0), 42);
    EXPECT_EQ(listValueAt(line.values, 1), 0);
    EXPECT_EQ(listValueAt(line.values, -1), 0);
}

TEST(MeasuringRecords, ResetFreesSharedWayPointsOnce)
{
    MeasuringLineDataT line;
    auto* object = new Object(11);
    auto* shared = new WayPoint(true);
    auto* own = new WayPoint(false);
    object->addWayPoint(shared);
    line.objects.addTail(object);
    line.wayPoints.addTail(shared);
    line.wayPoints.addTail(own);
    line.currentObject = object;
    line.currentWayPoint = own;
    line.state = 3;
    line.markX = 7;
    line.reset();  // ASan reports a second delete or a read of a freed point
    EXPECT_EQ(line.objects.count, 0);
    EXPECT_EQ(line.wayPoints.count, 0);
    EXPECT_EQ(line.currentObject, nullptr);
    EXPECT_EQ(line.state, 0);
    EXPECT_EQ(line.markX, -1);
    line.wayPoints.addTail(new WayPoint(true));  // freed by the destructor
}
