#include "EntityFixture.h"

#include "modeller/entities/ComponentConnection.h"
#include "modeller/entities/EntitySync.h"
#include "modeller/entities/FittingFrontEnd.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/ModCntrlFunctions.h"
#include "modeller/entities/UnFit.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/entities/Cloud.h"
#include "modeller/shell/MainWindowWidgets.h"
#include "modeller/shell/MessageBox.h"

#include <QApplication>
#include <QTextEdit>

#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <numbers>

namespace MCF = ModellingControlFunctions;

namespace {

ThreeDEntity*& pickAnswer()
{
    static ThreeDEntity* answer = nullptr;
    return answer;
}

// Picks answered before pickAnswer, first to last.
std::deque<ThreeDEntity*>& pickQueue()
{
    static std::deque<ThreeDEntity*> queue;
    return queue;
}

ThreeDEntity* nextPick()
{
    if (pickQueue().empty())
        return pickAnswer();
    ThreeDEntity* e = pickQueue().front();
    pickQueue().pop_front();
    return e;
}

int& fitterCalls()
{
    static int calls = 0;
    return calls;
}

// A fitter that makes a cube object (or one without body when asked to fail).
bool& fitWithoutBody()
{
    static bool on = false;
    return on;
}

// The fixed parameters the last fit found on its entity (NaN: not held).
std::array<double, 3>& fittedParameters()
{
    static std::array<double, 3> values{};
    return values;
}

Global3DEntity* cubeFitter(ThreeDEntity& unfit)
{
    ++fitterCalls();
    for (int i = 0; i < 3; ++i)
        fittedParameters()[i] = unfit.hasParameter(i) ? unfit.getParameter(i) : std::nan("");
    if (fitWithoutBody())
        return new PlainObject(static_cast<RotVkNode*>(nullptr), nullptr);
    return new PlainObject(makeCube(), unfit.getHostNode(), unfit.getType());
}

class FittingFrontEnd : public EntityTest {
public:
    void SetUp() override
    {
        application();
        EntityTest::SetUp();
        status = std::make_unique<QTextEdit>();
        registerMainWindow(nullptr, nullptr, nullptr, status.get());
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        other = new RotVkNode(window, window->getRootNode(), "ViewNode");
        previousPick = pickObjectFunction();
        previousFitter = MCF::fitter();
        pickObjectFunction() = [](threeDrawClass_c*, int) { return nextPick(); };
        pickAnswer() = nullptr;
        pickQueue().clear();
        MCF::fitter() = cubeFitter;
        fitterCalls() = 0;
        fitWithoutBody() = false;
    }
    void TearDown() override
    {
        MCF::fitter() = previousFitter;
        pickObjectFunction() = previousPick;
        delete other;
        delete node;
        delete window;
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
        status.reset();
        EntityTest::TearDown();
    }
    std::string lastStatus()
    {
        const QStringList lines = status->toPlainText().split('\n', Qt::SkipEmptyParts);
        return lines.isEmpty() ? std::string() : lines.last().toStdString();
    }
    Cloud* addCloud(const char* name, RotVkNode* where = nullptr)
    {
        RotVkNode* n = where ? where : node;
        auto* c = new Cloud(n, nullptr, name);
        n->getObjectList().addTail(c);
        return c;
    }
    std::unique_ptr<QTextEdit> status;
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
    RotVkNode* other = nullptr;
    PickObjectFunction previousPick = nullptr;
    MCF::Fitter previousFitter = nullptr;
};

TEST_F(FittingFrontEnd, CloudsGoUnderANewUnfittedGroup)
{
    Cloud* a = addCloud("a");
    Cloud* b = addCloud("b");
    const int states = window->getNamedStateCount();
    UnFit* unfit = MCF::placeUnFit({a, b}, ArPIPE);
    ASSERT_NE(unfit, nullptr);
    EXPECT_EQ(unfit->getType(), ArPIPE);
    EXPECT_EQ(unfit->getHostNode(), node);
    EXPECT_EQ(a->getParentEntity(), unfit);
    EXPECT_EQ(b->getParentEntity(), unfit);
    EXPECT_EQ(unfit->getChildren().count, 2);
    EXPECT_EQ(node->getObjectList().count, 1);
    // The unfitted group and each cloud moved are steps of the fit, not
    // undo steps of their own.
    EXPECT_EQ(window->getNamedStateCount(), states);

    // Clouds of two nodes are fitted on the deepest node they share.
    Cloud* c = addCloud("c");
    Cloud* d = addCloud("d", other);
    UnFit* shared = MCF::placeUnFit({c, d}, ArPIPE);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->getHostNode(), window->getRootNode());
    EXPECT_EQ(c->getHostNode(), window->getRootNode());
    EXPECT_EQ(d->getParentEntity(), shared);
    EXPECT_EQ(MCF::placeUnFit({}, ArPIPE), nullptr);
    // A locked node gives no fit.
    Cloud* e = addCloud("e");
    node->setLocked(true);
    EXPECT_EQ(MCF::placeUnFit({e}, ArPIPE), nullptr);
    EXPECT_EQ(lastStatus(), "Warning! : You cannot fit from this Cloud.");
    EXPECT_EQ(e->getParentEntity(), nullptr);
    node->setLocked(false);
}

TEST_F(FittingFrontEnd, AFlangeGoesOnThePickedPipe)
{
    Cloud* a = addCloud("a");
    EXPECT_EQ(MCF::placeUnFit({a}, ArFLANGE), nullptr);
    EXPECT_EQ(lastStatus(), "The flange can't be implicitly linked to parent pipe");
    EXPECT_EQ(a->getParentEntity(), nullptr);
    auto* pipe = new PlainObject(makeCube(), other, ArPIPE);
    other->getObjectList().addTail(pipe);
    pickAnswer() = pipe;
    UnFit* unfit = MCF::placeUnFit({a}, ArFLANGE);
    ASSERT_NE(unfit, nullptr);
    EXPECT_EQ(unfit->getHostNode(), other);
    EXPECT_EQ(unfit->getParentEntity(), pipe);
    EXPECT_TRUE(pipe->isHighlighted());
    EXPECT_EQ(a->getHostNode(), other);
}

TEST_F(FittingFrontEnd, TheFittedObjectTakesTheUnfittedGroupsPlace)
{
    auto* group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "Line", GbGROUP);
    node->getObjectList().addTail(group);
    Cloud* a = addCloud("a");
    UnFit* unfit = MCF::placeUnFit({a}, ArPIPE);
    ASSERT_NE(unfit, nullptr);
    unfit->reparent(node, group, nullptr);
    unfit->setName("Pipe-7");
    inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(unfit->getGroupEntity(), "cn-GATE+st-ANSI", nullptr); });

    EXPECT_EQ(MCF::replaceUnFit(unfit, nullptr), 0);
    EXPECT_EQ(lastStatus(), "Sorry, we don't have enough memory to realize this operation");
    auto* broken = new PlainObject(static_cast<RotVkNode*>(nullptr), nullptr);
    EXPECT_EQ(MCF::replaceUnFit(unfit, broken), 0);
    EXPECT_EQ(lastStatus(), "Acis encountered an error during the desired operation");

    auto* object = new PlainObject(makeCube(), node, ArPIPE);
    ASSERT_EQ(MCF::replaceUnFit(unfit, object), 1);
    EXPECT_STREQ(object->getName(), "Pipe-7");
    EXPECT_EQ(object->getParentEntity(), group);
    ASSERT_EQ(group->getChildren().count, 1);
    EXPECT_EQ(group->getChildren().head->element, object);
    EXPECT_EQ(a->getParentEntity(), object);
    EXPECT_EQ(object->defaultConnectorCalls, 1);
    EXPECT_NE(findKeyStringAttrib(object->getBody()), nullptr);
    EXPECT_EQ(object->getKeyStringCn(), "GATE");
}

TEST_F(FittingFrontEnd, RefittingReplacesTheObjectWithoutAskingAndKeepsItWhenTheFitFails)
{
    Cloud* a = addCloud("a");
    UnFit* unfit = MCF::placeUnFit({a}, ArPIPE);
    ASSERT_NE(unfit, nullptr);
    const int states = window->getNamedStateCount();
    ASSERT_EQ(MCF::confirmRefit(unfit), 1);
    EXPECT_EQ(fitterCalls(), 1);
    EXPECT_EQ(window->getNamedStateCount(), states + 1);
    ASSERT_EQ(node->getObjectList().count, 1);
    ThreeDEntity* fitted = node->getObjectList().head->element;
    EXPECT_EQ(a->getParentEntity(), fitted);

    // An object already fitted is fitted again at once: nothing is asked.
    messages().clear();
    fitWithoutBody() = true;
    EXPECT_EQ(MCF::confirmRefit(fitted), 0);
    for (const auto& [text, kind] : messages())
        EXPECT_EQ(text.find("already been fitted"), std::string::npos) << text;
    EXPECT_EQ(fitterCalls(), 2);
    EXPECT_EQ(lastStatus(), "Acis encountered an error during the desired operation");
    // A failing fit leaves the object and its clouds as they were.
    ASSERT_EQ(node->getObjectList().count, 1);
    EXPECT_EQ(node->getObjectList().head->element, fitted);
    EXPECT_EQ(a->getParentEntity(), fitted);

    // A successful refit replaces it.
    fitWithoutBody() = false;
    EXPECT_EQ(MCF::confirmRefit(fitted), 1);
    ASSERT_EQ(node->getObjectList().count, 1);
    ThreeDEntity* refitted = node->getObjectList().head->element;
    EXPECT_NE(refitted, fitted);
    EXPECT_EQ(a->getParentEntity(), refitted);

    // Clouds and points are not fitted.
    EXPECT_EQ(MCF::confirmRefit(a), 0);
}

TEST_F(FittingFrontEnd, ReferenceOrientationNeedsAnotherObject)
{
    auto* refitted = new PlainObject(makeCube(), node, ArPIPE);
    node->getObjectList().addTail(refitted);
    EXPECT_EQ(MCF::fitWithReferenceOrientation(refitted), -1);
    EXPECT_EQ(lastStatus(), "No object selected! Fitting cancelled.");
    pickAnswer() = refitted;
    EXPECT_EQ(MCF::fitWithReferenceOrientation(refitted), -1);
    EXPECT_EQ(lastStatus(), "The same object was selected. Fitting cancelled.");
    EXPECT_EQ(fitterCalls(), 0);
    // A cloud gives no direction: the pick goes on without a word.
    Cloud* cloud = addCloud("a");
    pickQueue() = {cloud};
    pickAnswer() = nullptr;
    EXPECT_EQ(MCF::fitWithReferenceOrientation(refitted), -1);
    EXPECT_EQ(lastStatus(), "No object selected! Fitting cancelled.");
}

TEST_F(FittingFrontEnd, TheReferenceDirectionReachesTheFitInTheFramesOfItsNode)
{
    // The reference pipe lies along x on a node turned a quarter about z, so
    // in world and in the refitted pipe's unturned node it runs along y: the
    // fit's axis gets the azimuth 0 and the elevation -90 degrees.
    other->setFullTransform(Vector(0, 0, std::numbers::pi / 2), Vector(5, 0, 0));
    auto* reference = new PipeObject(Vector(0, 0, 0), Vector(2, 0, 0), 0.1, other);
    other->getObjectList().addTail(reference);
    Vector a, b;
    other->localToWorld(a, 0, 0, 0, 0, 0);
    other->localToWorld(b, 1, 0, 0, 0, 0);
    ASSERT_NEAR(b.y - a.y, 1.0, 1e-9) << "the node turns x onto y";
    auto* refitted = new PlainObject(makeCube(), node, ArPIPE);
    node->getObjectList().addTail(refitted);
    pickAnswer() = reference;
    EXPECT_EQ(MCF::fitWithReferenceOrientation(refitted), 1);
    EXPECT_EQ(fitterCalls(), 1);
    EXPECT_NEAR(fittedParameters()[0], 0.0, 1e-9);
    EXPECT_NEAR(fittedParameters()[1], -std::numbers::pi / 2, 1e-9);
    EXPECT_TRUE(reference->isHighlighted());

    // A plane takes the direction as its normal.
    auto* plane = new PlainObject(makeCube(), node, ArPLANE);
    node->getObjectList().addTail(plane);
    EXPECT_EQ(MCF::fitWithReferenceOrientation(plane), 1);
    EXPECT_NEAR(fittedParameters()[0], 0.0, 1e-9);
    EXPECT_NEAR(fittedParameters()[1], 1.0, 1e-9);
    EXPECT_NEAR(fittedParameters()[2], 0.0, 1e-9);

    // A picked plane gives its normal: a sheet upright in the xz plane of
    // the turned node faces along x in world, so the pipe's azimuth is a
    // quarter turn (either way, as the face is wound) at elevation 0.
    const SPAposition upright[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    auto* wall = new PlaneObject(makePolygonSheet(upright, 4), other, ArPLANE);
    other->getObjectList().addTail(wall);
    auto* alongWall = new PlainObject(makeCube(), node, ArPIPE);
    node->getObjectList().addTail(alongWall);
    pickQueue() = {wall};
    pickAnswer() = nullptr;
    EXPECT_EQ(MCF::fitWithReferenceOrientation(alongWall), 1);
    EXPECT_TRUE(wall->isHighlighted());
    EXPECT_NEAR(std::fabs(fittedParameters()[0]), std::numbers::pi / 2, 1e-9);
    EXPECT_NEAR(fittedParameters()[1], 0.0, 1e-9);
    pickAnswer() = reference;

    // Fitted on a node turned as the reference's, the direction is x again
    // in the fit's frame: azimuth 90 degrees, elevation 0.
    node->setFullTransform(Vector(0, 0, std::numbers::pi / 2), Vector(0, 3, 0));
    auto* turned = new PlainObject(makeCube(), node, ArPIPE);
    node->getObjectList().addTail(turned);
    EXPECT_EQ(MCF::fitWithReferenceOrientation(turned), 1);
    EXPECT_NEAR(fittedParameters()[0], std::numbers::pi / 2, 1e-9);
    EXPECT_NEAR(fittedParameters()[1], 0.0, 1e-9);
}

TEST_F(FittingFrontEnd, AConstrainedRefitTakesTheChosenStandardSize)
{
    const StandardPipeChooser previous = standardPipeChooser();
    static double offered = -1.0;
    standardPipeChooser() = [](threeDrawClass_c*, std::string& size, double& diameter) {
        offered = diameter;
        size = "6in SCH40";
        diameter = 0.1683;
        return true;
    };
    auto* pipe = new PipeObject(Vector(0, 0, 0), Vector(0, 0, 1), 0.08, node);
    node->getObjectList().addTail(pipe);
    EXPECT_EQ(MCF::refitWithConstraints(pipe), 1);
    EXPECT_NEAR(offered, 0.16, 1e-9) << "the pipe's own diameter is offered first";
    EXPECT_NEAR(fittedParameters()[2], 0.08415, 1e-9);

    // A size not chosen fits nothing.
    standardPipeChooser() = [](threeDrawClass_c*, std::string&, double&) { return false; };
    auto* other = new PlainObject(makeCube(), node, ArPIPE);
    node->getObjectList().addTail(other);
    EXPECT_EQ(MCF::refitWithConstraints(other), -1);
    standardPipeChooser() = previous;
    EXPECT_EQ(fitterCalls(), 1);

    // Nor does an object that is neither a sphere nor a pipe.
    auto* cone = new PlainObject(makeCube(), node, ArCONE);
    node->getObjectList().addTail(cone);
    EXPECT_EQ(MCF::refitWithConstraints(cone), 0);
    EXPECT_EQ(lastStatus(), "No suitable Object Type Selected! Fitting cancelled.");
}

TEST_F(FittingFrontEnd, ActiveCloudIsFittedUnderAnUnfittedGroup)
{
    MCF::fitActiveCloud(window, ArPIPE);
    EXPECT_EQ(lastStatus(), "No active Cloud");
    EXPECT_EQ(fitterCalls(), 0);

    Cloud* a = addCloud("a");
    a->setSelected(true);
    // Without an active equipment group the user is asked; choosing to
    // activate one himself ends the fit.
    buttonAnswers() = {2};
    MCF::fitActiveCloud(window, ArPIPE);
    EXPECT_EQ(questions(), std::vector<std::string>{"First create a new equipment group, or activate an existing one"});
    EXPECT_EQ(fitterCalls(), 0);
    EXPECT_EQ(a->getParentEntity(), nullptr);

    auto* equipment = new PlainObject(makeCube(), other);
    other->getObjectList().addTail(equipment);
    window->setActiveGroup(GcEQUIPMENT, equipment);
    MCF::fitActiveCloud(window, ArPIPE);
    EXPECT_EQ(fitterCalls(), 1);
    // The fitted object joins the active equipment group.
    EXPECT_EQ(node->getObjectList().count, 0);
    ASSERT_EQ(equipment->getChildren().count, 1);
    ThreeDEntity* fitted = equipment->getChildren().head->element;
    EXPECT_EQ(fitted->getType(), ArPIPE);
    EXPECT_EQ(a->getParentEntity(), fitted);
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(window->getActiveClouds().empty());
}

TEST_F(FittingFrontEnd, FailedFitOfTheActiveCloudPutsItBack)
{
    auto* equipment = new PlainObject(makeCube(), other);
    other->getObjectList().addTail(equipment);
    window->setActiveGroup(GcEQUIPMENT, equipment);
    auto* group = new PlainObject(makeCube(), node);
    node->getObjectList().addTail(group);
    auto* a = new Cloud(node, group, "a");
    group->getChildren().addTail(a);
    a->reparent(node, group, nullptr);
    a->setSelected(true);
    fitWithoutBody() = true;
    messages().clear();
    MCF::fitActiveCloud(window, ArCONE);
    EXPECT_EQ(fitterCalls(), 1);
    EXPECT_NE(std::find(messages().begin(), messages().end(), std::pair<std::string, int>{"Fitting was unsuccessful.", 0}),
              messages().end());
    EXPECT_EQ(a->getParentEntity(), group);
    EXPECT_EQ(group->getChildren().count, 1);
    EXPECT_EQ(node->getObjectList().count, 1) << "the unfitted group is gone";
    EXPECT_TRUE(a->isSelected());
    EXPECT_EQ(window->getActiveCloud(), a);
}

TEST_F(FittingFrontEnd, AFailedFitLeavesNoUndoStepBehind)
{
    installEntitySync();
    window->setHistoryLevel(20);
    auto* equipment = new PlainObject(makeCube(), other);
    other->getObjectList().addTail(equipment);
    window->setActiveGroup(GcEQUIPMENT, equipment);
    Cloud* a = addCloud("a");
    window->noteHistoryState(1);
    auto* later = new RotVkNode(window, window->getRootNode(), "ViewNode");
    later->setName("Later");
    window->noteHistoryState(1);
    const int viewpoints = window->getRootNode()->getChildCount();
    a->setSelected(true);
    fitWithoutBody() = true;
    MCF::fitActiveCloud(window, ArCONE);
    ASSERT_EQ(fitterCalls(), 1);
    ASSERT_EQ(node->getObjectList().count, 1);
    // One undo takes back the step before the fit, with no unfitted group
    // coming back.
    ASSERT_LT(window->undo(), 0);
    EXPECT_EQ(window->getRootNode()->getChildCount(), viewpoints - 1);
    EXPECT_EQ(node->getObjectList().count, 1);
    EXPECT_EQ(node->getObjectList().head->element, a);
    EXPECT_EQ(a->getParentEntity(), nullptr);
    window->redo();
    EXPECT_EQ(window->getRootNode()->getChildCount(), viewpoints);
    EXPECT_FALSE(window->isRedoEnabled());
    EXPECT_EQ(node->getObjectList().count, 1);
}

}  // namespace
