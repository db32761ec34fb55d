// Pipes drawn off screen (X display needed) and read back pixel by pixel:
// the faceted body where the pipe lies, and the connector discs at its
// ends, coloured by whether they are joined.
#include "modeller/entities/tests/window/EntityGlFixture.h"

#include "modeller/entities/ObjectDrawing.h"
#include "modeller/entities/BendSolver.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/pipework/StandardComponent.h"

#include <QOpenGLFramebufferObject>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <numbers>
#include <memory>

namespace {

constexpr int kSide = 64;

class PipeDraw : public EntityGlTest {
public:
    // The widget application first: the GL context would otherwise make a
    // plain GUI application that the widget tests after it cannot use.
    static void SetUpTestSuite()
    {
        application();
        EntityGlTest::SetUpTestSuite();
    }
    void SetUp() override
    {
        EntityGlTest::SetUp();
        if (IsSkipped())
            return;
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        target = std::make_unique<QOpenGLFramebufferObject>(kSide, kSide, QOpenGLFramebufferObject::Depth);
        ASSERT_TRUE(target->bind());
        glViewport(0, 0, kSide, kSide);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override
    {
        if (target) {
            target->release();
            target.reset();
        }
        delete node;
        delete window;
        EntityTest::TearDown();
    }
    // The pixel (x, y) from the bottom left, RGB.
    static std::array<unsigned char, 3> pixel(int x, int y)
    {
        glFinish();
        unsigned char rgba[4] = {0, 0, 0, 0};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }
    static bool lit(const std::array<unsigned char, 3>& p) { return p[0] + p[1] + p[2] > 0; }

    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
    std::unique_ptr<QOpenGLFramebufferObject> target;
};

TEST_F(PipeDraw, TheFacetedBodyCoversThePipeAndNothingElse)
{
    auto* p = new PipeObject(Vector(-0.8, 0, 0), Vector(0.8, 0, 0), 0.2, node);
    node->getObjectList().addTail(p);
    glColor3d(1, 1, 1);
    EXPECT_EQ(p->drawSelf(), 1);
    EXPECT_NE(p->getFacetListId(), 0);
    // The first draw compiles the facets; the next one calls the list.
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3d(1, 1, 1);
    EXPECT_EQ(p->drawSelf(), 1);
    EXPECT_TRUE(lit(pixel(kSide / 2, kSide / 2)));   // on the axis
    EXPECT_TRUE(lit(pixel(kSide / 8, kSide / 2)));   // near the start
    EXPECT_FALSE(lit(pixel(kSide / 2, kSide - 4)));  // above the pipe
    EXPECT_FALSE(lit(pixel(2, 2)));                  // beyond the start
}

TEST_F(PipeDraw, ConnectorDiscsShowFreeAndJoinedEnds)
{
    // Seen end on: the disc at the near end (+z) fills the middle of the view.
    auto* p = new PipeObject(Vector(0, 0, -0.5), Vector(0, 0, 0.5), 0.3, node);
    node->getObjectList().addTail(p);
    ASSERT_TRUE(p->drawConnectors());
    const int freeList = p->getConnectorListId();
    EXPECT_NE(freeList, 0);
    auto free = pixel(kSide / 2 + 4, kSide / 2 + 4);
    EXPECT_GT(free[0], 200);
    EXPECT_LT(free[1], 50);
    EXPECT_FALSE(lit(pixel(2, 2)));  // outside the disc

    // Joined: the rebuilt list draws the disc green.
    auto* other = new PipeObject(Vector(0, 0, 0.5), Vector(0, 0, 1.5), 0.3, node);
    node->getObjectList().addTail(other);
    ASSERT_TRUE(p->linkConnectors(other, p->getConnector(0, 1), other->getConnector(0, 0)));
    EXPECT_EQ(p->getConnectorListId(), 0);  // linking drops the lists
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(p->drawConnectors());
    auto joined = pixel(kSide / 2 + 4, kSide / 2 + 4);
    EXPECT_LT(joined[0], 50);
    EXPECT_GT(joined[1], 200);
    // A changed body drops the list; the next draw makes a new one.
    EXPECT_EQ(p->setRadius(0.2, 1), 1);
    EXPECT_EQ(p->getConnectorListId(), 0);
}

TEST_F(PipeDraw, CataloguePipesOfOneDiameterShareOneReferencePipe)
{
    const Vector a(1, 1, 0), b(1, 4, 0), c(5, 0, 0), d(5, 0, 2), up(1, 1, 1);
    auto* first = new PipeObject(&a, &b, &up, 0.0, node, "first", nullptr, "da+0.2-sz+8");
    node->getObjectList().addTail(first);
    auto* second = new PipeObject(&c, &d, nullptr, 0.0, node, "second", nullptr, "da+0.2-sz+8");
    node->getObjectList().addTail(second);
    RotVkNode* model = window->getRootNode();
    ThreeDEntity* group = model->getReferenceGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->getName(), "Reference");
    EXPECT_EQ(group->getChildren().length(), 1);
    EXPECT_NE(model->findDisplayList("0.2"), 0);
    EXPECT_FALSE(first->isSolid());
    EXPECT_NEAR(first->getRadius(), 0.1, 1e-12);
    EXPECT_NEAR(first->updateLength(), 3.0, 1e-6);
    Vector s, e, ds, de;
    first->getConnectorPosition(s, first->getConnector(0, 0));
    first->getConnectorPosition(e, first->getConnector(0, 1));
    first->getConnectorDirection(ds, first->getConnector(0, 0));
    first->getConnectorDirection(de, first->getConnector(0, 1));
    EXPECT_NEAR(vectorLength(s - a), 0.0, 1e-6);
    EXPECT_NEAR(vectorLength(e - b), 0.0, 1e-6);
    EXPECT_NEAR(vectorLength(ds - Vector(0, -1, 0)), 0.0, 1e-6);
    EXPECT_NEAR(vectorLength(de - Vector(0, 1, 0)), 0.0, 1e-6);
    EXPECT_EQ(first->getKeyword(), "");
}

// A catalogue component marks its free connectors by their axes; joined
// ones are left out, and over a bubble view nothing is drawn.
TEST_F(PipeDraw, ComponentConnectorAxesShowOnlyFreeEnds)
{
    BODY* b = makeCube();
    ATTRIB_CONNECT* end = addConnector(b, SPAposition(0, 0.01, 0), SPAvector(1, 0, 0), 0, 0);
    auto* c = new StandardComponent(b, node);
    node->getObjectList().addTail(c);

    bubbleOverlayMask() = 1;
    EXPECT_TRUE(c->drawConnectors());
    bubbleOverlayMask() = 0;
    EXPECT_EQ(c->getConnectorListId(), 0);
    EXPECT_FALSE(lit(pixel(kSide / 2 + 1, kSide / 2)));

    ASSERT_TRUE(c->drawConnectors());
    EXPECT_NE(c->getConnectorListId(), 0);
    auto axis = pixel(kSide / 2 + 1, kSide / 2);  // on the red direction axis
    EXPECT_GT(axis[0], 200);
    EXPECT_LT(axis[1], 50);
    EXPECT_FALSE(lit(pixel(kSide / 2 - 4, kSide / 2)));  // behind the connector

    // The list is called again on the next draw.
    glClear(GL_COLOR_BUFFER_BIT);
    const int list = c->getConnectorListId();
    ASSERT_TRUE(c->drawConnectors());
    EXPECT_EQ(c->getConnectorListId(), list);
    EXPECT_GT(pixel(kSide / 2 + 1, kSide / 2)[0], 200);

    // All joined: an empty list, still true.
    BODY* o = makeCube();
    ATTRIB_CONNECT* theirs = addConnector(o, SPAposition(0, 0.01, 0), SPAvector(-1, 0, 0), 0, 0);
    auto* other = new StandardComponent(o, node);
    node->getObjectList().addTail(other);
    ASSERT_TRUE(c->linkConnectors(other, end, theirs));
    EXPECT_EQ(c->getConnectorListId(), 0);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(c->drawConnectors());
    EXPECT_NE(c->getConnectorListId(), 0);
    EXPECT_FALSE(lit(pixel(kSide / 2 + 1, kSide / 2)));
}

// The bend manipulator's picture: green pipe tubes, a yellow bend between.
TEST_F(PipeDraw, BendSolverDrawsItsPipesAndBend)
{
    // Seen along z: pipe 1 comes in from the left along y = -0.5, the bend
    // turns it up into pipe 2 along x = 0.5.
    BendSolver solver(Vector(0.1, -0.5, 0), Vector(-1, -0.5, 0), Vector(0.5, -0.1, 0), Vector(0.5, 1, 0), 0.4, 0.1,
                      std::numbers::pi / 2);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(solver.draw());
    testing::internal::GetCapturedStdout();
    const auto at = [](double x, double y) { return pixel(int((x + 1) * kSide / 2), int((y + 1) * kSide / 2)); };
    auto tube = at(-0.6, -0.5);
    EXPECT_LT(tube[0], 50);
    EXPECT_GT(tube[1], 100);
    // The bend's middle lies at 45 degrees on its radius about (0.1, -0.1).
    const double r = 0.4 / std::sqrt(2.0);
    auto bend = at(0.1 + r, -0.1 - r);
    EXPECT_GT(bend[0], 100);
    EXPECT_GT(bend[1], 100);
    EXPECT_LT(bend[2], 50);
    EXPECT_FALSE(lit(at(-0.6, 0.6)));
}

}  // namespace
