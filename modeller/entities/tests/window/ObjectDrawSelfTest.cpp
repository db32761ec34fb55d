// Objects drawing themselves in their window (X display needed): their own
// facet list made on the first draw, the shared list of their reference
// object, and what the bubble overlays and highlight redraws leave out.

#include "EntityGlFixture.h"

#include "modeller/entities/ObjectDrawing.h"

#include "tests/support/FeedbackLines.h"

#include <GL/gl.h>

#include <cstdlib>

namespace {

class ObjectDrawSelf : public EntityGlTest {
public:
    void SetUp() override
    {
        EntityGlTest::SetUp();
        if (IsSkipped())
            return;
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
    }
    void TearDown() override
    {
        bubbleOverlayMask() = 0;
        bubblePickingFlag() = false;
        for (int id : lists)
            glDeleteLists(static_cast<GLuint>(id), 1);
        delete node;
        delete window;
        EntityTest::TearDown();
    }

    // A list of one line from (0, 0) to (1, 0).
    int unitLineList()
    {
        const GLuint id = glGenLists(1);
        glNewList(id, GL_COMPILE);
        glBegin(GL_LINES);
        glVertex3d(0, 0, 0);
        glVertex3d(1, 0, 0);
        glEnd();
        glEndList();
        lists.push_back(static_cast<int>(id));
        return static_cast<int>(id);
    }
    PlainObject* addObject(BODY* body, int type, const char* keys = nullptr)
    {
        if (keys)
            inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(body, keys, nullptr); });
        auto* o = new PlainObject(body, node, type);
        node->getObjectList().addTail(o);
        return o;
    }
    static BODY* emptyBody()
    {
        BODY* b = nullptr;
        inBracket([&] { b = ACIS_NEW BODY(); });
        return b;
    }
    static std::vector<FeedbackLine> lines(Global3DEntity* o)
    {
        return linesDrawnInFeedback(4.0, 800, [o] { o->drawSelf(); });
    }
    // The polygons drawn, counted in feedback mode.
    static int polygons(Global3DEntity* o)
    {
        std::vector<GLfloat> buffer(1 << 20);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-4, 4, -4, 4, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        o->drawSelf();
        const GLint n = glRenderMode(GL_RENDER);
        int count = 0;
        for (GLint i = 0; i < n;) {
            const auto token = static_cast<GLint>(buffer[static_cast<std::size_t>(i)]);
            if (token == GL_POLYGON_TOKEN) {
                const auto vertices = static_cast<GLint>(buffer[static_cast<std::size_t>(i) + 1]);
                ++count;
                i += 2 + 3 * vertices;
            } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
                i += 7;
            } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
                       token == GL_COPY_PIXEL_TOKEN) {
                i += 4;
            } else {
                i += 2;
            }
        }
        return count;
    }

    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
    std::vector<int> lists;
};

TEST_F(ObjectDrawSelf, ABodylessPipeDrawsItsDiameterListStretched)
{
    const int id = unitLineList();
    window->getRootNode()->getDisplayLists()["0.1"] = id;
    PlainObject* pipe = addObject(emptyBody(), ArPIPE, "da+0.1");
    pipe->setLength(2.5f);
    pipe->setProblem(true);
    std::vector<FeedbackLine> drawn = lines(pipe);
    EXPECT_EQ(pipe->getFacetListId(), id);
    EXPECT_FALSE(pipe->hasProblem());
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NEAR(drawn[0].x0, 0.0, 0.02);
    EXPECT_NEAR(drawn[0].x1, 2.5, 0.02);
    // Later draws call the list taken then.
    drawn = lines(pipe);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NEAR(drawn[0].x1, 2.5, 0.02);
}

TEST_F(ObjectDrawSelf, AComponentWithoutAListDrawsNothing)
{
    window->getRootNode()->getDisplayLists()["lib_elbow"] = unitLineList();
    PlainObject* tee = addObject(emptyBody(), ArSTANDARD_COMPONENT, "cl+lib-cn+tee");
    EXPECT_TRUE(lines(tee).empty());
    EXPECT_EQ(tee->getFacetListId(), 0);
    PlainObject* elbow = addObject(emptyBody(), ArSTANDARD_COMPONENT, "cl+lib-cn+elbow");
    EXPECT_EQ(lines(elbow).size(), 1u);
}

TEST_F(ObjectDrawSelf, ASolidIsFacetedOnceIntoItsOwnList)
{
    PlainObject* cube = addObject(makeCube(), ArCONE);
    cube->setProblem(true);
    EXPECT_EQ(polygons(cube), 12);  // the first draw makes the list and draws it
    const int id = cube->getFacetListId();
    EXPECT_GT(id, 0);
    EXPECT_FALSE(cube->hasProblem());
    lists.push_back(id);
    EXPECT_EQ(polygons(cube), 12);
    EXPECT_EQ(cube->getFacetListId(), id);
}

TEST_F(ObjectDrawSelf, OverlaysHiddenObjectsAndHighlightRedraws)
{
    PlainObject* o = addObject(makeCube(), ArCONE);
    o->setFacetListId(unitLineList());
    EXPECT_EQ(lines(o).size(), 1u);
    // A bubble overlay with mask 4 leaves out objects it does not show.
    bubbleOverlayMask() = 4;
    o->addDrawMarks(2);
    EXPECT_EQ(o->drawSelf(), 0);
    EXPECT_TRUE(lines(o).empty());
    o->addDrawMarks(4);
    EXPECT_EQ(lines(o).size(), 1u);
    // While it picks, every object is drawn.
    o->clearDrawMarks();
    bubblePickingFlag() = true;
    EXPECT_EQ(lines(o).size(), 1u);
    bubblePickingFlag() = false;
    bubbleOverlayMask() = 0;
    // A redraw of the highlighted objects only passes over the others.
    window->setHighlightOnlyRedraw(true);
    EXPECT_EQ(o->drawSelf(), 1);
    EXPECT_TRUE(lines(o).empty());
    o->setHighlighted(1);
    EXPECT_EQ(lines(o).size(), 1u);
    window->setHighlightOnlyRedraw(false);
    // A redraw that clears the highlights clears the object's.
    window->setClearHighlights(true);
    EXPECT_EQ(lines(o).size(), 1u);
    EXPECT_FALSE(o->isHighlighted());
    window->setClearHighlights(false);
    // A hidden object draws nothing.
    o->deselect();
    EXPECT_EQ(o->drawSelf(), 0);
    EXPECT_TRUE(lines(o).empty());
}

}  // namespace
