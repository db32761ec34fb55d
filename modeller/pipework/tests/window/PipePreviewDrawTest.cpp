// The shaded preview tube of a pipe drawn off screen (X display needed) and
// read back: green where the tube lies, shaded across it, nothing beside it.
#include "modeller/entities/tests/window/EntityGlFixture.h"

#include "modeller/pipework/PipeObject.h"

#include <QOpenGLFramebufferObject>

#include <GL/gl.h>

#include <array>
#include <memory>

namespace {

constexpr int kSide = 64;

class PipePreviewDraw : public EntityGlTest {
public:
    static void SetUpTestSuite()
    {
        application();
        EntityGlTest::SetUpTestSuite();
    }
    void SetUp() override
    {
        EntityGlTest::SetUp();
        if (IsSkipped())
            return;
        target = std::make_unique<QOpenGLFramebufferObject>(kSide, kSide, QOpenGLFramebufferObject::Depth);
        ASSERT_TRUE(target->bind());
        glViewport(0, 0, kSide, kSide);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override
    {
        if (target) {
            target->release();
            target.reset();
        }
        EntityTest::TearDown();
    }
    static std::array<unsigned char, 3> pixel(int x, int y)
    {
        glFinish();
        unsigned char rgba[4] = {0, 0, 0, 0};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    std::unique_ptr<QOpenGLFramebufferObject> target;
};

TEST_F(PipePreviewDraw, TubeIsGreenWhereItLiesAndTheListDrawsItAgain)
{
    PipeObject pipe(static_cast<BODY*>(nullptr), nullptr);
    pipe.setPreview(Vector(-0.8, 0, 0), Vector(0.8, 0, 0), 0.3);
    EXPECT_TRUE(pipe.setResolution(16));
    ASSERT_NE(pipe.getFacetListId(), 0);
    const auto centre = pixel(32, 32);
    EXPECT_EQ(centre[0], 0);
    EXPECT_GT(centre[1], 100);
    EXPECT_EQ(centre[2], 0);
    // Beyond the radius and beyond the ends nothing is drawn.
    EXPECT_EQ(pixel(32, 60)[1], 0);
    EXPECT_EQ(pixel(2, 32)[1], 0);
    // The compiled list draws the same tube again.
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(pixel(32, 32)[1], 0);
    glCallList(static_cast<GLuint>(pipe.getFacetListId()));
    EXPECT_EQ(pixel(32, 32), centre);
    glDeleteLists(static_cast<GLuint>(pipe.getFacetListId()), 1);
    pipe.setFacetListId(0);
}

}  // namespace
