/*
 * Checks which parts of a scan PlanViewGenerator takes for a plane, and how it shrinks a plane's
 * outline as seen from a scanner. The ScanWindows tests build small scans under one viewpoint in a
 * window, and a replaced listScanImages service hands them to the generator. They then read its
 * windows and scanCount. The ShrinkOutline tests need no window: they pass the scanner's position
 * as a pair of matrices and compare the corners returned.
 */
#include "PlanViewGenerator.h"

#include "modeller/model/ImageNode.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "scan/tests/ScanImageFixtures.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

QApplication* application()
{
    static int argc = 1;
    static char name[] = "orthophoto_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        return new QApplication(argc, argv);
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

// The outline corners should lie on the plane given by normal and d, since nothing here checks or
// projects them.
PlanViewParameters plane(const Vector& normal, double d, const std::vector<Vector>& outline)
{
    PlanViewParameters p;
    p.planeNormal = FloatVector(normal);
    p.planeDistance = d;
    for (const Vector& v : outline)
        p.planeOutline.emplace_back(v, 0);
    return p;
}

class ScanWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        window = std::make_unique<threeDrawMulti_c>(true);
        viewpoint = new RotVkNode(window.get(), window->getRootNode(), "ViewNode");
        viewpoint->setName("V");
        saved = planViewWindowServices();
        // The lambda captures this and reads nodes when the generator asks, so scans added after
        // SetUp are seen. The three lists run in parallel, with a null view for each scan. The
        // cast to ImageNode holds because addScan alone fills nodes.
        planViewWindowServices().listScanImages = [this](std::vector<ImageInterface*>& images,
                                                         std::vector<twoDrawClass_c*>& views,
                                                         std::vector<RotVkNode*>& list) {
            images.assign(nodes.size(), nullptr);
            views.assign(nodes.size(), nullptr);
            list = nodes;
            for (std::size_t i = 0; i < nodes.size(); ++i)
                images[i] = static_cast<ImageNode*>(nodes[i])->getImage();
            return int(nodes.size());
        };
    }
    void TearDown() override
    {
        // The service goes back first, as the replaced one refers to this fixture and to nodes in
        // the window.
        planViewWindowServices() = saved;
        window.reset();
    }

    // The name matters to the result: calculatePartials passes over a scan whose name is not a
    // converted scan's. The returned image lets a test add partial boxes to it.
    WZCImage* addScan(const char* name, int cols, int rows)
    {
        auto* node = new ImageNode(window.get(), viewpoint, "ImageNode");
        node->setName(name);
        auto* image = new WZCImage;
        makeScan(*image, cols, rows);
        image->setImageType(1);
        node->adoptImage(image);
        nodes.push_back(node);
        return image;
    }

    std::unique_ptr<threeDrawClass_c> window;
    RotVkNode* viewpoint = nullptr;
    std::vector<RotVkNode*> nodes;
    PlanViewWindowServices saved;
};

}  // namespace

TEST_F(ScanWindows, SelectedBoxesNearTheEdgesAreStretchedToThem)
{
    WZCImage* scan = addScan("T\\plain.wzs", 1500, 20);
    // This box starts 420 columns from the left edge and ends 300 from the right one, and both
    // sides are stretched. The next box keeps 500 and 600 columns of distance and stays as it is,
    // so the limit lies above 420 and not above 500.
    scan->addPartialBox(420, 5, 1200, 10);
    scan->addPartialBox(500, 5, 900, 10);
    PlanViewGenerator g(plane(Vector(1, 0, 0), 0, {Vector(0, 0, 0), Vector(0, 1, 0), Vector(0, 1, 1)}));
    g.collectSelectedPartials();
    ASSERT_EQ(g.windows.size(), 2u);
    EXPECT_EQ(g.windows[0]->minCol, 0);
    EXPECT_EQ(g.windows[0]->minRow, 0);
    EXPECT_EQ(g.windows[0]->maxCol, 1500);
    EXPECT_EQ(g.windows[0]->maxRow, 20);
    EXPECT_EQ(g.windows[1]->minCol, 500);
    EXPECT_EQ(g.windows[1]->maxCol, 900);
    EXPECT_EQ(g.windows[0]->node, nodes[0]);
    // The calculated windows pass the scan over: its name is not a converted scan's.
    g.calculatePartials();
    EXPECT_TRUE(g.windows.empty());
    EXPECT_EQ(g.scanCount, 0);
}

TEST_F(ScanWindows, AScannerInsideTheVolumeGetsItsWholeScanOnce)
{
    addScan("T\\inside.wzc", 40, 30);
    // The viewpoint is given no transform, so the scanner stands at the origin, in the middle of
    // this outline of 2 by 2.
    PlanViewParameters p =
        plane(Vector(1, 0, 0), 0, {Vector(0, -1, -1), Vector(0, 1, -1), Vector(0, 1, 1), Vector(0, -1, 1)});
    p.useLoadedImages = true;
    PlanViewGenerator g(p);
    g.computePlaneFrame();
    g.calculatePartials();
    ASSERT_EQ(g.windows.size(), 1u);
    EXPECT_EQ(g.scanCount, 1);
    EXPECT_EQ(g.windows[0]->minCol, 0);
    EXPECT_EQ(g.windows[0]->minRow, 0);
    EXPECT_EQ(g.windows[0]->maxCol, 40);
    EXPECT_EQ(g.windows[0]->maxRow, 30);
    // A second run starts from no windows.
    g.calculatePartials();
    EXPECT_EQ(g.windows.size(), 1u);
}

TEST_F(ScanWindows, AHiddenViewpointHidesItsScansUnlessLoadedOnesAreUsed)
{
    addScan("T\\inside.wzc", 40, 30);
    viewpoint->setVisible(false);
    // A new generator is built for each setting, so no window can be left from the run before. The
    // hidden viewpoint gives 0 windows without loaded images and 1 with them.
    for (bool loaded : {false, true}) {
        PlanViewParameters p =
            plane(Vector(1, 0, 0), 0, {Vector(0, -1, -1), Vector(0, 1, -1), Vector(0, 1, 1), Vector(0, -1, 1)});
        p.useLoadedImages = loaded;
        PlanViewGenerator g(p);
        g.computePlaneFrame();
        g.calculatePartials();
        EXPECT_EQ(g.windows.size(), loaded ? 1u : 0u) << loaded;
    }
}

TEST(ShrinkOutline, GrazingCornersMoveToTheLimitAngleOnTheNearerEdge)
{
    // Scanner 1 m above the plane z = 0, the corners 10 m from its foot.
    const double toScan[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 1};
    const double toWorld[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1};
    PlanViewGenerator g(plane(Vector(0, 0, 1), 0,
                              {Vector(10, 0, 0), Vector(0, 10, 0), Vector(-10, 0, 0), Vector(0, -10, 0)}));
    std::vector<BoundaryPoint> out;
    EXPECT_TRUE(g.shrinkOutline(toScan, toWorld, nullptr, out));
    ASSERT_EQ(out.size(), 4u);
    // G lies 1 / tan(0.35) from the foot; its foot on the edge towards the previous corner.
    const double reach = 1.0 / std::tan(0.35);
    // In numbers, reach is about 2.740 and along about 5.134, which puts the first corner at
    // (6.370, -3.630). Its two edges are equally near here, and the one towards the previous
    // corner (0, -10) is taken.
    const double along = (10 - reach) * 10 / std::sqrt(200.0);
    EXPECT_NEAR(out[0].position.x, 10 - along / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(out[0].position.y, -along / std::sqrt(2.0), 1e-9);
    // The literal value guards against an error shared by the formula above and the generator.
    EXPECT_NEAR(out[0].position.x, 6.36975, 1e-4);
}

TEST(ShrinkOutline, AScanOutsideTheRightAnglesWithItsNearestCornerMovedIsNotUsed)
{
    const double toScan[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 1};
    const double toWorld[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1};
    PlanViewGenerator g(plane(Vector(0, 0, 1), 0,
                              {Vector(10, -1, 0), Vector(20, -1, 0), Vector(20, 1, 0), Vector(10, 1, 0)}));
    std::vector<BoundaryPoint> out;
    // The foot of the scanner lies outside the outline. The nearest corners are about 10.05 away,
    // seen at atan(1 / 10.05) = 0.099, well under the limit of 0.35.
    EXPECT_FALSE(g.shrinkOutline(toScan, toWorld, nullptr, out));
    // Nearby, nothing is grazing: the scan is used.
    PlanViewGenerator near(plane(Vector(0, 0, 1), 0,
                                 {Vector(1, -1, 0), Vector(2, -1, 0), Vector(2, 1, 0), Vector(1, 1, 0)}));
    // The farthest corners are now 2.236 away, seen at about 0.42, which is above 0.35, so the
    // first corner has to come back unmoved. The same out vector is passed again and must hold the
    // new result.
    EXPECT_TRUE(near.shrinkOutline(toScan, toWorld, nullptr, out));
    EXPECT_NEAR(out[0].position.x, 1.0, 1e-12);
}
