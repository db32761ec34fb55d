/*
 * Tests the PTX export dialog, which asks for a sub-sampling factor from 1 to 32 and calls a
 * writer with it. The writer runs while the dialog is still on screen, and the dialog is hidden
 * before the prompt returns. An accepted factor is kept in a global and offered the next time, so
 * the fixture sets that global to 8 around each test. User actions are queued on a timer before
 * the blocking call, as in whenShown.
 */
#include "PlacementFixtures.h"
#include "SubSamplePopUp.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Qt's list of top-level widgets also holds hidden ones, so visibility is checked as well. Null
// means that no such dialog is on screen, which the tests use to see whether it has gone.
SubSamplePopUp* shownSubSampleDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<SubSamplePopUp*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Runs `step` on the PTX export dialog once it is up.
void whenShown(std::function<void(SubSamplePopUp*)> step)
{
    // The step is copied into the lambda, because the function returns before the timer fires in
    // the dialog's event loop.
    QTimer::singleShot(0, [step] {
        SubSamplePopUp* dialog = shownSubSampleDialog();
        ASSERT_NE(dialog, nullptr);
        step(dialog);
    });
}

class SubSampleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogsTestApplication();
        lastSubSampleFactor = 8;
    }
    void TearDown() override { lastSubSampleFactor = 8; }
};

TEST_F(SubSampleTest, LayoutTextsAndRange)
{
    SubSamplePopUp dialog;
    EXPECT_EQ(dialog.objectName(), "SubSamplePopUp");
    EXPECT_EQ(dialog.windowTitle(), "PTX Export");
    EXPECT_EQ(dialog.size(), QSize(190, 158));
    EXPECT_EQ(dialog.maximumSize(), QSize(475, 375));
    EXPECT_EQ(dialog.topFrame->title(), "Sub-Sample");
    EXPECT_TRUE(dialog.topFrame->font().bold());
    EXPECT_EQ(dialog.SubBox1->parentWidget(), dialog.topFrame);
    EXPECT_EQ(dialog.SubBox1->geometry(), QRect(50, 40, 55, 23));
    EXPECT_EQ(dialog.SubBox1->minimum(), 1);
    EXPECT_EQ(dialog.SubBox1->maximum(), 32);
    EXPECT_EQ(dialog.SubBox1->value(), 8);
    EXPECT_EQ(dialog.factor(), 8);
    EXPECT_EQ(dialog.buttonOK->text(), "OK");
    EXPECT_TRUE(dialog.buttonOK->isDefault());
    EXPECT_EQ(dialog.buttonCancel->text(), "Cancel");
    EXPECT_FALSE(dialog.buttonCancel->isDefault());

    SubSamplePopUp named(nullptr, "other");
    EXPECT_EQ(named.objectName(), "other");
}

TEST_F(SubSampleTest, SpinBoxStaysWithinOneAndThirtyTwo)
{
    SubSamplePopUp dialog;
    // Sets the lower limit first, so the Down key has nowhere to go and must not wrap round to 32.
    dialog.SubBox1->setValue(1);
    QTest::keyClick(dialog.SubBox1, Qt::Key_Down);
    EXPECT_EQ(dialog.getValue(), 1);
    dialog.SubBox1->setValue(32);
    QTest::keyClick(dialog.SubBox1, Qt::Key_Up);
    EXPECT_EQ(dialog.getValue(), 32);
    // A spin box limits values set by code too, so 99 ends as 32.
    dialog.SubBox1->setValue(99);
    EXPECT_EQ(dialog.getValue(), 32);
}

TEST_F(SubSampleTest, OkWritesWithTheChosenFactorWhileShownAndItIsKept)
{
    std::vector<int> written;
    bool shownWhileWriting = false;
    int opened = 0;
    whenShown([&opened](SubSamplePopUp* dialog) {
        opened = dialog->SubBox1->value();
        dialog->SubBox1->setValue(4);
        QTest::mousePress(dialog->buttonOK, Qt::LeftButton);  // acts on the press
    });
    // The writer notes both the factor and whether the dialog is visible at that moment, which
    // cannot be seen once the prompt has returned.
    EXPECT_EQ(ptxSubSamplePromptBox([&](int factor) {
                  written.push_back(factor);
                  shownWhileWriting = shownSubSampleDialog() != nullptr;
              }),
              0);
    EXPECT_EQ(opened, 8);
    EXPECT_EQ(written, std::vector<int>{4});
    EXPECT_TRUE(shownWhileWriting);
    EXPECT_EQ(lastSubSampleFactor, 4);
    EXPECT_EQ(shownSubSampleDialog(), nullptr);

    // The second run changes nothing and accepts with Return. It opens at 4, the factor kept from
    // the first run, and so writes 4 again.
    whenShown([&opened](SubSamplePopUp* dialog) {
        opened = dialog->SubBox1->value();
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    EXPECT_EQ(ptxSubSamplePromptBox([&](int factor) { written.push_back(factor); }), 0);
    EXPECT_EQ(opened, 4);
    EXPECT_EQ(written, (std::vector<int>{4, 4}));
}

TEST_F(SubSampleTest, CancelWritesNothingAndForgetsTheChange)
{
    // Three ways to give up: the button, Escape and closing the window. Each must give the same
    // result.
    const std::function<void(SubSamplePopUp*)> ways[] = {
        [](SubSamplePopUp* dialog) { QTest::mousePress(dialog->buttonCancel, Qt::LeftButton); },
        [](SubSamplePopUp* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); },
        [](SubSamplePopUp* dialog) { dialog->close(); },
    };
    for (const auto& way : ways) {
        bool hiddenAtOnce = false;
        whenShown([way, &hiddenAtOnce](SubSamplePopUp* dialog) {
            dialog->SubBox1->setValue(5);
            way(dialog);
            // Read inside the step, before the prompt returns, so it shows that the dialog hides
            // as part of the action itself.
            hiddenAtOnce = !dialog->isVisible();
        });
        bool wrote = false;
        EXPECT_EQ(ptxSubSamplePromptBox([&wrote](int) { wrote = true; }), -1);
        EXPECT_FALSE(wrote);
        EXPECT_TRUE(hiddenAtOnce);
        // The spin box was moved to 5, but a cancelled choice must not become the next starting
        // value.
        EXPECT_EQ(lastSubSampleFactor, 8);
    }
}

TEST_F(SubSampleTest, RunModalTellsTheButtonsApart)
{
    SubSamplePopUp dialog(nullptr, nullptr, true);
    whenShown([](SubSamplePopUp* d) { QTest::mousePress(d->buttonOK, Qt::LeftButton); });
    EXPECT_EQ(dialog.runModal(), 0);
    // After OK, runModal() leaves the dialog up, which lets a caller write while it is shown.
    // Cancel, tried next on the same dialog, hides it.
    EXPECT_TRUE(dialog.isVisible());
    whenShown([](SubSamplePopUp* d) { QTest::mousePress(d->buttonCancel, Qt::LeftButton); });
    EXPECT_EQ(dialog.runModal(), -1);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
