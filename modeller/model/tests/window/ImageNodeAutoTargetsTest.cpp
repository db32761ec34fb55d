// The scan node's automatic target search runs only over a converted scan.

#include "modeller/primitives/tests/window/ShapeObjectFixture.h"

#include "modeller/model/ImageNode.h"

namespace {

class ImageNodeAutoTargets : public ShapeObjectTest {};

TEST_F(ImageNodeAutoTargets, ANodeWithoutAConvertedScanSearchesNothing)
{
    auto* scan = new ImageNode(window.get(), node, "ImageNode");
    EXPECT_EQ(scan->findAutoTargets(), 0);
}

}  // namespace
