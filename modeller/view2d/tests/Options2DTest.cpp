// The 2D view option record and its pop-up: defaults, clipping setters, the
// mask list, the pop-up's life in its frame and the apply protocol.

#include "modeller/shell/BackingFrame.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/view2d/Options2D.h"
#include "modeller/view2d/Options2DPopUp.h"

#include "modeller/shell/MainWindowWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QPointer>
#include <QSpinBox>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Qt allows one application object per process, so an existing one is reused and otherwise one is
// made on the first call. It is never deleted and lasts until the process ends.
QApplication& app()
{
    // QApplication keeps a reference to argc and uses argv for its whole life, so these must be
    // static and not locals on the stack.
    static int argc = 1;
    static char name[] = "view2d_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                             : new QApplication(argc, argv);
    return *instance;
}

// Plays the part of a 2D view and counts the requests the dialog sends it: applied goes up with
// every call, forced just with those that pass true.
class Owner : public Options2D {
public:
    int applied = 0;
    int forced = 0;
    bool giveLimits = false;
    void applyOptions(bool force) override
    {
        ++applied;
        forced += force;
    }
    void getImageLimits(int& low, int& high, int&, int&) override
    {
        // Leaving the arguments untouched tells the dialog that there are no limits, and it goes
        // on with the values it passed in.
        if (!giveLimits)
            return;
        // The first pair is the intensity range; the second pair stays as it was passed.
        low = 11;
        high = 22;
    }
};

}  // namespace

TEST(Options2DRecord, StartsFromTheGlobalDefaultsAndSetsClipping)
{
    Options2D record;
    EXPECT_TRUE(record.masksChanged);
    EXPECT_EQ(record.maskOverlayCount, 0);
    record.initialiseFromGlobals();
    // The expected values come from a fresh GlobalVariables rather than literals, so a changed
    // default does not need a change here.
    const GlobalVariables defaults;
    EXPECT_EQ(record.rangeClipNear, defaults.defaultRangeClippingNear);
    EXPECT_EQ(record.defaultRangeClipFar, defaults.defaultRangeClippingFar);
    EXPECT_EQ(record.intensityClipLow, defaults.defaultIntensityClippingLow);
    EXPECT_EQ(record.defaultIntensityClipHigh, defaults.defaultIntensityClippingHigh);
    EXPECT_TRUE(record.rangeClipOn && record.intensityClipOn && record.defaultRangeClipOn &&
                record.defaultIntensityClipOn);
    EXPECT_EQ(record.targetType, defaults.DefaultTargetType);
    EXPECT_EQ(record.popUp, nullptr);
    EXPECT_EQ(record.popUpNew, 1);
    // Without a dialog raising it shows nothing, and the record is no
    // longer new.
    EXPECT_EQ(record.raisePopUp(), 0);
    EXPECT_EQ(record.popUpNew, 0);
    EXPECT_EQ(record.showScanInformation("no dialog"), 0);

    // Both switches are turned off first, so that the checks below show the setters turning them
    // on again.
    record.intensityClipOn = record.rangeClipOn = false;
    // The bounds are given in the wrong order on purpose; the setter sorts them into low 100 and
    // high 500.
    record.setIntensityClipping(500, 100);
    EXPECT_EQ(record.intensityClipLow, 100);
    EXPECT_EQ(record.intensityClipHigh, 500);
    EXPECT_TRUE(record.intensityClipOn);
    record.setRangeClipping(100, 500);
    EXPECT_EQ(record.rangeClipNear, 100);
    EXPECT_EQ(record.rangeClipFar, 500);
    EXPECT_TRUE(record.rangeClipOn);
    // The plain record has no image behind it, so its getImageLimits must hand back the upper
    // limit it was given.
    int limits[4] = {400, 25000, 400, 25000};
    record.getImageLimits(limits[0], limits[1], limits[2], limits[3]);
    EXPECT_EQ(limits[1], 25000);
    record.showScanInformation("nothing to show it in");
}

TEST(Options2DRecord, MaskListAndItsChangedFlag)
{
    Options2D record;
    // A new record starts with the flag set, so it has to be cleared before addMaskEntry can be
    // seen to raise it.
    record.masksChanged = false;
    record.addMaskEntry(3, true);
    record.addMaskEntry(11, false);
    EXPECT_TRUE(record.masksChanged);
    ASSERT_EQ(record.maskList.size(), 2u);
    EXPECT_EQ(record.maskList[1].maskKind, 11);
    // An entry has no list item until a dialog shows it.
    EXPECT_EQ(record.maskList[1].item, nullptr);
    record.masksChanged = false;
    record.clearMaskList();
    EXPECT_TRUE(record.maskList.empty());
    // Emptying the list does not count as a change, unlike adding to it.
    EXPECT_FALSE(record.masksChanged);
    EXPECT_STREQ(maskKindName(13), "Clip Low Intensity");
    // A kind without a name gives an empty string and not a null pointer, so the result can be
    // used as text directly.
    EXPECT_STREQ(maskKindName(16), "");
    EXPECT_TRUE(maskKindHasCheckBox(4));
    EXPECT_FALSE(maskKindHasCheckBox(5));
}

// The dialog of an owner, made through the prompt box on a workspace.
class Options2DDialog : public ::testing::Test {
protected:
    // The workspace has to be registered before a dialog is opened, because the dialog's frame is
    // made on it. The status box registered with it receives the warnings that the fill test reads
    // back.
    void SetUp() override
    {
        workspace.resize(1200, 900);
        workspace.show();
        registerMainWindow(nullptr, &workspace, &workspace, &status);
        owner.initialiseFromGlobals();
    }
    // Runs before the fixture's members are destroyed, so the registry is never left pointing at
    // dead widgets.
    void TearDown() override { registerMainWindow(nullptr, nullptr, nullptr, nullptr); }
    // Goes through the same prompt function for the first opening and later ones. The last
    // argument becomes the frame's border colour. A test that wants its own starting values must
    // set them in owner before this call, since opening fills the dialog from the record.
    Options2DPopUp* open(const std::string& title = "Scan-1")
    {
        EXPECT_EQ(options2DPromptBox(&owner, title, 1), 0);
        return owner.popUp;
    }
    template <class T>
    T* child(const char* name)
    {
        // Widgets are found by object name, so renaming one in the dialog breaks these tests.
        // EXPECT is used because ASSERT cannot appear in a function that returns a value.
        T* found = owner.popUp->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The application has to exist before the widgets below are made: each test may run alone in its process.
    QApplication& application = app();
    QWidget workspace;
    QTextEdit status;
    // Declared last and so destroyed first: the record takes its dialog with it while the
    // workspace is still there.
    Owner owner;
};

TEST_F(Options2DDialog, BuiltWithItsPagesNamesAndSizes)
{
    Options2DPopUp* d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(owner.popUpNew, 0);
    BackingFrame* frame = d->getFrame();
    ASSERT_NE(frame, nullptr);
    // The dialog adds the suffix to the title it is given.
    EXPECT_EQ(frame->title(), "Scan-1 [options]");
    EXPECT_EQ(frame->getBorderColour(), 1);
    EXPECT_EQ(frame->size(), QSize(482, 317));
    // The frame is larger than the dialog by 8 pixels across and 28 down, so the two sizes have to
    // be changed together.
    EXPECT_EQ(d->size(), QSize(474, 289));
    EXPECT_FALSE(frame->resizeEnabled);
    EXPECT_TRUE(frame->isVisible());
    auto* tabs = child<QTabWidget>("tabWidget");
    EXPECT_EQ(tabs->size(), QSize(450, 220));
    QStringList pages;
    for (int i = 0; i < tabs->count(); ++i)
        pages << tabs->tabText(i);
    EXPECT_EQ(pages, QStringList({"Range", "Intensity", "Image Info", "Header Info", "2D Masks"}));
    // The dialog opens on the intensity page, although the range page comes first in the tab
    // order.
    EXPECT_EQ(tabs->currentWidget()->objectName(), "Widget9");
    EXPECT_EQ(child<QGroupBox>("ranclipbox")->title(), "Range Clipping");
    EXPECT_TRUE(child<QGroupBox>("ranclipbox")->font().bold());
    EXPECT_FALSE(child<QLabel>("TextLabel5")->font().bold());
    EXPECT_EQ(child<QGroupBox>("intclipbox")->toolTip(),
              "Data points with intensities outside of this range will be clipped, i.e. not shown (1 to 65535 "
              "counts).");
    EXPECT_EQ(child<QLabel>("TextLabel6_2")->text(), "High");
    EXPECT_EQ(child<QLabel>("TextLabel1_2_2_2")->text(), "counts");
    EXPECT_EQ(child<QLabel>("TextLabel1_5")->text(), "Auto update");
    EXPECT_EQ(child<QGroupBox>("GroupBox17_2")->title(), "Step Size");
    // Ranges may go up to 187000, while intensities end at 65535, the largest 16-bit value.
    EXPECT_EQ(child<QSpinBox>("ranClipSpinBoxFar")->maximum(), 187000);
    EXPECT_EQ(child<QSpinBox>("intClipSpinBoxHigh")->maximum(), 65535);
    EXPECT_EQ(child<QSpinBox>("intClipSpinBoxLow")->minimum(), 1);
    EXPECT_EQ(child<QPushButton>("opt2DbuttonApply")->text(), "Apply");
    EXPECT_EQ(child<QPushButton>("opt2DButtonDefaults")->text(), "Restore Defaults");
    auto* header = child<QTreeWidget>("listView1");
    EXPECT_EQ(header->headerItem()->text(1), "Description");
    EXPECT_EQ(header->columnWidth(1), 255);
    EXPECT_EQ(child<QTreeWidget>("listView2")->headerItem()->text(0), "Select Mask");
    // A second request shows the same dialog again.
    frame->dismiss();
    // Dismissing hides the frame without destroying it, which is why the next request can return
    // the same dialog pointer.
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(options2DPromptBox(&owner, "Scan-1", 1), 0);
    EXPECT_EQ(owner.popUp, d);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(options2DPromptBox(nullptr, "x", 0), -1);
}

TEST_F(Options2DDialog, FillShowsTheImageLimitsAndCorrectsTheRecord)
{
    owner.rangeClipOn = false;
    // A near limit of 7 is valid, while the far limit of 100000 is too high and the low intensity
    // of -5 is too small. Two warnings are expected, and none that mentions "Near".
    owner.rangeClipNear = 7;
    owner.rangeClipFar = 100000;
    owner.intensityClipLow = -5;
    // Entered as 9 and then 2, but listed with 2 first.
    owner.headerParameters[9] = {"9", "Scanner", "X1", " "};
    owner.headerParameters[2] = {"2", "Rows", "1000", " "};
    open();
    // Filling sets the spin boxes and check boxes from code, and that must not reach the owner as
    // if the user had changed something.
    EXPECT_EQ(owner.applied, 0);
    EXPECT_TRUE(status.toPlainText().contains("INVALID Range Clipping->Far = 100000 (resetting to 65535)"))
        << status.toPlainText().toStdString();
    EXPECT_TRUE(status.toPlainText().contains("INVALID Intensity Clipping->Low = -5 (resetting to 0)"));
    EXPECT_FALSE(status.toPlainText().contains("Near"));
    // The window gives no limits: the presets stand and pass into the record.
    EXPECT_EQ(child<QSpinBox>("ranClipSpinBoxNear")->value(), 400);
    EXPECT_EQ(child<QSpinBox>("ranClipSpinBoxFar")->value(), 25000);
    EXPECT_EQ(child<QSpinBox>("intClipSpinBoxLow")->value(), 400);
    EXPECT_EQ(child<QSpinBox>("intClipSpinBoxHigh")->value(), 25000);
    // The presets replace the near limit of 7 too, although it was valid, and the values named in
    // the warnings do not last either: the far limit ends at 25000 and not at 65535.
    EXPECT_EQ(owner.rangeClipNear, 400);
    EXPECT_EQ(owner.rangeClipFar, 25000);
    EXPECT_EQ(owner.intensityClipLow, 400);
    // The on/off switch is taken from the record and survives the fill; the spin boxes are enabled
    // to match it.
    EXPECT_FALSE(child<QCheckBox>("ranClipCheckBox")->isChecked());
    EXPECT_FALSE(child<QSpinBox>("ranClipSpinBoxNear")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>("intClipCheckBox")->isChecked());
    EXPECT_TRUE(child<QSpinBox>("intClipSpinBoxLow")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>("autoUpdateIntCheckBox")->isChecked());
    auto* header = child<QTreeWidget>("listView1");
    ASSERT_EQ(header->topLevelItemCount(), 2);
    EXPECT_EQ(header->topLevelItem(0)->text(0), "2");
    EXPECT_EQ(header->topLevelItem(1)->text(1), "Scanner");
    EXPECT_EQ(header->topLevelItem(1)->text(2), "X1");
    owner.showScanInformation("rows 10");
    EXPECT_EQ(child<QTextEdit>("TextEdit1")->toPlainText(), "rows 10");

    // An owner that gives its limits has them shown.
    Owner other;
    other.initialiseFromGlobals();
    other.giveLimits = true;
    ASSERT_EQ(options2DPromptBox(&other, "Bubble", 0), 0);
    // The limits 11 and 22 reach both sides: the spin box shows the low one and the record holds
    // the high one.
    EXPECT_EQ(other.popUp->intClipSpinBoxLow->value(), 11);
    EXPECT_EQ(other.intensityClipHigh, 22);
}

TEST_F(Options2DDialog, AutoUpdateAppliesEachStepApplyOtherwise)
{
    open();
    auto* low = child<QSpinBox>("intClipSpinBoxLow");
    // The preset 400 plus one step of 1 gives 401, which is stored and applied at once because
    // auto update starts switched on.
    low->stepUp();
    EXPECT_EQ(owner.applied, 1);
    EXPECT_EQ(owner.intensityClipLow, 401);
    child<QCheckBox>("autoUpdateIntCheckBox")->setChecked(false);
    low->stepUp();
    EXPECT_EQ(owner.applied, 1);
    // Without auto update the record still follows the spin box; what waits for "Apply" is the
    // call to applyOptions.
    EXPECT_EQ(owner.intensityClipLow, 402);
    QTest::mouseClick(child<QPushButton>("opt2DbuttonApply"), Qt::LeftButton);
    EXPECT_EQ(owner.applied, 2);
    EXPECT_EQ(owner.forced, 0);
    // Switching clipping off applies at once.
    child<QCheckBox>("intClipCheckBox")->setChecked(false);
    EXPECT_FALSE(owner.intensityClipOn);
    EXPECT_EQ(owner.applied, 3);
    QTest::mouseClick(child<QPushButton>("opt2DbuttonApply"), Qt::LeftButton);
    // With intensity clipping off, "Apply" on this page has nothing to send, so the count stays at
    // 3.
    EXPECT_EQ(owner.applied, 3);
    // Range page with range clipping off: "Apply" does nothing.
    owner.popUp->tabWidget->setCurrentWidget(owner.popUp->Widget8);
    child<QCheckBox>("ranClipCheckBox")->setChecked(false);
    // Counted after the box is unchecked, since that change may itself cause an apply.
    const int before = owner.applied;
    QTest::mouseClick(child<QPushButton>("opt2DbuttonApply"), Qt::LeftButton);
    EXPECT_EQ(owner.applied, before);
}

TEST_F(Options2DDialog, RestoreDefaultsByPage)
{
    // These defaults differ from the presets 400 and 25000 used when filling, so a restored value
    // cannot be mistaken for one that was never touched.
    owner.defaultRangeClipNear = 600;
    owner.defaultRangeClipFar = 9000;
    owner.defaultRangeClipOn = true;
    owner.defaultIntensityClipLow = 5;
    owner.defaultIntensityClipHigh = 60000;
    open();
    owner.popUp->tabWidget->setCurrentWidget(owner.popUp->tab_3);
    owner.applied = 0;
    // On a page without clipping values the button does nothing: the low limit is still the preset
    // 400 and not the default 5.
    QTest::mouseClick(child<QPushButton>("opt2DButtonDefaults"), Qt::LeftButton);
    EXPECT_EQ(owner.applied, 0);
    EXPECT_EQ(owner.intensityClipLow, 400);
    owner.popUp->tabWidget->setCurrentWidget(owner.popUp->Widget9);
    // Set directly, without going through the step box, to show that restoring also puts the step
    // back to 1.
    owner.popUp->intensityStep = 7;
    QTest::mouseClick(child<QPushButton>("opt2DButtonDefaults"), Qt::LeftButton);
    EXPECT_EQ(owner.intensityClipLow, 5);
    EXPECT_EQ(owner.intensityClipHigh, 60000);
    EXPECT_EQ(child<QSpinBox>("intClipSpinBoxHigh")->value(), 60000);
    EXPECT_EQ(child<QLineEdit>("intClipStepBox")->text(), "1");
    EXPECT_EQ(owner.popUp->intensityStep, 1);
    // The exact number is left open, because with auto update on a restored value may cause an
    // apply of its own.
    EXPECT_GE(owner.applied, 1);
    owner.popUp->tabWidget->setCurrentWidget(owner.popUp->Widget8);
    QTest::mouseClick(child<QPushButton>("opt2DButtonDefaults"), Qt::LeftButton);
    EXPECT_EQ(owner.rangeClipNear, 600);
    EXPECT_EQ(child<QSpinBox>("ranClipSpinBoxFar")->value(), 9000);
    EXPECT_TRUE(child<QCheckBox>("ranClipCheckBox")->isChecked());
}

TEST_F(Options2DDialog, StepBoxesTakeWholeStepsWithinRange)
{
    owner.rangeClipOn = true;
    open();
    owner.popUp->tabWidget->setCurrentWidget(owner.popUp->Widget8);
    auto* box = child<QLineEdit>("ranClipStepBox");
    auto* near = child<QSpinBox>("ranClipSpinBoxNear");
    testing::internal::CaptureStdout();
    // The cases build on one another, as a refused entry leaves the last accepted step in force.
    // 10 is taken; 70000 is too large and leaves 10; 12.7 is cut to 12; 0 and -3 are refused and
    // leave 12.
    const struct {
        const char* typed;
        int step;
    } cases[] = {{"10", 10}, {"70000", 10}, {"12.7", 12}, {"0", 12}, {"-3", 12}};
    for (const auto& c : cases) {
        box->setFocus();
        // The old text is selected and deleted first, otherwise the typed digits would be added to
        // it.
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, c.typed);
        // Return is what commits the entry; the box is then rewritten with the step in force.
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(owner.popUp->rangeStep, c.step) << c.typed;
        EXPECT_EQ(near->singleStep(), c.step) << c.typed;
        EXPECT_EQ(child<QSpinBox>("ranClipSpinBoxFar")->singleStep(), c.step) << c.typed;
        EXPECT_EQ(box->text(), QString::number(c.step)) << c.typed;
    }
    // Typing a letter puts the last accepted text back.
    QTest::keyClicks(box, "x");
    EXPECT_EQ(box->text(), "12");
    // The captured output is dropped unchecked.
    testing::internal::GetCapturedStdout();
    const int before = near->value();
    // The accepted step has to reach the arrows of the spin box: one click moves the value by 12.
    near->stepUp();
    EXPECT_EQ(near->value(), before + 12);
}

TEST_F(Options2DDialog, OnlyListedMasksAndRealChanges)
{
    owner.addMaskEntry(1, true);
    owner.addMaskEntry(3, true);
    owner.addMaskEntry(9, false);
    open();
    auto* masks = child<QTreeWidget>("listView2");
    // Three entries are in the record, but kinds 1 and 9 are not offered to the user, so a single
    // row appears. The record keeps all three, with a null item for those that are not listed.
    ASSERT_EQ(masks->topLevelItemCount(), 1);
    QTreeWidgetItem* deletion = masks->topLevelItem(0);
    EXPECT_EQ(deletion->text(0), "Deletion");
    EXPECT_EQ(deletion->checkState(0), Qt::Checked);
    EXPECT_EQ(owner.maskList[1].item, deletion);
    EXPECT_EQ(owner.maskList[0].item, nullptr);
    owner.masksChanged = false;
    // A click that leaves the check state as it was is not a change; the entry's stored state
    // decides, not the click.
    owner.popUp->masksOnViewSlotClicked(deletion, QPoint(), 0);
    EXPECT_FALSE(owner.masksChanged);
    // A click on the empty part of the list comes without an item.
    owner.popUp->masksOnViewSlotClicked(nullptr, QPoint(), 0);
    deletion->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(owner.maskList[1].shown);
    EXPECT_TRUE(owner.masksChanged);
    // Auto update does not cover the masks: the change is stored and flagged, but waits for
    // "Apply".
    EXPECT_EQ(owner.applied, 0);
    // Apply elsewhere is not the masks' apply; on the page it forces.
    owner.popUp->tabWidget->setCurrentWidget(owner.popUp->tab_4);
    QTest::mouseClick(child<QPushButton>("opt2DbuttonApply"), Qt::LeftButton);
    EXPECT_EQ(owner.applied, 1);
    EXPECT_EQ(owner.forced, 1);
    // A refill from the record is no change of the user's.
    owner.addMaskEntry(14, true);
    // addMaskEntry has just raised the flag; it is cleared so that the check below sees just what
    // the refill does. Setting check states in code must not pass for a click by the user.
    owner.masksChanged = false;
    refreshOptions2DMaskList(owner.popUp);
    EXPECT_EQ(masks->topLevelItemCount(), 2);
    EXPECT_FALSE(owner.masksChanged);
    // The helpers accept a null dialog, so a record without one can call them freely.
    refreshOptions2DMaskList(nullptr);
    showOptions2DInformation(nullptr, "x");
    EXPECT_EQ(showOptions2DPopUp(nullptr), 0);
}

TEST_F(Options2DDialog, GoesWithItsRecord)
{
    // QPointer turns null when its object is destroyed, so the frame can be tested after the
    // record is gone without touching freed memory.
    QPointer<BackingFrame> frame;
    {
        Owner local;
        local.initialiseFromGlobals();
        ASSERT_EQ(options2DPromptBox(&local, "Scan-2", 0), 0);
        frame = local.popUp->getFrame();
        ASSERT_TRUE(frame);
        // Dismissed it only hides; raised again it is back.
        frame->dismiss();
        EXPECT_FALSE(frame->isVisible());
        local.raisePopUp();
        EXPECT_TRUE(frame->isVisible());
    }
    // The frame has to be gone as soon as the scope ends; no event loop runs in between that could
    // carry out a delayed deletion.
    EXPECT_TRUE(frame.isNull());
    deletePopUp(nullptr);
}
