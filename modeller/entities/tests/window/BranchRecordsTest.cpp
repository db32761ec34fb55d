/*
 * Builds small pipe runs out of stand-alone pieces with connectors and checks what the branch
 * export makes of them. A run goes through three stages: a consistency check on the members, a
 * centre line with a score, and the layout of one record per placed member in a list shared by the
 * program. The tests compare those records with coordinates that can be worked out by hand. Since
 * that list outlives a test, the fixture empties it before and after each one. Two further tests
 * check the angle and axis helpers without a window.
 */
#include "EntityFixture.h"

#include "modeller/entities/BranchExport.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/PlantDesignExport.h"

#include "kernel/SPAtransf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A member of a run whose kind tests answer as told.
class RunPiece : public PlainObject {
public:
    RunPiece(BODY* b, RotVkNode* node, BranchItemKind kind) : PlainObject(b, node), kind(kind) {}
    bool isPipe() const override { return kind == BkPIPE; }
    bool isFlange() const override { return kind == BkFLANGE; }
    bool isValve() const override { return kind == BkVALVE; }
    bool isActuator() const override { return kind == BkACTUATOR; }
    bool isTee() const override { return kind == BkTEE; }
    bool isNozzle() const override { return kind == BkNOZZLE; }
    bool isElbow() const override { return kind == BkELBOW; }
    bool isBend() const override { return kind == BkBEND; }
    // Replaces the judgement from the connectors by a fixed code, so a test decides whether a
    // piece counts as in line (0) or as a turn (1), whatever its geometry says.
    int checkEccentricity(ATTRIB_CONNECT*, ATTRIB_CONNECT*) override { return runCode; }
    int runCode = 0;
    // The list arrives as an untyped pointer, so the cast must name the element type the caller
    // used. The result is 1 whether or not the piece added itself; a piece left out shows up as a
    // missing list entry and not as a return code.
    int collectForExport(void* list) override
    {
        if (collects && list)
            static_cast<List<ThreeDEntity>*>(list)->addTail(this);
        return 1;
    }
    BranchItemKind kind;
    // Off by default, so preparing a branch from the group finds no members until a test switches
    // it on.
    bool collects = false;
};

class BranchRecords : public EntityTest {
public:
    void SetUp() override
    {
        application();
        EntityTest::SetUp();
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        // The pieces hang under this group, while the group itself stands in the node's object
        // list. Layout and preparation take the group as their argument.
        group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "Run", GbGROUP);
        node->getObjectList().addTail(group);
        // The list is reached through a free function and not owned by the fixture, so records of
        // an earlier test would otherwise still be in it.
        exportBranchList().clear();
    }
    void TearDown() override
    {
        // The records hold plain pointers to pieces and connectors, so they are dropped before the
        // node and the window go.
        exportBranchList().clear();
        delete node;
        delete window;
        EntityTest::TearDown();
    }
    // A straight piece from x0 to x1 on the x axis (connector 0 at x0
    // facing -x, connector 1 at x1 facing +x); a tee gets its branch
    // connector facing +y at the middle.
    RunPiece* piece(const char* name, BranchItemKind kind, double x0, double x1)
    {
        // The cube merely carries the connector attributes; the expected values below come from
        // the connector positions and not from its shape.
        BODY* b = makeCube();
        addConnector(b, SPAposition(x0, 0, 0), SPAvector(-1, 0, 0), 0, 0);
        if (x1 != x0)
            addConnector(b, SPAposition(x1, 0, 0), SPAvector(1, 0, 0), 0, 1);
        if (kind == BkTEE)
            addConnector(b, SPAposition(0.5 * (x0 + x1), 0.1, 0), SPAvector(0, 1, 0), 0, 2);
        auto* o = new RunPiece(b, node, kind);
        o->setName(name);
        o->setParentEntity(group);
        // The group's children and the members vector grow together and in the same order. The tie
        // test relies on this when it compares records with the children.
        group->getChildren().addTail(o);
        members.push_back(o);
        return o;
    }
    // Connects the attributes themselves. Coinciding positions are not enough to link two pieces,
    // so a test has to call this for each joint it wants.
    static void join(RunPiece* a, int ea, RunPiece* b, int eb)
    {
        api_connect_attribs(a->getConnector(0, ea), b->getConnector(0, eb));
    }
    // pipe 0..1 | flange 1..1.1 | valve 1.1..1.5 | flange 1.5..1.6 | pipe 1.6..3
    void buildRun(bool withActuator)
    {
        pipe1 = piece("pipe1", BkPIPE, 0, 1);
        flange1 = piece("flange1", BkFLANGE, 1, 1.1);
        valve = piece("valve", BkVALVE, 1.1, 1.5);
        // The actuator has no connectors and is joined to nothing, yet it stands between the valve
        // and the second flange in the members. Code that took the previous list entry as the
        // neighbour would go wrong here.
        if (withActuator) {
            BODY* b = makeCube();
            auto* a = new RunPiece(b, node, BkACTUATOR);
            a->setName("actuator");
            a->setParentEntity(group);
            group->getChildren().addTail(a);
            members.push_back(a);
        }
        flange2 = piece("flange2", BkFLANGE, 1.5, 1.6);
        pipe2 = piece("pipe2", BkPIPE, 1.6, 3);
        join(pipe1, 1, flange1, 0);
        join(flange1, 1, valve, 0);
        join(valve, 1, flange2, 0);
        join(flange2, 1, pipe2, 0);
    }
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
    GenericGroupObjectL* group = nullptr;
    // Plain pointers in run order, handed as they are to the consistency, centre line and layout
    // functions.
    std::vector<ThreeDEntity*> members;
    RunPiece *pipe1 = nullptr, *flange1 = nullptr, *valve = nullptr, *flange2 = nullptr, *pipe2 = nullptr;
};

void expectNear(const Vector& a, const Vector& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-9) << what;
    EXPECT_NEAR(a.y, b.y, 1e-9) << what;
    EXPECT_NEAR(a.z, b.z, 1e-9) << what;
}

TEST_F(BranchRecords, AStraightRunIsOneLegAndItsPipesMeetTheFlanges)
{
    buildRun(true);
    ASSERT_TRUE(isBranchConsistent(members));
    std::vector<Vector> polyline;
    // A run without turns scores exactly 1.0, the same value in either direction.
    EXPECT_DOUBLE_EQ(computeBranchCentreLine(members, polyline), 1.0);
    // Five collinear pieces collapse into one leg, so just the two outer ends remain.
    ASSERT_EQ(polyline.size(), 2u);
    expectNear(polyline[0], Vector(0, 0, 0), "first point");
    expectNear(polyline[1], Vector(3, 0, 0), "last point");
    layOutBranchRecords(*group, members, polyline);

    const std::vector<FObject>& list = exportBranchList();
    ASSERT_EQ(list.size(), 5u);  // the actuator has no record
    // Position 0 marks the first record, 1 the last and 2 those between.
    const int positions[5] = {0, 2, 2, 2, 1};
    const int kinds[5] = {BkPIPE, BkFLANGE, BkVALVE, BkFLANGE, BkPIPE};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(list[i].position, positions[i]) << i;
        EXPECT_EQ(list[i].kind, kinds[i]) << i;
        EXPECT_EQ(list[i].isTurn, 0);
    }
    // Not the member before the flange: the valve arrives from flange 1.
    EXPECT_EQ(list[3].arriveConnector, flange2->getConnector(0, 0));
    expectNear(list[0].endPoint, list[1].startPoint, "pipe 1 meets flange 1");
    expectNear(list[4].startPoint, list[3].endPoint, "pipe 2 meets flange 2");
    expectNear(list[1].startPoint, Vector(1, 0, 0), "flange 1 start");
    expectNear(list[3].endPoint, Vector(1.6, 0, 0), "flange 2 end");
    // Pipe 2 runs from 1.6 to 3, so its measure is its length, 1.4. A null object gives 1.0
    // instead of failing.
    EXPECT_NEAR(getBranchObjectMeasure(pipe2), 1.4, 1e-12);
    EXPECT_DOUBLE_EQ(getBranchObjectMeasure(nullptr), 1.0);

    // Each placement carries the member's arrive connector onto its start;
    // a pipe is placed by its connector of index 0, wherever that lies in
    // the pipe's own frame (pipe 2's starts at 1.6).
    for (const FObject& r : list) {
        SPAtransf T;
        ASSERT_TRUE(getBranchObjectTransform(r.entity, T));
        // The two cases differ for a pipe travelled from its connector 1: its arrive connector
        // would then be the wrong one to place it by.
        ATTRIB_CONNECT* placedBy = r.kind == BkPIPE ? r.entity->getConnector(0, 0) : r.arriveConnector;
        ASSERT_NE(placedBy, nullptr);
        // The kernel multiplies a position from the left by the transform, so this is the
        // connector's place after the member has been moved.
        const SPAposition p = placedBy->getPosition() * T;
        expectNear(Vector(p.x(), p.y(), p.z()), r.startPoint, r.entity->getName());
    }
}

TEST_F(BranchRecords, ConsistencyCountsExactlyTwoEnds)
{
    EXPECT_FALSE(isBranchConsistent({}));
    RunPiece* only = piece("only", BkPIPE, 0, 1);
    // A lone pipe is refused although both its connectors are free: nothing links it to another
    // member.
    EXPECT_FALSE(isBranchConsistent(members));
    RunPiece* next = piece("next", BkPIPE, 1, 2);
    join(only, 1, next, 0);
    // Two joined pipes are the shortest run accepted here.
    EXPECT_TRUE(isBranchConsistent(members));
    // A tee whose branch leg is a member: three ends.
    RunPiece* tee = piece("tee", BkTEE, 2, 2.4);
    // The tee's connector 1 stays unjoined. In the test of a tee used as a turn that connector is
    // joined to a piece outside the members, and there the run is accepted.
    join(next, 1, tee, 0);
    // Equal coordinates give a leg with a single connector, so joining it to the tee leaves it
    // with no further end.
    RunPiece* leg = piece("leg", BkPIPE, 2.2, 2.2);
    api_connect_attribs(tee->getConnector(0, 2), leg->getConnector(0, 0));
    EXPECT_FALSE(isBranchConsistent(members));
}

TEST_F(BranchRecords, PreparingAnInconsistentBranchLeavesNoRecords)
{
    buildRun(false);
    // A leftover record is planted first, so the empty list below shows that a failed preparation
    // clears the list and doesn't just return early.
    exportBranchList().push_back(FObject{});
    // The pieces here collect nothing for export: no members, no branch.
    EXPECT_FALSE(prepareExportBranch(*group));
    EXPECT_TRUE(exportBranchList().empty());
    // With no records left, a piece that does stand in the group is still not part of the export
    // branch.
    EXPECT_FALSE(isInExportBranch(pipe1));
}

TEST_F(BranchRecords, PreparingKeepsTheForwardOrderOnATie)
{
    buildRun(false);
    // Preparation gathers its members through collectForExport, so each piece must be told to add
    // itself. The cast holds because buildRun creates nothing but RunPiece objects.
    for (ThreeDEntity* m : members)
        static_cast<RunPiece*>(m)->collects = true;
    ASSERT_TRUE(prepareExportBranch(*group));
    const std::vector<FObject>& list = exportBranchList();
    ASSERT_EQ(list.size(), 5u);
    // Both directions score 1.0: the records are those of the group's order.
    const std::vector<ThreeDEntity*> order = listElements(group->getChildren());
    // Had the tie been settled for the reverse direction, the first record would be pipe 2 instead
    // of pipe 1.
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(static_cast<ThreeDEntity*>(list[i].entity), order[i]) << i;
    EXPECT_EQ(list.front().position, 0);
    EXPECT_EQ(list.back().position, 1);
    EXPECT_TRUE(isInExportBranch(valve));
}

TEST_F(BranchRecords, TheMacroExportUsesTheRecords)
{
    // Installing fills function pointers in the macro export state and the placement function. The
    // calls below go through those pointers, as the macro export would, and not to the branch
    // functions directly.
    installBranchRecordServices();
    buildRun(false);
    MacroExportState& s = macroExportState();
    ASSERT_NE(s.isExportableBranch, nullptr);
    EXPECT_TRUE(s.isExportableBranch(members));
    EXPECT_DOUBLE_EQ(s.measureBranchRoute(members), 1.0);
    // This entry takes no centre line, so the polyline has to be worked out behind the call. The
    // valve's presence in the list shows that records were made.
    s.layOutBranchAsDesigned(*group, members);
    EXPECT_TRUE(isInExportBranch(valve));
    SPAtransf T;
    ASSERT_NE(branchPlacementFunction(), nullptr);
    EXPECT_TRUE(branchPlacementFunction()(valve, T));
    // The pointers live in shared state that outlasts the fixture, so they are reset to keep later
    // tests from running with these services installed.
    s.isExportableBranch = nullptr;
    s.measureBranchRoute = nullptr;
    s.layOutBranchAsDesigned = nullptr;
    branchPlacementFunction() = nullptr;
}

// A pipe along x, an elbow fitted at 47 degrees, a pipe along the elbow's
// leave direction.
TEST_F(BranchRecords, ATurnSnapsToAStandardAngleAndScoresItsCornerShift)
{
    // At 47 degrees the turn misses the standard 45 by 2 degrees, enough to move the corner
    // visibly but not enough to snap to another angle.
    const double a = 47.0 * 3.14159265358979323846 / 180.0;
    const Vector out(std::cos(a), std::sin(a), 0);
    RunPiece* first = piece("first", BkPIPE, 0, 1);
    BODY* b = makeCube();
    addConnector(b, SPAposition(1, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    // The elbow's axes meet at (1.1, 0, 0). Each connector lies 0.1 from there, so the fitted legs
    // are equally long.
    const Vector leave = Vector(1.1, 0, 0) + 0.1 * out;
    addConnector(b, SPAposition(leave.x, leave.y, 0), SPAvector(out.x, out.y, 0), 0, 1);
    auto* elbow = new RunPiece(b, node, BkELBOW);
    elbow->setName("elbow");
    // The piece answers as a turn through its code; its kind alone does not set this.
    elbow->runCode = 1;
    elbow->setParentEntity(group);
    group->getChildren().addTail(elbow);
    members.push_back(elbow);
    BODY* c = makeCube();
    // One unit past the leave point, hence 1.1 from the fitted corner along the leave direction.
    // That 1.1 returns as the factor in the expected score.
    const Vector far = leave + out;
    addConnector(c, SPAposition(leave.x, leave.y, 0), SPAvector(-out.x, -out.y, 0), 0, 0);
    addConnector(c, SPAposition(far.x, far.y, 0), SPAvector(out.x, out.y, 0), 0, 1);
    auto* second = new RunPiece(c, node, BkPIPE);
    second->setName("second");
    second->setParentEntity(group);
    group->getChildren().addTail(second);
    members.push_back(second);
    join(first, 1, elbow, 0);
    join(elbow, 1, second, 0);

    ASSERT_TRUE(isBranchConsistent(members));
    std::vector<Vector> polyline;
    const double score = computeBranchCentreLine(members, polyline);
    ASSERT_EQ(polyline.size(), 3u);
    const Vector H = polyline[1];
    expectNear(polyline[0], Vector(0, 0, 0), "start");
    expectNear(polyline[2], far, "end");
    // The 43 degree elevation snaps to 45: a 45 degree turn at the corner.
    EXPECT_NEAR(angleBetween(H - polyline[0], polyline[2] - H) * 180.0 / 3.14159265358979323846, 45.0, 1e-9);
    EXPECT_NEAR(H.y, 0.0, 1e-12);
    // The score is the distance between the snapped corner and the fitted one at (1.1, 0, 0).
    EXPECT_NEAR(score, vectorLength(H - Vector(1.1, 0, 0)), 1e-12);
    // The far end stays fixed and the corner slides along x until the second leg stands at 45
    // degrees, so its x is the far end's x less the far end's y. That is 1.1 + 1.1 * 0.6820 - 1.1
    // * 0.7314, about 1.0457, a shift of about 0.0543.
    EXPECT_NEAR(score, 1.1 * std::fabs(std::cos(a) - std::sin(a)), 1e-9);

    layOutBranchRecords(*group, members, polyline);
    const std::vector<FObject>& list = exportBranchList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].isTurn, 1);
    expectNear(list[1].cornerPoint, H, "corner");
    expectNear(list[1].inDirection, Vector(1, 0, 0), "in");
    expectNear(list[0].endPoint, list[1].startPoint, "first pipe meets the elbow");
    expectNear(list[2].startPoint, list[1].endPoint, "second pipe meets the elbow");
    // The elbow's legs are equally long about its corner.
    EXPECT_NEAR(vectorLength(list[1].startPoint - H), vectorLength(list[1].endPoint - H), 1e-9);
}

// The elevation is 90 degrees less the turn. Without the bend flag the cases land on 0, 30, 45 or
// 60: 37.4 and 37.6 fall on either side of the midpoint 37.5, and 80 goes to 60, not to 90, which
// would mean no turn at all. With the flag the result is the nearest whole degree, so 33.49 gives
// 33 and 33.6 gives 34.
TEST(BranchGeometry, TurnElevationsSnap)
{
    const struct {
        double degrees;
        bool bend;
        double snapped;
    } cases[] = {{43, false, 45}, {47, false, 45}, {37.4, false, 30}, {37.6, false, 45}, {10, false, 0}, {80, false, 60}, {33.4, true, 33}, {33.49, true, 33}, {33.6, true, 34}};
    const double toRadians = 3.14159265358979323846 / 180.0;
    for (const auto& c : cases)
        EXPECT_NEAR(snapTurnElevation(c.degrees * toRadians, c.bend), c.snapped * toRadians, 1e-12)
            << c.degrees << (c.bend ? " bend" : "");
}

TEST(BranchGeometry, AxesMeetAndPerpendicularsLeanTowardTheirVector)
{
    // The arguments are direction then point, for each line in turn. The order of the lines
    // matters when they are skew, because the result lies on the second one.
    expectNear(intersectAxes(Vector(1, 0, 0), Vector(0, 0, 0), Vector(0, 1, 0), Vector(2, -3, 0)), Vector(2, 0, 0),
               "crossing lines");
    // Skew: on the second line, over the first.
    expectNear(intersectAxes(Vector(1, 0, 0), Vector(0, 0, 0), Vector(0, 1, 0), Vector(2, -3, 5)), Vector(2, 0, 5),
               "skew lines");
    expectNear(intersectAxes(Vector(1, 0, 0), Vector(0, 0, 0), Vector(2, 0, 0), Vector(0, 1, 0)), Vector(),
               "parallel lines");
    // The part of the vector along the axis is dropped and the rest made unit length: (1, 1, 5)
    // loses its z, and (3, -2, 0) loses its x and leaves (0, -1, 0), sign kept.
    expectNear(perpendicularToward(Vector(0, 0, 1), Vector(1, 1, 5)), unitVector(Vector(1, 1, 0)), "toward v");
    expectNear(perpendicularToward(Vector(1, 0, 0), Vector(3, -2, 0)), Vector(0, -1, 0), "negative side");
}

}  // namespace

// Objects without a judgement of their own answer from their connectors:
// 0 in line, 1 a turn, 2 an offset of more than 0.1 mm.
TEST_F(BranchRecords, ObjectsJudgeTheirRunFromTheirConnectors)
{
    const double twoDegrees = 2.0 * 0.017453292519943295, nearlyOne = 0.9 * 0.017453292519943295;
    // The start connector stays at the origin facing -x, so an end is in line when it lies on the
    // x axis and faces +x. Lengths are in metres. The right angle case also lies 100 mm off the
    // axis and still expects 1, so a change of direction outranks an offset.
    struct Case {
        const char* what;
        SPAposition end;
        SPAvector direction;
        int expected;
    } cases[] = {
        {"concentric", SPAposition(0.1, 0, 0), SPAvector(1, 0, 0), 0},
        {"1 mm off over 100 mm", SPAposition(0.1, 0.001, 0), SPAvector(1, 0, 0), 2},
        {"0.05 mm off", SPAposition(0.1, 0.00005, 0), SPAvector(1, 0, 0), 0},
        {"2 degrees apart", SPAposition(0.1, 0, 0), SPAvector(std::cos(twoDegrees), std::sin(twoDegrees), 0), 1},
        {"0.9 degree apart", SPAposition(0.1, 0, 0), SPAvector(std::cos(nearlyOne), std::sin(nearlyOne), 0), 0},
        {"a right angle", SPAposition(0.1, 0.1, 0), SPAvector(0, 1, 0), 1},
    };
    for (const Case& c : cases) {
        BODY* b = makeCube();
        ATTRIB_CONNECT* start = addConnector(b, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 0);
        ATTRIB_CONNECT* end = addConnector(b, c.end, c.direction, 0, 1);
        PlainObject o(b, node);
        EXPECT_EQ(o.checkEccentricity(start, end), c.expected) << c.what;
        // Without a second connector there is nothing to compare, and the answer is in line.
        EXPECT_EQ(o.checkEccentricity(start, nullptr), 0) << c.what;
    }
}

// A run of plain objects whose middle one turns through a right angle: the
// records find the turn without any kind of the object saying so.
TEST_F(BranchRecords, AFittedTurnInARealRunTurns)
{
    // Uses PlainObject rather than RunPiece, so the run code comes from the real connector
    // judgement and no kind test is answered by the test.
    auto add = [&](const char* name, const SPAposition& p0, const SPAvector& d0, const SPAposition& p1,
                   const SPAvector& d1) {
        BODY* b = makeCube();
        addConnector(b, p0, d0, 0, 0);
        addConnector(b, p1, d1, 0, 1);
        auto* o = new PlainObject(b, node);
        o->setName(name);
        o->setParentEntity(group);
        group->getChildren().addTail(o);
        members.push_back(o);
        return o;
    };
    PlainObject* in = add("in", SPAposition(0, 0, 0), SPAvector(-1, 0, 0), SPAposition(1, 0, 0), SPAvector(1, 0, 0));
    PlainObject* turn =
        add("turn", SPAposition(1, 0, 0), SPAvector(-1, 0, 0), SPAposition(1.2, 0.2, 0), SPAvector(0, 1, 0));
    PlainObject* out =
        add("out", SPAposition(1.2, 0.2, 0), SPAvector(0, -1, 0), SPAposition(1.2, 1.2, 0), SPAvector(0, 1, 0));
    api_connect_attribs(in->getConnector(0, 1), turn->getConnector(0, 0));
    api_connect_attribs(turn->getConnector(0, 1), out->getConnector(0, 0));
    ASSERT_TRUE(isBranchConsistent(members));
    // Builds the records from the members alone, before any centre line exists; the run codes can
    // already be read from them.
    EXPECT_TRUE(buildBranchRecords(members));
    const std::vector<FObject>& list = exportBranchList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].runCode, 0);
    EXPECT_EQ(list[1].runCode, 1);
    EXPECT_EQ(list[1].isTurn, 1);
    EXPECT_EQ(list[2].runCode, 0);
    std::vector<Vector> polyline;
    computeBranchCentreLine(members, polyline);
    ASSERT_EQ(polyline.size(), 3u);
    // The axes y = 0 and x = 1.2 meet here. A right angle has elevation 0, which snaps to itself,
    // so the corner does not move.
    expectNear(polyline[1], Vector(1.2, 0, 0), "the corner of the turn");
}

// A tee that turns the run (in at a run end, out at its branch, the other
// run end joined outside the group): each leg as long as its connector lies
// from where the two axes meet, the corner at twice its centre's distance.
TEST_F(BranchRecords, ATeeUsedAsATurnTakesItsOwnLegLengths)
{
    RunPiece* in = piece("in", BkPIPE, 0, 1);
    RunPiece* tee = piece("tee", BkTEE, 1, 2);  // branch (0,2) at (1.5, 0.1) facing +y
    tee->runCode = 1;
    // Twice 0.25 is 0.5, the length of the leg from the tee's connector at x = 1 to the corner at
    // x = 1.5.
    tee->centre = Vector(0.25, 0, 0);
    BODY* b = makeCube();
    addConnector(b, SPAposition(1.5, 0.1, 0), SPAvector(0, -1, 0), 0, 0);
    addConnector(b, SPAposition(1.5, 1.1, 0), SPAvector(0, 1, 0), 0, 1);
    auto* out = new RunPiece(b, node, BkPIPE);
    out->setName("out");
    out->setParentEntity(group);
    group->getChildren().addTail(out);
    members.push_back(out);
    BODY* s = makeCube();
    addConnector(s, SPAposition(2, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    // Goes into the node's object list but neither into the group nor into the members. The tee's
    // far run end is thereby taken, without adding a third end to the run.
    auto* outside = new RunPiece(s, node, BkPIPE);
    outside->setName("outside");
    node->getObjectList().addTail(outside);
    join(in, 1, tee, 0);
    join(tee, 2, out, 0);
    api_connect_attribs(tee->getConnector(0, 1), outside->getConnector(0, 0));

    ASSERT_TRUE(isBranchConsistent(members));
    std::vector<Vector> polyline;
    computeBranchCentreLine(members, polyline);
    ASSERT_EQ(polyline.size(), 3u);
    expectNear(polyline[1], Vector(1.5, 0, 0), "corner of the line");
    layOutBranchRecords(*group, members, polyline);
    const std::vector<FObject>& list = exportBranchList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].kind, BkTEE);
    // The legs are 0.5 and 0.1 long. Laid out like an elbow, with equal legs, the tee would miss
    // one of the two pipes.
    expectNear(list[1].startPoint, Vector(1, 0, 0), "tee start: 0.5 before the corner");
    expectNear(list[1].endPoint, Vector(1.5, 0.1, 0), "tee end: 0.1 past the corner");
    expectNear(list[1].cornerPoint, Vector(1.5, 0, 0), "tee corner");
    expectNear(list[0].endPoint, list[1].startPoint, "the pipe in meets the tee");
    expectNear(list[2].startPoint, list[1].endPoint, "the pipe out meets the tee");
}

// A tee straight in the run is placed by its branch's side, which holds
// even when its run connectors carry no roll of their own.
TEST_F(BranchRecords, AStraightTeeKeepsItsBranchSide)
{
    RunPiece* in = piece("in", BkPIPE, 0, 1);
    BODY* b = makeCube();
    // The run connector's reference lies along its own axis: it says nothing of the roll.
    inBracket([&] { ACIS_NEW ATTRIB_CONNECT(b, SPAposition(1, 0, 0), SPAvector(-1, 0, 0), SPAvector(-1, 0, 0), 0, 0); });
    inBracket([&] { ACIS_NEW ATTRIB_CONNECT(b, SPAposition(2, 0, 0), SPAvector(1, 0, 0), SPAvector(1, 0, 0), 0, 1); });
    addConnector(b, SPAposition(1.5, 0.1, 0), SPAvector(0, 1, 0), 0, 2);
    auto* tee = new RunPiece(b, node, BkTEE);
    tee->setName("tee");
    tee->setParentEntity(group);
    group->getChildren().addTail(tee);
    members.push_back(tee);
    RunPiece* on = piece("on", BkPIPE, 2, 3);
    BODY* s = makeCube();
    addConnector(s, SPAposition(1.5, 0.1, 0), SPAvector(0, -1, 0), 0, 0);
    // Occupies the tee's branch from outside the group, so the run still has two ends and the tee
    // is passed straight through.
    auto* side = new RunPiece(s, node, BkPIPE);
    side->setName("side");
    node->getObjectList().addTail(side);
    join(in, 1, tee, 0);
    join(tee, 1, on, 0);
    api_connect_attribs(tee->getConnector(0, 2), side->getConnector(0, 0));

    ASSERT_TRUE(isBranchConsistent(members));
    std::vector<Vector> polyline;
    computeBranchCentreLine(members, polyline);
    layOutBranchRecords(*group, members, polyline);
    const std::vector<FObject>& list = exportBranchList();
    ASSERT_EQ(list.size(), 3u);
    // The run is already laid along x as designed, so the right placement moves nothing. A roll
    // taken from the degenerate references would show up as other entries in the y and z rows.
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(list[1].rotation[i], identity[i], 1e-9) << "rotation entry " << i;
    expectNear(list[1].origin, Vector(0, 0, 0), "the tee stays where it stands");
}
