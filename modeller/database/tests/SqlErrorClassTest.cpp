/*
 * Checks how database failures become status codes, without opening a database. classifySqlError
 * is given the number, the statement flag, the text and the dialect directly, while SqlErrorClass
 * takes them from a driver's error and from the current dialect. Numbers decide for the servers
 * and texts for SQLite. The dialect comes from a process-wide hook, which the DialectHookTest
 * fixture removes after each test.
 */
#include "modeller/database/SqlDialect.h"
#include "modeller/database/SqlErrorClass.h"
#include "modeller/database/SqlStatus.h"

#include <QSqlError>

#include <gtest/gtest.h>

#include <string>

namespace {

struct NumberCase {
    int number;
    int status;
};

// Every server number the table knows, with MySQL's and SQL Server's side by side.
TEST(SqlErrorClassTest, ServerNumbersMapToStatusCodes)
{
    const NumberCase cases[] = {
        {1054, UnknownTableColumn},
        {207, UnknownTableColumn},
        {1146, UnknownTable},
        {208, UnknownTable},
        {1044, DatabaseAccessDenied},
        {1142, DatabaseAccessDenied},
        {229, DatabaseAccessDenied},
        {916, DatabaseAccessDenied},
        {3704, DatabaseAccessDenied},
        {1049, UnknownDatabase},
        {911, UnknownDatabase},
        {1007, DatabaseAlreadyExists},
        {1801, DatabaseAlreadyExists},
        {1050, TableAlreadyExists},
        {2714, TableAlreadyExists},
        {1060, ColumnAlreadyExists},
        {2705, ColumnAlreadyExists},
        {1, OtherDatabaseError},
        {0, OtherDatabaseError},
        {2006, OtherDatabaseError},
    };
    for (const NumberCase& c : cases) {
        // SQLite is left out because its errors go by text. The text passed here would mean a
        // missing column under SQLite, so the results also prove that the other dialects ignore
        // it: number 1 stays unclassified.
        for (int dialect : {SqlDialectMySql, SqlDialectSqlServer, SqlDialectOracle, SqlDialectNone})
            EXPECT_EQ(classifySqlError(c.number, false, "no such column", dialect), c.status)
                << c.number << " dialect " << dialect;
    }
}

TEST(SqlErrorClassTest, UnnumberedErrorsAreUnknownDatabaseOnlyForStatements)
{
    // The number -1 marks an error without one. The flag then decides alone: true, for a failed
    // statement, gives an unknown database, and false gives the general error.
    for (int dialect : {SqlDialectSqlServer, SqlDialectSqlite}) {
        EXPECT_EQ(classifySqlError(-1, true, "", dialect), UnknownDatabase);
        EXPECT_EQ(classifySqlError(-1, false, "", dialect), OtherDatabaseError);
    }
}

struct TextCase {
    const char* text;
    int status;
};

// SQLite errors are told apart by their text, the tests in a fixed order.
TEST(SqlErrorClassTest, SqliteTextsDecideInOrder)
{
    // Two of the texts hold two known phrases and so fix the order: the missing column is tested
    // first, then the duplicate column, then "already exists". Matching respects case, so "No such
    // column" finds nothing.
    const TextCase cases[] = {
        {"no such column: x", UnknownTableColumn},
        {"duplicate column name: x", ColumnAlreadyExists},
        {"table t already exists", TableAlreadyExists},
        {"no such column and duplicate column", UnknownTableColumn},
        {"duplicate column already exists", ColumnAlreadyExists},
        {"No such column", OtherDatabaseError},
        {"no such table: Components", OtherDatabaseError},
        {"file is not a database", OtherDatabaseError},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(classifySqlError(1, true, c.text, SqlDialectSqlite), c.status) << c.text;
    // At this level the number 0 means success, whatever the text says.
    EXPECT_EQ(classifySqlError(0, true, "no such column", SqlDialectSqlite), StatusSuccess);
}

int sqliteDialect() { return SqlDialectSqlite; }

class DialectHookTest : public ::testing::Test {
protected:
    void TearDown() override { setDatabaseDialectHook(nullptr); }
};

TEST_F(DialectHookTest, DialectIsSqlServerUntilTheHookAnswers)
{
    EXPECT_EQ(currentDatabaseDialect(), SqlDialectSqlServer);
    // Setting a hook returns the one it replaces, so a caller can put the earlier one back.
    EXPECT_EQ(setDatabaseDialectHook(&sqliteDialect), nullptr);
    EXPECT_EQ(currentDatabaseDialect(), SqlDialectSqlite);
    EXPECT_EQ(setDatabaseDialectHook(nullptr), &sqliteDialect);
    EXPECT_EQ(currentDatabaseDialect(), SqlDialectSqlServer);
}

TEST_F(DialectHookTest, DriverErrorsAreClassifiedUnderTheCurrentDialect)
{
    // The driver supplies its number as text. As 1 it is unknown to the number table, so the class
    // changes only when the hook switches to the text rules.
    const QSqlError column("", "no such column: x", QSqlError::StatementError, "1");
    EXPECT_EQ(SqlErrorClass(column), OtherDatabaseError);
    setDatabaseDialectHook(&sqliteDialect);
    EXPECT_EQ(SqlErrorClass(column), UnknownTableColumn);
    // The error's type supplies the statement flag, so two errors that differ in nothing else get
    // different classes.
    EXPECT_EQ(SqlErrorClass(QSqlError("", "", QSqlError::StatementError, "")), UnknownDatabase);
    EXPECT_EQ(SqlErrorClass(QSqlError("", "", QSqlError::ConnectionError, "")), OtherDatabaseError);
}

// A failure that the driver numbers 0 is still a failure; only a query
// without an error classifies as success.
TEST_F(DialectHookTest, FailureNumberedZeroIsNoSuccess)
{
    setDatabaseDialectHook(&sqliteDialect);
    // Passed on alone, the number 0 would count as success under SQLite, so the error's type has
    // to be considered as well.
    EXPECT_EQ(SqlErrorClass(QSqlError("", "not an error", QSqlError::StatementError, "0")), OtherDatabaseError);
    EXPECT_EQ(SqlErrorClass(QSqlError("", "", QSqlError::NoError, "0")), StatusSuccess);
}

TEST(SqlStatusTest, DatabaseCodesHaveTheirTexts)
{
    // The codes are written as plain numbers, so renumbering a status breaks this test. The texts
    // are compared letter for letter.
    const TextCase cases[] = {
        {"Database already exists", 25},
        {"Other database error", 27},
        {"Access denied", 28},
        {"No records returned from database", 29},
        {"Unknown database", 30},
        {"Connection Cancelled", 31},
        {"Unknown database table column", 32},
        {"Unknown database table", 34},
        {"DB table already exists", 35},
        {"Exactly one of db_annotations or db_annotation_scans existed: databse corrupted", 36},
        {"Column of DB table already exists", 37},
        {"", 0},
        {"", 26},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(statusCodeText(c.status), c.text) << c.status;
}

}  // namespace
