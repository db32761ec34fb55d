/*
 * Checks that a pixel hidden by the clip mask gets code 246, while a shown one and one hidden by
 * another mask get 0.
 */
#include "ScanFixtures.h"

#include <gtest/gtest.h>

TEST(WZCImageCoreMaskCodes, HiddenPixelsClearedByAClipMaskAreMarked)
{
    MessageRecorder messages;
    WZCImageCore scan;
    scan.setSize(4, 3);
    scan.getDrawMask().init("d", DrawMask, 4, 3, true, true);
    ImageMask* clip = scan.getImageMask(ClipMask, false);
    ASSERT_NE(clip, nullptr);
    // Row first here, column first in kind7MaskCode: this is (2, 1) below.
    clip->clearPixel(1, 2);
    scan.clearDeletionBit(0, 3);
    scan.rebuildDrawMask();
    EXPECT_EQ(scan.kind7MaskCode(2, 1), 246) << "hidden by the clip mask";
    EXPECT_EQ(scan.kind7MaskCode(3, 0), 0) << "hidden by another mask";
    EXPECT_EQ(scan.kind7MaskCode(0, 0), 0) << "shown";
}
