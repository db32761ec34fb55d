// The picks and selections the modelling tools share: clicks reach the GL
// view while a pick waits (a zero-delay timer answers each wait), the object
// under a pixel comes from a stand-in of the view's colour-id pass.
#include "modeller/view3d/tests/ScriptedWaits.h"
#include "modeller/entities/tests/window/PipeRunFixture.h"

#include "modeller/model/RegistrationTable.h"
#include "modeller/primitives/PrimitiveObjects.h"
#include "modeller/tools3d/ToolPicks.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/PickingStore.h"
#include "modeller/view3d/ToolFramework.h"

#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The stand-in pass: the candidate of the wanted name lies under the left
// half of the window, at the world point the test sets.
std::string hitName;
Vector hitPoint;
std::vector<int> candidateCounts;

// Answers an index into the candidates it was given, or -1 for a miss. The first candidate with
// the wanted name wins, and world is written on a hit alone, if the caller passed one.
int pickByName(threeDrawClass_c*, int x, int, ThreeDEntity* const* candidates, int count, Vector* world)
{
    // Counted before the miss test, so a pass that hits nothing is recorded too.
    candidateCounts.push_back(count);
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

Vector nothingInSpace(threeDrawClass_c*, int, int) { return Vector(); }

class ToolPicksTest : public PipeRunTest {
public:
    void SetUp() override
    {
        PipeRunTest::SetUp();
        gl = std::make_unique<OglClass>(window);
        gl->resize(200, 200);
        window->setOglClass(gl.get());
        setActiveThreeDrawWindow(window);
        // The setters hand back the function they replace, which is kept for TearDown.
        previousPicker = setCandidatePixelPicker(pickByName);
        previousScreen = setScreenPointPicker(nothingInSpace);
        // Registration picks with the window's own pick, as the program installs it.
        previousObjectPick = std::exchange(objectPickFunction(), &pickObjectOfFitType);
        // These variables live at namespace scope and would otherwise carry values over from the
        // test before.
        hitName.clear();
        hitPoint = Vector();
        candidateCounts.clear();
    }
    void TearDown() override
    {
        setCandidatePixelPicker(previousPicker);
        setScreenPointPicker(previousScreen);
        objectPickFunction() = previousObjectPick;
        setActiveThreeDrawWindow(nullptr);
        // The window and the waits both hold the view as a raw pointer, so both let go of it
        // before gl.reset() destroys it. The base TearDown comes last because the window is still
        // used here.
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
    // The name is set when the step runs, not when the script is built, so several clicks in one
    // script can hit different objects. Without a name the last one stays in force. The pointer
    // itself is captured, so pass a string literal.
    std::function<void()> click(Qt::MouseButton button, int x, int y, const char* name = nullptr)
    {
        return [this, button, x, y, name] {
            if (name != nullptr) hitName = name;
            QTest::mouseClick(gl.get(), button, Qt::NoModifier, QPoint(x, y));
        };
    }
    std::function<void()> escape()
    {
        return [this] { QTest::keyClick(gl.get(), Qt::Key_Escape); };
    }
    // Counts over the whole status text, so messages from earlier steps of the same test add up.
    int countInStatus(const std::string& text) const
    {
        const std::string all = status.toPlainText().toStdString();
        int n = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }
    PointObject* point(RotVkNode* in, const Vector& at, const char* name)
    {
        auto* p = new PointObject(at, in, name);
        p->setName(name);
        in->getObjectList().addTail(p);
        return p;
    }

    std::unique_ptr<OglClass> gl;
    CandidatePixelPicker previousPicker = nullptr;
    ScreenPointPicker previousScreen = nullptr;
    ObjectPickFunction previousObjectPick = nullptr;
    ScriptedWaits waits;
};

}  // namespace

TEST(OutlineInclusion, HalfOpenEdgesCountASharedVertexOnce)
{
    const std::vector<Vector> square{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    const std::vector<Vector> diamond{{5, 0, 0}, {10, 5, 0}, {5, 10, 0}, {0, 5, 0}};
    struct Case {
        const std::vector<Vector>* polygon;
        double x, y;
        int inside;
    };
    // The low x and y edges of the square are inside, the high ones outside, so squares side by
    // side would not both claim a point on their common edge. For the diamond, y = 5 runs through
    // the corners (0, 5) and (10, 5), where two edges meet. Counting such a corner twice, or not
    // at all, would spoil the parity for (2, 5).
    const Case cases[] = {
        {&square, 5, 5, 1},
        {&square, 15, 5, 0},
        {&square, 5, 0, 1},
        {&square, 5, 10, 0},
        {&square, 0, 5, 1},
        {&square, 10, 5, 0},
        {&diamond, 2, 5, 1},
        {&diamond, 12, 5, 0},
        {&diamond, -1, 5, 0},
        {&diamond, 5, 0, 0},
        {&diamond, 5, 9.9, 1},
        {&diamond, 5, 10, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isInsidePolygon(*c.polygon, Vector(c.x, c.y, 0)), c.inside) << c.x << ", " << c.y;
        // The pointer and count overload must agree with the vector one in all cases.
        EXPECT_EQ(isInsidePolygon(c.polygon->data(), static_cast<int>(c.polygon->size()), c.x, c.y), c.inside);
    }
    EXPECT_EQ(isInsidePolygon({}, Vector(0, 0, 0)), 0);
    // A null pointer answers outside even though the count claims four corners.
    EXPECT_EQ(isInsidePolygon(nullptr, 4, 0, 0), 0);
}

TEST_F(ToolPicksTest, AClickOnNothingAsksAgainUntilAnObjectIsHit)
{
    point(node, Vector(1, 2, 3), "Target");
    hitPoint = Vector(1, 2, 3);
    // The first two clicks lie at x >= 100 and miss, so the pick must wait again after both. The
    // third names the target and hits it.
    script({click(Qt::LeftButton, 150, 50), click(Qt::LeftButton, 160, 60), click(Qt::MiddleButton, 50, 50, "Target")});
    Vector at;
    ThreeDEntity* object = window->pickObjectWithPoint(at);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->getName(), "Target");
    EXPECT_EQ(countInStatus("No object of specified type selected!"), 2);
    // The flags tell which button made the hit; the earlier left clicks must leave no trace.
    EXPECT_TRUE(middleClick);
    EXPECT_FALSE(leftClick);
    EXPECT_NEAR(at.x, 1, 1e-9);
    EXPECT_NEAR(at.z, 3, 1e-9);

    script({escape()});
    // Esc ends the pick with null instead of asking again.
    EXPECT_EQ(window->pickObjectWithPoint(at), nullptr);
}

TEST_F(ToolPicksTest, APointPickOnNothingIsToldOnceAndAnswersNull)
{
    point(node, Vector(1, 0, 0), "Target");
    gl->setPointsShown(0);
    // One step is enough here: unlike the pick in the test above, this one returns after a miss
    // and does not start a second wait.
    script({click(Qt::LeftButton, 150, 50)});
    ThreeDEntity* object = nullptr;
    EXPECT_EQ(window->pickPointOrObject(nullptr, object), nullptr);
    EXPECT_EQ(countInStatus("Nothing selected!"), 1);

    hitPoint = Vector(1, 0, 0);
    script({click(Qt::LeftButton, 40, 40, "Target")});
    // The picked point is handed over as a raw pointer that the caller must delete, hence the
    // unique_ptr.
    std::unique_ptr<Vector> picked(window->pickPointOrObject(nullptr, object));
    ASSERT_NE(picked, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->getName(), "Target");

    // The retrying variant asks again after a miss.
    script({click(Qt::LeftButton, 150, 50), click(Qt::LeftButton, 40, 40, "Target")});
    threeDrawClass_c::PickRetryRecord record;
    picked.reset(window->pickPointOrObjectRetry(nullptr, record, 0));
    ASSERT_NE(picked, nullptr);
    // The retrying variant reports the hit object in the record rather than through a reference.
    // It must be the one the plain pick found.
    EXPECT_EQ(record.colourObject, object);
    // One message is left from the first pick and one comes from the miss just scripted.
    EXPECT_EQ(countInStatus("Nothing selected!"), 2);
}

TEST_F(ToolPicksTest, ThePassOverChosenObjectsSkipsNullsAndSeesOnlyThem)
{
    PointObject* a = point(node, Vector(0, 0, 0), "A");
    PointObject* b = point(node, Vector(1, 0, 0), "B");
    ThreeDEntity* chosen[] = {a, nullptr, b};
    hitName = "B";
    hitPoint = Vector(7, 8, 9);
    Vector world;
    EXPECT_EQ(window->pickAmongObjects(10, 10, chosen, 3, &world), b);
    EXPECT_EQ(candidateCounts.back(), 2);
    EXPECT_NEAR(world.y, 8, 1e-12);
    EXPECT_EQ(window->pickAmongObjects(150, 10, chosen, 3, nullptr), nullptr);
    // The wanted name is still "B", so with A as the sole candidate even a click in the hitting
    // half finds nothing.
    EXPECT_EQ(window->pickOneObject(10, 10, a, nullptr), nullptr);
    EXPECT_EQ(window->pickOneObject(10, 10, b, &world), b);
    EXPECT_EQ(candidateCounts.back(), 1);
    EXPECT_EQ(window->pickOneObject(10, 10, nullptr, nullptr), nullptr);

    std::vector<ThreeDEntity*> all;
    const int collected = window->collectPickableObjects(all, 0);
    EXPECT_EQ(collected, static_cast<int>(all.size()));
    EXPECT_NE(std::find(all.begin(), all.end(), b), all.end());
}

TEST_F(ToolPicksTest, TheRubberBandAnswersMinusOneOnAnAnchor)
{
    // Anchors that lie under the pixels (60, 70) and (140, 70).
    const std::vector<Vector> anchors{window->unprojectFromScreen(60, 70, 0.5),
                                      window->unprojectFromScreen(140, 70, 0.5)};
    const Vector first = window->projectToScreen(anchors[0]);
    const Vector last = window->projectToScreen(anchors[1]);
    // Unprojecting and projecting again must return to the same pixels. The cases below click
    // exactly there, so the test stops here if that fails.
    ASSERT_NEAR(first.x, 60, 1e-6);
    ASSERT_NEAR(last.x, 140, 1e-6);
    ASSERT_NEAR(last.y, 70, 1e-6);
    struct Case {
        std::function<void()> step;
        double x, y;
    };
    const int px = 30;
    // A left click on either anchor, a right click and Esc all answer (-1, -1). A left click on a
    // free pixel answers that pixel, here (30, 30).
    const Case cases[] = {
        {click(Qt::LeftButton, 60, 70), -1, -1},
        {click(Qt::LeftButton, 140, 70), -1, -1},
        {click(Qt::LeftButton, px, 30), static_cast<double>(px), 30},
        {click(Qt::RightButton, px, 30), -1, -1},
        {escape(), -1, -1},
    };
    for (const Case& c : cases) {
        script({c.step});
        // The corner is both input and output: it goes in as a world point and comes back holding
        // the answer, so it is set afresh for each case.
        Vector corner = anchors[0];
        const Vector answer = window->pickRubberBandPosition(corner, anchors);
        EXPECT_EQ(answer.x, c.x);
        EXPECT_EQ(answer.y, c.y);
        EXPECT_EQ(corner.x, c.x);
        // However the pick ends, the anchors and the lasso drawn for it must be gone.
        EXPECT_TRUE(window->getRubberBandAnchors().empty());
        EXPECT_TRUE(gl->getLassoPoints().empty());
    }
}

TEST_F(ToolPicksTest, SelfIntersectionAndTheCloudListAndThePickStore)
{
    EXPECT_FALSE(window->isSelfIntersecting({{0, 0, 0}, {10, 10, 0}}, true));
    // The first side and the third cross at (5, 5). The square in the next check has sides that
    // meet at corners, which does not count as crossing.
    EXPECT_TRUE(window->isSelfIntersecting({{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}, true));
    EXPECT_FALSE(window->isSelfIntersecting({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true));
    // Nothing selected: nothing to do.
    window->deselectAllClouds();
    EXPECT_EQ(window->getSelectedObject(), nullptr);

    // The store is reached through the active window, which SetUp has set. Once no window is
    // active, the last check expects null.
    EXPECT_EQ(getActivePickStore(), &gl->getPickStore());
    gl->getPickStore().setMode(1);
    clearPickStoreMode(window);
    EXPECT_EQ(gl->getPickStore().getMode(), 0);
    clearPickStoreMode(nullptr);
    setActiveThreeDrawWindow(nullptr);
    EXPECT_EQ(getActivePickStore(), nullptr);
}

TEST_F(ToolPicksTest, RegistrationPicksItsPairsInTheWindow)
{
    RotVkNode* reference = new RotVkNode(window, window->getRootNode(), "Reference");
    point(node, Vector(1, 0, 0), "Mine");
    point(reference, Vector(2, 0, 0), "Theirs");
    openObjectRegistration(node);
    RegistrationTable* table = currentRegistrationTable();
    ASSERT_NE(table, nullptr);
    // The viewpoint's point, then its reference, then Esc at the next prompt.
    script({click(Qt::LeftButton, 20, 20, "Mine"), click(Qt::LeftButton, 20, 20, "Theirs"), escape()});
    // The pick loops over pairs until it is cancelled. Esc at the start of the second pair keeps
    // the finished first one, and the answer is still true.
    EXPECT_TRUE(table->addMatchings());
    ASSERT_EQ(table->getUnregisteredList()->getEntries().size(), 1u);
    ASSERT_EQ(table->getReferenceList()->getEntries().size(), 1u);
    // Both clicks use the same pixel, so the names show that the first pick went to the
    // unregistered list and the second to the reference list.
    EXPECT_STREQ(table->getUnregisteredList()->getEntries()[0]->getObject()->getName(), "Mine");
    EXPECT_STREQ(table->getReferenceList()->getEntries()[0]->getObject()->getName(), "Theirs");
    EXPECT_NE(status.toPlainText().toStdString().find("Selecting registration correspondences: done."),
              std::string::npos);
    // The entries still refer to the two points, so the lists are emptied before the reference
    // node is deleted.
    table->getUnregisteredList()->deleteAll();
    table->getReferenceList()->deleteAll();
    delete reference;
}

namespace {

// The options pop-up's information box, as the window fills it.
class InformationBox : public Options3DPopUp {
public:
    // Holds a reference to the test's vector, so the vector must outlive the box.
    explicit InformationBox(std::vector<std::string>& shown) : shown(shown) {}
    // Appends rather than replaces, so the vector's size counts the calls.
    void setInformation(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string>& shown;
};

TEST_F(ToolPicksTest, TheHoveredObjectsPrintoutGoesToTheInformationBox)
{
    std::vector<std::string> shown;
    // The window takes ownership of the box, and the test keeps access to the texts through the
    // vector.
    window->setDialog(std::make_unique<InformationBox>(shown));
    PipeObject* p = pipe("hovered", 0, 2);
    window->showHoverInformation(p);
    ASSERT_EQ(shown.size(), 1u);
    // The pipe's own printout, as the options pop-up lays it out.
    EXPECT_EQ(shown[0], Options3D::informationText(p->csvPrintout(true)));
    // Guards the comparison above, which two empty strings would also pass.
    EXPECT_FALSE(shown[0].empty());
    // Nothing under the mouse shows nothing.
    window->showHoverInformation(nullptr);
    EXPECT_EQ(shown.size(), 1u);
    // Destroys the box while the vector it refers to still exists.
    window->setDialog(nullptr);
}

}  // namespace
