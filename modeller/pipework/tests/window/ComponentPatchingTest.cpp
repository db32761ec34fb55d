// Patching catalogue components onto pipework: the olet between crossing
// pipes, flanges and flange pairs, valve runs, actuators, the mating
// component of a flange joint, the traced elbow and the connector refresh
// of a rebuilt component. The catalogue and the user's picks are answered
// by the test: components are small bodies with the connectors and keys
// their catalogue entries would give.
#include "modeller/entities/tests/window/PipeRunFixture.h"

#include "modeller/entities/EntitySync.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/pipework/ComponentPatching.h"
#include "modeller/pipework/ElbowTracing.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/pipework/StandardComponent.h"

#include "kernel/ENTITY_LIST.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The type and id are the pair that getConnector takes; the direction points out of the body.
struct ConnectorSpec {
    int type, id;
    SPAposition at;
    SPAvector direction;
};
struct Recipe {
    std::string keys;
    std::vector<ConnectorSpec> connectors;
};

// The catalogue of the tests, by component name.
const std::map<std::string, Recipe>& recipes()
{
    // In these recipes type 0 is an end that meets a pipe, 2 a flange face, 3 an actuator seat and
    // 4 an olet seat; nothing here mates with type 5. The "bk" key is the flange length, and
    // FLGBARE is FLG without it. ELLFF has the same ends as ELL90 and differs only in its keys, so
    // a choice between them has to read those.
    static const std::map<std::string, Recipe> table{
        {"FLG", {"oc-100-cn-FLG-bk-0.05-sz-4", {{0, 0, {0, 0, 0}, {-1, 0, 0}}, {2, 0, {0.05, 0, 0}, {1, 0, 0}}}}},
        {"FLGBARE", {"oc-100-cn-FLGBARE-sz-4", {{0, 0, {0, 0, 0}, {-1, 0, 0}}, {2, 0, {0.05, 0, 0}, {1, 0, 0}}}}},
        {"VLV", {"oc-102-cn-VLV-sz-4", {{0, 0, {0, 0, 0}, {-1, 0, 0}}, {0, 1, {0.2, 0, 0}, {1, 0, 0}}}}},
        {"VLVFL",
         {"oc-102-cn-VLVFL-sz-4",
          {{2, 0, {0, 0, 0}, {-1, 0, 0}}, {2, 1, {0.3, 0, 0}, {1, 0, 0}}, {3, 0, {0.15, 0, 0.2}, {0, 0, 1}}}}},
        {"OLT", {"oc-110-cn-OLT-an-90-sz-4", {{0, 0, {0.1, 0, 0}, {1, 0, 0}}, {4, 0, {0, 0, 0}, {-1, 0, 0}}}}},
        {"ACT", {"oc-106-cn-ACT-sz-4", {{3, 0, {0, 0, 0}, {-1, 0, 0}}}}},
        {"LUG", {"oc-99-cn-LUG", {{5, 0, {0, 0, 0}, {-1, 0, 0}}}}},
        {"ELL90",
         {"oc-101-cn-ELL90-an-90-sz-4", {{0, 0, {0, 0, 0}, {-1, 0, 0}}, {0, 1, {0.15, 0, 0.15}, {0, 0, 1}}}}},
        {"ELL120",
         {"oc-101-cn-ELL120-an-120-sz-4", {{0, 0, {0, 0, 0}, {-1, 0, 0}}, {0, 1, {0.15, 0, 0.15}, {0, 0, 1}}}}},
        {"ELLFF",
         {"oc-101-cn-ELLFF-an-90-ff-0.5-sz-4", {{0, 0, {0, 0, 0}, {-1, 0, 0}}, {0, 1, {0.15, 0, 0.15}, {0, 0, 1}}}}},
    };
    return table;
}

// What the prompt was given and what the user answers next.
struct Prompt {
    // The constraints and types are those of the latest call. The answers are used up from the
    // front, while listed and angles are returned unchanged on every call. The categories asked
    // and the names built are collected in order, so a test that runs several cases resets the
    // whole struct between them.
    KeyConstraints constraints;
    ConnectionTypeSet types;
    std::deque<std::string> answers;
    std::vector<int> categoriesAsked;
    std::vector<std::string> listed;
    std::vector<std::string> angles;
    std::vector<std::string> built;
};
// The catalogue slots take plain functions, so they find the running test's state through this
// pointer; it is null outside a test.
Prompt* prompt = nullptr;

void recordConstraints(const KeyConstraints& c, const ConnectionTypeSet& t, const std::string&, const std::string&)
{
    // Each call overwrites the last, so a test sees the constraints of the most recent prompt.
    prompt->constraints = c;
    prompt->types = t;
}

std::string answer(int category, const PatchSizes&, std::string& standard)
{
    // Noted before the queue is looked at, so a cancelled choice still shows that the user was
    // asked.
    prompt->categoriesAsked.push_back(category);
    standard = "TEST";
    if (prompt->answers.empty())
        return {};
    std::string name = prompt->answers.front();
    prompt->answers.pop_front();
    return name;
}

std::vector<std::string> listed(int, const PatchSizes&, std::string& standard)
{
    standard = "TEST";
    return prompt->listed;
}

// Makes a component from its recipe, as an engine would from a catalogue entry. An unknown name
// such as "GONE" returns false with a null result before any body exists, so there is nothing to
// clean up.
bool build(RotVkNode* node, const std::string& name, const std::string&, StandardComponent*& out)
{
    out = nullptr;
    const auto found = recipes().find(name);
    if (found == recipes().end())
        return false;
    BODY* body = makeCube();
    inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(body, found->second.keys.c_str(), nullptr); });
    for (const ConnectorSpec& c : found->second.connectors)
        addConnector(body, c.at, c.direction, c.type, c.id);
    // The keys and connectors are already on the body, so the component finds them when it parses
    // its keys.
    out = new StandardComponent(body, node);
    out->parseKeyValues();
    out->writeNodePointer();
    out->setName(name.c_str());
    // From here on the component is in the node's list, so a patch that fails later has to take it
    // out again. The object counts in the tests look for that.
    node->getObjectList().addTail(out);
    prompt->built.push_back(name);
    return true;
}

std::vector<std::string> angleValues(const std::string&, int, const std::string&) { return prompt->angles; }

// Puts the test's own functions into the global patch catalogue and restores the old ones, with
// the traced elbow fit, when the test ends.
class Patching : public PipeRunTest {
public:
    void SetUp() override
    {
        PipeRunTest::SetUp();
        saved = patchCatalogue();
        // The functions installed below write through this pointer, so it is set before they can
        // be called.
        prompt = &state;
        PatchCatalogue& c = patchCatalogue();
        c.setConstraints = &recordConstraints;
        c.choose = &answer;
        c.list = &listed;
        c.build = &build;
        c.dimensionValues = &angleValues;
        savedFit = tracedElbowFit();
    }
    void TearDown() override
    {
        tracedElbowFit() = savedFit;
        patchCatalogue() = saved;
        prompt = nullptr;
        PipeRunTest::TearDown();
    }
    // A composite group in the node's list that stands for one pipe run; pipes with different
    // groups as parents are in different runs.
    GenericGroupObjectL* group(const char* name)
    {
        auto* g = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, name, GbGROUP);
        node->getObjectList().addTail(g);
        return g;
    }
    // Makes a pipe of radius 0.05 and size "4" from a to b. The third point lies off along y,
    // which is never the pipe's own direction here, since the pipes run in the x-z plane. A pipe
    // with a parent goes into the parent's children instead of the node's list, so objectCount
    // does not see it.
    PipeObject* pipeIn(ThreeDEntity* parent, const char* name, const Vector& a, const Vector& b)
    {
        auto* p = new PipeObject(a, b, a + Vector(0, 1, 0), 0.05, node, name, parent, "4");
        if (parent)
            parent->getChildren().addTail(p);
        else
            node->getObjectList().addTail(p);
        return p;
    }
    // Counts the node's own list only: a group counts as one object whatever it holds.
    int objectCount() const { return node->getObjectList().count; }
    static Vector at(Global3DEntity* o, ATTRIB_CONNECT* c)
    {
        Vector p;
        o->getConnectorPositionWorld(p, c);
        return p;
    }
    static bool near(const Vector& a, const Vector& b) { return vectorLength(a - b) < 1e-6; }
    // A missing connector and a free one both give null, so a test can compare the result without
    // checking first.
    static Global3DEntity* partnerOf(Global3DEntity* o, ATTRIB_CONNECT* c)
    {
        return c && c->getConnectedPartner() ? o->ownerObjectOf(c->getConnectedPartner()) : nullptr;
    }

    Prompt state;
    PatchCatalogue saved;
    TracedElbowFit savedFit = nullptr;
};

// ------------------------------------------------------------------ olets

// A header along x (0..2) in one run and a branch in another whose axis
// meets the header at x = 1 at the angle given, its free end 0.3 from the
// header.
struct OletPair {
    PipeObject* header;
    PipeObject* branch;
};

class OletPatching : public Patching {
public:
    // The branch runs towards the header, so its end (0,1) is the one near it. At 90 degrees it
    // goes from (1, 0, 1) to (1, 0, 0.3); at 44 degrees its near end is at about (1.216, 0,
    // 0.208), no longer above the crossing point at x = 1.
    OletPair pair(double degrees)
    {
        const double a = degrees * std::numbers::pi / 180.0;
        const Vector X(1, 0, 0), w(std::cos(a), 0, std::sin(a));
        PipeObject* header = pipeIn(group("Header"), "header", Vector(0, 0, 0), Vector(2, 0, 0));
        PipeObject* branch = pipeIn(group("Branch"), "branch", X + 1.0 * w, X + 0.3 * w);
        return {header, branch};
    }
};

TEST_F(OletPatching, TheAngleMustBeOneTheCatalogueOffers)
{
    struct Case {
        double degrees;
        std::vector<std::string> angles;
        const char* message;
        const char* filter;
    };
    // 44 degrees is close enough to the listed 45. 60 is accepted because it is listed, yet the
    // filter becomes 90, since 45 is used only between 40 and 50 degrees. 70 is near none of the
    // listed angles, and with an empty list nothing is accepted.
    const Case cases[] = {
        {44, {"45", "90"}, "", "45.000000"},
        {60, {"45", "60", "90"}, "", "90.000000"},
        {70, {"45", "90"}, "Pipes intersect at an angle not available as an olet.", nullptr},
        {70, {}, "Pipes intersect at an angle not available as an olet.", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        freshNode();
        // The struct collects the categories asked, so what the previous case left would spoil the
        // checks below.
        state = Prompt();
        state.angles = c.angles;
        const OletPair p = pair(c.degrees);
        const int before = objectCount();
        StandardComponent* olet = nullptr;
        // The user cancels the pick: an accepted angle changes nothing either.
        EXPECT_EQ(p.branch->patchOlet(p.header, p.branch->getConnector(0, 1), olet), c.message);
        EXPECT_EQ(olet, nullptr);
        EXPECT_EQ(objectCount(), before);
        if (c.filter) {
            EXPECT_EQ(state.constraints["m_an"], c.filter);
            EXPECT_EQ(state.categoriesAsked, std::vector<int>{ArOLET});
        } else {
            // A refused angle must be noticed before the user is asked anything.
            EXPECT_TRUE(state.categoriesAsked.empty());
        }
    }
}

TEST_F(OletPatching, PipesOfOneRunOrMissingTheHeaderAreRefusedBeforeAnyChoice)
{
    ThreeDEntity* run = group("Run");
    PipeObject* header = pipeIn(run, "header", Vector(0, 0, 0), Vector(2, 0, 0));
    PipeObject* branch = pipeIn(run, "branch", Vector(1, 0, 1), Vector(1, 0, 0.3));
    // The branch stands at the offered angle, so the refusals below come from the shared run and
    // the missed header and not from the angle.
    state.angles = {"90"};
    StandardComponent* olet = nullptr;
    EXPECT_EQ(branch->patchOlet(header, branch->getConnector(0, 1), olet), "Pipes must be in different pipe runs");

    // A branch whose axis meets the header's line beyond its end.
    PipeObject* far = pipeIn(group("Far"), "far", Vector(3, 0, 1), Vector(3, 0, 0.3));
    // The header ends at x = 2 and this axis comes down at x = 3, so it crosses the header's line
    // but not the pipe.
    EXPECT_EQ(far->patchOlet(header, far->getConnector(0, 1), olet),
              "The second pipe must cross the first pipe's centreline");
    EXPECT_TRUE(state.categoriesAsked.empty());
    EXPECT_EQ(olet, nullptr);
}

TEST_F(OletPatching, AtFortyFourDegreesTheOletSitsWhereTheAxesCrossItsReferenceInTheirPlane)
{
    state.angles = {"45", "90"};
    state.answers = {"OLT"};
    const OletPair p = pair(44);
    StandardComponent* olet = nullptr;
    ASSERT_EQ(p.branch->patchOlet(p.header, p.branch->getConnector(0, 1), olet), "");
    ASSERT_NE(olet, nullptr);
    EXPECT_EQ(state.constraints["m_an"], "45.000000");
    // The pipe gets a connector of type 4 only through the patch, so its presence shows that the
    // seat was made.
    ATTRIB_CONNECT* seat = p.header->getConnector(4, 0);
    ASSERT_NE(seat, nullptr);
    // The seat belongs where the two axes cross, x = 1, and not below the branch's near end at
    // about x = 1.216.
    EXPECT_TRUE(near(at(p.header, seat), Vector(1, 0, 0)));
    EXPECT_EQ(partnerOf(p.header, seat), olet);
    // The axes span the x-z plane: the olet's reference lies in it.
    Vector ro;
    olet->getConnectorReferenceWorld(ro, olet->getConnector(4, 0));
    // A zero y component means the direction lies in the x-z plane; it is made a unit vector first
    // so that the tolerance does not depend on its length.
    EXPECT_NEAR(unitVector(ro).y, 0.0, 1e-6);
}

TEST_F(OletPatching, TheOletJoinsTheBranchAndSitsOnANewHeaderConnection)
{
    state.angles = {"90"};
    state.answers = {"OLT"};
    const OletPair p = pair(90);
    StandardComponent* olet = nullptr;
    ASSERT_EQ(p.branch->patchOlet(p.header, p.branch->getConnector(0, 1), olet), "");
    ASSERT_NE(olet, nullptr);
    EXPECT_EQ(state.constraints["m_an"], "90.000000");
    Vector ro;
    olet->getConnectorReferenceWorld(ro, olet->getConnector(4, 0));
    EXPECT_NEAR(unitVector(ro).y, 0.0, 1e-6);
    // The olet has two joints to check, its type 0 end on the branch and its type 4 end on the
    // header's new seat.
    EXPECT_EQ(partnerOf(p.branch, p.branch->getConnector(0, 1)), olet);
    ATTRIB_CONNECT* seat = p.header->getConnector(4, 0);
    ASSERT_NE(seat, nullptr);
    EXPECT_TRUE(near(at(p.header, seat), Vector(1, 0, 0)));
    EXPECT_EQ(partnerOf(p.header, seat), olet);
    // The olet's own seat end must coincide with the header's new connector, not just be recorded
    // as its partner.
    EXPECT_TRUE(near(at(olet, olet->getConnector(4, 0)), Vector(1, 0, 0)));
    // A second olet's seat is numbered after the first.
    EXPECT_EQ(p.header->nextConnectorSubtype(4), 1);
    // A successful pick is kept under "olet" and can be looked up afterwards.
    EXPECT_EQ(rememberedPatchChoice("olet").name, "OLT");
}

TEST_F(OletPatching, AComponentTheCatalogueCannotBuildLeavesNothingBehind)
{
    state.angles = {"90"};
    state.answers = {"GONE"};
    const OletPair p = pair(90);
    const int before = objectCount();
    StandardComponent* olet = nullptr;
    EXPECT_EQ(p.branch->patchOlet(p.header, p.branch->getConnector(0, 1), olet),
              "Failed to build standard object GONE");
    EXPECT_EQ(olet, nullptr);
    EXPECT_EQ(objectCount(), before);
    // No seat may stay behind on the header when there is no olet to sit on it.
    EXPECT_EQ(p.header->getConnector(4, 0), nullptr);
}

// ---------------------------------------------------------------- flanges

class FlangePatching : public Patching {};

TEST_F(FlangePatching, AFreeEndGetsOneFlange)
{
    PipeObject* p = pipe("p", 0, 1);
    state.answers = {"FLG"};
    StandardComponent* flange = nullptr;
    ASSERT_EQ(p->patchFlange(p->getConnector(0, 1), Vector(0.99, 0, 0), flange), "");
    ASSERT_NE(flange, nullptr);
    EXPECT_EQ(state.built, std::vector<std::string>{"FLG"});
    EXPECT_EQ(partnerOf(p, p->getConnector(0, 1)), flange);
    // The flange's type 0 end sits on the pipe end at x = 1 and its face is 0.05 further out,
    // which gives 1.05.
    EXPECT_TRUE(near(at(flange, flange->getConnector(2, 0)), Vector(1.05, 0, 0)));
    EXPECT_EQ(state.categoriesAsked, std::vector<int>{ArFLANGE});
}

TEST_F(FlangePatching, AJoinedEndGetsAFlangePairFaceToFace)
{
    PipeObject* a = pipe("a", 0, 1);
    PipeObject* b = pipe("b", 1, 2);
    join(a->getConnector(0, 1), b->getConnector(0, 0));
    // One answer serves both flanges: the queue holds a single name, yet two components are built
    // below.
    state.answers = {"FLG"};
    StandardComponent* flange = nullptr;
    ASSERT_EQ(a->patchFlange(a->getConnector(0, 1), Vector(0.99, 0, 0), flange), "");
    ASSERT_NE(flange, nullptr);
    ASSERT_EQ(state.built.size(), 2u);
    EXPECT_EQ(partnerOf(a, a->getConnector(0, 1)), flange);
    Global3DEntity* second = partnerOf(b, b->getConnector(0, 0));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, flange);
    // The type 0 ends sit on the two pipes and the flanges meet at their faces, so the joint runs
    // pipe a, flange, second flange, pipe b.
    EXPECT_EQ(partnerOf(flange, flange->getConnector(2, 0)), second);
}

TEST_F(FlangePatching, APickTwoFlangeLengthsFromTheEndSetsAPairIntoThePipe)
{
    struct Case {
        double x;
        size_t built;
        int pipes;
    };
    // Flange length 0.05: 0.1 or more from the end splits the pipe.
    const Case cases[] = {{0.5, 2, 2}, {0.95, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        freshNode();
        state = Prompt();
        state.answers = {"FLG"};
        PipeObject* p = pipe("p", 0, 1);
        StandardComponent* flange = nullptr;
        ASSERT_EQ(p->patchFlange(p->getConnector(0, 1), Vector(c.x, 0, 0), flange), "");
        ASSERT_NE(flange, nullptr);
        EXPECT_EQ(state.built.size(), c.built);
        int pipes = 0;
        for (ThreeDEntity* o : listElements(node->getObjectList()))
            pipes += o->getType() == ArPIPE ? 1 : 0;
        EXPECT_EQ(pipes, c.pipes);
        if (c.built == 2) {
            Global3DEntity* other = partnerOf(flange, flange->getConnector(2, 0));
            ASSERT_NE(other, nullptr);
            // The faces of the pair meet at the picked point itself.
            EXPECT_TRUE(near(at(flange, flange->getConnector(2, 0)), Vector(c.x, 0, 0)));
        }
    }
}

// A pick too near the pipe's far end for the gap: the pipe cannot be split
// and the flange already built goes again.
TEST_F(FlangePatching, APairThatDoesNotFitThePipeIsRefusedAndRemoved)
{
    PipeObject* p = pipe("p", 0, 1);
    const int before = objectCount();
    state.answers = {"FLG"};
    StandardComponent* flange = nullptr;
    // The pair needs 0.05 on either side of the pick, from -0.03 to 0.07, but the pipe starts at x
    // = 0. The first flange is already built by then and must be removed.
    EXPECT_EQ(p->patchFlange(p->getConnector(0, 1), Vector(0.02, 0, 0), flange),
              "The gap is too wide for the pipe; it is not split.");
    EXPECT_EQ(flange, nullptr);
    EXPECT_EQ(objectCount(), before);
    // The pipe keeps its full length, so it may not be shortened before the split is known to fit.
    EXPECT_TRUE(near(at(p, p->getConnector(0, 1)), Vector(1, 0, 0)));
}

TEST_F(FlangePatching, AFlangeWithoutLengthIsRefusedAndRemoved)
{
    PipeObject* p = pipe("p", 0, 1);
    const int before = objectCount();
    state.answers = {"FLGBARE"};
    StandardComponent* flange = nullptr;
    // The length decides between the end and a split, so without it the patch stops, even with a
    // pick in the middle of the pipe.
    EXPECT_EQ(p->patchFlange(p->getConnector(0, 1), Vector(0.5, 0, 0), flange), "Failed to get length of flange");
    EXPECT_EQ(flange, nullptr);
    EXPECT_EQ(objectCount(), before);
    EXPECT_FALSE(p->getConnector(0, 1)->isConnected());
    // A cancelled choice changes nothing.
    EXPECT_EQ(p->patchFlange(p->getConnector(0, 1), Vector(0.5, 0, 0), flange), "");
    EXPECT_EQ(objectCount(), before);
}

// Undo takes a patched flange pair away step by step until the pipes are
// joined again as they were.
TEST_F(FlangePatching, UndoingThePatchRestoresTheJoinedPipes)
{
    installEntitySync();
    // A high history level keeps the states from being dropped before the undo loop reaches them.
    window->setHistoryLevel(1000);
    PipeObject* a = pipe("a", 0, 1);
    PipeObject* b = pipe("b", 1, 2);
    join(a->getConnector(0, 1), b->getConnector(0, 0));
    // Closes the two joined pipes as a state of their own, so that undoing the patch can stop
    // there.
    window->noteHistoryState(1);
    const int before = objectCount();
    state.answers = {"FLG"};
    StandardComponent* flange = nullptr;
    ASSERT_EQ(a->patchFlange(a->getConnector(0, 1), Vector(0.99, 0, 0), flange), "");
    ASSERT_EQ(objectCount(), before + 2);
    auto restored = [&] {
        return objectCount() == before && partnerOf(a, a->getConnector(0, 1)) == b;
    };
    // One patch may span several history states, so undo runs until the joint is back. It ends
    // early when undo returns 0, and the limit of 64 keeps a failure from looping on.
    for (int i = 0; i < 64 && !restored(); ++i)
        if (window->undo() == 0)
            break;
    EXPECT_TRUE(restored());
    EXPECT_TRUE(near(at(a, a->getConnector(0, 1)), Vector(1, 0, 0)));
    EXPECT_TRUE(near(at(b, b->getConnector(0, 0)), Vector(1, 0, 0)));
    // The sync hook is static and would stay in force for later tests.
    threeDrawClass_c::objectSyncHook() = nullptr;
}

// ------------------------------------------------------------------ valves

class ValvePatching : public Patching {};

TEST_F(ValvePatching, AValveGoesOnTheEndWithinOneDiameterElseIntoThePipe)
{
    struct Case {
        double x;
        int pipes;
    };
    // Pipe radius 0.05: one diameter is 0.1.
    const Case cases[] = {{0.95, 1}, {0.5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        freshNode();
        state = Prompt();
        state.answers = {"VLV"};
        PipeObject* p = pipe("p", 0, 1);
        Global3DEntity* first = nullptr;
        ASSERT_EQ(patchValveSequence(p, p->getConnector(0, 1), Vector(c.x, 0, 0), first, ArVALVE), "");
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->isValve());
        // The original pipe stays the piece before the valve, so in both cases its end (0,1) is
        // the one joined to it.
        EXPECT_EQ(partnerOf(p, p->getConnector(0, 1)), first);
        int pipes = 0;
        for (ThreeDEntity* o : listElements(node->getObjectList()))
            pipes += o->getType() == ArPIPE ? 1 : 0;
        EXPECT_EQ(pipes, c.pipes);
        if (c.pipes == 2) {
            // The far piece reaches the valve's other end.
            ATTRIB_CONNECT* end = first->getConnector(0, 1);
            EXPECT_TRUE(end->isConnected());
        }
    }
}

TEST_F(ValvePatching, AFlangedValveComesBetweenTwoFlangesAndTheFirstFlangeIsHandedBack)
{
    PipeObject* p = pipe("p", 0, 1);
    // The answers stand in the order of the questions: first the valve, then, because its ends are
    // flanged, the flange.
    state.answers = {"VLVFL", "FLG"};
    Global3DEntity* first = nullptr;
    ASSERT_EQ(patchValveSequence(p, p->getConnector(0, 1), Vector(0.99, 0, 0), first, ArVALVE), "");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isFlange());
    EXPECT_EQ((std::vector<int>{ArVALVE, ArFLANGE}), state.categoriesAsked);
    // The chain is followed joint by joint: the first flange's face to the valve's (2,0), and the
    // valve's (2,1) to the face of the last flange.
    Global3DEntity* valve = partnerOf(first, first->getConnector(2, 0));
    ASSERT_NE(valve, nullptr);
    EXPECT_TRUE(valve->isValve());
    Global3DEntity* last = partnerOf(valve, valve->getConnector(2, 1));
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isFlange());
    EXPECT_NE(last, first);
}

TEST_F(ValvePatching, RefusalsLeaveNoNewObjectBehind)
{
    PipeObject* p = pipe("p", 0, 1);
    PipeObject* q = pipe("q", 1, 2);
    // The end is taken by a second pipe, so a pick close to it leaves no room for a valve.
    join(p->getConnector(0, 1), q->getConnector(0, 0));
    const int before = objectCount();
    struct Case {
        std::deque<std::string> answers;
        const char* message;
    };
    const Case cases[] = {
        {{"VLV"}, "Cannot patch a valve on a connected end of a pipe"},
        {{"VLVFL", "FLG"}, "Cannot patch a valve sequence on a connected end of a pipe"},
        // Cancelling the flanges of a flanged valve takes the valve away again.
        {{"VLVFL"}, ""},
        {{"GONE"}, "Failed to build standard object GONE"},
    };
    for (const Case& c : cases) {
        // Set anew for each case, since a refusal may leave answers in the queue.
        state.answers = c.answers;
        Global3DEntity* first = nullptr;
        EXPECT_EQ(patchValveSequence(p, p->getConnector(0, 1), Vector(0.99, 0, 0), first, ArVALVE), c.message);
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(objectCount(), before);
    }
    // Added after the loop, so it does not disturb the object counts compared there.
    StandardComponent* valve = component("valve", "oc-102", 3, 3.2, 0, 0, 0, 1);
    Global3DEntity* first = nullptr;
    EXPECT_EQ(patchValveSequence(valve, valve->getConnector(0, 0), Vector(3, 0, 0), first, ArVALVE),
              "patchValveSequence called on something other than a pipe");
}

// ------------------------------------------------ mating component, actuators

TEST_F(Patching, TheMatingComponentJoinsTheFreeFlangedEnd)
{
    StandardComponent* valve = component("valve", "oc-102", 0, 0.3, 2, 0, 2, 1);
    StandardComponent* made = nullptr;
    ASSERT_EQ(valve->patchMatingComponent("FLG", "TEST", nullptr, made), "");
    ASSERT_NE(made, nullptr);
    // Both flanged ends are free, and the first of them takes the component.
    EXPECT_EQ(partnerOf(valve, valve->getConnector(2, 0)), made);

    const int before = objectCount();
    // The lug has only a type 5 connector, which fits no end of the valve. The pointer still holds
    // the flange from the call before, so a failure must also set it to null.
    EXPECT_EQ(valve->patchMatingComponent("LUG", "TEST", nullptr, made),
              "Cannot connect these objects - incompatible connectors");
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(objectCount(), before);
    EXPECT_EQ(valve->patchMatingComponent("GONE", "TEST", nullptr, made),
              "Failed to build standard object from forge: GONE");
}

TEST_F(Patching, TheConnectorMenuBreaksAConnectionOrAddsAnActuator)
{
    StandardComponent* valve = component("valve", "oc-102", 0, 0.3, 0, 0, 0, 1);
    // The valve gets an actuator seat besides its two pipe ends, one of which is joined to the
    // pipe below.
    addConnector(valve->getBody(), SPAposition(0.15, 0, 0.2), SPAvector(0, 0, 1), 3, 0);
    PipeObject* p = pipe("p", -1, 0);
    join(p->getConnector(0, 1), valve->getConnector(0, 0));
    EXPECT_EQ(connectorMenuEntries(), (std::vector<std::string>{"&Break Connection", "&Add Actuator"}));

    // Nothing selected: nothing happens.
    EXPECT_EQ(connectorMenuEntry(valve, 1, 0), 1);
    EXPECT_TRUE(valve->getConnector(0, 0)->isConnected());
    EXPECT_EQ(connectorMenuEntry(nullptr, 1, 0), 0);

    valve->setSelectedConnector(valve->getConnector(0, 0));
    // The last argument picks the menu entry, 0 to break and 1 to add an actuator. With 2 as the
    // middle argument the joint stays; with 1 it is broken.
    EXPECT_EQ(connectorMenuEntry(valve, 2, 0), 1);
    EXPECT_TRUE(valve->getConnector(0, 0)->isConnected());
    EXPECT_EQ(connectorMenuEntry(valve, 1, 0), 1);
    EXPECT_FALSE(valve->getConnector(0, 0)->isConnected());

    // The actuator goes on the selected connector, so the selection moves from the pipe end to the
    // type 3 seat first.
    valve->setSelectedConnector(valve->getConnector(3, 0));
    state.answers = {"ACT"};
    EXPECT_EQ(connectorMenuEntry(valve, 1, 1), 1);
    Global3DEntity* actuator = partnerOf(valve, valve->getConnector(3, 0));
    ASSERT_NE(actuator, nullptr);
    EXPECT_TRUE(actuator->isActuator());
    EXPECT_EQ(state.categoriesAsked, std::vector<int>{ArACTUATOR});
}

// ------------------------------------------------------------ traced elbows

TEST(TracedElbowChoice, OnlyCandidatesThatReachedPlacementWithAUsableScoreAreChosen)
{
    struct Case {
        std::vector<float> scores;
        std::vector<bool> reached;
        int best;
    };
    // The lowest score among the candidates that reached placement wins, and the first of equals
    // is kept: 0.2 at index 1 beats the same score at index 2. A score of 100001 is too high to be
    // used, and with no usable candidate the result is -1.
    const Case cases[] = {
        {{0.5f, 0.2f, 0.2f}, {true, true, true}, 1},
        {{100001.0f, 100001.0f}, {true, true}, -1},
        {{0.1f, 0.4f}, {false, true}, 1},
        {{}, {}, -1},
        {{100000.0f, 3.0f}, {true, true}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bestTracedElbow(c.scores, c.reached), c.best);
}

TEST(TracedElbowChoice, TheAngleFilterIsFortyFiveOnlyBetweenFortyAndFifty)
{
    // The function takes radians. 45 and 49 degrees give the 45 filter, while 40 itself already
    // falls to 90.
    const double degree = std::numbers::pi / 180.0;
    EXPECT_EQ(patchAngleFilter(45 * degree), "45.000000");
    EXPECT_EQ(patchAngleFilter(40 * degree), "90.000000");
    EXPECT_EQ(patchAngleFilter(90 * degree), "90.000000");
    EXPECT_EQ(patchAngleFilter(49 * degree), "45.000000");
}

// Two pipes with a corner open between them, shaped so that ELL90 fits exactly.
class TracedElbow : public Patching {
public:
    void SetUp() override
    {
        Patching::SetUp();
        first = pipe("first", 0, 1);
        // ELL90 starts at its origin and ends at (0.15, 0, 0.15) facing +z. Placed on the first
        // pipe's end at (1, 0, 0) it reaches (1.15, 0, 0.15), where this pipe's end (0,1) is.
        second = pipeIn(nullptr, "second", Vector(1.15, 0, 1.15), Vector(1.15, 0, 0.15));
    }
    std::string patch(StandardComponent*& out)
    {
        return first->patchTracedElbow(second, first->getConnector(0, 1), second->getConnector(0, 1), out,
                                       Vector(1.0, 0, 0), Vector(1.15, 0, 0.15));
    }
    PipeObject* first = nullptr;
    PipeObject* second = nullptr;
};

TEST_F(TracedElbow, AnElbowAboveNinetyOrWithAPositiveFfIsNeverChosen)
{
    // The usable elbow comes last. ELL120 is ruled out by its angle of 120 and ELLFF by its "ff"
    // of 0.5, though both have the same ends as ELL90.
    state.listed = {"ELL120", "ELLFF", "ELL90"};
    StandardComponent* elbow = nullptr;
    ASSERT_EQ(patch(elbow), "");
    ASSERT_NE(elbow, nullptr);
    EXPECT_EQ(elbow->getKeyStringCn(), "ELL90");
    EXPECT_EQ(state.constraints["m_an"], "90.000000");
    EXPECT_EQ(partnerOf(first, first->getConnector(0, 1)), elbow);
    // Every trial was removed: the elbow is the one new object.
    int components = 0;
    // Candidates are built into the node to be tried, so the ones not chosen would be counted here
    // if they stayed.
    for (ThreeDEntity* o : listElements(node->getObjectList()))
        components += o->getType() == ArSTANDARD_COMPONENT ? 1 : 0;
    EXPECT_EQ(components, 1);
}

TEST_F(TracedElbow, NoUsableCandidateIsAFailureNotTheLastOneTried)
{
    // Both candidates get built, but neither may be handed back just because it was the last one
    // tried.
    state.listed = {"ELL120", "ELLFF"};
    const int before = objectCount();
    StandardComponent* elbow = nullptr;
    EXPECT_EQ(patch(elbow), "Failed to get any possible elbows to patch in here.\nCheck that the correct standard is "
                            "selected for elbows in the 3D Options window.");
    EXPECT_EQ(elbow, nullptr);
    // The trials must be gone again after a failure too.
    EXPECT_EQ(objectCount(), before);
}

TEST_F(TracedElbow, WithNothingListedTheUsersPickIsTried)
{
    // The list of candidates is empty here, so the patch falls back on asking for a single elbow.
    state.answers = {"ELL90"};
    StandardComponent* elbow = nullptr;
    ASSERT_EQ(patch(elbow), "");
    ASSERT_NE(elbow, nullptr);
    EXPECT_EQ(state.categoriesAsked, std::vector<int>{ArELBOW});
}

// ------------------------------------------------------- connector refresh

TEST_F(Patching, ARebuiltComponentMovesItsConnectorsAndThePipeFollows)
{
    // The valve's ends are at x = 1 and x = 1.2, which the first body below repeats exactly.
    StandardComponent* valve = component("valve", "oc-102", 1, 1.2, 0, 0, 0, 1);
    PipeObject* p = pipe("p", 0, 1);
    join(p->getConnector(0, 1), valve->getConnector(0, 0));

    // The freshly built body: the same connectors, one of them moved.
    BODY* fresh = makeCube();
    addConnector(fresh, SPAposition(1, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    addConnector(fresh, SPAposition(1.2, 0, 0), SPAvector(1, 0, 0), 0, 1);
    // Nothing has moved, so the result is 0 and the joint stays as it was.
    EXPECT_EQ(valve->refreshConnectorsFrom(listConnections(fresh)), 0);
    EXPECT_EQ(partnerOf(valve, valve->getConnector(0, 0)), p);
    EXPECT_TRUE(near(at(p, p->getConnector(0, 1)), Vector(1, 0, 0)));

    BODY* moved = makeCube();
    addConnector(moved, SPAposition(0.9, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    addConnector(moved, SPAposition(1.2, 0, 0), SPAvector(1, 0, 0), 0, 1);
    // One of the two connectors moves, from x = 1 to 0.9, so the result is 1.
    EXPECT_EQ(valve->updateConnectors(listConnections(moved)), 1);
    EXPECT_EQ(partnerOf(valve, valve->getConnector(0, 0)), p);
    EXPECT_TRUE(near(at(valve, valve->getConnector(0, 0)), Vector(0.9, 0, 0)));
    // The pipe stays joined, so its end is drawn back from 1 to 0.9 with the valve.
    EXPECT_TRUE(near(at(p, p->getConnector(0, 1)), Vector(0.9, 0, 0)));

    // A component beyond the moved end is joined again where it stands.
    StandardComponent* flange = component("flange", "oc-100", 1.3, 1.2, 0, 0, 2, 0);
    // The two ends are 0.1 apart, at 1.2 and 1.3, so the joint is a link between connectors and
    // does not need them to meet.
    join(valve->getConnector(0, 1), flange->getConnector(0, 0));
    BODY* longer = makeCube();
    addConnector(longer, SPAposition(0.9, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    addConnector(longer, SPAposition(1.25, 0, 0), SPAvector(1, 0, 0), 0, 1);
    EXPECT_EQ(valve->refreshConnectorsFrom(listConnections(longer)), 1);
    EXPECT_EQ(partnerOf(valve, valve->getConnector(0, 1)), flange);
    EXPECT_TRUE(near(at(valve, valve->getConnector(0, 1)), Vector(1.25, 0, 0)));
    // Unlike the pipe, the flange has a fixed shape and is not moved: the valve's end goes to 1.25
    // while the flange stays at 1.3, still joined.
    EXPECT_TRUE(near(at(flange, flange->getConnector(0, 0)), Vector(1.3, 0, 0)));
    // No component owns these three bodies, so the test deletes them itself.
    inBracket([&] {
        api_del_entity(fresh);
        api_del_entity(moved);
        api_del_entity(longer);
    });
}

// ------------------------------------------------ seeded patches, undo, redo

// Every object of the node with its connectors' world positions and what they are joined to.
std::string dumpPatched(RotVkNode* n)
{
    std::ostringstream out;
    // Fixed notation with six decimals makes two dumps comparable as text and hides rounding noise
    // below that.
    out.setf(std::ios::fixed);
    out.precision(6);
    std::vector<ThreeDEntity*> all;
    // Goes one level below the node's list, which takes in the pipes that belong to a run's group.
    for (ThreeDEntity* e : listElements(n->getObjectList())) {
        all.push_back(e);
        for (ThreeDEntity* m : listElements(e->getChildren()))
            all.push_back(m);
    }
    for (ThreeDEntity* e : all) {
        out << "{" << e->getType() << " " << (e->getName() ? e->getName() : "");
        if (auto* o = dynamic_cast<Global3DEntity*>(e))
            for (ATTRIB_CONNECT* c : o->connectorList()) {
                Vector p;
                o->getConnectorPositionWorld(p, c);
                // The partner is written by name and not by address, since undo and redo may
                // recreate objects. A free connector, or a partner without a name, shows as "-".
                Global3DEntity* partner = c->getConnectedPartner() ? o->ownerObjectOf(c->getConnectedPartner()) : nullptr;
                out << " (" << connectorTypeOf(c) << "," << connectorSubtypeOf(c) << " " << p.x << " " << p.y << " "
                    << p.z << " " << (partner && partner->getName() ? partner->getName() : "-") << ")";
            }
        out << "}";
    }
    return out.str();
}

// Flange and valve patches, with their failures and cancelled choices, on
// pipes along x: every step is undone and redone to exactly the model it
// left, and a failed patch leaves nothing behind.
TEST_F(Patching, SeededPatchesUndoAndRedoExactly)
{
    installEntitySync();
    std::set<std::string> succeeded;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        // Each seed has a window of its own, so the histories do not mix.
        threeDrawMulti_c w(true);
        w.setHistoryLevel(1000);
        auto* n = new RotVkNode(&w, w.getRootNode(), "ViewNode");
        n->setName("VP");
        w.noteHistoryState(1);
        std::mt19937 random(seed);
        // The three vectors run in parallel: entry i holds the model after step i, the number of
        // history states that step made, and its name for messages. Entry 0 is the empty start,
        // with no states to undo.
        std::vector<std::string> dumps{dumpPatched(n)};
        std::vector<int> states{0};
        std::vector<std::string> edits{"start"};
        int pipes = 0;
        // Ends at 16 recorded dumps; the limit of 200 covers steps that change nothing and are not
        // recorded.
        for (int step = 0; step < 200 && dumps.size() < 16; ++step) {
            std::vector<PipeObject*> present;
            for (ThreeDEntity* e : listElements(n->getObjectList()))
                if (auto* p = dynamic_cast<PipeObject*>(e); p && p->getType() == ArPIPE)
                    present.push_back(p);
            const int before = w.getNamedStateCount();
            const int objectsBefore = n->getObjectList().count;
            std::string what, message;
            // Without a pipe there is nothing to patch, so the first step adds one. After that 0
            // adds a pipe, 1 and 2 patch a flange, and 3 and 4 a valve.
            const int kind = present.empty() ? 0 : static_cast<int>(random() % 5);
            PipeObject* p = present.empty() ? nullptr : present[random() % present.size()];
            ATTRIB_CONNECT* end = p ? p->getConnector(0, random() % 2) : nullptr;
            Vector at;
            if (end) {
                Vector a, b;
                p->getConnectorPosition(a, p->getConnector(0, 0));
                p->getConnectorPosition(b, p->getConnector(0, 1));
                // Half of the picks fall in the middle of the pipe and half on the chosen end, so
                // patches both split pipes and extend their ends.
                at = random() % 2 ? (a + b) * 0.5 : (end == p->getConnector(0, 0) ? a : b);
            }
            bool failure = false;
            if (kind == 0) {
                // Each pipe lies 0.5 further along y than the one before, so the runs stay apart:
                // pipe1 is at y = 0 and pipe2 at y = 0.5.
                const double y = 0.5 * pipes++;
                auto* made = new PipeObject(Vector(0, y, 0), Vector(1, y, 0), Vector(0, y, 1), 0.05, n,
                                            ("pipe" + std::to_string(pipes)).c_str(), nullptr, "4");
                n->getObjectList().addTail(made);
                what = "pipe";
            } else if (kind == 1 || kind == 2) {
                const char* flanges[] = {"FLG", "FLGBARE", "GONE", ""};
                const std::string pick = flanges[random() % 4];
                state.answers = {pick};
                StandardComponent* out = nullptr;
                message = p->patchFlange(end, at, out);
                // A cancelled flange returns an empty message, so the empty pick has to be counted
                // as a failure separately.
                failure = !message.empty() || pick.empty();
                what = "flange " + pick;
            } else {
                // "VLVFL" without a flange stands for a user who picks a flanged valve and then
                // cancels its flanges.
                const std::deque<std::string> answers[] = {{"VLV"}, {"VLVFL", "FLG"}, {"VLVFL"}, {"GONE"}};
                state.answers = answers[random() % 4];
                what = "valve " + state.answers.front() + (state.answers.size() > 1 ? "+flanges" : "");
                Global3DEntity* first = nullptr;
                message = patchValveSequence(p, end, at, first, ArVALVE);
                // A null first object covers refusals and cancelled choices alike.
                failure = first == nullptr;
            }
            // Answers that an early refusal left unused must not reach the next step.
            state.answers.clear();
            if (failure && what.rfind("valve", 0) == 0 && message.find("split") == std::string::npos) {
                EXPECT_EQ(n->getObjectList().count, objectsBefore) << what << ": " << message;
            }
            if (failure && what.rfind("flange", 0) == 0) {
                EXPECT_EQ(n->getObjectList().count, objectsBefore) << what << ": " << message;
            }
            // Closes whatever the step did into the history, so that the count below covers the
            // whole step.
            w.noteHistoryState(1);
            const int made = w.getNamedStateCount() - before;
            // A step without a history state leaves nothing to undo and gets no entry, or the
            // vectors would no longer match the history.
            if (made == 0)
                continue;
            if (!failure)
                succeeded.insert(what);
            dumps.push_back(dumpPatched(n));
            states.push_back(made);
            edits.push_back(what);
        }
        // Works back from the last step, taking away as many states as each one made, and compares
        // with the dump before it. An assertion stops at the first difference, since all later
        // comparisons would fail with it.
        for (std::size_t i = dumps.size() - 1; i > 0; --i) {
            for (int k = 0; k < states[i]; ++k)
                ASSERT_NE(w.undo(), 0) << "undo of step " << i;
            ASSERT_EQ(dumpPatched(n), dumps[i - 1]) << "after undoing step " << i << " (" << edits[i] << ")";
        }
        // Goes forward again over the same states, so each step must be rebuilt to the model it
        // first left.
        for (std::size_t i = 1; i < dumps.size(); ++i) {
            for (int k = 0; k < states[i]; ++k)
                ASSERT_NE(w.redo(), 0) << "redo of step " << i;
            ASSERT_EQ(dumpPatched(n), dumps[i]) << "after redoing step " << i << " (" << edits[i] << ")";
        }
    }
    threeDrawClass_c::objectSyncHook() = nullptr;
    // The runs reached every kind of patch that succeeds.
    for (const char* kind : {"flange FLG", "valve VLV", "valve VLVFL+flanges"})
        EXPECT_EQ(succeeded.count(kind), 1u) << kind;
}

// Olets between crossing pipes of two runs and traced elbows in the corner
// of two pipes, each on a scene of its own along y, with the refusals and
// failures their catalogue answers give (an angle no olet has, a component
// the catalogue cannot build, a cancelled pick, no usable elbow), and
// valves on the pipes they leave: every step is undone and redone to
// exactly the model it left, and a failed patch leaves nothing behind.
TEST_F(Patching, SeededOletElbowAndValvePatchesUndoAndRedoExactly)
{
    installEntitySync();
    std::set<std::string> succeeded, failed;
    for (unsigned seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE(seed);
        threeDrawMulti_c w(true);
        w.setHistoryLevel(1000);
        auto* n = new RotVkNode(&w, w.getRootNode(), "ViewNode");
        n->setName("VP");
        // The fixture's builders put their objects into this node for the run.
        struct NodeSwap {
            RotVkNode*& slot;
            RotVkNode* saved;
            // Runs when an assertion leaves the test early too, and before the window declared
            // above it is destroyed, so the fixture does not keep a pointer into a window that is
            // gone.
            ~NodeSwap() { slot = saved; }
        } swap{node, node};
        node = n;
        w.noteHistoryState(1);
        std::mt19937 random(seed);
        std::vector<std::string> dumps{dumpPatched(n)};
        std::vector<int> states{0};
        std::vector<std::string> edits{"start"};
        int scenes = 0;
        // A scene records its pipes and its patch as two entries, so one pass can add two dumps.
        for (int step = 0; step < 60 && dumps.size() < 12; ++step) {
            const int objectsBefore = n->getObjectList().count;
            const int before = w.getNamedStateCount();
            // The patch's own states start after those of the pipes a scene adds.
            int patchStart = before;
            std::string what, message;
            bool failure = false;
            std::vector<PipeObject*> freeEnded;
            for (ThreeDEntity* e : listElements(n->getObjectList())) {
                std::vector<ThreeDEntity*> objects{e};
                for (ThreeDEntity* m : listElements(e->getChildren()))
                    objects.push_back(m);
                // Only pipes whose end (0,0) is free are collected, because that is the end the
                // valve branch below patches.
                for (ThreeDEntity* o : objects)
                    if (auto* pipeObject = dynamic_cast<PipeObject*>(o);
                        pipeObject && pipeObject->getType() == ArPIPE &&
                        !pipeObject->getConnector(0, 0)->isConnected())
                        freeEnded.push_back(pipeObject);
            }
            const int kind = static_cast<int>(random() % 3);
            // Scenes stand 3 apart along y. The number goes up only when a scene is made, so the
            // first lies at y = 0.
            const double y = 3.0 * scenes;
            if (kind == 0) {
                // An olet: the branch meets the header at x = 1 at an angle.
                const double angles[] = {44, 60, 70, 90};
                const double degrees = angles[random() % 4];
                // OLT appears twice, so half of the picks are one that the catalogue can build.
                const char* answers[] = {"OLT", "OLT", "GONE", ""};
                const std::string pick = answers[random() % 4];
                state = Prompt();
                // 60 degrees is listed only when the branch uses it. 70 is in neither list, so
                // that angle is refused whatever the pick.
                state.angles = degrees == 60 ? std::vector<std::string>{"45", "60", "90"}
                                             : std::vector<std::string>{"45", "90"};
                if (!pick.empty())
                    state.answers = {pick};
                const double a = degrees * std::numbers::pi / 180.0;
                const Vector X(1, y, 0), dir(std::cos(a), 0, std::sin(a));
                const std::string tag = std::to_string(++scenes);
                PipeObject* header = pipeIn(group(("Header" + tag).c_str()), ("header" + tag).c_str(),
                                            Vector(0, y, 0), Vector(2, y, 0));
                PipeObject* branch =
                    pipeIn(group(("Branch" + tag).c_str()), ("branch" + tag).c_str(), X + 1.0 * dir, X + 0.3 * dir);
                // The pipes are closed as a step of their own before the patch, so a failed patch
                // can be compared with the scene it started from.
                w.noteHistoryState(1);
                dumps.push_back(dumpPatched(n));
                states.push_back(w.getNamedStateCount() - before);
                edits.push_back("olet pipes " + tag);
                patchStart = w.getNamedStateCount();
                // Counted after the two groups were added; the count from the top of the loop
                // would be too low for this comparison.
                const int withPipes = n->getObjectList().count;
                StandardComponent* olet = nullptr;
                message = branch->patchOlet(header, branch->getConnector(0, 1), olet);
                failure = olet == nullptr;
                what = "olet " + std::to_string(static_cast<int>(degrees)) + " " + (pick.empty() ? "cancel" : pick);
                if (failure) {
                    EXPECT_EQ(n->getObjectList().count, withPipes) << what << ": " << message;
                    // A refused olet must not leave its seat on the header either.
                    EXPECT_EQ(header->getConnector(4, 0), nullptr) << what;
                }
            } else if (kind == 1) {
                // A traced elbow in the corner of a pipe along x and one coming down z.
                const std::string tag = std::to_string(++scenes);
                PipeObject* first = pipeIn(nullptr, ("first" + tag).c_str(), Vector(0, y, 0), Vector(1, y, 0));
                PipeObject* second =
                    pipeIn(nullptr, ("second" + tag).c_str(), Vector(1.15, y, 1.15), Vector(1.15, y, 0.15));
                w.noteHistoryState(1);
                dumps.push_back(dumpPatched(n));
                states.push_back(w.getNamedStateCount() - before);
                edits.push_back("elbow pipes " + tag);
                patchStart = w.getNamedStateCount();
                const int withPipes = n->getObjectList().count;
                state = Prompt();
                // About two draws in three list an elbow that fits; the others leave only
                // candidates that must be rejected.
                const bool usable = random() % 3 != 0;
                state.listed = usable ? std::vector<std::string>{"ELL120", "ELL90"}
                                      : std::vector<std::string>{"ELL120", "ELLFF"};
                StandardComponent* elbow = nullptr;
                message = first->patchTracedElbow(second, first->getConnector(0, 1), second->getConnector(0, 1),
                                                  elbow, Vector(1.0, y, 0), Vector(1.15, y, 0.15));
                failure = elbow == nullptr;
                what = std::string("elbow ") + (usable ? "ELL90" : "none usable");
                if (failure) {
                    EXPECT_EQ(n->getObjectList().count, withPipes) << what << ": " << message;
                }
            } else {
                // Nothing to put a valve on yet, so the step is passed over without an entry.
                if (freeEnded.empty())
                    continue;
                PipeObject* p = freeEnded[random() % freeEnded.size()];
                state = Prompt();
                const std::deque<std::string> answers[] = {{"VLV"}, {"GONE"}, {}};
                state.answers = answers[random() % 3];
                what = "valve " + (state.answers.empty() ? std::string("cancel") : state.answers.front());
                Global3DEntity* first = nullptr;
                Vector a;
                p->getConnectorPosition(a, p->getConnector(0, 0));
                // The pick is the pipe's end itself, so the valve goes on the end and the pipe is
                // not split.
                message = patchValveSequence(p, p->getConnector(0, 0), a, first, ArVALVE);
                failure = first == nullptr;
                if (failure && message.find("split") == std::string::npos) {
                    EXPECT_EQ(n->getObjectList().count, objectsBefore) << what << ": " << message;
                }
            }
            state = Prompt();
            (failure ? failed : succeeded).insert(what);
            w.noteHistoryState(1);
            // Counted from the patch's own start, because the states of the scene's pipes are
            // already recorded with their own step.
            const int madeStates = w.getNamedStateCount() - patchStart;
            if (madeStates == 0) {
                // A patch that made no state must also have changed nothing; a change outside the
                // history could not be undone.
                EXPECT_EQ(dumpPatched(n), dumps.back()) << what << " changed the model without a history state";
                continue;
            }
            dumps.push_back(dumpPatched(n));
            states.push_back(madeStates);
            edits.push_back(what);
        }
        // Walks back over pipe steps and patches alike, until the model is the empty start again.
        for (std::size_t i = dumps.size() - 1; i > 0; --i) {
            for (int k = 0; k < states[i]; ++k)
                ASSERT_NE(w.undo(), 0) << "undo of step " << i;
            ASSERT_EQ(dumpPatched(n), dumps[i - 1]) << "after undoing step " << i << " (" << edits[i] << ")";
        }
        for (std::size_t i = 1; i < dumps.size(); ++i) {
            for (int k = 0; k < states[i]; ++k)
                ASSERT_NE(w.redo(), 0) << "redo of step " << i;
            ASSERT_EQ(dumpPatched(n), dumps[i]) << "after redoing step " << i << " (" << edits[i] << ")";
        }
    }
    threeDrawClass_c::objectSyncHook() = nullptr;
    // The runs reached every kind of patch that succeeds and each refusal.
    for (const char* kind : {"olet 44 OLT", "olet 90 OLT", "elbow ELL90", "valve VLV"})
        EXPECT_EQ(succeeded.count(kind), 1u) << kind;
    // The names join the scene and the pick. "olet 70 OLT" fails although the catalogue can build
    // OLT, because the angle is refused first; "olet 90 GONE" passes the angle and fails at the
    // build.
    for (const char* kind : {"olet 70 OLT", "olet 90 GONE", "elbow none usable", "valve GONE"})
        EXPECT_EQ(failed.count(kind), 1u) << kind;
}

}  // namespace
