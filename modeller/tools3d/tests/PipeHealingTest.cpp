// Clouds from an outline drawn on a scan's image: the pixels inside the
// outline, the cloud's name and selection, and outlines that select nothing.
#include "modeller/primitives/tests/CloudFixture.h"

#include "modeller/primitives/Cloud.h"
#include "modeller/tools3d/PipeHealing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class OutlineCloudTest : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        outlineCloudCounter() = 0;
    }
    std::vector<Cloud*> clouds(RotVkNode* n) const
    {
        std::vector<Cloud*> out;
        for (ThreeDEntity* e : listElements(n->getObjectList()))
            if (auto* c = dynamic_cast<Cloud*>(e)) out.push_back(c);
        return out;
    }
};

TEST_F(OutlineCloudTest, AThreePixelOutlineAroundAPixelSelectsThatPixel)
{
    ImageNode* node = nullptr;
    XYZImage* grid = addGrid("grid", view, &node, 5, 5);
    // Pixels on an outline's left and top edges are inside, on its right and
    // bottom edges outside: of this outline only its corner pixel (2, 2) is.
    EXPECT_EQ(cloudFromImageOutline(window, {Vector(2, 2, 0), Vector(3, 2, 0), Vector(2, 3, 0)}, grid), 1);
    const std::vector<Cloud*> made = clouds(node);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_STREQ(made[0]->getName(), "Cloud0");
    EXPECT_TRUE(made[0]->isSelected());
    ASSERT_EQ(made[0]->getSubClouds().count, 1);
    const SubMask* mask = subCloud(*made[0], 0).getSubMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->testPixel(2, 2));
    int set = 0;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) set += mask->testPixel(r, c) ? 1 : 0;
    EXPECT_EQ(set, 1);
}

TEST_F(OutlineCloudTest, AnOutlineThatSelectsNothingMakesNoCloudButUsesItsNumber)
{
    ImageNode* node = nullptr;
    XYZImage* grid = addGrid("grid", view, &node, 5, 5);
    // Entirely off the image.
    EXPECT_EQ(cloudFromImageOutline(window, {Vector(10, 10, 0), Vector(12, 10, 0), Vector(11, 12, 0)}, grid), 1);
    EXPECT_TRUE(clouds(node).empty());
    EXPECT_EQ(cloudFromImageOutline(window, {Vector(0, 0, 0), Vector(4, 0, 0), Vector(4, 4, 0), Vector(0, 4, 0)}, grid), 1);
    ASSERT_EQ(clouds(node).size(), 1u);
    EXPECT_STREQ(clouds(node)[0]->getName(), "Cloud1");
}

}  // namespace
