/*
 * Builds a temporary program folder for each test and puts real catalogue files under it, so that
 * the tables are read through an engine as they would be from disk. SetUp() redirects the program
 * directory, the message box and warning entries and the cipher key, and TearDown() puts back the
 * two entries and empties the directory. Between them a test calls useCatalogues() first, since
 * the table functions work on the list it creates. The list holds a plain pointer to the engine
 * and is therefore dropped before it.
 */
#include "StandardsTableFixture.h"

#include "modeller/model/tests/window/ModelTreeFixture.h"

#include "core/NativePath.h"
#include "modeller/database/DatabaseConnection.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/ProgressMeter.h"
#include "scanexchange/ProcessingHooks.h"

#include <QDir>
#include <QSqlQuery>

// Static because the message box entry is a plain function pointer and has no fixture object to
// write to.
std::vector<std::pair<std::string, int>> StandardsTableTest::messages;

namespace {

// Stands in for the message box: notes the text and kind and answers 1 at once, so no test waits
// for a user.
int recordMessage(const char* text, int kind)
{
    StandardsTableTest::messages.emplace_back(text, kind);
    return 1;
}

void recordWarning(const std::string&, const std::string&) {}

// The entries in force before SetUp(), kept at file scope for TearDown() to put back.
MessageBoxEntry previousMessageEntry = nullptr;
CatalogueWarningEntry previousWarningEntry = nullptr;

}  // namespace

void StandardsTableTest::SetUpTestSuite()
{
    testApplication();
}

void StandardsTableTest::SetUp()
{
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath("bin"));
    // The directory is passed with its trailing slash. "standards" is later made beside "bin", not
    // inside it.
    setProgramDirectory(root.filePath("bin").toStdString() + "/");
    previousMessageEntry = setMessageBoxEntry(&recordMessage);
    previousWarningEntry = setCatalogueWarningEntry(&recordWarning);
    messages.clear();
    useTestCipherKey();
}

void StandardsTableTest::TearDown()
{
    // The list leaves the display that the tables dialog steps running.
    while (killProgressMeter()) {
    }
    // The list was made with the engine's raw pointer, so it goes first.
    index.reset();
    forge.reset();
    setProgramDirectory("");
    setMessageBoxEntry(previousMessageEntry);
    setCatalogueWarningEntry(previousWarningEntry);
}

std::string StandardsTableTest::nativeStandards() const
{
    return root.filePath("standards").toStdString();
}

std::string StandardsTableTest::storedStandards() const
{
    // Gives the folder in the form suitePath() makes, closed with a backslash, whereas
    // nativeStandards() has no separator at its end.
    return suitePath(nativeStandards()) + "\\";
}

void StandardsTableTest::useCatalogues(const std::vector<CatalogueFixture>& catalogues)
{
    // Repeats until no meter is left, since an earlier list in the same test may have left one
    // running.
    while (killProgressMeter()) {
    }
    index.reset();
    forge.reset();
    // Without this a second call with fewer catalogues would still find the earlier b.sq.
    QDir(QString::fromStdString(nativeStandards())).removeRecursively();
    ASSERT_TRUE(QDir(root.path()).mkpath("standards"));
    char name = 'a';
    for (const CatalogueFixture& catalogue : catalogues) {
        const std::string file = std::string(1, name++) + ".sq";
        ASSERT_TRUE(catalogue.write(fixturePath(nativeStandards(), file))) << file;
    }
    forge = std::make_unique<Forge>();
    // Connected (and checked) at once, as at start-up; damage done later
    // reaches a catalogue already kept.
    forge->connectCatalogues();
    index = std::make_unique<StandardsTableIndex>(forge.get());
}

void StandardsTableTest::alterCatalogue(const std::string& file, const std::string& statement)
{
    const std::string connection = "altered " + file;
    {
        // The inner block ends the query and the database handle before the connection is closed;
        // Qt wants no handle in use when a connection is removed.
        int dialect = -1;
        QSqlDatabase database = openDatabaseConnection(connection, dialect, fixturePath(nativeStandards(), file),
                                                       SqliteAccess::ReadWrite);
        ASSERT_TRUE(database.isOpen());
        QSqlQuery query(database);
        EXPECT_TRUE(query.exec(QString::fromStdString(statement))) << statement;
    }
    closeDatabaseConnection(connection);
}

std::vector<std::unique_ptr<StandardsTableData>> StandardsTableTest::allTables()
{
    std::vector<std::unique_ptr<StandardsTableData>> tables;
    while (std::unique_ptr<StandardsTableData> table = index->nextStandardsTableData())
        tables.push_back(std::move(table));
    return tables;
}

std::unique_ptr<StandardsTableData> StandardsTableTest::extractedTable(const std::string& description,
                                                                       int expectedResult)
{
    // Tables that do not match are discarded with the temporary vector. A wrong extraction result
    // is recorded as a failure, but the table is still returned.
    for (std::unique_ptr<StandardsTableData>& table : allTables()) {
        if (table->getDescription() == description) {
            EXPECT_EQ(table->extractData(), expectedResult) << description;
            return std::move(table);
        }
    }
    ADD_FAILURE() << "no table " << description;
    return nullptr;
}

CatalogueFixture flangeTableWith(const std::vector<std::pair<std::string, std::string>>& components)
{
    CatalogueFixture c = CatalogueFixture::standardsCatalogue();
    c.components.clear();
    // Ids and names count up from 500 in the order given, so the second pair becomes C501. Tests
    // rely on these names, on type 10 and on standard 7.
    int id = 500;
    for (const auto& [rating, size] : components) {
        c.components.push_back({id, "C" + std::to_string(id), 3, rating, size, 10, 7});
        ++id;
    }
    return c;
}
