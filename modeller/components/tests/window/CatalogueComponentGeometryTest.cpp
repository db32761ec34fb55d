/*
 * Checks how catalogue parts get their geometry: pipe sizes looked up from inches, connector radii
 * worked out from a part's key text, and a tee that is turned and slid to meet a pipe. Key texts
 * are chains such as "oc+104-d1+8-d3+4", where the number after oc selects which other keys are
 * read. The radius and slide tests build their parts with the helpers of PipeRunTest. Lengths are
 * in metres, apart from nominal sizes, which are in inches.
 */
#include "modeller/entities/tests/window/PipeRunFixture.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/solids/ATTRIB_CONNECT.h"

#include "core/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// An outside diameter or dn of 0 stands for a size that is not listed.
struct SizeCase {
    double inches;
    double outside;
    int dn;
};

TEST(NominalPipeSizes, OutsideDiametersAndMetricSizes)
{
    // The two lookups know different sizes: 7 inches has a metric size but no outside diameter,
    // and 0.5 the other way round.
    const SizeCase cases[] = {
        {0.5, 0.0213, 0},
        {1, 0.0334, 25},
        {2, 0.0603, 50},
        {3, 0.0889, 80},
        {4, 0.1143, 100},
        {5, 0.1413, 125},
        {6, 0.1683, 150},
        {7, 0.0, 175},
        {8, 0.2191, 200},
        {10, 0.273, 250},
        {42, 1.0668, 1050},
        {1.5, 0.0483, 25},
        {0.6, 0.0, 0},
    };
    for (const SizeCase& c : cases) {
        EXPECT_EQ(nominalSizeToOutsideDiameter(c.inches), c.outside) << c.inches;
        // The metric lookup takes whole inches, so the cast cuts 1.5 down to 1, which gives 25,
        // and 0.6 down to 0, which gives 0.
        EXPECT_EQ(nominalSizeToDn(static_cast<int>(c.inches)), c.dn) << c.inches;
    }
    // Sizes match within 1e-7 only.
    EXPECT_EQ(nominalSizeToOutsideDiameter(4 + 5e-8), 0.1143);
    EXPECT_EQ(nominalSizeToOutsideDiameter(4 + 2e-7), 0.0);
}

struct TurnCase {
    Vector branch, reference, pipeEnd;
    double angle;
};

TEST(TeeTurn, AnglesAreNumbersWhateverTheRounding)
{
    // A unit vector whose product with its own opposite rounds past -1.
    Vector rounded;
    bool found = false;
    // Whether a product rounds past -1 depends on the digits of the vector, so the loop tries many
    // until one does. Such a product is outside the range of an arc cosine, which would answer
    // NaN.
    for (int i = 1; i < 10000 && !found; ++i) {
        rounded = unitVector(Vector(0.001 * i, 0.3, 0.7));
        found = dotProduct(rounded, -rounded) < -1.0;
    }
    // Without such a vector the cases below would not reach the rounding they are about.
    ASSERT_TRUE(found);
    const double pi = std::numbers::pi;
    const TurnCase cases[] = {
        // The branch already points against the pipe end: no turn.
        {-rounded, Vector(1, 0, 0), rounded, 0.0},
        {Vector(0, 0, -1), Vector(1, 0, 0), Vector(0, 0, 1), 0.0},
        // A quarter turn either way, by the side of the reference.
        {Vector(1, 0, 0), Vector(0, 0, 1), Vector(0, 0, 1), -pi / 2},
        {Vector(0, 1, 0), Vector(0, 0, 1), Vector(1, 0, 0), pi / 2},
        // The branch along the pipe end: half a turn.
        {rounded, Vector(1, 0, 0), rounded, pi},
    };
    for (const TurnCase& c : cases) {
        const double angle = teeTurnAngle(c.branch, c.reference, c.pipeEnd);
        EXPECT_FALSE(std::isnan(angle));
        // Magnitudes are compared, so a half turn may come back as pi or -pi. The tolerance is
        // wide because near 0 and pi a rounding error of 1e-16 in a cosine already shifts the
        // angle by about 1e-8.
        EXPECT_NEAR(std::fabs(angle), std::fabs(c.angle), 1e-7);
    }
}

class ConnectorRadiusTest : public PipeRunTest {};

// `initial` is the radius passed in and `radius` the one expected back. Where `answered` is false
// the two are equal, as a refused call leaves the radius alone.
struct RadiusCase {
    const char* keys;
    int type, subtype, position;
    double initial;
    bool answered;
    double radius;
};

TEST_F(ConnectorRadiusTest, RadiiFollowTheKindsKeys)
{
    // Keys da, db and dd hold diameters that are halved: da 0.28 gives 0.14. Keys sz, d1 and d3
    // hold inches that go through the size lookup first: 8 gives 0.2191 / 2. In some cases the
    // radius passed in is itself halved, as with 0.3 giving 0.15 for code 108. A size without a
    // listed diameter, such as 7, still counts as answered, with radius 0, whereas a missing d3 or
    // the unreadable "one" does not.
    const RadiusCase cases[] = {
        // An olet's size parts run from the branch: "4x1" fits a 1-inch
        // pipe at its first connector and a 4-inch pipe at its second.
        {"oc+110-sz+4x1", 4, 0, 0, 1.0, true, 0.0334 / 2},
        {"oc+110-sz+4x1", 0, 0, 1, 1.0, true, 0.1143 / 2},
        {"oc+110-sz+4x1", 0, 0, 2, 1.0, true, 0.5},
        {"oc+110-sz+4xone", 4, 0, 0, 1.0, false, 1.0},
        {"oc+100-da+0.28-dd+0.0254", 2, 0, 0, 1.0, true, 0.14},
        {"oc+100-da+0.28-dd+0.0254", 0, 0, 1, 1.0, true, 0.0127},
        {"oc+102-da+0.3-db+0.2", 2, 1, 0, 1.0, true, 0.15},
        {"oc+102-da+0.3-db+0.2", 3, 0, 2, 1.0, true, 0.1},
        {"oc+103-da+0.2-db+0.1", 0, 0, 0, 1.0, true, 0.1},
        {"oc+103-da+0.2-db+0.1", 0, 1, 1, 1.0, true, 0.05},
        {"oc+104-d1+8-d3+4", 0, 1, 1, 1.0, true, 0.2191 / 2},
        {"oc+104-d1+8-d3+4", 0, 2, 2, 1.0, true, 0.1143 / 2},
        {"oc+104-d1+8", 0, 2, 2, 1.0, false, 1.0},
        {"oc+101-sz+6 x 4", 0, 0, 0, 1.0, true, 0.1683 / 2},
        {"oc+105-sz+7", 0, 0, 0, 1.0, true, 0.0},
        {"oc+108-sz+4", 2, 0, 0, 0.3, true, 0.15},
    };
    for (const RadiusCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keys << " at " << c.position);
        freshNode();
        StandardComponent* part = component("part", c.keys, 0, 1, 0, 0, 0, 1);
        int code = 0;
        bool prefixed = false;
        // The code handed to getConnectorRadius is read from the key text itself, so a case
        // without a readable oc stops here.
        ASSERT_TRUE(part->getKeyInt("oc", code, prefixed));
        double radius = c.initial;
        EXPECT_EQ(part->getConnectorRadius(c.type, c.subtype, c.position, code, radius), c.answered);
        EXPECT_NEAR(radius, c.radius, 1e-12);
    }
}

TEST_F(ConnectorRadiusTest, ConnectorSizesAreSetFromTheKeys)
{
    StandardComponent* reducer = component("reducer", "oc+103-da+0.2-db+0.1", 0, 1, 0, 0, 0, 1);
    // The radii are stored in the connectors by this call, so it comes before they are read: da
    // 0.2 gives 0.1 at the first and db 0.1 gives 0.05 at the second.
    reducer->updateConnectorSizes();
    EXPECT_NEAR(reducer->getConnector(0, 0)->getRadius(), 0.1, 1e-12);
    EXPECT_NEAR(reducer->getConnector(0, 1)->getRadius(), 0.05, 1e-12);
    // A key it needs missing: no radius.
    StandardComponent* tee = component("tee", "oc+104-d1+8", 0, 1, 0, 0, 0, 1);
    tee->updateConnectorSizes();
    // The first connector has no radius even though d1 is present; d3 is the key that is missing.
    EXPECT_EQ(tee->getConnector(0, 0)->getRadius(), 0.0);
}

}  // namespace

// Holds one tee and one pipe for the slide tests. Both pointers are null until build has run, so a
// test calls it first.
class TeeSlideTest : public PipeRunTest {
public:
    // A tee on the x axis (run -0.1..0.1) whose branch 0.1 off the axis faces `branch` (unit),
    // and a pipe along y from 0.5 to 2 at x 0.3.
    void build(const Vector& branch)
    {
        tee = component("tee", "oc+104-d1+4-d3+4", -0.1, 0.1, 0, 0, 0, 1);
        // The run's ends are connectors 0 and 1, and the branch is added as number 2, the index
        // the tests use to find it.
        addConnector(tee->getBody(), SPAposition(0.1 * branch.x, 0.1 * branch.y, 0.1 * branch.z),
                     SPAvector(branch.x, branch.y, branch.z), 0, 2);
        tee->parseKeyValues();
        branchPipe = new PipeObject(v(0.3, 0.5, 0), v(0.3, 2, 0), v(0.3, 0.5, 1), 0.05, node, "branch", nullptr, "4");
        node->getObjectList().addTail(branchPipe);
    }
    StandardComponent* tee = nullptr;
    PipeObject* branchPipe = nullptr;
};

TEST_F(TeeSlideTest, BranchFacingThePipeOnlySlides)
{
    build(v(0, 1, 0));
    // A null result means success; otherwise slideTee returns the text of an error.
    EXPECT_EQ(tee->slideTee(branchPipe, branchPipe->getConnector(0, 0)), nullptr);
    Vector p, d;
    tee->getConnectorPosition(p, tee->getConnector(0, 2));
    tee->getConnectorDirection(d, tee->getConnector(0, 2));
    // The tee moves along its run from x 0 to the pipe's 0.3, while the branch end stays 0.1 off
    // the axis.
    EXPECT_NEAR(p.x, 0.3, 1e-6);
    EXPECT_NEAR(p.y, 0.1, 1e-6);
    EXPECT_NEAR(d.y, 1.0, 1e-6);
    // The pipe's end is brought to the branch.
    branchPipe->getConnectorPosition(p, branchPipe->getConnector(0, 0));
    EXPECT_NEAR(p.y, 0.1, 1e-6);
    EXPECT_NEAR(p.x, 0.3, 1e-6);
}

TEST_F(TeeSlideTest, PickedEndsThatAreNoPipeEndsAreRefused)
{
    build(v(0, 1, 0));
    // The connector belongs to the tee and not to the pipe passed with it, so it cannot be the end
    // to join.
    EXPECT_STREQ(tee->slideTee(branchPipe, tee->getConnector(0, 0)), "Unexpected pipe end error");
    EXPECT_STREQ(tee->slideTee(nullptr, nullptr), "No free connections available");
    Vector p;
    tee->getConnectorPosition(p, tee->getConnector(0, 2));
    // After both refusals the branch is still at x 0: a refused call must not have moved the tee
    // part of the way.
    EXPECT_NEAR(p.x, 0.0, 1e-9);
}

TEST_F(TeeSlideTest, BranchTurnsAboutTheRunToFaceThePipe)
{
    // The branch faces up; the pipe end faces it from +y.
    build(v(0, 0, 1));
    EXPECT_EQ(tee->slideTee(branchPipe, branchPipe->getConnector(0, 0)), nullptr);
    Vector d;
    tee->getConnectorDirection(d, tee->getConnector(0, 2));
    // The branch has gone from +z to +y, a quarter turn about the run, which lies on x.
    EXPECT_NEAR(d.y, 1.0, 1e-6);
    Vector p;
    tee->getConnectorPosition(p, tee->getConnector(0, 2));
    // The same call also slides the tee to the pipe, so turning does not replace the move along
    // the run.
    EXPECT_NEAR(p.x, 0.3, 1e-6);
}
