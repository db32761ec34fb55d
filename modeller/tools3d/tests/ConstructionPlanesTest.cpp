// Construction planes of a section and making a pipe end in a plane.
#include "ToolRunFixture.h"

#include "kernel/ApiBracket.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/primitives/ConeObject.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/tools3d/ConstructionPlanes.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

class ConstructionPlanesTest : public ToolRunTest {
public:
    PipeObject* solidPipe(const char* name, double x0, double x1)
    {
        auto* p = new PipeObject(v(x0, 0, 0), v(x1, 0, 0), 0.05, node, name, nullptr);
        node->getObjectList().addTail(p);
        return p;
    }
    // A square sheet of side 2 about centre, spanned by a and b.
    PlaneObject* sheet(const char* name, const Vector& centre, const Vector& a, const Vector& b)
    {
        const Vector corners[4] = {centre + a + b, centre - a + b, centre - a - b, centre + a - b};
        SPAposition at[4];
        for (int i = 0; i < 4; ++i) at[i] = SPAposition(corners[i].x, corners[i].y, corners[i].z);
        auto* plane = new PlaneObject(makePolygonSheet(at, 4), node, ArPLANE);
        plane->setName(name);
        node->getObjectList().addTail(plane);
        return plane;
    }
    // A plane across the x axis at x.
    PlaneObject* across(const char* name, double x) { return sheet(name, v(x, 0, 0), v(0, 1, 0), v(0, 0, 1)); }
    // A solid cone on the x axis from x0 (radius r0) to x1 (radius r1).
    ConeObject* solidCone(const char* name, double x0, double x1, double r0, double r1)
    {
        auto* c = new ConeObject(v(x0, 0, 0), v(x1, 0, 0), r0, r1, node, name, nullptr);
        node->getObjectList().addTail(c);
        return c;
    }
    // The body's extent along x.
    static std::pair<double, double> xExtent(Global3DEntity* p)
    {
        Vector max(-1e9, -1e9, -1e9), min(1e9, 1e9, 1e9);
        p->getBodyBox(max, min);
        return {min.x, max.x};
    }
};

TEST_F(ConstructionPlanesTest, AnEndWithinHalfAThousandthOfThePlaneIsAlreadyExtended)
{
    struct Case {
        double planeX;
        int result;
    } cases[] = {{1.0004, 0}, {0.9996, 0}, {1.2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.planeX);
        freshNode();
        messages().clear();
        Global3DEntity* p = solidPipe("p", 0, 1);
        PlaneObject* plane = across("plane", c.planeX);
        Vector pick = v(0.5, 0.05, 0);
        EXPECT_EQ(window->projectOntoPlane(p, plane, &pick, "pipe") != 0, c.result != 0);
        EXPECT_EQ(boxShown("Pipe is already extended to Plane."), c.result == 0);
    }
    // Without a word the message has none.
    freshNode();
    messages().clear();
    Global3DEntity* p = solidPipe("p", 0, 1);
    PlaneObject* plane = across("plane", 1.0001);
    Vector pick = v(0.5, 0, 0);
    EXPECT_EQ(window->projectOntoPlane(p, plane, &pick, nullptr), 0);
    EXPECT_TRUE(boxShown("Already extended to Plane."));
}

TEST_F(ConstructionPlanesTest, APipeParallelToThePlaneAsksRetryOrCancel)
{
    struct Case {
        int answer, result;
    } cases[] = {{1, -1}, {0, 0}};
    for (const Case& c : cases) {
        freshNode();
        Global3DEntity* p = solidPipe("p", 0, 1);
        PlaneObject* plane = sheet("plane", v(0.5, 1, 0), v(1, 0, 0), v(0, 0, 1));
        buttonAnswers() = {c.answer};
        Vector pick = v(0.5, 0, 0);
        EXPECT_EQ(window->projectOntoPlane(p, plane, &pick, "pipe"), c.result);
        EXPECT_TRUE(buttonAnswers().empty());
        EXPECT_NEAR(endOf(static_cast<PipeObject*>(p)).x, 1, 1e-9);
    }
}

TEST_F(ConstructionPlanesTest, APipeCrossingThePlaneKeepsThePickedSide)
{
    struct Case {
        double pickX, low, high;
    } cases[] = {{0.2, 0, 0.7}, {0.9, 0.7, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pickX);
        freshNode();
        auto* p = solidPipe("p", 0, 1);
        Global3DEntity* object = p;
        PlaneObject* plane = across("plane", 0.7);
        Vector pick = v(c.pickX, 0.05, 0);
        EXPECT_NE(window->projectOntoPlane(object, plane, &pick, "pipe"), 0);
        const auto [low, high] = xExtent(p);
        EXPECT_NEAR(low, c.low, 1e-6);
        EXPECT_NEAR(high, c.high, 1e-6);
        EXPECT_EQ(lastStatus(), "Done.");
    }
}

TEST_F(ConstructionPlanesTest, AConeEndsInThePlaneOnThePickedSideWithItsTaperKept)
{
    // The cone narrows from 0.1 at x = 0 to 0.05 at x = 1: its apex lies at x = 2.
    struct Case {
        const char* name;
        double planeX, pickX, low, high;
    } cases[] = {
        {"crossing, the start's side kept", 0.7, 0.2, 0, 0.7},
        {"crossing, the end's side kept", 0.7, 0.9, 0.7, 1},
        {"short of the plane, the narrow end extended", 1.5, 0.5, 0, 1.5},
        {"short of the plane, the wide end extended", -0.5, 0.5, -0.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshNode();
        messages().clear();
        ConeObject* cone = solidCone("c", 0, 1, 0.1, 0.05);
        Global3DEntity* object = cone;
        PlaneObject* plane = across("plane", c.planeX);
        Vector pick = v(c.pickX, 0.05, 0);
        EXPECT_NE(window->projectOntoPlane(object, plane, &pick, "cone"), 0);
        EXPECT_EQ(lastStatus(), "Done.");
        EXPECT_TRUE(messages().empty());
        // The cone's ends in world coordinates (its body carries a transform).
        const double a = startOf(cone).x, b = endOf(cone).x;
        EXPECT_NEAR(std::min(a, b), c.low, 1e-6);
        EXPECT_NEAR(std::max(a, b), c.high, 1e-6);
        // The surface keeps the cone's own taper: radius 0.1 - 0.05 x at both caps.
        const double r0 = cone->getStartRadius(), r1 = cone->getEndRadius();
        EXPECT_NEAR(std::max(r0, r1), 0.1 - 0.05 * c.low, 1e-6);
        EXPECT_NEAR(std::min(r0, r1), 0.1 - 0.05 * c.high, 1e-6);
        // Only the cone and the plane are left: the working copies went.
        EXPECT_EQ(listElements(node->getObjectList()).size(), 2u);
    }
}

TEST_F(ConstructionPlanesTest, AConeThatNarrowsToItsApexBeforeThePlaneIsNotExtended)
{
    // The apex of the cone lies at x = 2, the plane at x = 2.5.
    ConeObject* cone = solidCone("c", 0, 1, 0.1, 0.05);
    Global3DEntity* object = cone;
    PlaneObject* plane = across("plane", 2.5);
    Vector pick = v(0.5, 0.05, 0);
    EXPECT_EQ(window->projectOntoPlane(object, plane, &pick, "cone"), 0);
    EXPECT_TRUE(boxShown("Cone projection failed."));
    EXPECT_NEAR(startOf(cone).x, 0, 1e-9);
    EXPECT_NEAR(endOf(cone).x, 1, 1e-9);
    EXPECT_NEAR(cone->getEndRadius(), 0.05, 1e-9);
    EXPECT_EQ(listElements(node->getObjectList()).size(), 2u);
}

TEST_F(ConstructionPlanesTest, AConeEndAlreadyInThePlaneIsTold)
{
    ConeObject* cone = solidCone("c", 0, 1, 0.1, 0.05);
    Global3DEntity* object = cone;
    PlaneObject* plane = across("plane", 1.0003);
    Vector pick = v(0.5, 0, 0);
    EXPECT_EQ(window->projectOntoPlane(object, plane, &pick, "cone"), 0);
    EXPECT_TRUE(boxShown("Cone is already extended to Plane."));
    EXPECT_EQ(listElements(node->getObjectList()).size(), 2u);
}

TEST_F(ConstructionPlanesTest, AFailedCutEndsTheProjectionAndThePipeKeepsItsBody)
{
    auto* p = solidPipe("p", 0, 1);
    Global3DEntity* object = p;
    BODY* before = p->getBody();
    PlaneObject* plane = across("plane", 0.7);
    Vector pick = v(0.2, 0, 0);
    kernel_fail_next("api_intersect", solidApiFailure);
    EXPECT_EQ(window->projectOntoPlane(object, plane, &pick, "pipe"), 0);
    kernel_fail_next(nullptr, 0);
    EXPECT_TRUE(boxShown("Pipe projection failed."));
    EXPECT_EQ(p->getBody(), before);
    const auto [low, high] = xExtent(p);
    EXPECT_NEAR(low, 0, 1e-6);
    EXPECT_NEAR(high, 1, 1e-6);
    // The working copies went with the failure: only the pipe and the plane are left.
    EXPECT_EQ(listElements(node->getObjectList()).size(), 2u);
}

TEST_F(ConstructionPlanesTest, TheConstructionPlanePickNamesTheSectionAndChecksTheyIntersect)
{
    Global3DEntity* first = nullptr;
    Global3DEntity* second = nullptr;
    // An unknown kind asks nothing.
    EXPECT_EQ(window->pickConstructionPlanes(&first, &second, ArPIPE), 0);
    EXPECT_EQ(statusText(), "");

    sheet("a", v(0, 0, 0), v(1, 0, 0), v(0, 1, 0));
    sheet("b", v(0, 0, 0), v(1, 0, 0), v(0, 0, 1));
    sheet("c", v(0, 0, 1), v(1, 0, 0), v(0, 1, 0));
    script({escape()});
    EXPECT_EQ(window->pickConstructionPlanes(&first, &second, ArUSER_DEFINED_PROFILE), 0);
    EXPECT_NE(statusText().find("Select the first construction plane for the User-defined Section."),
              std::string::npos);
    EXPECT_EQ(lastStatus(), "No plane selected! User-defined Section registration cancelled.");

    script({on("a", v(0, 0, 0)), on("c", v(0, 0, 1))});
    EXPECT_EQ(window->pickConstructionPlanes(&first, &second, ArUNIVERSAL_BEAM), 0);
    EXPECT_NE(statusText().find("Select the first construction plane for the Beam (web side)."), std::string::npos);
    EXPECT_NE(statusText().find("Select the second construction plane for the Beam (flange side)."),
              std::string::npos);
    EXPECT_TRUE(boxShown("Construction planes do not intersect!\nBeam registration cancelled.\n"
                         "(Tip: select two planes that intersect.)"));

    script({on("a", v(0, 0, 0)), on("b", v(0, 0, 0))});
    ASSERT_EQ(window->pickConstructionPlanes(&first, &second, ArANGLE), 1);
    EXPECT_STREQ(first->getName(), "a");
    EXPECT_STREQ(second->getName(), "b");
}

TEST_F(ConstructionPlanesTest, ParallelPlanesHaveNoProfile)
{
    ProfileRequest request;
    request.first = sheet("a", v(0, 0, 0), v(1, 0, 0), v(0, 1, 0));
    request.second = sheet("b", v(0, 0, 1), v(1, 0, 0), v(0, 1, 0));
    request.sectionKind = ArUNIVERSAL_BEAM;
    EXPECT_EQ(window->prepareProfile(request), nullptr);
    EXPECT_EQ(lastStatus(), "Nearly parallel planes encountered.");

    // Two planes at right angles: the profile spans the second plane along their line.
    request.second = sheet("c", v(0, 0, 1), v(1, 0, 0), v(0, 0, 1));
    request.referenceX = v(1, 0, 0);
    request.referenceZ = v(0, 0, 1);
    EXPECT_EQ(window->prepareProfile(request), node);
    EXPECT_EQ(request.scale, 1.0);
    EXPECT_NEAR(std::fabs(request.depth), 2, 1e-9);
}

TEST_F(ConstructionPlanesTest, AGroupWhoseFirstChildrenAreNotBothPlanesAsksForThem)
{
    auto* group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "Beam", GbGROUP);
    node->getObjectList().addTail(group);
    PlaneObject* a = sheet("a", v(0, 0, 0), v(1, 0, 0), v(0, 1, 0));
    PlaneObject* b = sheet("b", v(0, 0, 0), v(1, 0, 0), v(0, 0, 1));
    node->getObjectList().removeElement(a);
    node->getObjectList().removeElement(b);
    a->setParentEntity(group);
    group->getChildren().addTail(a);
    PipeObject* p = solidPipe("p", 0, 1);
    node->getObjectList().removeElement(p);
    p->setParentEntity(group);
    group->getChildren().addTail(p);

    Global3DEntity* first = nullptr;
    Global3DEntity* second = nullptr;
    script({escape()});
    EXPECT_EQ(window->findConstructionPlanePair(group, &first, &second, ArANGLE), nullptr);
    EXPECT_NE(statusText().find("Select the first construction plane for the L-Beam."), std::string::npos);

    // With both planes as its first two children nothing is asked.
    group->getChildren().removeElement(p);
    b->setParentEntity(group);
    group->getChildren().addTail(b);
    status.clear();
    EXPECT_EQ(window->findConstructionPlanePair(group, &first, &second, ArANGLE), node);
    EXPECT_EQ(first, a);
    EXPECT_EQ(second, b);
    EXPECT_EQ(statusText(), "");
    group->getChildren().addTail(p);
}

TEST_F(ConstructionPlanesTest, APlaneIsTrimmedToItsLineWithAnotherPlane)
{
    PlaneObject* floor = sheet("floor", v(0, 0, 0), v(1, 0, 0), v(0, 1, 0));
    PlaneObject* wall = sheet("wall", v(0.5, 0, 0), v(0, 1, 0), v(0, 0, 1));
    ASSERT_EQ(intersectPlaneWithPlane(floor, wall), 1);
    Vector max(-1e9, -1e9, -1e9), min(1e9, 1e9, 1e9);
    floor->getBodyBox(max, min);
    // One side of the floor now ends on the line x = 0.5.
    EXPECT_TRUE(std::fabs(max.x - 0.5) < 1e-6 || std::fabs(min.x - 0.5) < 1e-6) << min.x << " " << max.x;

    PlaneObject* ceiling = sheet("ceiling", v(0, 0, 2), v(1, 0, 0), v(0, 1, 0));
    EXPECT_EQ(intersectPlaneWithPlane(floor, ceiling), 0);
    EXPECT_TRUE(boxShown("Plane intersection failed"));
}

}  // namespace
