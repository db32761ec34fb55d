// The tables' cell parameters as the component engine gives them: no key
// string lookup installed, so each table asks the engine it was read through.
#include "StandardsTableFixture.h"

#include "modeller/entities/EntityTypes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Runs the tables with the lookup removed. It is process-wide state, so the earlier one is kept
// and put back for tests that follow.
class StandardsEngineTest : public StandardsTableTest {
protected:
    void SetUp() override
    {
        StandardsTableTest::SetUp();
        previousLookup = setComponentKeyStringLookup(nullptr);
    }
    void TearDown() override
    {
        setComponentKeyStringLookup(previousLookup);
        StandardsTableTest::TearDown();
    }

    // Tees in composite sizes and elbows of 90 and 45 degrees, with their
    // angles as catalogue dimensions.
    static CatalogueFixture teesAndElbows()
    {
        CatalogueFixture c = CatalogueFixture::standardsCatalogue();
        c.componentTypes = {{20, "Equal Tee", 1, 104, "", "", 2}, {21, "Long Radius Elbow", 1, 101, "", "", 2}};
        // Both tees and elbows use standard 8 and filter 2, which standardsCatalogue() already
        // defines; its flange, gasket and reducer rows are replaced.
        c.components = {
            {600, "TEE-664", 3, "", "6 x 6 x 4", 20, 8},
            {601, "TEE-443", 3, "", "4 x 4 x 3", 20, 8},
            {610, "ELL-90-150", 3, "150", "2", 21, 8},
            {611, "ELL-45-300", 3, "300", "2", 21, 8},
        };
        c.dimensions = {{1, 610, "an", "90"}, {2, 611, "an", "45"}, {3, 600, "d1", "0.168"}};
        return c;
    }

    ComponentKeyStringLookup previousLookup = nullptr;
};

TEST_F(StandardsEngineTest, CompositeSizesMatchTheFittedSizes)
{
    useCatalogues({teesAndElbows()});
    std::unique_ptr<StandardsTableData> tees = extractedTable("Equal Tee");
    ASSERT_TRUE(tees);
    ASSERT_EQ(tees->getRows().size(), 2u);
    // The row order is not assumed, so the row of the larger tee is found by its first cell.
    const int row = tees->getRows()[0][0] == "6 x 6 x 4" ? 0 : 1;
    struct Case {
        double main, second;
        // Two positive sizes match in either order. A second size of 0 accepts 6, the repeated
        // size, but refuses 4; -1 leaves the second size open, so 4 is enough while 3 is found
        // nowhere.
        bool matches;
    } cases[] = {{6, 4, true}, {4, 6, true}, {6, 0, true}, {4, 0, false}, {4, -1, true}, {3, -1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(tees->rowMatchesSizes({c.main, c.second}, row, 1), c.matches) << c.main << " " << c.second;

    // The engine's key string fills the cell.
    ASSERT_TRUE(tees->parseAllKeyStrings()) << (messages.empty() ? "" : messages[0].first);
    std::string text;
    bool usedPrefix = true;
    ASSERT_TRUE(tees->getParameterText(row, 0, "d1", text, usedPrefix));
    // The catalogue's "0.168" comes back with six decimals, so text comparisons must expect that
    // form.
    EXPECT_EQ(text, "0.168000");
    EXPECT_FALSE(usedPrefix);
    EXPECT_NE(tees->getCellKeyString(row, 0).find("d1+0.168000"), std::string::npos);
}

TEST_F(StandardsEngineTest, ElbowAnglesAreMatchedAsNumbers)
{
    useCatalogues({teesAndElbows()});
    std::unique_ptr<StandardsTableData> elbows = extractedTable("Long Radius Elbow");
    ASSERT_TRUE(elbows);
    ASSERT_EQ(elbows->getRatings(), (std::vector<std::string>{"150", "300"}));
    // Column 0 is rating 150 with the 90 degree elbow, column 1 is rating 300 with the 45 degree
    // one.
    EXPECT_TRUE(elbows->columnMatchesConstraints({{"m_an", "90.000000"}}, 0));
    EXPECT_FALSE(elbows->columnMatchesConstraints({{"m_an", "90.000000"}}, 1));
    EXPECT_FALSE(elbows->columnMatchesConstraints({{"m_an", "45.000000"}}, 0));
    EXPECT_TRUE(elbows->columnMatchesConstraints({{"m_an", "45.000000"}}, 1));
    // Matching also sets the column's shown state. The last call for column 0 asked for 45 and
    // failed, so the column is off until enableAllColumns().
    EXPECT_FALSE(elbows->isColumnEnabled(0));
    EXPECT_EQ(elbows->enableAllColumns(), 2);
    EXPECT_TRUE(elbows->isColumnEnabled(0));

    // Asked without the prefix, the angle is found under it.
    std::string text;
    bool usedPrefix = false;
    ASSERT_TRUE(elbows->getParameterText(0, 0, "an", text, usedPrefix));
    EXPECT_EQ(text, "90.000000");
    EXPECT_TRUE(usedPrefix);
    CellParameters angles;
    EXPECT_TRUE(elbows->getCellMParameters(0, 1, angles));
    EXPECT_EQ(angles.at("m_an"), "45.000000");
}

}  // namespace
