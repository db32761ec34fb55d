#include "cadlink/LinkClient.h"
#include "cadlink/LinkSharedMemory.h"
#include "platform/SharedArea.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A view whose matrices are identities, so that a pixel (i, j) at depth d
// of a w x h picture is the point (i / w * 2 - 1, j / h * 2 - 1, 2d - 1).
class PictureView {
public:
    PictureView(int view, int width, int height) : view_(view), width_(width), height_(height)
    {
        closeConnection();
        double identity[16] = {};
        for (int i = 0; i < 4; ++i)
            identity[i * 5] = 1;
        sendViewPointAcad(identity, identity, width, height, view);
        setLinkScreenSize(width, height);
        unsigned char* pictures[kLinkViewCount] = {};
        float* depths[kLinkViewCount] = {};
        mapViewportImages(pictures, depths, view + 1, screen());
        picture = pictures[view];
        depth = depths[view];
        clear();
    }
    ~PictureView()
    {
        for (int i = 0; i <= view_; ++i) {
            SharedArea::unlink("viewport" + std::to_string(screen()) + "_" + std::to_string(i));
            SharedArea::unlink("viewportZ" + std::to_string(screen()) + "_" + std::to_string(i));
        }
    }
    // This process's own screen number, so that test runs never share areas.
    static int screen() { return static_cast<int>(getpid()); }
    void clear()
    {
        for (int c = 0; c < width_ * height_; ++c)
            depth[c] = 1.0f;
    }
    void setDepth(int x, int y, float d) { depth[y * width_ + x] = d; }
    double pointX(double i) const { return i / width_ * 2 - 1; }
    double pointY(double j) const { return j / height_ * 2 - 1; }

    unsigned char* picture = nullptr;
    float* depth = nullptr;

private:
    int view_, width_, height_;
};

}  // namespace

TEST(LinkSharedMemory, PickingTriesTheNearbyPixelsInTurn)
{
    PictureView view(1, 8, 6);
    ASSERT_NE(view.depth, nullptr);
    ASSERT_EQ(getDepthImage(1), view.depth);
    double X = 0, Y = 0, Z = 0;

    // Nothing drawn nearer than 0.999 is nothing at all.
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy)
            view.setDepth(4 + dx, 3 + dy, 0.999f);
    EXPECT_EQ(getPoint(4, 3, &X, &Y, &Z, 8, 0, 1), 0);

    // Only the last offset tried has a point.
    view.setDepth(2, 5, 0.9989f);
    EXPECT_EQ(getPointZBuffer(4, 3, &X, &Y, &Z, 8, 0, 1), 1);
    EXPECT_NEAR(X, view.pointX(2), 1e-12);
    EXPECT_NEAR(Y, view.pointY(5), 1e-12);
    EXPECT_NEAR(Z, 2.0 * 0.9989f - 1, 1e-12);

    // A nearer one that comes first in the order wins.
    view.setDepth(5, 3, 0.5f);
    EXPECT_EQ(getPoint(4, 3, &X, &Y, &Z, 8, 0, 1), 1);
    EXPECT_NEAR(X, view.pointX(5), 1e-12);

    // At the corner the offsets outside the picture are skipped.
    view.clear();
    view.setDepth(2, 2, 0.25f);
    EXPECT_EQ(getPoint(0, 0, &X, &Y, &Z, 8, 0, 1), 1);
    EXPECT_NEAR(Y, view.pointY(2), 1e-12);

    // Pixels, or a width, that would read past the area find nothing.
    EXPECT_EQ(getPoint(-100, 3, &X, &Y, &Z, 8, 0, 1), 0);
    EXPECT_EQ(getPoint(0, 1000000, &X, &Y, &Z, 8, 0, 1), 0);
    EXPECT_EQ(getPoint(0, 0, &X, &Y, &Z, 1 << 30, 0, 1), 0);
    // No depth picture, no point.
    EXPECT_EQ(getPoint(0, 0, &X, &Y, &Z, 8, 0, 5), 0);
}

TEST(LinkSharedMemory, ViewPointsAreTheDrawnPixelsWithTheirColours)
{
    PictureView view(2, 4, 3);
    LinkScanPoint records[12];
    int count = -1;
    EXPECT_EQ(getViewPoints(records, &count, view.picture, view.depth, 0, 2), 1);
    EXPECT_EQ(count, 0);

    view.setDepth(1, 2, 0.5f);
    view.setDepth(3, 0, 0.0f);
    const unsigned char red[4] = {255, 0, 51, 255};
    std::memcpy(view.picture + 4 * (2 * 4 + 1), red, 4);
    EXPECT_EQ(getViewPoints(records, &count, view.picture, view.depth, 0, 2), 1);
    ASSERT_EQ(count, 2);
    EXPECT_NEAR(records[0].x, view.pointX(3), 1e-12);
    EXPECT_NEAR(records[0].z, -1, 1e-12);
    EXPECT_NEAR(records[1].x, view.pointX(1), 1e-12);
    EXPECT_NEAR(records[1].y, view.pointY(2), 1e-12);
    EXPECT_NEAR(records[1].z, 0, 1e-12);
    EXPECT_FLOAT_EQ(records[1].red, 1.0f);
    EXPECT_FLOAT_EQ(records[1].blue, 0.2f);

    // Room for fewer records than pixels: no more are written.
    EXPECT_EQ(getViewPoints(records, &count, view.picture, view.depth, 0, 2, 5), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(getViewPoints(nullptr, &count, view.picture, view.depth, 0, 2), 0);
    EXPECT_EQ(getViewPoints(records, &count, view.picture, view.depth, 0, 0, 12), 0);  // no matrices

    // A larger view over these small areas reads no further than the areas.
    double identity[16] = {};
    for (int i = 0; i < 4; ++i)
        identity[i * 5] = 1;
    sendViewPointAcad(identity, identity, 64, 64, 4);
    static LinkScanPoint many[64 * 64];
    EXPECT_EQ(getViewPoints(many, &count, view.picture, view.depth, 0, 4), 1);
    EXPECT_EQ(count, 2);
}

TEST(LinkSharedMemory, TheTentativeMarkerStaysInsideThePicture)
{
    PictureView view(3, 16, 16);
    LinkScanPoint records[kLinkMarkerCount];
    int count = 0;
    const double centre[3] = {0, 0, 0};
    setTentativePoint(centre);
    EXPECT_EQ(getTentativeMarker(records, &count, 0, 3), 1);
    EXPECT_EQ(count, 25);
    EXPECT_NEAR(records[0].x, view.pointX(8 - 3), 1e-12);
    EXPECT_NEAR(records[0].z, -1, 1e-12);
    EXPECT_EQ(records[0].red, 1.0f);
    EXPECT_EQ(records[0].blue, 0.0f);

    const double corner[3] = {-1, -1, 0};
    setTentativePoint(corner);
    EXPECT_EQ(getTentativeMarker(records, &count, 0, 3), 1);
    EXPECT_EQ(count, 10);  // the pixels with dx, dy >= 0
    double kept[3];
    getTentativePoint(kept);
    EXPECT_EQ(kept[0], -1);
    EXPECT_EQ(getTentativeMarker(records, nullptr, 0, 3), 0);

    drawTentativePoint(1);
    int flag = 0;
    EXPECT_EQ(getDrawTentativePoint(&flag, 7), &flag);
    EXPECT_EQ(flag, 1);
    flag = 5;
    getDrawTentativePoint(&flag, 8);
    EXPECT_EQ(flag, 5);
}

TEST(LinkSharedMemory, TheClientSeesThePictureAreaTheModellingProgramMade)
{
    SharedArea::unlink("mapfile");
    SharedArea::unlink("clashMap");
    SharedArea made;
    ASSERT_TRUE(made.create("mapfile", kLinkPictureAreaSize));
    const std::int32_t marker = 43;
    std::memcpy(made.data(), &marker, 4);
    mapLinkAreas();
    ASSERT_NE(getSharedMemPlastor(), nullptr);
    std::int32_t first = 0;
    std::memcpy(&first, getSharedMemPlastor(), 4);
    EXPECT_EQ(first, 43);
    made.data()[100] = 9;
    EXPECT_EQ(getSharedMemPlastor()[100], 9);
    ASSERT_NE(getClashMapMemory(), nullptr);
    std::memcpy(&first, getClashMapMemory(), 4);
    EXPECT_EQ(first, 0);
    SharedArea::unlink("mapfile");
    SharedArea::unlink("clashMap");
}

TEST(LinkSharedMemory, ProjectionAndUnprojectionAgree)
{
    double P[16] = {}, M[16] = {};
    for (int i = 0; i < 4; ++i)
        P[i * 5] = M[i * 5] = 1;
    // Column-major: a translation and a scale.
    M[12] = 2;
    M[13] = -1;
    P[0] = 0.5;
    P[10] = -0.25;
    const int viewport[4] = {0, 0, 200, 100};
    double wx, wy, wz, x, y, z;
    ASSERT_TRUE(linkProject(1, 2, 3, M, P, viewport, &wx, &wy, &wz));
    ASSERT_TRUE(linkUnProject(wx, wy, wz, M, P, viewport, &x, &y, &z));
    EXPECT_NEAR(x, 1, 1e-12);
    EXPECT_NEAR(y, 2, 1e-12);
    EXPECT_NEAR(z, 3, 1e-12);
    double singular[16] = {};
    EXPECT_FALSE(linkUnProject(1, 1, 0.5, singular, P, viewport, &x, &y, &z));
    double inverse[16];
    EXPECT_FALSE(linkUnProjectMatrix(M, singular, inverse));
}

TEST(LinkSharedMemory, TheAreasTheClientMadeAreGoneWhenItsProgramEnds)
{
    SharedArea::unlink("mapfile");
    SharedArea::unlink("clashMap");
    const std::string clashFile = "/dev/shm" + SharedArea::objectName("clashMap");
    const std::string pictureFile = "/dev/shm" + SharedArea::objectName("mapfile");
    // A program of its own, which ends as a program does.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        mapLinkAreas();
        const bool made = getClashMapMemory() && getSharedMemPlastor() && ::access(clashFile.c_str(), F_OK) == 0 &&
                          ::access(pictureFile.c_str(), F_OK) == 0;
        std::exit(made ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the areas were not made";
    EXPECT_NE(::access(clashFile.c_str(), F_OK), 0);
    EXPECT_NE(::access(pictureFile.c_str(), F_OK), 0);

    // One the modelling program made stays its own: the client only maps it.
    SharedArea made;
    ASSERT_TRUE(made.create("mapfile", kLinkPictureAreaSize));
    const pid_t second = ::fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        mapLinkAreas();
        std::exit(getSharedMemPlastor() ? 0 : 3);
    }
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(::access(pictureFile.c_str(), F_OK), 0);
    EXPECT_NE(::access(clashFile.c_str(), F_OK), 0);
    SharedArea::unlink("mapfile");
}
