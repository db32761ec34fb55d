// The lasso capture: small point grids and scan images held by scan nodes
// of a model window, a GL view of 200 x 200 pixels looking down onto them,
// and outlines drawn around the window positions of chosen points.
#include "modeller/entities/tests/window/CloudFixture.h"

#include "modeller/model/ModelServices.h"
#include "modeller/entities/SelectionOutline.h"
#include "modeller/tools3d/CloudCapture.h"
#include "modeller/tools3d/SelectionPasses.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/OglClass.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Messages = std::vector<std::pair<std::string, int>>;
Messages& shown()
{
    static Messages m;
    return m;
}
int recordMessage(const char* text, int kind)
{
    shown().emplace_back(text != nullptr ? text : "", kind);
    return 1;
}

class CloudCaptureTest : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        shown().clear();
        previousMessage = setMessageCallback(recordMessage);
        gl = std::make_unique<OglClass>(window);
        gl->resize(200, 200);
        window->setOglClass(gl.get());
        window->setPerspective(true);
        // Looking down the z axis onto the plane z = 10 from z = 20.
        window->setEyePosition(1.5, 1.5, 20);
        window->setViewpoint(Vector(0, 0, -1), Vector(0, 1, 0));
        cloudNameCounter() = 0;
        setDefaultSelectionBufferSize(defaultSelectionEntries);
        setEnlargedSelectionLimit(std::uint64_t(1) << 32);
    }
    void TearDown() override
    {
        setDefaultSelectionBufferSize(defaultSelectionEntries);
        setEnlargedSelectionLimit(std::uint64_t(1) << 32);
        window->setOglClass(nullptr);
        gl.reset();
        setMessageCallback(previousMessage);
        CloudTest::TearDown();
    }

    // A square outline of half-size r (pixels) about the window position of the world point.
    void outlineAround(const Vector& world, double r)
    {
        const Vector at = window->projectToScreen(world);
        auto& lasso = gl->getLassoPoints();
        lasso = {Vector(at.x - r, at.y - r, 0), Vector(at.x + r, at.y - r, 0), Vector(at.x + r, at.y + r, 0),
                 Vector(at.x - r, at.y + r, 0)};
    }
    // Every cloud of the node, in list order.
    std::vector<Cloud*> clouds(RotVkNode* n) const
    {
        std::vector<Cloud*> out;
        for (ThreeDEntity* e : listElements(n->getObjectList()))
            if (auto* c = dynamic_cast<Cloud*>(e)) out.push_back(c);
        return out;
    }

    std::unique_ptr<OglClass> gl;
    MessageFunction previousMessage = nullptr;
};

}  // namespace

TEST(CloudNames, CountOnFromAnyValue)
{
    cloudNameCounter() = 0;
    EXPECT_EQ(nextCloudName(), "cloudNo0");
    EXPECT_EQ(nextCloudName(), "cloudNo1");
    cloudNameCounter() = 1234567890;
    EXPECT_EQ(nextCloudName(), "cloudNo1234567890");
    cloudNameCounter() = INT_MAX;
    EXPECT_EQ(nextCloudName(), "cloudNo2147483647");
    EXPECT_EQ(cloudNameCounter(), 0);
    cloudNameCounter() = -5;
    EXPECT_EQ(nextCloudName(), "cloudNo-5");
}

TEST_F(CloudCaptureTest, TwoCapturesAreNamedInTurnAndAnEmptyOneUsesItsNumber)
{
    ImageNode* scanNode = nullptr;
    XYZImage* grid = addGrid("g1.XYZim", view, &scanNode, 4, 3);
    // Around the point of pixel (row 1, column 2) only.
    outlineAround(Vector(2, 1, 10), 3);
    window->createCloudFromSelection(1);
    EXPECT_TRUE(gl->getLassoPoints().empty());
    std::vector<Cloud*> made = clouds(scanNode);
    ASSERT_EQ(made.size(), 1u) << (shown().empty() ? "" : shown().front().first);
    EXPECT_STREQ(made[0]->getName(), "cloudNo0");
    EXPECT_EQ(made[0]->getPointCount(), 1);
    EXPECT_EQ(window->getSelectedObject(), made[0]);
    ASSERT_NE(made[0]->getPickPolygon(), nullptr);
    EXPECT_EQ(made[0]->getPickPolygon()->pointCount(), 4);

    // Nothing drawn inside: the empty text, and the number is used.
    outlineAround(Vector(40, 40, 10), 2);
    window->createCloudFromSelection(1);
    EXPECT_EQ(shown(), (Messages{{pointSelectionEmptyText, 1}}));
    EXPECT_TRUE(gl->getLassoPoints().empty());

    // Both points of row 0 at columns 0 and 1.
    const Vector a = window->projectToScreen(Vector(0, 0, 10));
    const Vector b = window->projectToScreen(Vector(1, 0, 10));
    gl->getLassoPoints() = {Vector(std::min(a.x, b.x) - 2, a.y - 2, 0), Vector(std::max(a.x, b.x) + 2, a.y - 2, 0),
                            Vector(std::max(a.x, b.x) + 2, a.y + 2, 0), Vector(std::min(a.x, b.x) - 2, a.y + 2, 0)};
    window->createCloudFromSelection(1);
    made = clouds(scanNode);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_STREQ(made[1]->getName(), "cloudNo2");
    EXPECT_EQ(made[1]->getPointCount(), 2);
    // The new one is the one selected.
    EXPECT_EQ(window->getSelectedObject(), made[1]);
    EXPECT_FALSE(made[0]->getSelected());
    (void)grid;
}

TEST_F(CloudCaptureTest, AnOverflowIsCapturedWholeAtTheSameStride)
{
    ImageNode* scanNode = nullptr;
    addGrid("g1.XYZim", view, &scanNode, 10, 10, 0.2f);
    window->setEyePosition(0.9, 0.9, 6);
    window->setOglClassSubDraw(1);
    window->setOglClassSubDrawStore(3);
    // Room for 5 hits: the 100 points overflow; at stride 5 the 4 counted
    // points size a buffer of 25 x 4 x 6 x 1.1 = 660 entries, room for 110.
    setDefaultSelectionBufferSize(30);
    gl->getLassoPoints() = {Vector(0, 0, 0), Vector(199, 0, 0), Vector(199, 199, 0), Vector(0, 199, 0)};
    window->createCloudFromSelection(1);
    const std::vector<Cloud*> made = clouds(scanNode);
    ASSERT_EQ(made.size(), 1u) << (shown().empty() ? "" : shown().front().first);
    EXPECT_EQ(made[0]->getPointCount(), 100);
    EXPECT_EQ(window->getOglClassSubDraw(), 1);
    EXPECT_EQ(window->getOglClassSubDrawStore(), 3);
    EXPECT_FALSE(hasEnlargedSelectionBuffer());
    EXPECT_TRUE(shown().empty());
}

TEST_F(CloudCaptureTest, ABufferThatCannotBeHadIsToldAndTheStrideComesBack)
{
    ImageNode* scanNode = nullptr;
    addGrid("g1.XYZim", view, &scanNode, 10, 10, 0.2f);
    window->setEyePosition(0.9, 0.9, 6);
    window->setOglClassSubDraw(2);
    window->setOglClassSubDrawStore(4);
    setDefaultSelectionBufferSize(12);
    setEnlargedSelectionLimit(100);
    gl->getLassoPoints() = {Vector(0, 0, 0), Vector(199, 0, 0), Vector(199, 199, 0), Vector(0, 199, 0)};
    window->createCloudFromSelection(1);
    EXPECT_TRUE(clouds(scanNode).empty());
    EXPECT_EQ(shown(), (Messages{{tooManyPointsText, 0}}));
    EXPECT_EQ(window->getOglClassSubDraw(), 2);
    EXPECT_EQ(window->getOglClassSubDrawStore(), 4);
    EXPECT_TRUE(gl->getLassoPoints().empty());
    // A size beyond 64 bits' worth of entries cannot be had either.
    setEnlargedSelectionLimit(UINT64_MAX);
    EXPECT_FALSE(allocateEnlargedSelectionBuffer(UINT64_MAX));
    EXPECT_FALSE(hasEnlargedSelectionBuffer());
}

TEST_F(CloudCaptureTest, AShownScanImageTakesTheGridPath)
{
    ImageNode* gridNode = nullptr;
    addGrid("g1.XYZim", view, &gridNode, 4, 3);
    WZCImage* scan = addScan("C:/scans/s1.wzc", view);
    // Looking down onto the scan's first valid cell.
    for (std::int64_t cell = 0; cell < scan->overviewGrid.cellCount(); ++cell) {
        const int column = static_cast<int>(cell % scan->overviewGrid.cellsAcross());
        const int row = static_cast<int>(cell / scan->overviewGrid.cellsAcross());
        if (!scan->isValid(row, column)) continue;
        const float* p = scan->overviewGrid.cellPoint(cell);
        window->setEyePosition(p[0], p[1], p[2] + 10);
        break;
    }
    // The outline over the whole view: grid cells only, no point of the point grid.
    gl->getLassoPoints() = {Vector(0, 0, 0), Vector(199, 0, 0), Vector(199, 199, 0), Vector(0, 199, 0)};
    window->createCloudFromSelection(1);
    EXPECT_TRUE(gl->getLassoPoints().empty());
    EXPECT_EQ(scan->overviewGrid.owner(), static_cast<ImageCore*>(scan));
    // The cells in view make one cloud, moved under the world view.
    const CartImage& cells = scan->overviewGrid;
    int inView = 0;
    for (std::int64_t cell = 0; cell < cells.cellCount(); ++cell) {
        const int column = static_cast<int>(cell % cells.cellsAcross()), row = static_cast<int>(cell / cells.cellsAcross());
        if (!scan->isValid(row, column)) continue;
        const float* p = cells.cellPoint(cell);
        const Vector at = window->projectToScreen(Vector(p[0], p[1], p[2]));
        if (at.x > 0 && at.x < 199 && at.y > 0 && at.y < 199 && at.z > 0 && at.z < 1) ++inView;
    }
    const std::vector<Cloud*> made = clouds(window->getRootNode());
    ASSERT_GT(inView, 0);
    EXPECT_EQ(made.size(), 1u);
    if (!made.empty()) {
        EXPECT_STREQ(made[0]->getName(), "cloudNo0");
        EXPECT_EQ(made[0]->getPointCount(), inView);
    }
    // Whatever the synthetic scan shows in view is taken; the point grid is not.
    for (Cloud* c : clouds(window->getRootNode())) {
        Node<SubCloud>* n = c->getSubClouds().head;
        for (int i = 0; i < c->getSubClouds().count && n != nullptr; ++i, n = n->next)
            if (n->element->getSubMask() != nullptr) {
                EXPECT_EQ(n->element->getSubMask()->getGridOwner(), nullptr);
            }
    }

    // Fewer than three outline points select nothing: the grid path's text.
    shown().clear();
    gl->getLassoPoints() = {Vector(0, 0, 0), Vector(199, 199, 0)};
    const int before = cloudNameCounter();
    window->createCloudFromSelection(1);
    EXPECT_EQ(shown(), (Messages{{gridSelectionEmptyText, 1}}));
    EXPECT_EQ(cloudNameCounter(), before + 1);
}

TEST_F(CloudCaptureTest, CloudsOnlyDrawingTrimsTheShownCloudsToTheOutline)
{
    WZCImage* scan = addScan("C:/scans/s1.wzc", view);
    const CartImage& cells = scan->overviewGrid;
    std::int64_t first = -1;
    for (std::int64_t cell = 0; cell < cells.cellCount() && first < 0; ++cell)
        if (scan->isValid(static_cast<int>(cell / cells.cellsAcross()), static_cast<int>(cell % cells.cellsAcross())))
            first = cell;
    ASSERT_GE(first, 0);
    const float* p = cells.cellPoint(first);
    window->setEyePosition(p[0], p[1], p[2] + 10);
    // A cloud of every pixel of the scan.
    auto* mask = new SubMask(0, 0, 16, 8, 16, 8);
    mask->setAll();
    mask->recount();
    mask->attachToScan(scan);
    const int before = mask->setCellCount;
    window->setCloudsOnly(true);
    outlineAround(Vector(p[0], p[1], p[2]), 3);
    const int counter = cloudNameCounter();
    window->createCloudFromSelection(1);
    EXPECT_TRUE(clouds(window->getRootNode()).empty());
    EXPECT_TRUE(clouds(view).empty());
    EXPECT_EQ(cloudNameCounter(), counter);
    EXPECT_TRUE(shown().empty());
    // The synthetic scan's cells lie within a few pixels of each other: all stay.
    EXPECT_EQ(mask->setCellCount, before);
    EXPECT_TRUE(mask->testPixel(static_cast<int>(first / cells.cellsAcross()), static_cast<int>(first % cells.cellsAcross())));
    EXPECT_TRUE(gl->getLassoPoints().empty());
    // An outline beside them: the cloud keeps nothing.
    outlineAround(Vector(p[0] + 2, p[1], p[2]), 3);
    window->createCloudFromSelection(1);
    EXPECT_EQ(mask->setCellCount, 0);
    EXPECT_TRUE(clouds(window->getRootNode()).empty());
    EXPECT_TRUE(shown().empty());
}
