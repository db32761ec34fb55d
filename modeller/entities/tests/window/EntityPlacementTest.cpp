// The object placement dialog on real objects in a model window: its edits
// stay in the object's cached placement until Apply moves the body and notes
// one undo step; Reset reads the body back; the steps move and turn in the
// frame the buttons choose; a deleted object leaves the dialog empty.

#include "EntityFixture.h"

#include "modeller/dialogs/ObjectPlacementPopUp.h"
#include "modeller/entities/EntityPlacementTarget.h"
#include "modeller/entities/EntitySync.h"
#include "modeller/entities/ModCntrlFunctions.h"
#include "modeller/model/NodePlacementTarget.h"
#include "modeller/view3d/WindowPlacement.h"

#include <QApplication>
#include <QRadioButton>

#include <cmath>
#include <memory>
#include <utility>
#include <numbers>

QApplication* testApplication();

namespace {

constexpr double pi = std::numbers::pi;

class EntityPlacement : public EntityTest {
public:
    void SetUp() override
    {
        EntityTest::SetUp();
        // Fatal, because the dialog is a widget and cannot be made without the application.
        ASSERT_NE(testApplication(), nullptr);
        installEntitySync();
        installObjectPlacement();
        // The dialog sees the window through its adapter, as in the program.
        previousLookup = std::exchange(placementWindowLookup(), &placementWindowOf);
        window = std::make_unique<threeDrawMulti_c>(true);
        node = new RotVkNode(window.get(), window->getRootNode(), "ViewNode");
        node->setName("Station");
        object = new PlainObject(makeCube(), node);
        object->setName("Pump");
        node->getObjectList().addTail(object);
        // Puts the creation of the object into its own state, so that undoing an Apply does not
        // also take back the body.
        window->noteHistoryState(1);
    }
    void TearDown() override
    {
        // The dialog goes first, while the object it shows still exists. The window follows before
        // the lookup and the sync hook are taken away, and the kernel stops last.
        destroyObjectPlacementDialog();
        window.reset();
        placementWindowLookup() = previousLookup;
        threeDrawClass_c::objectSyncHook() = nullptr;
        EntityTest::TearDown();
    }
    ObjectPlacementPopUp* shownDialog()
    {
        EXPECT_EQ(showObjectPlacement(object), 0);
        // Gives null if there is no dialog or it is of another type, which is why the tests assert
        // on the result before using it.
        return dynamic_cast<ObjectPlacementPopUp*>(objectPlacementDialog());
    }
    void chooseFrame(PlacementPopUp* dialog, const char* name)
    {
        // Each button is set to whether its name matches, so an empty name asks for all four to be
        // off.
        for (const char* each : {"firstRadioButton", "viewpointRadioButton", "worldviewRadioButton",
                                 "rotationRadioButton"})
            dialog->findChild<QRadioButton*>(each)->setChecked(std::string(each) == name);
    }

    std::unique_ptr<threeDrawMulti_c> window;
    PlacementWindowLookup previousLookup = nullptr;
    RotVkNode* node = nullptr;
    PlainObject* object = nullptr;
};

TEST_F(EntityPlacement, TheMenuEntryFillsTheDialogWithTheObject)
{
    // The prompt table must hold this very function, as put there by the installation in SetUp;
    // the menu calls through that entry.
    EXPECT_EQ(entityPrompts().showObjectPlacement, &showObjectPlacement);
    ObjectPlacementPopUp* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(objectPlacementEntity(), object);
    auto* target = dynamic_cast<EntityPlacementTarget*>(dialog->getTarget());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getName(), "Pump");
    EXPECT_NE(target->getWindow(), nullptr);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(dialog->getRotationDegs(axis), 0.0);
        EXPECT_EQ(dialog->getTranslation(axis), 0.0);
    }
}

TEST_F(EntityPlacement, ApplyMovesTheBodyAsOneUndoStep)
{
    ObjectPlacementPopUp* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    const int states = window->getNamedStateCount();
    // The value comes first and the axis second: 5 along y, then 90 degrees about z.
    dialog->setTranslation(5.0, 1);
    dialog->setRotationDegs(90, 2);
    EXPECT_NEAR(dialog->getRotationDegs(2), 90.0, 1e-9);
    // Axes run from 0 to 2; one beyond them answers 0.
    EXPECT_EQ(dialog->getRotationDegs(3), 0.0);
    EXPECT_NEAR(dialog->getTranslation(1), 5.0, 1e-12);
    EXPECT_EQ(dialog->getTranslation(0), 0.0);
    // Only the cached placement changed so far.
    double m[16];
    // The result 0 says that the body has no transform of its own, yet the array is filled in all
    // the same: the next line reads it, and it was never initialised.
    EXPECT_EQ(object->getMatrix(m), 0);
    EXPECT_EQ(m[13], 0.0);
    EXPECT_TRUE(object->getHasTransform());
    EXPECT_EQ(window->getNamedStateCount(), states);

    dialog->recordApply();
    // Two edits, the shift and the turn, end up in one undo step.
    EXPECT_EQ(window->getNamedStateCount(), states + 1);
    ASSERT_EQ(object->getMatrix(m), 1);
    // Elements 12 to 14 hold the translation, so 13 is y. In the rotation part a quarter turn
    // about z gives cos 90 = 0 at element 0 and sin 90 = 1 at element 1, whose sign is left open.
    EXPECT_NEAR(m[13], 5.0, 1e-12);
    EXPECT_NEAR(m[0], 0.0, 1e-12);
    EXPECT_NEAR(std::abs(m[1]), 1.0, 1e-12);

    ASSERT_NE(window->undo(), 0);
    EXPECT_EQ(object->getMatrix(m), 0);
    EXPECT_EQ(m[13], 0.0);
    ASSERT_NE(window->redo(), 0);
    ASSERT_EQ(object->getMatrix(m), 1);
    EXPECT_NEAR(m[13], 5.0, 1e-12);
}

TEST_F(EntityPlacement, ResetThrowsAwayTheEditsAndApplyAfterItKeepsTheBody)
{
    ObjectPlacementPopUp* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    chooseFrame(dialog, "viewpointRadioButton");
    // True moves and false turns; then come the axis and the direction.
    dialog->step(true, 0, 1);
    dialog->step(false, 2, 1);
    EXPECT_NE(dialog->getTranslation(0), 0.0);
    dialog->resetMembers();
    EXPECT_EQ(dialog->getTranslation(0), 0.0);
    EXPECT_EQ(dialog->getRotationDegs(2), 0.0);
    EXPECT_FALSE(object->getHasTransform());
    const int states = window->getNamedStateCount();
    dialog->recordApply();
    double m[16];
    object->getMatrix(m);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], i % 5 == 0 ? 1.0 : 0.0, 1e-12) << i;
    // Apply notes a state even though the reset left nothing to change.
    EXPECT_EQ(window->getNamedStateCount(), states + 1);
}

TEST_F(EntityPlacement, StepsFollowTheChosenFrame)
{
    // The viewpoint is turned a quarter about z: world x is its -y.
    node->setTransform(Vector(0, 0, pi / 2), Vector());
    node->refreshMatrices();
    // Off the origin on purpose. A turn of 1 degree about the origin would carry this centre to
    // about (1.9997, 0.0349), far outside the tolerance below.
    object->centre = Vector(2, 0, 0);
    ObjectPlacementPopUp* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reset();  // steps 0.01 and 1 degree, "Worldview" on

    dialog->step(true, 0, 1);
    // Inverted, the transform takes a point of the placement frame to the world, where the step
    // can be compared with the world's x axis.
    const SPAtransf toWorld = ThreeDEntity::getTransfToWorld(nullptr, node, true).inverse();
    SPAposition moved = SPAposition(dialog->getTranslation(0), dialog->getTranslation(1), dialog->getTranslation(2));
    moved = moved * toWorld;
    EXPECT_NEAR(moved.x(), 0.01, 1e-12);
    EXPECT_NEAR(moved.y(), 0.0, 1e-12);

    // A turn in "Worldview" keeps the object's centre where it is.
    dialog->resetMembers();
    dialog->step(false, 2, 1);
    // Reads the cached matrix, as nothing has been applied. The sums below multiply the centre as
    // a row vector, with the translation in elements 12 and 13.
    const double* m = object->matrixData();
    const Vector c = object->centre;
    EXPECT_NEAR(c.x * m[0] + c.y * m[4] + c.z * m[8] + m[12], 2.0, 1e-12);
    EXPECT_NEAR(c.x * m[1] + c.y * m[5] + c.z * m[9] + m[13], 0.0, 1e-12);
    EXPECT_NEAR(dialog->getRotationDegs(2), 1.0, 1e-9);

    // In "Viewpoint" the step goes along the placement frame's own x.
    dialog->resetMembers();
    chooseFrame(dialog, "viewpointRadioButton");
    dialog->step(true, 0, -1);
    // The node is still turned a quarter, yet the step shows up unchanged on the frame's own x:
    // 0.01 times direction -1.
    EXPECT_NEAR(dialog->getTranslation(0), -0.01, 1e-12);
    EXPECT_NEAR(dialog->getTranslation(1), 0.0, 1e-12);

    // With no frame chosen nothing moves.
    dialog->resetMembers();
    chooseFrame(dialog, "");
    dialog->step(true, 0, 1);
    EXPECT_EQ(dialog->getTranslation(0), 0.0);
}

TEST_F(EntityPlacement, TheRotationPointIsTheViewCentreInTheObjectsFrame)
{
    node->setTransform(Vector(), Vector(1, 2, 3));
    node->refreshMatrices();
    window->setViewCentre(Vector(4, 4, 4));
    EntityPlacementTarget target(object);
    // The node is only shifted by (1, 2, 3), so the view centre (4, 4, 4) is (3, 2, 1) in its
    // frame. Mapping the point back has to give the view centre again.
    const Vector p = target.getRotationPoint();
    const SPAtransf toWorld = ThreeDEntity::getTransfToWorld(nullptr, node, true).inverse();
    const SPAposition back = SPAposition(p.x, p.y, p.z) * toWorld;
    EXPECT_NEAR(back.x(), 4.0, 1e-12);
    EXPECT_NEAR(back.y(), 4.0, 1e-12);
    EXPECT_NEAR(back.z(), 4.0, 1e-12);
}

TEST_F(EntityPlacement, ADeletedObjectLeavesTheDialogEmpty)
{
    ObjectPlacementPopUp* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    // Taken out of the list before it is deleted, since the list would otherwise keep a pointer to
    // a dead object.
    node->getObjectList().removeElement(object);
    delete object;
    object = nullptr;
    // Nothing told the dialog about the deletion; destroying the object must itself have released
    // the dialog's target.
    EXPECT_EQ(objectPlacementEntity(), nullptr);
    EXPECT_EQ(dialog->getTarget(), nullptr);
    EXPECT_EQ(dialog->getTranslation(0), 0.0);  // no target: nothing is reached
}

}  // namespace
