/*
 * Drives the prompt functions without user input by installing an answerer that stands in for the
 * modal run. For each dialog it notes the visible texts and size, takes the next scripted answer
 * from a queue, fills it in and returns accepted or rejected. Tests queue answers, call a prompt,
 * then check its return code, the caller's value and what was noted. Both lists are shared
 * statics, so the fixture empties them before each test. An empty queue means rejection, which
 * also ends prompts that ask again after bad input.
 */
#include "EntityPromptBoxes.h"
#include "ColourPalette.h"
#include "PlacementFixtures.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

// Each answer: the text for the dialog's "value" field (or the colour) and
// whether it is accepted; the dialogs seen are noted.
struct Answer {
    QString text;
    bool accept = true;
};

std::deque<Answer>& answers()
{
    static std::deque<Answer> a;
    return a;
}

struct Seen {
    QString title, heading, label, value, tooltip;
    QSize size;
};

std::vector<Seen>& seen()
{
    static std::vector<Seen> s;
    return s;
}

QString labelText(QDialog& d, const char* name)
{
    // A dialog without the named label gives an empty string, so one answerer serves dialogs of
    // different layouts.
    auto* l = d.findChild<QLabel*>(name);
    return l ? l->text() : QString();
}

int answer(QDialog& dialog)
{
    Seen s;
    s.title = dialog.windowTitle();
    if (auto* frame = dialog.findChild<QGroupBox*>("mainFrame"))
        s.heading = frame->title();
    s.label = labelText(dialog, "inputPrompt");
    s.size = dialog.size();
    if (auto* field = dialog.findChild<QLineEdit*>("inputTextField")) {
        s.value = field->text();
        s.tooltip = field->toolTip();
    }
    // Noted before the queue is looked at, so a prompt rejected for want of an answer still counts
    // as seen.
    seen().push_back(s);
    if (answers().empty())
        return QDialog::Rejected;
    const Answer a = answers().front();
    answers().pop_front();
    if (auto* field = dialog.findChild<QLineEdit*>("inputTextField"))
        field->setText(a.text);
    if (auto* palette = qobject_cast<ColourPalettePopUp*>(&dialog)) {
        const QStringList parts = a.text.split(' ');
        // Only three parts choose a colour. An empty answer splits into a single part and leaves
        // the palette at its start colour.
        if (parts.size() == 3)
            palette->setColour(parts[0].toFloat(), parts[1].toFloat(), parts[2].toFloat());
    }
    return a.accept ? QDialog::Accepted : QDialog::Rejected;
}

class EntityPrompts : public ::testing::Test {
public:
    void SetUp() override
    {
        dialogsTestApplication();
        answers().clear();
        seen().clear();
        previous = setPromptAnswerer(answer);
    }
    void TearDown() override { setPromptAnswerer(previous); }
    PromptAnswerer previous = nullptr;
};

TEST_F(EntityPrompts, TextPromptShowsItsTextsAndGivesTheEntry)
{
    std::string text = "old";
    answers() = {{"cn=A an=45"}};
    ASSERT_EQ(genericStringPromptBox(text, "Enter search criteria", "Search", "tip", "Enter search criteria", 400,
                                     140),
              0);
    EXPECT_EQ(text, "cn=A an=45");
    ASSERT_EQ(seen().size(), 1u);
    EXPECT_EQ(seen()[0].title, "Enter search criteria");
    EXPECT_EQ(seen()[0].heading, "Search");
    EXPECT_EQ(seen()[0].value, "old");
    EXPECT_EQ(seen()[0].tooltip, "tip");
    EXPECT_EQ(seen()[0].size, QSize(400, 140));
    answers() = {{"other", false}};
    EXPECT_EQ(genericStringPromptBox(text, "c", "t", "", "l", 400, 140), -1);
    EXPECT_EQ(text, "cn=A an=45");
    // A zero width is refused with -2. The queue is empty, so a dialog that had been shown would
    // have given -1 instead.
    EXPECT_EQ(genericStringPromptBox(text, "c", "t", "", "l", 0, 140), -2);
}

TEST_F(EntityPrompts, LengthPromptReadsLengthsAndKeepsTheValueOtherwise)
{
    double d = 0.2;
    answers() = {{"0.35"}};
    ASSERT_EQ(genericStringPromptBox(&d, "Change diameter", "Change diameter (was 0.2000 m)", 0, 0, "Enter diameter",
                                     "Diameter", 220, 120),
              0);
    EXPECT_DOUBLE_EQ(d, 0.35);
    EXPECT_EQ(seen()[0].value, "0.2000");
    EXPECT_EQ(seen()[0].heading, "Change diameter (was 0.2000 m)");
    // Text that does not read as a length is asked again; the bounds are not applied.
    answers() = {{"wide"}, {"2500"}};
    seen().clear();
    // "wide" uses up the first answer and the prompt comes back for "2500", which is taken
    // although the upper bound is 1.
    ASSERT_EQ(genericStringPromptBox(&d, "c", "t", 0, 1, "", "l", 220, 120), 0);
    EXPECT_DOUBLE_EQ(d, 2500.0);
    EXPECT_EQ(seen().size(), 2u);
    answers() = {{"wide"}};
    // The second asking finds no answer and is rejected, giving -1 with the earlier 2500 kept.
    EXPECT_EQ(genericStringPromptBox(&d, "c", "t", 0, 1, "", "l", 220, 120), -1);
    EXPECT_DOUBLE_EQ(d, 2500.0);
}

TEST_F(EntityPrompts, NumberPromptKeepsItsBounds)
{
    double spacing = 0.01;
    answers() = {{"0.05"}};
    ASSERT_EQ(genericDblePromptBox(spacing, "Points Thining Options", "Spacing", "m", 0.0001, 100.0,
                                   "Enter value here", "", 270, 140),
              0);
    EXPECT_DOUBLE_EQ(spacing, 0.05);
    EXPECT_EQ(seen()[0].title, "Points Thining Options");
    EXPECT_EQ(seen()[0].heading, "Spacing");
    EXPECT_EQ(seen()[0].value, "0.0100");
    // An entry outside the bounds (or no number) is asked again.
    answers() = {{"500"}, {"x"}, {"2"}};
    // 500 is above the bound of 100 and "x" is no number, so the third answer, 2, is the one
    // stored.
    ASSERT_EQ(genericDblePromptBox(spacing, "c", "l", "m", 0.0001, 100.0, "", "", 270, 140), 0);
    EXPECT_DOUBLE_EQ(spacing, 2.0);
    // A start value outside the bounds is shown at the nearer bound.
    seen().clear();
    double big = 1000.0;
    // The clamped 100 is only what the field shows. Cancelling leaves the caller's 1000 as it was.
    EXPECT_EQ(genericDblePromptBox(big, "c", "l", "m", 0.0001, 100.0, "", "", 270, 140), -1);
    ASSERT_EQ(seen().size(), 1u);
    EXPECT_EQ(seen()[0].value, "100.0000");
    EXPECT_DOUBLE_EQ(big, 1000.0);
    EXPECT_EQ(genericDblePromptBox(spacing, "c", "l", "m", 0.0001, 100.0, "", "", 270, 140), -1);
}

TEST_F(EntityPrompts, ColourPaletteGivesTheChosenColour)
{
    float r = 0.5f, g = 0.5f, b = 0.5f;
    answers() = {{"1 0 0.05"}};
    // The blue 0.05 is about 13 of 255, and all three results come from the palette entry, so b
    // ends as exactly 0.
    ASSERT_EQ(colourPalettePromptBox("Pipe-1", r, g, b), 0);
    // The nearest palette colour, (255, 0, 0).
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(g, 0.0f);
    EXPECT_FLOAT_EQ(b, 0.0f);
    EXPECT_EQ(seen()[0].title, "Object Colour (Pipe-1)");
    answers() = {{"0 0 0", false}};
    // The answer moves the palette to black before rejecting, so r staying at 1 shows that a
    // selection alone is not handed back.
    EXPECT_EQ(colourPalettePromptBox("Pipe-1", r, g, b), -1);
    EXPECT_FLOAT_EQ(r, 1.0f);
    // A start colour outside the cube is taken as grey, never refused.
    float bad = 2.0f;
    answers() = {{"", true}};
    EXPECT_EQ(colourPalettePromptBox("Pipe-1", bad, g, b), 0);
    EXPECT_FLOAT_EQ(bad, 130.0f / 255.0f);
}

}  // namespace
