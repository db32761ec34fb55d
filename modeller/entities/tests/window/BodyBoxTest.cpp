// An object's box where its body stands, and in the body's own frame.
#include "EntityFixture.h"

#include "modeller/solids/ConeBuilders.h"

#include "kernel/Construction.h"
#include "kernel/SPAtransf.h"

#include <memory>

namespace {

class BodyBoxTest : public EntityTest {
public:
    void SetUp() override
    {
        application();
        EntityTest::SetUp();
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
    }
    void TearDown() override
    {
        delete node;
        delete window;
        EntityTest::TearDown();
    }
    PlainObject* add(BODY* body)
    {
        auto* object = new PlainObject(body, node, ArCONE);
        // The node's list takes the object along when TearDown() deletes the node.
        node->getObjectList().addTail(object);
        return object;
    }
    static void expectNear(const Vector& a, const Vector& b, double tolerance)
    {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
};

TEST_F(BodyBoxTest, APlacedConesBoxIsWhereItStandsAndItsOwnFrameBoxStaysAtTheOrigin)
{
    // Built along +x from the origin and placed by the body's transform
    // between (10, 20, 5) and (10, 20, 8).
    BODY* body = nullptr;
    // The cone is 3 high with its larger radius, 0.5, at the lower end, so the box spans 10 ± 0.5,
    // 20 ± 0.5 and z from 5 to 8.
    ASSERT_TRUE(api_make_cone_pos(10, 20, 5, 10, 20, 8, 0.5, 0.3, body).ok());
    ASSERT_NE(body->transform(), nullptr);
    PlainObject* cone = add(body);
    Vector max, min;
    // Both box calls take the maximum first and the minimum second.
    EXPECT_EQ(cone->getBodyBox(max, min), 1);
    expectNear(min, Vector(9.5, 19.5, 5), 1e-6);
    expectNear(max, Vector(10.5, 20.5, 8), 1e-6);
    Vector bmax, bmin;
    // The last argument picks the frame: 1 gives the same box as getBodyBox(), 0 the same as
    // getBodyFrameBox().
    cone->getBoundingBox(bmax, bmin, 1);
    expectNear(bmin, min, 1e-12);
    expectNear(bmax, max, 1e-12);
    // The body's own frame: the cone along +x from the origin.
    EXPECT_EQ(cone->getBodyFrameBox(max, min), 1);
    // Before placement the height 8 - 5 = 3 lies along x, and the larger radius gives ± 0.5 in y
    // and z.
    expectNear(min, Vector(0, -0.5, -0.5), 1e-6);
    expectNear(max, Vector(3, 0.5, 0.5), 1e-6);
    cone->getBoundingBox(bmax, bmin, 0);
    expectNear(bmin, min, 1e-12);
    expectNear(bmax, max, 1e-12);

    // Moving the body moves its box with it.
    ASSERT_TRUE(api_apply_transf(body, translate_transf(SPAvector(100, 0, 0))).ok());
    cone->getBodyBox(max, min);
    expectNear(min, Vector(109.5, 19.5, 5), 1e-6);
    expectNear(max, Vector(110.5, 20.5, 8), 1e-6);
}

TEST_F(BodyBoxTest, ABodyWithoutATransformHasOneBoxInBothFrames)
{
    PlainObject* cone = add(makeCone(SPAposition(1, 2, 3), SPAposition(1, 2, 7), 0.4, 0.2));
    ASSERT_NE(cone->getBody(), nullptr);
    Vector max, min, fmax, fmin;
    cone->getBodyBox(max, min);
    cone->getBodyFrameBox(fmax, fmin);
    // The larger radius, 0.4, about the axis at (1, 2) gives 0.6 to 1.4 in x and 1.6 to 2.4 in y.
    expectNear(min, Vector(0.6, 1.6, 3), 1e-6);
    expectNear(max, Vector(1.4, 2.4, 7), 1e-6);
    expectNear(fmin, min, 1e-12);
    expectNear(fmax, max, 1e-12);
}

}  // namespace
