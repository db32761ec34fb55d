/*
 * Checks the dialog that offers the standards tables, from its widgets to the values read out of
 * the selected cell. Each test fills the fixture's catalogue before it builds a dialog; combo
 * slots, setCategories or filterTables then narrow which tables get a tab page, and the getters
 * answer for the table in front. Choices run from discipline to standard to category, and a change
 * in one refills those after it. The tests also watch state outside the dialog: the fixture's
 * messages, the noCompatibleComponents flag and the working standards of the active window.
 */
#include "StandardsDialogFixture.h"

#include "StandardsTablesPopUp.h"

#include "modeller/entities/EntityTypes.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> itemsOf(const QComboBox* combo)
{
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i)
        items.push_back(combo->itemText(i).toStdString());
    return items;
}

// Tabs show a description with its underscores as spaces, so Pipe_B is expected as Pipe B.
std::vector<std::string> pagesOf(const StandardsTablesPopUp& dialog)
{
    std::vector<std::string> pages;
    for (int i = 0; i < dialog.tablesTabWidget->count(); ++i)
        pages.push_back(dialog.tablesTabWidget->tabText(i).toStdString());
    return pages;
}

// Pipes of two standards, flanges, an unclassified part and a structural beam.
std::vector<TestTable> plantTables()
{
    // Component numbers run on across the tables: Pipe_B has 0 and 1, Pipe_C 2, the flange 3 and
    // 4, the strainer 5 and the beam 6. The second value puts a table under Piping (1) or
    // Structural (2); of the piping tables, those with 7 appear under ANSI B16.5 and those with 8
    // under ANSI B16.9.
    return {
        {"Pipe_B", 1, 107, 7, {{"40", "2", "da+0.0603"}, {"40", "3", "da+0.0889"}}},
        {"Pipe_C", 1, 107, 8, {{"40", "2", "da+0.0603"}}},
        {"Weld_Neck_Flange", 1, 100, 7, {{"150", "2", "da+0.06"}, {"300", "2", "da+0.06"}}},
        {"Strainer", 1, 99, 8, {{"", "2", "da+0.06"}}},
        {"Universal_Beam", 2, 200, 9, {{"", "203x133", "h+0.2-w+0.13"}}},
    };
}

using StandardsTablesPopUpTest = StandardsDialogTest;

TEST_F(StandardsTablesPopUpTest, WidgetsHaveTheirNamesTextsAndSizes)
{
    useTables(plantTables());
    StandardsTablesPopUp dialog;
    EXPECT_EQ(dialog.objectName().toStdString(), "StandardsTablesPopUp");
    EXPECT_EQ(StandardsTablesPopUp(nullptr, "given").objectName().toStdString(), "given");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Standard Objects Tables");
    EXPECT_EQ(dialog.size(), QSize(600, 500));
    ASSERT_NE(dialog.layout(), nullptr);
    EXPECT_EQ(dialog.layout()->objectName().toStdString(), "StandardsTablesPopUpLayout");
    EXPECT_EQ(dialog.layout()->spacing(), 6);
    EXPECT_EQ(dialog.layout()->contentsMargins(), QMargins(11, 11, 11, 11));

    auto* group = dialog.findChild<QGroupBox*>("tablesGroupBox");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title().toStdString(), "Object Tables");
    EXPECT_EQ(group->minimumSize(), QSize(450, 120));
    EXPECT_TRUE(group->font().bold());
    auto* choices = group->findChild<QGridLayout*>("layout8");
    ASSERT_NE(choices, nullptr);
    EXPECT_EQ(choices->rowCount(), 2);
    EXPECT_EQ(choices->columnCount(), 9);

    struct Label {
        const char* name;
        const char* text;
        const char* tip;
        int row, column;
    } labels[] = {
        {"DisciplineLabel", "Discipline", "Discipline", 0, 1},
        {"StandardLabel", "Standard", "Appropriate Standard for 'Discipline'", 1, 1},
        {"CategoryLabel", "Category", "Object Categories available within 'Standard'", 1, 5},
    };
    for (const Label& l : labels) {
        auto* label = dialog.findChild<QLabel*>(l.name);
        ASSERT_NE(label, nullptr) << l.name;
        EXPECT_EQ(label->text().toStdString(), l.text);
        EXPECT_EQ(label->toolTip().toStdString(), l.tip);
        // A child widget inherits the bold font of its group box unless it sets its own, so the
        // labels must turn it off.
        EXPECT_FALSE(label->font().bold());
        EXPECT_EQ(choices->itemAtPosition(l.row, l.column)->widget(), label) << l.name;
    }
    EXPECT_EQ(choices->itemAtPosition(0, 3)->widget(), dialog.disciplineCombo);
    EXPECT_EQ(choices->itemAtPosition(1, 3)->widget(), dialog.standardCombo);
    EXPECT_EQ(choices->itemAtPosition(1, 7)->widget(), dialog.categoryComboBox);
    EXPECT_EQ(dialog.disciplineCombo->objectName().toStdString(), "disciplineCombo");
    EXPECT_EQ(dialog.standardCombo->objectName().toStdString(), "standardCombo");
    EXPECT_EQ(dialog.categoryComboBox->objectName().toStdString(), "categoryComboBox");
    EXPECT_FALSE(dialog.disciplineCombo->duplicatesEnabled());
    EXPECT_TRUE(dialog.categoryComboBox->font().italic());

    EXPECT_EQ(dialog.tablesTabWidget->objectName().toStdString(), "tablesTabWidget");
    EXPECT_EQ(dialog.tablesTabWidget->tabPosition(), QTabWidget::South);
    EXPECT_EQ(dialog.tablesTabWidget->tabShape(), QTabWidget::Triangular);
    EXPECT_EQ(dialog.tablesTabWidget->font().pointSize(), 8);

    struct Button {
        QPushButton* button;
        const char* name;
        const char* text;
        const char* tip;
    } buttons[] = {
        {dialog.okPushButton, "okPushButton", "OK", "Fit the selected object."},
        {dialog.cancelPushButton, "cancelPushButton", "Cancel", "Cancel the fit."},
        {dialog.closePushButton, "closePushButton", "Close", "Quit the dialogue."},
    };
    for (const Button& b : buttons) {
        EXPECT_EQ(b.button->objectName().toStdString(), b.name);
        EXPECT_EQ(b.button->text().toStdString(), b.text);
        EXPECT_EQ(b.button->toolTip().toStdString(), b.tip);
    }
    // Buttons in a QDialog are autoDefault unless told otherwise, and Enter could then press
    // Close.
    EXPECT_FALSE(dialog.closePushButton->autoDefault());
    EXPECT_EQ(dialog.findChild<QHBoxLayout*>("Layout110")->indexOf(dialog.okPushButton), 0);
    EXPECT_EQ(dialog.getCurrentTable(), nullptr);
}

TEST_F(StandardsTablesPopUpTest, TheChoicesNarrowByDisciplineStandardAndCategory)
{
    useTables(plantTables());
    std::unique_ptr<StandardsTablesPopUp> dialog = makeDialog();
    EXPECT_EQ(itemsOf(dialog->disciplineCombo), (std::vector<std::string>{"Piping", "Structural"}));
    EXPECT_TRUE(dialog->disciplineCombo->isEnabled());
    EXPECT_EQ(dialog->getAllTables().size(), 5u);

    // The slots take combo indices. This combo has no All entry, so 0 is Piping.
    dialog->disciplineCategoryChanged(0);
    EXPECT_EQ(itemsOf(dialog->standardCombo), (std::vector<std::string>{"All", "ANSI B16.5", "ANSI B16.9"}));
    // "All" standards: every category of the discipline.
    EXPECT_EQ(itemsOf(dialog->categoryComboBox),
              (std::vector<std::string>{"All", "Flange", "Pipe", "Unclassified"}));
    // Pages follow the order of the descriptions, not that of the catalogue, where the flange
    // precedes the strainer.
    EXPECT_EQ(pagesOf(*dialog), (std::vector<std::string>{"Pipe B", "Pipe C", "Strainer", "Weld Neck Flange"}));

    dialog->standardCategoryChanged(1);
    EXPECT_EQ(dialog->getCurrentStandard(), "ANSI B16.5");
    // Unclassified is gone because the strainer, its only table, belongs to ANSI B16.9.
    EXPECT_EQ(itemsOf(dialog->categoryComboBox), (std::vector<std::string>{"All", "Flange", "Pipe"}));
    EXPECT_EQ(pagesOf(*dialog), (std::vector<std::string>{"Pipe B", "Weld Neck Flange"}));
    dialog->objectCategoryChanged(2);
    EXPECT_EQ(pagesOf(*dialog), std::vector<std::string>{"Pipe B"});
    EXPECT_EQ(dialog->getCurrentTable()->getDescription(), "Pipe_B");
}

TEST_F(StandardsTablesPopUpTest, CategoriesForAPipeTakeTheWorkingStandard)
{
    useTables(plantTables());
    std::unique_ptr<StandardsTablesPopUp> dialog = makeDialog();
    threeDrawMulti_c window(true);
    // setCategories takes the working standard from the active window, so the window has to be
    // active before the first call.
    setActiveThreeDrawWindow(&window);

    // No working standard for pipes: no standard narrows the tables.
    EXPECT_EQ(dialog->setCategories({ArPIPE}), ArPIPE);
    EXPECT_EQ(dialog->disciplineCombo->currentText().toStdString(), "Piping");
    // Empty, not All: the two are different states, although both let the pipes of either standard
    // through.
    EXPECT_EQ(dialog->getCurrentStandard(), "");
    EXPECT_EQ(dialog->categoryComboBox->currentText().toStdString(), "Pipe");
    EXPECT_EQ(pagesOf(*dialog), (std::vector<std::string>{"Pipe B", "Pipe C"}));

    window.setModelStandard(ArPIPE, "ANSI B16.9");
    EXPECT_EQ(dialog->setCategories({ArPIPE}), ArPIPE);
    EXPECT_EQ(dialog->standardCombo->currentText().toStdString(), "ANSI B16.9");
    EXPECT_EQ(dialog->getCategories(), std::vector<std::string>{"Pipe"});
    EXPECT_EQ(pagesOf(*dialog), std::vector<std::string>{"Pipe C"});
    EXPECT_EQ(dialog->getCurrentCategory(), ArPIPE);

    // Unclassified parts come from every standard of the discipline.
    window.setModelStandard(ArUNCLASSIFIED, "ANSI B16.5");
    // The strainer belongs to ANSI B16.9, so honouring the ANSI B16.5 just set would have left no
    // page.
    EXPECT_EQ(dialog->setCategories({ArUNCLASSIFIED}), ArUNCLASSIFIED);
    EXPECT_EQ(dialog->getCurrentStandard(), "All");
    EXPECT_EQ(pagesOf(*dialog), std::vector<std::string>{"Strainer"});

    EXPECT_EQ(dialog->setCategories({ArUNIVERSAL_BEAM}), ArUNIVERSAL_BEAM);
    EXPECT_EQ(dialog->getCurrentDiscipline(), "Structural");
    EXPECT_EQ(pagesOf(*dialog), std::vector<std::string>{"Universal Beam"});
}

TEST_F(StandardsTablesPopUpTest, OnlyAUsersPageChangeClearsTheChoice)
{
    useTables(plantTables());
    std::unique_ptr<StandardsTablesPopUp> dialog = makeDialog();
    dialog->disciplineCategoryChanged(0);
    ASSERT_EQ(dialog->tablesTabWidget->count(), 4);
    dialog->okPushButton->setEnabled(true);
    dialog->tablesTabWidget->setCurrentIndex(2);
    // Enabled anew because the page change above clears it; the check after refreshTables then
    // tests that call alone.
    dialog->okPushButton->setEnabled(true);
    StandardsTable* before = dialog->getCurrentTable();
    // Rebuilding the pages brings the front from page 2 to page 0, but that change comes from the
    // dialog itself and so leaves OK enabled.
    dialog->refreshTables();
    EXPECT_TRUE(dialog->okPushButton->isEnabled());
    EXPECT_EQ(dialog->tablesTabWidget->currentIndex(), 0);
    ASSERT_NE(dialog->getCurrentTable(), nullptr);
    EXPECT_EQ(dialog->getCurrentTable()->getPage(), dialog->tablesTabWidget->widget(0));
    EXPECT_NE(before, nullptr);

    // This goes through the tab widget's own change signal, as a user's click on a tab does, and
    // drops the choice.
    dialog->tablesTabWidget->setCurrentIndex(3);
    EXPECT_FALSE(dialog->okPushButton->isEnabled());
    EXPECT_EQ(dialog->getCurrentTable()->getDescription(), "Weld_Neck_Flange");
    // A click in the table enables OK again.
    dialog->getCurrentTable()->clickInTable(0, 1, Qt::LeftButton, QPoint());
    EXPECT_TRUE(dialog->okPushButton->isEnabled());
    std::string name, standard;
    EXPECT_EQ(dialog->getStandardParameters(name, standard), 0);
    EXPECT_EQ(name, componentName(4));
    EXPECT_EQ(standard, "ANSI B16.5");
}

TEST_F(StandardsTablesPopUpTest, FilteringAwayEveryRowLeavesNoPage)
{
    useTables(plantTables());
    std::unique_ptr<StandardsTablesPopUp> dialog = makeDialog();
    dialog->setCategories({ArPIPE});
    ASSERT_EQ(dialog->tablesTabWidget->count(), 2);
    // Only Pipe_B has a size 3. Pipe_C loses its page altogether rather than standing there empty.
    EXPECT_TRUE(dialog->filterTables(ArPIPE, {3, -1}));
    EXPECT_EQ(pagesOf(*dialog), std::vector<std::string>{"Pipe B"});
    // Neither pipe table has size 6, so both pages go and the result turns false.
    EXPECT_FALSE(dialog->filterTables(ArPIPE, {6, -1}));
    EXPECT_EQ(dialog->tablesTabWidget->count(), 0);
}

TEST_F(StandardsTablesPopUpTest, NoTableForTheConstraintsIsReported)
{
    useTables({{"Elbow", 1, 101, 7, {{"150", "2", "m_an+90-ct+1,0,2"}}}});
    std::unique_ptr<StandardsTablesPopUp> dialog = makeDialog();
    // A dialog starts hidden, so it must be shown first for the isVisible check below to prove
    // that the failure closed it.
    dialog->show();
    dialog->setKeyStringConstraints({}, {{4, 0, 4}}, "ELL-90", "Elbow");
    messages.clear();
    dialog->setCategories({ArELBOW});
    EXPECT_TRUE(noCompatibleComponents);
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, "No compatible components found for\n\n Elbow: ELL-90\n\n"
                                 "Please check your working standards.\n3D Options -> Standards");
    EXPECT_EQ(messages[0].second, 1);

    // The middle number is not compared, so {1, 3, 2} fits the elbow's 1,0,2 where {4, 0, 4} did
    // not. Success also resets the flag, and the same dialog goes on working after the failure.
    dialog->setKeyStringConstraints({}, {{1, 3, 2}}, "ELL-90", "Elbow");
    dialog->setCategories({ArELBOW});
    EXPECT_FALSE(noCompatibleComponents);
    EXPECT_EQ(pagesOf(*dialog), std::vector<std::string>{"Elbow"});
}

TEST_F(StandardsTablesPopUpTest, TablesWithoutDataOrRowsAreNotAdded)
{
    useTables(plantTables());
    StandardsTablesPopUp dialog(nullptr, nullptr, false, index.get());
    EXPECT_EQ(dialog.addTable(nullptr), -1);
    // Ownership goes in with the call, and a table refused for having no rows is not kept. Its
    // code, -4, differs from the -1 for null.
    EXPECT_EQ(dialog.addTable(std::make_unique<StandardsTableData>(ArFLANGE, "Piping", "ANSI B16.5", nullptr,
                                                                   "Unread", "", std::vector<CatalogueTableRef>{})),
              -4);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().first,
              "Failure to populate Standard Objects Table\nPLEASE REPORT TO Pyx Software THESE CODES: 0  1");
    // Passing an index to the constructor loads no tables by itself; otherwise the five of the
    // plant would be here.
    EXPECT_TRUE(dialog.getAllTables().empty());
}

TEST_F(StandardsTablesPopUpTest, ClosestRowsAndTheSoleVisibleCell)
{
    useTables(plantTables());
    std::unique_ptr<StandardsTablesPopUp> dialog = makeDialog();
    // In Pipe_B, 0.085 is 0.0039 from 0.0889 and 0.0247 from 0.0603, so size 3 is taken. The
    // dialog answers 1 where the table's own call answers 0.
    EXPECT_EQ(dialog->setClosestPipe(0.085f), 1);
    ASSERT_NE(dialog->getCurrentTable(), nullptr);
    float diameter = 0;
    std::string key;
    EXPECT_EQ(dialog->getPipeParameters(diameter, key), 0);
    EXPECT_FLOAT_EQ(diameter, 0.0889f);  // the page in front is Pipe B; its closest row is 3"
    // The sphere category has no list name of its own: every table is offered,
    // and the one in front is no sphere table.
    EXPECT_EQ(dialog->setClosestSphere(0.1f), -2);

    EXPECT_EQ(dialog->setClosestStructure({ArUNIVERSAL_BEAM}, 0.2, 0.13), 1);
    float h = 0, w = 0, wb = 0, fg = 0, gating = 0;
    // h and w come from the key h+0.2-w+0.13. The key has no gating, yet the variable that started
    // at 0 comes back set, so the call supplies that value itself.
    EXPECT_EQ(dialog->getStructureParameters(ArUNIVERSAL_BEAM, h, w, wb, fg, gating, key), 0);
    EXPECT_FLOAT_EQ(h, 0.2f);
    EXPECT_FLOAT_EQ(w, 0.13f);
    EXPECT_FLOAT_EQ(gating, 0.0872665f);
    // One table, one row, one column.
    EXPECT_EQ(dialog->getSoleVisibleCell(), "203x133");

    dialog->setCategories({ArPIPE});
    // Three pipe cells on two pages are visible, so there is no sole cell and the answer is empty.
    EXPECT_EQ(dialog->getSoleVisibleCell(), "");
    // A leftover value shows that the call clears the argument when no standard is in force.
    std::string standard = "stale";
    EXPECT_EQ(dialog->getVisibleComponentNames(ArPIPE, standard),
              (std::vector<std::string>{componentName(0), componentName(1), componentName(2)}));
    EXPECT_EQ(standard, "");
}

}  // namespace
