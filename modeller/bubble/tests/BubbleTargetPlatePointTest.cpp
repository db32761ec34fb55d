// A target plate fitted in a bubble viewer's box without the modelling
// tools' plate: its centre becomes a point object of the scan node.

#include "modeller/primitives/tests/window/ShapeObjectFixture.h"

#include "modeller/bubble/BubbleViewer.h"
#include "modeller/model/ImageNode.h"
#include "modeller/primitives/PointObject.h"

#include "scan/bubbles/BubbleStore.h"

#include <cmath>
#include <memory>

namespace {

// Paints a checkered target plate into a synthetic bubble, gives it the ranges of a flat surface,
// and has the viewer fit it inside a box. The fit must add one point to the scan node, with the
// plate's centre at the distance that was built in.
class BubblePlatePoint : public ShapeObjectTest {};

TEST_F(BubblePlatePoint, CentreBecomesAPointOfTheScanNode)
{
    auto store = std::make_shared<BubbleStore>();
    store->setRangeSubsample(1);
    store->setCentreOffset(0);
    ASSERT_TRUE(store->open("", 720, 300));
    store->setAngles(0, 180, 0, 150);
    uint8_t* picture = store->intensityArray();
    const int x0 = 300, y0 = 100, side = 32, cx = 316, cy = 116;
    for (int r = 0; r < 300; ++r)
        for (int c = 0; c < 720; ++c) picture[r * 720 + c] = 128;
    // The two comparisons agree in the upper left and lower right quarters, which become dark; the
    // other two are bright, and the corners meet at (316, 116).
    for (int r = y0; r < y0 + side; ++r)
        for (int c = x0; c < x0 + side; ++c) picture[r * 720 + c] = ((c < cx) == (r < cy)) ? 20 : 230;
    // A trial range measures how many metres one stored unit is; the loop below overwrites it.
    store->setRange(x0, y0, 5000);
    const double metresPerUnit = store->rangeInMetres(x0, y0) / 5000.0;
    ASSERT_GT(metresPerUnit, 0.0);
    Vector middle;
    ASSERT_TRUE(store->pixelToDirection(cx, cy, middle));
    for (int r = y0 - 2; r < y0 + side + 2; ++r)
        for (int c = x0 - 2; c < x0 + side + 2; ++c) {
            Vector d;
            ASSERT_TRUE(store->pixelToDirection(c, r, d));
            // The plate is a plane 5 m away, square to the middle direction, so the range grows as
            // 5 divided by the cosine of the angle: at a cosine of 0.98 it is about 5.10 m.
            store->setRange(c, r, uint16_t(std::lround(5.0 / (d.x * middle.x + d.y * middle.y + d.z * middle.z) / metresPerUnit)));
        }
    auto data = std::make_shared<BubbleData>();
    data->width = 720;
    data->height = 300;
    data->store = store;

    auto* scan = new ImageNode(window.get(), node, "ImageNode");
    BubbleViewer viewer(nullptr, scan, nullptr, "", true, data, window.get());
    PartialBox_c box;
    box.ix1 = x0;
    box.iy1 = y0;
    box.ix2 = x0 + side;
    box.iy2 = y0 + side;
    viewer.addBoxFromView(true, box);
    const int before = scan->getObjectList().count;
    ASSERT_EQ(viewer.fitTargetPlatesAll(), 1);
    ASSERT_EQ(scan->getObjectList().count, before + 1);
    auto* point = dynamic_cast<PointObject*>(scan->getObjectList().tail->element);
    ASSERT_TRUE(point);
    const Vector& centre = viewer.getLastPlateFit().centreInScan;
    EXPECT_NEAR(std::sqrt(centre.x * centre.x + centre.y * centre.y + centre.z * centre.z), 5.0, 0.1);
}

}  // namespace
