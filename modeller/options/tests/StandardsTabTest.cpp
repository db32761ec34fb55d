// The "Standards" page: its rows, the combo box in a row and where a choice
// goes.

#include "ComboListItem.h"
#include "GlobalOptionsStandardsTab.h"
#include "OptionsTestApplication.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>

namespace {

// A model window and a component engine standing in for the real ones.
struct FakeWindow {
    // When false, both model hooks refuse, just as they do when there is no window.
    bool active = true;
    std::map<int, std::string> standards;
    // Counts accepted writes, erasures included, so a test can tell one write from two or none.
    int changes = 0;
};
// The hooks are plain functions and cannot reach the fixture, so SetUp points this at its `fake`
// and TearDown clears it.
FakeWindow* window = nullptr;
std::map<int, std::list<std::string>> engine;

// Returns false and leaves `standard` untouched without an active window or an entry for the type;
// the row then reads "No standard set".
bool modelStandard(int type, std::string& standard)
{
    if (!window || !window->active)
        return false;
    const auto found = window->standards.find(type);
    if (found == window->standards.end())
        return false;
    standard = found->second;
    return true;
}

// An empty name erases the entry instead of storing an empty string. A refused call returns before
// the change count is touched.
bool setModelStandard(int type, const std::string& standard)
{
    if (!window || !window->active)
        return false;
    if (standard.empty())
        window->standards.erase(type);
    else
        window->standards[type] = standard;
    ++window->changes;
    return true;
}

std::list<std::string> standardNames(int type)
{
    const auto found = engine.find(type);
    return found == engine.end() ? std::list<std::string>() : found->second;
}

// Runs each test on a fresh page with the fake hooks installed. The page member is constructed
// before SetUp installs them, so tests call populate() themselves to fill the rows through the
// fakes.
class StandardsPage : public ::testing::Test {
protected:
    // The widgets below are members: the application comes first.
    static void SetUpTestSuite() { optionsTestApplication(); }
    void SetUp() override
    {
        optionsTestApplication();
        // The copy must be taken before the next line overwrites the shared hooks, since TearDown
        // restores from it.
        saved = standardsPageHooks();
        standardsPageHooks() = {&modelStandard, &setModelStandard, &standardNames};
        window = &fake;
        // Type 7 is the "Pipe" row. Its two names plus the empty choice make the three entries its
        // combo box is expected to hold.
        engine = {{7, {"ANSI B36.10", "DIN 2448"}}, {31, {"BS 4"}}};
        page.resize(400, 500);
        // The page must be shown, because a combo box inside a hidden page would never count as
        // visible.
        page.show();
    }
    void TearDown() override
    {
        standardsPageHooks() = saved;
        window = nullptr;
    }
    // Searches the first column at every depth. value(0) gives null when nothing matches, where
    // indexing an empty list would be invalid.
    QTreeWidgetItem* rowOf(const char* text)
    {
        const auto found = page.standardsList->findItems(text, Qt::MatchExactly | Qt::MatchRecursive, 0);
        EXPECT_EQ(found.size(), 1) << text;
        return found.value(0);
    }
    void clickCell(QTreeWidgetItem* row, int column)
    {
        QTreeWidget* list = page.standardsList;
        // Scrolling comes first because the rectangle is in viewport coordinates, which scrolling
        // shifts.
        list->scrollToItem(row);
        QRect cell = list->visualItemRect(row);
        const int left = list->header()->sectionViewportPosition(column);
        // The column gives x, 20 pixels in from its left edge, and the row gives y, so one helper
        // can click either column.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(left + 20, cell.center().y()));
    }

    StandardsPageHooks saved;
    FakeWindow fake;
    GlobalOptionsStandardsTab page{nullptr, "globalOptionsStandardsTab1"};
};

TEST_F(StandardsPage, RowsInTheirOrderWithTheWindowsStandards)
{
    fake.standards[7] = "ANSI B36.10";
    page.populate();
    EXPECT_EQ(page.objectName(), "globalOptionsStandardsTab1");
    EXPECT_EQ(page.font().family(), "Helvetica");
    EXPECT_EQ(page.font().pointSize(), 8);
    QTreeWidget* list = page.standardsList;
    EXPECT_EQ(list->objectName(), "ListView");
    EXPECT_EQ(list->headerItem()->text(0), "Object Type");
    EXPECT_EQ(list->headerItem()->text(1), "Standard");
    EXPECT_EQ(list->columnWidth(1), 150);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    QTreeWidgetItem* piping = list->topLevelItem(0);
    QTreeWidgetItem* structural = list->topLevelItem(1);
    EXPECT_EQ(piping->text(0), "Piping");
    EXPECT_EQ(structural->text(0), "Structural");
    EXPECT_TRUE(piping->isExpanded());
    EXPECT_EQ(piping->text(1), "");
    ASSERT_EQ(piping->childCount(), 12);
    ASSERT_EQ(structural->childCount(), 6);
    EXPECT_EQ(piping->child(0)->text(0), "Pipe");
    EXPECT_EQ(piping->child(11)->text(0), "Spacer");
    EXPECT_EQ(structural->child(0)->text(0), "Beam");
    EXPECT_EQ(structural->child(5)->text(0), "Square Section");
    EXPECT_EQ(piping->child(0)->text(1), "ANSI B36.10");
    EXPECT_EQ(piping->child(1)->text(1), "No standard set");
    // The 12 piping and 6 structural rows make 18; the two headings are not in `rows` and have no
    // object type, hence -1 for "Piping".
    EXPECT_EQ(page.rows.size(), 18u);
    EXPECT_EQ(GlobalOptionsStandardsTab::objectTypeOf("End-Cap"), 2);
    EXPECT_EQ(GlobalOptionsStandardsTab::objectTypeOf("Piping"), -1);
}

TEST_F(StandardsPage, ChoosingAStandardSetsItInTheModel)
{
    page.populate();
    QTreeWidgetItem* pipe = rowOf("Pipe");
    clickCell(pipe, 1);
    auto* row = dynamic_cast<ComboListItem*>(pipe);
    ASSERT_NE(row, nullptr);
    QComboBox* box = row->comboBox();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(row->getComboName(), "Pipe");
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0), "No standard set");
    EXPECT_EQ(box->itemText(2), "DIN 2448");
    EXPECT_EQ(box->currentIndex(), 0);
    box->setFocus();
    // End picks the last entry, index 2, as a user's choice. That one key press updates the row,
    // writes to the model once and hides the box.
    QTest::keyClick(box, Qt::Key_End);
    EXPECT_EQ(pipe->text(1), "DIN 2448");
    EXPECT_EQ(fake.standards[7], "DIN 2448");
    EXPECT_EQ(fake.changes, 1);
    EXPECT_FALSE(box->isVisible());

    // "No standard set" takes the standard out of the model.
    clickCell(pipe, 1);
    // The reopened box starts on the row's current standard, so Home is a real change from index 2
    // to 0.
    EXPECT_EQ(box->currentIndex(), 2);
    QTest::keyClick(box, Qt::Key_Home);
    EXPECT_EQ(pipe->text(1), "No standard set");
    EXPECT_EQ(fake.standards.count(7), 0u);
    EXPECT_EQ(fake.changes, 2);
}

TEST_F(StandardsPage, ClicksThatOpenNoBox)
{
    page.populate();
    QTreeWidgetItem* pipe = rowOf("Pipe");
    auto* pipeRow = dynamic_cast<ComboListItem*>(pipe);
    clickCell(rowOf("Piping"), 1);
    clickCell(rowOf("Structural"), 1);
    // Headings have no box of their own, so clicking them is checked by finding every row's box
    // still hidden.
    for (const auto& [type, row] : page.rows)
        EXPECT_FALSE(row->comboBox()->isVisible()) << type;
    clickCell(pipe, 1);
    EXPECT_TRUE(pipeRow->comboBox()->isVisible());
    // The type column closes the open box and opens none.
    clickCell(pipe, 0);
    EXPECT_FALSE(pipeRow->comboBox()->isVisible());
    EXPECT_FALSE(pipeRow->isConnected());
    // Another row closes it too.
    clickCell(pipe, 1);
    clickCell(rowOf("Valve"), 0);
    EXPECT_FALSE(pipeRow->comboBox()->isVisible());
    // A type the engine has nothing for offers only the empty choice.
    clickCell(rowOf("Olet"), 1);
    EXPECT_EQ(dynamic_cast<ComboListItem*>(rowOf("Olet"))->comboBox()->count(), 1);
}

TEST_F(StandardsPage, WithoutAWindowOrEngineOnlyTheRowChanges)
{
    fake.active = false;
    // The stored standard must not show while the window is inactive, and must still be there at
    // the end.
    fake.standards[31] = "BS 4";
    standardsPageHooks().standardNames = nullptr;
    page.populate();
    QTreeWidgetItem* beam = rowOf("Beam");
    EXPECT_EQ(beam->text(1), "No standard set");
    clickCell(beam, 1);
    auto* row = dynamic_cast<ComboListItem*>(beam);
    ASSERT_EQ(row->comboBox()->count(), 1);
    row->comboBox()->setFocus();
    // The only entry is chosen as the user would.
    emit row->comboBox()->textActivated("No standard set");
    EXPECT_EQ(beam->text(1), "No standard set");
    EXPECT_EQ(fake.changes, 0);
    EXPECT_EQ(fake.standards[31], "BS 4");
    // A refill drops the row last clicked with the rows.
    page.refill();
    // The refill replaces the row items, so a kept pointer would dangle. With it null,
    // comboChanged has no row to write to and the text stays as it was.
    EXPECT_EQ(page.editedRow, nullptr);
    page.comboChanged("BS 4");
    EXPECT_EQ(rowOf("Beam")->text(1), "No standard set");
}

}  // namespace
