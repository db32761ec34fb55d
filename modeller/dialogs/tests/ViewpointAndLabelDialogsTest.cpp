/*
 * Plays the user for two blocking prompts, one asking for the base name and number of new
 * viewpoints, the other for a label and its category. Rounds polls for a visible dialog and gives
 * each showing its own scripted step, as the label prompt comes back until both answers are given.
 * A Rounds object must exist before the prompt is called, because its timer does its work inside
 * the prompt's event loop.
 */
#include "PlacementFixtures.h"
#include "ViewpointAndLabelDialogs.h"

#include <QComboBox>
#include <QSpinBox>
#include <QTimer>

#include <deque>
#include <functional>

namespace {

// Works each showing of a dialog of type D with the next round.
template <class D>
class Rounds {
public:
    explicit Rounds(std::deque<std::function<void(D&)>> rounds) : rounds_(std::move(rounds))
    {
        // The timer repeats, so it can catch a dialog that is shown again after a refused answer.
        // A single shot would serve one showing.
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<D*>(w); d && d->isVisible() && !rounds_.empty()) {
                    // The round is taken off the queue before it runs. If its click starts another
                    // event loop, the next tick then finds the following round and not the same
                    // one again.
                    auto round = std::move(rounds_.front());
                    rounds_.pop_front();
                    ++shown;
                    round(*d);
                    // One round for each tick, so the dialog can react before the next step is
                    // played.
                    return;
                }
        });
        timer_.start();
    }
    // Counts the rounds played, which tells a test how often the prompt came back.
    int shown = 0;

private:
    std::deque<std::function<void(D&)>> rounds_;
    QTimer timer_;
};

using ViewpointAndLabelDialogs = PlacementTest;

TEST_F(ViewpointAndLabelDialogs, CreateViewpointsAsksForBaseNameAndQuantity)
{
    std::string base;
    int quantity = 0;
    QString caption, title;
    int maximum = 0, minimum = 0;
    Rounds<NodeCreation> rounds({[&](NodeCreation& d) {
        caption = d.windowTitle();
        title = d.GroupBox39->title();
        minimum = d.spinBox1->minimum();
        maximum = d.spinBox1->maximum();
        // The suggested name is selected, so the typing below replaces it instead of adding to it.
        EXPECT_EQ(d.renameBox->selectedText(), "Viewpoint");
        EXPECT_EQ(d.getValue(), 1);
        QTest::keyClicks(d.renameBox, "Station");
        QTest::keyClick(d.spinBox1, Qt::Key_Up);
        // Two steps up from the starting value of 1 give the quantity of 3 checked below.
        QTest::keyClick(d.spinBox1, Qt::Key_Up);
        click(d.thinButtonOk);
    }});
    ASSERT_TRUE(createViewpointsPromptBox(base, quantity));
    EXPECT_EQ(caption, "Create Viewpoints");
    EXPECT_EQ(title, "Node Creation");
    EXPECT_EQ(minimum, 1);
    EXPECT_EQ(maximum, 500);
    EXPECT_EQ(base, "Station");
    EXPECT_EQ(quantity, 3);

    // The earlier Rounds object is still ticking, but its queue is empty, so this one alone acts
    // on the dialog.
    Rounds<NodeCreation> cancel({[](NodeCreation& d) { click(d.thinButtonCancel); }});
    std::string kept = "Kept";
    EXPECT_FALSE(createViewpointsPromptBox(kept, quantity));
    EXPECT_EQ(kept, "Kept");
}

TEST_F(ViewpointAndLabelDialogs, LabelAndCategoryUntilBothAreGiven)
{
    // Starts with text in both, so the test can tell that the prompt overwrites them.
    std::string category = "x", label = "y";
    QStringList listed;
    Rounds<LabelAnnotation> rounds({[&](LabelAnnotation& d) {
                                        for (int i = 0; i < d.comboCategory->count(); ++i)
                                            listed << d.comboCategory->itemText(i);
                                        // Category "None" with a label.
                                        QTest::keyClicks(d.editLabel, "Valve 3");
                                        // "None" counts as no category, so this OK is refused with
                                        // the category message and the dialog returns.
                                        click(d.buttonOK);
                                    },
                                    [&](LabelAnnotation& d) {
                                        // The label stays; both missing now.
                                        EXPECT_EQ(d.editLabel->text(), "Valve 3");
                                        d.editLabel->clear();
                                        // Index 1 is "Valves", so the category is now given and
                                        // the empty label alone causes the second refusal.
                                        d.comboCategory->setCurrentIndex(1);
                                        click(d.buttonOK);
                                    },
                                    [&](LabelAnnotation& d) {
                                        QTest::keyClicks(d.editLabel, "Valve 4");
                                        QTest::keyClick(d.editLabel, Qt::Key_Return);
                                    }});
    // The names passed in hold two blanks and a second "None". The list shown drops these and
    // keeps the order of first appearance.
    labelAnnotationPromptBox({"None", "", "Valves", "None", "Pumps", ""}, category, label);
    EXPECT_EQ(rounds.shown, 3);
    EXPECT_EQ(listed, (QStringList{"None", "Valves", "Pumps"}));
    EXPECT_EQ(category, "Valves");
    EXPECT_EQ(label, "Valve 4");
    const QString status = statusText();
    EXPECT_EQ(status.count("A category must be supplied"), 1) << status.toStdString();
    EXPECT_EQ(status.count("A label must be supplied"), 1) << status.toStdString();
    // The dialog still exists after the prompt has returned, which is how it can offer the last
    // values again.
    LabelAnnotation* d = labelAnnotationDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->objectName(), "Label Annotation");
    EXPECT_EQ(d->windowTitle(), "Label Annotation");
    EXPECT_EQ(d->height(), 66);

    // The last accepted values come back; a cancel empties both answers.
    QString shownLabel, shownCategory;
    Rounds<LabelAnnotation> cancel({[&](LabelAnnotation& d) {
        shownLabel = d.editLabel->text();
        shownCategory = d.comboCategory->currentText();
        click(d.buttonCancel);
    }});
    labelAnnotationPromptBox({"Pumps", "Valves"}, category, label);
    EXPECT_EQ(shownLabel, "Valve 4");
    EXPECT_EQ(shownCategory, "Valves");
    // Unlike the viewpoint prompt above, which keeps the caller's name on a cancel, this one
    // clears both strings, though the dialog had shown the earlier values.
    EXPECT_TRUE(category.empty());
    EXPECT_TRUE(label.empty());
}

}  // namespace
