// Catalogue components' geometry from their connectors: centres, ends,
// eccentricity, the connectors each kind needs, which ends may move, the
// end pair and the placement frame.
#include "modeller/entities/tests/window/PipeRunFixture.h"

#include "modeller/solids/FitTypes.h"

#include "kernel/Construction.h"

#include <cmath>
#include <sstream>
#include <string>

namespace {

class ComponentGeometry : public PipeRunTest {
public:
    static void setRadius(ATTRIB_CONNECT* c, double r)
    {
        inBracket([&] { c->setRadius(r); });
    }
    static void expectNear(const Vector& a, const Vector& b, double tolerance = 1e-9)
    {
        EXPECT_NEAR(vectorLength(a - b), 0.0, tolerance) << a.x << "," << a.y << "," << a.z;
    }
    // A tee from 0 to 1 on x with its branch (0,2) at (0.5, 0.4, 0) facing +y.
    StandardComponent* tee(const char* keys = "oc-104")
    {
        StandardComponent* t = component("tee", keys, 0, 1, 0, 0, 0, 1);
        addConnector(t->getBody(), SPAposition(0.5, 0.4, 0), SPAvector(0, 1, 0), 0, 2);
        return t;
    }
};

TEST_F(ComponentGeometry, CentreLiesBetweenTheConnectorsOfTheKind)
{
    StandardComponent* flange = component("flange", "oc-100", 1.0, 1.2, 0, 0, 2, 0);
    StandardComponent* valve = component("valve", "oc-102", 2.0, 2.4, 2, 0, 2, 1);
    StandardComponent* other = component("other", "oc-110", 3.0, 3.6, 4, 0, 4, 1);
    Vector c;
    expectNear(flange->getCentre(c, nullptr), v(1.1, 0, 0));
    expectNear(valve->getCentre(c, nullptr), v(2.2, 0, 0));
    expectNear(other->getCentre(c, nullptr), v(3.3, 0, 0));
    const SPAtransf up = translate_transf(SPAvector(0, 0, 2));
    expectNear(valve->getCentre(c, &up), v(2.2, 0, 2));

    // An equal tee is centred on its run; a reducing one between its
    // larger run end and the branch.
    StandardComponent* equal = tee();
    setRadius(equal->getConnector(0, 0), 0.05);
    setRadius(equal->getConnector(0, 1), 0.05);
    expectNear(equal->getCentre(c, nullptr), v(0.5, 0, 0));
    StandardComponent* reducing = tee();
    setRadius(reducing->getConnector(0, 0), 0.05);
    setRadius(reducing->getConnector(0, 1), 0.04);
    expectNear(reducing->getCentre(c, nullptr), v(0.25, 0.2, 0));

    // A changed fit type has no centre, and no kind.
    valve->setType(ArUNKNOWN);
    expectNear(valve->getCentre(c, nullptr), v(0, 0, 0));
    EXPECT_FALSE(valve->isValve());
}

TEST_F(ComponentGeometry, KindPredicatesNeedTheCatalogueFitType)
{
    StandardComponent* bend = component("bend", "oc-111", 0, 1, 0, 0, 0, 1);
    StandardComponent* elbow = component("elbow", "oc-101", 0, 1, 0, 0, 0, 1);
    EXPECT_TRUE(bend->isBend());
    EXPECT_FALSE(bend->isElbow());
    EXPECT_TRUE(elbow->isElbow());
    elbow->setType(ArPIPE);
    EXPECT_FALSE(elbow->isElbow());
}

TEST_F(ComponentGeometry, EccentricityMeasuresTheOffsetBetweenTheAxes)
{
    struct Case {
        const char* keys;
        double offset;
        int expected;
    } cases[] = {
        {"oc-103", 0.001, 2},    // 1 mm off over 100 mm
        {"oc-103", 0.00005, 0},  // 0.05 mm off
        {"oc-103", 0.0, 0},
        {"oc-101", 0.001, 1},  // elbows are not asked
        {"oc-111", 0.0, 1},    // nor bends
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.keys) + " " + std::to_string(k.offset));
        BODY* b = makeCube();
        inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(b, k.keys, nullptr); });
        ATTRIB_CONNECT* a = addConnector(b, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 0);
        ATTRIB_CONNECT* c = addConnector(b, SPAposition(0.1, k.offset, 0), SPAvector(1, 0, 0), 0, 1);
        auto* r = new StandardComponent(b, node);
        r->parseKeyValues();
        node->getObjectList().addTail(r);
        EXPECT_EQ(r->checkEccentricity(a, c), k.expected);
    }
    // Ends that are not in line are not asked either.
    StandardComponent* skew = component("skew", "oc-103", 0, 1, 0, 0, 0, 1);
    ATTRIB_CONNECT* side = addConnector(skew->getBody(), SPAposition(0.5, 0.5, 0), SPAvector(0, 1, 0), 0, 2);
    EXPECT_EQ(skew->checkEccentricity(skew->getConnector(0, 0), side), 1);
}

TEST_F(ComponentGeometry, EachKindReportsTheConnectorsItLacks)
{
    struct Case {
        const char* keys;
        int typeA, idA, typeB, idB;
        int expected;
        bool complete;
        const char* report;
    } cases[] = {
        {"oc-100+ds-BLANK Flange", 2, 0, 5, 0, 1, true, ""},
        {"oc-100+ds-Slip On Flange", 2, 0, 5, 0, 2, true, "Failed to find 0,0 connector\n"},
        {"oc-100", 2, 0, 0, 0, 2, false, ""},  // a flange needs its description
        {"oc-102+ds-Check valve", 2, 0, 2, 1, 2, true, ""},
        {"oc-102+ds-Gate", 2, 0, 2, 1, 3, true, "Failed to find 3,0 connector\n"},
        {"oc-104", 0, 0, 0, 1, 3, true, "Failed to find 0,2 connector\n"},
        {"oc-105", 0, 0, 5, 0, 1, true, ""},
        {"oc-106", 3, 1, 5, 0, 1, true, "Failed to find 3,0 connector\n"},
        {"oc-103", 0, 0, 0, 1, 2, true, ""},
        {"oc-107", 0, 1, 5, 0, 2, true, "Failed to find 0,0 connector\n"},
        {"oc-110", 4, 0, 0, 0, 0, true, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keys);
        StandardComponent* c = component("c", k.keys, 0, 1, k.typeA, k.idA, k.typeB, k.idB);
        std::ostringstream report;
        EXPECT_EQ(c->checkConnectors(k.expected, &report), k.complete);
        EXPECT_EQ(report.str(), k.report);
    }
}

TEST_F(ComponentGeometry, GasketThicknessComesFromItsKey)
{
    EXPECT_DOUBLE_EQ(component("g", "oc-100+gt-0.003", 0, 1, 2, 0, 0, 0)->getGasketThickness(), 0.003);
    EXPECT_DOUBLE_EQ(component("n", "oc-100", 0, 1, 2, 0, 0, 0)->getGasketThickness(), 0.0);
}

TEST_F(ComponentGeometry, EndsAreTheRunConnectors)
{
    StandardComponent* elbow = component("elbow", "oc-101", 1, 2, 0, 0, 0, 1);
    Vector p;
    expectNear(elbow->getStartPoint(p, nullptr), v(1, 0, 0));
    expectNear(elbow->getEndPoint(p, nullptr), v(2, 0, 0));
    const SPAtransf lift = translate_transf(SPAvector(0, 3, 0));
    expectNear(elbow->getEndPoint(p, &lift), v(2, 3, 0));
    // The body transform applies when no transform is given.
    elbow->applyTransform(translate_transf(SPAvector(0, 0, 1)));
    expectNear(elbow->getStartPoint(p, nullptr), v(1, 0, 1));
    // Not yet joined, a tee's own run ends serve; joined, its run pair.
    StandardComponent* t = tee();
    expectNear(t->getStartPoint(p, nullptr), v(0, 0, 0));
    expectNear(t->getEndPoint(p, nullptr), v(1, 0, 0));
    PipeObject* branchPipe = pipe("branch", 5, 6);
    PipeObject* runPipe = pipe("run", -1, 0);
    PipeObject* farPipe = pipe("far", 1, 2);
    join(t->getConnector(0, 0), runPipe->getConnector(0, 1));
    join(t->getConnector(0, 1), farPipe->getConnector(0, 0));
    join(t->getConnector(0, 2), branchPipe->getConnector(0, 0));
    ATTRIB_CONNECT *a = nullptr, *b = nullptr, *branch = nullptr;
    // All three partners share the tee's (lack of a) group: all run.
    EXPECT_FALSE(t->getTeeConnectors(a, b, branch));
    EXPECT_EQ(a, t->getConnector(0, 0));
    EXPECT_EQ(b, t->getConnector(0, 1));
    EXPECT_EQ(branch, nullptr);
}

TEST_F(ComponentGeometry, TeeBranchIsTheEndOutsideItsGroup)
{
    StandardComponent* t = tee();
    ATTRIB_CONNECT *a = nullptr, *b = nullptr, *branch = nullptr;
    // Unjoined: no run, the last free end is the branch.
    EXPECT_TRUE(t->getTeeConnectors(a, b, branch));
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(branch, t->getConnector(0, 2));
    EXPECT_FALSE(component("valve", "oc-102", 0, 1, 2, 0, 2, 1)->getTeeConnectors(a, b, branch));
}

TEST_F(ComponentGeometry, EndPairPrefersTheEndJoinedToAPipe)
{
    buildValveRun(true);
    ATTRIB_CONNECT *first = nullptr, *second = nullptr;
    // The flange's face meets the valve, its weld end the pipe.
    ASSERT_TRUE(flange1->getEndConnectorPair(first, second));
    EXPECT_EQ(first, flange1->getConnector(0, 0));
    EXPECT_EQ(second, flange1->getConnector(2, 0));
    // Without a pipe the last joined end is the first (here the actuator's
    // mounting), which is never the second.
    ASSERT_TRUE(valve->getEndConnectorPair(first, second));
    EXPECT_EQ(first, valve->getConnector(3, 0));
    EXPECT_EQ(second, valve->getConnector(2, 0));
    // Unjoined: no pair.
    StandardComponent* loose = component("loose", "oc-101", 5, 6, 0, 0, 0, 1);
    EXPECT_FALSE(loose->getEndConnectorPair(first, second));
    // Kinds outside the answered codes leave the caller's values.
    StandardComponent* olet = component("olet", "oc-110", 5, 6, 4, 0, 0, 0);
    first = second = loose->getConnector(0, 0);
    EXPECT_FALSE(olet->getEndConnectorPair(first, second));
    EXPECT_EQ(first, loose->getConnector(0, 0));
}

TEST_F(ComponentGeometry, PlacementIsTheFirstEndsFrame)
{
    buildValveRun();
    Vector centre, rotation;
    ASSERT_TRUE(flange2->getPlacement(centre, rotation, 1));
    // The weld end at x = 1.6 faces +x with up +z: no turn.
    expectNear(centre, v(1.6, 0, 0));
    expectNear(rotation, v(0, 0, 0), 1e-9);
    // The valve is placed at its centre, turned by its first end facing +x.
    ASSERT_TRUE(valve->getPlacement(centre, rotation, 1));
    expectNear(centre, v(1.3, 0, 0));
    // A component joined to nothing has no placement.
    EXPECT_FALSE(component("loose", "oc-101", 5, 6, 0, 0, 0, 1)->getPlacement(centre, rotation, 1));
}

TEST_F(ComponentGeometry, MovableEndsFollowTheKind)
{
    struct Result {
        bool first, second, held;
    };
    const auto movable = [](Global3DEntity* o) {
        Result r{false, false, true};
        o->getMovableEnds(r.first, r.second, r.held);
        return r;
    };
    // An elbow held between two catalogue pipes cannot be moved.
    StandardComponent* left = component("left", "oc-107", -1, 0, 0, 1, 0, 0);
    StandardComponent* elbow = component("elbow", "oc-101+an-90", 0, 1, 0, 0, 0, 1);
    StandardComponent* right = component("right", "oc-107", 1, 2, 0, 1, 0, 0);
    Result r = movable(elbow);
    EXPECT_TRUE(r.first && r.second && !r.held);  // free ends: unchanged
    join(elbow->getConnector(0, 0), left->getConnector(0, 1));
    join(elbow->getConnector(0, 1), right->getConnector(0, 0));
    r = movable(elbow);
    EXPECT_FALSE(r.first);
    EXPECT_FALSE(r.second);
    EXPECT_TRUE(r.held);
    // A return bend only keeps its second end.
    StandardComponent* back = component("back", "oc-111+an-180", 3, 4, 0, 0, 0, 1);
    StandardComponent* p = component("p", "oc-107", 2, 3, 0, 1, 0, 0);
    StandardComponent* q = component("q", "oc-107", 4, 5, 0, 1, 0, 0);
    join(back->getConnector(0, 0), p->getConnector(0, 1));
    join(back->getConnector(0, 1), q->getConnector(0, 0));
    r = movable(back);
    EXPECT_TRUE(r.first);
    EXPECT_FALSE(r.second);
    EXPECT_FALSE(r.held);
    // Actuators and olets never move.
    r = movable(component("act", "oc-106", 6, 7, 3, 0, 3, 1));
    EXPECT_FALSE(r.first || r.second || r.held);
    // Other kinds keep the defaults.
    r = movable(component("valve", "oc-102", 8, 9, 2, 0, 2, 1));
    EXPECT_TRUE(r.first && r.second && !r.held);
}

TEST_F(ComponentGeometry, NearestPointIsTheNearestConnector)
{
    StandardComponent* elbow = component("elbow", "oc-101", 1, 2, 0, 0, 0, 1);
    Vector p;
    bool flag = false;
    expectNear(elbow->getNearestPoint(p, v(1.9, 0.3, 0), flag), v(2, 0, 0));
    expectNear(elbow->getNearestPoint(p, v(0.2, 0, 0), flag), v(1, 0, 0));
    EXPECT_FALSE(flag);
}

// Where a turned component stands, its box holds every corner: a unit cube
// turned an eighth about z spans half the diagonal either side.
TEST_F(ComponentGeometry, ATurnedComponentsBoxWhereItStandsHoldsItsCorners)
{
    StandardComponent* valve = component("valve", "oc-102", -0.5, 0.5, 2, 0, 2, 1);
    inBracket([&] { api_transform_entity(valve->getBody(), rotate_transf(M_PI / 4, SPAvector(0, 0, 1))); });
    Vector mx, mn;
    valve->getBoundingBox(mx, mn, 1);
    const double half = std::sqrt(0.5);
    expectNear(mx, v(half, half, 0.5), 1e-9);
    expectNear(mn, v(-half, -half, -0.5), 1e-9);
    // In its own frame the box is the cube's.
    valve->getBoundingBox(mx, mn, 0);
    expectNear(mx, v(0.5, 0.5, 0.5), 1e-9);
}

}  // namespace
