// Segmentation in the 2D window: the surface boundaries marked in the
// image's edge mask, the working rectangle, the overlay codes, and the
// window's start and region-choice flow with its status texts.

#include "modeller/shell/MainWindowWidgets.h"
#include "modeller/view2d/TwoDSegmentation.h"
#include "modeller/view2d/TwoDrawClass.h"

#include "core/fit/RobustFitter.h"
#include "scan/images/ImageInterface.h"
#include "scan/masks/ImageMask.h"
#include "scan/regions/ImageRegionHooks.h"

#include "tests/support/EmptyScanImage.h"

#include <QApplication>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "segmentation_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                             : new QApplication(argc, argv);
    return *instance;
}

// A roof seen from above: two planes meeting along column `ridge` at a
// right angle (z rises by one pixel step per column on the left and falls
// on the right), every pixel a point, an all-kept mask of kind 4.
struct RoofImage : testsupport::PointGridImage {
    int ridge;
    bool flat = false;
    ImageMask edgeMask;
    int partialX0 = 0, partialY0 = 0, partialX1 = 0, partialY1 = 0;
    bool hasPartial = false;
    RoofImage(int width, int height, int ridgeColumn)
        : PointGridImage(width, height), ridge(ridgeColumn), edgeMask("edges", 4, width, height, true, false)
    {
        edgeMask.setAll(1);
    }
    // Without a mask yet, the first request makes one with every bit clear
    // (as a point grid's new mask is).
    bool maskMade = true;
    bool hasImageMask(int type) override { return type == 4 && maskMade; }
    ImageMask* findImageMask(int type) override { return type == 4 && maskMade ? &edgeMask : nullptr; }
    ImageMask* getImageMask(int type, bool) override
    {
        if (type != 4)
            return nullptr;
        if (!maskMade) {
            edgeMask.setAll(0);
            maskMade = true;
        }
        return &edgeMask;
    }
    bool getPoint(int c, int r, float* p) override
    {
        const double step = 0.01;
        p[0] = float(c * step);
        p[1] = float(r * step);
        p[2] = float(flat ? 1.0 : 1.0 + std::fabs(double(c - ridge)) * step);
        return true;
    }
    bool getPointDouble(int c, int r, Vector& p) override
    {
        float f[3];
        getPoint(c, r, f);
        p = Vector(f[0], f[1], f[2]);
        return true;
    }
    int getPartialBoxCount() const override { return hasPartial ? 1 : 0; }
    int getFirstPartialBox(int& c0, int& r0, int& c1, int& r1) override
    {
        c0 = partialX0, r0 = partialY0, c1 = partialX1, r1 = partialY1;
        return hasPartial ? 1 : 0;
    }
};

std::vector<int> markedColumnsOfRow(RoofImage& image, int row)
{
    std::vector<int> columns;
    for (int c = 0; c < image.w; ++c)
        if (image.edgeMask.testPixel(row, c) == 0)
            columns.push_back(c);
    return columns;
}

std::vector<std::string> segmentationTexts;
void recordSegmentationText(const char* text) { segmentationTexts.push_back(text); }

class Segmentation2DTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        registerMainWindow(nullptr, nullptr, nullptr, &status);
        setSegmentationMessageFunction(&recordSegmentationText);
        segmentationTexts.clear();
    }
    void TearDown() override
    {
        twoDrawClass_c::setRegionLinePicker(nullptr);
        setSegmentationMessageFunction(nullptr);
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
    }
    // The status field's text (rich text: a line end may read as a space).
    std::string lastStatus() const { return status.toPlainText().toStdString(); }
    QApplication& application = app();
    QTextEdit status;
};

}  // namespace

TEST(SurfaceBoundaries, TheRidgeIsMarkedAndTheFlatsAndEdgesAreNot)
{
    RoofImage image(60, 30, 30);
    ASSERT_TRUE(markSurfaceBoundaries(image, 5, 1));
    for (int row = 0; row < image.h; ++row) {
        const std::vector<int> marked = markedColumnsOfRow(image, row);
        if (row < 2 || row >= image.h - 2) {
            EXPECT_TRUE(marked.empty()) << "row " << row << " lies within 2 pixels of the edge";
            continue;
        }
        ASSERT_FALSE(marked.empty()) << "row " << row;
        // A window that straddles the ridge has a tilted normal; the pixels
        // that see such a window within their neighbourhood are marked.
        EXPECT_GE(marked.front(), 30 - 5);
        EXPECT_LE(marked.back(), 30 + 5);
        EXPECT_TRUE(std::find(marked.begin(), marked.end(), 30) != marked.end());
    }
    // Nothing close to the left and right edges.
    for (int row = 0; row < image.h; ++row) {
        EXPECT_EQ(image.edgeMask.testPixel(row, 0), 1);
        EXPECT_EQ(image.edgeMask.testPixel(row, 1), 1);
        EXPECT_EQ(image.edgeMask.testPixel(row, 58), 1);
        EXPECT_EQ(image.edgeMask.testPixel(row, 59), 1);
    }
}

TEST(SurfaceBoundaries, APlaneHasNoBoundaryWhateverItsTiltOrTheNormalsSign)
{
    // Level, and tilted by 45 degrees (the ridge far outside the image).
    for (const bool flat : {true, false}) {
        RoofImage image(40, 20, -1000);
        image.flat = flat;
        ASSERT_TRUE(markSurfaceBoundaries(image, 5, 1));
        for (int row = 0; row < image.h; ++row)
            EXPECT_TRUE(markedColumnsOfRow(image, row).empty()) << "row " << row << (flat ? " level" : " tilted");
    }
}

TEST(SurfaceBoundaries, AMaskMadeForThePassKeepsAllButTheBoundaries)
{
    RoofImage image(60, 30, 30);
    image.maskMade = false;
    ASSERT_TRUE(markSurfaceBoundaries(image, 5, 1));
    EXPECT_EQ(image.edgeMask.testPixel(15, 5), 1) << "a flat pixel is no edge for the region engine";
    EXPECT_EQ(image.edgeMask.testPixel(0, 0), 1);
    EXPECT_EQ(image.edgeMask.testPixel(15, 30), 0);
}

TEST(SurfaceBoundaries, ThreadsMarkWhatOnePassMarks)
{
    RoofImage one(400, 40, 123), many(400, 40, 123);
    ASSERT_TRUE(markSurfaceBoundaries(one, 5, 1));
    ASSERT_TRUE(markSurfaceBoundaries(many, 5, 4));
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 400; ++c)
            ASSERT_EQ(one.edgeMask.testPixel(r, c), many.edgeMask.testPixel(r, c)) << r << "," << c;
}

TEST(SurfaceBoundaries, WindowSizesBelowTwoAreRefusedAndEvenOnesRaised)
{
    RoofImage image(60, 30, 30), odd(60, 30, 30);
    EXPECT_FALSE(markSurfaceBoundaries(image, 1, 1));
    ASSERT_TRUE(markSurfaceBoundaries(image, 4, 1));
    ASSERT_TRUE(markSurfaceBoundaries(odd, 5, 1));
    for (int r = 0; r < 30; ++r)
        EXPECT_EQ(markedColumnsOfRow(image, r), markedColumnsOfRow(odd, r));
}

TEST_F(Segmentation2DTest, DefinePlaneBeforeFindBoundariesIsRefused)
{
    RoofImage image(60, 30, 30);
    twoDrawClass_c window(nullptr);
    window.attachImageInterface(&image);
    bool asked = false;
    twoDrawClass_c::setRegionLinePicker([&](twoDrawClass_c&, int&, int&, int&, int&) {
        asked = true;
        return false;
    });
    window.selectRegion(1);
    EXPECT_FALSE(asked);
    EXPECT_NE(lastStatus().find("Segmentation is not active."), std::string::npos);
    EXPECT_NE(lastStatus().find("Apply segmentation first."), std::string::npos);
    EXPECT_FALSE(window.segmentationRegionChosen);
}

TEST_F(Segmentation2DTest, ASecondStartNeedsANewPartialBox)
{
    RoofImage image(60, 30, 30);
    twoDrawClass_c window(nullptr);
    window.attachImageInterface(&image);
    ASSERT_TRUE(window.startSegmentation());
    EXPECT_TRUE(window.segmentationActive);
    EXPECT_NE(lastStatus().find("Segmentation is active."), std::string::npos);
    EXPECT_EQ(image.edgeMask.testPixel(15, 30), 0) << "the ridge is a boundary";

    // A line on the left roof reaches the fit and the region is chosen; the
    // window has no scan node, so no object is made.
    twoDrawClass_c::setRegionLinePicker([](twoDrawClass_c&, int& x1, int& y1, int& x2, int& y2) {
        x1 = 5, y1 = 10, x2 = 12, y2 = 10;
        return true;
    });
    window.selectRegion(1);
    EXPECT_TRUE(window.segmentationRegionChosen);
    EXPECT_NE(std::find(segmentationTexts.begin(), segmentationTexts.end(), "Surface creation failed"),
              segmentationTexts.end());
    EXPECT_NE(lastStatus().find("Select a region to fit in the 2D window."), std::string::npos);
    // The same line again runs through the region now labelled: nothing is made.
    segmentationTexts.clear();
    window.selectRegion(1);
    ASSERT_FALSE(segmentationTexts.empty());
    EXPECT_EQ(segmentationTexts.front(), "The chosen line crosses a border or a region.");

    status.clear();
    EXPECT_FALSE(window.startSegmentation());
    EXPECT_NE(lastStatus().find("Segmentation is already active."), std::string::npos);
    EXPECT_NE(lastStatus().find("To start again select a new partial view."), std::string::npos);

    // A new partial box clears the choice and the run starts again.
    window.partialChanged = true;
    EXPECT_TRUE(window.startSegmentation());
    EXPECT_FALSE(window.segmentationRegionChosen);
    EXPECT_FALSE(window.partialChanged);
}

TEST_F(Segmentation2DTest, WorkingRegionIsThePartialBoxOrTheWholeImage)
{
    RoofImage image(20, 10, 5);
    twoDrawClass_c window(nullptr);
    window.attachImageInterface(&image);
    Segmentation2D& s = window.segmentationState();
    std::vector<uint8_t> buffer(200, 0);
    s.markWorkingRegion(buffer.data());
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 1), 200);

    image.hasPartial = true;
    image.partialX0 = 2, image.partialY0 = 3, image.partialX1 = 6, image.partialY1 = 5;
    std::fill(buffer.begin(), buffer.end(), 0);
    s.markWorkingRegion(buffer.data());
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 1), 4 * 2);
    EXPECT_EQ(buffer[3 * 20 + 2], 1);
    EXPECT_EQ(buffer[4 * 20 + 5], 1);
    EXPECT_EQ(buffer[5 * 20 + 5], 0);
    EXPECT_EQ(buffer[3 * 20 + 6], 0);
    EXPECT_EQ(s.rectX1, 6);
}

TEST_F(Segmentation2DTest, OverlayShowsBoundariesAndFittedRegions)
{
    RoofImage image(60, 30, 30);
    twoDrawClass_c window(nullptr);
    window.attachImageInterface(&image);
    Segmentation2D& s = window.segmentationState();
    std::vector<uint8_t> overlay(60 * 30, 7);
    s.writeOverlay(overlay.data(), 60, 30, 1);
    EXPECT_EQ(std::count(overlay.begin(), overlay.end(), 7), 60 * 30) << "nothing while inactive";

    ASSERT_TRUE(window.startSegmentation());
    RobustFitter settings;
    settings.setRandomSeed(1);
    int r0 = 10, c0 = 5, r1 = 12, c1 = 12;
    const int id = s.engine.segment(r0, c0, r1, c1, RegionFitKinds{true, false}, segmentationRegionTag, &settings);
    ASSERT_GE(id, 0);
    s.writeOverlay(overlay.data(), 60, 30, 1);
    EXPECT_EQ(overlay[15 * 60 + 30], segmentationBoundaryCode);
    EXPECT_EQ(overlay[10 * 60 + 8], uint8_t(segmentationRegionTag));
    EXPECT_EQ(overlay[10 * 60 + 50], 7) << "right of the ridge no region was fitted";

    // A display overlay of every other source pixel.
    std::vector<uint8_t> half(30 * 15, 0);
    s.writeOverlay(half.data(), 30, 15, 2);
    EXPECT_EQ(half[5 * 30 + 4], uint8_t(segmentationRegionTag)) << "source (8, 10)";
    EXPECT_EQ(half[7 * 30 + 15], segmentationBoundaryCode) << "source (30, 14)";
}
