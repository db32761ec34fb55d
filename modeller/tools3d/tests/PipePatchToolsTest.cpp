// Reducer, bend and valve patches between two picked pipes, and the bend
// geometry between two pipes on its own.
#include "ToolRunFixture.h"

#include "modeller/entities/EntitySync.h"

#include "modeller/dialogs/BendRadiusPopUp.h"
#include "modeller/dialogs/EntityPromptBoxes.h"
#include "modeller/primitives/BendObject.h"
#include "modeller/primitives/ConeObject.h"
#include "modeller/tools3d/PipePatchTools.h"
#include "modeller/view3d/WindowCommands.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <memory>

namespace {

// Joins pairs of pipes with bends, reducers and valves, and checks the geometry, the messages and
// what is left in the node. The bend geometry tests call computePatchBend directly on two tubes.
// The tool tests script the picks first, then run the window's patch command, which takes those
// picks in order. A static answer record stands in for the user at the bend radius dialog; it is
// shared by the whole class, so SetUp resets it before each test and a test changes it before
// running the tool.
class PipePatchToolsTest : public ToolRunTest {
public:
    void SetUp() override
    {
        ToolRunTest::SetUp();
        installEntitySync();
        radius() = RadiusAnswer{};
        // The answerer is process-wide, so the one found here is kept for TearDown to put back.
        previousAnswerer = setPromptAnswerer(answerPrompt);
    }
    void TearDown() override
    {
        setPromptAnswerer(previousAnswerer);
        ToolRunTest::TearDown();
        // The hook is static and outlives the fixture; left set, it would still be there for tests
        // that never installed it.
        threeDrawClass_c::objectSyncHook() = nullptr;
    }
    // Appends the pipe to the node's list, where the tools and the counting helpers look for it;
    // the returned pointer is for reading its ends after a tool has run. The default radius of
    // 0.05 makes an outside diameter of 0.1, the figure the bend factors multiply.
    PipeObject* tube(const char* name, const Vector& start, const Vector& end, double radius = 0.05)
    {
        auto* p = new PipeObject(start, end, radius, node, name, nullptr);
        node->getObjectList().addTail(p);
        return p;
    }
    template <class Kind>
    int countOf() const
    {
        int n = 0;
        for (ThreeDEntity* e : listElements(node->getObjectList()))
            if (dynamic_cast<Kind*>(e) != nullptr) ++n;
        return n;
    }
    template <class Kind>
    Kind* firstOf() const
    {
        // The first match in list order is returned, and null if there is none, so callers check
        // the count or the pointer first.
        for (ThreeDEntity* e : listElements(node->getObjectList()))
            if (auto* k = dynamic_cast<Kind*>(e)) return k;
        return nullptr;
    }
    // How the bend radius dialog is answered: the choice (none: as it
    // opens), then OK or Cancel.
    struct RadiusAnswer {
        // A pointer to member can name the button before the dialog exists; it is applied once the
        // tool has opened one.
        QRadioButton* BendRadiusPopUp::*choice = nullptr;
        bool accept = true;
        int asked = 0;
    };
    // Static because answerPrompt is a plain function and has no fixture to read from.
    static RadiusAnswer& radius()
    {
        static RadiusAnswer answer;
        return answer;
    }
    static int answerPrompt(QDialog& dialog)
    {
        auto* bend = qobject_cast<BendRadiusPopUp*>(&dialog);
        // Prompts other than the bend radius dialog are answered as cancelled and are not counted.
        if (bend == nullptr) return QDialog::Rejected;
        ++radius().asked;
        // Free form is checked first, so a null choice means free form whatever the dialog opened
        // with; a given choice is then checked over it.
        bend->buttonFreeForm->setChecked(true);
        if (radius().choice != nullptr) (bend->*radius().choice)->setChecked(true);
        return radius().accept ? QDialog::Accepted : QDialog::Rejected;
    }
    void answerRadius(QRadioButton* BendRadiusPopUp::*choice, bool accept)
    {
        radius().choice = choice;
        radius().accept = accept;
    }
    static void expectNear(const Vector& a, const Vector& b, double tolerance = 1e-6)
    {
        EXPECT_NEAR(vectorLength(a - b), 0.0, tolerance) << a.x << " " << a.y << " " << a.z;
    }
    PromptAnswerer previousAnswerer = nullptr;
};

TEST_F(PipePatchToolsTest, ParallelPipesGetAReturnBendMidwayWhateverTheFactor)
{
    PipeObject* a = tube("a", v(0, 0, 0), v(1, 0, 0));
    PipeObject* b = tube("b", v(1, 1, 0), v(0, 1, 0));
    for (double factor : {1.0, 3.0}) {
        SCOPED_TRACE(factor);
        // The test owns the computed bend; it is not taken from the node's list.
        std::unique_ptr<BendObject> bend(computePatchBend(a, b, 1, factor));
        ASSERT_NE(bend, nullptr);
        ASSERT_NE(bend->getBody(), nullptr);
        expectNear(startOf(bend.get()), v(1, 0, 0));
        expectNear(bend->getBendCentre(nullptr), v(1, 0.5, 0));
        expectNear(endOf(bend.get()), v(1, 1, 0));
        // Antiparallel pipes one unit apart leave room for a half circle of radius 0.5 only. Taken
        // as factors, 1 and 3 would give 0.1 and 0.3.
        EXPECT_NEAR(bend->getBendRadius(), 0.5, 1e-6);
        EXPECT_NEAR(bend->getPipeRadius(), 0.05, 1e-9);
    }
}

TEST_F(PipePatchToolsTest, FactorZeroStartsTheBendAtTheFirstPipesEnd)
{
    PipeObject* a = tube("a", v(0, 0, 0), v(1, 0, 0));
    PipeObject* b = tube("b", v(2, 0.5, 0), v(2, 3, 0));
    // The pipes' lines meet at (2, 0, 0), one unit past the end of a. In a right-angle bend the
    // distance from the meeting point to each end equals the radius, so the radius is 1 and the
    // bend ends at (2, 1, 0).
    std::unique_ptr<BendObject> bend(computePatchBend(a, b, 0, 0.0));
    ASSERT_NE(bend, nullptr);
    ASSERT_NE(bend->getBody(), nullptr);
    expectNear(startOf(bend.get()), v(1, 0, 0));
    expectNear(endOf(bend.get()), v(2, 1, 0));
    EXPECT_NEAR(bend->getBendRadius(), 1.0, 1e-6);

    // With a factor the bend's radius is the factor times the outside diameter.
    std::unique_ptr<BendObject> tight(computePatchBend(a, b, 1, 1.0));
    ASSERT_NE(tight, nullptr);
    EXPECT_NEAR(tight->getBendRadius(), 0.1, 1e-6);
    // The radius is 1.0 times 0.1, so the bend starts 0.1 before the meeting point: 2 - 0.1 = 1.9.
    expectNear(startOf(tight.get()), v(1.9, 0, 0));
    expectNear(endOf(tight.get()), v(2, 0.1, 0));
}

TEST_F(PipePatchToolsTest, ASecondPipeOutOfThePlaneIsPatchedToItsStartProjectedIntoIt)
{
    PipeObject* a = tube("a", v(0, 0, 0), v(1, 0, 0));
    // The start lies 0.3 off the plane z = 0 that holds a and the far end of b. Dropped into it,
    // the start is (2, 0.5, 0), and the bend comes out as for two pipes in one plane.
    PipeObject* b = tube("b", v(2, 0.5, 0.3), v(2, 3, 0));
    std::unique_ptr<BendObject> bend(computePatchBend(a, b, 0, 0.0));
    ASSERT_NE(bend, nullptr);
    expectNear(startOf(bend.get()), v(1, 0, 0));
    expectNear(endOf(bend.get()), v(2, 1, 0));
}

TEST_F(PipePatchToolsTest, ABendTooLargeForThePipesIsRefused)
{
    PipeObject* a = tube("a", v(0, 0, 0), v(1, 0, 0));
    PipeObject* b = tube("b", v(2, 0.5, 0), v(2, 3, 0));
    // The radius would be 50 times 0.1 = 5, which puts the bend's start at x = -3, behind the
    // start of a, and its end at y = 5, beyond the end of b.
    EXPECT_EQ(computePatchBend(a, b, 1, 50.0), nullptr);
    EXPECT_TRUE(boxShown(bendTooShortText));
    EXPECT_EQ(countOf<BendObject>(), 0);
}

TEST_F(PipePatchToolsTest, TheBendPatchTrimsBothPipesToItsBend)
{
    PipeObject* a = tube("a", v(0, 0, 0), v(1, 0, 0));
    PipeObject* b = tube("b", v(2, 0.5, 0), v(2, 3, 0));
    answerRadius(nullptr, true);  // free form
    script({on("a", v(0.9, 0, 0)), on("b", v(2, 0.6, 0))});
    ASSERT_EQ(window->patchBend(), 1) << statusText() << (messages().empty() ? "" : messages().back().first);
    EXPECT_TRUE(allStepsTaken());
    ASSERT_EQ(countOf<BendObject>(), 1);
    BendObject* bend = firstOf<BendObject>();
    expectNear(startOf(bend), v(1, 0, 0));
    expectNear(endOf(a), v(1, 0, 0));
    // The start of b moves from y = 0.5 to the bend's end, while its far end stays. The end of a
    // already is the bend's start.
    expectNear(startOf(b), v(2, 1, 0));
    expectNear(endOf(b), v(2, 3, 0));
    EXPECT_EQ(radius().asked, 1);
}

TEST_F(PipePatchToolsTest, ARadiusFactorFromTheDialogSizesTheBendByTheDiameter)
{
    PipeObject* a = tube("a", v(0, 0, 0), v(1, 0, 0));
    PipeObject* b = tube("b", v(2, 0.5, 0), v(2, 3, 0));
    answerRadius(&BendRadiusPopUp::button3D, true);
    script({on("a", v(0.9, 0, 0)), on("b", v(2, 0.6, 0))});
    ASSERT_EQ(window->patchBend(), 1);
    BendObject* bend = firstOf<BendObject>();
    ASSERT_NE(bend, nullptr);
    EXPECT_NEAR(bend->getBendRadius(), 0.3, 1e-6);
    // Fitting to the bend can also lengthen a pipe: with a radius of 3 times 0.1, a grows from 1
    // to 1.7 and b from a start of 0.5 back to 0.3.
    expectNear(endOf(a), v(1.7, 0, 0));
    expectNear(startOf(b), v(2, 0.3, 0));
}

TEST_F(PipePatchToolsTest, TheBendPatchRefusesTheSamePipeDifferentRadiiAndACancelledDialog)
{
    tube("a", v(0, 0, 0), v(1, 0, 0));
    tube("b", v(2, 0.5, 0), v(2, 3, 0));
    tube("c", v(5, 0.5, 0), v(5, 3, 0), 0.08);

    // The dialog answer is still the accepting default here, so this refusal and the next come
    // from the picks and not from a cancelled dialog.
    script({on("a", v(0.9, 0, 0)), on("a", v(0.8, 0, 0))});
    EXPECT_EQ(window->patchBend(), 0);
    EXPECT_TRUE(boxShown("Must patch from two different pipes!\nBend patch cancelled."));
    EXPECT_EQ(lastStatus(), "Must patch from two different pipes! Bend patch cancelled.");

    script({on("a", v(0.9, 0, 0)), on("c", v(5, 0.6, 0))});
    EXPECT_EQ(window->patchBend(), 0);
    EXPECT_TRUE(boxShown("The two pipes must have the same radius!\nBend patch cancelled."));

    answerRadius(nullptr, false);
    script({on("a", v(0.9, 0, 0)), on("b", v(2, 0.6, 0))});
    EXPECT_EQ(window->patchBend(), 0);
    EXPECT_EQ(lastStatus(), "Bend patch cancelled.");
    EXPECT_EQ(countOf<BendObject>(), 0);

    script({escape()});
    EXPECT_EQ(window->patchBend(), 0);
    EXPECT_EQ(lastStatus(), "No pipe selected! Bend patch cancelled.");
}

TEST_F(PipePatchToolsTest, APickNearTheStartOfTheFirstPipeTurnsItRound)
{
    PipeObject* a = tube("a", v(0, 0, 0), v(1, 0, 0));
    tube("b", v(1.5, 0, 0), v(3, 0, 0), 0.08);
    script({on("a", v(0.1, 0, 0)), escape()});
    EXPECT_EQ(window->patchReducer(), 0);
    // The turn happens at the first pick and stays, although the escape at the second one cancels
    // the patch.
    expectNear(startOf(a), v(1, 0, 0));
    expectNear(endOf(a), v(0, 0, 0));
    // A pick exactly halfway leaves it as it is.
    script({on("a", v(0.5, 0, 0)), escape()});
    EXPECT_EQ(window->patchReducer(), 0);
    expectNear(startOf(a), v(1, 0, 0));
}

TEST_F(PipePatchToolsTest, TheReducerJoinsTheTwoEndsAndIsOneUndoStep)
{
    tube("a", v(0, 0, 0), v(1, 0, 0));
    tube("b", v(1.5, 0, 0), v(3, 0, 0), 0.08);
    window->noteHistoryState(1);
    script({on("a", v(0.9, 0, 0)), on("b", v(1.6, 0, 0))});
    // The command goes through runViewCommand here, and a single undo afterwards takes the cone
    // away again.
    runViewCommand(0, [](threeDrawClass_c* w) { return w->patchReducer(); });
    EXPECT_TRUE(allStepsTaken());
    ASSERT_EQ(countOf<ConeObject>(), 1);
    EXPECT_EQ(lastStatus(), "Reducer patch: done.");
    window->undo();
    EXPECT_EQ(countOf<ConeObject>(), 0);

    script({on("a", v(0.9, 0, 0)), on("a", v(0.8, 0, 0))});
    EXPECT_EQ(window->patchReducer(), 0);
    EXPECT_TRUE(boxShown("Must patch from two different pipes!\nReducer patch cancelled."));
}

TEST_F(PipePatchToolsTest, TheValvePatchMakesNoValveAndLeavesNoStep)
{
    tube("a", v(0, 0, 0), v(1, 0, 0));
    tube("b", v(1.5, 0, 0), v(3, 0, 0));
    // The whole list is counted, so a leftover object of whatever type would show.
    const int before = static_cast<int>(listElements(node->getObjectList()).size());
    script({on("a", v(0.9, 0, 0)), on("b", v(1.6, 0, 0))});
    EXPECT_EQ(window->patchValve(5), 0);
    EXPECT_TRUE(allStepsTaken());
    EXPECT_EQ(lastStatus(), valveNotMadeText);
    EXPECT_EQ(static_cast<int>(listElements(node->getObjectList()).size()), before);

    script({on("a", v(0.9, 0, 0)), on("a", v(0.8, 0, 0))});
    EXPECT_EQ(window->patchValve(1), 0);
    EXPECT_TRUE(boxShown("You must use different pipes!"));

    // Any other kind asks for a point on the handwheel.
    script({on("a", v(0.9, 0, 0)), on("b", v(1.6, 0, 0)), escape()});
    // The escape answers the third pick, the handwheel point; kind 5 above finished after two
    // picks.
    EXPECT_EQ(window->patchValve(2), 0);
    EXPECT_EQ(lastStatus(), "Valve patching cancelled.");
}

}  // namespace
