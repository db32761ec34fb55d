#pragma once
// Catalogue folders for the standards table tests: a program folder "bin"
// with the standards folder beside it, catalogue files written into it, and
// an engine and a table list of the test's own over them. Message boxes are
// recorded instead of shown.

#include "modeller/components/tests/CatalogueFixture.h"

#include "StandardsTableIndex.h"

#include "modeller/components/Forge.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class StandardsTableTest : public ::testing::Test {
public:
    // The message boxes shown, with their kinds.
    static std::vector<std::pair<std::string, int>> messages;

protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Writes the catalogues as a.sq, b.sq, ... into a fresh standards
    // folder and makes a new engine and table list over them.
    void useCatalogues(const std::vector<CatalogueFixture>& catalogues);
    // Runs a statement on a written catalogue file (for damage the fixture
    // builder does not write).
    void alterCatalogue(const std::string& file, const std::string& statement);
    // Every table the list hands out, in order.
    std::vector<std::unique_ptr<StandardsTableData>> allTables();
    // The table of that description, extracted; fails the test when absent.
    std::unique_ptr<StandardsTableData> extractedTable(const std::string& description, int expectedResult = 0);

    std::string nativeStandards() const;
    std::string storedStandards() const;

    QTemporaryDir root;
    std::unique_ptr<Forge> forge;
    std::unique_ptr<StandardsTableIndex> index;
};

// One component type of the weld-neck flange table with the given
// (rating, size) pairs as its components.
CatalogueFixture flangeTableWith(const std::vector<std::pair<std::string, std::string>>& components);
