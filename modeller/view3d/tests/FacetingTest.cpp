// Faceting a body into a display list, read back through GL feedback.

#include "modeller/model/tests/window/ModelTreeFixture.h"

#include "modeller/view3d/DisplayLists.h"
#include "modeller/view3d/OglClass.h"

#include "kernel/Construction.h"
#include "kernel/Topology.h"

#include <GL/gl.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Gives each test a window and a widget with a live, current GL context. Lists made through
// newList() are freed in TearDown.
class FacetingTest : public ModelTreeTest {
public:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        ASSERT_NE(testApplication(), nullptr);
        window = std::make_unique<threeDrawMulti_c>(true);
        widget = std::make_unique<OglClass>(window.get());
        window->setOglClass(widget.get());
        widget->resize(100, 100);
        widget->show();
        // Showing the widget may not have set up GL yet; grabbing a frame forces it, and the
        // second check skips the test if that failed too.
        if (!widget->isValid())
            widget->grabFramebuffer();
        if (!widget->isValid())
            GTEST_SKIP() << "no GL context";
        widget->makeCurrent();
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when the widget may be null or without a
        // context. The lists must go while their context is current, hence before the widget is
        // reset.
        if (widget && widget->isValid()) {
            widget->makeCurrent();
            for (int id : lists)
                deleteGlLists(id, 1);
            widget->doneCurrent();
        }
        if (window)
            window->setOglClass(nullptr);
        widget.reset();
        window.reset();
        ModelTreeTest::TearDown();
    }
    // The triangles a list draws inside a box of +-1000.
    static int trianglesOf(int list)
    {
        // A triangle takes 11 floats in the feedback: token, count and three times x, y, z. The
        // buffer thus holds about 381,000 of them.
        std::vector<GLfloat> buffer(4 * 1024 * 1024);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        // The box must contain the whole body, because clipping could turn triangles into other
        // polygons or remove them.
        glOrtho(-1000, 1000, -1000, 1000, -1000, 1000);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        callGlList(list);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        // Leaving feedback mode returns the number of floats written, or a negative number if the
        // buffer overflowed.
        const int used = glRenderMode(GL_RENDER);
        if (used < 0)
            return -1;
        int triangles = 0;
        for (int i = 0; i < used;) {
            const int token = static_cast<int>(buffer[static_cast<std::size_t>(i)]);
            if (token == GL_POLYGON_TOKEN) {
                const int n = static_cast<int>(buffer[static_cast<std::size_t>(i) + 1]);
                triangles += n == 3 ? 1 : 0;
                // Steps over the token, the count and n points, which is 11 floats for a triangle,
                // so that coordinates are not read as tokens.
                i += 2 + 3 * n;
            } else {
                ++i;
            }
        }
        return triangles;
    }
    int newList()
    {
        const int id = window->newFacetListId();
        lists.push_back(id);
        return id;
    }

    std::unique_ptr<threeDrawMulti_c> window;
    std::unique_ptr<OglClass> widget;
    std::vector<int> lists;
};

// The blocks all lie in the same place but are combined without being merged, so the triangle
// count must be exactly that of one block times their number.
TEST_F(FacetingTest, ABodyOfAnySizeIsDrawnWhole)
{
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, body).ok());
    const int one = newList();
    ASSERT_EQ(window->facetBody(body, one), 1);
    const int perBlock = trianglesOf(one);
    ASSERT_GT(perBlock, 0);
    // Enough blocks that their triangles pass 65536 floats.
    const int blocks = 1000;
    for (int i = 1; i < blocks; ++i) {
        BODY* more = nullptr;
        ASSERT_TRUE(api_make_cuboid(1, 1, 1, more).ok());
        ASSERT_TRUE(api_combine_body(more, body).ok());
    }
    // Nine floats per triangle: at 12 triangles a block this would be 108,000, well past the
    // limit.
    ASSERT_GT(perBlock * blocks * 9, 65536);
    const int all = newList();
    EXPECT_EQ(window->facetBody(body, all), 1);
    EXPECT_EQ(trianglesOf(all), perBlock * blocks);
    api_del_entity(body);
}

TEST_F(FacetingTest, AnEmptyBodyGivesAnEmptyListAndNoBodyAFailure)
{
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, body).ok());
    LUMP* lump = body->lump();
    // The lump is taken off to empty the body and put back before the deletion, so that it is
    // deleted along with the body.
    body->set_lump(nullptr);
    const int list = newList();
    EXPECT_EQ(window->facetBody(body, list), 1);
    EXPECT_TRUE(glIsList(static_cast<GLuint>(list)));
    EXPECT_EQ(trianglesOf(list), 0);
    body->set_lump(lump);
    api_del_entity(body);

    testing::internal::CaptureStdout();
    // Without a body the result is 2, the value that drawSolidObject takes as a problem, and a
    // bell is printed.
    EXPECT_EQ(window->facetBody(nullptr, newList()), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\a\n");
}

TEST_F(FacetingTest, ListIdsComeFreshAndAreRemembered)
{
    const int first = genGlLists(2);
    EXPECT_GT(first, 0);
    EXPECT_EQ(lastGeneratedGlList(), first);
    deleteGlLists(first, 2);
    // The window's two point-marker lists are made once.
    int a = 0, b = 0, a2 = 0, b2 = 0;
    EXPECT_TRUE(window->getPointListIds(a, b));
    // Each id gets an empty list before the second request, as a draw would have given it content
    // by then.
    for (int id : {a, b}) {
        newGlList(id, GL_COMPILE);
        glEndList();
    }
    EXPECT_FALSE(window->getPointListIds(a2, b2));
    EXPECT_EQ(a, a2);
    EXPECT_EQ(b, b2);
    EXPECT_NE(a, b);
    EXPECT_EQ(window->getListBase(), 1000);
    // These ids did not come through newList(), so they are added by hand for TearDown to free.
    lists.push_back(a);
    lists.push_back(b);
}

}  // namespace
