// Pipes as the pipework code sees them: geometry read from the body, the
// end connectors carried across rebuilds, reshaping, splitting, joining and
// duplicates; objects mated at connectors; flanges made from picks.
#include "modeller/entities/tests/window/PipeRunFixture.h"
#include "modeller/primitives/tests/InformationEntryCheck.h"

#include "modeller/pipework/PipeObject.h"
#include "modeller/primitives/ConeObject.h"
#include "modeller/dialogs/tests/OptionsCommands.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/PyxFunctionality.h"
#include "modeller/solids/ConeBuilders.h"
#include "modeller/solids/CylinderBuilders.h"
#include "modeller/view3d/OglClass.h"

#include "core/KeyValueText.h"
#include "kernel/ApiBracket.h"
#include "kernel/ErrorTables.h"
#include "kernel/Geometry.h"

#include <cmath>
#include <numbers>

namespace {

// Drives pipe objects and the flanges, reducers and matings made from them through their public
// calls, then checks the geometry, connectors and links that result. Solid pipes come from the
// inherited pipe() helper or a PipeObject constructor; the class here adds pipes that have only a
// placement, a key string and two connectors. Tests go through the shared node and its object
// list, and those that loop over cases with listed pipes call freshNode() first, so that one
// case's pipes and links do not reach the next. Connectors are fetched by two numbers, and on
// these pipes (0, 0) begins at the start and (0, 1) at the end.
class PipeObjectTest : public PipeRunTest {
public:
    // A catalogue pipe: an empty body placed from a to b with its run ends.
    PipeObject* cataloguePipe(const char* name, const Vector& a, const Vector& b, const char* keys)
    {
        BODY* made = nullptr;
        // The radius handed over is 0.0, since such a pipe takes its size from the key string and
        // not from a face. The third point only fixes the side direction; it lies one unit up in
        // z, so an axis parallel to z would leave that direction undefined.
        EXPECT_TRUE(api_make_cyl_placeholder(a, b, a + Vector(0, 0, 1), 0.0, made).ok());
        const double L = vectorLength(b - a);
        inBracket([&] {
            ACIS_NEW ATTRIB_KEY_STRING(made, keys, nullptr);
            // Connector positions are in the body's own frame, where the pipe runs along x from 0
            // to L, and the directions point out of the pipe. For a = (1,1,0) and b = (1,4,0) the
            // ends are stored at x = 0 and x = 3, and the body's transform carries them to a and
            // b.
            ACIS_NEW ATTRIB_CONNECT(made, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), SPAvector(0, 0, 1), 0, 0);
            ACIS_NEW ATTRIB_CONNECT(made, SPAposition(L, 0, 0), SPAvector(1, 0, 0), SPAvector(0, 0, 1), 0, 1);
        });
        auto* p = new PipeObject(made, node);
        p->setName(name);
        node->getObjectList().addTail(p);
        return p;
    }
    static Vector startOf(PipeObject* p)
    {
        Vector s;
        return p->getStartPoint(s, nullptr);
    }
    static Vector endOf(PipeObject* p)
    {
        Vector e;
        return p->getEndPoint(e, nullptr);
    }
    static Vector at(Global3DEntity* o, ATTRIB_CONNECT* c)
    {
        Vector p;
        return o->getConnectorPosition(p, c);
    }
};

// Compares component by component. The default of 1e-9 suits the solid pipes; checks on catalogue
// pipes pass 1e-6.
void expectNear(const Vector& a, const Vector& b, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(PipeObjectTest, ConnectorsWithinOneDegreeOfEachOtherOrOpposedAreInLine)
{
    struct Case {
        double degrees;
        bool inLine;
    };
    // The pairs 0.9 / 1.1 and 179.1 / 178.9 sit a tenth of a degree either side of the limit, once
    // for equal and once for opposed directions. 178.9 fails because it is 1.1 degrees away from
    // opposed.
    const Case cases[] = {{0.0, true}, {0.9, true}, {1.1, false}, {179.1, true}, {178.9, false}, {90.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        BODY* b = makeCube();
        const double a = c.degrees * std::numbers::pi / 180.0;
        ATTRIB_CONNECT* first = addConnector(b, SPAposition(0, 0, 0), SPAvector(1, 0, 0), 0, 0);
        ATTRIB_CONNECT* second = addConnector(b, SPAposition(1, 0, 0), SPAvector(std::cos(a), std::sin(a), 0), 0, 1);
        PlainObject o(b, node);
        EXPECT_EQ(o.areConnectorsInLine(first, second), c.inLine);
        // A missing second connector counts as not in line, so callers may pass the result of a
        // failed lookup.
        EXPECT_FALSE(o.areConnectorsInLine(first, nullptr));
    }
}

TEST_F(PipeObjectTest, HollowPipeAnswersItsOuterRadiusWhateverTheFaceOrder)
{
    for (bool innerFirst : {true, false}) {
        SCOPED_TRACE(innerFirst);
        BODY* b = makeCylinder(SPAposition(0, 0, 0), SPAposition(1, 0, 0), 0.1);
        inBracket([&] {
            SHELL* shell = b->lump()->shell();
            // A CONE with sine 0 and cosine 1 is a plain cylinder, and the length of its major
            // axis vector, 0.08, is its radius.
            auto* bore = ACIS_NEW CONE(SPAposition(0, 0, 0), SPAunit_vector(1, 0, 0), SPAvector(0, 0.08, 0), 1.0,
                                       0.0, 1.0);
            // REVERSED turns the face normal towards the axis, as the wall of a bore needs. Radius
            // and sense are what set this face apart from the outer one of radius 0.1.
            FACE* inner = ACIS_NEW FACE(nullptr, nullptr, bore, REVERSED);
            inner->set_shell(shell);
            // The bore face goes once to the head and once to the tail of the shell's face list. A
            // query that simply took the first cylindrical face would answer 0.08 for the outer
            // radius in one of the two passes.
            if (innerFirst) {
                inner->set_next(shell->face());
                shell->set_face(inner);
            } else {
                FACE* last = shell->face();
                while (last->next())
                    last = last->next();
                last->set_next(inner);
            }
        });
        PipeObject hollow(b, node);
        EXPECT_NEAR(hollow.getRadius(), 0.1, 1e-12);
        double bore = 0.0;
        EXPECT_TRUE(hollow.getBoreRadius(bore));
        EXPECT_NEAR(bore, 0.08, 1e-12);
    }
    PipeObject plain(v(0, 0, 0), v(1, 0, 0), 0.1, node);
    double bore = 0.0;
    // With no inner face the bore query returns false, which tells a solid rod from a hollow pipe;
    // the radius still comes from the single round face.
    EXPECT_FALSE(plain.getBoreRadius(bore));
    EXPECT_NEAR(plain.getRadius(), 0.1, 1e-12);
    EXPECT_EQ(plain.getKeyword(), "CYL");
}

TEST_F(PipeObjectTest, BodyShapeFollowsTheFacesAndTheConeAngle)
{
    // A cone of length 1 whose half-angle has the given sine.
    auto cone = [](double sine) {
        // Over a length of 1 the radii differ by the tangent of the half-angle, which is sine /
        // cosine. A sine of 0.02 gives about 0.0200, so the cone runs from a radius of 0.12 to
        // 0.1.
        const double dr = sine / std::sqrt(1.0 - sine * sine);
        return makeCone(SPAposition(0, 0, 0), SPAposition(1, 0, 0), 0.1 + dr, 0.1);
    };
    struct Case {
        const char* what;
        BODY* body;
        int type;
    };
    BODY* empty = nullptr;
    inBracket([&] { empty = ACIS_NEW BODY(nullptr); });
    // The two cones bracket the limit between pipe and cone: a sine of 0.005 still counts as a
    // cylinder, 0.02 does not. A body without round faces and a body without a lump both come out
    // as unknown.
    const Case cases[] = {
        {"cylinder", makeCylinder(SPAposition(0, 0, 0), SPAposition(1, 0, 0), 0.1), ArPIPE},
        {"sine 0.005", cone(0.005), ArPIPE},
        {"sine 0.02", cone(0.02), ArCONE},
        {"cube", makeCube(), ArUNKNOWN},
        {"no lump", empty, ArUNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(classifyBodyShape(c.body), c.type);
        // These bodies are not handed to any object, so each is deleted here once it has been
        // classified.
        inBracket([&] { api_del_entity(c.body); });
    }
    EXPECT_EQ(classifyBodyShape(nullptr), ArUNKNOWN);
}

TEST_F(PipeObjectTest, CataloguePipeAnswersFromItsKeysAndPlacement)
{
    // The expected sizes follow from the keys: the radius is half of the da value, 0.2 / 2 = 0.1,
    // and the insulation is the fr value less that radius, 0.15 - 0.1 = 0.05. Length and ends come
    // from the placement instead.
    PipeObject* p = cataloguePipe("c", v(1, 1, 0), v(1, 4, 0), "da+0.2-fr+0.15");
    EXPECT_NEAR(p->getRadius(), 0.1, 1e-12);
    EXPECT_NEAR(p->getInsulationThickness(), 0.05, 1e-12);
    EXPECT_NEAR(p->getLength(), 3.0, 1e-6);
    expectNear(startOf(p), v(1, 1, 0), 1e-6);
    expectNear(endOf(p), v(1, 4, 0), 1e-6);
    EXPECT_EQ(p->getKeyword(), "");
    Vector foot;
    bool found = false;
    // The axis is the line x = 1, z = 0, running along y from 1 to 4, so the perpendicular from
    // (5, 2, 3) meets it at (1, 2, 0).
    p->getNearestPoint(foot, v(5, 2, 3), found);
    expectNear(foot, v(1, 2, 0), 1e-6);
}

TEST_F(PipeObjectTest, PipeWithoutBodyAnswersEveryQueryWithoutFailing)
{
    // The cast gives the null pointer the type BODY*, so that the constructor taking an existing
    // body is the one chosen.
    PipeObject p(static_cast<BODY*>(nullptr), node);
    Vector s, e, f;
    bool found = false;
    EXPECT_EQ(p.getRadius(), 0.0);
    double bore = 0.0;
    EXPECT_FALSE(p.getBoreRadius(bore));
    expectNear(p.getStartPoint(s, nullptr), Vector());
    expectNear(p.getEndPoint(e, nullptr), Vector());
    p.getNearestPoint(f, v(1, 2, 3), found);
    EXPECT_EQ(p.getFirstEndFace(), nullptr);
    expectNear(p.getStartEdgeNormal(nullptr), Vector());
    EXPECT_EQ(p.addDefaultConnectors(), 0);
    EXPECT_EQ(p.setRadius(0.1, 1), 0);
    // A rebuild needs a body to replace. Without one it returns 0 and creates nothing, even though
    // the two end points would make a proper cylinder.
    EXPECT_EQ(p.rebuildCylinder(v(0, 0, 0), v(1, 0, 0), nullptr), 0);
    EXPECT_EQ(p.getBody(), nullptr);
    EXPECT_EQ(p.updateLength(), 0.0f);
    // A pipe without a body is no duplicate, not even of itself, as there is no radius or axis to
    // compare.
    EXPECT_FALSE(p.isDuplicateOf(&p));
    ATTRIB_CONNECT *newEnd = nullptr, *gap = nullptr;
    EXPECT_EQ(p.splitAt(newEnd, gap, nullptr, 0.1), nullptr);
    EXPECT_EQ(p.trimToPlane(v(1, 0, 0), 0.5, true), nullptr);
    EXPECT_EQ(p.getKeyword(), "CYL");
}

TEST_F(PipeObjectTest, RebuildThatGivesNoBodyKeepsTheOldBodyAndSaysSo)
{
    PipeObject* p = pipe("p", 0, 1);
    BODY* before = p->getBody();
    // Both ends on one point: the builder has no cylinder to make.
    EXPECT_EQ(p->rebuildCylinder(v(0.5, 0, 0), v(0.5, 0, 0), nullptr), 0);
    EXPECT_EQ(p->getBody(), before);
    // The reference lies on the end, so it is the end that should move, to (0, 0, 0) and thus onto
    // the start. The zero length makes the rebuild fail, and this path must tell the user as well
    // as keep the body.
    p->extendToPoint(v(0, 0, 0), v(1, 0, 0));
    EXPECT_EQ(p->getBody(), before);
    EXPECT_TRUE(shows("The pipe could not be rebuilt; it keeps its former shape."));
    expectNear(endOf(p), v(1, 0, 0));
}

TEST_F(PipeObjectTest, ExtendingMovesTheEndNearerTheReference)
{
    struct Case {
        const char* what;
        bool catalogue;
        double reference;
        Vector start, end;
        // The connector that was nearer the new start goes there: (0,1) when the start passed the end.
        int atStart;
    };
    // At a reference of exactly 0.5 the two kinds differ: a solid pipe moves its start, a
    // catalogue pipe its end. A change to the distance comparison has to keep both outcomes of the
    // tie.
    const Case cases[] = {
        {"solid, near the end", false, 0.9, v(0, 0, 0), v(1.5, 0, 0), 0},
        {"solid, halfway: the start moves", false, 0.5, v(1.5, 0, 0), v(1, 0, 0), 1},
        {"catalogue, near the end", true, 0.9, v(0, 0, 0), v(1.5, 0, 0), 0},
        {"catalogue, halfway: the end moves", true, 0.5, v(0, 0, 0), v(1.5, 0, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshNode();
        PipeObject* p = c.catalogue ? cataloguePipe("c", v(0, 0, 0), v(1, 0, 0), "da+0.1") : pipe("p", 0, 1);
        p->extendToPoint(v(1.5, 0, 0), v(c.reference, 0, 0));
        expectNear(startOf(p), c.start, 1e-6);
        expectNear(endOf(p), c.end, 1e-6);
        // In the solid halfway case the start goes from 0 to 1.5, past the end at 1. Connector (0,
        // 1), 0.5 away from the new start, goes to 1.5, and connector (0, 0) takes the new end at
        // 1. So a connector's index does not say which end it is on after such a move.
        expectNear(at(p, p->getConnector(0, c.atStart)), c.start, 1e-6);
        expectNear(at(p, p->getConnector(0, 1 - c.atStart)), c.end, 1e-6);
        // Extending must not turn a catalogue pipe into a solid one, or the other way round.
        EXPECT_EQ(p->isSolid(), !c.catalogue);
    }
}

TEST_F(PipeObjectTest, RebuildKeepsEndLinksUnlessTheAxisSwingsMoreThanThreeMillimetres)
{
    struct Case {
        double sideways;
        bool kept;
    };
    // Only the far end is shifted sideways: 0.002 stays below the limit of 0.003 and 0.01 exceeds
    // it.
    const Case cases[] = {{0.0, true}, {0.002, true}, {0.01, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sideways);
        freshNode();
        PipeObject* p = pipe("p", 0, 1);
        PipeObject* left = pipe("left", -1, 0);
        PipeObject* right = pipe("right", 1, 2);
        join(left->getConnector(0, 1), p->getConnector(0, 0));
        join(p->getConnector(0, 1), right->getConnector(0, 0));
        ASSERT_EQ(p->rebuildCylinder(v(0, 0, 0), v(1, c.sideways, 0), nullptr), 1);
        // The start does not move in any of the cases, yet its link is dropped together with the
        // one at the far end when the axis swings too far, because the neighbour there is no
        // longer in line either.
        EXPECT_EQ(p->getConnector(0, 0)->isConnected(), c.kept);
        EXPECT_EQ(p->getConnector(0, 1)->isConnected(), c.kept);
        // The connector follows the new end whether or not its link survived.
        expectNear(at(p, p->getConnector(0, 1)), v(1, c.sideways, 0));
    }
}

TEST_F(PipeObjectTest, ReversedRebuildKeepsTheNearConnectorAtTheNewStartPointingOut)
{
    PipeObject* p = pipe("p", 0, 1);
    ATTRIB_CONNECT* first = p->getConnector(0, 0);
    // The first connector sits at x = 0, which is 0.2 from the new start and 1.4 from the new end,
    // so it belongs at the start and must still point away from the pipe, along -x.
    ASSERT_EQ(p->rebuildCylinder(v(0.2, 0, 0), v(1.4, 0, 0), nullptr), 1);
    expectNear(at(p, first), v(0.2, 0, 0));
    Vector d;
    p->getConnectorDirection(d, first);
    expectNear(d, v(-1, 0, 0));
}

TEST_F(PipeObjectTest, RadiusChangeWithoutForceSkipsTheSameRadius)
{
    PipeObject* p = pipe("p", 0, 1);
    BODY* before = p->getBody();
    // The second argument forces a rebuild. Without it, asking for the radius the pipe already has
    // returns 0 and leaves the body pointer as it was.
    EXPECT_EQ(p->setRadius(0.05, 0), 0);
    EXPECT_EQ(p->getBody(), before);
    // Forced, the same radius gives a new body, so pointers to the former one must not be kept
    // across the call.
    EXPECT_EQ(p->setRadius(0.05, 1), 1);
    EXPECT_NE(p->getBody(), before);
    EXPECT_EQ(p->setRadius(0.08, 0), 1);
    EXPECT_NEAR(p->getRadius(), 0.08, 1e-12);
}

TEST_F(PipeObjectTest, SplittingCutsAGapAndHandsTheFarJointToTheNewPipe)
{
    struct Case {
        const char* what;
        bool catalogue;
        bool atPoint;
        double point, gap, nearEnd, farStart;
    };
    // The gap is centred on the split point, half to each side. In the middle of a pipe of length
    // 4 a gap of 0.5 gives 2 - 0.25 = 1.75 and 2 + 0.25 = 2.25; at 3 a gap of 0.4 gives 2.8 and
    // 3.2.
    const Case cases[] = {
        {"solid, middle", false, false, 0, 0.5, 1.75, 2.25},
        {"solid, at 3", false, true, 3, 0.4, 2.8, 3.2},
        {"catalogue, middle", true, false, 0, 0.5, 1.75, 2.25},
        {"catalogue, at 3", true, true, 3, 0.4, 2.8, 3.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshNode();
        PipeObject* p = c.catalogue ? cataloguePipe("p", v(0, 0, 0), v(4, 0, 0), "da+0.1") : pipe("p", 0, 4);
        PipeObject* beyond = pipe("beyond", 4, 5);
        join(p->getConnector(0, 1), beyond->getConnector(0, 0));
        ATTRIB_CONNECT *newEnd = nullptr, *gap = nullptr;
        const Vector m = v(c.point, 0, 0);
        // A null point asks for a split in the middle. The two connector pointers are filled by
        // the call: newEnd is the near pipe's end at the gap, gap is the new piece's connector
        // facing it.
        auto* piece = dynamic_cast<PipeObject*>(p->splitAt(newEnd, gap, c.atPoint ? &m : nullptr, c.gap));
        ASSERT_NE(piece, nullptr);
        EXPECT_STREQ(piece->getName(), "p_1");
        expectNear(startOf(p), v(0, 0, 0), 1e-6);
        expectNear(endOf(p), v(c.nearEnd, 0, 0), 1e-6);
        ASSERT_NE(newEnd, nullptr);
        expectNear(at(p, newEnd), v(c.nearEnd, 0, 0), 1e-6);
        // The old end was joined to the neighbour. That link must not stay on the shortened pipe,
        // whose end now lies at the gap.
        EXPECT_FALSE(newEnd->isConnected());
        ASSERT_NE(gap, nullptr);
        expectNear(at(piece, gap), v(c.farStart, 0, 0), 1e-6);
        // Followed from the neighbour's side, the link now leads to a connector owned by the new
        // piece and still placed at x = 4, so the run beyond the split stays connected.
        ATTRIB_CONNECT* joint = beyond->getConnector(0, 0)->getConnectedPartner();
        ASSERT_NE(joint, nullptr);
        EXPECT_EQ(piece->ownerObjectOf(joint), piece);
        expectNear(at(piece, joint), v(4, 0, 0), 1e-6);
        EXPECT_NEAR(piece->updateLength(), 4.0 - c.farStart, 1e-6);
    }
}

TEST_F(PipeObjectTest, GapOfTwiceTheSplitDistanceIsRefusedAndThePipeKept)
{
    struct Case {
        bool atPoint;
        double point, gap;
    };
    // The limit is twice the distance from the split point to the nearer end, and reaching it is
    // already too much. In the middle that is 2 * 2 = 4.0; at 3 the nearer end is 1 away, giving
    // 2.0; at 0.5 the limit is 1.0, so 1.2 is refused.
    const Case cases[] = {{false, 0, 4.0}, {false, 0, 5.0}, {true, 3, 2.0}, {true, 0.5, 1.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        freshNode();
        PipeObject* p = pipe("p", 0, 4);
        BODY* before = p->getBody();
        ATTRIB_CONNECT *newEnd = nullptr, *gap = nullptr;
        const Vector m = v(c.point, 0, 0);
        EXPECT_EQ(p->splitAt(newEnd, gap, c.atPoint ? &m : nullptr, c.gap), nullptr);
        EXPECT_EQ(p->getBody(), before);
        // Still one object in the list: a refused split must not leave a half-made piece behind.
        EXPECT_EQ(node->getObjectList().length(), 1);
        expectNear(endOf(p), v(4, 0, 0));
        // The reason is both kept on the pipe and shown to the user, and the two texts must agree.
        EXPECT_FALSE(p->getSplitRefusal().empty());
        EXPECT_TRUE(shows(p->getSplitRefusal()));
    }
}

TEST_F(PipeObjectTest, JoiningCollinearPipesSpansBothAndDeletesTheSecond)
{
    PipeObject* a = pipe("a", 0, 1);
    PipeObject* b = pipe("b", 1.2, 3);
    // The pipes need not touch; the gap from 1 to 1.2 is absorbed into the joined pipe. On success
    // b is deleted and taken off the node's list, so the pointer must not be used afterwards.
    EXPECT_EQ(a->mergeWith(b), 1);
    expectNear(startOf(a), v(0, 0, 0));
    expectNear(endOf(a), v(3, 0, 0));
    EXPECT_EQ(node->getObjectList().length(), 1);
}

TEST_F(PipeObjectTest, ReducerSpansTheGapBetweenTwoPipesWithTheirRadii)
{
    PipeObject* a = pipe("a", 0, 1);
    // The radius of 0.03 differs from that of a, so the reducer's two end radii show which pipe
    // each was taken from.
    auto* b = new PipeObject(v(1.2, 0, 0), v(3, 0, 0), v(1.2, 0, 1), 0.03, node, "b", nullptr, "2");
    node->getObjectList().addTail(b);
    ConeObject* reducer = a->makeReducerTo(b);
    ASSERT_NE(reducer, nullptr);
    ASSERT_NE(reducer->getBody(), nullptr);
    Vector s, e;
    expectNear(reducer->getStartPoint(s, nullptr), v(1, 0, 0));
    expectNear(reducer->getEndPoint(e, nullptr), v(1.2, 0, 0));
    EXPECT_NEAR(reducer->getStartRadius(), a->getRadius(), 1e-9);
    EXPECT_NEAR(reducer->getEndRadius(), 0.03, 1e-9);
    // Not yet in the model.
    EXPECT_EQ(node->getObjectList().length(), 2);
    // The reducer was not put in the node's list, so whoever asked for it has to add it or delete
    // it.
    delete reducer;
    EXPECT_EQ(a->makeReducerTo(nullptr), nullptr);
}

TEST_F(PipeObjectTest, FittedPipeUnderAParentIsNamedWhenANameIsGiven)
{
    PipeObject* parent = pipe("parent", 0, 1);
    PipeObject named(v(0, 1, 0), v(0, 3, 0), 0.05, node, "p7", parent);
    ASSERT_NE(named.getBody(), nullptr);
    EXPECT_EQ(named.getType(), ArPIPE);
    EXPECT_STREQ(named.getName(), "p7");
    EXPECT_EQ(named.getParentEntity(), parent);
    EXPECT_NEAR(named.getRadius(), 0.05, 1e-9);
    expectNear(startOf(&named), v(0, 1, 0));
    expectNear(endOf(&named), v(0, 3, 0));
    // Name and parent may both be null; the body is made all the same.
    PipeObject unnamed(v(0, 1, 0), v(0, 3, 0), 0.05, node, nullptr, nullptr);
    ASSERT_NE(unnamed.getBody(), nullptr);
    EXPECT_EQ(unnamed.getParentEntity(), nullptr);
}

TEST_F(PipeObjectTest, DuplicatesNeedCloseRadiiDirectionAndLine)
{
    struct Case {
        const char* what;
        double r2, degrees;
        bool reversed, duplicate;
    };
    // The radius ratio limit lies between 0.75 and 0.85, and the angle limit between 2.5 and 3.5
    // degrees. Running the opposite way along the same line does not stop two pipes from being
    // duplicates.
    const Case cases[] = {
        {"ratio 0.85", 0.085, 0, false, true},
        {"ratio 0.75", 0.075, 0, false, false},
        {"2.5 degrees", 0.1, 2.5, false, true},
        {"3.5 degrees", 0.1, 3.5, false, false},
        {"the other way", 0.1, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshNode();
        auto* a = new PipeObject(v(0, 0, 0), v(2, 0, 0), 0.1, node);
        const double t = c.degrees * std::numbers::pi / 180.0;
        const Vector far = v(2 * std::cos(t), 2 * std::sin(t), 0);
        auto* b = c.reversed ? new PipeObject(far, v(0, 0, 0), c.r2, node) : new PipeObject(v(0, 0, 0), far, c.r2, node);
        EXPECT_EQ(b->isDuplicateOf(a), c.duplicate);
        // The query has a side effect: a duplicate that ran the other way is turned round, so that
        // its start and end match those of the pipe it was compared with.
        if (c.reversed) {
            expectNear(startOf(b), v(0, 0, 0));
            expectNear(endOf(b), v(2, 0, 0));
        }
        // Neither pipe was added to the node's list, so both are deleted here.
        delete a;
        delete b;
    }
}

TEST_F(PipeObjectTest, MatingMovesTheOtherObjectOntoTheConnectorAndLinks)
{
    PipeObject* a = pipe("a", 0, 1);
    PipeObject* b = new PipeObject(v(5, 5, 0), v(5, 7, 0), 0.05, node);
    node->getObjectList().addTail(b);
    // A null result means success; otherwise the call returns the text of what went wrong. The
    // third argument is the skip flag that the connector search takes as well.
    EXPECT_EQ(a->mateObject(b, a->getConnector(0, 1), false, nullptr), nullptr);
    ATTRIB_CONNECT* partner = a->getConnector(0, 1)->getConnectedPartner();
    ASSERT_NE(partner, nullptr);
    EXPECT_EQ(b->ownerObjectOf(partner), b);
    expectNear(at(b, partner), v(1, 0, 0), 1e-9);
    Vector d;
    b->getConnectorDirection(d, partner);
    // Connector (0, 1) of a points along +x, so the connector mated to it has to face it along -x.
    // The pipe b ran along y before, so it has been turned as well as moved.
    expectNear(d, v(-1, 0, 0), 1e-9);
}

TEST_F(PipeObjectTest, MatingWithNothingInCommonOrAFailedTransformLinksNothing)
{
    PipeObject* a = pipe("a", 0, 1);
    BODY* cube = makeCube();
    // The cube's only connector has type 3 while those of the pipe have type 0, so the search for
    // a common type finds nothing.
    addConnector(cube, SPAposition(0, 0, 0), SPAvector(0, 0, -1), 3, 0);
    PlainObject other(cube, node);
    EXPECT_EQ(a->findMatingConnector(&other, false), nullptr);
    EXPECT_EQ(a->getCommonTypeConnector(&other, 0), nullptr);
    EXPECT_STREQ(a->mateObject(&other, a->getConnector(0, 1), false, nullptr), "No free connector on this object");

    // The kernel refuses to move the body before the link, or while placing it after the link.
    for (const char* refused : {"api_transform_entity", "api_apply_transf"}) {
        SCOPED_TRACE(refused);
        freshNode();
        PipeObject* c = pipe("c", 0, 1);
        PipeObject* b = pipe("b", 3, 4);
        // Makes the next call of the named kernel function fail with the given error, whose
        // message mateObject then has to return.
        kernel_fail_next(refused, kernel_errors::NULL_ENTITY);
        const char* result = c->mateObject(b, c->getConnector(0, 1), false, nullptr);
        ASSERT_NE(result, nullptr);
        EXPECT_STREQ(result, find_err_mess(kernel_errors::NULL_ENTITY));
        // All three connectors must be free after either failure. When the refusal comes after the
        // link was made, the link has to be undone, or two objects would be joined that do not
        // meet.
        EXPECT_FALSE(c->getConnector(0, 1)->isConnected());
        EXPECT_FALSE(b->getConnector(0, 0)->isConnected());
        EXPECT_FALSE(b->getConnector(0, 1)->isConnected());
        kernel_fail_next(nullptr, 0);
    }
}

TEST_F(PipeObjectTest, SkipOnePassesOverTheFirstFreeConnectorOfTheOtherObject)
{
    PipeObject* a = pipe("a", 0, 1);
    PipeObject* b = pipe("b", 3, 4);
    EXPECT_EQ(a->findMatingConnector(b, false), b->getConnector(0, 0));
    EXPECT_EQ(a->findMatingConnector(b, true), b->getConnector(0, 1));
    // With no connector named for the other object, the link goes to its first free one, here (0,
    // 0).
    EXPECT_TRUE(a->linkConnectors(b, a->getConnector(0, 1), nullptr));
    EXPECT_EQ(a->getConnector(0, 1)->getConnectedPartner(), b->getConnector(0, 0));
}

TEST_F(PipeObjectTest, TrimToAPlaneMovesTheOneFreeEndWhateverThePlane)
{
    struct Case {
        const char* what;
        Vector normal;
        double d;
        double expectedEnd;
    };
    // A plane is given as normal . point = d. On the x axis the second case reads -x = -0.6, so x
    // = 0.6; in the slanted case the factor sqrt(0.5) cancels and leaves x = 0.8.
    const Case cases[] = {
        {"plane across the pipe", v(1, 0, 0), 1.5, 1.5},
        {"plane facing the other way", v(-1, 0, 0), -0.6, 0.6},
        {"slanted plane", v(std::sqrt(0.5), std::sqrt(0.5), 0), 0.8 * std::sqrt(0.5), 0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshNode();
        PipeObject* p = pipe("p", 0, 1);
        PipeObject* left = pipe("left", -1, 0);
        // Joining the start leaves (0, 1) as the only free end, so that is the one to move, both
        // when the pipe grows to 1.5 and when it shrinks to 0.6.
        join(left->getConnector(0, 1), p->getConnector(0, 0));
        EXPECT_EQ(p->trimToPlane(c.normal, c.d, true), p->getConnector(0, 1));
        expectNear(at(p, p->getConnector(0, 1)), v(c.expectedEnd, 0, 0), 1e-9);
        expectNear(at(p, p->getConnector(0, 0)), v(0, 0, 0), 1e-9);
        EXPECT_TRUE(p->getConnector(0, 0)->isConnected());
    }
}

TEST_F(PipeObjectTest, FlangeHalfwayTrimsThePipeStart)
{
    PipeObject* p = pipe("p", 0, 2);
    // The first pick gives the radius by its distance from the axis, 0.2; the other two are
    // dropped onto the axis and give the faces at x = 1.0 and x = 1.1. The constructor also
    // changes the pipe it is given, cutting its start back to the first face.
    FlangeObject flange(p, v(1.05, 0.2, 0), v(1.0, 0.3, 0), v(1.1, -0.2, 0));
    ASSERT_NE(flange.getBody(), nullptr);
    EXPECT_EQ(flange.getType(), ArFLANGE);
    EXPECT_EQ(flange.getKeyword(), "FLAN");
    EXPECT_NEAR(flange.getRadius(), 0.2, 1e-9);
    expectNear(startOf(&flange), v(1.0, 0, 0));
    expectNear(endOf(&flange), v(1.1, 0, 0));
    expectNear(startOf(p), v(1.0, 0, 0));
    expectNear(endOf(p), v(2.0, 0, 0));
    const std::string printout = flange.csvPrintout(false);
    // Searching backwards from position 0 tests for a prefix. The name field is empty because none
    // was set; the diameter is 2 * 0.2 = 0.4 and the thickness 1.1 - 1.0 = 0.1.
    EXPECT_EQ(printout.rfind("Name,130,,Type,130,FLANGE,Diameter,131,0.4,Thickness,131,0.1", 0), 0u) << printout;
    EXPECT_NE(printout.find(",Transform,130,No, ,130,Local Frame"), std::string::npos) << printout;
}

TEST_F(PipeObjectTest, FlangeInformationGivesItsSizesDirectionAndFrame)
{
    PipeObject* p = pipe("p", 0, 2);
    FlangeObject flange(p, v(1.05, 0.2, 0), v(1.0, 0.3, 0), v(1.1, -0.2, 0));
    flange.setName("F1");
    GlobalVariables options(std::string("/nonexistent"));
    OptionsCommands commands(&options);
    // pyxFnc is a global that the information text depends on for its options, so the previous
    // pointer is kept while a local object stands in.
    PyxFunctionality* previous = pyxFnc;
    pyxFnc = &commands;
    options.defaultIOUnits = 0;
    options.ObjectInfoInWorldCoords = 0;
    messages().clear();
    EXPECT_EQ(flange.getInformation(1), 1);
    // Restored before the first ASSERT, because a failing ASSERT leaves the function at once and
    // the global would then point at a destroyed local.
    pyxFnc = previous;
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].second, 1);
    const std::string text = messages()[0].first;
    expectInformationEntry(text, 9, "F1");
    EXPECT_EQ(text.rfind("<b>Name:</b> F1<br><b>Type of fit:</b> FLANGE<br><b>Diameter:</b> ", 0), 0u) << text;
    EXPECT_NE(text.find("<br><b>Thickness:</b> "), std::string::npos) << text;
    EXPECT_NE(text.find("<br><b>Direction:</b> [1.0000, 0.0000, 0.0000]<br><b>Start:</b> ["), std::string::npos)
        << text;
    EXPECT_NE(text.find("<br><b>End:</b> ["), std::string::npos) << text;
    const std::string ending = "<br>Printout in Local Frame.";
    ASSERT_GE(text.size(), ending.size());
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
    // Without the show flag nothing is shown.
    messages().clear();
    EXPECT_EQ(flange.getInformation(0), 1);
    EXPECT_TRUE(messages().empty());
}

TEST_F(PipeObjectTest, FlangeOnAZeroLengthPipeIsEmptyAndLeavesThePipe)
{
    BODY* empty = nullptr;
    inBracket([&] { empty = ACIS_NEW BODY(nullptr); });
    auto* p = new PipeObject(empty, node);
    node->getObjectList().addTail(p);
    BODY* before = p->getBody();
    // A pipe whose body has no lump offers no axis to drop the picks on. The flange must then stay
    // without a body and must not trim or replace the pipe's own.
    FlangeObject flange(p, v(0, 0.2, 0), v(0, 0, 0), v(0.1, 0, 0));
    EXPECT_EQ(flange.getBody(), nullptr);
    EXPECT_EQ(p->getBody(), before);
    EXPECT_FALSE(p->isSolid());
}

TEST_F(PipeObjectTest, FlangeRadiusNeverComesOutNegativeOrUndefined)
{
    // Rim points on the axis: the perpendicular distance is zero, however the rounding falls.
    for (double x : {0.1, 0.3, 0.7, 1.3, 2.9, 3.7, 5.0}) {
        SCOPED_TRACE(x);
        freshNode();
        PipeObject* p = pipe("p", 0, 3);
        // The first pick lies on the axis, so the true radius is 0. Should rounding push a squared
        // distance slightly below zero, its square root would be NaN; the various x values make
        // the rounding fall differently.
        FlangeObject flange(p, v(x, 0, 0), v(1.0, 0, 0), v(1.1, 0, 0));
        EXPECT_FALSE(std::isnan(flange.getRadius()));
        EXPECT_GE(flange.getRadius(), 0.0);
        // The constructor trims the pipe as well, so an undefined value could also end up in the
        // pipe's start.
        EXPECT_FALSE(std::isnan(startOf(p).x));
    }
}

// A pick in the window falls onto the pipe's axis whatever way the axis
// images: vertical, horizontal, or end on.
TEST_F(PipeObjectTest, WindowPickFallsOntoTheAxis)
{
    messages().clear();
    PipeObject lone(v(0, 0, 0), v(0, 0, 1), 0.1, nullptr);
    // Without a host node there is no window to project through, so the answer is the origin and
    // one message is shown.
    expectNear(lone.project2DPtOnAxis(10, 10), v(0, 0, 0));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].first, "Error in PipeObject::project2DPtOnAxis - getHostNode is NULL");
    EXPECT_EQ(messages()[0].second, 0);

    PipeObject* upright = new PipeObject(v(0, 0, -0.5), v(0, 0, 0.5), 0.1, node);
    node->getObjectList().addTail(upright);
    OglClass widget(window);
    // The window holds a plain pointer to this local widget, so it has to be cleared before the
    // function ends.
    window->setOglClass(&widget);
    widget.resize(200, 200);
    // Looking along +y from (0, -10, 0), z up, in perspective.
    window->setPerspective(true);
    window->setEyePosition(0, -10, 0);
    window->setViewpoint(Vector(0, 1, 0), Vector(0, 0, 1));
    widget.setViewDistance(10);

    // Vertical in the window: a pick beside the axis, at its height.
    const Vector beside = window->projectToScreen(v(0.3, 0, 0.25));
    // The pick is made by projecting a point 0.3 beside the axis at height 0.25. The sideways
    // offset must vanish and the height stay, even though the view is in perspective.
    expectNear(upright->project2DPtOnAxis(beside.x, beside.y), v(0, 0, 0.25), 1e-6);
    // Horizontal in the window.
    PipeObject* lying = pipe("lying", -0.5, 0.5);
    // The same check turned by a quarter: the offset is now 0.3 in z, and the x of 0.2 is what
    // must come back.
    const Vector above = window->projectToScreen(v(0.2, 0, 0.3));
    expectNear(lying->project2DPtOnAxis(above.x, above.y), v(0.2, 0, 0), 1e-6);
    // Seen end on, the axis images to one point: still a point of the axis.
    window->setViewpoint(Vector(1, 0, 0), Vector(0, 0, 1));
    window->setEyePosition(-10, 0, 0);
    // The eye looks along x, the pipe's own direction, and (100, 100) is the middle of the 200 by
    // 200 window. No x can be told from such a pick, so it only has to be finite, while y and z
    // must lie on the axis.
    const Vector endOn = lying->project2DPtOnAxis(100, 100);
    EXPECT_TRUE(std::isfinite(endOn.x));
    EXPECT_NEAR(endOn.y, 0.0, 1e-9);
    EXPECT_NEAR(endOn.z, 0.0, 1e-9);
    window->setOglClass(nullptr);
}

}  // namespace

TEST_F(PipeObjectTest, KeyStringValuesReadBackAsTheyWereWrittenAndStaySoOnEverySave)
{
    // Signs and backslashes in a size or a name: the pipe's own key string
    // and the objects' rewrite must both give the value back unchanged, and
    // a rewrite of what was read must not grow it.
    for (const std::string value : {"4", "gate-150", "2+1/2", "ANSI\\B36.10", "a\\+b", "c:\\x-y\\z"}) {
        SCOPED_TRACE(value);
        // The last constructor argument is the value that reads back under the key de.
        auto* p = new PipeObject(v(0, 0, 0), v(1, 0, 0), v(0, 0, 1), 0.05, node, "p", nullptr, value);
        node->getObjectList().addTail(p);
        ASSERT_NE(p->getKeyStringText(), nullptr);
        std::map<std::string, std::string> pairs;
        ASSERT_TRUE(splitKeyValuePairs(p->getKeyStringText(), pairs));
        // Plus and minus signs also separate keys and values, as in da+0.2-fr+0.15, so a value
        // such as 2+1/2 or gate-150 comes back whole only if writer and reader agree on how to
        // protect them.
        EXPECT_EQ(pairs["de"], value);
        std::string read;
        bool prefixed = false;
        ASSERT_TRUE(p->getKeyString("de", read, prefixed));
        EXPECT_EQ(read, value);
        const std::string saved = p->getKeyStringText();
        // Two rewrites in a row, since a backslash added on each save would lengthen the string
        // every time. The text must equal the first one exactly, not just parse to the same value.
        for (int save = 0; save < 2; ++save) {
            p->writeKeyValues();
            EXPECT_EQ(p->getKeyStringText(), saved) << "save " << save;
            ASSERT_TRUE(splitKeyValuePairs(p->getKeyStringText(), pairs));
            EXPECT_EQ(pairs["de"], value);
        }
    }
}
