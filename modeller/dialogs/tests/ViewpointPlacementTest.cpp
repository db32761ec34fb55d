// The viewpoint dialog on model-tree nodes, and the prompt-box functions.

#include "PlacementFixtures.h"

#include "modeller/shell/BrowserEntries.h"
#include "modeller/shell/DebugFlags.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cmath>
#include <numbers>

namespace {

// Kept at file level because testTask() is passed as a plain function and has no other way to
// learn which task a test wants.
std::string currentTask = "Pipework";
std::string testTask()
{
    return currentTask;
}

// Sets up a viewpoint dialog with a fake node in a fake window. The window's translation of (100,
// 200, 300) separates world from model coordinates, so a mix-up of the two shows at once in the
// numbers.
class ViewpointPlacementTest : public PlacementTest {
protected:
    void SetUp() override
    {
        PlacementTest::SetUp();
        dialog.reset(createPlacementPromptBox(false));
        node.window = &window;
        window.world = true;
        window.systemTranslation = Vector(100, 200, 300);
        savedTask = setCurrentTaskEntry(&testTask);
        // The dialog's controls can be edited under this task; with "Pipework" they are disabled,
        // as ControlsFollowTheCurrentTask shows.
        currentTask = "Registration";
    }
    void TearDown() override
    {
        // The dialog goes first, while the task entry and the base fixture it was built under are
        // still in place.
        dialog.reset();
        setCurrentTaskEntry(savedTask);
        PlacementTest::TearDown();
    }
    // Fills the dialog from the node as it is now. Tests call it again after changing the node
    // directly, since the fields do not follow such changes by themselves.
    void fill() { ASSERT_EQ(populatePlacementPromptBox(&node, dialog.get(), node.name.c_str(), 2), 0); }
    QLineEdit* field(const char* name) { return child<QLineEdit>(dialog.get(), name); }
    QWidget* widget(const char* name) { return child<QWidget>(dialog.get(), name); }

    FakeWindow window;
    FakeNode node;
    std::unique_ptr<PlacementPopUp> dialog;
    CurrentTaskEntry savedTask = nullptr;
};

TEST_F(ViewpointPlacementTest, FormTexts)
{
    EXPECT_TRUE(dialog->isViewpointPlacement());
    EXPECT_FALSE(dialog->isObjectPlacement());
    EXPECT_EQ(dialog->objectName(), "ViewpointPlacementPopUp");
    // Qt's class name is that of the base, so the object name above is what tells the viewpoint
    // dialog from the object one.
    EXPECT_STREQ(dialog->metaObject()->className(), "PlacementPopUp");
    EXPECT_EQ(widget("GroupBox40")->toolTip(), "The name of the viewpoint being repositioned.");
    EXPECT_EQ(child<QRadioButton>(dialog.get(), "firstRadioButton")->text(), "Local");
    EXPECT_TRUE(widget("autoCheckBox")->isEnabled());
    // isHidden() reports whether the widget itself was hidden, whatever its parents do. The box is
    // enabled but out of sight.
    EXPECT_TRUE(widget("autoCheckBox")->isHidden());
    EXPECT_TRUE(widget("rotationRadioButton")->isHidden());
    EXPECT_EQ(widget("buttonApply")->toolTip(), "Reposition the viewpoint.");
    EXPECT_TRUE(dialog->getFrame()->isVisible());
}

TEST_F(ViewpointPlacementTest, RotationFieldsAreComponentsOfOneRotationVector)
{
    fill();
    enter(field("zRotInput"), "90");
    // Fields are in degrees and the node holds radians, so 90 is stored as pi / 2.
    EXPECT_NEAR(node.rotation.z, std::numbers::pi / 2, 1e-12);
    EXPECT_EQ(node.rotation.x, 0.0);
    EXPECT_TRUE(dialog->isPlacementChanged());
    enter(field("xRotInput"), "90");
    // One turn about (1, 0, 1), not two quarter turns.
    EXPECT_NEAR(vectorLength(node.rotation) * 180 / std::numbers::pi, 127.279, 1e-3);
    EXPECT_NEAR(node.rotation.x, node.rotation.z, 1e-15);
    EXPECT_GE(node.updates, 2);
}

TEST_F(ViewpointPlacementTest, TenRotationArrows)
{
    fill();
    for (int i = 0; i < 10; ++i)
        click(widget("zRotSpinBoxUpArrow"));
    // Each click adds one degree. The text must be exactly 10.000000, and the other two fields
    // must stay at zero, so repeated steps may not let errors build up in the display.
    EXPECT_EQ(field("zRotInput")->text(), "10.000000");
    EXPECT_EQ(field("xRotInput")->text(), "0.000000");
    EXPECT_EQ(field("yRotInput")->text(), "0.000000");
    EXPECT_GE(node.trafficLightRefreshes, 10);
    click(widget("yTransSpinBoxDownArrow"));
    // One click down moves the node by the starting step of 0.01.
    EXPECT_NEAR(node.translation.y, -0.01, 1e-15);
}

TEST_F(ViewpointPlacementTest, WorldCoordinatesOnlyForOrdinaryViewpoints)
{
    node.translation = Vector(1, 2, 3);
    fill();
    // The field shows world coordinates: 1 in the model plus the window's 100. Return reads the
    // text back and takes the 100 off again, so the node must still be at 1.
    EXPECT_EQ(field("xTransInput")->text(), "101.0000");
    QTest::keyClick(field("xTransInput"), Qt::Key_Return);
    EXPECT_NEAR(node.translation.x, 1, 1e-9);

    // Two kinds of node are shown in their own coordinates despite the world view: one at level 1
    // with the survey traffic light, and one at level 0. For these nothing may be added on filling
    // or taken off on reading back.
    for (int kind = 0; kind < 2; ++kind) {
        node.translation = Vector(1, 2, 3);
        node.level = kind == 0 ? 1 : 0;
        node.trafficLight = kind == 0 ? ViewpointPlacementPopUp::surveyTrafficLight : 121;
        fill();
        EXPECT_EQ(field("xTransInput")->text(), "1.0000") << kind;
        QTest::keyClick(field("yTransInput"), Qt::Key_Return);
        EXPECT_EQ(node.translation.y, 2) << kind;
        click(widget("buttonCopy"));
        EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("1.00000000,2.00000000,3.00000000,")) << kind;
    }

    // One component set from world coordinates of the active window.
    setActivePlacementWindowEntry([]() -> PlacementWindow* {
        static FakeWindow active;
        active.systemTranslation = Vector(10, 20, 30);
        return &active;
    });
    // Index 1 is the y axis. The active window is shifted by 20 there, so world 25 becomes 5 on
    // the node; the node's own window, shifted by 200, is not used.
    dialog->setTranslation(25.0, 1);
    EXPECT_EQ(node.translation.y, 5.0);
    // Removes the entry again, as it would otherwise stay set for the tests that follow.
    setActivePlacementWindowEntry(nullptr);
}

TEST_F(ViewpointPlacementTest, ResetApplyAndTheWorldView)
{
    node.rotation = Vector(0.1, 0.2, 0.3);
    node.translation = Vector(4, 5, 6);
    fill();
    click(widget("buttonReset"));
    // Never recorded: back to the parent's origin, unturned.
    EXPECT_EQ(vectorLength(node.rotation), 0.0);
    EXPECT_EQ(vectorLength(node.translation), 0.0);
    // The node is at its origin, which in the world view reads as the window's shift of 100.
    EXPECT_EQ(field("xTransInput")->text(), "100.0000");

    enter(field("zRotInput"), "30");
    click(widget("buttonApply"));
    // Apply stores the placement in the node and adds one history state to the window. The stored
    // rotation is what Reset goes back to from now on.
    EXPECT_EQ(node.stores, 1);
    EXPECT_EQ(window.historyStates, std::vector<int>{1});
    EXPECT_NEAR(node.storedRotation.z, std::numbers::pi / 6, 1e-12);
    // Moves the angle on to 31 degrees without applying it, so Reset has something to undo and
    // must return to 30.
    click(widget("zRotSpinBoxUpArrow"));
    click(widget("buttonReset"));
    EXPECT_NEAR(node.rotation.z, std::numbers::pi / 6, 1e-12);
    EXPECT_EQ(field("zRotInput")->text(), "30.000000");

    node.level = 0;
    fill();
    enter(field("zRotInput"), "10");
    click(widget("buttonApply"));
    // For a node at level 0 Apply neither stores nor adds to the history, so both counts stay at
    // one from the earlier click.
    EXPECT_EQ(node.stores, 1);
    EXPECT_EQ(window.historyStates.size(), 1u);
}

TEST_F(ViewpointPlacementTest, DynamicPlacementAndOutOfRangeFilling)
{
    fill();
    auto* automatic = child<QCheckBox>(dialog.get(), "autoCheckBox");
    // Ticking the box makes the node's view non-static at once. Filling the dialog again clears
    // the tick and makes the view static.
    automatic->setChecked(true);
    EXPECT_FALSE(node.viewStatic);
    fill();
    EXPECT_FALSE(automatic->isChecked());
    EXPECT_TRUE(node.viewStatic);

    // In degrees, -4 radians is about -229.18 and 3.5 is about 200.54, so both lie outside the
    // range of -180 to 180.
    node.rotation = Vector(-4.0, 0, 3.5);
    fill();
    EXPECT_EQ(field("xRotInput")->text(), "-180.000000");
    EXPECT_EQ(field("zRotInput")->text(), "180.000000");
    // Just the displayed text is limited. The node keeps its own value until something is entered
    // or stepped.
    EXPECT_EQ(node.rotation.x, -4.0);
    EXPECT_NE(statusText().indexOf("INVALID X Rotation = -229.183118 (resetting to -180.000000)"), -1)
        << statusText().toStdString();
    EXPECT_NE(statusText().indexOf("INVALID Z Rotation = 200.535228 (resetting to 180.000000)"), -1);
}

TEST_F(ViewpointPlacementTest, ControlsFollowTheCurrentTask)
{
    fill();
    currentTask = "Pipework";
    // The task is looked up when the dialog is shown, so changing it has to be followed by this
    // call before the controls are checked.
    EXPECT_EQ(showPlacementPromptBox(dialog.get()), 0);
    for (const char* name : {"xTransInput", "zRotInput", "stepSizeTextField", "buttonApply", "buttonReset",
                             "xTransSpinBoxUpArrow", "zRotSpinBoxDownArrow"})
        EXPECT_FALSE(widget(name)->isEnabled()) << name;
    // Copy, Close and the name change nothing on the node, so they stay usable under any task.
    EXPECT_TRUE(widget("buttonCopy")->isEnabled());
    EXPECT_TRUE(widget("buttonClose")->isEnabled());
    EXPECT_TRUE(widget("nameTextBox")->isEnabled());
    node.translation = Vector(1, 0, 0);
    fill();
    // Copy reads the fields back into model coordinates.
    click(widget("buttonCopy"));
    // The x field reads 101 in the world view, and Copy takes off the window's 100 to give 1.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("1.00000000,0.00000000,"));
    currentTask = "Registration";
    showPlacementPromptBox(dialog.get());
    EXPECT_TRUE(widget("buttonApply")->isEnabled());
    EXPECT_TRUE(widget("xTransInput")->isEnabled());
    EXPECT_TRUE(dialog->getFrame()->isVisible());

    // The object dialog is always editable.
    std::unique_ptr<PlacementPopUp> objects(createPlacementPromptBox(true));
    currentTask = "Pipework";
    showPlacementPromptBox(objects.get());
    EXPECT_TRUE(objects->findChild<QWidget*>("buttonApply")->isEnabled());
}

TEST_F(ViewpointPlacementTest, ClearedDialogDoesNothing)
{
    fill();
    // Leaves the dialog marked as changed before it is cleared, which the loop at the end of the
    // test relies on.
    click(widget("zRotSpinBoxUpArrow"));
    ASSERT_EQ(clearPlacementPromptBox(dialog.get()), 0);
    EXPECT_EQ(dialog->getFrame()->title(), "- [placement]");
    EXPECT_EQ(field("nameTextBox")->text(), "[nothing selected]");
    for (const char* name : {"xTransInput", "yTransInput", "zTransInput", "xRotInput", "yRotInput", "zRotInput",
                             "stepSizeTextField"})
        EXPECT_EQ(field(name)->text(), "") << name;
    // A copy of the node's counters, since the click above has already caused updates and a
    // comparison with zero would fail.
    const FakeNode before = node;
    // A marker text, so that a Copy with nothing selected can be seen to leave the clipboard
    // alone.
    QGuiApplication::clipboard()->setText("untouched");
    QTest::keyClick(field("xTransInput"), Qt::Key_Return);
    QTest::keyClick(field("xRotInput"), Qt::Key_Return);
    click(widget("xTransSpinBoxUpArrow"));
    click(widget("yRotSpinBoxDownArrow"));
    click(widget("buttonApply"));
    click(widget("buttonReset"));
    click(widget("buttonCopy"));
    EXPECT_EQ(node.updates, before.updates);
    EXPECT_EQ(node.stores, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched");
    EXPECT_EQ(field("xTransInput")->text(), "");

    // The change mark stays; hiding asks, and either answer only hides.
    for (int answer : {1, 0}) {
        // Messages are cleared for each answer, so the count of one below belongs to this pass.
        MessageRecord::all().clear();
        MessageRecord::answer() = answer;
        // Marks the change afresh and shows the frame again, so both answers are tried from the
        // same state.
        dialog->markChanged();
        dialog->getFrame()->show();
        EXPECT_EQ(hidePlacementPromptBox(dialog.get()), 0);
        EXPECT_EQ(MessageRecord::all().size(), 1u);
        EXPECT_FALSE(dialog->getFrame()->isVisible());
        // Even the answer that asks for saving has no node to save to after the clear, so nothing
        // is stored or updated.
        EXPECT_EQ(node.stores, 0);
        EXPECT_EQ(node.updates, before.updates);
    }
}

TEST_F(ViewpointPlacementTest, DeletingTheObjectItShows)
{
    std::unique_ptr<PlacementPopUp> objects(createPlacementPromptBox(true));
    auto object = std::make_unique<FakeObject>();
    object->window = &window;
    populatePlacementPromptBox(object.get(), objects.get(), "Bend-3", 0);
    // A step on the object dialog, to make it hold an unsaved change when its object goes.
    QTest::mouseClick(objects->findChild<QWidget*>("xRotSpinBoxUpArrow"), Qt::LeftButton);
    EXPECT_TRUE(objects->isPlacementChanged());
    // What the object does as it goes: clear, then hide.
    EXPECT_EQ(clearPlacementPromptBox(objects.get()), 0);
    EXPECT_EQ(hidePlacementPromptBox(objects.get()), 0);
    object.reset();
    // Exactly one question: clearing asks nothing but keeps the change mark, and hiding then asks
    // once.
    ASSERT_EQ(MessageRecord::all().size(), 1u);
    EXPECT_EQ(MessageRecord::all()[0].first, "Placement has changed.\nDo you want to save the changes?.");
    EXPECT_FALSE(objects->getFrame()->isVisible());
    EXPECT_EQ(objects->getTarget(), nullptr);
}

TEST_F(ViewpointPlacementTest, TitlesWithPaths)
{
    fill();
    // The path mixes both separators and has a space in a folder name. The part after the last
    // separator is kept with its extension, for the title and the name field alike.
    populatePlacementPromptBox(&node, dialog.get(), "/scans/site 2\\Scan-017.wzc", 4);
    EXPECT_EQ(dialog->getFrame()->title(), "Scan-017.wzc [placement]");
    EXPECT_EQ(field("nameTextBox")->text(), "Scan-017.wzc");
    EXPECT_EQ(dialog->getFrame()->getBorderColour(), 4);
}

TEST_F(ViewpointPlacementTest, NullDialogsAndTraceLines)
{
    // Collects the run log from here on. As it is not emptied in between, the trace lines further
    // down are added after the four messages checked first.
    RunLogCapture log;
    // A null dialog is answered with -2 and a log line, unlike the 0 of a successful call.
    EXPECT_EQ(populatePlacementPromptBox(&node, nullptr, "x", 0), -2);
    EXPECT_EQ(showPlacementPromptBox(nullptr), -2);
    EXPECT_EQ(hidePlacementPromptBox(nullptr), -2);
    EXPECT_EQ(clearPlacementPromptBox(nullptr), -2);
    EXPECT_EQ(log.text(),
              "populatePlacementPromptBox ==> no pop-up box to populate !!\n"
              "showPlacementPromptBox ==> no pop-up box to show !!\n"
              "hidePlacementPromptBox ==> no pop-up box to hide !!\n"
              "clearPlacementPromptBox ==> no pop-up box to clear !!\n");

    placementDebug = true;
    fill();
    click(widget("xTransSpinBoxUpArrow"));
    clearPlacementPromptBox(dialog.get());
    // The flag is global, so it is switched off before the checks and no later test writes trace
    // lines.
    placementDebug = false;
    const std::string text = log.text();
    // Each line is searched for on its own, so the test fixes neither their order nor how often
    // they appear.
    for (const char* line : {"populatePlacementPromptBox : title = Viewpoint-1\n", "PlacementPopUp::populateFields\n",
                             "PlacementPopUp::xTransSpin\n", "ViewpointPlacementPopUp::step\n",
                             "PlacementPopUp::updateTransformFields\n", "clearPlacementPromptBox\n",
                             "PlacementPopUp::blankFields\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

}  // namespace
