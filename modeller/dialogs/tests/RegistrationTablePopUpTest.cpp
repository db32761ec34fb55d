// The "Viewpoint Registration" window driven offscreen: its panes, texts and
// buttons, the buttons calling through to the table, Verify's message, the
// smallest size, the caption, and Close only hiding it.

#include "PlacementFixtures.h"
#include "RegistrationTablePopUp.h"

#include "modeller/shell/GenericListView.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Messages = std::vector<std::pair<std::string, int>>;
// Hands back the recorder's own list by reference, so SetUp can empty it and the tests compare it
// directly.
Messages& shown() { return MessageRecord::all(); }

// Stands in for the real table. Each action appends one word to a shared list, so a test can check
// both which calls were made and their order.
class RecordingTable : public RegistrationTableActions {
public:
    bool addMatchings() override { return record("add"); }
    // The call is recorded first, so a verification that is set to fail still appears in the list.
    // As record() returns true, the result is simply the value of verifies.
    bool verifyMatchings() override { return record("verify") && verifies; }
    bool registerObjects() override { return record("register"); }
    bool unregisterObjects() override { return record("unregister"); }
    bool record(const char* what)
    {
        calls.emplace_back(what);
        return true;
    }
    std::vector<std::string> calls;
    bool verifies = true;
};

// Opens the window through the prompt-box function for each test and detaches it afterwards.
// Message boxes go to a recorder meanwhile, so no test waits for an answer.
class RegistrationTablePopUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before any widget is made, because Qt needs an application object first.
        dialogsTestApplication();
        shown().clear();
        // The earlier message box entry is kept so that TearDown can put it back for other tests.
        previous = setMessageBoxEntry(&MessageRecord::box);
        ASSERT_EQ(createRegistrationTablePromptBox(&table, popUp), 0);
        ASSERT_NE(popUp, nullptr);
    }
    void TearDown() override
    {
        // The table is a member of the fixture and dies with it, so the window must let go of the
        // pointer before that happens.
        popUp->setTable(nullptr);
        popUp->dismiss();
        setMessageBoxEntry(previous);
    }
    template <class T>
    T* child(const char* name) const
    {
        T* found = popUp->findChild<T*>(name);
        // An ASSERT cannot be used in a function that returns a value. A missing child is
        // therefore reported by name and null is returned, which the caller has to expect.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    RecordingTable table;
    RegistrationTablePopUp* popUp = nullptr;
    MessageBoxEntry previous = nullptr;
};

TEST_F(RegistrationTablePopUpTest, PanesAndButtonsCarryTheirTexts)
{
    EXPECT_EQ(popUp->windowTitle().toStdString(), "Viewpoint Registration");
    EXPECT_EQ(child<QGroupBox>("referenceGroupBox")->title().toStdString(), "Reference Objects");
    EXPECT_EQ(child<QGroupBox>("unregisteredGroupBox")->title().toStdString(), "Unregistered Viewpoint");
    EXPECT_EQ(child<QLabel>("viewpointTextLabel")->text().toStdString(), "Viewpoint being registered");
    QLineEdit* name = child<QLineEdit>("viewpointLineEdit");
    EXPECT_TRUE(name->isReadOnly());
    EXPECT_EQ(name->toolTip().toStdString(), "The viewpoint being registered. ");
    EXPECT_EQ(name->maximumWidth(), 150);
    const std::vector<std::vector<std::string>> buttons = {
        {"registerBttn", "Register", "Register the objects in the right pane against those in the left pane."},
        {"unregisterBttn", "Unregister", "Unregister the objects in the right pane."},
        {"addMatchBttn", "Add",
         "Add matching objects to the lists by selecting pairs within the 3D Modelling Window."},
        {"checkMatchBttn", "Verify", "Verify that corresponding object types match up correctly."},
        {"closeBttn", "Close", "Quit the dialogue."},
    };
    for (const auto& b : buttons) {
        QPushButton* button = child<QPushButton>(b[0].c_str());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text().toStdString(), b[1]);
        EXPECT_EQ(button->toolTip().toStdString(), b[2]);
    }
    // The caption keeps the name after the last separator of either kind.
    popUp->setCaption("C:\\models/site\\plant");
    // The path mixes both separators. The last one is the backslash before "plant", so the drive,
    // "models" and "site" are dropped and the suffix is added.
    EXPECT_EQ(popUp->getFrame()->title().toStdString(), "plant [registration]");
    popUp->setViewpointName("Scan-7");
    EXPECT_EQ(name->text().toStdString(), "Scan-7");
}

TEST_F(RegistrationTablePopUpTest, ButtonsCallTheTableAndCloseOnlyHides)
{
    for (const char* b : {"addMatchBttn", "registerBttn", "unregisterBttn", "checkMatchBttn"})
        QTest::mouseClick(child<QPushButton>(b), Qt::LeftButton);
    // The words follow the order of the clicks above, with one call for each click.
    EXPECT_EQ(table.calls, (std::vector<std::string>{"add", "register", "unregister", "verify"}));
    // The whole list is compared, so this also shows that adding, registering and unregistering
    // raised no message.
    EXPECT_EQ(shown(), (Messages{{"All the objects match up correctly.", 1}}));
    // A failed verification shows only the table's own message.
    table.verifies = false;
    QTest::mouseClick(child<QPushButton>("checkMatchBttn"), Qt::LeftButton);
    // The count is still the one message from the successful run. The recording table shows none
    // itself, so a second entry could come only from the window.
    EXPECT_EQ(shown().size(), 1u);

    ASSERT_TRUE(popUp->getFrame()->isVisible());
    QTest::mouseClick(child<QPushButton>("closeBttn"), Qt::LeftButton);
    EXPECT_FALSE(popUp->getFrame()->isVisible());
    // The window is kept: asking again shows the same one.
    RegistrationTablePopUp* again = nullptr;
    // The pointer starts as null, so the match below shows that the function filled it in.
    ASSERT_EQ(createRegistrationTablePromptBox(&table, again), 0);
    EXPECT_EQ(again, popUp);
    EXPECT_TRUE(popUp->getFrame()->isVisible());
    // Without a table the buttons do nothing.
    popUp->setTable(nullptr);
    QTest::mouseClick(child<QPushButton>("registerBttn"), Qt::LeftButton);
    // Five is the four clicks of the loop plus the failed verification. The register click without
    // a table adds nothing.
    EXPECT_EQ(table.calls.size(), 5u);
}

TEST_F(RegistrationTablePopUpTest, TheFrameCannotShrinkTheWindowBelowItsSmallestSize)
{
    BackingFrame* frame = popUp->getFrame();
    // The request is smaller than the window allows, so the sizes are worked out from the inside:
    // the window stays at 360 x 250 and the frame grows to fit it, with a border on both sides and
    // one title bar.
    frame->setBorder(300, 200, false, -1, -1);
    EXPECT_EQ(popUp->size(), QSize(360, 250));
    EXPECT_EQ(frame->size(), QSize(360 + 2 * BackingFrame::borderThickness,
                                   250 + 2 * BackingFrame::borderThickness +
                                       BackingFrame::titleHeight));
    // This request is large enough, so the sum runs the other way: the frame's size is given and
    // the window gets what the borders and title bar leave.
    frame->setBorder(500, 400, false, -1, -1);
    EXPECT_EQ(popUp->size(), QSize(500 - 2 * BackingFrame::borderThickness,
                                   400 - 2 * BackingFrame::borderThickness -
                                       BackingFrame::titleHeight));
}

TEST_F(RegistrationTablePopUpTest, ListViewsAreRegistrationListsInTheirPanes)
{
    // Serves purely as an address to recognise the owner by; its value plays no part.
    int owner = 0;
    GenericListView* list = popUp->addReferenceList(&owner);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getRole(), registrationRole);
    EXPECT_EQ(list->getOwner(), &owner);
    EXPECT_EQ(list->headerItem()->text(0).toStdString(), "Reference");
    EXPECT_EQ(list->toolTip().toStdString(), "Objects being used for referencing. They can belong to any viewpoints.");
    EXPECT_EQ(list->parentWidget(), child<QWidget>("referenceListViewFrame"));
    GenericListView* other = popUp->addUnregisteredList(&owner);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->headerItem()->text(0).toStdString(), "Unregistered");
    EXPECT_EQ(other->toolTip().toStdString(), "The objects being registered. They must belong to the same viewpoint.");
    EXPECT_EQ(other->parentWidget(), child<QWidget>("unregisteredListViewFrame"));
    // Deleting a Qt child also removes it from its parent. Without this the window would be left
    // with lists that point to an owner on this test's stack.
    delete list;
    delete other;
}

}  // namespace
