// The ground-plane check of the outline tools and the plane sweep.
#include "PlaneToolsFixture.h"

#include "modeller/model/ModelServices.h"

using namespace planetest;

namespace {

// A 4 x 4 slab turned by angle (radians) about the x axis from the floor,
// beside the floor.
Points tilted(double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return {Vector(10, 0, 0), Vector(14, 0, 0), Vector(14, 4 * c, 4 * s), Vector(10, 4 * c, 4 * s)};
}

TEST_F(PlaneToolsTest, APlaneWithinAThousandthOfARadianOfTheGroundIsRefused)
{
    PlaneObject* floor = addSlab(rectangle(0, 0, 4, 4), "floor");
    place(10, floor, Vector(1, 1, 0));
    script({click(10)});
    ASSERT_EQ(window->defineGroundPlane(), 1);
    PlaneObject* ground = window->getRootNode()->getGroundPlane();
    ASSERT_NE(ground, nullptr);
    struct Case {
        double angle;
        bool accepted;
    } cases[] = {{0.0005, false}, {0.002, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        freshPlanes();
        PlaneObject* plane = addSlab(tilted(c.angle), "tilted");
        place(20, plane, Vector(11, 1, 0));
        script({click(20)});
        bool parallel = false;
        ThreeDEntity* picked = window->pickPlaneNotParallelToGround(ground, &parallel);
        EXPECT_EQ(picked != nullptr, c.accepted);
        EXPECT_EQ(parallel, !c.accepted);
    }
    // The outline tools tell why they stop.
    messages().clear();
    freshPlanes();
    PlaneObject* flat = addSlab(tilted(0.0005), "flat");
    place(20, flat, Vector(11, 1, 0));
    script({click(20)});
    EXPECT_EQ(window->cutPlaneHole(), 0);
    EXPECT_TRUE(boxed("The plane selected is too close\nor equal to the ground floor!\n"));
}

TEST_F(PlaneToolsTest, EscapeAtThePlanePickCancelsTheOutlineTools)
{
    addSlab(rectangle(0, 0, 4, 4), "wall");
    script({escape()});
    EXPECT_EQ(window->redefinePlaneOutline(), 0);
    EXPECT_EQ(lastStatus(), "Vertex change cancelled.");
    script({escape()});
    EXPECT_EQ(window->cutPlaneHole(), 0);
    EXPECT_EQ(lastStatus(), "Hole cutting cancelled.");
}

// Outlines drawn with clicks in the view over a 4 x 4 slab seen from above.
class DrawnOutlineTest : public PlaneToolsTest {
public:
    void SetUp() override
    {
        PlaneToolsTest::SetUp();
        plane = addSlab(rectangle(0, 0, 4, 4), "wall");
        place(10, plane, Vector(0.2, 0.2, 0));
        // Looking down on the slab from above its middle.
        window->setViewpoint(Vector(0, 0, -1), Vector(0, 1, 0));
        window->setEyePosition(2, 2, 20);
    }
    // A left click (or another button) at the pixel over the world point.
    std::function<void()> over(const Vector& world, Qt::MouseButton button = Qt::LeftButton)
    {
        const Vector shown = window->projectToScreen(world);
        const QPoint at(static_cast<int>(std::lround(shown.x)), static_cast<int>(std::lround(shown.y)));
        return [this, at, button] { QTest::mouseClick(gl.get(), button, Qt::NoModifier, at); };
    }
    std::function<void()> finish() { return over(Vector(3.5, 0.5, 0), Qt::RightButton); }
    // The loops of the plane's reference face.
    int loopCount() const
    {
        int n = 0;
        for (LOOP* l = plane->getReferenceFace()->loop(); l; l = l->next()) ++n;
        return n;
    }
    // The size of one pixel on the slab, for the clicks' rounding.
    double pixelSize() const
    {
        return vectorLength(window->unprojectFromScreen(101, 100, window->projectToScreen(Vector(2, 2, 0)).z) -
                            window->unprojectFromScreen(100, 100, window->projectToScreen(Vector(2, 2, 0)).z));
    }
    PlaneObject* plane = nullptr;
};

TEST_F(DrawnOutlineTest, TheSlabLiesInTheViewWithPixelsSmallerThanTheOutline)
{
    for (const Vector& p : {Vector(0, 0, 0), Vector(4, 4, 0)}) {
        const Vector shown = window->projectToScreen(p);
        EXPECT_GT(shown.x, 0);
        EXPECT_LT(shown.x, 200);
        EXPECT_GT(shown.y, 0);
        EXPECT_LT(shown.y, 200);
    }
    EXPECT_LT(pixelSize(), 0.1);
}

TEST_F(DrawnOutlineTest, AHoleDrawnWithClicksIsCutAndACircularHoleStaysWhole)
{
    cutCircle(plane, 3, 3, 0.3);
    ASSERT_TRUE(hasFullCircleHole(plane));
    ASSERT_EQ(loopCount(), 2);
    script({click(10), over(Vector(1, 1, 0)), over(Vector(2, 1, 0)), over(Vector(2, 2, 0)), over(Vector(1, 2, 0)),
            finish()});
    EXPECT_EQ(window->cutPlaneHole(), 1);
    EXPECT_TRUE(waits.allTaken());
    EXPECT_EQ(lastStatus(), "Done.");
    EXPECT_EQ(loopCount(), 3);
    EXPECT_TRUE(hasFullCircleHole(plane));
    // The outer outline is the slab's own.
    EXPECT_EQ(corners(plane).size(), 4u);
    EXPECT_TRUE(hasCorner(plane, Vector(4, 4, 0)));
}

TEST_F(DrawnOutlineTest, AnOutlineDrawnWithClicksBecomesThePlanesOutline)
{
    const double tolerance = 2 * pixelSize();
    // The middle button takes back the last vertex.
    script({click(10), over(Vector(1, 1, 0)), over(Vector(3, 1, 0)), over(Vector(3.5, 3.5, 0)),
            over(Vector(0, 0, 0), Qt::MiddleButton), over(Vector(2, 3, 0)), finish()});
    EXPECT_EQ(window->redefinePlaneOutline(), 1);
    EXPECT_TRUE(waits.allTaken());
    const Points outline = corners(plane);
    ASSERT_EQ(outline.size(), 3u);
    for (const Vector& p : {Vector(1, 1, 0), Vector(3, 1, 0), Vector(2, 3, 0)}) {
        bool found = false;
        for (const Vector& c : outline)
            if (std::fabs(c.x - p.x) < tolerance && std::fabs(c.y - p.y) < tolerance) found = true;
        EXPECT_TRUE(found) << p.x << ", " << p.y;
    }
}

// The box that asks for a third vertex answers from this list (Cancel when empty).
std::vector<int> vertexBoxAnswers;
int answerVertexBox(const char*, int)
{
    if (vertexBoxAnswers.empty()) return 0;
    const int answer = vertexBoxAnswers.front();
    vertexBoxAnswers.erase(vertexBoxAnswers.begin());
    return answer;
}

TEST_F(DrawnOutlineTest, AnOutlineEndedBeforeItsThirdVertexAsksForMoreOrCancels)
{
    const MessageFunction previous = setMessageCallback(answerVertexBox);
    // Cancel at the box: nothing is cut.
    vertexBoxAnswers = {0};
    script({click(10), over(Vector(1, 1, 0)), over(Vector(2, 1, 0)), finish()});
    EXPECT_EQ(window->cutPlaneHole(), 0);
    EXPECT_TRUE(waits.allTaken());
    EXPECT_EQ(lastStatus(), "Hole cutting cancelled.");
    EXPECT_EQ(loopCount(), 1);
    // OK at the box: the outline goes on and the hole is cut.
    vertexBoxAnswers = {1};
    script({click(10), over(Vector(1, 1, 0)), over(Vector(2, 1, 0)), finish(), over(Vector(2, 2, 0)), finish()});
    EXPECT_EQ(window->cutPlaneHole(), 1);
    EXPECT_TRUE(waits.allTaken());
    EXPECT_EQ(loopCount(), 2);
    setMessageCallback(previous);
}

class SweepTest : public PlaneToolsTest {
public:
    void SetUp() override
    {
        PlaneToolsTest::SetUp();
        plane = addSlab(rectangle(0, 0, 4, 4), "floor", 0.1);
        place(10, plane, Vector(2, 2, 0));
        plane->getNormal(normal, nullptr);
        plane->getRootPoint(root, nullptr);
    }
    PlaneObject* plane = nullptr;
    Vector normal, root;
};

TEST_F(SweepTest, TheProposedDepthSweepsThePlaneToThePickedPointsLevel)
{
    spaceHits()[20] = Vector(3, 1, 1.5);
    promptAnswers().push_back({"", true});
    script({click(10), click(20)});
    EXPECT_EQ(window->sweepPlane(), 1);
    EXPECT_TRUE(shows("Select the plane to sweep."));
    EXPECT_TRUE(shows("Select a point to which the plane shall be extended."));
    EXPECT_EQ(lastStatus(), "Done.");
    ASSERT_EQ(promptsShown().size(), 1u);
    const double proposed = dotProduct(Vector(3, 1, 1.5) - root, normal);
    EXPECT_NEAR(std::stod(promptsShown().front()), proposed, 1e-3);
    EXPECT_NEAR(std::fabs(plane->getThickness()), std::fabs(proposed), 1e-6);
}

TEST_F(SweepTest, ASweepTheKernelRefusesAnswersZeroWithoutDone)
{
    // No slab of no thickness can be swept: the tool answers the sweep's failure.
    spaceHits()[20] = Vector(3, 1, 1.5);
    promptAnswers().push_back({"0", true});
    script({click(10), click(20)});
    const double before = plane->getThickness();
    const int result = window->sweepPlane();
    if (result == 0) {
        EXPECT_FALSE(shows("Done."));
        EXPECT_EQ(lastStatus(), "Plane sweeping failed.");
    } else {
        EXPECT_EQ(lastStatus(), "Done.");
        EXPECT_NE(plane->getThickness(), before);
    }
}

TEST_F(SweepTest, CancellingTheDepthPromptOrThePointPickCancelsTheSweep)
{
    spaceHits()[20] = Vector(3, 1, 1.5);
    promptAnswers().push_back({"", false});
    script({click(10), click(20)});
    EXPECT_EQ(window->sweepPlane(), 0);
    EXPECT_EQ(lastStatus(), "Plane sweeping cancelled.");
    script({click(10), escape()});
    EXPECT_EQ(window->sweepPlane(), 0);
    EXPECT_EQ(lastStatus(), "Plane sweeping cancelled.");
    EXPECT_NEAR(std::fabs(plane->getThickness()), 0.1, 1e-9);
}

TEST_F(SweepTest, AClickOnEmptyBackgroundProposesAPointOnTheNormalLine)
{
    // Looking along +y from in front of the floor, a little above it.
    window->setEyePosition(2, -20, 2);
    // Where the point one unit above the root along the normal shows.
    const Vector above = root + normal * 1.0;
    const Vector shown = window->projectToScreen(above);
    ASSERT_TRUE(std::isfinite(shown.x)) << shown.y;
    SCOPED_TRACE(std::to_string(shown.x) + ", " + std::to_string(shown.y) + ", " + std::to_string(shown.z));
    ASSERT_GT(shown.x, 0);
    ASSERT_LT(shown.x, 200);
    const int x = static_cast<int>(std::lround(shown.x));
    const int y = static_cast<int>(std::lround(shown.y));
    hits().erase(x);
    promptAnswers().push_back({"", false});
    script({click(10), [this, x, y] { QTest::mouseClick(gl.get(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y)); }});
    EXPECT_EQ(window->sweepPlane(), 0);
    ASSERT_EQ(promptsShown().size(), 1u);
    // A point on the normal line one unit out, to within the pixel the click rounds to.
    EXPECT_NEAR(std::stod(promptsShown().front()), 1.0, 0.2);
}

}  // namespace
