/*
 * Checks the grid object itself: defaults, names and header text, partial boxes and the windows
 * cut from them, copies, point access and the angular extent. fillGrid() gives predictable
 * contents, with intensity 10 * index + 1, range sample 1000 + index, and x and y equal to column
 * and row, so expected values name the pixel they came from. Point and sample getters take the
 * column first, while isValid() and the masks take the row first.
 */
#include "PointGridFixtures.h"
#include "scan/images/XYZim.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(XYZim, NewGrid)
{
    XYZim grid;
    EXPECT_EQ(grid.getSizeX(), 0);
    EXPECT_EQ(grid.getSizeY(), 0);
    EXPECT_FALSE(grid.isLoaded());
    EXPECT_EQ(grid.getStatus(), 1);
    EXPECT_EQ(grid.getImageFormat(), 2);
    EXPECT_EQ(grid.header.XYZimVersionNumber, 4);
    EXPECT_EQ(grid.header.byteOrder, machineByteOrder());
    EXPECT_EQ(grid.intensityMax, 65535);
    EXPECT_EQ(grid.intensityMin, 0);
    EXPECT_EQ(grid.rangeMax, 8000);
    EXPECT_EQ(grid.rangeMin, 1000);
    // Starting from 9 shows that the call writes zeros to its outputs even when there is no box.
    int c0 = 9, r0 = 9, c1 = 9, r1 = 9;
    EXPECT_EQ(grid.getFirstPartialBox(c0, r0, c1, r1), 0);
    EXPECT_EQ(c0 + r0 + c1 + r1, 0);
    EXPECT_STREQ(pointGridFileWord(), "XYZim");
}

TEST(XYZim, NamesAndHeaderText)
{
    XYZim grid;
    // Both kinds of separator end a directory, so a mixed path is cut after the last of either.
    EXPECT_TRUE(grid.setName("C:\\scans\\north/grid.XYZim"));
    EXPECT_STREQ(grid.getName(), "grid.XYZim");
    EXPECT_EQ(grid.getImageType(), 2);
    EXPECT_EQ(XYZim::fileNamePart("a\\b\\c.d"), "c.d");

    fillGrid(grid, 3, 2, false, true);
    // Time is printed from element 3 down to 1, as 4:3,2, while the date runs upwards from element
    // 0.
    grid.header.imageCaptureTime[1] = 2;
    grid.header.imageCaptureTime[2] = 3;
    grid.header.imageCaptureTime[3] = 4;
    grid.header.imageCaptureDate[0] = 21;
    grid.header.imageCaptureDate[1] = 12;
    grid.header.imageCaptureDate[2] = 2026;
    grid.header.H_FOV = 360;
    grid.header.ScannerPosition[2] = 1.5;
    // Compared as a whole, so tabs, the double space after TitleString and the closing line all
    // count.
    const std::string expected = "\t\tXYZimVersionNumber =\"4\"\n"
                                 "\t\tTitleString  =\"\"\n"
                                 "\t\tSizeXY =\"3,2\"\n"
                                 "\t\tH_FOV = \"360\"\n"
                                 "\t\tV_FOV = \"0\"\n"
                                 "\t\timageCaptureTime =\"4:3,2\"\n"
                                 "\t\timageCaptureDate =\"21:12,2026\"\n"
                                 "\t\tScannerPosition =\"0,0,1.5\"\n"
                                 "\t\tScannerOrientation =\"0,0,0\"\n"
                                 "\t\tPrecision = \"Float\"\n"
                                 "\t\tRangeImagePresent = \"Yes\"\n"
                                 "\t\tXYZImagePresent = \"Yes\"\n"
                                 "\t\t>\n";
    EXPECT_EQ(grid.getHeaderText(true), expected);
    // Without the argument the text starts at once with the name, with no leading tabs.
    EXPECT_EQ(grid.getHeaderText().substr(0, 22), "XYZimVersionNumber =\"4");
}

TEST(XYZim, BoxesAndWindows)
{
    XYZim grid;
    fillGrid(grid, 5, 4);
    List<PartialInfo_c> list;
    // A grid without partial boxes reports itself as one box, with end column 5 and end row 4
    // lying just past the last pixel.
    grid.appendPartialBoxes(list);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.head->element->column1, 5);
    EXPECT_EQ(list.head->element->row1, 4);
    // Empties the list; otherwise the next append would add to the old entry and the count would
    // be 3.
    list.freeNodes(1);
    grid.addPartialBox(1, 1, 3, 4);
    grid.addPartialBox(0, 0, 2, 2);
    EXPECT_EQ(grid.getPartialBoxCount(), 2);
    int c0, r0, c1, r1;
    EXPECT_EQ(grid.getFirstPartialBox(c0, r0, c1, r1), 4);
    // The first box is the first one added, not the one nearest the origin.
    EXPECT_EQ(c0, 1);
    grid.appendPartialBoxes(list);
    EXPECT_EQ(list.count, 2);
    list.freeNodes(1);

    XYZim window;
    // The window is cut to the first box only: columns 1 to 2 and rows 1 to 3 give 2 by 3 pixels.
    window.copyWindowOf(grid);
    EXPECT_EQ(window.getStatus(), 10);
    EXPECT_EQ(window.getSizeX(), 2);
    EXPECT_EQ(window.getSizeY(), 3);
    // Pixel (0, 0) of the window is pixel (1, 1) of the grid, index 6.
    EXPECT_EQ(window.getIntensity(0, 0), 61);
    // Window column 1, row 2 is grid column 2, row 3, index 3 * 5 + 2 = 17.
    EXPECT_EQ(window.getRangeSample(1, 2), 1000 + 3 * 5 + 2);
    EXPECT_EQ(window.getPointVector(1, 2).x, 2.0);
    // The window remembers its place in the source grid, here with end column 3 and end row 4.
    window.getWindow(c0, r0, c1, r1);
    EXPECT_EQ(c1, 3);
    EXPECT_EQ(r1, 4);
    EXPECT_EQ(window.drawMask.getWidth(), 2);

    grid.clearPartialBoxes();
    EXPECT_EQ(grid.getPartialBoxCount(), 0);
}

TEST(XYZim, CopiesAreDeep)
{
    XYZim grid;
    fillGrid(grid, 4, 4);
    grid.setName("a.XYZim");
    grid.getImageMask(DeletionMask)->clearPixel(1, 1);
    // Brings the cleared pixel into the combined mask before copying, as the copy is asked
    // isValid() with no sync of its own.
    grid.syncMasks();
    XYZim copy(grid);
    EXPECT_EQ(copy.getStatus(), 0);
    EXPECT_EQ(copy.masks.count, 1);
    EXPECT_FALSE(copy.isValid(1, 1));
    grid.getIntensityArray()[0] = 999;
    EXPECT_EQ(copy.getIntensityAt(0), 1);
    EXPECT_STREQ(copy.getName(), "a.XYZim");
    // The display pointer has to follow the copy's own array; one carried over from the source
    // would point into the other grid.
    EXPECT_EQ(copy.getDisplayImage(), copy.getIntensityArray());
}

TEST(XYZim, PointAccessAndConversions)
{
    XYZim grid;
    fillGrid(grid, 3, 3);
    float p[3];
    grid.getPoint(2, 1, p);
    EXPECT_EQ(p[0], 2.0f);
    EXPECT_EQ(p[1], 1.0f);
    FloatVector f;
    // Index 4 is column 1, row 1 in a grid three columns wide.
    grid.getPointByIndex(4, f);
    EXPECT_EQ(f.z, 11.0f);
    Vector v;
    grid.getPointD(1, 1, v);
    EXPECT_EQ(v.z, 11.0);
    double* r = grid.pointRanges(grid.getPointArray());
    EXPECT_DOUBLE_EQ(r[0], 10.0);
    // The conversion buffers belong to the caller and go back through free(), not delete[].
    std::free(r);
    double* d = grid.intensityToDouble(grid.getIntensityArray());
    int16_t* s = grid.doubleToShort(d);
    EXPECT_EQ(s[8], 81);
    std::free(d);
    std::free(s);

    // The first two arguments are the centre: a 3 by 3 window around (1, 1) starts at pixel (0, 0)
    // and ends at (2, 2).
    Vector* window = grid.getPointWindow(1, 1, 3, 3);
    EXPECT_EQ(window[0].x, 0.0);
    EXPECT_EQ(window[8].y, 2.0);
    int16_t* ranges = grid.getRangeWindow(1, 1, 2, 2);
    EXPECT_EQ(ranges[0], 1000);
    grid.releaseData();
    // Even with the data released, the call returns a buffer and not null.
    EXPECT_NE(grid.getPointWindow(1, 1, 2, 2), nullptr);
}

TEST(XYZim, AngularExtent)
{
    XYZim grid;
    fillGrid(grid, 2, 2, false, false);
    float* p = grid.getPointArray();
    // Column 0's lowest point looks along +y, column 1's along -x.
    const float pts[4][3] = {{0, 5, 0}, {-5, 5, 0}, {0, 7, 0}, {-5, 8, 0}};
    for (int i = 0; i < 4; ++i)
        std::memcpy(p + 3 * i, pts[i], 12);
    double start, span, standOff, ambiguity;
    // Angles run from +y towards -x: (0, 5) gives 0 and (-5, 5) gives 45. The second row must not
    // count, since (-5, 8) would give about 32.
    grid.getAngularExtent(start, span, standOff, ambiguity);
    EXPECT_NEAR(start, 0.0, 1e-9);
    EXPECT_NEAR(span, 45.0, 1e-9);
    // This value is used while the header has no interval set; the 20 assigned below replaces it.
    EXPECT_EQ(ambiguity, 12.5199);
    // The last column's angle below the first: 360 is added.
    const float turned[4][3] = {{-5, 5, 0}, {0, 5, 0}, {-5, 6, 0}, {0, 6, 0}};
    for (int i = 0; i < 4; ++i)
        std::memcpy(p + 3 * i, turned[i], 12);
    grid.header.ambiguityInterval = 20;
    grid.getAngularExtent(start, span, standOff, ambiguity);
    EXPECT_NEAR(start, 45.0, 1e-9);
    // The columns now lie at 45 and 0, so the span is 0 - 45 + 360 = 315.
    EXPECT_NEAR(span, 315.0, 1e-9);
    EXPECT_EQ(ambiguity, 20.0);
}
