#include "EntityPromptBoxes.h"
#include "PipeworkDetailsBox.h"
#include "PlacementFixtures.h"

#include "modeller/shell/MessageBox.h"

#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>

namespace {

using Fields = std::map<std::string, std::string>;

// Each round: the fields to type (an empty map cancels).
std::deque<Fields>& rounds()
{
    static std::deque<Fields> r;
    return r;
}

std::vector<Fields>& shown()
{
    static std::vector<Fields> s;
    return s;
}

std::vector<std::string>& told()
{
    static std::vector<std::string> t;
    return t;
}

int answerDetails(QDialog& dialog)
{
    Fields now;
    for (const char* key : pipeworkDetailKeys)
        if (auto* f = dialog.findChild<QLineEdit*>(key))
            now[key] = f->text().toStdString();
    now["caption"] = dialog.windowTitle().toStdString();
    if (auto* l = dialog.findChild<QLabel*>("pipeStandard"))
        now["pipeStandard"] = l->text().toStdString();
    // The label beside each field, as "label:<key>".
    if (auto* form = dialog.findChild<QFormLayout*>())
        for (const char* key : pipeworkDetailKeys)
            if (auto* f = dialog.findChild<QLineEdit*>(key))
                if (auto* label = qobject_cast<QLabel*>(form->labelForField(f)))
                    now[std::string("label:") + key] = label->text().toStdString();
    shown().push_back(now);
    if (rounds().empty() || rounds().front().empty()) {
        if (!rounds().empty())
            rounds().pop_front();
        return QDialog::Rejected;
    }
    for (const auto& [key, value] : rounds().front())
        if (auto* f = dialog.findChild<QLineEdit*>(key.c_str()))
            f->setText(QString::fromStdString(value));
    rounds().pop_front();
    return QDialog::Accepted;
}

bool freeUnlessTaken(const std::string& name, void*) { return name != "Taken"; }

class PipeworkDetails : public ::testing::Test {
public:
    void SetUp() override
    {
        dialogsTestApplication();
        rounds().clear();
        shown().clear();
        told().clear();
        previous = setPromptAnswerer(answerDetails);
        previousBox = setMessageBoxEntry([](const char* text, int) {
            told().emplace_back(text);
            return 1;
        });
    }
    void TearDown() override
    {
        setPromptAnswerer(previous);
        setMessageBoxEntry(previousBox);
    }
    PromptAnswerer previous = nullptr;
    MessageBoxEntry previousBox = nullptr;
};

TEST_F(PipeworkDetails, ATakenNameIsAskedAgain)
{
    Fields map{{"PipeD", "0.1"}};
    rounds() = {{{"Name", "Taken"}}, {{"Name", "Line-1"}, {"Rating", "150"}}};
    ASSERT_TRUE(pipeworkDetailsPromptBox(map, "ANSI", "ANSI-F", freeUnlessTaken, nullptr, true));
    ASSERT_EQ(told().size(), 1u);
    EXPECT_EQ(told()[0], "That name is already in use, please use a unique name");
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[0]["PipeD"], "0.1");
    EXPECT_EQ(shown()[0]["pipeStandard"], "ANSI");
    EXPECT_EQ(map["Name"], "Line-1");
    EXPECT_EQ(map["PipeD"], "0.1");
    EXPECT_EQ(map["Rating"], "150");

    // Cancelled: false, the map as it was.
    Fields other{{"Name", "X"}};
    rounds() = {{}};
    EXPECT_FALSE(pipeworkDetailsPromptBox(other, "", "", freeUnlessTaken, nullptr, true));
    EXPECT_EQ(other, (Fields{{"Name", "X"}}));

    // Without asking, the given name and the fields as they stand.
    Fields quiet{{"Name", "Line-2"}};
    shown().clear();
    ASSERT_TRUE(pipeworkDetailsPromptBox(quiet, "", "", freeUnlessTaken, nullptr, false));
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(quiet["Name"], "Line-2");
    EXPECT_EQ(quiet["Rating"], "150");
    EXPECT_EQ(quiet["PipeD"], "0.1");
}

TEST_F(PipeworkDetails, TheFieldsBearTheirLabelsAndTheDialogItsCaption)
{
    Fields map;
    rounds() = {{}};
    EXPECT_FALSE(pipeworkDetailsPromptBox(map, "", "", freeUnlessTaken, nullptr, true));
    ASSERT_EQ(shown().size(), 1u);
    const Fields labels{{"label:Name", "Name"},          {"label:PipeD", "Pipe Diameter"},
                        {"label:Rating", "Rating"},      {"label:Gasket", "Gasket Thickness"},
                        {"label:InsThick", "Insulated?"}, {"label:Spec", "Specification"},
                        {"label:Serv", "Service"}};
    for (const auto& [key, label] : labels)
        EXPECT_EQ(shown()[0][key], label) << key;
    EXPECT_EQ(shown()[0]["caption"], "Pipework Details");
}

}  // namespace
