// Elbows and bends between two pipes: the choice by sweep angle and size,
// the sweep-angle and bend-radius prompts, and the fit into the corner.
#include "modeller/components/Forge.h"
#include "modeller/pipework/ForgeModelBuild.h"
#include "modeller/dialogs/BendRadiusPopUp.h"
#include "modeller/dialogs/EntityPromptBoxes.h"
#include "modeller/entities/ComponentConnection.h"
#include "modeller/entities/EntitySync.h"
#include "modeller/entities/tests/window/PipeRunFixture.h"
#include "modeller/pipework/PipeworkPatching.h"
#include "modeller/pipework/tests/StandardsDialogSpy.h"
#include "modeller/solids/ATTRIB_CONNECT.h"

#include <QDialog>
#include <QInputDialog>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <iostream>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// What the catalogue and the user answer during one test.
struct Script {
    std::vector<std::string> elbowAngles, bendAngles;
    bool choose = true;
    std::string name = "ELL", standard = "ANSI B16.9";
    int variableCount = 0;
    std::vector<std::string> variableNames;
    std::string sweepAnswer;  // empty: cancel the sweep-angle prompt
    bool cancelRadius = false;
    const char* radiusButton = "1.5 D";
    // Seen on the way.
    int chooserCalls = 0;
    std::vector<int> categories;
    std::multimap<std::string, std::string> constraints;
    std::map<std::string, std::string> variablesAtBuild;
    std::vector<std::string> sweepItems;
    StandardComponent* built = nullptr;
    RotVkNode* node = nullptr;
    double pipeRadius = 0.05, bendRadius = 0.2, angle = std::numbers::pi / 2;
};
Script* script = nullptr;

std::vector<std::string> angles(const std::string&, int code, const std::string&, const std::string&)
{
    return code == 101 ? script->elbowAngles : script->bendAngles;
}

bool choose(const std::vector<int>& categories, const std::pair<double, double>&,
            const std::multimap<std::string, std::string>& constraints, std::string& name, std::string& standard)
{
    ++script->chooserCalls;
    script->categories = categories;
    script->constraints = constraints;
    if (!script->choose)
        return false;
    name = script->name;
    standard = script->standard;
    return true;
}

int variables(const std::string&, const std::string&)
{
    for (const std::string& n : script->variableNames)
        getForge()->setVariable(n, "0");
    return script->variableCount;
}

bool build(RotVkNode* node, ThreeDEntity*, StandardComponent*& out, const std::string& name, const std::string&)
{
    script->variablesAtBuild = getForge()->getVariables();
    out = makeCustomBend(node, script->angle, script->pipeRadius, script->bendRadius, "4", name, "ANSI B16.9", 101);
    if (out)
        node->getObjectList().addTail(out);
    script->built = out;
    return out != nullptr;
}

int answer(QDialog& dialog)
{
    if (auto* input = dynamic_cast<QInputDialog*>(&dialog)) {
        for (const QString& item : input->comboBoxItems())
            script->sweepItems.push_back(item.toStdString());
        if (script->sweepAnswer.empty())
            return QDialog::Rejected;
        input->setTextValue(QString::fromStdString(script->sweepAnswer));
        return QDialog::Accepted;
    }
    if (script->cancelRadius)
        return QDialog::Rejected;
    for (QRadioButton* button : dialog.findChildren<QRadioButton*>())
        if (button->text().contains(script->radiusButton))
            button->setChecked(true);
    return QDialog::Accepted;
}

void quietWarning(const std::string&, const std::string&) {}

class BendPatchingTest : public PipeRunTest {
public:
    void SetUp() override
    {
        PipeRunTest::SetUp();
        script = &s;
        s.node = node;
        // The engine installs the program's catalogue hooks when it is first
        // made: make it before the test's own replace them.
        savedWarning = setCatalogueWarningEntry(&quietWarning);
        getForge();
        savedEntries = pipeworkCatalogue();
        savedValues = catalogueDimensionValues();
        pipeworkCatalogue() = {&choose, &variables, &build};
        catalogueDimensionValues() = &angles;
        savedAnswerer = setPromptAnswerer(&answer);
    }
    void TearDown() override
    {
        if (Forge* engine = getForge())
            engine->clearVariables();
        setCatalogueWarningEntry(savedWarning);
        setPromptAnswerer(savedAnswerer);
        catalogueDimensionValues() = savedValues;
        pipeworkCatalogue() = savedEntries;
        script = nullptr;
        threeDrawClass_c::objectSyncHook() = nullptr;
        PipeRunTest::TearDown();
    }
    // A pipe from a to b (its open end (0,1) at b), radius r.
    PipeObject* pipeBetween(const char* name, const Vector& a, const Vector& b, double r = 0.05)
    {
        auto* p = new PipeObject(a, b, a + v(0, 0, 1), r, node, name, nullptr, "4");
        node->getObjectList().addTail(p);
        return p;
    }
    // Two pipes whose open ends meet at the origin so that the run turns by sweep degrees.
    void corner(double sweepDegrees, double r = 0.05)
    {
        const double turn = sweepDegrees / 57.29577951308232;
        pipe1 = pipeBetween("pipe1", v(-2, 0, 0), v(-0.5, 0, 0), r);
        const Vector out(std::cos(turn), std::sin(turn), 0);
        // The second pipe leaves the corner along out; its open end faces the corner.
        pipe2 = pipeBetween("pipe2", 2.0 * out, 0.5 * out, r);
    }
    Global3DEntity::PatchResult elbowFor(StandardComponent*& made)
    {
        return pipe1->buildElbowForAngle(node, nullptr, {4, 4}, pipe1->getConnector(0, 1), pipe2->getConnector(0, 1),
                                         pipe2, made);
    }
    int objectCount() const { return node->getObjectList().length(); }

    Script s;
    PipeworkCatalogue savedEntries;
    CatalogueDimensionValues savedValues = nullptr;
    PromptAnswerer savedAnswerer = nullptr;
    CatalogueWarningEntry savedWarning = nullptr;
};

// Two open ends facing the same way need a return bend: nothing is offered or built.
TEST_F(BendPatchingTest, OpenEndsFacingTheSameWayAskForAReturnBend)
{
    pipe1 = pipeBetween("pipe1", v(0, 0, 0), v(1, 0, 0));
    pipe2 = pipeBetween("pipe2", v(0, 1, 0), v(1, 1, 0));
    const int before = objectCount();
    StandardComponent* made = nullptr;
    const auto result = pipe1->buildElbowForAngle(node, nullptr, {4, 4}, pipe1->getConnector(0, 1),
                                                  pipe2->getConnector(0, 1), pipe2, made);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, "Return bends must be patched to one pipe and manipulated to fit the second pipe.  Then use "
                       "patch pipework to connect.");
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(s.chooserCalls, 0);
    EXPECT_EQ(objectCount(), before);
}

struct AngleCase {
    const char* what;
    double sweep;
    std::vector<std::string> elbows, bends;
    std::vector<int> categories;  // empty: no elbow fits
    std::vector<std::string> angleConstraints;
};

// The corner's sweep picks the catalogue's elbows and bends that fit it.
TEST_F(BendPatchingTest, CornerAngleChoosesTheElbowsAndBendsOffered)
{
    const AngleCase cases[] = {
        {"47 degrees takes the 45 degree elbow", 47, {"45", "90"}, {}, {ArELBOW}, {"45"}},
        {"50 degrees is not within 5 of 45", 50, {"45", "90"}, {}, {}, {}},
        {"a variable elbow near 45", 42, {"VAR"}, {}, {ArELBOW}, {"VAR"}},
        {"a variable elbow near 90", 94, {"VAR"}, {}, {ArELBOW}, {"VAR"}},
        {"a variable elbow does not make 60", 60, {"VAR"}, {}, {}, {}},
        {"bends fit any angle", 120, {"45", "90"}, {"VAR"}, {ArCATALOGUE_BEND}, {"VAR"}},
        {"a fixed elbow and bends", 89, {"90"}, {"VAR"}, {ArELBOW, ArCATALOGUE_BEND}, {"90", "VAR"}},
    };
    for (const AngleCase& c : cases) {
        SCOPED_TRACE(c.what);
        freshNode();
        s = Script{};
        s.node = node;
        s.elbowAngles = c.elbows;
        s.bendAngles = c.bends;
        s.choose = false;
        corner(c.sweep);
        StandardComponent* made = nullptr;
        const auto result = elbowFor(made);
        ASSERT_TRUE(result.has_value());
        if (c.categories.empty()) {
            EXPECT_EQ(*result, "No elbows available for this angle. Fitting cancelled.");
            EXPECT_EQ(s.chooserCalls, 0);
            continue;
        }
        EXPECT_EQ(*result, "Operation Cancelled");
        EXPECT_EQ(s.categories, c.categories);
        std::vector<std::string> seen;
        for (auto [it, end] = s.constraints.equal_range("m_an"); it != end; ++it)
            seen.push_back(it->second);
        EXPECT_EQ(seen, c.angleConstraints);
    }
}

// Without both connectors every elbow (45 to 90) and bend (5 to 180) is offered.
TEST_F(BendPatchingTest, WithoutConnectorsTheWholeAngleRangesAreOffered)
{
    pipe1 = pipeBetween("pipe1", v(0, 0, 0), v(1, 0, 0));
    s.variableCount = 1;
    s.variableNames = {"m_an"};
    StandardComponent* made = nullptr;
    auto result = pipe1->buildElbowForAngle(node, nullptr, {4, 4}, nullptr, nullptr, nullptr, made);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, "Fitting cancelled.");
    EXPECT_EQ(s.categories, (std::vector<int>{ArELBOW, ArCATALOGUE_BEND}));
    EXPECT_EQ(s.sweepItems, (std::vector<std::string>{"45", "90"}));
    EXPECT_EQ(made, nullptr);

    s.sweepItems.clear();
    s.variableCount = 3;
    s.variableNames = {"m_an", "ri", "ro"};
    result = pipe1->buildElbowForAngle(node, nullptr, {4, 4}, nullptr, nullptr, nullptr, made);
    ASSERT_EQ(s.sweepItems.size(), 176u);
    EXPECT_EQ(s.sweepItems.front(), "5");
    EXPECT_EQ(s.sweepItems.back(), "180");
}

// The elbow's choice in the standards dialog keeps to the end type of the
// pipe's open end, and names the pipe and its description should no table
// be compatible.
TEST_F(BendPatchingTest, TheDialogKeepsToTheEndTypeOfThePipesOpenEnd)
{
    s.elbowAngles = {"90"};
    corner(90);
    pipe1->setKeyStringText("ct+0,0,1,0,1,1-ds+Pipe-sz+4");
    StandardsDialogSpy seen("ELL");
    StandardComponent* made = nullptr;
    const auto result = elbowFor(made);
    ASSERT_FALSE(result.has_value()) << *result;
    EXPECT_EQ(seen.keys, (KeyConstraints{{"m_an", "90"}}));
    EXPECT_EQ(seen.endTypes, (ConnectionTypeSet{{0, 1, 1}}));
    EXPECT_EQ(seen.name, "pipe1");
    EXPECT_EQ(seen.label, "Pipe");
}

// A pipe without a name is chosen for as any other: the line naming it is
// written empty, and standard output stays usable for every later line.
TEST_F(BendPatchingTest, AnUnnamedPipeLeavesStandardOutputUsable)
{
    s.elbowAngles = {"90"};
    corner(90);
    pipe1->setName(nullptr);
    StandardsDialogSpy seen("ELL");
    StandardComponent* made = nullptr;
    elbowFor(made);
    EXPECT_TRUE(std::cout.good());
    std::cout.clear();
}

// A bend of factor 1.5 on a connector of radius 0.1: radius 0.3, "ri" 0.2 and "ro" 0.4.
TEST_F(BendPatchingTest, BendRadiusFactorSetsTheBendsRadiiAndName)
{
    s.bendAngles = {"VAR"};
    s.name = "BEND";
    s.variableCount = 3;
    s.variableNames = {"m_an", "ri", "ro"};
    s.sweepAnswer = "90";
    corner(90, 0.1);
    StandardComponent* made = nullptr;
    const auto result = elbowFor(made);
    ASSERT_FALSE(result.has_value()) << *result;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(s.sweepItems, (std::vector<std::string>{"90"}));
    EXPECT_EQ(s.variablesAtBuild["ri"], "0.2000");
    EXPECT_EQ(s.variablesAtBuild["ro"], "0.4000");
    EXPECT_EQ(s.variablesAtBuild["m_an"], "90.0000");
    EXPECT_EQ(s.variablesAtBuild["cn"], "BEND/0.3000/90");
    // The engine's variables do not outlive the build.
    EXPECT_FALSE(getForge()->hasVariables());

    // Cancelling the radius prompt builds nothing.
    freshNode();
    s.node = node;
    s.cancelRadius = true;
    s.built = nullptr;
    corner(90, 0.1);
    EXPECT_EQ(elbowFor(made).value_or(""), "Fitting cancelled");
    EXPECT_EQ(s.built, nullptr);
    EXPECT_FALSE(getForge()->hasVariables());
}

// The elbow goes into the corner; the pipe ends move onto its ends and are linked to it.
TEST_F(BendPatchingTest, ElbowIsFittedIntoTheCornerAndJoinedToBothPipes)
{
    corner(90);
    StandardComponent* elbow = makeCustomBend(node, std::numbers::pi / 2, 0.05, 0.2, "4", "ELL", "ANSI B16.9", 101);
    ASSERT_NE(elbow, nullptr);
    node->getObjectList().addTail(elbow);
    installEntitySync();
    window->setHistoryLevel(1000);
    window->noteHistoryState(1);
    const int before = window->getNamedStateCount();

    const auto result = pipe1->fitBendBetween(pipe2, elbow, false);
    ASSERT_FALSE(result.has_value()) << *result;
    Vector end1, end2;
    pipe1->getConnectorPosition(end1, pipe1->getConnector(0, 1));
    pipe2->getConnectorPosition(end2, pipe2->getConnector(0, 1));
    EXPECT_NEAR(vectorLength(end1 - v(-0.2, 0, 0)), 0.0, 1e-6) << end1.x << " " << end1.y << " " << end1.z;
    EXPECT_NEAR(vectorLength(end2 - v(0, 0.2, 0)), 0.0, 1e-6) << end2.x << " " << end2.y << " " << end2.z;
    EXPECT_TRUE(pipe1->getConnector(0, 1)->isConnected());
    EXPECT_TRUE(pipe2->getConnector(0, 1)->isConnected());
    EXPECT_EQ(pipe1->ownerObjectOf(pipe1->getConnector(0, 1)->getConnectedPartner()), elbow);
    EXPECT_EQ(pipe2->ownerObjectOf(pipe2->getConnector(0, 1)->getConnectedPartner()), elbow);

    // Undo takes the corner back to where it was.
    window->noteHistoryState(1);
    const int made = window->getNamedStateCount() - before;
    ASSERT_GT(made, 0);
    for (int k = 0; k < made; ++k)
        ASSERT_NE(window->undo(), 0);
    Vector back;
    PipeObject* first = nullptr;
    for (ThreeDEntity* e : listElements(node->getObjectList()))
        if (e->getName() == std::string("pipe1"))
            first = dynamic_cast<PipeObject*>(e);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->getConnector(0, 1), nullptr);
    first->getConnectorPosition(back, first->getConnector(0, 1));
    EXPECT_NEAR(vectorLength(back - v(-0.5, 0, 0)), 0.0, 1e-6);
    EXPECT_FALSE(first->getConnector(0, 1)->isConnected());
}

// The patch command between two pipes: the elbow is chosen for the corner, built and fitted.
TEST_F(BendPatchingTest, PatchCommandFitsTheChosenElbowBetweenTwoPipes)
{
    s.elbowAngles = {"45", "90"};
    corner(90);
    const int before = objectCount();
    Global3DEntity* made = nullptr;
    const auto result = pipe1->patchComponent(pipe2, pipe1->getConnector(0, 1), pipe2->getConnector(0, 1), ArELBOW,
                                              made, {4, 4}, false);
    ASSERT_FALSE(result.has_value()) << *result;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, s.built);
    EXPECT_EQ(objectCount(), before + 1);
    EXPECT_EQ(s.constraints.find("m_an")->second, "90");
    EXPECT_EQ(pipe1->ownerObjectOf(pipe1->getConnector(0, 1)->getConnectedPartner()), made);
    EXPECT_EQ(pipe2->ownerObjectOf(pipe2->getConnector(0, 1)->getConnectedPartner()), made);
    EXPECT_NEAR(xOf(pipe1, pipe1->getConnector(0, 1)), -0.2, 1e-6);

    // A corner the catalogue has no elbow for builds nothing.
    freshNode();
    s.node = node;
    s.built = nullptr;
    corner(60);
    const int count = objectCount();
    EXPECT_EQ(pipe1->patchComponent(pipe2, pipe1->getConnector(0, 1), pipe2->getConnector(0, 1), ArELBOW, made,
                                    {4, 4}, false)
                  .value_or(""),
              "No elbows available for this angle. Fitting cancelled.");
    EXPECT_EQ(objectCount(), count);
    EXPECT_EQ(made, nullptr);
}

// Place-only moves the elbow into the corner and leaves the pipes alone.
TEST_F(BendPatchingTest, PlaceOnlyLeavesThePipesAlone)
{
    corner(90);
    StandardComponent* elbow = makeCustomBend(node, std::numbers::pi / 2, 0.05, 0.2, "4", "ELL", "ANSI B16.9", 101);
    node->getObjectList().addTail(elbow);
    ASSERT_FALSE(pipe1->fitBendBetween(pipe2, elbow, true).has_value());
    Vector end1, a, b;
    pipe1->getConnectorPosition(end1, pipe1->getConnector(0, 1));
    EXPECT_NEAR(vectorLength(end1 - v(-0.5, 0, 0)), 0.0, 1e-9);
    EXPECT_FALSE(pipe1->getConnector(0, 1)->isConnected());
    elbow->getConnectorPosition(a, elbow->getConnectorBySubtype(0));
    elbow->getConnectorPosition(b, elbow->getConnectorBySubtype(1));
    // Its ends lie on the two run axes, 0.2 from the corner.
    for (const Vector& p : {a, b}) {
        EXPECT_NEAR(vectorLength(p), 0.2, 1e-6);
        EXPECT_NEAR(std::fabs(p.x) * std::fabs(p.y), 0.0, 1e-6);
    }
}

// Runs that never meet, or an elbow whose ends face the same way, are refused.
TEST_F(BendPatchingTest, ParallelRunsAndReturnBendsAreRefused)
{
    pipe1 = pipeBetween("pipe1", v(-2, 0, 0), v(-0.5, 0, 0));
    pipe2 = pipeBetween("pipe2", v(-2, 1, 0), v(-0.5, 1, 0));
    StandardComponent* elbow = makeCustomBend(node, std::numbers::pi / 2, 0.05, 0.2, "4", "ELL", "ANSI B16.9", 101);
    node->getObjectList().addTail(elbow);
    const auto result = pipe1->fitBendBetween(pipe2, elbow, false);
    ASSERT_TRUE(result.has_value());
    EXPECT_NE(result->find("Return bends"), std::string::npos);
    EXPECT_FALSE(pipe1->getConnector(0, 1)->isConnected());

    // A component whose two ends face the same way.
    freshNode();
    corner(90);
    StandardComponent* u = component("u", "oc-101", 0, 0.2, 0, 0, 0, 1);
    ATTRIB_CONNECT* second = u->getConnectorBySubtype(1);
    inBracket([&] { api_connection_set_direction(second, SPAvector(-1, 0, 0)); });
    const auto refused = pipe1->fitBendBetween(pipe2, u, false);
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find("Return bends"), std::string::npos);
}

// A pipe connected at both ends has no free connection for the bend.
TEST_F(BendPatchingTest, ConnectedPipesHaveNoFreeConnection)
{
    corner(90);
    StandardComponent* elbow = makeCustomBend(node, std::numbers::pi / 2, 0.05, 0.2, "4", "ELL", "ANSI B16.9", 101);
    node->getObjectList().addTail(elbow);
    StandardComponent* cap1 = component("cap1", "oc-100", -0.5, -0.4, 0, 0, 2, 0);
    StandardComponent* cap0 = component("cap0", "oc-100", -2.1, -2.0, 0, 0, 2, 0);
    join(pipe1->getConnector(0, 1), cap1->getConnector(0, 0));
    join(pipe1->getConnector(0, 0), cap0->getConnector(0, 0));
    EXPECT_EQ(pipe1->fitBendBetween(pipe2, elbow, false).value_or(""), "No free connections on first pipe");
    EXPECT_EQ(pipe2->fitBendBetween(pipe1, elbow, false).value_or(""), "No free connections on second pipe");
}

// A flange as the first object: the pipe behind it moves onto the elbow's end
// plane shifted by the flange's "bk"; the flange's free end joins the elbow.
TEST_F(BendPatchingTest, PipeBehindAFlangeIsTrimmedByTheFlangesLength)
{
    PipeObject* behind = pipeBetween("behind", v(-2, 0, 0), v(-0.6, 0, 0));
    StandardComponent* flange = component("flange", "oc+100-bk+0.01", -0.6, -0.5, 0, 0, 2, 0);
    join(behind->getConnector(0, 1), flange->getConnector(0, 0));
    const Vector out(0, 1, 0);
    pipe2 = pipeBetween("pipe2", 2.0 * out, 0.5 * out);
    StandardComponent* elbow = makeCustomBend(node, std::numbers::pi / 2, 0.05, 0.2, "4", "ELL", "ANSI B16.9", 101);
    node->getObjectList().addTail(elbow);
    const auto result = flange->fitBendBetween(pipe2, elbow, false);
    ASSERT_FALSE(result.has_value()) << *result;
    EXPECT_NEAR(xOf(behind, behind->getConnector(0, 1)), -0.21, 1e-6);
    EXPECT_NEAR(xOf(behind, behind->getConnector(0, 0)), -2.0, 1e-6);
    EXPECT_EQ(flange->ownerObjectOf(flange->getConnector(2, 0)->getConnectedPartner()), elbow);
    EXPECT_EQ(pipe2->ownerObjectOf(pipe2->getConnector(0, 1)->getConnectedPartner()), elbow);
}

// A run that leads back to where it started holds no pipe: the walk ends and that run is not joined.
TEST_F(BendPatchingTest, RunWalkThatLoopsBackEnds)
{
    StandardComponent* flange = component("flange", "oc+100", -0.6, -0.5, 0, 0, 2, 0);
    StandardComponent* spacer = component("spacer", "oc+112", -0.7, -0.6, 0, 0, 0, 1);
    join(flange->getConnector(0, 0), spacer->getConnector(0, 1));
    const Vector out(0, 1, 0);
    pipe2 = pipeBetween("pipe2", 2.0 * out, 0.5 * out);
    StandardComponent* elbow = makeCustomBend(node, std::numbers::pi / 2, 0.05, 0.2, "4", "ELL", "ANSI B16.9", 101);
    node->getObjectList().addTail(elbow);
    const auto result = flange->fitBendBetween(pipe2, elbow, false);
    ASSERT_FALSE(result.has_value()) << *result;
    EXPECT_FALSE(flange->getConnector(2, 0)->isConnected());
    EXPECT_EQ(pipe2->ownerObjectOf(pipe2->getConnector(0, 1)->getConnectedPartner()), elbow);
}

}  // namespace
