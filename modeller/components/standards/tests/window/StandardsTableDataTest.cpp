/*
 * Checks how the standards tables are listed from catalogues and how each one's grid of ratings
 * and sizes is read. Most tests build catalogue fixtures, hand them to useCatalogues, then take
 * one table through extractedTable or the whole listing through allTables. Damage to a catalogue,
 * or its removal, comes after useCatalogues, because it acts on the catalogue in use. Messages
 * shown are collected in messages, where the tests look for the failure texts.
 */
#include "StandardsTableFixture.h"

#include "modeller/components/ForgeDatabase.h"
#include "modeller/shell/ProgressMeter.h"

#include <QSqlDatabase>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Texts = std::vector<std::string>;

const char* const noMessage = "";

// Builds the whole text of a failure message, so the tests compare it exactly, table name
// included.
std::string failureText(const std::string& what, const std::string& table)
{
    return "Failure to read Standard Objects Table (" + what + "):\n" + table;
}

// The size texts of a table's rows, from its first column.
Texts sizeColumn(const StandardsTableData& table)
{
    // A row without a component in the first column gives "-" here, and an empty row makes at()
    // throw.
    Texts sizes;
    for (const auto& row : table.getRows())
        sizes.push_back(row.at(0));
    return sizes;
}

// Whether a read transaction can be begun (and is then ended) on the
// catalogue: none of an earlier reading is left open.
bool noTransactionLeftOpen(Forge& forge, int catalogueId)
{
    QSqlDatabase* connection = forge.findCatalogueById(catalogueId)->getDatabase();
    // A connection with a transaction still open refuses to begin another. The commit ends the one
    // begun here, so the check itself leaves nothing open.
    if (!connection->transaction())
        return false;
    return connection->commit();
}

TEST_F(StandardsTableTest, FlangeTableHasRatingColumnsAndSizeRowsInOrder)
{
    useCatalogues({CatalogueFixture::standardsCatalogue()});
    const auto table = extractedTable("Weld Neck Flange");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getRatings(), (Texts{"150", "300", "600"}));
    // A row holds a size and a component name for each rating, so three ratings make six texts. A
    // cell without a component is a pair of "-", which keeps later columns in place.
    const Rows expected = {
        {"1/2", "WN-150-1/2", "1/2", "WN-300-1/2", "1/2", "WN-600-1/2"},
        {"3/4", "WN-150-3/4", "3/4", "WN-300-3/4", "3/4", "WN-600-3/4"},
        {"1", "WN-150-1", "1", "WN-300-1", "1", "WN-600-1"},
        {"1 1/2", "WN-150-1 1/2", "1 1/2", "WN-300-1 1/2", "1 1/2", "WN-600-1 1/2"},
        // No 600 flange of size 2.
        {"2", "WN-150-2", "2", "WN-300-2", "-", "-"},
    };
    EXPECT_EQ(table->getRows(), expected);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(noTransactionLeftOpen(*forge, 1));
}

TEST_F(StandardsTableTest, TableWithoutRatingsHasOneColumnHeadedByItsDescription)
{
    useCatalogues({CatalogueFixture::standardsCatalogue()});
    const auto table = extractedTable("Spiral Wound Gasket");
    ASSERT_NE(table, nullptr);
    // The description stands in as the heading, so the grid still has one column and its rows have
    // two texts.
    EXPECT_EQ(table->getRatings(), (Texts{"Spiral Wound Gasket"}));
    EXPECT_EQ(table->getRows(), (Rows{{"1", "SWG-1"}, {"2", "SWG-2"}}));
}

// One catalogue's flange components with the columns they should give, or with the message their
// failure should show.
struct RatingCase {
    std::vector<std::pair<std::string, std::string>> components;  // rating, size
    Texts columns;                                                // empty after a failure
    std::string message;
};

TEST_F(StandardsTableTest, RatingsBecomeColumnsByTheNumberTheyStartWith)
{
    // The number decides the order, but the heading keeps the catalogue's own text: "+150" and "
    // 300" stay as written, sign and blank included.
    const RatingCase cases[] = {
        {{{"600", "1"}, {"150", "1"}, {"300", "1"}}, {"150", "300", "600"}, noMessage},
        // By number, not by text: "2500" follows "300".
        {{{"2500", "1"}, {" 300", "1"}, {"+150", "1"}}, {"+150", " 300", "2500"}, noMessage},
        {{{"150 LB", "1"}, {"300 LB", "1"}}, {"150 LB", "300 LB"}, noMessage},
        {{{"", "1"}, {"", "2"}}, {"Weld Neck Flange"}, noMessage},
        // One number, two texts: the first met is the column, the other's
        // components have none.
        {{{"150#", "1"}, {"150", "2"}}, {}, failureText("fatal rating error", "Weld Neck Flange")},
        // A rating without a digit is never a column.
        {{{"STD", "1"}}, {}, failureText("fatal rating error", "Weld Neck Flange")},
        {{{"300", "1"}, {"XS", "1"}}, {}, failureText("fatal rating error", "Weld Neck Flange")},
    };
    for (const RatingCase& c : cases) {
        useCatalogues({flangeTableWith(c.components)});
        // The cases share one list of messages, so one left from an earlier case would be taken
        // for this one's.
        messages.clear();
        const auto table = extractedTable("Weld Neck Flange", c.message.empty() ? 0 : -1);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->getRatings(), c.columns) << c.components.front().first;
        if (c.message.empty()) {
            EXPECT_TRUE(messages.empty());
        } else {
            // A failed reading leaves no rows behind, just as it leaves no columns.
            EXPECT_TRUE(table->getRows().empty());
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].first, c.message);
            EXPECT_EQ(messages[0].second, 0);
        }
        // Checked after failures too, since a reading that stops early must also end its
        // transaction.
        EXPECT_TRUE(noTransactionLeftOpen(*forge, 1));
    }
}

// The same sizes twice, as stored in the catalogue and as the rows should come out.
struct SizeCase {
    Texts catalogueOrder;
    Texts rowOrder;
};

TEST_F(StandardsTableTest, RowsComeInSizeOrder)
{
    // Sizes compare as numbers, so "9" comes before "10" and "1 1/2" before "2". A single "6"
    // comes before the pairs that start with 6, and "1  1/2" with two blanks is no size.
    const SizeCase cases[] = {
        {{"1", "1 1/2", "1/2", "2", "3/4"}, {"1/2", "3/4", "1", "1 1/2", "2"}},
        // Reducer pairs by their first size, then their second.
        {{"6 x 4", "4 x 3", "6 x 3", "6"}, {"4 x 3", "6", "6 x 3", "6 x 4"}},
        {{"6x6x4", "6x6x6", "6x4x4"}, {"6x4x4", "6x6x4", "6x6x6"}},
        // Texts that are no size follow the sizes, in the catalogue's order.
        {{"10", "1  1/2", "9", "nan", "8"}, {"8", "9", "10", "1  1/2", "nan"}},
        {{"3", "inf x 2", "2 3", "1"}, {"1", "3", "inf x 2", "2 3"}},
    };
    for (const SizeCase& c : cases) {
        std::vector<std::pair<std::string, std::string>> components;
        // All components share one rating, so each size fills the single column and sizeColumn
        // sees every row.
        for (const std::string& size : c.catalogueOrder)
            components.emplace_back("150", size);
        useCatalogues({flangeTableWith(components)});
        const auto table = extractedTable("Weld Neck Flange");
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(sizeColumn(*table), c.rowOrder) << c.catalogueOrder.front();
    }
}

TEST_F(StandardsTableTest, TablesAreListedByStandardCategoryAndDescription)
{
    useCatalogues({CatalogueFixture::standardsCatalogue()});
    struct Listed {
        std::string standard;
        int category;
        std::string description, filter, discipline;
    };
    // Keys in byte order: "ANSI B16.5_44_..." before "ANSI B16.5_5_...".
    const Listed expected[] = {
        {"ANSI B16.5", 44, "Spiral Wound Gasket", "Butt Weld", "Piping"},
        {"ANSI B16.5", 5, "Weld Neck Flange", "Weld Neck", "Piping"},
        {"ANSI B16.9", 29, "Concentric Reducer", "Butt Weld", "Piping"},
    };
    const auto tables = allTables();
    // Stops the test on a wrong count, as the loop below indexes expected by the position of the
    // table.
    ASSERT_EQ(tables.size(), std::size(expected));
    for (std::size_t i = 0; i < tables.size(); ++i) {
        EXPECT_EQ(tables[i]->getStandard(), expected[i].standard) << i;
        EXPECT_EQ(tables[i]->getCategory(), expected[i].category) << i;
        EXPECT_EQ(tables[i]->getDescription(), expected[i].description) << i;
        EXPECT_EQ(tables[i]->getFilterText(), expected[i].filter) << i;
        EXPECT_EQ(tables[i]->getDiscipline(), expected[i].discipline) << i;
        EXPECT_EQ(tables[i]->getRefs().size(), 1u) << i;
    }
    // The reference starts with the catalogue and the component type: type 10 of catalogue 1.
    EXPECT_EQ(tables[1]->getRefs()[0], (CatalogueTableRef{1, 10, 7}));
    // Handed out once.
    EXPECT_EQ(index->nextStandardsTableData(), nullptr);

    const auto& disciplines = index->disciplineStandards();
    ASSERT_EQ(disciplines.size(), 1u);
    const auto& standards = disciplines.at("Piping");
    // Two tables share this standard, so the discipline keeps one entry for each table and not one
    // for each standard.
    EXPECT_EQ(standards.count("ANSI B16.5"), 2u);
    ASSERT_EQ(standards.count("ANSI B16.9"), 1u);
    // The entry leads to the catalogue and component type behind the table, here type 12 of
    // catalogue 1.
    EXPECT_EQ(standards.find("ANSI B16.9")->second, std::make_pair(1, 12));

    // The display the tables dialog steps through the tables.
    EXPECT_EQ(currentProgressTitle(), "Populating Standard Component Table");
    // One step for each of the three tables listed.
    EXPECT_EQ(currentProgressSteps(), 3u);
}

TEST_F(StandardsTableTest, CataloguesOfOneTableFeedOneGrid)
{
    // The second catalogue offers the same flange table with one size the first has, "2", and one
    // it lacks, "4". The new names show which catalogue a cell was filled from.
    CatalogueFixture second = flangeTableWith({{"150", "2"}, {"150", "4"}});
    second.components[0].name = "WN-B-2";
    second.components[1].name = "WN-B-4";
    useCatalogues({CatalogueFixture::standardsCatalogue(), second});
    const auto table = extractedTable("Weld Neck Flange");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getRefs(), (std::vector<CatalogueTableRef>{{1, 10, 7}, {2, 10, 7}}));
    // The list starts with an entry of its own, so a size of 3 proves that the table's two
    // references were added and nothing was replaced.
    std::vector<CatalogueTableRef> appended{{9, 9, 9}};
    table->appendRefs(appended);
    EXPECT_EQ(appended.size(), 3u);
    // A size of both catalogues is one row; the later catalogue's component
    // takes the cell both fill.
    EXPECT_EQ(sizeColumn(*table), (Texts{"1/2", "3/4", "1", "1 1/2", "2", "4"}));
    // WN-B-2 has replaced WN-150-2 under rating 150, while the 300 cell keeps the first
    // catalogue's component.
    EXPECT_EQ(table->getRows()[4], (Texts{"2", "WN-B-2", "2", "WN-300-2", "-", "-"}));
    EXPECT_EQ(table->getRows()[5], (Texts{"4", "WN-B-4", "-", "-", "-", "-"}));
    // The transaction on the second catalogue must be ended as well.
    EXPECT_TRUE(noTransactionLeftOpen(*forge, 2));
}

// The columns of a table fed by several catalogues are in rating order
// too, not in the order of the catalogues.
TEST_F(StandardsTableTest, RatingsOfSeveralCataloguesAreOrderedTogether)
{
    // "300" and "300#" start with the same number, but here they come from different catalogues,
    // so the clash appears only once the ratings are brought together.
    useCatalogues({flangeTableWith({{"600", "1"}, {"300", "1"}}), flangeTableWith({{"150", "2"}, {"300#", "2"}})});
    const auto table = extractedTable("Weld Neck Flange", -1);
    ASSERT_NE(table, nullptr);
    // "300#" meets the column of "300" and has none of its own.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, failureText("fatal rating error", "Weld Neck Flange"));

    useCatalogues({flangeTableWith({{"600", "1"}, {"300", "1"}}), flangeTableWith({{"150", "2"}, {"300", "2"}})});
    const auto merged = extractedTable("Weld Neck Flange");
    ASSERT_NE(merged, nullptr);
    // 150 comes from the second catalogue and still stands first.
    EXPECT_EQ(merged->getRatings(), (Texts{"150", "300", "600"}));
    // Both catalogues name their components C500 and C501 in order. In the first, 600 is stored
    // before 300, so the row of size 1 has C501 under 300 and C500 under 600.
    EXPECT_EQ(merged->getRows(), (Rows{{"-", "-", "1", "C501", "1", "C500"}, {"2", "C500", "2", "C501", "-", "-"}}));
}

TEST_F(StandardsTableTest, CatalogueWithoutTypeFiltersIsListedWithoutFilterTexts)
{
    useCatalogues({CatalogueFixture::standardsCatalogue()});
    // The table is dropped from the catalogue already in use, so the listing meets a query that
    // cannot succeed and must still return all three tables.
    alterCatalogue("a.sq", "DROP TABLE TypeFilters");
    const auto tables = allTables();
    ASSERT_EQ(tables.size(), 3u);
    for (const auto& table : tables)
        EXPECT_EQ(table->getFilterText(), "") << table->getDescription();
}

TEST_F(StandardsTableTest, TypeWithoutFilterRowIsStillListed)
{
    CatalogueFixture catalogue = CatalogueFixture::standardsCatalogue();
    // No filter row has this id. Only the reducer is pointed at it, so the flange table below must
    // keep its filter text.
    catalogue.componentTypes[2].filterId = 99;
    useCatalogues({catalogue});
    const auto tables = allTables();
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables[2]->getDescription(), "Concentric Reducer");
    EXPECT_EQ(tables[2]->getFilterText(), "");
    EXPECT_EQ(tables[1]->getFilterText(), "Weld Neck");
}

// Two SQL statements, where repair undoes damage exactly, so that the second scan sees the
// catalogue as it was.
struct DamageCase {
    const char* damage;
    const char* repair;
};

TEST_F(StandardsTableTest, FailedScanKeepsNothingAndIsMadeAgainNextTime)
{
    const DamageCase cases[] = {
        // The counting pass fails.
        {"ALTER TABLE Disciplines RENAME TO Gone", "ALTER TABLE Gone RENAME TO Disciplines"},
        // The listing pass fails, after the first catalogue was listed.
        {"ALTER TABLE ComponentTypes RENAME COLUMN description TO gone",
         "ALTER TABLE ComponentTypes RENAME COLUMN gone TO description"},
    };
    for (const DamageCase& c : cases) {
        useCatalogues({CatalogueFixture::standardsCatalogue(), CatalogueFixture::standardsCatalogue()});
        // The damage is in the second catalogue, so the first reads well and anything kept from it
        // would show in the checks below.
        alterCatalogue("b.sq", c.damage);
        EXPECT_EQ(index->nextStandardsTableData(), nullptr) << c.damage;
        EXPECT_TRUE(index->tableMap().empty());
        EXPECT_TRUE(index->disciplineStandards().empty());
        // The progress display must be gone after a failed scan as well.
        EXPECT_EQ(progressMeter, nullptr) << c.damage;
        alterCatalogue("b.sq", c.repair);
        const auto tables = allTables();
        ASSERT_EQ(tables.size(), 3u) << c.damage;
        // Both catalogues hold the same types, so the repaired scan merges them into three tables
        // with two references each.
        EXPECT_EQ(tables[1]->getRefs().size(), 2u);
    }
}

TEST_F(StandardsTableTest, GridIsReadOnce)
{
    useCatalogues({CatalogueFixture::standardsCatalogue()});
    const auto table = extractedTable("Weld Neck Flange");
    ASSERT_NE(table, nullptr);
    // A copy, not a reference, so the comparison below would notice if the second call changed the
    // rows.
    const Rows rows = table->getRows();
    // With the catalogue gone, a second reading would fail, so the 0 below shows that extractData
    // answered from the rows it already had.
    forge->connectionManager()->removeDatabase(forge->findCatalogueById(1));
    EXPECT_EQ(table->extractData(), 0);
    EXPECT_EQ(table->getRows(), rows);
    EXPECT_TRUE(messages.empty());
}

TEST_F(StandardsTableTest, UnreadableCatalogueFailsTheTableWithItsMessage)
{
    useCatalogues({CatalogueFixture::standardsCatalogue()});
    auto tables = allTables();
    ASSERT_EQ(tables.size(), 3u);
    // The tables were listed while the catalogue was present, but their grids have not been read,
    // so extractData is the first to find it missing.
    forge->connectionManager()->removeDatabase(forge->findCatalogueById(1));
    EXPECT_EQ(tables[1]->extractData(), -1);
    // The failed table stays empty, and exactly one message reports it.
    EXPECT_TRUE(tables[1]->getRows().empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, failureText("cannot find sizes", "Weld Neck Flange"));
    EXPECT_EQ(messages[0].second, 0);
}

}  // namespace
