/*
 * Checks how an extracted table picks rows and columns: by cell parameters, nearest dimension,
 * nominal sizes and constraints. Key strings come from a map in memory instead of the engine, so a
 * test can give a cell malformed or absent parameters. tableOf() fills that map, writes a
 * catalogue with matching component names and returns the extracted table. Parsing then happens on
 * the first reading of a cell, and its problems arrive in the fixture's recorded messages.
 */
#include "StandardsTableFixture.h"

#include "modeller/entities/EntityTypes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The key strings the tests' catalogue lookup knows, by "name_standard".
std::map<std::string, std::string> keyStrings;

// On a miss the caller's string is left untouched and false marks the component as unknown.
bool testKeyString(const std::string& name, const std::string& standard, std::string& keyString)
{
    const auto found = keyStrings.find(name + "_" + standard);
    if (found == keyStrings.end())
        return false;
    keyString = found->second;
    return true;
}

struct Component {
    std::string rating, size, keyString;  // an empty key string: not known
};

// Installs the map lookup after the base set-up and gives back the earlier one before the base
// teardown. The map outlives a test, so it is emptied here to keep key strings from leaking into
// the next, where C500 is used again.
class StandardsMatchingTest : public StandardsTableTest {
protected:
    void SetUp() override
    {
        StandardsTableTest::SetUp();
        keyStrings.clear();
        previousLookup = setComponentKeyStringLookup(&testKeyString);
    }
    void TearDown() override
    {
        setComponentKeyStringLookup(previousLookup);
        StandardsTableTest::TearDown();
    }

    // A table of one component type of the category code and description,
    // extracted, with the components' key strings known to the lookup.
    std::unique_ptr<StandardsTableData> tableOf(int typeCode, const std::string& description,
                                                const std::vector<Component>& components)
    {
        // The order of the components fixes their names: the first is C500, the next C501.
        std::vector<std::pair<std::string, std::string>> rows;
        for (const Component& c : components)
            rows.emplace_back(c.rating, c.size);
        CatalogueFixture catalogue = flangeTableWith(rows);
        // Type 0 in the list is the one flangeTableWith() gives the components to, so changing its
        // code and description turns the flange table into the wanted kind.
        catalogue.componentTypes[0].type = typeCode;
        catalogue.componentTypes[0].description = description;
        for (std::size_t i = 0; i < components.size(); ++i) {
            // The components carry standard 7, "ANSI B16.5", so the second is entered as
            // "C501_ANSI B16.5". An empty string makes no entry, which the lookup reports as
            // unknown.
            if (!components[i].keyString.empty())
                keyStrings[catalogue.components[i].name + "_ANSI B16.5"] = components[i].keyString;
        }
        useCatalogues({catalogue});
        return extractedTable(description);
    }

    // A row holds a size and a component name for each rating column in turn, so sizes are at even
    // positions. Returns -1 when no column has the size.
    static int rowOfSize(const StandardsTableData& table, const std::string& size)
    {
        for (std::size_t r = 0; r < table.getRows().size(); ++r) {
            const auto& row = table.getRows()[r];
            for (std::size_t c = 0; c < row.size(); c += 2) {
                if (row[c] == size)
                    return static_cast<int>(r);
            }
        }
        return -1;
    }

    ComponentKeyStringLookup previousLookup = nullptr;
};

std::string problemReading(const std::string& table)
{
    return "Problem reading components from file: \n" + table;
}

TEST_F(StandardsMatchingTest, CellsGiveTheParametersOfTheirKeyStrings)
{
    // Fields are split at "-" and names from values at "+". The backslash keeps the dash in BW-RF
    // part of the value, and the second "da" is there to lose against the first.
    const auto table = tableOf(101, "Long Radius Elbow",
                               {{"150", "2", "da+0.0603-m_an+90-ct+BW\\-RF-da+9"}, {"150", "3", ""}});
    ASSERT_NE(table, nullptr);
    std::string text;
    bool prefixed = true;
    EXPECT_TRUE(table->getParameterText(0, 0, "da", text, prefixed));
    EXPECT_EQ(text, "0.0603");  // the first of two values
    EXPECT_FALSE(prefixed);
    // The name is asked for as "an" but stored as "m_an"; the flag tells the caller that the
    // prefixed name was used.
    EXPECT_TRUE(table->getParameterText(0, 0, "an", text, prefixed));
    EXPECT_EQ(text, "90");
    EXPECT_TRUE(prefixed);
    EXPECT_TRUE(table->getParameterText(0, 0, "ct", text, prefixed));
    EXPECT_EQ(text, "BW-RF");
    EXPECT_FALSE(table->getParameterText(0, 0, "w", text, prefixed));
    // A parameter that is absent empties the text, which still held "BW-RF" from the call before.
    EXPECT_EQ(text, "");
    // A component the catalogue lookup does not know has no parameters.
    double value = 5;
    // The 5 set beforehand shows that a missing value is written as 0 and not just left alone.
    table->getParameterDouble(1, 0, "da", value, prefixed);
    EXPECT_EQ(value, 0.0);
    float angle = 0;
    table->getParameterFloat(0, 0, "an", angle, prefixed);
    EXPECT_FLOAT_EQ(angle, 90.0f);

    // The old entry must vanish: the map is replaced, and of the cell's parameters just those
    // beginning with "m_" are taken.
    CellParameters parameters{{"old", "x"}};
    EXPECT_TRUE(table->getCellMParameters(0, 0, parameters));
    EXPECT_EQ(parameters, (CellParameters{{"m_an", "90"}}));
    EXPECT_FALSE(table->getCellMParameters(1, 0, parameters));
    // Row 5 does not exist in this table of two rows. The answer is false with an empty map, and
    // no message box is shown for it.
    EXPECT_FALSE(table->getCellMParameters(5, 0, parameters));
    EXPECT_TRUE(parameters.empty());
    EXPECT_EQ(table->getCellKeyString(0, 0), "da+0.0603-m_an+90-ct+BW\\-RF-da+9");
    EXPECT_EQ(table->getCellKeyString(1, 0), "");
    EXPECT_TRUE(messages.empty());
}

TEST_F(StandardsMatchingTest, CellsOutsideTheTableHaveNoParameters)
{
    const auto table = tableOf(101, "Long Radius Elbow", {{"150", "2", "da+1"}});
    ASSERT_NE(table, nullptr);
    // Also on the first reading, which finds key strings.
    EXPECT_FALSE(table->getParametersFromDataString(3, 0));
    // A first reading outside the bounds still parses the key strings, so the table counts as
    // parsed although the call returned false.
    EXPECT_TRUE(table->isParsed());
    EXPECT_FALSE(table->getParametersFromDataString(0, 1));
    EXPECT_FALSE(table->getParametersFromDataString(-1, 0));
    EXPECT_TRUE(table->getParametersFromDataString(0, 0));
    // One message for each of the three refused cells; the valid cell (0, 0) adds none.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].first, problemReading("Long Radius Elbow"));
    EXPECT_EQ(messages[0].second, 0);
    std::string text;
    bool prefixed = false;
    EXPECT_FALSE(table->getParameterText(7, 7, "da", text, prefixed));
}

TEST_F(StandardsMatchingTest, TableWithoutKnownComponentsIsReportedOnItsFirstReading)
{
    const auto table = tableOf(101, "Long Radius Elbow", {{"150", "2", ""}, {"150", "3", ""}});
    ASSERT_NE(table, nullptr);
    // With no key string found, parsing fails and reports once, yet the table is marked as parsed
    // and is not parsed again.
    EXPECT_FALSE(table->parseAllKeyStrings());
    EXPECT_TRUE(table->isParsed());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, problemReading("Long Radius Elbow"));
    // Later readings only look at the bounds.
    EXPECT_TRUE(table->getParametersFromDataString(1, 0));
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(StandardsMatchingTest, KeyStringWithAnOddFieldCountIsReported)
{
    // Splits into three fields, "da", "1" and "an", so the last name has no value.
    const auto table = tableOf(101, "Long Radius Elbow", {{"150", "2", "da+1-an"}});
    ASSERT_NE(table, nullptr);
    // One bad key string does not fail the whole table; it gives a message of kind 1 that names
    // the component, not the table.
    EXPECT_TRUE(table->parseAllKeyStrings());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, "Problem extracting data from key string in: \nC500");
    EXPECT_EQ(messages[0].second, 1);
    std::string text;
    bool prefixed = false;
    // The cell's parameters are replaced by a single one, named "empty" with the value "empty".
    // Even the complete pair da+1 is not kept.
    EXPECT_TRUE(table->getParameterText(0, 0, "empty", text, prefixed));
    EXPECT_EQ(text, "empty");
    EXPECT_FALSE(table->getParameterText(0, 0, "da", text, prefixed));
}

struct ClosestCase {
    double target;
    int row;
};

TEST_F(StandardsMatchingTest, ClosestPipeRowHasTheNearestDiameter)
{
    const auto table = tableOf(107, "Pipe", {{"", "2", "da+0.5"}, {"", "3", "da+1.0"}, {"", "4", "da+1.5"}});
    ASSERT_NE(table, nullptr);
    // The smallest absolute difference wins. 1.3 is 0.3 from 1.0 and 0.2 from 1.5, so row 2 is
    // chosen; 0.75 is 0.25 from both neighbours and stays with the earlier row. Targets beyond
    // either end take the nearest end row.
    const ClosestCase cases[] = {
        {1.0, 1},
        {1.1, 1},
        {0.75, 0} /* between two: the first */,
        {10.0, 2},
        {-3.0, 0},
        {1.3, 2},
    };
    for (const ClosestCase& c : cases) {
        int row = -1;
        EXPECT_EQ(table->getClosestPipeRow(row, static_cast<float>(c.target)), 0);
        EXPECT_EQ(row, c.row) << c.target;
    }
    int row = -1;
    // Asking a pipe table for a sphere gives -2. The general getClosestRow() picks the pipe search
    // from the entity type, and 1.4 is nearest to 1.5.
    EXPECT_EQ(table->getClosestSphereRow(row, 1.0f), -2);
    EXPECT_EQ(table->getClosestRow(ArPIPE, 0, row, 1.4), 0);
    EXPECT_EQ(row, 2);
}

TEST_F(StandardsMatchingTest, PipesWithoutDiametersGiveTheFirstRow)
{
    // Without "da" in either key string there is nothing to compare, and the search still succeeds
    // with row 0.
    const auto table = tableOf(107, "Pipe", {{"", "2", "w+1"}, {"", "3", "w+2"}});
    ASSERT_NE(table, nullptr);
    int row = -1;
    EXPECT_EQ(table->getClosestPipeRow(row, 0.3f), 0);
    EXPECT_EQ(row, 0);
}

struct SectionCase {
    double c, d;
    int row;
    double distance;
};

TEST_F(StandardsMatchingTest, ClosestSectionRowFitsHeightAndWidth)
{
    // An unequal angle (h 0.1, w 0.08) and two equal ones.
    const auto angles = tableOf(207, "Angle",
                                {{"", "1", "h+0.1-w+0.08-fg+0.01-wb+0.01"},
                                 {"", "2", "h+0.08-w+0.08-fg+0.01-wb+0.01"},
                                 {"", "3", "h+0.12-w+0.12-fg+0.01-wb+0.01"}});
    ASSERT_NE(angles, nullptr);
    // Expected distances add the height and width differences, with the height taken as c plus the
    // 0.01 that fg and wb both hold here. For 0.09 and 0.08, row 1 gives |0.08 - 0.10| + |0.08 -
    // 0.08| = 0.02. Row 0 is passed over because its h and w differ.
    const SectionCase cases[] = {
        {0.09, 0.08, 1, 0.02},  // the unequal first row would fit exactly
        {0.11, 0.12, 2, 0.0},
        {0.0, 0.079, 1, 0.001},  // no height: the width alone
        {0.0, 0.0, 1, 0.0},      // nothing fitted: the first qualifying row
    };
    for (const SectionCase& c : cases) {
        int row = -1;
        const double distance = angles->getClosestSectionRow(ArANGLE, 0, row, c.c, c.d);
        EXPECT_NEAR(distance, c.distance, 1e-9) << c.c << " " << c.d;
        EXPECT_EQ(row, c.row) << c.c << " " << c.d;
    }
    int row = -1;
    // A table of angles refuses a channel with -2, a value that cannot be mistaken for a distance.
    EXPECT_EQ(angles->getClosestSectionRow(ArCHANNEL, 0, row, 0.1, 0.1), -2);

    const auto rounds = tableOf(204, "Round Bar", {{"", "1", "d+0.02"}, {"", "2", "d+0.03"}});
    ASSERT_NE(rounds, nullptr);
    // Round bars are compared by "d" alone, with -1 for the second dimension: 0.03 - 0.028 gives
    // 0.002.
    EXPECT_NEAR(rounds->getClosestSectionRow(ArROUND_SECTION, 0, row, 0.028, -1), 0.002, 1e-9);
    EXPECT_EQ(row, 1);
}

struct SizesCase {
    const char* size;
    double main, second;
    bool matches;
};

TEST_F(StandardsMatchingTest, RowsMatchTheFittedSizes)
{
    // No component has a key string, so the matches rest on the size texts alone.
    const auto table = tableOf(103, "Concentric Reducer",
                               {{"", "6 x 4", ""}, {"", "6 x 6 x 4", ""}, {"", "2", ""}, {"", "1 1/2", ""}, {"", "A B C", ""}, {"", "8 x 6 x 4 x 2", ""}});
    ASSERT_NE(table, nullptr);
    // The second size has two special values. -1 leaves it open, so 4 alone matches "6 x 4". 0
    // refuses 6 for "6 x 4" but accepts it for "6 x 6 x 4", where it is repeated. A row with one
    // size compares just the main size, so 2 and 99 match "2".
    const SizesCase cases[] = {
        {"6 x 4", 6, 4, true},
        {"6 x 4", 4, 6, true},
        {"6 x 4", 6, -1, true},
        {"6 x 4", 4, -1, true},
        {"6 x 4", 6, 6, false},
        {"6 x 4", 6, 0, false},
        {"6 x 6 x 4", 6, 4, true},
        {"6 x 6 x 4", 4, 6, true},
        {"6 x 6 x 4", 6, 0, true},
        {"6 x 6 x 4", 4, 0, false},
        {"6 x 6 x 4", 4, -1, true},
        {"6 x 6 x 4", 6, 5, false},
        {"2", 2, 99, true},
        {"2", 3, 2, false},
        {"1 1/2", 1.5, -1, true},
        {"A B C", 7, 7, true},  // no number: not decoded, any sizes
        {"8 x 6 x 4 x 2", 2, 0, true},
        {"8 x 6 x 4 x 2", 3, 0, false},
    };
    // The row is looked up by its text because the table's order need not be the order of the list
    // above.
    for (const SizesCase& c : cases) {
        const int row = rowOfSize(*table, c.size);
        ASSERT_GE(row, 0) << c.size;
        EXPECT_EQ(table->rowMatchesSizes({c.main, c.second}, row, 1), c.matches)
            << c.size << " " << c.main << " " << c.second;
    }
    // Row 99 is outside the table. The last argument is the number of rating columns to search, so
    // 0 leaves nothing to match.
    EXPECT_FALSE(table->rowMatchesSizes({6, 4}, 99, 1));
    EXPECT_FALSE(table->rowMatchesSizes({6, 4}, 0, 0));
}

TEST_F(StandardsMatchingTest, ColumnsMatchTheConstraintsOfTheirFirstParametrisedCell)
{
    // Column 0 starts with a cell without parameters, so its second cell decides. Column 2 has
    // parameters but none named in the constraints.
    const auto table = tableOf(101, "Elbow",
                               {{"150", "1", ""},
                                {"150", "2", "m_an+90-m_ty+LR"},
                                {"300", "2", "m_an+45.000000-m_ty+SR"},
                                {"600", "2", "da+1"}});
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->getRatings(), (std::vector<std::string>{"150", "300", "600"}));
    struct Case {
        std::map<std::string, std::string> constraints;
        std::vector<bool> columns;
    };
    // A constraint fails a column only if the cell has that parameter with another value, so
    // rating 600 passes throughout. Numbers are compared by value, "90" with "90.000000", and
    // "not_" reverses a text comparison. With several constraints one failure is enough: m_an 90
    // with m_ty SR rejects 150 by its type and 300 by its angle.
    const Case cases[] = {
        {{{"m_an", "90.000000"}}, {true, false, true}},
        {{{"m_an", "45.000000"}}, {false, true, true}},
        {{{"m_ty", "LR"}}, {true, false, true}},
        {{{"not_m_ty", "LR"}}, {false, true, true}},
        // Negation does not turn a number round.
        {{{"not_m_an", "90"}}, {true, false, true}},
        {{{"m_an", "90"}, {"m_ty", "SR"}}, {false, false, true}},
        {{{"m_xx", "1"}}, {true, true, true}},
        {{}, {true, true, true}},
    };
    for (const Case& c : cases) {
        for (int column = 0; column < 3; ++column) {
            EXPECT_EQ(table->columnMatchesConstraints(c.constraints, column), c.columns[column]) << column;
            // The shown state follows the result of the match made just before, not an earlier
            // case.
            EXPECT_EQ(table->isColumnEnabled(column), c.columns[column]) << column;
        }
    }
    // A column past the last is refused even with no constraints to fail.
    EXPECT_FALSE(table->columnMatchesConstraints({}, 3));
    EXPECT_EQ(table->enableAllColumns(), 3);
    for (int column = 0; column < 3; ++column)
        EXPECT_TRUE(table->isColumnEnabled(column));
}

TEST_F(StandardsMatchingTest, SizesAreTakenFromTheFirstShownColumn)
{
    const auto table = tableOf(101, "Elbow", {{"150", "2", "m_ty+LR"}, {"300", "3", "m_ty+SR"}});
    ASSERT_NE(table, nullptr);
    const int row3 = rowOfSize(*table, "3");
    // A rating without this size is filled with "-" for both size and name, so later ratings keep
    // their positions.
    ASSERT_EQ(table->getRows()[row3], (std::vector<std::string>{"-", "-", "3", "C501"}));
    // Column 0 has no size-3 elbow; column 1 has.
    EXPECT_TRUE(table->rowMatchesSizes({3, -1}, row3, 2));
    EXPECT_FALSE(table->rowMatchesSizes({3, -1}, row3, 1));
    // LR does not match column 1's SR and hides it. Row 3 then has no shown column with a size,
    // while row 2 still has column 0.
    table->columnMatchesConstraints({{"m_ty", "LR"}}, 1);
    EXPECT_FALSE(table->rowMatchesSizes({3, -1}, row3, 2));
    const int row2 = rowOfSize(*table, "2");
    EXPECT_TRUE(table->rowMatchesSizes({2, -1}, row2, 2));
    EXPECT_EQ(table->enableAllColumns(), 2);
    EXPECT_TRUE(table->rowMatchesSizes({3, -1}, row3, 2));
}

}  // namespace
