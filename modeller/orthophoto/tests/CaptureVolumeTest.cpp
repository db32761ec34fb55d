/*
 * Checks how a box becomes a frustum of inward-facing planes, how those planes follow moved
 * corners, and how an ImagePartialInfo takes over its two matrices and pixel bounds. The frustum
 * cases fill with frustumFromBox first, then ask frustumContains about points inside, on and
 * outside the faces.
 */
#include "ImagePartialInfo.h"
#include "PlanViewGenerator.h"

#include "scan/volumes/FrustumWindow.h"

#include <gtest/gtest.h>

TEST(CaptureVolume, FilledFromABoxFacesPointInward)
{
    Frustum f;
    FrustumBox box;
    box.minimum = FloatVector(0, 0, 0);
    box.maximum = FloatVector(1, 2, 3);
    // A stale flag, so that the zero check below shows that filling resets it.
    f.edgeFlags[3] = 7;
    frustumFromBox(f, box);
    EXPECT_NEAR(f.faces[0].normal.x, -1.0, 1e-12);
    EXPECT_NEAR(f.faces[0].normal.y, 0.0, 1e-12);
    EXPECT_NEAR(f.faces[0].normal.z, 0.0, 1e-12);
    // The side x = 1: normal (-1, 0, 0) dot (1, y, z) gives d = -1.
    EXPECT_NEAR(f.faces[0].d, -1.0, 1e-12);
    EXPECT_TRUE(frustumContains(f, Vector(0.5, 1, 1.5)));
    // A point exactly on a face counts as outside, at x = 1 and at x = 0.
    EXPECT_FALSE(frustumContains(f, Vector(1, 1, 1.5)));
    EXPECT_FALSE(frustumContains(f, Vector(0, 1, 1.5)));
    // The z0 side first: c4 = (0, 0, 0), then c0 = (0, 0, 3) at index 4.
    EXPECT_EQ(vectorLength(*f.corners[0] - Vector(0, 0, 0)), 0.0);
    EXPECT_EQ(vectorLength(*f.corners[4] - Vector(0, 0, 3)), 0.0);
    for (unsigned char flag : f.edgeFlags)
        EXPECT_EQ(flag, 0);
    // Filled twice, each face still has its four corners.
    frustumFromBox(f, box);
    for (const FrustumFace& face : f.faces)
        EXPECT_EQ(face.corners.size(), 4u);
}

TEST(CaptureVolume, MovedCornersGetNewPlanes)
{
    Frustum f;
    FrustumBox box;
    box.minimum = FloatVector(0, 0, 0);
    box.maximum = FloatVector(1, 1, 1);
    frustumFromBox(f, box);
    for (Vector& c : f.cornerPoints)
        c = c + Vector(10, 0, 0);
    // Moving the corner points alone leaves the planes where they were.
    frustumUpdatePlanes(f);
    EXPECT_TRUE(frustumContains(f, Vector(10.5, 0.5, 0.5)));
    EXPECT_FALSE(frustumContains(f, Vector(0.5, 0.5, 0.5)));
}

TEST(ScanWindowRecord, CopiesNodeTransformsAndBounds)
{
    double a[16], b[16];
    for (int i = 0; i < 16; ++i) {
        // No value occurs in both arrays, so swapped matrices would show.
        a[i] = i;
        b[i] = 100 + i;
    }
    ImagePartialInfo w(nullptr, a, b, 1, 2, 3, 4);
    EXPECT_EQ(w.worldToScan[15], 15);
    EXPECT_EQ(w.scanToWorld[0], 100);
    EXPECT_EQ(w.minCol, 1);
    EXPECT_EQ(w.minRow, 2);
    EXPECT_EQ(w.maxCol, 3);
    EXPECT_EQ(w.maxRow, 4);
}
