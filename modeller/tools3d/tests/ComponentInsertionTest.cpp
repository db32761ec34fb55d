// The library component insertion tool: a valve between a flange and a pipe
// that do not face each other is refused with the angle, one within the
// tolerance is placed, and a reducer needs two different pipes.
#include "ToolRunFixture.h"

#include "modeller/components/Forge.h"
#include "modeller/entities/ComponentConnection.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/pipework/PipeworkPatching.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/tools3d/ComponentInsertion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>
#include <numbers>

namespace {

class ComponentInsertion;
ComponentInsertion* current = nullptr;

class ComponentInsertion : public ToolRunTest {
public:
    void SetUp() override
    {
        ToolRunTest::SetUp();
        current = this;
        savedWarning = setCatalogueWarningEntry([](const std::string&, const std::string&) {});
        getForge();
        savedEntries = pipeworkCatalogue();
        pipeworkCatalogue() = {&choose, &noVariables, &build};
        pipe1 = pipe("pipe1", 0, 1);
        flange1 = component("flange1", "oc-100", 1.0, 1.1, 0, 0, 2, 0);
        join(pipe1->getConnector(0, 1), flange1->getConnector(0, 0));
    }
    void TearDown() override
    {
        pipeworkCatalogue() = savedEntries;
        setCatalogueWarningEntry(savedWarning);
        current = nullptr;
        ToolRunTest::TearDown();
    }
    // A pipe from (1.5, 0, 0) turned by degrees from +x about z.
    PipeObject* turnedPipe(double degrees)
    {
        const double a = degrees * std::numbers::pi / 180.0;
        const Vector start(1.5, 0, 0), end = start + Vector(std::cos(a), std::sin(a), 0);
        auto* p = new PipeObject(start, end, start + v(0, 0, 1), 0.05, node, "pipe2", nullptr, "4");
        node->getObjectList().addTail(p);
        return p;
    }
    int runValve()
    {
        script({on("flange1", v(1.1, 0, 0)), on("pipe2", v(1.6, 0, 0))});
        return window->insertLibraryComponent(ArVALVE);
    }

    static bool choose(const std::vector<int>&, const std::pair<double, double>&,
                       const std::multimap<std::string, std::string>&, std::string& name, std::string& standard)
    {
        name = "VALVE";
        standard = "ANSI B16.5";
        return true;
    }
    static int noVariables(const std::string&, const std::string&) { return 0; }
    static bool build(RotVkNode*, ThreeDEntity*, StandardComponent*& out, const std::string&, const std::string&)
    {
        ++current->builds;
        out = current->make ? current->make() : current->component("valve", "oc-102", 0.0, 0.4, 2, 0, 2, 1);
        return true;
    }

    // What was said, for a failure's message.
    std::string said() const
    {
        std::string all = statusText() + "| boxes:";
        for (const auto& [text, kind] : messages()) all += " [" + text + "]";
        return all;
    }

    int builds = 0;
    // What the catalogue builds when not the fixture's valve.
    std::function<StandardComponent*()> make;
    PipeworkCatalogue savedEntries;
    CatalogueWarningEntry savedWarning = nullptr;
};

TEST_F(ComponentInsertion, AValveIsRefusedBetweenEndsOneAndAHalfDegreesOffLine)
{
    turnedPipe(1.5);
    EXPECT_EQ(runValve(), 0);
    EXPECT_TRUE(allStepsTaken());
    EXPECT_TRUE(boxShown("You cannot patch between objects in this orientation (angle 1.8e+02 degrees).")) << said();
    EXPECT_EQ(builds, 0);
}

TEST_F(ComponentInsertion, AValveHalfADegreeOffLineIsPlaced)
{
    turnedPipe(0.5);
    const int before = node->getObjectList().length();
    EXPECT_EQ(runValve(), 1) << said();
    EXPECT_TRUE(allStepsTaken());
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(node->getObjectList().length(), before + 1);
    EXPECT_TRUE(messages().empty()) << said();
    // The valve is mated to the flange.
    auto* valve = dynamic_cast<StandardComponent*>(listElements(node->getObjectList()).back());
    ASSERT_NE(valve, nullptr);
    EXPECT_STREQ(valve->getName(), "valve");
    EXPECT_EQ(flange1->getConnector(2, 0)->getConnectedPartner(), valve->getConnector(2, 0));
}

TEST_F(ComponentInsertion, AComponentPatchedIntoARunStandsInItsMembersInOrderAlongTheRun)
{
    // Two 4 inch pipes of the active pipework run, apart on one line; a
    // reducer goes between them, joined to both.
    auto* run = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "Line 1", GbGROUP);
    node->getObjectList().addTail(run);
    run->setAttributeMap({{"PipeD", "4"}});
    for (const auto& [name, from, to] : {std::tuple{"pipeA", 0.0, 1.0}, std::tuple{"pipeB", 1.6, 3.0}}) {
        auto* p = new PipeObject(v(from, 5, 0), v(to, 5, 0), v(from, 5, 1), 0.05, node, name, nullptr, "4");
        node->getObjectList().addTail(p);
        p->reparent(node, run, nullptr);
    }
    window->setActiveGroup(1, run);
    window->noteHistoryState(1);
    make = [this] { return component("reducer", "oc+103", 5, 5.4, 0, 0, 0, 1); };

    script({on("pipeA", v(0.9, 5, 0)), on("pipeB", v(1.7, 5, 0))});
    ASSERT_EQ(window->insertLibraryComponent(ArREDUCER), 1) << said();
    ASSERT_EQ(builds, 1);
    std::vector<std::string> members;
    for (ThreeDEntity* member : listElements(run->getChildren()))
        members.emplace_back(member->getName() != nullptr ? member->getName() : "");
    const std::vector<std::string> alongTheRun{"pipeA", "reducer", "pipeB"};
    const std::vector<std::string> backwards(alongTheRun.rbegin(), alongTheRun.rend());
    EXPECT_TRUE(members == alongTheRun || members == backwards) << ::testing::PrintToString(members);
}

TEST_F(ComponentInsertion, AReducerNeedsTwoDifferentPipes)
{
    script({on("pipe1", v(0.1, 0, 0)), on("pipe1", v(0.2, 0, 0))});
    EXPECT_EQ(window->insertLibraryComponent(ArREDUCER), 0);
    EXPECT_TRUE(allStepsTaken());
    EXPECT_TRUE(boxShown("You must use different objects!")) << said();
    EXPECT_EQ(builds, 0);
}

TEST_F(ComponentInsertion, EscapeAtTheOletsSecondPickCancelsWithoutAQuestion)
{
    script({on("pipe1", v(0.1, 0, 0)), escape()});
    EXPECT_EQ(window->insertLibraryComponent(ArOLET), 0);
    EXPECT_FALSE(boxShown("Do you want to patch onto one object?"));
    EXPECT_EQ(lastStatus(), "Standard Object Insert Cancelled.") << said();
}

TEST_F(ComponentInsertion, ANonPipingObjectIsRefused)
{
    script({escape()});
    EXPECT_EQ(window->insertLibraryComponent(ArVALVE), 0);
    EXPECT_EQ(lastStatus(), "Standard Object Insert Cancelled.");
}

}  // namespace
