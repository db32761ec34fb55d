/*
 * Opens real SQLite files in a temporary folder and checks what openDatabaseConnection returns and
 * how the resulting errors are classified. SetUp builds a one-row catalogue through a writable
 * connection and closes it, so a test starts from a finished file and opens it as "reader".
 * TearDown releases that name and the dialect hook, which would both outlive the fixture.
 */
#include "modeller/database/DatabaseConnection.h"
#include "modeller/database/editor/DatabaseConnectionEditor.h"
#include "modeller/database/SqlDialect.h"
#include "modeller/database/SqlErrorClass.h"
#include "modeller/database/SqlStatus.h"

#include "core/NativePath.h"
#include "TestApplication.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

int sqliteDialect() { return SqlDialectSqlite; }

class DatabaseConnectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ensureTestApplication();
    }

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        file = suitePath(folder.filePath("catalogue.sq").toStdString());
        int dialect = -1;
        {
            // The handle and its query live in this inner block so that both are gone before the
            // name is closed; Qt expects no handle to be in use when a connection is removed.
            QSqlDatabase writer = openDatabaseConnection("writer", dialect, file, SqliteAccess::ReadWrite);
            ASSERT_TRUE(writer.isOpen());
            QSqlQuery create(writer);
            ASSERT_TRUE(create.exec("CREATE TABLE Standards (standardId INTEGER PRIMARY KEY, name TEXT)"));
            ASSERT_TRUE(create.exec("INSERT INTO Standards VALUES (7, 'ANSI')"));
        }
        closeDatabaseConnection("writer");
    }

    void TearDown() override
    {
        closeDatabaseConnection("reader");
        setDatabaseDialectHook(nullptr);
    }

    QTemporaryDir folder;
    std::string file;
};

TEST_F(DatabaseConnectionTest, SqliteFileOpensReadOnly)
{
    int dialect = 5;
    QSqlDatabase reader = openDatabaseConnection("reader", dialect, file);
    ASSERT_TRUE(reader.isOpen());
    EXPECT_EQ(dialect, SqlDialectSqlite);
    EXPECT_EQ(reader.port(), -1);
    QSqlQuery select(reader);
    ASSERT_TRUE(select.prepare("SELECT name FROM Standards WHERE standardId = ?"));
    // The id is bound as text, yet it finds the integer 7, because SQLite converts the value to
    // the column's type for the comparison.
    select.addBindValue(QStringLiteral("7"));
    ASSERT_TRUE(select.exec());
    ASSERT_TRUE(select.next());
    EXPECT_EQ(select.value(0).toString(), "ANSI");
    QSqlQuery insert(reader);
    // The key 8 is unused, so the insert can fail only because the file was opened without asking
    // for write access.
    EXPECT_FALSE(insert.exec("INSERT INTO Standards VALUES (8, 'DIN')"));
    EXPECT_EQ(SqlErrorClass(insert), OtherDatabaseError);
}

// A second connection under a name in use is refused and the first one
// keeps working.
TEST_F(DatabaseConnectionTest, NameInUseIsRefusedAndKeptIntact)
{
    int dialect = -1;
    QSqlDatabase reader = openDatabaseConnection("reader", dialect, file);
    ASSERT_TRUE(reader.isOpen());
    EXPECT_FALSE(openDatabaseConnection("reader", dialect, file).isValid());
    QSqlQuery select(reader);
    EXPECT_TRUE(select.exec("SELECT name FROM Standards"));
    EXPECT_TRUE(select.next());
}

TEST_F(DatabaseConnectionTest, NoFileOpensNothing)
{
    // Without a file the connection dialog decides; here it is closed.
    const DatabaseDialogHook previous =
        setDatabaseDialogHook([](DatabaseConnectionsEditor& editor) { editor.reject(); });
    int dialect = -1;
    EXPECT_FALSE(openDatabaseConnection("reader", dialect, "").isValid());
    // A dismissed dialog must not leave the name registered, or the next attempt under it would be
    // refused.
    EXPECT_FALSE(QSqlDatabase::contains("reader"));
    EXPECT_EQ(dialect, -1);
    setDatabaseDialogHook(previous);
}

TEST_F(DatabaseConnectionTest, MissingFileIsReturnedUnopened)
{
    int dialect = -1;
    const std::string missing = suitePath(folder.filePath("missing.sq").toStdString());
    QSqlDatabase reader = openDatabaseConnection("reader", dialect, missing);
    // A missing file gives a valid connection that is not open, whereas a dismissed dialog gives
    // an invalid one, so a caller has to test isOpen.
    EXPECT_TRUE(reader.isValid());
    EXPECT_FALSE(reader.isOpen());
    EXPECT_FALSE(fileExists(missing));
}

struct FailingStatement {
    const char* sql;
    int sqliteStatus;
};

// Failures of a real SQLite file, read by their texts under the SQLite
// dialect and by their numbers under any other.
TEST_F(DatabaseConnectionTest, SqliteFailuresAreClassified)
{
    int dialect = -1;
    // Write access lets the statements below fail for their own reasons. The name is the one that
    // TearDown closes.
    QSqlDatabase writer = openDatabaseConnection("reader", dialect, file, SqliteAccess::ReadWrite);
    ASSERT_TRUE(writer.isOpen());
    // The missing table stays an unclassified error even under the SQLite dialect, unlike the
    // missing column.
    const FailingStatement cases[] = {
        {"SELECT nosuch FROM Standards", UnknownTableColumn},
        {"ALTER TABLE Standards ADD COLUMN name TEXT", ColumnAlreadyExists},
        {"CREATE TABLE Standards (x INTEGER)", TableAlreadyExists},
        {"SELECT name FROM Nothing", OtherDatabaseError},
    };
    for (const FailingStatement& c : cases) {
        QSqlQuery query(writer);
        ASSERT_FALSE(query.exec(c.sql)) << c.sql;
        // Without the hook the server's number decides. SQLite reports these failures with its
        // general number 1, which matches no entry, so the same query gets its class only once the
        // hook selects the text rules.
        setDatabaseDialectHook(nullptr);
        EXPECT_EQ(SqlErrorClass(query), OtherDatabaseError) << c.sql;
        setDatabaseDialectHook(&sqliteDialect);
        EXPECT_EQ(SqlErrorClass(query), c.sqliteStatus) << c.sql;
    }
}

}  // namespace
