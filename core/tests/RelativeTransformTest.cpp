#include "core/RelativeTransform.h"
#include "core/ThreeDEntity.h"

#include "kernel/ApiBracket.h"
#include "kernel/outcome.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

void expectPosition(const Vector& v, double x, double y, double z)
{
    EXPECT_NEAR(v.x, x, 1e-12);
    EXPECT_NEAR(v.y, y, 1e-12);
    EXPECT_NEAR(v.z, z, 1e-12);
}

class Group : public ThreeDEntity
{
public:
    bool isGroup() const override { return true; }
};

// A node whose frame the kernel cannot give.
class FailingNode : public VkNode
{
public:
    SPAtransf getTransfToWorld() const override { sys_error(42); }
};

TEST(RelativeTransformTest, TransformPosition)
{
    const SPAtransf t = translate_transf(SPAvector(1, 2, 3));
    expectPosition(transformPosition(SPAposition(1, 1, 1), t), 2, 3, 4);
    expectPosition(transformPosition(SPAposition(1, 1, 1), SPAtransf()), 1, 1, 1);
}

TEST(RelativeTransformTest, TransfToWorldComposesNodesGroupsAndOwnPlacement)
{
    VkNode world, viewpoint;
    viewpoint.parentNode = &world;
    world.placement = translate_transf(SPAvector(100, 0, 0));
    viewpoint.placement = rotate_transf(std::numbers::pi / 2, SPAvector(0, 0, 1));

    Group outer, inner;
    outer.hostNode = &viewpoint;
    outer.placement = translate_transf(SPAvector(0, 10, 0));
    inner.parentGroup = &outer;
    inner.hostNode = &viewpoint;
    inner.placement = translate_transf(SPAvector(1, 0, 0));
    ThreeDEntity pipe;
    pipe.parentGroup = &inner;
    pipe.hostNode = &viewpoint;
    pipe.placement = translate_transf(SPAvector(0, 0, 1000)); // not a group: never counts

    // Node frame: quarter turn about z, then 100 along x.
    expectPosition(transformPosition(SPAposition(1, 0, 0), ThreeDEntity::getTransfToWorld(nullptr, &viewpoint, true)),
                   100, 1, 0);
    // The pipe: inner group, outer group, then the node.
    const SPAtransf p = ThreeDEntity::getTransfToWorld(&pipe, nullptr, true);
    expectPosition(transformPosition(SPAposition(0, 0, 0), p), 90, 1, 0);
    // A group with the flag counts its own placement too; without, not.
    expectPosition(transformPosition(SPAposition(0, 0, 0), ThreeDEntity::getTransfToWorld(&inner, nullptr, true)),
                   90, 1, 0);
    expectPosition(transformPosition(SPAposition(0, 0, 0), ThreeDEntity::getTransfToWorld(&inner, nullptr, false)),
                   90, 0, 0);
    // Neither entity nor node: identity.
    EXPECT_TRUE(ThreeDEntity::getTransfToWorld(nullptr, nullptr, true).identity());
}

TEST(RelativeTransformTest, RelativeTransformBetweenTwoSides)
{
    VkNode a, b;
    a.placement = translate_transf(SPAvector(5, 0, 0));
    b.placement = rotate_transf(std::numbers::pi / 2, SPAvector(0, 0, 1)) * translate_transf(SPAvector(0, 0, 2));
    ThreeDEntity onB;
    onB.hostNode = &b;

    // Inverse of A's to-world, then B's.
    const SPAtransf r = getRelativeTransform(&a, nullptr, nullptr, &onB);
    expectPosition(transformPosition(SPAposition(6, 0, 0), r), 0, 1, 2);
    // The same side twice is the identity.
    const SPAtransf same = getRelativeTransform(&a, &a, nullptr, nullptr);
    expectPosition(transformPosition(SPAposition(3, 4, 5), same), 3, 4, 5);
    EXPECT_EQ(api_bb_depth(), 0);
}

TEST(RelativeTransformTest, KernelErrorGivesIdentity)
{
    FailingNode broken;
    VkNode fine;
    fine.placement = translate_transf(SPAvector(1, 2, 3));
    EXPECT_TRUE(getRelativeTransform(&fine, &broken, nullptr, nullptr).identity());
    EXPECT_TRUE(getRelativeTransform(&broken, &fine, nullptr, nullptr).identity());
    EXPECT_EQ(api_bb_depth(), 0);
}

} // namespace
