// The bubble-display bits of a model's objects: a new object offered to the
// open overlays takes the bits of its own window's overlays, and an overlay
// that closes takes its bit back from every object under the world view.

#include "modeller/primitives/tests/window/ShapeObjectFixture.h"

#include "modeller/bubble/BubbleThreeD.h"
#include "modeller/bubble/BubbleViewer.h"
#include "modeller/entities/ComponentConnection.h"
#include "modeller/model/ImageNode.h"
#include "modeller/primitives/PointObject.h"

#include "scan/bubbles/BubbleStore.h"

#include <memory>

namespace {

class BubbleOverlayBits : public ShapeObjectTest {};

TEST_F(BubbleOverlayBits, NewObjectsTakeTheBitsOfTheirWindowsOverlaysUntilTheyClose)
{
    auto store = std::make_unique<BubbleStore>();
    store->setRangeSubsample(4);
    ASSERT_TRUE(store->open("", 720, 300));
    store->setAngles(0, 180, 0, 150);
    auto* scan = new ImageNode(window.get(), node, "ImageNode");
    PlastorBubbleView view(nullptr, scan, store.get());
    threeDrawMulti_c otherWindow(true);

    bubbleOverlayOffer() = nullptr;
    auto first = std::make_unique<BubbleThreeD>(&view, window.get());
    auto second = std::make_unique<BubbleThreeD>(&view, window.get());
    BubbleThreeD elsewhere(nullptr, &otherWindow);
    ASSERT_NE(bubbleOverlayOffer(), nullptr) << "the open overlays take the offer of new objects";
    EXPECT_EQ(first->getOverlayBit(), 1u);
    EXPECT_EQ(second->getOverlayBit(), 2u);

    // On the viewpoint, beside the scan: every object under the world view counts.
    auto* point = hang(new PointObject(Vector(1, 2, 3), node), "P1");
    point->clearDrawMarks();
    bubbleOverlayOffer()(point);
    EXPECT_EQ(point->getDrawMarks(), 3u) << "the bits of this window's overlays only";

    first.reset();
    EXPECT_EQ(point->getDrawMarks(), 2u) << "a closed overlay's bit is taken back";
    second.reset();
    EXPECT_EQ(point->getDrawMarks(), 0u);
    bubbleOverlayOffer() = nullptr;
}

}  // namespace
