/*
 * Drives a modal units dialog from inside its own event loop and checks the scale, texts and
 * return codes it leaves behind. Each test queues a step with whenShown, then calls a prompt
 * function that blocks; the step runs within that call, reads or changes the widgets and closes
 * the dialog so the call can return. The step must therefore be queued before the prompt, and must
 * close the dialog or the test hangs. Typed texts outlive a prompt, so later calls can see earlier
 * input.
 */
#include "LengthUnitsPopUp.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>

namespace {

QApplication& app()
{
    // QApplication keeps references to argc and argv, so these are static and outlive the call.
    static int argc = 1;
    static char name[] = "options_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

// Does `step` to the dialog once its event loop runs.
void whenShown(std::function<void(LengthUnitsPopUp&)> step)
{
    // A zero-delay timer fires only when an event loop runs. The step is copied into the lambda,
    // but whatever it captured by reference must live until the prompt returns.
    QTimer::singleShot(0, [step] {
        if (LengthUnitsPopUp* dialog = lengthUnitsPopUp())
            step(*dialog);
    });
}

void pressOk(LengthUnitsPopUp& d) { d.buttonOk->click(); }

TEST(LengthUnitsPopUp, SelectsTheUnitOfTheScaleGivenIn)
{
    app();
    // The second row shows that matching is tolerant: 0.00100001 selects millimetres and comes
    // back as 0.001. The last matches no unit, so metres are selected, a message is printed and
    // the scale becomes 1.
    const struct {
        float scale;
        const char* selected;
        bool reported;
        float back;
    } cases[] = {
        {0.001f, "mmRadioButton", false, 0.001f},
        {0.00100001f, "mmRadioButton", false, 0.001f},
        {0.01f, "cmRadioButton", false, 0.01f},
        {1.0f, "mRadioButton", false, 1.0f},
        {0.005f, "mRadioButton", true, 1.0f},
    };
    for (const auto& c : cases) {
        std::ostringstream captured;
        // The stream buffer must be put back before `captured` dies at the end of the pass, or
        // std::cout would write to a destroyed buffer.
        std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
        float scale = c.scale;
        std::string selected;
        whenShown([&](LengthUnitsPopUp& d) {
            for (QRadioButton* b : {d.mmRadioButton, d.cmRadioButton, d.mRadioButton})
                if (b->isChecked())
                    selected = b->objectName().toStdString();
            pressOk(d);
        });
        const int result = lengthUnitsPromptBox(&scale, true);
        std::cout.rdbuf(old);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(selected, c.selected) << c.scale;
        EXPECT_FLOAT_EQ(scale, c.back);
        // A silent run gives npos, not 0, so the one comparison serves both values of `reported`.
        EXPECT_EQ(captured.str().find("LengthUnitsPopUp::populateFields ==> invalid entry: ") == 0, c.reported)
            << captured.str();
        if (c.reported) {
            EXPECT_NE(captured.str().find("(setting to metres by default)"), std::string::npos);
        }
    }
}

TEST(LengthUnitsPopUp, ImportAndCadExportWordings)
{
    app();
    float scale = 1.0f;
    QString caption, title;
    bool cadShown = true;
    whenShown([&](LengthUnitsPopUp& d) {
        caption = d.windowTitle();
        title = d.buttonGroup->title();
        // Read while the dialog is open, because a child of a hidden dialog reports itself as not
        // visible.
        cadShown = d.groupBox1->isVisible();
        pressOk(d);
    });
    lengthUnitsPromptBox(&scale, true);
    EXPECT_EQ(caption, "Choose Input Scaling");
    EXPECT_EQ(title, "Imported File Units Are");
    EXPECT_FALSE(cadShown);

    int level = 1, colour = 2, weight = 3, cLevel = 4, cColour = 5;
    whenShown([&](LengthUnitsPopUp& d) {
        caption = d.windowTitle();
        title = d.buttonGroup->title();
        cadShown = d.groupBox1->isVisible();
        d.editObjectColour->setText("7");
        d.editCLineLevel->setText("x9");
        pressOk(d);
    });
    EXPECT_EQ(lengthUnitsCadPromptBox(&scale, &level, &colour, &weight, &cLevel, &cColour, false), 0);
    EXPECT_EQ(caption, "Choose Output Scaling");
    EXPECT_EQ(title, "Exported File Units Are");
    EXPECT_TRUE(cadShown);
    EXPECT_EQ(level, 1);  // empty: left alone
    EXPECT_EQ(colour, 7);
    EXPECT_EQ(cLevel, 0);  // not a number
    EXPECT_EQ(cColour, 5);

    // The typed texts stay for the next export.
    colour = 0;
    // This step types nothing and `colour` was set to 0, so the 7 can only come from the text left
    // in the field.
    whenShown(pressOk);
    lengthUnitsCadPromptBox(&scale, &level, &colour, &weight, &cLevel, &cColour, false);
    EXPECT_EQ(colour, 7);
}

TEST(LengthUnitsPopUp, ClosingAnswersMinusOneWithTheChoiceKept)
{
    app();
    float scale = 1.0f;
    whenShown([](LengthUnitsPopUp& d) {
        d.cmRadioButton->setChecked(true);
        d.close();
    });
    EXPECT_EQ(lengthUnitsPromptBox(&scale, false), -1);
    // The chosen unit is written back even though the result is -1: 1.0 has become 0.01.
    EXPECT_FLOAT_EQ(scale, 0.01f);
    ASSERT_NE(lengthUnitsPopUp(), nullptr);
    EXPECT_EQ(lengthUnitsPopUp()->objectName(), "LengthUnitsPopUp");
    EXPECT_EQ(lengthUnitsPopUp()->maximumSize(), QSize(300, 500));
}

}  // namespace
