// The patch-pipework command and the tee patches: pipes on an open end,
// reducers in their orientation, bends refused between unlike objects,
// joins of two objects, and the tee angle checks.
#include "modeller/components/Forge.h"
#include "modeller/pipework/ForgeModelBuild.h"
#include "modeller/dialogs/EntityPromptBoxes.h"
#include "modeller/entities/ComponentConnection.h"
#include "modeller/entities/EntityHost.h"
#include "modeller/entities/EntitySync.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/tests/window/PipeRunFixture.h"
#include "modeller/pipework/PipeworkPatching.h"
#include "modeller/pipework/tests/StandardsDialogSpy.h"
#include "modeller/solids/ATTRIB_CONNECT.h"

#include "kernel/ENTITY_LIST.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <numbers>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Patches pipes, reducers, tees and elbows without a catalogue or a user. A patch asks for its
// part through hooks; the free functions below answer them from the current Script and record in
// it what was asked. The fixture installs these functions and puts the program's own back
// afterwards. A test sets the answers, calls a patch, then checks the message, the connectors and
// the object count, so that refused patches are seen to leave nothing behind. The undo tests also
// compare text dumps of the model after each step.
struct Script {
    std::vector<std::string> teeAngles;
    bool choose = true;
    // Above 0 the part counts as having variable dimensions, and patchTee() then prompts for the
    // angle.
    int variableCount = 0;
    // Makes the component that the patch is to mate. Left empty, building fails.
    std::function<StandardComponent*(RotVkNode*)> make;
    int chooserCalls = 0, builds = 0, prompts = 0;
    std::multimap<std::string, std::string> constraints;
    // The diameter offered to the pipe chooser, noted before the chooser's answer replaces it.
    double pipeDiameterAsked = 0.0;
};
// The hooks are free functions with no other way to reach the running test. The pointer is null
// between tests, so the functions must not stay installed after one.
Script* script = nullptr;

std::vector<std::string> angles(const std::string&, int, const std::string&, const std::string&)
{
    return script->teeAngles;
}

bool choose(const std::vector<int>&, const std::pair<double, double>&,
            const std::multimap<std::string, std::string>& constraints, std::string& name, std::string& standard)
{
    // The call and its constraints are recorded before the answer is given, so a cancelled choice
    // counts too. On false, name and standard stay untouched.
    ++script->chooserCalls;
    script->constraints = constraints;
    if (!script->choose)
        return false;
    name = "PART";
    standard = "ANSI B16.9";
    return true;
}

int variables(const std::string&, const std::string&) { return script->variableCount; }

bool build(RotVkNode* node, ThreeDEntity*, StandardComponent*& out, const std::string&, const std::string&)
{
    // Attempts are counted, not successes. The result is true only with a component in out;
    // without a maker, out is null and the build fails.
    ++script->builds;
    out = script->make ? script->make(node) : nullptr;
    return out != nullptr;
}

bool pipeChoice(threeDrawClass_c*, std::string& sizeText, double& diameter)
{
    // diameter works both ways: it comes in as the offer and goes out as the choice. Every pipe
    // chosen here is 0.1 across, whatever was offered.
    script->pipeDiameterAsked = diameter;
    sizeText = "da+0.1-de+4";
    diameter = 0.1;
    return true;
}

int cancelEverything(QDialog&)
{
    // Rejected stands for the user's cancel; the count tells a test whether a prompt came up at
    // all.
    ++script->prompts;
    return QDialog::Rejected;
}

void quietWarning(const std::string&, const std::string&) {}

PipeObject* findPipe(RotVkNode* node, const char* name)
{
    // Names may be null, and comparing a null pointer with a std::string is undefined, hence the
    // first check. The first object of that name decides: if it is not a pipe, the result is null.
    for (ThreeDEntity* e : listElements(node->getObjectList()))
        if (e->getName() != nullptr && e->getName() == std::string(name))
            return dynamic_cast<PipeObject*>(e);
    return nullptr;
}

class PipeworkPatchingTest : public PipeRunTest {
public:
    void SetUp() override
    {
        PipeRunTest::SetUp();
        // Set before any hook is replaced, since each of them reads through this pointer.
        script = &s;
        // The engine installs the program's catalogue hooks when it is first
        // made: make it before the test's own replace them.
        savedWarning = setCatalogueWarningEntry(&quietWarning);
        getForge();
        // Saved after the engine has been made, so that TearDown puts back the hooks it installed
        // and not the state before them.
        savedEntries = pipeworkCatalogue();
        savedValues = catalogueDimensionValues();
        savedPipes = standardPipeChooser();
        pipeworkCatalogue() = {&choose, &variables, &build};
        catalogueDimensionValues() = &angles;
        standardPipeChooser() = &pipeChoice;
        savedAnswerer = setPromptAnswerer(&cancelEverything);
        // The user accepts the orientation offered (a right click).
        savedPick = pickObjectFunction();
        pickObjectFunction() = [](threeDrawClass_c*, int) -> ThreeDEntity* { return nullptr; };
    }
    void TearDown() override
    {
        setCatalogueWarningEntry(savedWarning);
        setPromptAnswerer(savedAnswerer);
        pickObjectFunction() = savedPick;
        standardPipeChooser() = savedPipes;
        catalogueDimensionValues() = savedValues;
        pipeworkCatalogue() = savedEntries;
        // Cleared only once the program's hooks are back, so none of the functions above can be
        // called with a null script.
        script = nullptr;
        // The hook is static and would outlive the test, so it is taken off before the base
        // fixture takes the model down.
        threeDrawClass_c::objectSyncHook() = nullptr;
        PipeRunTest::TearDown();
    }
    PipeObject* pipeBetween(const char* name, const Vector& a, const Vector& b, const char* size = "4")
    {
        // The third point only has to lie off the axis; one unit up in z does for these pipes,
        // which lie level. The radius is 0.05 whatever the size text says, so two pipes can differ
        // in size by text alone.
        auto* p = new PipeObject(a, b, a + v(0, 0, 1), 0.05, node, name, nullptr, size);
        node->getObjectList().addTail(p);
        return p;
    }
    // Counts the node's own list only. Objects that sit in a group's children are not included.
    int objectCount() const { return node->getObjectList().length(); }

    Script s;
    PipeworkCatalogue savedEntries;
    CatalogueDimensionValues savedValues = nullptr;
    StandardPipeChooser savedPipes = nullptr;
    PickObjectFunction savedPick = nullptr;
    PromptAnswerer savedAnswerer = nullptr;
    CatalogueWarningEntry savedWarning = nullptr;
};

// A standard pipe 0.5 long is mated onto the open end; "dd" decides the diameter offered.
TEST_F(PipeworkPatchingTest, PipeIsPatchedOntoAnOpenEnd)
{
    pipe1 = pipe("pipe1", 0, 1);
    const int before = objectCount();
    Global3DEntity* made = nullptr;
    // The two null arguments are the second object and its connector: with both missing, the patch
    // goes onto a single open end.
    auto result = pipe1->patchComponent(nullptr, pipe1->getConnector(0, 1), nullptr, ArPIPE, made, {0, 0}, false);
    // A value in the result is the message of a refusal. Its absence does not prove success, since
    // a cancelled catalogue choice returns none either; that is why made is checked as well.
    ASSERT_FALSE(result.has_value()) << *result;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(objectCount(), before + 1);
    // The offer has passed through a float, and 0.1 as a float is about 0.1000000015. Compared
    // with the plain double the check would fail, so the expected value takes the same way.
    EXPECT_DOUBLE_EQ(s.pipeDiameterAsked, static_cast<float>(2 * 0.05));
    auto* added = dynamic_cast<PipeObject*>(made);
    ASSERT_NE(added, nullptr);
    Vector a, b;
    added->getConnectorPosition(a, added->getConnector(0, 0));
    added->getConnectorPosition(b, added->getConnector(0, 1));
    EXPECT_NEAR(vectorLength(a - b), 0.5, 1e-6);
    EXPECT_TRUE(pipe1->getConnector(0, 1)->isConnected());
    EXPECT_EQ(pipe1->ownerObjectOf(pipe1->getConnector(0, 1)->getConnectedPartner()), made);

    // An object whose "dd" is 0.2 asks for that diameter, whatever its connector's radius.
    pipe2 = pipe("pipe2", 3, 4);
    pipe2->setKeyStringText("de+4-dd+0.2");
    result = pipe2->patchComponent(nullptr, pipe2->getConnector(0, 1), nullptr, ArPIPE, made, {0, 0}, false);
    ASSERT_FALSE(result.has_value()) << *result;
    EXPECT_DOUBLE_EQ(s.pipeDiameterAsked, static_cast<float>(0.2));

    // No open end: no pipe.
    StandardComponent* cap = component("cap", "oc+100", -0.1, 0, 2, 0, 0, 0);
    // The far end already carries the pipe patched above, so with the cap on the start both ends
    // are taken.
    join(pipe1->getConnector(0, 0), cap->getConnector(0, 0));
    EXPECT_EQ(pipe1->patchComponent(nullptr, pipe1->getConnector(0, 0), nullptr, ArPIPE, made, {0, 0}, false)
                  .value_or(""),
              "No free connector on this object");
}

// Onto a catalogue component the new pipe is a catalogue pipe, 0.5 long, of the chosen diameter.
TEST_F(PipeworkPatchingTest, PipeOntoACatalogueComponentIsACataloguePipe)
{
    // The flange is turned round: its end at x = 1.0 is the type 0 one that can take a pipe, and
    // the other lies at 1.1.
    StandardComponent* flange = component("flange", "oc+100", 1.1, 1.0, 2, 0, 0, 0);
    Global3DEntity* made = nullptr;
    const auto result =
        flange->patchComponent(nullptr, flange->getConnector(0, 0), nullptr, ArPIPE, made, {0, 0}, false);
    ASSERT_FALSE(result.has_value()) << *result;
    auto* added = dynamic_cast<PipeObject*>(made);
    ASSERT_NE(added, nullptr);
    EXPECT_STREQ(added->getName(), "pipe");
    EXPECT_TRUE(added->hasCatalogueEntry());
    Vector a, b;
    added->getConnectorPosition(a, added->getConnector(0, 0));
    added->getConnectorPosition(b, added->getConnector(0, 1));
    EXPECT_NEAR(vectorLength(a - b), 0.5, 1e-6);
    EXPECT_EQ(flange->ownerObjectOf(flange->getConnector(0, 0)->getConnectedPartner()), made);
}

// A reducer 0.1 to 0.15 goes onto a size 0.15 end with its end 1, and is refused (and removed) on size 0.2.
TEST_F(PipeworkPatchingTest, ReducerIsMatedInTheOrientationOfItsSizes)
{
    pipe1 = pipe("pipe1", 0, 1);
    // End 0 has size 0.1 and end 1 size 0.15. Asked to fit 0.15, the patch has to turn the reducer
    // so that end 1 meets the pipe.
    s.make = [this](RotVkNode*) { return component("reducer", "oc+103-d1+0.1-d2+0.15", 1.0, 1.2, 0, 0, 0, 1); };
    Global3DEntity* made = nullptr;
    auto result =
        pipe1->patchComponent(nullptr, pipe1->getConnector(0, 1), nullptr, ArREDUCER, made, {0.15, 0}, false);
    ASSERT_FALSE(result.has_value()) << *result;
    ASSERT_NE(made, nullptr);
    ATTRIB_CONNECT* partner = pipe1->getConnector(0, 1)->getConnectedPartner();
    ASSERT_NE(partner, nullptr);
    EXPECT_EQ(connectorSubtypeOf(partner), 1);

    // The first pipe now carries a reducer, so the refusal is tried in a new node, with pipe1 made
    // again there.
    freshNode();
    pipe1 = pipe("pipe1", 0, 1);
    const int before = objectCount();
    // 0.2 matches neither 0.1 nor 0.15, so neither orientation will do. This is found out after
    // the reducer has been built, hence the count check below.
    result = pipe1->patchComponent(nullptr, pipe1->getConnector(0, 1), nullptr, ArREDUCER, made, {0.2, 0}, false);
    EXPECT_EQ(result.value_or(""), "Cannot connect a reducer in that orientation");
    // made still held the reducer of the first patch, so null here shows that a refusal resets it.
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(objectCount(), before);
    EXPECT_FALSE(pipe1->getConnector(0, 1)->isConnected());
}

// Bends between two objects need two objects of one kind and one size.
TEST_F(PipeworkPatchingTest, BendsBetweenUnlikeObjectsAreRefused)
{
    pipe1 = pipe("pipe1", 0, 1);
    StandardComponent* other = component("flange", "oc+100", 2, 2.1, 0, 0, 2, 0);
    Global3DEntity* made = nullptr;
    // Both sizes are 4, so only the difference in kind can be the reason for this refusal.
    EXPECT_EQ(pipe1->patchComponent(other, pipe1->getConnector(0, 1), other->getConnector(0, 0), ArELBOW, made,
                                    {4, 4}, false)
                  .value_or(""),
              "When patching bends between two objects, both must be the same type");
    pipe2 = pipe("pipe2", 2, 3);
    EXPECT_EQ(pipe1->patchComponent(pipe2, pipe1->getConnector(0, 1), pipe2->getConnector(0, 0), ArCATALOGUE_BEND,
                                    made, {0.1, 0.15}, false)
                  .value_or(""),
              "Cannot patch a bend between pipes of different diameters");
    // Both refusals come before the catalogue is asked, so the user is not made to choose a part
    // in vain.
    EXPECT_EQ(s.chooserCalls, 0);
}

// Cancelling the catalogue choice ends the command quietly, nothing built.
TEST_F(PipeworkPatchingTest, CancelledChoiceBuildsNothing)
{
    pipe1 = pipe("pipe1", 0, 1);
    s.choose = false;
    const int before = objectCount();
    Global3DEntity* made = nullptr;
    // Cancelling gives no message, just as success does; only the null made and the unchanged
    // count tell the two apart.
    EXPECT_FALSE(
        pipe1->patchComponent(nullptr, pipe1->getConnector(0, 1), nullptr, 102, made, {4, 0}, false).has_value());
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(objectCount(), before);
    EXPECT_EQ(s.builds, 0);
}

// A component that cannot meet the object is removed again, the reason told.
TEST_F(PipeworkPatchingTest, IncompatibleComponentIsRemoved)
{
    pipe1 = pipe("pipe1", 0, 1);
    // Both ends get type 5, which does not meet a pipe's type 0. Choice and building succeed, and
    // the patch fails only at the mating.
    s.make = [this](RotVkNode*) { return component("lug", "oc+102", 1.0, 1.2, 5, 0, 5, 1); };
    const int before = objectCount();
    Global3DEntity* made = nullptr;
    EXPECT_EQ(pipe1->patchComponent(nullptr, pipe1->getConnector(0, 1), nullptr, 102, made, {4, 0}, false)
                  .value_or(""),
              "Cannot connect these objects - incompatible connectors");
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(objectCount(), before);
}

// Two pipes joined: the first pipe's end moves onto the second's connector and they are linked.
TEST_F(PipeworkPatchingTest, TwoPipesAreJoinedAtTheirConnectors)
{
    pipe1 = pipe("pipe1", 0, 1);
    pipe2 = pipe("pipe2", 1.2, 2);
    // The other object and its connector come first, the object's own connector last. The pipe the
    // call is made on gives way: its end goes from 1 to 1.2 and pipe2 stays.
    ASSERT_TRUE(pipe1->connectToObject(pipe2, pipe2->getConnector(0, 0), pipe1->getConnector(0, 1)));
    EXPECT_NEAR(xOf(pipe1, pipe1->getConnector(0, 1)), 1.2, 1e-6);
    EXPECT_EQ(pipe1->getConnector(0, 1)->getConnectedPartner(), pipe2->getConnector(0, 0));
    EXPECT_FALSE(pipe1->connectToObject(nullptr, nullptr, pipe1->getConnector(0, 1)));
}

// A tee's branch picked in a join makes the join a tee patch, from either side.
TEST_F(PipeworkPatchingTest, JoinAtATeesBranchIsATeePatch)
{
    pipe1 = pipe("pipe1", 0, 1);
    StandardComponent* tee = component("tee", "oc+104-d1+4-d3+4", 3, 3.2, 0, 0, 0, 1);
    // The third connector sits halfway along the tee, 0.1 off its axis and facing sideways.
    // Subtype 2 is what marks it as the branch.
    addConnector(tee->getBody(), SPAposition(3.1, 0.1, 0), SPAvector(0, 1, 0), 0, 2);
    ATTRIB_CONNECT* branch = tee->getConnector(0, 2);
    // Both in one run: the tee patch refuses, and so the join does.
    EXPECT_FALSE(pipe1->connectToObject(tee, branch, pipe1->getConnector(0, 1)));
    EXPECT_TRUE(shows("Components must be in different pipe runs"));
    // The roles are swapped: here the branch is the caller's own connector, and the join still has
    // to end as a refused tee patch.
    EXPECT_FALSE(tee->connectToObject(pipe1, pipe1->getConnector(0, 1), branch));
    EXPECT_FALSE(pipe1->getConnector(0, 1)->isConnected());
}

struct TeeAngleCase {
    const char* what;
    double degrees;
    std::vector<std::string> catalogue;
    // What the choice is narrowed to, as key and value; an empty list means no narrowing.
    std::vector<std::pair<std::string, std::string>> expected;
};

// The catalogue's tee angles narrow the choice for the branch's angle.
TEST_F(PipeworkPatchingTest, TeeAngleConstraintsFollowTheCatalogue)
{
    pipe1 = pipe("pipe1", 0, 1);
    // 88 degrees stands for a branch that is nearly square. With 90 in the catalogue it is taken
    // as 90; with VAR alone the variable tee is asked for; with only 45 the variable ones are
    // excluded. At 30 degrees even VAR adds no constraint.
    const TeeAngleCase cases[] = {
        {"a fixed angle is kept before VAR", 88, {"90", "VAR"}, {{"m_an", "90"}}},
        {"a variable angle alone", 88, {"VAR"}, {{"m_an", "VAR"}}},
        {"no variable angle", 88, {"45"}, {{"not_m_an", "VAR"}}},
        {"a variable angle far from 45 to 90", 30, {"VAR"}, {}},
    };
    for (const TeeAngleCase& c : cases) {
        SCOPED_TRACE(c.what);
        s.teeAngles = c.catalogue;
        const auto got = teeAngleConstraints(pipe1, c.degrees * std::numbers::pi / 180);
        // Copied into plain pairs because the keys in a map are const, and such pairs could not be
        // compared with the expected list as a whole.
        const std::vector<std::pair<std::string, std::string>> seen(got.begin(), got.end());
        EXPECT_EQ(seen, c.expected);
    }
}

struct TeeBetweenCase {
    const char* what;
    Vector branchStart, branchEnd;
    const char* branchSize;
    const char* message;
};

// Tees between pipes: a square branch must cross the run, in-line pipes be of one size, other angles are refused.
TEST_F(PipeworkPatchingTest, TeesBetweenPipesAreCheckedBeforeAnyChoice)
{
    // Over a height of 1.9 the branch start is shifted sideways by 2 x sin 2° = 0.07, which is
    // about 2 degrees off square, hence 88.
    const double tilt = 2.0 * std::numbers::pi / 180;
    // In the first case the branch meets the axis at x = 1.3, past the run's end at 1. Both pipes
    // are in one run there too, yet the message is about crossing, so that check comes first. In
    // the third, 0.0943 over 1.8 is 3 degrees: near enough to be in line, so the sizes are
    // compared.
    const TeeBetweenCase cases[] = {
        {"88 degrees beyond the run's end", v(1.3 + 2 * std::sin(tilt), 2, 0), v(1.3, 0.1, 0), "4",
         "The first pipe must cross the second pipe's centreline"},
        {"88 degrees in one run", v(0.5 + 2 * std::sin(tilt), 2, 0), v(0.5, 0.1, 0), "4",
         "Pipes must be in different pipe runs"},
        {"3 degrees of another size", v(1.2, 0, 0), v(3, 0.0943, 0), "6", "Pipes must be the same diameter"},
        {"30 degrees", v(1.2, 0, 0), v(1.2 + std::cos(0.5235987755982988), std::sin(0.5235987755982988), 0), "4",
         "Cannot patch a tee at this angle."},
    };
    for (const TeeBetweenCase& c : cases) {
        SCOPED_TRACE(c.what);
        freshNode();
        pipe1 = pipe("run", 0, 1);
        PipeObject* branch = pipeBetween("branch", c.branchStart, c.branchEnd, c.branchSize);
        Global3DEntity* made = nullptr;
        const int before = objectCount();
        const auto result =
            pipe1->patchTeeBetweenPipes(branch, pipe1->getConnector(0, 1), branch->getConnector(0, 1), made);
        EXPECT_EQ(result.value_or(""), c.message);
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(objectCount(), before);
    }
    // All four are refused on the pipes alone, before the catalogue is opened.
    EXPECT_EQ(s.chooserCalls, 0);
}

// A square branch from another run: the run pipe is split for the tee and the tee's branch joins the branch pipe.
TEST_F(PipeworkPatchingTest, SquareBranchGetsATeeInTheRunPipe)
{
    // The two groups are what makes the pipes belong to different runs; ungrouped pipes count as
    // one run and would be refused.
    auto* runGroup = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "Run", GbGROUP);
    auto* branchGroup = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "Branch", GbGROUP);
    node->getObjectList().addTail(runGroup);
    node->getObjectList().addTail(branchGroup);
    auto* run = new PipeObject(v(0, 0, 0), v(2, 0, 0), v(0, 0, 1), 0.05, node, "run", runGroup, "4");
    // The constructor sets only the pipe's link to its parent; the group's list of children has to
    // be filled by hand.
    runGroup->getChildren().addTail(run);
    // Drawn downwards, so that end 1 faces the run. It stops at y = 0.3, while the tee's branch
    // reaches 0.1, so the join has a gap to close.
    auto* branch = new PipeObject(v(1, 2, 0), v(1, 0.3, 0), v(1, 2, 1), 0.05, node, "branch", branchGroup, "4");
    branchGroup->getChildren().addTail(branch);
    // The catalogue angle must arrive at the chooser as the constraint m_an = 90, which is checked
    // after the patch.
    s.teeAngles = {"90"};
    s.make = [this](RotVkNode*) {
        StandardComponent* tee = component("tee", "oc+104-d1+4-d3+4", 0, 0.2, 0, 0, 0, 1);
        addConnector(tee->getBody(), SPAposition(0.1, 0.1, 0), SPAvector(0, 1, 0), 0, 2);
        return tee;
    };
    Global3DEntity* made = nullptr;
    const auto result = run->patchTeeBetweenPipes(branch, run->getConnector(0, 1), branch->getConnector(0, 1), made);
    ASSERT_FALSE(result.has_value()) << *result;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(s.constraints.find("m_an")->second, "90");
    EXPECT_EQ(run->ownerObjectOf(run->getConnector(0, 1)->getConnectedPartner()), made);
    ATTRIB_CONNECT* branchEnd = branch->getConnector(0, 1);
    ASSERT_TRUE(branchEnd->isConnected());
    EXPECT_EQ(branch->ownerObjectOf(branchEnd->getConnectedPartner()), made);
    // Subtype 2 shows that the pipe sits on the tee's branch and not on one of its run ends.
    EXPECT_EQ(connectorSubtypeOf(branchEnd->getConnectedPartner()), 2);
}

// An unclassified part with three ends of the picked type is mated by its first;
// the user is offered the others, and declining keeps the first.
TEST_F(PipeworkPatchingTest, UnclassifiedPartOffersItsOtherOrientations)
{
    pipe1 = pipe("pipe1", 0, 1);
    // Filled in when the patch calls the maker. The captured variable has to outlive that call, so
    // it is declared outside it.
    ATTRIB_CONNECT* first = nullptr;
    s.make = [this, &first](RotVkNode*) {
        StandardComponent* part = component("part", "oc+99", 5, 5.4, 0, 0, 0, 1);
        addConnector(part->getBody(), SPAposition(5.2, 0.2, 0), SPAvector(0, 1, 0), 0, 2);
        // Which end counts as the first is decided by the order of the connectors on the body, so
        // it is read from there and not assumed.
        ENTITY_LIST list = listConnections(part->getBody());
        first = dynamic_cast<ATTRIB_CONNECT*>(list[0]);
        return part;
    };
    Global3DEntity* made = nullptr;
    const auto result = pipe1->patchComponent(nullptr, pipe1->getConnector(0, 1), nullptr, ArUNCLASSIFIED, made,
                                              {4, 0}, false);
    ASSERT_FALSE(result.has_value()) << *result;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(pipe1->getConnector(0, 1)->getConnectedPartner(), first);
    EXPECT_TRUE(shows("Is this the correct orientation?"));
}

// Cancelling the tee-angle prompt builds no tee.
TEST_F(PipeworkPatchingTest, CancelledTeeAngleBuildsNoTee)
{
    pipe1 = pipe("pipe1", 0, 1);
    s.variableCount = 1;
    s.make = [this](RotVkNode*) { return component("tee", "oc+104-d1+4-d3+4", 0, 0.2, 0, 0, 0, 1); };
    Global3DEntity* made = nullptr;
    // The pick is at 0.5 on the pipe and the angle is square, yet a part with a variable dimension
    // still brings up the prompt, which the fixture cancels.
    const auto result = pipe1->patchTee(pipe1->getConnector(0, 1), v(0.5, 0, 0), made, {0, 0}, nullptr,
                                        std::numbers::pi / 2, false);
    // Unlike a cancelled catalogue choice, a cancelled angle does return a message.
    EXPECT_EQ(result.value_or(""), "Fitting cancelled.");
    EXPECT_EQ(s.prompts, 1);
    // The angle is asked before the tee is built, so nothing has to be removed.
    EXPECT_EQ(s.builds, 0);
    EXPECT_EQ(made, nullptr);
}

// A tee is not put on a connected pipe end: it is removed again.
TEST_F(PipeworkPatchingTest, TeeOnAConnectedEndIsRefused)
{
    pipe1 = pipe("pipe1", 0, 1);
    StandardComponent* cap = component("cap", "oc+100", 1, 1.1, 0, 0, 2, 0);
    // The cap takes the far end at x = 1, which is the end the tee is then aimed at.
    join(pipe1->getConnector(0, 1), cap->getConnector(0, 0));
    s.make = [this](RotVkNode*) {
        StandardComponent* tee = component("tee", "oc+104-d1+4-d3+4-sz+4", 0, 0.2, 0, 0, 0, 1);
        addConnector(tee->getBody(), SPAposition(0.1, 0.1, 0), SPAvector(0, 1, 0), 0, 2);
        return tee;
    };
    const int before = objectCount();
    Global3DEntity* made = nullptr;
    // 0.95 is only 0.05 from the end, less than the tee's length of 0.2, so the tee would go on
    // the end instead of splitting the pipe.
    const auto result = pipe1->patchTee(pipe1->getConnector(0, 1), v(0.95, 0, 0), made, {0, 0}, nullptr,
                                        std::numbers::pi / 2, false);
    EXPECT_EQ(result.value_or(""), "Cannot patch a tee on a connected end of a pipe");
    EXPECT_EQ(made, nullptr);
    // The tee was built before the refusal; an equal count shows that it has been removed again.
    EXPECT_EQ(objectCount(), before);
}

struct DialogCase {
    const char* what;
    std::function<Global3DEntity::PatchResult(Global3DEntity*& made)> patch;
    // The end types the dialog is expected to keep to; an empty set means no restriction.
    ConnectionTypeSet endTypes;
    const char* name;
    const char* label;
};

// The standards dialog keeps to the end type of the connector the
// component goes on, and names the object and its description should no
// table be compatible; an unclassified part is offered whatever the ends.
TEST_F(PipeworkPatchingTest, TheDialogKeepsToTheEndTypeOfThePickedConnector)
{
    // Declared ahead of the cases because their functions capture it by reference. Each round
    // assigns it anew.
    PipeObject* branch = nullptr;
    // Connectors are looked up at the moment of the call. A pointer taken here would belong to a
    // pipe that does not exist yet, and each freshNode() replaces pipe1.
    const auto start = [this] { return pipe1->getConnector(0, 0); };
    const auto end = [this] { return pipe1->getConnector(0, 1); };
    const DialogCase cases[] = {
        {"a valve on the open end",
         [&](Global3DEntity*& made) { return pipe1->patchComponent(nullptr, end(), nullptr, 102, made, {4, 0}, false); },
         {{0, 1, 3}},
         "pipe1",
         "Water"},
        {"a valve on the start",
         [&](Global3DEntity*& made) {
             return pipe1->patchComponent(nullptr, start(), nullptr, 102, made, {4, 0}, false);
         },
         {{0, 0, 2}},
         "pipe1",
         "Water"},
        {"a tee on the open end",
         [&](Global3DEntity*& made) {
             return pipe1->patchTee(end(), v(0.95, 0, 0), made, {0, 0}, nullptr, std::numbers::pi / 2, false);
         },
         {{0, 1, 3}},
         "pipe1",
         "Water"},
        {"a tee between pipes in line",
         [&](Global3DEntity*& made) {
             return pipe1->patchTeeBetweenPipes(branch, end(), branch->getConnector(0, 0), made);
         },
         {{0, 1, 3}},
         "pipe1",
         "Water"},
        {"an unclassified part",
         [&](Global3DEntity*& made) {
             return pipe1->patchComponent(nullptr, end(), nullptr, ArUNCLASSIFIED, made, {4, 0}, false);
         },
         {},
         "",
         ""},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.what);
        freshNode();
        pipe1 = pipe("pipe1", 0, 1);
        // The ct text holds one triple per connector: 0,0,2 for the start and 0,1,3 for the end.
        // Its first two numbers match getConnector(0, 0) and getConnector(0, 1), which is how the
        // cases know what to expect for each end.
        pipe1->setKeyStringText("ct+0,0,2,0,1,3-ds+Water-de+4");
        branch = pipeBetween("branch", v(1.2, 0, 0), v(3, 0, 0));
        // The branch has neither ct nor ds, so the end types and label that the dialog gets can
        // only come from pipe1.
        branch->setKeyStringText("de+4");
        const int before = objectCount();
        // The user cancels the dialog once it has shown what it keeps to.
        StandardsDialogSpy seen;
        Global3DEntity* made = nullptr;
        const auto result = c.patch(made);
        EXPECT_FALSE(result.has_value()) << *result;
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(objectCount(), before);
        // Exactly one dialog for each patch, whichever way the patch was started.
        EXPECT_EQ(seen.handed, 1);
        EXPECT_EQ(seen.endTypes, c.endTypes);
        EXPECT_EQ(seen.name, c.name);
        EXPECT_EQ(seen.label, c.label);
    }
}

struct TeeGroupCase {
    const char* what;
    // Where pipe1 ends; the branch pipe starts 0.2 beyond it, which is just the length of the tee.
    double pipeEnd;
    std::function<Global3DEntity::PatchResult(PipeObject* run, PipeObject* branch, Global3DEntity*& made)> patch;
};

// Whichever way a tee goes in, the user is told what it is chosen for and
// the tee ends up in the active pipework group.
TEST_F(PipeworkPatchingTest, TeesAreChosenForTheObjectAndBuiltInTheActiveGroup)
{
    // The three ways in: a pick 0.05 from the end puts the tee on the end, a pick at 1 on a pipe
    // of length 2 splits it, and a second pipe in line has the tee fill the gap.
    const TeeGroupCase cases[] = {
        {"a tee on the open end", 1,
         [](PipeObject* run, PipeObject*, Global3DEntity*& made) {
             return run->patchTee(run->getConnector(0, 1), v(0.95, 0, 0), made, {0, 0}, nullptr,
                                  std::numbers::pi / 2, false);
         }},
        {"a tee into the pipe", 2,
         [](PipeObject* run, PipeObject*, Global3DEntity*& made) {
             return run->patchTee(run->getConnector(0, 1), v(1, 0, 0), made, {0, 0}, nullptr, std::numbers::pi / 2,
                                  false);
         }},
        {"a tee between pipes in line", 1,
         [](PipeObject* run, PipeObject* branch, Global3DEntity*& made) {
             return run->patchTeeBetweenPipes(branch, run->getConnector(0, 1), branch->getConnector(0, 0), made);
         }},
    };
    for (const TeeGroupCase& c : cases) {
        SCOPED_TRACE(c.what);
        freshNode();
        auto* group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "Run", GbGROUP);
        node->getObjectList().addTail(group);
        // The pipes stay outside this group. Only the active group tells the patch where the tee
        // belongs.
        window->setActiveGroup(GcPIPEWORK, group);
        s.make = [this](RotVkNode*) {
            StandardComponent* tee = component("tee", "oc+104-d1+4-d3+4", 0, 0.2, 0, 0, 0, 1);
            addConnector(tee->getBody(), SPAposition(0.1, 0.1, 0), SPAvector(0, 1, 0), 0, 2);
            return tee;
        };
        pipe1 = pipe("pipe1", 0, c.pipeEnd);
        PipeObject* branch = pipeBetween("branch", v(c.pipeEnd + 0.2, 0, 0), v(c.pipeEnd + 2, 0, 0));
        pipe1->setKeyStringText("de+4");
        branch->setKeyStringText("de+4");
        Global3DEntity* made = nullptr;
        testing::internal::CaptureStdout();
        const auto result = c.patch(pipe1, branch, made);
        // The capture is closed before any check, so that a failing assertion cannot leave the
        // output of later tests swallowed.
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(result.has_value()) << *result;
        EXPECT_NE(said.find("Selecting component from pipe1\n"), std::string::npos) << said;
        ASSERT_NE(made, nullptr);
        // Parent link, list of children and node list have to agree: the tee is in the group and
        // no longer at the top level of the node.
        EXPECT_EQ(made->getParentEntity(), group);
        EXPECT_NE(group->getChildren().findNode(made), nullptr);
        EXPECT_EQ(node->getObjectList().findNode(made), nullptr);
        // The window keeps its setting beyond this round, while the group goes with the node at
        // the next freshNode().
        window->setActiveGroup(GcPIPEWORK, nullptr);
    }
}

// An equal tee picked a tee length or more from the free end splits the pipe;
// nearer the end it goes onto the end by its branch.
TEST_F(PipeworkPatchingTest, EqualTeeSplitsThePipeOrGoesOnItsEnd)
{
    auto makeTee = [this](RotVkNode*) {
        StandardComponent* tee = component("tee", "oc+104-d1+4-d3+4", 0, 0.2, 0, 0, 0, 1);
        addConnector(tee->getBody(), SPAposition(0.1, 0.1, 0), SPAvector(0, 1, 0), 0, 2);
        return tee;
    };
    s.make = makeTee;
    pipe1 = pipe("pipe1", 0, 2);
    const int before = objectCount();
    Global3DEntity* made = nullptr;
    auto result = pipe1->patchTee(pipe1->getConnector(0, 1), v(1, 0, 0), made, {0, 0}, nullptr,
                                  std::numbers::pi / 2, false);
    ASSERT_FALSE(result.has_value()) << *result;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(objectCount(), before + 2);  // the tee and the far piece of the pipe
    ATTRIB_CONNECT* cut = pipe1->getConnector(0, 1);
    ASSERT_TRUE(cut->isConnected());
    EXPECT_EQ(pipe1->ownerObjectOf(cut->getConnectedPartner()), made);
    // The tee is 0.2 long and centred on the pick at 1, so pipe1 is cut back by half of that to
    // 0.9.
    EXPECT_NEAR(xOf(pipe1, cut), 0.9, 1e-6);
    PipeObject* piece = nullptr;
    // The count above allows one new pipe only, so the pipe that is not pipe1 must be the far
    // piece.
    for (ThreeDEntity* e : listElements(node->getObjectList()))
        if (e != pipe1 && e->getType() == ArPIPE)
            piece = dynamic_cast<PipeObject*>(e);
    ASSERT_NE(piece, nullptr);
    bool joined = false;
    // Either end of the piece may be the one on the tee; which of them it is remains open.
    for (ATTRIB_CONNECT* c : piece->connectorList())
        if (c->isConnected() && piece->ownerObjectOf(c->getConnectedPartner()) == made)
            joined = true;
    EXPECT_TRUE(joined);

    freshNode();
    s.make = makeTee;
    pipe1 = pipe("pipe1", 0, 1);
    // 0.05 from the end is less than the 0.2 the tee needs, so the pipe is not split.
    result = pipe1->patchTee(pipe1->getConnector(0, 1), v(0.95, 0, 0), made, {0, 0}, nullptr, std::numbers::pi / 2,
                             false);
    ASSERT_FALSE(result.has_value()) << *result;
    ATTRIB_CONNECT* partner = pipe1->getConnector(0, 1)->getConnectedPartner();
    ASSERT_NE(partner, nullptr);
    // Subtype 2 is the branch, so the tee's two run ends are left free.
    EXPECT_EQ(connectorSubtypeOf(partner), 2);
}

// Two elbows whose outer axes cross at right angles get a short pipe on the
// common perpendicular of the axes; no pipe chosen, no join.
TEST_F(PipeworkPatchingTest, ElbowsWithCrossingAxesAreJoinedByAPatchedPipe)
{
    StandardComponent* a = makeCustomBend(node, std::numbers::pi / 2, 0.05, 0.2, "4", "ELL", "ANSI B16.9", 101);
    StandardComponent* b = makeCustomBend(node, std::numbers::pi / 2, 0.05, 0.2, "4", "ELL", "ANSI B16.9", 101);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    node->getObjectList().addTail(a);
    node->getObjectList().addTail(b);
    inBracket([&] {
        // ACIS applies the left factor first: the elbow is turned about the origin and then
        // shifted. The other order would swing it away from its place.
        b->transformBody(rotate_transf(-std::numbers::pi / 2, SPAvector(0, 0, 1)) *
                             translate_transf(SPAvector(5, 3, 1)),
                         false);
    });
    const int before = objectCount();
    // The other elbow's connector is given first, this one's last.
    ASSERT_TRUE(a->joinElbowToElbow(b, b->getConnectorBySubtype(1), a->getConnectorBySubtype(1)));
    // One object more: the pipe. The elbows are moved or turned but not replaced.
    EXPECT_EQ(objectCount(), before + 1);
    EXPECT_NE(findPipe(node, "patched pipe"), nullptr);
    EXPECT_DOUBLE_EQ(s.pipeDiameterAsked, 2 * a->getConnectorBySubtype(1)->getRadius());

    // With no chooser no pipe can be picked, so the join has to return false and add nothing.
    // TearDown puts the program's chooser back.
    standardPipeChooser() = nullptr;
    EXPECT_FALSE(a->joinElbowToElbow(b, b->getConnectorBySubtype(1), a->getConnectorBySubtype(1)));
    EXPECT_EQ(objectCount(), before + 1);
}

// An eccentric reducer between offset pipes turns by the angle between its
// own offset and the offset of the two pipe axes; nothing turns without two pipes.
TEST_F(PipeworkPatchingTest, ReducerTurnFollowsTheOffsetOfThePipes)
{
    pipe1 = pipe("pipe1", 0, 1);
    pipe2 = pipeBetween("pipe2", v(1.2, 0.02, 0), v(3, 0.02, 0));
    StandardComponent* reducer = component("reducer", "oc+103-d1+4-d2+3", 1.0, 1.2, 0, 0, 0, 1);
    // The reducer's far end is moved 0.01 along z, while pipe2 lies 0.02 off along y. From z to y
    // is a quarter turn, hence pi/2. Only the directions matter, not how far each is off.
    inBracket([&] { api_connection_set_position(reducer->getConnector(0, 1), SPAposition(1.2, 0, 0.01)); });
    join(pipe1->getConnector(0, 1), reducer->getConnector(0, 0));
    ATTRIB_CONNECT* used = nullptr;
    const double turn = pipe1->getReducerTurnAngle(reducer, pipe1->getConnector(0, 1), pipe2->getConnector(0, 0), used);
    EXPECT_NEAR(turn, std::numbers::pi / 2, 1e-6);
    // End 0 sits on pipe1, so the connector handed back is the reducer's other end, the one meant
    // for pipe2.
    EXPECT_EQ(used, reducer->getConnector(0, 1));

    EXPECT_EQ(pipe1->getReducerTurnAngle(reducer, pipe1->getConnector(0, 1), nullptr, used), 0.0);
    // used still held a connector from the call before, so it has to be reset when there is
    // nothing to turn.
    EXPECT_EQ(used, nullptr);
    StandardComponent* flange = component("flange", "oc+100", 4, 4.1, 0, 0, 2, 0);
    EXPECT_EQ(pipe1->getReducerTurnAngle(reducer, pipe1->getConnector(0, 1), flange->getConnector(0, 0), used), 0.0);
}

// A valve between two pipes goes onto the first pipe's end; the second pipe's end closes up onto it.
TEST_F(PipeworkPatchingTest, ValveBetweenPipesClosesTheGap)
{
    pipe1 = pipe("pipe1", 0, 1);
    pipe2 = pipe("pipe2", 1.6, 3);
    s.make = [this](RotVkNode*) { return component("valve", "oc+102", 5, 5.4, 0, 0, 0, 1); };
    Global3DEntity* made = nullptr;
    const auto result = pipe1->patchComponent(pipe2, pipe1->getConnector(0, 1), pipe2->getConnector(0, 0), 102, made,
                                              {4, 4}, false);
    ASSERT_FALSE(result.has_value()) << *result;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(pipe1->ownerObjectOf(pipe1->getConnector(0, 1)->getConnectedPartner()), made);
    EXPECT_EQ(pipe2->ownerObjectOf(pipe2->getConnector(0, 0)->getConnectedPartner()), made);
    // The valve is 0.4 long, so on the pipe end at 1 it reaches to 1.4. The gap was 0.6: pipe2's
    // start is drawn back from 1.6 to 1.4 while its far end stays at 3.
    EXPECT_NEAR(xOf(pipe2, pipe2->getConnector(0, 0)), 1.4, 1e-6);
    EXPECT_NEAR(xOf(pipe2, pipe2->getConnector(0, 1)), 3.0, 1e-6);
}

// The objects of a node with their connectors, one line each, in name order.
std::string dumpObjects(RotVkNode* node)
{
    std::vector<std::string> lines;
    for (ThreeDEntity* e : listElements(node->getObjectList())) {
        auto* o = dynamic_cast<Global3DEntity*>(e);
        if (o == nullptr)
            continue;
        // An unnamed object reads back with an empty name: both count as unnamed.
        const std::string name = o->getName() && *o->getName() ? o->getName() : "-";
        std::string line = name + " " + std::to_string(o->getType());
        for (ATTRIB_CONNECT* c : o->connectorList()) {
            Vector p;
            o->getConnectorPosition(p, c);
            char text[160];
            // Six decimals hide rounding noise from the transforms while a real shift still shows.
            // The last number tells only whether a connector is joined, not to what.
            std::snprintf(text, sizeof text, " [%d,%d %.6f %.6f %.6f %d]", connectorTypeOf(c), connectorSubtypeOf(c),
                          p.x, p.y, p.z, c->isConnected() ? 1 : 0);
            line += text;
        }
        lines.push_back(line);
    }
    // Undo and redo may put objects back in another place in the list; sorting keeps that from
    // counting as a difference.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

// A run of patches, refused ones among them, each undone and redone exactly.
TEST_F(PipeworkPatchingTest, PatchesAndRefusalsUndoAndRedoExactly)
{
    // Installed before the first pipe is made, so that the starting objects are known to the
    // history as well.
    installEntitySync();
    window->setHistoryLevel(1000);
    pipe("a", 0, 1);
    pipe("b", 1.6, 3);
    pipe("c", 10, 11);
    // Closes the starting state. Without it, undoing the first step could take the three pipes
    // away too.
    window->noteHistoryState(1);
    // dumps[i] is the model after recorded step i, and states[i] the number of history states that
    // step made. Entry 0 is the start and has none to undo.
    std::vector<std::string> dumps{dumpObjects(node)};
    std::vector<int> states{0};
    struct Step {
        const char* what;
        int category;
        // Objects are named and looked up at each step, so no pointer has to survive an earlier
        // one.
        const char* first;
        int end;
        const char* second;  // null: on the first object alone
        std::pair<double, double> sizes;
        std::function<StandardComponent*(RotVkNode*)> make;
        bool refused;
    };
    // Built as the engine builds them: with the node pointer that lets redo find them again.
    auto valve = [this](RotVkNode*) {
        StandardComponent* c = component("valve", "oc+102", 5, 5.4, 0, 0, 0, 1);
        c->attachNodePointer();
        return c;
    };
    auto reducer = [this](RotVkNode*) {
        StandardComponent* c = component("reducer", "oc+103-d1+0.1-d2+0.15", 5, 5.2, 0, 0, 0, 1);
        c->attachNodePointer();
        return c;
    };
    // The order matters. The reducer refused on c must leave that end free for the pipe that
    // follows, and the valve and the reducer take both ends of a, so the last patch has nowhere to
    // go.
    const Step steps[] = {
        {"valve between a and b", 102, "a", 1, "b", {4, 4}, valve, false},
        {"reducer refused on c", ArREDUCER, "c", 1, nullptr, {0.2, 0}, reducer, true},
        {"pipe on c", ArPIPE, "c", 1, nullptr, {0, 0}, nullptr, false},
        {"reducer on a", ArREDUCER, "a", 0, nullptr, {0.15, 0}, reducer, false},
        {"pipe refused on a connected end", ArPIPE, "a", 0, nullptr, {0, 0}, nullptr, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        s.make = step.make;
        auto* first = dynamic_cast<Global3DEntity*>(findPipe(node, step.first));
        ASSERT_NE(first, nullptr);
        auto* second = step.second ? dynamic_cast<Global3DEntity*>(findPipe(node, step.second)) : nullptr;
        const int before = window->getNamedStateCount();
        Global3DEntity* made = nullptr;
        ATTRIB_CONNECT* theirs = second ? second->getConnector(0, 0) : nullptr;
        if (step.category == ArPIPE && step.refused) {
            // Both ends of a are taken by now.
            first->patchComponent(nullptr, first->getConnector(0, 0), nullptr, ArPIPE, made, {0, 0}, false);
        }
        const auto result = first->patchComponent(second, first->getConnector(0, step.end), theirs, step.category,
                                                  made, step.sizes, false);
        EXPECT_EQ(result.has_value(), step.refused) << result.value_or("");
        window->noteHistoryState(1);
        const int made_states = window->getNamedStateCount() - before;
        // A step that made no state cannot be undone, so it must not have changed anything, and it
        // gets no entry.
        if (made_states == 0) {
            EXPECT_EQ(dumpObjects(node), dumps.back());
            continue;
        }
        if (step.refused) {
            EXPECT_EQ(dumpObjects(node), dumps.back()) << "a refused patch leaves nothing behind";
        }
        // A refused step that did make states, by building and removing a part, is recorded too;
        // otherwise the undo counts below would run out of step.
        dumps.push_back(dumpObjects(node));
        states.push_back(made_states);
    }
    // From the last step back to the first. Entry 0 is only compared with, since there is nothing
    // before it.
    for (std::size_t i = dumps.size() - 1; i > 0; --i) {
        // One undo() goes back one state, so a step that made several needs as many calls before
        // the dumps can agree.
        for (int k = 0; k < states[i]; ++k)
            ASSERT_NE(window->undo(), 0) << "undo of step " << i;
        ASSERT_EQ(dumpObjects(node), dumps[i - 1]) << "after undoing step " << i;
    }
    for (std::size_t i = 1; i < dumps.size(); ++i) {
        for (int k = 0; k < states[i]; ++k)
            ASSERT_NE(window->redo(), 0) << "redo of step " << i;
        ASSERT_EQ(dumpObjects(node), dumps[i]) << "after redoing step " << i;
    }
}

// Two elbows whose outer axes are antiparallel turn about their pipes until
// their free ends face each other, and a pipe named "pipe" joins them.
TEST_F(PipeworkPatchingTest, AntiparallelElbowsTurnToFaceAndAreJoined)
{
    const double R = 0.2;
    StandardComponent* a = makeCustomBend(node, std::numbers::pi / 2, 0.05, R, "4", "ELL", "ANSI B16.9", 101);
    StandardComponent* b = makeCustomBend(node, std::numbers::pi / 2, 0.05, R, "4", "ELL", "ANSI B16.9", 101);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    node->getObjectList().addTail(a);
    node->getObjectList().addTail(b);
    inBracket([&] {
        b->transformBody(rotate_transf(std::numbers::pi, SPAvector(0, 0, 1)) * translate_transf(SPAvector(3, 0.5, 0)),
                         false);
    });
    pipe1 = pipeBetween("behindA", v(-2, 0, 0), v(0, 0, 0));
    // Drawn from 5 back to 3, so that its end 1, like that of the first pipe, is the one that
    // meets the elbow.
    pipe2 = pipeBetween("behindB", v(5, 0.5, 0), v(3, 0.5, 0));
    join(pipe1->getConnector(0, 1), a->getConnectorBySubtype(0));
    join(pipe2->getConnector(0, 1), b->getConnectorBySubtype(0));
    ATTRIB_CONNECT* cA = a->getConnectorBySubtype(1);
    ATTRIB_CONNECT* cB = b->getConnectorBySubtype(1);
    ASSERT_TRUE(a->joinElbowToElbow(b, cB, cA));
    Vector dA, dB;
    a->getConnectorDirection(dA, cA);
    b->getConnectorDirection(dB, cB);
    // Facing each other means opposite directions, an angle of pi; 0.05 radians, nearly 3 degrees,
    // is allowed.
    EXPECT_NEAR(angleBetween(dA, dB), std::numbers::pi, 0.05);
    PipeObject* joining = findPipe(node, "pipe");
    ASSERT_NE(joining, nullptr);
    // Both free ends have to lead to the same pipe, or the elbows would not be joined with each
    // other.
    EXPECT_EQ(a->ownerObjectOf(cA->getConnectedPartner()), joining);
    EXPECT_EQ(b->ownerObjectOf(cB->getConnectedPartner()), joining);
}

// Beyond the first elbow a flange, not a pipe: the elbows are only turned.
TEST_F(PipeworkPatchingTest, ElbowsBeyondAFlangeAreOnlyTurned)
{
    const double R = 0.2;
    StandardComponent* a = makeCustomBend(node, std::numbers::pi / 2, 0.05, R, "4", "ELL", "ANSI B16.9", 101);
    StandardComponent* b = makeCustomBend(node, std::numbers::pi / 2, 0.05, R, "4", "ELL", "ANSI B16.9", 101);
    node->getObjectList().addTail(a);
    node->getObjectList().addTail(b);
    inBracket([&] {
        b->transformBody(rotate_transf(std::numbers::pi, SPAvector(0, 0, 1)) * translate_transf(SPAvector(3, 0.5, 0)),
                         false);
    });
    StandardComponent* flange = component("flange", "oc+100", -0.1, 0, 2, 0, 0, 0);
    pipe2 = pipeBetween("behindB", v(5, 0.5, 0), v(3, 0.5, 0));
    // The flange takes the place of the pipe behind the first elbow; otherwise the layout is that
    // of the test before.
    join(flange->getConnector(0, 0), a->getConnectorBySubtype(0));
    join(pipe2->getConnector(0, 1), b->getConnectorBySubtype(0));
    const int before = objectCount();
    // True here means only that the elbows were turned: no pipe is added and the ends stay free.
    ASSERT_TRUE(a->joinElbowToElbow(b, b->getConnectorBySubtype(1), a->getConnectorBySubtype(1)));
    EXPECT_EQ(objectCount(), before);
    EXPECT_FALSE(a->getConnectorBySubtype(1)->isConnected());
}

// Undo takes a patched pipe away again; a refused patch leaves nothing behind to undo.
TEST_F(PipeworkPatchingTest, UndoRemovesThePatchAndRefusalsLeaveNothing)
{
    installEntitySync();
    window->setHistoryLevel(1000);
    pipe1 = pipe("pipe1", 0, 1);
    window->noteHistoryState(1);
    const int count = objectCount();
    int before = window->getNamedStateCount();
    Global3DEntity* made = nullptr;
    ASSERT_FALSE(
        pipe1->patchComponent(nullptr, pipe1->getConnector(0, 1), nullptr, ArPIPE, made, {0, 0}, false).has_value());
    window->noteHistoryState(1);
    // The number of states a patch makes is not fixed, so it is measured and then undone in full.
    const int states = window->getNamedStateCount() - before;
    ASSERT_GT(states, 0);
    for (int k = 0; k < states; ++k)
        ASSERT_NE(window->undo(), 0);
    EXPECT_EQ(objectCount(), count);
    // Looked up by name after the undo, and used from here on instead of the old pointer.
    PipeObject* back = findPipe(node, "pipe1");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->getConnector(0, 1), nullptr);
    EXPECT_FALSE(back->getConnector(0, 1)->isConnected());
    EXPECT_NEAR(xOf(back, back->getConnector(0, 1)), 1.0, 1e-9);

    // The refused reducer: built, then removed; undoing its state changes nothing.
    s.make = [this](RotVkNode*) { return component("reducer", "oc+103-d1+0.1-d2+0.15", 1.0, 1.2, 0, 0, 0, 1); };
    before = window->getNamedStateCount();
    EXPECT_TRUE(
        back->patchComponent(nullptr, back->getConnector(0, 1), nullptr, ArREDUCER, made, {0.2, 0}, false).has_value());
    window->noteHistoryState(1);
    EXPECT_EQ(objectCount(), count);
    const int refusedStates = window->getNamedStateCount() - before;
    // There may be no states at all, in which case nothing is undone and the model has to be right
    // already.
    for (int k = 0; k < refusedStates; ++k)
        window->undo();
    EXPECT_EQ(objectCount(), count);
    ASSERT_NE(findPipe(node, "pipe1"), nullptr);
}

// Tees picked along pipes (splitting the pipe, or on its end by the branch),
// tees refused on a connected end or cancelled at their angle prompt, and
// standard pipes on open ends, in seeded runs: every step is undone and
// redone to exactly the model it left, and a refused patch leaves nothing.
TEST_F(PipeworkPatchingTest, SeededTeeAndPipePatchesUndoAndRedoExactly)
{
    installEntitySync();
    window->setHistoryLevel(1000);
    // Collected over all seeds and checked at the end, so that the test fails if the random steps
    // never reach one of the cases it is meant for.
    std::set<std::string> succeeded, refused;
    auto makeTee = [this](RotVkNode*) {
        StandardComponent* tee = component("tee", "oc+104-d1+4-d3+4", 0, 0.2, 0, 0, 0, 1);
        addConnector(tee->getBody(), SPAposition(0.1, 0.1, 0), SPAvector(0, 1, 0), 0, 2);
        tee->attachNodePointer();
        return tee;
    };
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        freshNode();
        window->noteHistoryState(1);
        // The standard fixes the numbers this generator yields, and the steps use them with plain
        // remainders. A seed therefore gives the same run everywhere, and a failure can be
        // repeated from the seed alone.
        std::mt19937 random(seed);
        std::vector<std::string> dumps{dumpObjects(node)};
        std::vector<int> states{0};
        std::vector<std::string> edits{"start"};
        int pipes = 0;
        // Ends after 13 recorded edits besides the start, or after 60 tries, since steps without a
        // history state add no entry.
        for (int step = 0; step < 60 && dumps.size() < 14; ++step) {
            // Gathered anew at each step, because patches add pipes and a tee cuts one in two;
            // these can then be picked as well.
            std::vector<PipeObject*> present;
            for (ThreeDEntity* e : listElements(node->getObjectList()))
                if (auto* p = dynamic_cast<PipeObject*>(e); p && p->getType() == ArPIPE)
                    present.push_back(p);
            // 0 draws a new pipe, 1 a tee, 2 a tee cancelled at its prompt, 3 a standard pipe.
            // With no pipe to work on, only 0 is possible.
            const int kind = present.empty() ? 0 : static_cast<int>(random() % 4);
            const int before = window->getNamedStateCount();
            const int objectsBefore = objectCount();
            std::string what;
            std::optional<std::string> result;
            if (kind == 0) {
                // Each new pipe gets its own line, 3 apart in y, so that their tees do not get in
                // each other's way: p1 lies at y = 0, p2 at y = 3.
                const double y = 3.0 * pipes++;
                pipeBetween(("p" + std::to_string(pipes)).c_str(), v(0, y, 0), v(2, y, 0));
                what = "pipe";
            } else {
                PipeObject* p = present[random() % present.size()];
                ATTRIB_CONNECT* end = p->getConnector(0, 1);
                Vector a, b;
                p->getConnectorPosition(a, p->getConnector(0, 0));
                p->getConnectorPosition(b, end);
                Global3DEntity* made = nullptr;
                if (kind == 3) {
                    // A standard pipe comes from the pipe chooser, so no component maker is
                    // needed.
                    s.make = nullptr;
                    result = p->patchComponent(nullptr, end, nullptr, ArPIPE, made, {0, 0}, false);
                    what = "standard pipe";
                } else {
                    s.make = makeTee;
                    const bool nearEnd = random() % 2 == 0;
                    s.variableCount = kind == 2 ? 1 : 0;  // 1: the angle prompt is asked and cancelled
                    // Near the end means 0.05 back from it: on a pipe from 0 to 2 that is 1.95,
                    // while the middle is 1. The first puts the tee on the end, the second splits
                    // the pipe.
                    const Vector at = nearEnd ? b + (a - b) * (0.05 / vectorLength(a - b)) : (a + b) * 0.5;
                    result = p->patchTee(end, at, made, {0, 0}, nullptr, std::numbers::pi / 2, false);
                    // Reset at once, so that the next step does not prompt unless it asks for it.
                    s.variableCount = 0;
                    what = kind == 2 ? "tee cancelled" : nearEnd ? "tee on the end"
                                                                 : "tee in the pipe";
                    // Refusals on a taken end share one name wherever the pick was, so that the
                    // check at the end can look for a single text. Cancelled tees keep their own.
                    if (end->isConnected() && result.has_value() && kind != 2)
                        what = "tee refused";
                }
                if (result.has_value()) {
                    refused.insert(what + ": " + *result);
                    EXPECT_EQ(objectCount(), objectsBefore) << what << ": " << *result;
                    EXPECT_EQ(made, nullptr) << what;
                } else {
                    succeeded.insert(what);
                }
            }
            window->noteHistoryState(1);
            const int madeStates = window->getNamedStateCount() - before;
            if (madeStates == 0) {
                // No state means nothing to undo, so any change seen here would be one that the
                // history had missed.
                EXPECT_EQ(dumpObjects(node), dumps.back()) << what << " changed the model without a history state";
                continue;
            }
            if (result.has_value()) {
                // Building and removing a part may make states of its own; together they have to
                // amount to no change.
                EXPECT_EQ(dumpObjects(node), dumps.back()) << "a refused patch leaves nothing behind: " << what;
            }
            dumps.push_back(dumpObjects(node));
            states.push_back(madeStates);
            edits.push_back(what);
        }
        for (std::size_t i = dumps.size() - 1; i > 0; --i) {
            for (int k = 0; k < states[i]; ++k)
                ASSERT_NE(window->undo(), 0) << "undo of step " << i;
            ASSERT_EQ(dumpObjects(node), dumps[i - 1]) << "after undoing step " << i << " (" << edits[i] << ")";
        }
        for (std::size_t i = 1; i < dumps.size(); ++i) {
            for (int k = 0; k < states[i]; ++k)
                ASSERT_NE(window->redo(), 0) << "redo of step " << i;
            ASSERT_EQ(dumpObjects(node), dumps[i]) << "after redoing step " << i << " (" << edits[i] << ")";
        }
    }
    // A set holds each text once, so a count of 1 means that the case came up at least once in the
    // eight runs.
    for (const char* kind : {"tee in the pipe", "tee on the end", "standard pipe"})
        EXPECT_EQ(succeeded.count(kind), 1u) << kind;
    for (const char* kind : {"tee refused: Cannot patch a tee on a connected end of a pipe",
                             "tee cancelled: Fitting cancelled."})
        EXPECT_EQ(refused.count(kind), 1u) << kind;
}

}  // namespace
