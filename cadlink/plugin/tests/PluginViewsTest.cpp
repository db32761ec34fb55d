// Views of the host kept in step with the modelling program's link view.
#include "PluginFixture.h"

#include <sstream>

namespace {

struct PaddingCase {
    int width, padded, offset;
};

TEST(PluginViewsPadding, WidthsArePaddedToWholeBlocksAndCentred)
{
    // Widths go up to the next multiple of 64 and the spare pixels are halved, rounding down. 100
    // becomes 128 with (128 - 100) / 2 = 14; 65 leaves 63 spare pixels and gives 31.
    const PaddingCase cases[] = {{64, 64, 0}, {100, 128, 14}, {128, 128, 0}, {10, 64, 27}, {65, 128, 31}};
    for (const PaddingCase& c : cases) {
        EXPECT_EQ(paddedPictureSize(c.width), c.padded) << c.width;
        EXPECT_EQ(viewPickOffset(c.width, paddedPictureSize(c.width)), c.offset) << c.width;
    }
}

// Skips the command word and reads numbers until the text ends or something else turns up. The
// line must contain a space, or substr throws.
std::vector<double> numbersOf(const std::string& line)
{
    std::istringstream in(line.substr(line.find(' ')));
    std::vector<double> out;
    double v;
    while (in >> v)
        out.push_back(v);
    return out;
}

TEST_F(PluginTest, ViewpointIsSentInLinkMetresWithThePaddedWidth)
{
    startModellingProgram();
    CadHost& host = cadHost();
    // With 1000 units to the master unit, origin x becomes (1500 - 1000) / 1000 = 0.5 and centre x
    // becomes (3000 - 1000) / 1000 = 2.
    host.uorPerMaster = 1000;
    host.globalOrigin = {1000, 2000, 0};
    HostView& v = host.views[0];
    v.viewRect = {0, 0, 99, 79};  // 100 x 80
    v.origin = {1500, 2500, 0};
    v.centre = {3000, 4000, 500};
    v.delta = {2000, 1600, 1000};
    // The result is false although the viewpoint goes out, so the line at the peer is what proves
    // the sending.
    EXPECT_FALSE(syncViewpoint(0));
    // The peer reads on its own time, so its lines are looked at only after one has arrived.
    ASSERT_TRUE(peer->waitForLines(1));
    const auto lines = linesStarting("viewpoint ");
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<double> n = numbersOf(lines[0]);
    ASSERT_EQ(n.size(), 20u);
    EXPECT_EQ(n[0], 1);
    EXPECT_EQ(n[4], 1);
    EXPECT_DOUBLE_EQ(n[9], 0.5);  // origin relative to the global origin
    EXPECT_DOUBLE_EQ(n[10], 0.5);
    EXPECT_DOUBLE_EQ(n[12], 2.0);  // centre
    EXPECT_DOUBLE_EQ(n[13], 2.0);
    EXPECT_DOUBLE_EQ(n[14], 0.5);
    // The 100 pixel width is padded to 128, so the extent grows by 128 / 100 to 2.56 and the scale
    // per pixel stays the same.
    EXPECT_NEAR(n[15], 2.0 * 1.28, 1e-6);  // delta x widened to the padded picture
    EXPECT_DOUBLE_EQ(n[16], 1.6);
    EXPECT_EQ(n[18], 128);
    EXPECT_EQ(n[19], 80);  // the height is never padded
}

TEST_F(PluginTest, PictureVariantsSendTheUnpaddedViewAndRedraw)
{
    startModellingProgram();
    ASSERT_TRUE(makeConnection());
    cadHost().views[2].delta = {2000, 1600, 1000};
    syncViewAndPicture(2);
    ASSERT_TRUE(peer->waitForLines(1));
    const std::vector<double> n = numbersOf(linesStarting("viewpoint ")[0]);
    EXPECT_DOUBLE_EQ(n[15], 2.0);
    EXPECT_EQ(n[18], 100);
    EXPECT_EQ(cadHost().views[2].updates, 1);

    // With the points hidden, the two calls below together add one redraw and send no further
    // viewpoint.
    pointsHidden = true;
    syncViewAndPicture(2);
    const std::int32_t record[2] = {0, 2};
    syncUserViewAndPicture(nullptr, nullptr, nullptr, nullptr, record);
    EXPECT_EQ(cadHost().views[2].updates, 2);
    EXPECT_EQ(cadHost().errors.back(), "userView Update");
    EXPECT_EQ(cadHost().views[2].viewInfoFlags & 0x200u, 0u);
    EXPECT_EQ(linesStarting("viewpoint ").size(), 1u);
}

TEST_F(PluginTest, WithoutTheModellingProgramEverySyncReportsNotConnected)
{
    EXPECT_FALSE(syncViewpoint(0));
    EXPECT_FALSE(syncViewpoint(1));
    ASSERT_EQ(cadHost().errors.size(), 2u);
    EXPECT_EQ(cadHost().errors[0], "Not Connected To Pyx");
    // A non-null pointer that is not read through, so the test can tell that getContext cleared
    // it.
    LinkScanPoint* points = reinterpret_cast<LinkScanPoint*>(1);
    int count = 5;
    getContext(&points, &count, 0);
    EXPECT_EQ(points, nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(PluginTest, ViewsOutsideTheEightAreLeftAlone)
{
    // Views run from 0 to 7. For 8 and -1 the caller's count and flag must keep their old values,
    // and no error is reported.
    LinkScanPoint* points = nullptr;
    int count = 7;
    EXPECT_FALSE(getContext(&points, &count, 8));
    EXPECT_FALSE(getContext(&points, &count, -1));
    EXPECT_EQ(count, 7);
    int flag = 3;
    getDrawTentPoint(&flag, 8);
    EXPECT_EQ(flag, 3);
    EXPECT_TRUE(cadHost().errors.empty());
}

TEST_F(PluginTest, LinkPointsGoBackToDesignThroughTheGlobalOrigin)
{
    cadHost().globalOrigin = {1000, -500, 20};
    const DPoint3d link{1, 2, 3};
    DPoint3d design;
    // Scale first, then add the global origin: 1 * 1000 + 1000 = 2000, 2 * 1000 - 500 = 1500 and 3
    // * 1000 + 20 = 3020.
    dpFromDoubleC(&link, &design, 1000);
    EXPECT_DOUBLE_EQ(design.x, 2000);
    EXPECT_DOUBLE_EQ(design.y, 1500);
    EXPECT_DOUBLE_EQ(design.z, 3020);
    cadHost().masterUnit = {1000, 1, "mm"};
    cadHost().uorPerMaster = 10;
    // A master unit of 1 mm goes 1000 times into a metre, so 10 units per master make 10 * 1000 =
    // 10000 per metre.
    EXPECT_DOUBLE_EQ(mdlModelRef_getUorPerMasterScaleC(nullptr), 10000);
}

}  // namespace
