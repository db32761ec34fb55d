// Objects and groups drawn from their display lists in a legacy GL context
// (X display needed): the lines are read back in feedback mode.

#include "EntityGlFixture.h"

#include "modeller/entities/GenericGroupObjectL.h"

#include "tests/support/FeedbackLines.h"

#include <GL/gl.h>

#include <cstdlib>

namespace {

class ObjectDraw : public EntityGlTest {
public:
    using Line = FeedbackLine;

    // Runs draw in feedback mode over the square [-4, 4]^2 drawn 800 pixels wide.
    template <class F>
    static std::vector<Line> feedbackLines(F draw)
    {
        return linesDrawnInFeedback(4.0, 800, draw);
    }

    // A list of one white line from (0, 0) to (1, 0).
    static int unitLineList()
    {
        const GLuint id = glGenLists(1);
        glNewList(id, GL_COMPILE);
        glColor3f(1, 1, 1);
        glBegin(GL_LINES);
        glVertex3d(0, 0, 0);
        glVertex3d(1, 0, 0);
        glEnd();
        glEndList();
        return static_cast<int>(id);
    }
};

TEST_F(ObjectDraw, PipesAreScaledByTheirLengthAndPlacedByTheirBody)
{
    PlainObject pipe(makeCube(), nullptr, ArPIPE);
    pipe.setFacetListId(unitLineList());
    pipe.applyTransform(translate_transf(SPAvector(0, 1, 0)));
    pipe.setLength(2.0f);
    std::vector<Line> lines = feedbackLines([&] { pipe.drawGeometry(0); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].x0, 0.0, 0.02);
    EXPECT_NEAR(lines[0].x1, 2.0, 0.02);
    EXPECT_NEAR(lines[0].y0, 1.0, 0.02);
    // Length 0: unscaled; a negative id draws the list it names.
    pipe.setLength(0.0f);
    pipe.setFacetListId(-pipe.getFacetListId());
    lines = feedbackLines([&] { pipe.drawGeometry(0); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].x1, 1.0, 0.02);
    glDeleteLists(static_cast<GLuint>(-pipe.getFacetListId()), 1);
    pipe.setFacetListId(0);
    EXPECT_TRUE(feedbackLines([&] { pipe.drawGeometry(0); }).empty());
}

TEST_F(ObjectDraw, WireBodiesGetAWireList)
{
    PlainObject wire(makeWireBody(), nullptr, ArUNKNOWN);
    wire.setFacetListId(static_cast<int>(glGenLists(1)));
    wire.compileWireList();
    std::vector<Line> lines = feedbackLines([&] { wire.drawGeometry(0); });
    ASSERT_FALSE(lines.empty());
    EXPECT_NEAR(lines[0].x0, 0.0, 0.02);
    EXPECT_NEAR(lines[0].x1, 1.0, 0.02);
    EXPECT_FLOAT_EQ(lines[0].r, 1.0f);
    EXPECT_FLOAT_EQ(lines[0].g, 0.0f);
    wire.setHighlighted(1);
    wire.compileWireList();
    lines = feedbackLines([&] { wire.drawGeometry(0); });
    ASSERT_FALSE(lines.empty());
    EXPECT_FLOAT_EQ(lines[0].g, 1.0f);  // yellow when highlighted
    glDeleteLists(static_cast<GLuint>(wire.getFacetListId()), 1);
}

// An object whose own drawing is its faceted list (the full drawing is the object classes').
class DrawnObject : public PlainObject {
public:
    using PlainObject::PlainObject;
    int drawSelf() override
    {
        drawGeometry(0);
        return 1;
    }
};

TEST_F(ObjectDraw, GroupsDrawTheirMembersInTheirPlacement)
{
    GenericGroupObjectL group(nullptr, nullptr, 0, ArCOMPOSITE_GROUP, "G", GbGROUP);
    group.rotateTranslate(Vector(), Vector(0.5, -1, 0));
    auto* member = new DrawnObject(makeCube(), nullptr, ArCONE);
    member->setParentEntity(&group);
    group.getChildren().addTail(member);
    const int id = unitLineList();
    member->setFacetListId(id);
    std::vector<Line> lines = feedbackLines([&] { group.draw(); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].x0, 0.5, 0.02);
    EXPECT_NEAR(lines[0].x1, 1.5, 0.02);
    EXPECT_NEAR(lines[0].y0, -1.0, 0.02);
    // A hidden group draws nothing.
    group.deselect();
    EXPECT_EQ(group.drawSelf(), 0);
    EXPECT_TRUE(feedbackLines([&] { group.draw(); }).empty());
    glDeleteLists(static_cast<GLuint>(id), 1);
    member->setFacetListId(0);
}

}  // namespace
