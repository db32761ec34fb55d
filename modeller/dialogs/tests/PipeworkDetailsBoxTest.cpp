/*
 * Works the program's single pipework details dialog through newPipeworkPromptBox and compares the
 * field map, the messages and the widgets with what is expected. The prompt call does not return
 * until a showing has ended, so a Rounds object has to exist before the call; its timer then acts
 * as the user from inside the call. The fixture puts a recorder in place of the message box and
 * feeds the dialog from one PipeworkDetailsSources object, which supplies the lists and decides
 * which names are free. The dialog outlives each test, so the fixture fills its lists again every
 * time.
 */
#include "EntityPromptBoxes.h"
#include "PipeworkDetailsBox.h"
#include "PlacementFixtures.h"

#include "modeller/shell/MessageBox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Fields = std::map<std::string, std::string>;
using Round = std::function<void(NewPipeworkPopup&)>;

// The message hook installed in SetUp captures nothing, so it reaches the record through this
// function. SetUp empties it, which lets a test count only its own messages.
std::vector<std::string>& told()
{
    static std::vector<std::string> t;
    return t;
}

// Works each showing of the dialog with the next round; each round ends the
// showing with OK or Cancel.
class Rounds {
public:
    explicit Rounds(std::deque<Round> rounds) : rounds_(std::move(rounds))
    {
        timer_.setInterval(5);
        // A timeout that finds the dialog hidden uses up no round, so the gap between two showings
        // costs nothing. The lambda holds this, so a Rounds object must stay where it was built.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            NewPipeworkPopup* dialog = newPipeworkPopup();
            if (!dialog || !dialog->isVisible() || rounds_.empty())
                return;
            // Taken off the queue before it runs, so a timeout delivered while the round is still
            // at work can't start the same round twice.
            Round round = std::move(rounds_.front());
            rounds_.pop_front();
            ++shown;
            round(*dialog);
        });
        timer_.start();
    }
    // Counts the rounds that were started; a test compares it with the number of showings it
    // expects.
    int shown = 0;

private:
    std::deque<Round> rounds_;
    // Declared after rounds_ and so destroyed before it: no timeout can reach a queue that is
    // already gone.
    QTimer timer_;
};

// As a user types: into the field that has the focus (a button that kept the
// focus from an earlier click would otherwise take Return as its own).
void typeInto(QLineEdit* edit, const char* text)
{
    edit->setFocus();
    // The dialog may have put a value in the field already, and typed keys would be added to it.
    edit->clear();
    QTest::keyClicks(edit, text);
}
void clickOk(NewPipeworkPopup& d) { QTest::mouseClick(d.okButton, Qt::LeftButton); }
void clickCancel(NewPipeworkPopup& d) { QTest::mouseClick(d.cancelButton, Qt::LeftButton); }

// Keeps the order of the list, so a comparison checks the sorting as well as the entries.
QStringList items(QComboBox* box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// The sizes come unsorted, with two spellings of 1.5 and one text that is no size, to exercise the
// list filling. Every name but "Taken" is free. gasketThickness stays unset; the test that needs
// it sets it on a copy.
PipeworkDetailsSources takenIsTaken()
{
    PipeworkDetailsSources sources;
    sources.pipeSizes = [](const std::string&) {
        return std::vector<std::string>{"2", "1 1/2", "Unspecified", "10", "junk x", "3/2"};
    };
    sources.pipeRatings = [](const std::string&) { return std::vector<std::string>{"300", "150", "Unspecified"}; };
    sources.isNameFree = [](const std::string& name) { return name != "Taken"; };
    return sources;
}

class PipeworkDetails : public ::testing::Test {
public:
    void SetUp() override
    {
        dialogsTestApplication();
        told().clear();
        // With no answerer installed the prompt shows the real dialog, which is what Rounds waits
        // for.
        previous = setPromptAnswerer(nullptr);
        previousBox = setMessageBoxEntry([](const char* text, int) {
            told().emplace_back(text);
            return 1;
        });
        // The dialog is the program's one; make sure it exists with the
        // lists these tests expect.
        Fields none;
        // The last argument false makes this a silent call: it creates the dialog without showing
        // it.
        newPipeworkPromptBox(none, "ANSI", "ANSI-F", sources, nullptr, false);
        newPipeworkPopup()->fillLists(sources.pipeSizes("ANSI"), sources.pipeRatings("ANSI-F"));
    }
    void TearDown() override
    {
        setPromptAnswerer(previous);
        setMessageBoxEntry(previousBox);
    }
    PipeworkDetailsSources sources = takenIsTaken();
    PromptAnswerer previous = nullptr;
    MessageBoxEntry previousBox = nullptr;
};

TEST_F(PipeworkDetails, SizeListsPutLettersFirstThenValues)
{
    NewPipeworkPopup* dialog = newPipeworkPopup();
    ASSERT_NE(dialog, nullptr);
    // Alphabetic entries first, then by value; 3/2 and 1 1/2 read the same,
    // so the first text stays; "junk x" does not read.
    EXPECT_EQ(items(dialog->pipeDiamCombo), (QStringList{"Unspecified", "1 1/2", "2", "10"}));
    // The source gives 300 before 150, so this order comes from the sorting. Likewise 10 stands
    // after 2 above, where a sort by text would put it first.
    EXPECT_EQ(items(dialog->ratingCombo), (QStringList{"Unspecified", "150", "300"}));
    EXPECT_EQ(items(dialog->insuThickCombo), (QStringList{"No", "Yes"}));
}

TEST_F(PipeworkDetails, WidgetsCaptionAndLabels)
{
    NewPipeworkPopup* d = newPipeworkPopup();
    EXPECT_EQ(d->objectName(), "NewPipeworkPopup");
    EXPECT_EQ(d->windowTitle(), "Pipework Details");
    const std::vector<std::pair<const char*, const char*>> labels{
        {"nameLabel", "Name"}, {"pipeDiamLabel", "Pipe Diameter"}, {"ratingLabel", "Rating"}, {"gasketLabel", "Gasket Thickness"}, {"insuThickLabel", "Insulated?"}, {"extra1Label", "Specification"}, {"extra2Label", "Service"}};
    for (const auto& [name, text] : labels) {
        auto* label = d->findChild<QLabel*>(name);
        // Stops the test here, before a null label is used on the next line.
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), text) << name;
    }
    for (const char* name : {"nameEdit", "gasketEdit", "extra1Edit", "extra2Edit"})
        EXPECT_NE(d->findChild<QLineEdit*>(name), nullptr) << name;
    for (const char* name : {"pipeDiamCombo", "ratingCombo", "insuThickCombo"})
        EXPECT_NE(d->findChild<QComboBox*>(name), nullptr) << name;
    EXPECT_EQ(d->findChild<QPushButton*>("okButton")->text(), "OK");
    EXPECT_EQ(d->findChild<QPushButton*>("cancelButton")->text(), "Cancel");
}

// The first showing ends with OK on a taken name, which brings one message and a second showing.
// That one must still hold the rating picked in the first, 150, and not the 300 from the caller's
// map.
TEST_F(PipeworkDetails, ATakenNameIsAskedAgainWithTheValuesLeft)
{
    Fields map{{"PipeD", "2"}, {"Rating", "300"}, {"InsThick", "Yes"}};
    QString secondShowingRating;
    Rounds rounds({[](NewPipeworkPopup& d) {
                       typeInto(d.nameEdit, "Taken");
                       d.ratingCombo->setCurrentIndex(1);  // 150
                       clickOk(d);
                   },
                   [&](NewPipeworkPopup& d) {
                       // Read before this round changes anything, so it shows what the dialog kept
                       // from the first attempt.
                       secondShowingRating = d.ratingCombo->currentText();
                       typeInto(d.nameEdit, "Line-1");
                       typeInto(d.extra2Edit, "Steam");
                       // Return in a text field has to end the showing just as a click on OK does.
                       QTest::keyClick(d.extra2Edit, Qt::Key_Return);
                   }});
    ASSERT_TRUE(newPipeworkPromptBox(map, "ANSI", "ANSI-F", sources, nullptr, true));
    EXPECT_EQ(rounds.shown, 2);
    ASSERT_EQ(told().size(), 1u);
    EXPECT_EQ(told()[0], "That name is already in use, please use a unique name");
    EXPECT_EQ(secondShowingRating, "150");
    // The untouched entries PipeD and InsThick come back as given, and Gasket is filled in with
    // its default. Spec is missing because its field was left empty.
    EXPECT_EQ(map, (Fields{{"Name", "Line-1"},
                           {"PipeD", "2"},
                           {"Rating", "150"},
                           {"Gasket", "0.003"},
                           {"InsThick", "Yes"},
                           {"Serv", "Steam"}}));
}

TEST_F(PipeworkDetails, CancelAfterAFailedAttemptLeavesTheMapEmpty)
{
    Fields map{{"Name", "Taken"}};
    // The first round presses OK with the taken name and so causes a second showing, which Escape
    // then cancels.
    Rounds rounds({clickOk, [](NewPipeworkPopup& d) { QTest::keyClick(d.nameEdit, Qt::Key_Escape); }});
    EXPECT_FALSE(newPipeworkPromptBox(map, "ANSI", "ANSI-F", sources, nullptr, true));
    EXPECT_EQ(rounds.shown, 2);
    EXPECT_TRUE(map.empty());

    Fields other{{"Name", "X"}};
    // The earlier Rounds object still ticks, but its queue is empty, so it leaves this showing to
    // the new one.
    Rounds cancel({clickCancel});
    EXPECT_FALSE(newPipeworkPromptBox(other, "ANSI", "ANSI-F", sources, nullptr, true));
    EXPECT_TRUE(other.empty());
}

TEST_F(PipeworkDetails, AnEmptyNameIsRefused)
{
    Fields map{{"Name", ""}};
    Rounds rounds({[](NewPipeworkPopup& d) {
                       d.nameEdit->clear();
                       clickOk(d);
                   },
                   clickCancel});
    // OK with an empty name brings the message and another showing; Cancel in that one adds no
    // message, hence the count of one.
    EXPECT_FALSE(newPipeworkPromptBox(map, "ANSI", "ANSI-F", sources, nullptr, true));
    EXPECT_EQ(told().size(), 1u);
}

TEST_F(PipeworkDetails, EditingAGroupKeepsItsOwnName)
{
    Fields map{{"Name", "Taken"}};
    const std::string own = "Taken";
    Rounds rounds({clickOk});
    // isNameFree still says no to "Taken"; the name passes only because it equals the group's own
    // name handed in here.
    ASSERT_TRUE(newPipeworkPromptBox(map, "ANSI", "ANSI-F", sources, &own, true));
    EXPECT_TRUE(told().empty());
    EXPECT_EQ(map["Name"], "Taken");
}

TEST_F(PipeworkDetails, UnknownValuesFallBackToTheFirstItemsAndNo)
{
    NewPipeworkPopup* d = newPipeworkPopup();
    // "7 7/8" is not in the list and Rating is absent, so both boxes go to index 0, "Unspecified".
    // A given Gasket is used as it stands.
    d->setValues(Fields{{"PipeD", "7 7/8"}, {"InsThick", "maybe"}, {"Gasket", "0.01"}}, &sources);
    EXPECT_EQ(d->pipeDiamCombo->currentIndex(), 0);
    EXPECT_EQ(d->ratingCombo->currentIndex(), 0);
    EXPECT_EQ(d->insuThickCombo->currentText(), "No");
    EXPECT_EQ(d->gasketEdit->text(), "0.01");

    // A window whose catalogue knows the gasket thickness.
    PipeworkDetailsSources withGasket = sources;
    withGasket.gasketThickness = [](std::string& t) {
        t = "0.0045";
        return true;
    };
    // Text from an earlier use must not survive: the map below has no Spec entry, so the field has
    // to come out empty.
    d->extra1Edit->setText("left over");
    d->setValues(Fields{}, &withGasket);
    EXPECT_EQ(d->gasketEdit->text(), "0.0045");
    EXPECT_TRUE(d->extra1Edit->text().isEmpty());
}

TEST_F(PipeworkDetails, SilentUseAddsTheDefaultsAndKeepsTheCallersEntries)
{
    Fields map{{"Name", "Line-2"}, {"Spec", "A1"}};
    // Nothing is shown, so no Rounds object is needed. Missing entries get defaults, "A1" stays,
    // and the empty service adds no Serv entry.
    ASSERT_TRUE(newPipeworkPromptBox(map, "ANSI", "ANSI-F", sources, nullptr, false));
    EXPECT_EQ(map, (Fields{{"Name", "Line-2"},
                           {"PipeD", "Unspecified"},
                           {"Rating", "Unspecified"},
                           {"Gasket", "0.003"},
                           {"InsThick", "No"},
                           {"Spec", "A1"}}));

    // A taken name adds nothing, and the answer is still true.
    Fields taken{{"Name", "Taken"}, {"Serv", "Water"}};
    ASSERT_TRUE(newPipeworkPromptBox(taken, "ANSI", "ANSI-F", sources, nullptr, false));
    EXPECT_EQ(taken, (Fields{{"Name", "Taken"}, {"Serv", "Water"}}));
    EXPECT_TRUE(told().empty());
}

}  // namespace
