// The waits and picks of the modelling tools: clicks and keys reach the GL
// view while the nested loop of a wait runs; the object under a pixel comes
// from a stand-in of the view's colour-id pass.
#include "modeller/view3d/tests/ScriptedWaits.h"
#include "modeller/entities/tests/window/PipeRunFixture.h"

#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/SelectionOutline.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/Lasso.h"
#include "modeller/model/ModelServices.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ToolFramework.h"

#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The stand-in pass: a candidate of the wanted name is "drawn" over the left
// half of the window, at the world point the test sets.
std::string hitName;
Vector hitPoint;
int pickerCalls = 0;

int pickByName(threeDrawClass_c*, int x, int, ThreeDEntity* const* candidates, int count, Vector* world)
{
    ++pickerCalls;
    if (x >= 100) return -1;
    for (int i = 0; i < count; ++i) {
        const char* name = candidates[i]->getName();
        if (name != nullptr && hitName == name) {
            if (world != nullptr) *world = hitPoint;
            return i;
        }
    }
    return -1;
}

Vector spacePoint;
Vector pickInSpace(threeDrawClass_c*, int, int) { return spacePoint; }

class ToolFrameworkTest : public PipeRunTest {
public:
    void SetUp() override
    {
        PipeRunTest::SetUp();
        gl = std::make_unique<OglClass>(window);
        gl->resize(200, 200);
        window->setOglClass(gl.get());
        setActiveThreeDrawWindow(window);
        previousPicker = setCandidatePixelPicker(pickByName);
        previousScreen = setScreenPointPicker(pickInSpace);
        hitName.clear();
        hitPoint = Vector();
        spacePoint = Vector();
        pickerCalls = 0;
    }
    void TearDown() override
    {
        setCandidatePixelPicker(previousPicker);
        setScreenPointPicker(previousScreen);
        setActiveThreeDrawWindow(nullptr);
        window->setOglClass(nullptr);
        waits.stop();
        gl.reset();
        PipeRunTest::TearDown();
    }

    // Each step runs once a wait is running, one step a wait.
    void script(std::vector<std::function<void()>> steps)
    {
        waits.start([this]() -> threeDrawClass_c* { return window; }, gl.get(), std::move(steps));
    }
    std::function<void()> click(Qt::MouseButton button, int x, int y)
    {
        return [this, button, x, y] { QTest::mouseClick(gl.get(), button, Qt::NoModifier, QPoint(x, y)); };
    }
    std::function<void()> key(Qt::Key k)
    {
        return [this, k] { QTest::keyClick(gl.get(), k); };
    }
    int countInStatus(const std::string& text) const
    {
        const std::string all = status.toPlainText().toStdString();
        int n = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }

    std::unique_ptr<OglClass> gl;
    CandidatePixelPicker previousPicker = nullptr;
    ScreenPointPicker previousScreen = nullptr;
    ScriptedWaits waits;
};

TEST_F(ToolFrameworkTest, WaitAnswersThePressPositionAndButtonOrCancel)
{
    struct Case {
        const char* name;
        Qt::MouseButton button;
        bool escape;
        int kind;
        bool answered;
    } cases[] = {
        {"left", Qt::LeftButton, false, clickKind::left, true},
        {"middle", Qt::MiddleButton, false, clickKind::middle, true},
        {"right cancels", Qt::RightButton, false, clickKind::cancelled, false},
        {"escape cancels", Qt::NoButton, true, clickKind::cancelled, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script({c.escape ? key(Qt::Key_Escape) : click(c.button, 30, 40)});
        int kind = 0;
        std::unique_ptr<Vector> at(window->waitForClick(kind));
        EXPECT_EQ(kind, c.kind);
        ASSERT_EQ(at != nullptr, c.answered);
        if (at) {
            EXPECT_EQ(at->x, 30);
            EXPECT_EQ(at->y, 40);
            EXPECT_EQ(at->z, 0);
        }
        EXPECT_FALSE(window->isWaitingForPick());
    }
}

TEST_F(ToolFrameworkTest, WaitOfAWindowThatStoppedBeingActiveIsACancel)
{
    script({[this] {
        setActiveThreeDrawWindow(nullptr);
        // A click into a window's view makes it active again; here the
        // view's activation is left out so that the wait ends on a window
        // that is not active.
        gl->getViewSlots().activateOnClick = nullptr;
        QTest::mouseClick(gl.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    }});
    int kind = 0;
    EXPECT_EQ(window->waitForClick(kind), nullptr);
    EXPECT_EQ(kind, clickKind::cancelled);
}

TEST_F(ToolFrameworkTest, AWindowClosedDuringItsWaitEndsTheWaitAsACancel)
{
    script({[this] {
        delete node;
        node = nullptr;
        delete window;
        window = nullptr;
        // The closing window's frame sends its view an Escape.
        QTest::keyClick(gl.get(), Qt::Key_Escape);
    }});
    threeDrawMulti_c* waiting = window;
    int kind = 0;
    // The script's timer reads the window that is waiting.
    EXPECT_EQ(waiting->waitForClick(kind), nullptr);
    EXPECT_EQ(kind, clickKind::cancelled);
    window = new threeDrawMulti_c(true);
    node = new RotVkNode(window, window->getRootNode(), "ViewNode");
    window->setOglClass(gl.get());
}

TEST_F(ToolFrameworkTest, ACommandRunDuringAWaitCannotStartASecondWaitInTheSameWindow)
{
    bool refused = false;
    script({[this, &refused] {
        int inner = 0;
        refused = window->waitForClick(inner) == nullptr && inner == clickKind::cancelled;
        QTest::mouseClick(gl.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    }});
    int kind = 0;
    std::unique_ptr<Vector> at(window->waitForClick(kind));
    EXPECT_TRUE(refused);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->x, 5);
}

TEST_F(ToolFrameworkTest, WaitWithoutAViewIsACancel)
{
    window->setOglClass(nullptr);
    int kind = 0;
    EXPECT_EQ(window->waitForClick(kind), nullptr);
    EXPECT_EQ(kind, clickKind::cancelled);
}

TEST_F(ToolFrameworkTest, MissesAskAgainWithTheBellUntilAPipeIsClickedOrEscape)
{
    pipe("pipe1", 0, 1);
    hitName = "pipe1";
    hitPoint = v(0.5, 0, 0);
    // Empty space twice, then the pipe.
    script({click(Qt::LeftButton, 150, 10), click(Qt::LeftButton, 160, 10), click(Qt::LeftButton, 20, 10)});
    Vector point;
    ThreeDEntity* picked = window->pickObject(ArPIPE, &point);
    ASSERT_NE(picked, nullptr);
    EXPECT_STREQ(picked->getName(), "pipe1");
    EXPECT_EQ(countInStatus("No object of specified type selected!"), 2);
    EXPECT_TRUE(leftClick);
    EXPECT_FALSE(middleSnap);
    EXPECT_FALSE(objectPassRunning);
    EXPECT_NEAR(point.x, 0.5, 1e-9);

    // Of another type: the pipe is no sphere; Escape ends the pick.
    script({click(Qt::LeftButton, 20, 10), key(Qt::Key_Escape)});
    EXPECT_EQ(window->pickObject(ArSPHERE, nullptr), nullptr);
    EXPECT_EQ(countInStatus("No object of specified type selected!"), 3);
}

TEST_F(ToolFrameworkTest, AnyTypeAcceptsEveryEnabledObjectButTheReferenceGroup)
{
    PipeObject* p = pipe("pipe1", 0, 1);
    auto* reference = new GenericGroupObjectL(window->getRootNode(), nullptr, 0, ArCOMPOSITE_GROUP, "Reference", GbGROUP);
    window->getRootNode()->getObjectList().addTail(reference);
    auto* refPipe = new PipeObject(v(0, 1, 0), v(1, 1, 0), v(0, 1, 1), 0.05, window->getRootNode(), "inRef",
                                   nullptr, "4");
    refPipe->setParentEntity(reference);
    reference->getChildren().addTail(refPipe);

    const std::vector<ThreeDEntity*> all = window->collectPickableObjects(0);
    EXPECT_NE(std::find(all.begin(), all.end(), p), all.end());
    EXPECT_EQ(std::find(all.begin(), all.end(), refPipe), all.end());

    // A hidden viewpoint's objects are not offered.
    node->setVisible(false);
    EXPECT_TRUE(window->collectPickableObjects(0).empty());
    node->setVisible(true);

    p->disable();
    EXPECT_EQ(window->collectPickableObjects(ArPIPE).size(), 0u);
}

TEST_F(ToolFrameworkTest, MembersOfAShownGroupArePickableThoseOfAHiddenOneAreNot)
{
    auto* group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "Pipework", GbGROUP);
    node->getObjectList().addTail(group);
    auto* member = new PipeObject(v(0, 2, 0), v(1, 2, 0), v(0, 2, 1), 0.05, node, "member", nullptr, "4");
    member->setParentEntity(group);
    group->getChildren().addTail(member);
    std::vector<ThreeDEntity*> found = window->collectPickableObjects(ArPIPE);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], member);
    group->hideBranch();
    EXPECT_TRUE(window->collectPickableObjects(ArPIPE).empty());
}

TEST_F(ToolFrameworkTest, MiddleClickOnAPipeGivesTheAxisPointTheInwardDirectionAndTheRadius)
{
    pipe("pipe1", 0, 1);
    hitName = "pipe1";
    hitPoint = v(0.9, 0.04, 0.02);  // on the surface near the end at x = 1
    // Space first (no end point: the prompt waits again), then the pipe.
    spacePoint = v(5, 5, 5);
    script({click(Qt::MiddleButton, 150, 10), click(Qt::MiddleButton, 20, 10)});
    Vector point, direction;
    double radius = 0;
    int kind = -1;
    std::unique_ptr<Vector> answer(window->pickEndPoint(point, kind, direction, radius));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(kind, 3);
    EXPECT_NEAR(radius, 0.05, 1e-9);
    // From the nearer end (x = 1) into the pipe.
    EXPECT_LT(direction.x, 0);
    EXPECT_NEAR(direction.y, 0, 1e-9);
    EXPECT_NEAR(direction.z, 0, 1e-9);
    EXPECT_NE(status.toPlainText().toStdString().find(pickEndPointText), std::string::npos);

    // A right click ends the end-point pick with kind 0.
    script({click(Qt::RightButton, 20, 10)});
    EXPECT_EQ(window->pickEndPoint(point, kind, direction, radius), nullptr);
    EXPECT_EQ(kind, 0);
}

TEST_F(ToolFrameworkTest, PointPickInEmptySpaceAnswersKindZeroAndTheWindowPosition)
{
    struct Case {
        const char* name;
        Vector space;
        Qt::MouseButton button;
        int kind;
        Vector point;
    } cases[] = {
        {"nothing there", Vector(), Qt::LeftButton, 0, Vector(150, 60, 0)},
        {"a scan point", Vector(1, 2, 3), Qt::LeftButton, 1, Vector(1, 2, 3)},
        {"a middle click in space", Vector(1, 2, 3), Qt::MiddleButton, 3, Vector(1, 2, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spacePoint = c.space;
        script({click(c.button, 150, 60)});
        Vector point;
        int kind = -1;
        std::unique_ptr<Vector> answer(window->pickPointInView(point, kind));
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(point.x, c.point.x);
        EXPECT_EQ(point.y, c.point.y);
        EXPECT_EQ(point.z, c.point.z);
    }
    script({key(Qt::Key_Escape)});
    Vector point;
    int kind = 0;
    EXPECT_EQ(window->pickPointInView(point, kind), nullptr);
}

TEST_F(ToolFrameworkTest, ChoiceListsCancelWithTheirTexts)
{
    CatalogueLister previous = setCatalogueLister(nullptr);
    EXPECT_EQ(chooseCatalogueElement(CatalogueChoice{}), "");
    EXPECT_EQ(countInStatus("Fitting cancelled."), 1);
    double diameter = -1;
    EXPECT_FALSE(chooseSphere(diameter));
    EXPECT_EQ(countInStatus("Sphere not selected! Sphere fitting cancelled."), 1);

    setCatalogueLister([](const CatalogueChoice&, std::string& chosen) {
        chosen = "0";
        return true;
    });
    EXPECT_FALSE(chooseSphere(diameter));
    EXPECT_EQ(countInStatus("Diameter is zero! Sphere fitting cancelled."), 1);
    setCatalogueLister([](const CatalogueChoice& filter, std::string& chosen) {
        chosen = filter.category == "4" ? "0.25" : "DN100";
        return true;
    });
    EXPECT_TRUE(chooseSphere(diameter));
    EXPECT_EQ(diameter, 0.25);
    EXPECT_EQ(chooseCatalogueElement(CatalogueChoice{"Pipe", 0, 1}), "DN100");
    setCatalogueLister(previous);
}

TEST_F(ToolFrameworkTest, OutlinePickSnapsWithControlAndClosesOnTheRightButton)
{
    script({click(Qt::LeftButton, 20, 20),
            [this] {
                QTest::keyPress(gl.get(), Qt::Key_Control);
                QTest::mouseClick(gl.get(), Qt::LeftButton, Qt::NoModifier, QPoint(120, 23));  // snapped level
            },
            [this] {
                QTest::keyRelease(gl.get(), Qt::Key_Control);
                QTest::mouseClick(gl.get(), Qt::LeftButton, Qt::NoModifier, QPoint(120, 120));
            },
            click(Qt::MiddleButton, 0, 0),  // takes (120, 120) back
            click(Qt::LeftButton, 110, 130), click(Qt::RightButton, 0, 0)});
    std::unique_ptr<SelectionOutline> outline = pickOutline(window);
    ASSERT_NE(outline, nullptr);
    ASSERT_EQ(outline->pointCount(), 3);
    EXPECT_EQ(outline->points[1].x, 120);
    EXPECT_EQ(outline->points[1].y, 20);
    EXPECT_EQ(outline->points[2].x, 110);
    EXPECT_EQ(outline->points[2].y, 130);
}

TEST_F(ToolFrameworkTest, RubberBandTakesTheRightAngleCornerWithControlAndARoundedOneWithShift)
{
    Modal3DRubberBandObject band(window, QCoreApplication::instance(), gl.get(), Vector(0, 0, 0),
                                 Vector(100, 100, 0), "Modal3DRubberBandObject");
    band.setCorner(Vector(0, 100, 0));
    auto move = [this](int x, int y) {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(gl.get(), &e);
    };
    script({[this, move] {
                QTest::keyPress(gl.get(), Qt::Key_Control);
                move(80, 10);
                QTest::mouseClick(gl.get(), Qt::LeftButton, Qt::NoModifier, QPoint(80, 10));
                QTest::keyRelease(gl.get(), Qt::Key_Control);
            },
            click(Qt::LeftButton, 30, 40),
            [this, move] {
                QTest::keyPress(gl.get(), Qt::Key_Shift);
                move(20, 80);
                QTest::mouseClick(gl.get(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 80));
                QTest::keyRelease(gl.get(), Qt::Key_Shift);
            }});
    int kind = 0;
    std::unique_ptr<Vector> at(window->waitForClick(kind));
    ASSERT_NE(at, nullptr);
    // Below the diagonal from (0, 0) to (100, 100): the corner (100, 0).
    EXPECT_EQ(at->x, 100);
    EXPECT_EQ(at->y, 0);
    EXPECT_EQ(band.getPreviousX(), 100);
    at.reset(window->waitForClick(kind));
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->x, 30);
    EXPECT_EQ(at->y, 40);
    EXPECT_FALSE(band.isRoundedCornerChosen());
    at.reset(window->waitForClick(kind));
    ASSERT_NE(at, nullptr);
    ASSERT_TRUE(band.isArcValid());
    EXPECT_NEAR(band.getArcPoint().x, 20, 1e-9);
    EXPECT_NEAR(band.getArcPoint().y, 80, 1e-9);
    EXPECT_TRUE(band.isRoundedCornerChosen());
}

TEST_F(ToolFrameworkTest, OutlinePickRefusesACrossingVertexAndAsksAboutTooFewOnEscape)
{
    static int questions = 0;
    questions = 0;
    MessageFunction previous = setMessageCallback([](const char*, int kind) {
        if (kind == 2) ++questions;
        return questions == 1 ? 1 : 0;  // OK the first time, then Cancel
    });
    script({click(Qt::LeftButton, 10, 10), click(Qt::LeftButton, 100, 10), key(Qt::Key_Escape),
            click(Qt::LeftButton, 100, 100), click(Qt::LeftButton, 50, 150),
            click(Qt::LeftButton, 150, -20),  // across the second edge: refused
            click(Qt::RightButton, 0, 0)});
    std::unique_ptr<SelectionOutline> outline = pickOutline(window);
    setMessageCallback(previous);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(questions, 1);
    ASSERT_EQ(outline->pointCount(), 4);
    EXPECT_EQ(outline->points[3].x, 50);
    EXPECT_EQ(countInStatus("Self-intersecting perimeter!"), 1);

    // Escape with two vertices: Cancel ends the pick with them.
    questions = 1;
    previous = setMessageCallback([](const char*, int kind) {
        if (kind == 2) ++questions;
        return 0;
    });
    script({click(Qt::LeftButton, 10, 10), click(Qt::LeftButton, 100, 10), key(Qt::Key_Escape)});
    outline = pickOutline(window);
    setMessageCallback(previous);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->pointCount(), 2);
}

}  // namespace
