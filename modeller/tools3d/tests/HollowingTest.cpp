// Hollowing a solid pipe into a tube and blending two pipes into one.
#include "ToolRunFixture.h"

#include "kernel/ApiBracket.h"
#include "modeller/primitives/ExtrudedSection.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/SteelSections.h"
#include "modeller/tools3d/Hollowing.h"

namespace {

class HollowingTest : public ToolRunTest {
public:
    PipeObject* solidPipe(const char* name, double x0, double x1, double radius = 0.05)
    {
        auto* p = new PipeObject(v(x0, 0, 0), v(x1, 0, 0), radius, node, name, nullptr);
        node->getObjectList().addTail(p);
        return p;
    }
    // A beam from y = -offset down to y = -(offset + length).
    ExtrudedSection* beam(const char* name, double length, double offset)
    {
        const char* keys = "h-0.3+w-0.15+wb-0.01+fg-0.02";
        BODY* b = nullptr;
        EXPECT_TRUE(makeSectionBody(ArIBEAM, keys, length, b).ok());
        runSolidApi([&](outcome&) { ACIS_NEW ATTRIB_KEY_STRING(b, keys, nullptr); });
        auto* s = new ExtrudedSection(b, node, ArUNIVERSAL_BEAM);
        s->setName(name);
        node->getObjectList().addTail(s);
        if (offset != 0) s->rotateTranslate(Vector(0, 0, 0), Vector(0, -offset, 0));
        return s;
    }
    int sectionCount() const
    {
        int n = 0;
        for (ThreeDEntity* e : listElements(node->getObjectList()))
            if (dynamic_cast<ExtrudedSection*>(e) != nullptr) ++n;
        return n;
    }
};

TEST_F(HollowingTest, TheWallIsATenthOfTheRadiusButNeverThickerThanTwoHundredths)
{
    EXPECT_NEAR(hollowInnerRadius(0.5), 0.48, 1e-12);
    EXPECT_NEAR(hollowInnerRadius(0.1), 0.09, 1e-12);
    EXPECT_NEAR(hollowInnerRadius(0.2), 0.18, 1e-12);
}

TEST_F(HollowingTest, APickedPipeBecomesATubeWithItsBore)
{
    struct Case {
        double radius, bore;
    } cases[] = {{0.5, 0.48}, {0.1, 0.09}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        freshNode();
        PipeObject* p = solidPipe("p", 0, 2, c.radius);
        script({on("p", v(1, c.radius, 0))});
        ASSERT_EQ(window->hollowPipe(0, "Pipe"), 1);
        double bore = 0;
        ASSERT_TRUE(p->getBoreRadius(bore));
        EXPECT_NEAR(bore, c.bore, 1e-9);
        EXPECT_NEAR(p->getRadius(), c.radius, 1e-9);
        EXPECT_EQ(lastStatus(), "Pipe hollowing: done.");
        EXPECT_NE(statusText().find("Select the Pipe to be hollowed out."), std::string::npos);
    }
}

TEST_F(HollowingTest, AKernelFailureEndsTheHollowingWithoutDone)
{
    PipeObject* p = solidPipe("p", 0, 2, 0.5);
    kernel_fail_next("api_boolean", solidApiFailure);
    script({on("p", v(1, 0.5, 0))});
    EXPECT_EQ(window->hollowPipe(0, "Pipe"), 0);
    kernel_fail_next(nullptr, 0);
    double bore = 0;
    EXPECT_FALSE(p->getBoreRadius(bore));
    EXPECT_EQ(statusText().find("hollowing: done."), std::string::npos);
    EXPECT_EQ(lastStatus(), "Pipe hollowing cancelled.");
}

TEST_F(HollowingTest, CancelAndAStandardPipeLeaveThePipeSolid)
{
    PipeObject* p = solidPipe("p", 0, 2, 0.5);
    PipeObject* standard = solidPipe("standard", 0, 2, 0.5);
    standard->setKeyStringText("da-1.0");
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* text;
    } cases[] = {
        {"Escape", {escape()}, "Pipe hollowing cancelled."},
        {"a standard pipe", {on("standard", v(1, 0.5, 0))}, "Cannot do this operation on a standard pipe"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        script(c.steps);
        EXPECT_EQ(window->hollowPipe(0, "Pipe"), 0);
        EXPECT_EQ(lastStatus(), c.text);
    }
    double bore = 0;
    EXPECT_FALSE(p->getBoreRadius(bore));
}

TEST_F(HollowingTest, BlendJoinsTheSecondPipeIntoTheFirst)
{
    PipeObject* a = solidPipe("a", 0, 1);
    solidPipe("b", 1.2, 2);
    script({on("a", v(0.5, 0, 0)), on("b", v(1.5, 0, 0))});
    ASSERT_EQ(window->blendPipes(), 1);
    const std::vector<PipeObject*> pipes = nodePipes();
    ASSERT_EQ(pipes.size(), 1u);
    EXPECT_EQ(pipes[0], a);
    EXPECT_NEAR(std::min(startOf(a).x, endOf(a).x), 0, 1e-9);
    EXPECT_NEAR(std::max(startOf(a).x, endOf(a).x), 2, 1e-9);
    EXPECT_EQ(lastStatus(), "Warning! The resultant pipe has the diameter of the first pipe chosen.");
}

TEST_F(HollowingTest, BlendRefusalsAreToldInABoxInTheirOrder)
{
    solidPipe("a", 0, 1);
    solidPipe("b", 1.2, 2);
    PipeObject* standard = solidPipe("standard", 3, 4);
    standard->setKeyStringText("da-0.1");
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* box;
    } cases[] = {
        {"standard and not", {on("a", v(0.5, 0, 0)), on("standard", v(3.5, 0, 0))}, "Cannot blend standard and non-standard pipes together"},
        {"the same pipe twice", {on("a", v(0.5, 0, 0)), on("a", v(0.6, 0, 0))}, "You must use different objects!"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages().clear();
        script(c.steps);
        EXPECT_EQ(window->blendPipes(), 0);
        EXPECT_TRUE(boxShown(c.box));
        EXPECT_EQ(nodePipes().size(), 3u);
    }
    script({escape()});
    EXPECT_EQ(window->blendPipes(), 0);
    EXPECT_EQ(lastStatus(), "Object blending cancelled.");
}

TEST_F(HollowingTest, ASecondSectionGoesOnlyWhenTheJoinWasMade)
{
    ExtrudedSection* a = beam("a", 3, 0);
    beam("b", 2, 5);
    script({on("a", v(0, -1, 0)), on("b", v(0, -6, 0))});
    ASSERT_EQ(window->blendPipes(), 1);
    EXPECT_EQ(sectionCount(), 1);
    EXPECT_NEAR(a->getBoxLength(), 7, 1e-6);

    // A first section whose profile cannot be built again joins nothing:
    // the second one stays as it was.
    freshNode();
    ExtrudedSection* bad = beam("bad", 3, 0);
    ExtrudedSection* kept = beam("kept", 2, 5);
    runSolidApi([&](outcome&) { findKeyStringAttrib(bad->getBody())->setText("h-0+w-0"); });
    const double before = kept->getBoxLength();
    script({on("bad", v(0, -1, 0)), on("kept", v(0, -6, 0))});
    EXPECT_EQ(window->blendPipes(), 0);
    EXPECT_EQ(sectionCount(), 2);
    EXPECT_NEAR(kept->getBoxLength(), before, 1e-9);
    Vector start;
    kept->getStartPoint(start, nullptr);
    EXPECT_NEAR(start.y, -5, 1e-6);
}

}  // namespace
