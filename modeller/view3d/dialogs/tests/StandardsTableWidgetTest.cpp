/*
 * Checks one standards table widget apart from its dialog: how it lays out components, matches and
 * filters them, and answers clicks. Test tables go through the fixture's catalogue, are extracted
 * into data and handed to a widget, whose cells, selection and signals are read back. The data
 * must be set before populateFields, which fills the grid that later calls work on. Beyond the
 * widget, the tests watch the fixture's messages and lastClickedTable, which maps a category to
 * its last clicked table.
 */
#include "StandardsDialogFixture.h"

#include "StandardsTable.h"
#include "modeller/components/standards/StandardsTableData.h"

#include "modeller/entities/EntityTypes.h"

#include <QLayout>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A table widget on a page of its own over extracted data.
struct ShownTable {
    // Members are destroyed in reverse order, so the page, and the table on it, go before the data
    // the table was given.
    std::unique_ptr<StandardsTableData> data;
    std::unique_ptr<QWidget> page = std::make_unique<QWidget>();
    StandardsTable* table = nullptr;

    explicit ShownTable(std::unique_ptr<StandardsTableData> tableData) : data(std::move(tableData))
    {
        table = new StandardsTable(page.get(), "caption", static_cast<int>(data->getRows().size()),
                                   static_cast<int>(data->columnCount()));
        table->setData(data.get());
    }
};

class StandardsTableWidgetTest : public StandardsDialogTest {
protected:
    ShownTable tableOf(const TestTable& spec)
    {
        useTables({spec});
        ShownTable shown(extractedTable(spec.description));
        EXPECT_EQ(shown.table->populateFields(), 0);
        return shown;
    }
};

// Flanges rated 150 and 300 in sizes 2 and 3; no 300 of size 3.
TestTable flanges(const std::string& key150 = "da+0.06", const std::string& key300 = "da+0.06")
{
    // Components are numbered in list order: 0 is 150 size 2, 1 is 300 size 2 and 2 is 150 size 3.
    // Sizes make the rows and ratings the columns, so the missing 300 of size 3 is cell (1, 1).
    return {"Weld_Neck_Flange", 1, 100, 7, {{"150", "2", key150}, {"300", "2", key300}, {"150", "3", "da+0.09"}}};
}

TEST_F(StandardsTableWidgetTest, CellsShowTheSizesUnderTheRatingsReadOnly)
{
    ShownTable shown = tableOf(flanges());
    StandardsTable* t = shown.table;
    ASSERT_EQ(t->rowCount(), 2);
    ASSERT_EQ(t->columnCount(), 2);
    EXPECT_EQ(t->horizontalHeaderItem(0)->text().toStdString(), "150");
    EXPECT_EQ(t->horizontalHeaderItem(1)->text().toStdString(), "300");
    EXPECT_EQ(t->item(0, 0)->text().toStdString(), "2");
    EXPECT_EQ(t->item(1, 1)->text().toStdString(), "-");
    EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(t->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(t->getPage()->layout()->objectName().toStdString(), "tabLayout");
    EXPECT_EQ(t->getPage()->layout()->spacing(), 6);

    t->selectRow(1);
    EXPECT_EQ(t->currentRow(), 1);
    EXPECT_EQ(t->selectedItems().size(), 2);
    t->selectFirstRow();
    EXPECT_EQ(t->currentRow(), 0);
}

TEST_F(StandardsTableWidgetTest, DataWithoutRowsDoesNotPopulate)
{
    StandardsTableData empty(ArFLANGE, "Piping", "ANSI B16.5", nullptr, "Empty Flange", "", {});
    QWidget page;
    // Declared after its page, the table is destroyed first and leaves the page's children, so the
    // page never deletes an object on the stack.
    StandardsTable table(&page, "Empty", 0, 0);
    table.setData(&empty);
    EXPECT_EQ(table.populateFields(), -1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first,
              "Failure to populate Standard Objects Table\nPLEASE REPORT TO Pyx Software THESE CODES: 0  0");
    EXPECT_EQ(messages[0].second, 0);
}

TEST_F(StandardsTableWidgetTest, ConnectionTypesMatchOnConnectorAndEndType)
{
    // Triples in ct are compared by their first and third numbers; the middle one is ignored, so
    // 1,5,2 meets {1, 0, 2} but not {1, 0, 3} or {2, 5, 2}. One triple in common is enough. A list
    // that does not divide into triples, like 1,5,2,3, fails even though it starts with the right
    // one.
    struct Case {
        std::string ct;  // empty: the table has no "ct"
        ConnectionTypeSet required;
        bool matches;
    } cases[] = {
        {"1,5,2", {{1, 0, 2}}, true},
        {"1,5,2", {{1, 0, 3}}, false},
        {"1,5,2", {{2, 5, 2}}, false},
        {"3,0,1,1,5,2", {{9, 9, 9}, {1, 7, 2}}, true},
        {"1,5,2,3", {{1, 5, 2}}, false},
        {"", {{1, 0, 2}}, true},
    };
    for (const Case& c : cases) {
        const std::string key = c.ct.empty() ? "da+0.06" : "da+0.06-ct+" + c.ct;
        // The size 3 flange keeps a key without ct in each case, so the false cases also show that
        // one such component does not make the table match.
        ShownTable shown = tableOf(flanges(key, key));
        EXPECT_EQ(shown.table->matchesConnectionTypes(c.required), c.matches) << c.ct;
    }
}

TEST_F(StandardsTableWidgetTest, DoubleClickOnAnEmptyCellChoosesTheDashAndAccepts)
{
    ShownTable shown = tableOf(flanges());
    StandardsTable* t = shown.table;
    QSignalSpy chosen(t, &StandardsTable::cellChosen);
    QSignalSpy accepted(t, &StandardsTable::choiceMade);
    // The grid's own double-click signal, as a double click on the cell gives it.
    emit t->cellDoubleClicked(1, 1);
    EXPECT_EQ(t->selectedName, "-");
    EXPECT_EQ(t->selectedStandard, "ANSI B16.5");
    // A lower bound only: how often cellChosen comes for a double click is left open, while
    // choiceMade must come exactly once.
    EXPECT_GE(chosen.count(), 1);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(lastClickedTable().at(ArFLANGE), t);

    emit t->cellClicked(0, 1);
    EXPECT_EQ(t->selectedName, componentName(1));
}

TEST_F(StandardsTableWidgetTest, ClicksInSpheresGasketsAndSectionsChooseNothing)
{
    struct Case {
        std::string description;
        int typeCode;
        int category;
        bool chooses;
    } cases[] = {
        {"Sphere", 0, ArSPHERE, false},
        {"Spiral Wound Gasket", 113, ArGASKET, false},
        {"Universal Beam", 200, ArUNIVERSAL_BEAM, false},
        {"Gate Valve", 102, ArVALVE, true},
    };
    for (const Case& c : cases) {
        ShownTable shown = tableOf({c.description, 1, c.typeCode, 7, {{"", "2", "da+1"}}});
        StandardsTable* t = shown.table;
        ASSERT_EQ(shown.data->getCategory(), c.category) << c.description;
        // Marker values tell a choice left alone from one that was cleared.
        t->selectedName = "before";
        t->selectedStandard = "kept";
        QSignalSpy chosen(t, &StandardsTable::cellChosen);
        t->clickInTable(0, 0, Qt::LeftButton, QPoint());
        // The signal and the record of the last clicked table come for each category here; only
        // the name and standard are withheld.
        EXPECT_EQ(chosen.count(), 1) << c.description;
        EXPECT_EQ(lastClickedTable().at(c.category), t) << c.description;
        EXPECT_EQ(t->selectedName, c.chooses ? componentName(0) : "before") << c.description;
        EXPECT_EQ(t->selectedStandard, c.chooses ? "ANSI B16.5" : "kept") << c.description;
    }
    // A table that goes is no longer remembered.
    EXPECT_TRUE(lastClickedTable().empty());
}

TEST_F(StandardsTableWidgetTest, SizeFilterHidesRowsConstraintsHideColumns)
{
    ShownTable shown = tableOf({"Elbow",
                                1,
                                101,
                                7,
                                {{"150", "2", "m_an+90"}, {"300", "2", "m_an+45"}, {"150", "3", "m_an+90"}, {"300", "3", "m_an+45"}}});
    StandardsTable* t = shown.table;
    // Any size: every row stays, the constraint still picks the columns.
    EXPECT_TRUE(t->filterRowsAndColumns({0, 0}, {{"m_an", "45.000000"}}));
    // The key holds 45 and the constraint 45.000000, so they match by value and not as text.
    // Column 0 has only m_an+90 and goes.
    EXPECT_EQ(t->visibleRowCount(), 2);
    EXPECT_TRUE(t->isColumnHidden(0));
    EXPECT_FALSE(t->isColumnHidden(1));

    // Filters do not add up: with no constraint given, the column hidden before is back. Size 3
    // leaves row 1, whose first cell, component 2, becomes the choice.
    EXPECT_TRUE(t->filterRowsAndColumns({3, -1}, {}));
    EXPECT_EQ(t->visibleColumnCount(), 2);
    EXPECT_TRUE(t->isRowHidden(0));
    EXPECT_FALSE(t->isRowHidden(1));
    EXPECT_EQ(t->selectedName, componentName(2));
    std::vector<std::string> names;
    t->appendVisibleComponentNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{componentName(2), componentName(3)}));

    // No component has size 5: false tells the caller that nothing is left to show.
    EXPECT_FALSE(t->filterRowsAndColumns({5, -1}, {}));
    EXPECT_EQ(t->visibleRowCount(), 0);
}

TEST_F(StandardsTableWidgetTest, ClosestRowsAreSelected)
{
    ShownTable shown = tableOf({"Pipe", 1, 107, 7, {{"40", "2", "da+0.0603"}, {"40", "3", "da+0.0889"}}});
    // 0.09 is 0.0011 from 0.0889 but 0.0297 from 0.0603, so row 1 wins. The result 0 is a status,
    // not the row.
    EXPECT_EQ(shown.table->setClosestPipe(0.09f), 0);
    EXPECT_EQ(shown.table->currentRow(), 1);
    float diameter = 0;
    std::string key;
    EXPECT_EQ(shown.table->getPipeParameters(diameter, key), 0);
    EXPECT_FLOAT_EQ(diameter, 0.0889f);
    EXPECT_EQ(key, "da+0.0889");
    // Not a sphere table.
    EXPECT_EQ(shown.table->setClosestSphere(0.06f), -2);
    // The refused call still moves the selection, from row 1 to row 0, which sets up the filter
    // below.
    EXPECT_EQ(shown.table->currentRow(), 0);

    // A size filter that hides the current row moves the choice to the first row left.
    EXPECT_TRUE(shown.table->filterRowsAndColumns({3, -1}, {}));
    EXPECT_EQ(shown.table->getPipeParameters(diameter, key), 0);
    EXPECT_FLOAT_EQ(diameter, 0.0889f);
}

TEST_F(StandardsTableWidgetTest, ListsKeepTablesInByteOrderOfTheirDescriptions)
{
    std::vector<std::unique_ptr<StandardsTableData>> data;
    std::vector<std::unique_ptr<QWidget>> pages;
    StandardsTablePtrList list;
    std::vector<StandardsTable*> tables;
    // Bytes must compare as unsigned: 0xc3 then sorts after b (0x62), whereas as a signed char it
    // would be negative and come first. Capitals precede small letters, B being 0x42 and a 0x61.
    for (const char* description : {"b", "\xc3\xa9t\xc3\xa9", "B", "a", "b"}) {
        data.push_back(std::make_unique<StandardsTableData>(ArFLANGE, "Piping", "S", nullptr, description, "",
                                                            std::vector<CatalogueTableRef>{}));
        pages.push_back(std::make_unique<QWidget>());
        auto* table = new StandardsTable(pages.back().get(), description, 0, 0);
        table->setData(data.back().get());
        tables.push_back(table);
        list.inSort(table);
    }
    std::vector<std::string> order;
    for (StandardsTable* t : list)
        order.push_back(t->getDescription());
    EXPECT_EQ(order, (std::vector<std::string>{"B", "a", "b", "b", "\xc3\xa9t\xc3\xa9"}));
    // Equal descriptions keep their insertion order.
    EXPECT_EQ(*(list.begin() + 2), tables[0]);
    EXPECT_LT(StandardsTablePtrList::compareItems(tables[3], tables[1]), 0);
    EXPECT_GT(StandardsTablePtrList::compareItems(tables[1], tables[3]), 0);
    EXPECT_EQ(StandardsTablePtrList::compareItems(tables[0], tables[4]), 0);
}

}  // namespace
