// The scan point commands, played as data points on the host.
#include "PluginFixture.h"

#include <cstring>

namespace {

// A pick is sent as a pixel of the padded picture. Cursor column 20 is column 0 of the view, and
// 14 columns of padding on the left make it 14; row 15 less the view's top of 10 gives 5.
TEST_F(PluginTest, APickAtTheViewsFirstColumnAsksForThePaddedPicturesPixel)
{
    startModellingProgram();
    // A point other than the origin is needed, since three zeros are taken as nothing found.
    measured[0] = 1;
    pluginIdPoint();
    cadHost().views[0].viewRect = {20, 10, 119, 89};  // 100 wide
    cadHostDataPoint(0, 20.0, 15.0);
    const auto picks = linesStarting("measurePoint ");
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0], "measurePoint 14 5 \n");
    // The view went first, so the pixel addresses what the view shows.
    const auto lines = peer->lines();
    auto viewpoint = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("viewpoint ", 0) == 0; });
    auto measure = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("measurePoint", 0) == 0; });
    // A viewpoint line that was never sent would give the index past the end and fail here. A lost
    // measurePoint is already caught by the count above.
    EXPECT_LT(viewpoint - lines.begin(), measure - lines.begin());
}

// The distance runs from the previous pick, so the first pick of a command prints nothing. From
// (1, 2, 3) to (2, 2, 3) is 1 metre, and 1000 master units to the metre make it 1000 mm.
TEST_F(PluginTest, IdentifiedPointsPrintTheirDistanceInMasterUnits)
{
    startModellingProgram();
    cadHost().masterUnit = {1000, 1, "mm"};
    measured[0] = 1;
    measured[1] = 2;
    measured[2] = 3;
    pluginIdPoint();
    cadHostDataPoint(0, 5, 5);
    // The host's error list also takes ordinary reports, so an empty list means that no length was
    // printed.
    EXPECT_TRUE(cadHost().errors.empty());
    measured[0] = 2;
    cadHostDataPoint(0, 6, 5);
    ASSERT_EQ(cadHost().errors.size(), 1u);
    EXPECT_EQ(cadHost().errors[0], "length 1000.000000mm\n");
    // A new identification starts without a previous point.
    pluginIdPoint();
    cadHostDataPoint(0, 6, 5);
    EXPECT_EQ(cadHost().errors.size(), 1u);
    // The zoom then measures from it in metres.
    measured[0] = 5;
    pluginZoom();
    cadHostDataPoint(0, 6, 5);
    EXPECT_EQ(cadHost().errors.back(), "length 3.000000\n");
    EXPECT_DOUBLE_EQ(cadHost().views[0].lastZoomFactor, 0.25);
}

// All measured values stay 0 here. Even in state 8, which otherwise draws axes, the design must
// stay empty.
TEST_F(PluginTest, NothingUnderTheCursorIsReportedAndChangesNothing)
{
    startModellingProgram();
    pluginIdPoint();
    cadHostDataPoint(0, 5, 5, 8);
    EXPECT_EQ(cadHost().errors.back(), "No Point Found");
    EXPECT_TRUE(cadHost().design.empty());
    pluginSetActiveZDepth();
    // The depth command takes two data points. The first leads to the depth prompt; the second
    // finds no point, ends the command and leaves the view's depth at 0.
    cadHostDataPoint(3, 5, 5);
    EXPECT_EQ(cadHost().prompts.back(), "Set Active Depth > Select 3D Point at Depth ");
    cadHostDataPoint(3, 5, 5);
    EXPECT_TRUE(cadHost().defaultCommand);
    EXPECT_DOUBLE_EQ(cadHost().views[3].activeDepthPoint.x, 0);
}

// State 8 changes what a pick does: identifying draws three lines in colours 1, 2 and 3, and
// zooming keeps a factor of 1.0 where a plain pick gives 0.25.
TEST_F(PluginTest, StateCodeEightDrawsAxesAndZoomsWithoutScaling)
{
    startModellingProgram();
    measured[0] = 1;
    pluginIdPoint();
    cadHostDataPoint(0, 5, 5, 8);
    ASSERT_EQ(cadHost().design.size(), 3u);
    const int colours[3] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cadHost().design[i].colour, colours[i]);
        // The level is the fixture's optionsLayerNumber, 63.
        EXPECT_EQ(cadHost().design[i].level, 63);
    }
    // The first line drawn is the one along z, 200 design units long.
    EXPECT_DOUBLE_EQ(cadHost().design[0].points[1].z - cadHost().design[0].points[0].z, 200);
    pluginZoom();
    cadHostDataPoint(0, 5, 5, 8);
    EXPECT_DOUBLE_EQ(cadHost().views[0].lastZoomFactor, 1.0);
}

// Each command tries the link before it installs anything, so a failure leaves one prompt and no
// data point handler that would act on later clicks.
TEST_F(PluginTest, CommandsWithoutAPeerSayNotConnectedInThePrompt)
{
    pluginIdPoint();
    pluginZoom();
    pluginVolume();
    ASSERT_EQ(cadHost().prompts.size(), 3u);
    EXPECT_EQ(cadHost().prompts[0], "Not Connected To Pyx");
    EXPECT_EQ(cadHost().dataPoint, nullptr);
}

// The fixture starts with points shown, so the first toggle hides them and the second brings the
// flag back to false.
TEST_F(PluginTest, TogglingPointsReportsTheNewState)
{
    startModellingProgram();
    pluginTogglePoints();
    pluginTogglePoints();
    ASSERT_EQ(cadHost().errors.size(), 2u);
    EXPECT_EQ(cadHost().errors[0], "Points Off");
    EXPECT_EQ(cadHost().errors[1], "Points On");
    EXPECT_FALSE(pointsHidden);
}

// Each row is the density option, its sample count and its lasso code. Options 0 to 3 double the
// count from one million and give a lasso code one less than the option; 5, 7 and -1 fall back to
// the values of option 1.
TEST(PluginOptions, DensityGivesSampleCountAndLassoCode)
{
    const int samples[][3] = {{0, 1000000, -1}, {1, 2000000, 0}, {2, 4000000, 1}, {3, 8000000, 2}, {5, 2000000, 0}, {7, 2000000, 0}, {-1, 2000000, 0}};
    for (const auto& c : samples) {
        EXPECT_EQ(densitySampleCount(c[0]), c[1]) << c[0];
        EXPECT_EQ(lassoDensityCode(c[0]), c[2]) << c[0];
    }
}

// The third row of the view's rotation decides the axis, by magnitude: -0.9 wins and gives 0 for
// x. When x and y tie at 0.7 neither is strictly largest, so the answer is 2 for z even though z
// is only 0.1.
TEST(PluginOptions, TheViewAxisNeedsAStrictlyLargestComponent)
{
    RotMatrix plan;
    EXPECT_EQ(viewAxisCode(plan), 2);
    RotMatrix side;
    side.form3d[2][0] = -0.9;
    side.form3d[2][1] = 0.1;
    side.form3d[2][2] = 0.1;
    EXPECT_EQ(viewAxisCode(side), 0);
    RotMatrix tie;
    tie.form3d[2][0] = 0.7;
    tie.form3d[2][1] = 0.7;
    tie.form3d[2][2] = 0.1;
    EXPECT_EQ(viewAxisCode(tie), 2);
}

TEST_F(PluginTest, TheVolumeIsDefinedAroundThePickedPointAndTheLockRestored)
{
    startModellingProgram();
    ASSERT_TRUE(makeConnection());
    // The peer's kind decides which form of the volume command runs, so it is asked for and stored
    // before the command starts.
    int kind = 0, version = 0;
    getVersion(&kind, &version);
    linkPeerKind = kind;
    measured[0] = 1.5;
    optionsDensity = 3;
    // The lock starts at 1 to show both halves: the command switches it off while it waits for the
    // pick and puts the old value back afterwards.
    mdlSystem_setLock(507, 1);
    pluginVolume();
    EXPECT_EQ(mdlSystem_getLock(507), 0);
    cadHostDataPoint(0, 5, 5);
    // The pick can return before the peer has read the last line, so wait before looking for it.
    ASSERT_TRUE(peer->waitForLines(4));
    const auto volumes = linesStarting("defineVolume ");
    ASSERT_EQ(volumes.size(), 1u);
    // The first three numbers are the picked point in metres; the last is the sample count of
    // density option 3.
    EXPECT_EQ(volumes[0], "defineVolume 1.500000 0.000000 0.000000 1.500000 1.500000 1.500000 8000000\n");
    EXPECT_EQ(mdlSystem_getLock(507), 1);
}

// A minimum corner of (0, 0, 0) must not be mistaken for having no extents. The reply is in
// metres, so the maximum x of 10 becomes 10000 design units.
TEST_F(PluginTest, ExtentsTouchingTheOriginAreStillExtents)
{
    peer = std::make_unique<FakePeer>(linkCommandPort(), [](const std::string& line) -> std::string {
        if (line.rfind("getExtents", 0) == 0)
            return Bytes().f64s({0, 0, 0, 10, 4, 2}).data;
        return Bytes().i32(42).data;
    });
    ASSERT_TRUE(peer->listening());
    ASSERT_TRUE(makeConnection());
    double e[6] = {};
    EXPECT_NE(getExtents(&e[0], &e[1], &e[2], &e[3], &e[4], &e[5]), 0);
    pluginZextents();
    cadHostDataPoint(0, 5, 5);
    EXPECT_TRUE(cadHost().errors.empty());
    EXPECT_DOUBLE_EQ(cadHost().views[0].displayDepth[1].x, 10000);
    // 1.4 x the larger of 10000 / 1000 and 4000 / 800.
    EXPECT_NEAR(cadHost().views[0].lastZoomFactor, 14.0, 1e-9);
}

TEST_F(PluginTest, NoScansLoadedIsSaid)
{
    startModellingProgram();
    pluginZextents();
    cadHostDataPoint(0, 5, 5);
    EXPECT_EQ(cadHost().errors.back(), "No Images Loaded");
}

// In state 0 the host's own point is left at 7. In state 8 the measured x of 2 metres is written
// back as 2000 design units, while the copy kept for drawing stays in metres.
TEST_F(PluginTest, TheTentativePointSnapsOnlyInStateEight)
{
    startModellingProgram();
    ASSERT_TRUE(makeConnection());
    measured[0] = 2;
    DPoint3d point{7, 7, 7};
    cadHostSetCursor(0, 5, 5, 0);
    EXPECT_EQ(pluginTentativePointSelected(nullptr, &point), 0);
    EXPECT_DOUBLE_EQ(point.x, 7);
    cadHostSetCursor(0, 5, 5, 8);
    EXPECT_EQ(pluginTentativePointSelected(nullptr, &point), 0);
    EXPECT_DOUBLE_EQ(point.x, 2000);
    double kept[3];
    getTentativePoint(kept);
    EXPECT_DOUBLE_EQ(kept[0], 2);
    // Starts at a value the call must overwrite, so the 0 checked next is known to be written.
    int flag = 5;
    getDrawTentativePoint(&flag, 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(cadHost().views[0].updates, 1);
    measured[0] = 0;
    // With nothing measured the result turns from 0 to 1, and no message is shown.
    EXPECT_EQ(pluginTentativePointSelected(nullptr, &point), 1);
    EXPECT_TRUE(cadHost().errors.empty());
}

}  // namespace

namespace {

// A clash server gets its box by drawing: two corners in one view, then a depth in another. The
// cursor moves 10 columns and 10 rows between corners at 10 design units each, and y falls as rows
// grow, which gives (5100, 4900).
TEST_F(PluginTest, AClashServersVolumeIsABoxOfTwoCornersAndADepth)
{
    peer = std::make_unique<FakePeer>(linkCommandPort(), [](const std::string& line) -> std::string {
        if (line.rfind("defineVolume", 0) == 0)
            return "";
        return Bytes().i32(0).data;
    });
    ASSERT_TRUE(peer->listening());
    // The kind is set by hand, so no getVersion line goes out and the first line to wait for is
    // the volume itself.
    linkPeerKind = 1;
    mdlSystem_setLock(507, 1);
    // View 0 is a plan (depth along z); view 2 a side view (depth along x).
    cadHost().views[0].centre = {5000, 5000, 0};
    // Moving the 1 in the third row from z to x turns view 2 into a side view that looks along x.
    cadHost().views[2].rotation.form3d[2][0] = 1;
    cadHost().views[2].rotation.form3d[2][2] = 0;
    cadHost().views[2].centre = {0, 0, 3000};
    pluginVolume();
    cadHostDataPoint(0, 50, 40);  // first corner: the centre, (5000, 5000)
    cadHostMotion(0, 60, 40);
    cadHostDataPoint(0, 60, 50);  // second corner: (5100, 4900)
    cadHostDataPoint(2, 50, 40);  // the depth from a side view, along x
    cadHostMotion(2, 50, 40);
    cadHostDataPoint(2, 50, 40);
    ASSERT_TRUE(peer->waitForLines(1));
    const auto volumes = linesStarting("defineVolume ");
    ASSERT_EQ(volumes.size(), 1u);
    // Along x both corners took the side view's cursor (0): the box is flat there.
    EXPECT_EQ(volumes[0], "defineVolume 0.000000 4.950000 0.000000 0.000000 0.100000 0.000000 2000000\n");
    EXPECT_EQ(mdlSystem_getLock(507), 1);
    EXPECT_TRUE(cadHost().defaultCommand);
}

}  // namespace
