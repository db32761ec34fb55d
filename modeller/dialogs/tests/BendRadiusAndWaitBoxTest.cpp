/*
 * Drives the bend radius prompt and the timed wait box with clicks and keys, and checks their
 * texts, their results and what the caller's variables hold afterwards. Both prompt calls block
 * until the box closes, so the input has to be queued before the call: a zero timer runs it from
 * the prompt's own event loop. The wait box stays reachable through timedCancelBox, hidden, after
 * its prompt has returned.
 */
#include "BendRadiusPopUp.h"
#include "PlacementFixtures.h"
#include "TimedCancel.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `step` on the modal dialog once it is up.
void whenModalShown(std::function<void(QWidget*)> step)
{
    // The zero timer fires only once an event loop runs, which is the prompt's own, so this must
    // be called before the blocking prompt. The step is copied into the lambda because this
    // function has returned by then.
    QTimer::singleShot(0, [step] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        step(modal);
    });
}

class BendRadiusTest : public ::testing::Test {
protected:
    void SetUp() override { dialogsTestApplication(); }
};

TEST_F(BendRadiusTest, LayoutTextsAndSizes)
{
    BendRadiusPopUp dialog;
    EXPECT_EQ(dialog.objectName(), "BendRadiusPopUp");
    EXPECT_EQ(dialog.windowTitle(), "Bend Radius");
    EXPECT_EQ(dialog.size(), QSize(190, 184));
    EXPECT_EQ(dialog.maximumSize(), QSize(220, 195));
    EXPECT_TRUE(dialog.isModal());
    EXPECT_FALSE(dialog.isSizeGripEnabled());
    EXPECT_EQ(dialog.buttonGroup->title(), "Bend radius");
    EXPECT_TRUE(dialog.buttonGroup->font().bold());
    EXPECT_EQ(dialog.buttonGroup->toolTip(), "The arc radius of the bend, in multiples of the pipe diameter.");
    // A freshly built dialog checks 1.5 D, whereas the prompt function opens it on free form;
    // EveryPromptOpensOnFreeForm covers the latter.
    EXPECT_TRUE(dialog.button15D->isChecked());
    EXPECT_FALSE(dialog.button15D->font().bold());
    const struct {
        const char* name;
        const char* text;
    } buttons[] = {{"buttonFreeForm", "Free form"}, {"button1D", "1 D"}, {"button15D", "1.5 D"}, {"button3D", "3 D"}, {"button4D", "4 D"}};
    for (const auto& b : buttons) {
        auto* button = dialog.findChild<QRadioButton*>(b.name);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->text(), b.text);
    }
    EXPECT_EQ(dialog.buttonCancel->toolTip(), "Cancel the bend patch.");
    EXPECT_TRUE(dialog.buttonCancel->isDefault());
    EXPECT_FALSE(dialog.buttonOk->isDefault());
}

TEST_F(BendRadiusTest, FactorOfEachButton)
{
    BendRadiusPopUp dialog;
    const std::pair<QRadioButton*, float> cases[] = {{dialog.buttonFreeForm, 0.0f},
                                                     {dialog.button1D, 1.0f},
                                                     {dialog.button15D, 1.5f},
                                                     {dialog.button3D, 3.0f},
                                                     {dialog.button4D, 4.0f}};
    for (const auto& [button, expected] : cases) {
        // Checking one radio button releases the others, so each pass has a single choice.
        // Starting from -1, which no button gives, shows that getFactor wrote the value.
        button->setChecked(true);
        float factor = -1.0f;
        dialog.getFactor(factor);
        EXPECT_EQ(factor, expected) << button->objectName().toStdString();
    }
}

TEST_F(BendRadiusTest, EveryPromptOpensOnFreeForm)
{
    float factor = -1.0f;
    whenModalShown([](QWidget* modal) {
        auto* dialog = qobject_cast<BendRadiusPopUp*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->buttonFreeForm->isChecked());
        QTest::mouseClick(dialog->button3D, Qt::LeftButton);
        QTest::mouseClick(dialog->buttonOk, Qt::LeftButton);
    });
    ASSERT_EQ(bendRadiusPromptBox(factor), 0);
    EXPECT_EQ(factor, 3.0f);

    // The first prompt ended on 3 D; this one must open on free form again, and OK with no further
    // choice then gives 0. The flag starts false, so the test also fails when the step never ran.
    bool sawFreeForm = false;
    whenModalShown([&sawFreeForm](QWidget* modal) {
        auto* dialog = qobject_cast<BendRadiusPopUp*>(modal);
        ASSERT_NE(dialog, nullptr);
        sawFreeForm = dialog->buttonFreeForm->isChecked();
        QTest::mouseClick(dialog->buttonOk, Qt::LeftButton);
    });
    ASSERT_EQ(bendRadiusPromptBox(factor), 0);
    EXPECT_TRUE(sawFreeForm);
    EXPECT_EQ(factor, 0.0f);
}

TEST_F(BendRadiusTest, CancelReturnOrEscapeLeavesTheFactor)
{
    const std::function<void(QWidget*)> ways[] = {
        [](QWidget* modal) { QTest::mouseClick(static_cast<BendRadiusPopUp*>(modal)->buttonCancel, Qt::LeftButton); },
        [](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Return); },  // Cancel is the default
        [](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); },
    };
    for (const auto& way : ways) {
        // 2.5 belongs to no button and 4 D is checked before leaving, so a factor written on the
        // way out would show up as 4.
        float factor = 2.5f;
        whenModalShown([way](QWidget* modal) {
            static_cast<BendRadiusPopUp*>(modal)->button4D->setChecked(true);
            way(modal);
        });
        EXPECT_EQ(bendRadiusPromptBox(factor), -1);
        EXPECT_EQ(factor, 2.5f);
    }
}

class WaitBoxTest : public ::testing::Test {
protected:
    void SetUp() override { dialogsTestApplication(); }
};

TEST_F(WaitBoxTest, LayoutAndTexts)
{
    TimedCancel box;
    EXPECT_EQ(box.objectName(), "TimedCancel");
    EXPECT_EQ(box.windowTitle(), "Connecting...");
    EXPECT_FALSE(box.isModal());
    EXPECT_EQ(box.parentWidget(), nullptr);
    EXPECT_EQ(box.minimumSize(), QSize(203, 174));
    EXPECT_EQ(box.layout20->geometry(), QRect(5, 5, 194, 166));
    EXPECT_EQ(box.layout20->palette().color(QPalette::Window), QColor(220, 220, 220));
    EXPECT_EQ(box.messageText->toPlainText(), "empty");
    EXPECT_EQ(box.cancelButton->text(), "&Cancel");
}

TEST_F(WaitBoxTest, RunsOutAfterTheWaitWithoutInput)
{
    // True means the wait ran to its end. The box is hidden, not destroyed, and still holds the
    // last message, so it can be read after the call.
    EXPECT_TRUE(timedCancelPromptBox("Connecting to the model database"));
    ASSERT_NE(timedCancelBox(), nullptr);
    EXPECT_FALSE(timedCancelBox()->isVisible());
    EXPECT_EQ(timedCancelBox()->messageText->toPlainText(), "Connecting to the model database");
}

TEST_F(WaitBoxTest, CancelAltCAndEscapeStopTheWait)
{
    const std::function<void(TimedCancel*)> ways[] = {
        [](TimedCancel* box) { QTest::mouseClick(box->cancelButton, Qt::LeftButton); },
        [](TimedCancel* box) { QTest::keyClick(box, Qt::Key_C, Qt::AltModifier); },
        [](TimedCancel* box) { QTest::keyClick(box, Qt::Key_Escape); },
    };
    for (const auto& way : ways) {
        bool pressed = false;
        // Queued before the blocking call. The box must be exposed and active before the keys are
        // sent, since Qt delivers a shortcut such as Alt+C only in the active window. A failed
        // assertion leaves just this lambda, and pressed then stays false.
        QTimer::singleShot(0, [way, &pressed] {
            TimedCancel* box = timedCancelBox();
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box, 30000));
            box->activateWindow();
            way(box);
            pressed = true;
        });
        EXPECT_FALSE(timedCancelPromptBox("waiting"));
        EXPECT_TRUE(pressed);
        EXPECT_FALSE(timedCancelBox()->isVisible());
    }
}

}  // namespace
