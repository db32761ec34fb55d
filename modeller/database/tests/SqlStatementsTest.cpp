/*
 * Checks the SQL statement layer on strings alone and on a scratch SQLite file, with no server.
 * Most of the plain tests compare texts and names directly. The fixture tests open a fresh file,
 * put a collecting hook on the trace, and judge a call by its status, the statements traced and
 * what is left in the file. Server texts are sent to SQLite as well, where they fail but are still
 * traced. The trace list and the hooks are global, so set-up empties the one and tear-down takes
 * off the others.
 */
#include "modeller/database/DatabaseConnection.h"
#include "modeller/database/SqlDialect.h"
#include "modeller/database/SqlErrorClass.h"
#include "modeller/database/SqlStatements.h"
#include "modeller/database/SqlStatus.h"

#include "core/NativePath.h"
#include "TestApplication.h"

#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

#include <string>
#include <vector>

namespace {

// Global because the hook is a free function with no way to reach the fixture.
std::vector<std::string> traced;
void collectTrace(const std::string& line) { traced.push_back(line); }
int sqliteDialect() { return SqlDialectSqlite; }

class SqlStatementsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt's SQL drivers need an application object, so it has to exist before the first
        // connection is opened.
        ensureTestApplication();
    }

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        file = suitePath(folder.filePath("annotations.db").toStdString());
        // Not read back: the tests name a dialect in each call, so that one SQLite connection can
        // be handed server statements too.
        int dialect = -1;
        connection = openDatabaseConnection("statements", dialect, file, SqliteAccess::ReadWrite);
        ASSERT_TRUE(connection.isOpen());
        // The hook goes on after the connection is open, so whatever opening the file sends does
        // not count as a statement of the test.
        traced.clear();
        setSqlTraceHook(&collectTrace);
        setDatabaseDialectHook(&sqliteDialect);
    }

    void TearDown() override
    {
        setSqlTraceHook(nullptr);
        setDatabaseDialectHook(nullptr);
        // Qt wants no handle left on a connection when its name is removed, so the member lets go
        // before the name is closed.
        connection = QSqlDatabase();
        closeDatabaseConnection("statements");
    }

    // Gives the first column of the first row, or -1 when the statement fails or has no row. A
    // COUNT is never negative, so -1 cannot pass for an answer. The query runs outside the
    // statement layer and leaves no trace line.
    int count(const std::string& sql)
    {
        QSqlQuery query(connection);
        if (!query.exec(QString::fromStdString(sql)) || !query.next())
            return -1;
        return query.value(0).toInt();
    }

    // Declared before the connection, so it is destroyed after it: the folder deletes the database
    // file along with itself.
    QTemporaryDir folder;
    std::string file;
    QSqlDatabase connection;
};

TEST(SqlStatementTables, DialectTextsAndTheirKeys)
{
    // Searching backwards from position 0 tests the start only: 0 when the text begins with these
    // words, npos otherwise. The MySQL key column is id here, where the other three dialects have
    // idd.
    EXPECT_EQ(sqlCreateAnnotationsTable.text(SqlDialectMySql).rfind("CREATE TABLE db_annotations (id INT UNSIGNED "
                                                                    "NOT NULL AUTO_INCREMENT, createdDate",
                                                                    0),
              0u);
    EXPECT_NE(sqlCreateAnnotationsTable.text(SqlDialectMySql).find(", primary key(id))"), std::string::npos);
    EXPECT_NE(sqlCreateAnnotationsTable.text(SqlDialectSqlServer).find("idd INT IDENTITY(1,1) primary key CLUSTERED"),
              std::string::npos);
    // The closing parenthesis shows that no key clause follows the last column; SQL Server
    // declares its key in the column itself.
    EXPECT_NE(sqlCreateAnnotationsTable.text(SqlDialectSqlServer).find("point2z REAL)"), std::string::npos);
    EXPECT_NE(sqlCreateAnnotationsTable.text(SqlDialectSqlServer).find("modifiedBy varchar(255), "),
              std::string::npos);
    EXPECT_NE(sqlCreateAnnotationsTable.text(SqlDialectOracle).find(", primary key(idd))"), std::string::npos);
    EXPECT_EQ(sqlCreateAnnotationScansTable.text(SqlDialectSqlite),
              "CREATE TABLE db_annotation_scans (idd INTEGER PRIMARY KEY AUTOINCREMENT, annotationId INT UNSIGNED NOT "
              "NULL, scanName varchar(255) NOT NULL, verified boolean)");
    EXPECT_EQ(sqlCreateAnnotationScansTable.text(SqlDialectSqlServer),
              "CREATE TABLE db_annotation_scans (idd INT IDENTITY(1,1) primary key CLUSTERED, annotationId INT NOT "
              "NULL, scanName varchar(255) NOT NULL, verified bit)");
    EXPECT_EQ(sqlCreateFontsTable.text(SqlDialectMySql),
              "CREATE TABLE db_fonts (idd INT UNSIGNED NOT NULL AUTO_INCREMENT, name varchar(255) NOT NULL, size INT "
              "NOT NULL, weight INT NOT NULL, italic INT NOT NULL, primary key(idd))");
    // No table has a text for a connection of no known dialect.
    for (const SqlStatementTable* table : {&sqlCreateDatabase, &sqlUseDatabase, &sqlCreateAnnotationsTable,
                                           &sqlCreateAnnotationScansTable, &sqlCreateFontsTable, &sqlInsertDefaultFont}) {
        EXPECT_FALSE(table->hasDialect(SqlDialectNone));
        // The driver names give the numbers 0 to 3, so 4 is the first one past the dialects.
        EXPECT_FALSE(table->hasDialect(4));
        // True even for the create and use tables, although those calls send nothing on SQLite:
        // having the dialect does not mean that a statement is run.
        EXPECT_TRUE(table->hasDialect(SqlDialectSqlite));
        EXPECT_EQ(table->text(SqlDialectNone), "");
    }
}

TEST(SqlStatementTables, DriverNamesOfBothGenerationsGiveOneDialect)
{
    // The expected values are plain numbers, so renumbering the dialect constants would show here.
    // Matching minds the case: qmysql gives -1, just like the unlisted QPSQL.
    const std::pair<const char*, int> cases[] = {
        {"QMYSQL3", 0},
        {"QMYSQL", 0},
        {"QODBC3", 1},
        {"QODBC", 1},
        {"QOCI8", 2},
        {"QOCI", 2},
        {"QSQLITE3", 3},
        {"QSQLITE", 3},
        {"QPSQL", -1},
        {"", -1},
        {"qmysql", -1},
    };
    for (const auto& [driver, dialect] : cases)
        EXPECT_EQ(sqlDialectOfDriver(driver), dialect) << driver;
}

TEST(SqlStatementTables, ModelNamesAndDatabaseNames)
{
    // The folder, with either kind of slash, and the extension are cut off and Pyx_ goes in front.
    // Plant_A1 loses no character, so no digest follows.
    EXPECT_EQ(modelDatabaseName("C:\\plants\\Plant_A1.sat"), "Pyx_Plant_A1");
    EXPECT_EQ(modelDatabaseName("/home/me/plants/Plant_A1.sat"), "Pyx_Plant_A1");
    // Names that lose characters keep a digest of the whole base name.
    EXPECT_EQ(modelDatabaseName("C:\\plants\\Plant A-1.sat"), "Pyx_PlantA1_59d92e76");
    // The folder has no part in the digest: the same base name elsewhere gives the same database.
    EXPECT_EQ(modelDatabaseName("/home/me/plants/Plant A-1.sat"), "Pyx_PlantA1_59d92e76");
    // Only the last extension is cut, so the base name is "-- .x"; the hyphens, the space and the
    // dot are dropped and x is left.
    EXPECT_EQ(modelDatabaseName("D:\\m\\-- .x.sat"), "Pyx_x_235f5d69");
    // All three characters are dropped, so the underscore of the prefix meets the one before the
    // digest.
    EXPECT_EQ(modelDatabaseName("D:\\m\\- ;.sat"), "Pyx__586eb1be");
    // The name is cut, not the digest: 4 characters of prefix and 9 of underscore and digest leave
    // 43 of the 71 usable ones, 56 in all.
    const std::string longName = modelDatabaseName("D:\\m\\" + std::string(70, 'a') + " b.sat");
    EXPECT_EQ(longName.size(), 56u);
    EXPECT_TRUE(isSqlIdentifier(longName));
    // Names that differ only in dropped characters name different databases.
    const std::vector<std::vector<std::string>> apart = {{"plant 1.sat", "plant1.sat", "plant_1.sat"},
                                                         {"o'brien.sat", "obrien.sat", "o brien.sat"}};
    for (const std::vector<std::string>& group : apart) {
        // A set keeps one of each, so it comes out smaller than the group as soon as two files
        // share a database. plant_1 would meet "plant 1" if a space were turned into an
        // underscore.
        std::set<std::string> databases;
        for (const std::string& file : group) {
            EXPECT_TRUE(isSqlIdentifier(modelDatabaseName(file))) << file;
            databases.insert(modelDatabaseName(file));
        }
        EXPECT_EQ(databases.size(), group.size()) << group[0];
    }
    // Sixty characters and the four of Pyx_ make 64, the longest database name MySQL takes.
    EXPECT_TRUE(isModelNameLengthValid(std::string(60, 'a')));
    EXPECT_FALSE(isModelNameLengthValid(std::string(61, 'a')));
    // The result is an index from 0: the hyphen follows the four letters of pump.
    EXPECT_EQ(firstInvalidNameCharacter("pump-room"), 4u);
    EXPECT_EQ(firstInvalidNameCharacter("Unit3east_2"), std::string::npos);
    // A NUL is a character like any other that names may not hold.
    EXPECT_EQ(firstInvalidNameCharacter(std::string("x\0y", 3)), 1u);
    // A printable character is shown as itself, NUL and tab as hex escapes. The bytes C3 A9 form
    // one UTF-8 character and come back together, while E9 alone is not valid UTF-8 and is
    // escaped.
    const std::pair<std::string, std::string> shown[] = {
        {"a-b", "-"}, {std::string("x\0y", 3), "\\x00"}, {"caf\xC3\xA9", "\xC3\xA9"}, {"caf\xE9", "\\xE9"}, {"a\tb", "\\x09"}};
    for (const auto& [name, character] : shown)
        EXPECT_EQ(shownNameCharacter(name, firstInvalidNameCharacter(name)), character) << name;
    // The length 8 counts the NUL; without it the string would end after x.
    EXPECT_EQ(shownName(std::string("x\0; DROP", 8)), "x\\x00; DROP");
    std::string name = "pump-room;drop";
    // The result says whether something was removed, so a second call on the stripped name gives
    // false.
    EXPECT_TRUE(stripInvalidNameCharacters(name));
    EXPECT_EQ(name, "pumproomdrop");
    EXPECT_FALSE(stripInvalidNameCharacters(name));
    EXPECT_EQ(forgeVersion(), "01.00.00.07");
    EXPECT_EQ(identifierCharacters.size(), 63u);
}

TEST(SqlStatementTables, TraceLinesFillTheValuesIn)
{
    // Values replace the question marks in order: text is quoted with inner quotes doubled, a real
    // gets six decimals and an invalid QVariant becomes NULL.
    EXPECT_EQ(sqlTraceLine("INSERT INTO t (a, b, c, d) VALUES (?, ?, ?, ?)",
                           {QString("it's"), 10, 1.23456789, QVariant()}),
              "INSERT INTO t (a, b, c, d) VALUES ('it''s', 10, 1.234568, NULL)");
    // Rounds to six decimals: the digits after 0.123456 lie just above one half, so the last one
    // goes up to 7.
    EXPECT_DOUBLE_EQ(sqlStoredReal(0.1234565001), 0.123457);
    // A number this large has no decimals to round and has to come back unchanged.
    EXPECT_DOUBLE_EQ(sqlStoredReal(1e300), 1e300);
}

TEST_F(SqlStatementsTest, SqliteSendsNoCreateOrUse)
{
    // With SQLite the file is the database, so there is nothing to create or select and success is
    // the right answer.
    EXPECT_EQ(createSqlDatabase("Pyx_Unit3east", connection, SqlDialectSqlite), StatusSuccess);
    EXPECT_EQ(useSqlDatabase("Pyx_Unit3east", connection, SqlDialectSqlite), StatusSuccess);
    EXPECT_TRUE(traced.empty());
}

// A name that is not an identifier never reaches a statement, whatever the dialect.
TEST_F(SqlStatementsTest, DatabaseNamesOutsideTheNameCharactersAreRefused)
{
    // A NUL ends no name: what follows it is refused too.
    const std::string nul("x\0; DROP TABLE db_models", 24);
    // The length 24 takes in the text behind the NUL. A check that stopped at the NUL would see
    // only x, a valid name.
    EXPECT_FALSE(isSqlIdentifier(nul));
    EXPECT_FALSE(isSqlIdentifier(std::string("Pyx_a\0", 6)));
    for (const std::string& name : {std::string(), std::string("Pyx_a; DROP DATABASE b"), std::string("pump-room"),
                                    std::string("a b"), std::string("x'y"), nul, std::string("caf\xC3\xA9")}) {
        // SQLite reports success for a good name without sending anything, so an error here shows
        // that the name is checked before the dialect is looked at.
        for (int dialect : {SqlDialectNone, SqlDialectMySql, SqlDialectSqlServer, SqlDialectOracle, SqlDialectSqlite}) {
            EXPECT_EQ(createSqlDatabase(name, connection, dialect), OtherDatabaseError) << name << dialect;
            EXPECT_EQ(useSqlDatabase(name, connection, dialect), OtherDatabaseError) << name << dialect;
        }
    }
    EXPECT_EQ(createSqlDatabase("Pyx_ok", connection, SqlDialectNone), OtherDatabaseError);
    EXPECT_EQ(createSqlDatabase("Pyx_ok", connection, 7), OtherDatabaseError);
    EXPECT_TRUE(traced.empty());
}

TEST_F(SqlStatementsTest, ServerStatementsCarryTheNameAfterTheirText)
{
    // SQLite does not know these statements; the texts sent are what counts.
    EXPECT_EQ(createSqlDatabase("Pyx_Unit3east", connection, SqlDialectMySql), OtherDatabaseError);
    // Both texts reach the trace although both statements fail, so tracing does not wait for
    // success.
    EXPECT_EQ(useSqlDatabase("Pyx_Unit3east", connection, SqlDialectSqlServer), OtherDatabaseError);
    // A MySQL database is made to hold every character.
    EXPECT_EQ(traced, (std::vector<std::string>{"CREATE DATABASE Pyx_Unit3east CHARACTER SET utf8mb4",
                                                "USE Pyx_Unit3east"}));
}

TEST_F(SqlStatementsTest, UnknownDialectRunsNothing)
{
    // A caller can see the refusal either way: the query is not active, and its error class is not
    // success.
    const QSqlQuery query = runDialectStatement(connection, SqlDialectNone, sqlCreateFontsTable);
    EXPECT_FALSE(query.isActive());
    EXPECT_EQ(SqlErrorClass(query), OtherDatabaseError);
    EXPECT_TRUE(traced.empty());
    EXPECT_EQ(ensureAnnotationTables(connection, SqlDialectNone), OtherDatabaseError);
    EXPECT_TRUE(connection.tables().isEmpty());
}

TEST_F(SqlStatementsTest, AnnotationTablesAreMadeOnceWithOneFont)
{
    ASSERT_EQ(ensureAnnotationTables(connection, SqlDialectSqlite), StatusSuccess);
    EXPECT_EQ(connection.tables().size(), 4);  // and SQLite's sequence table
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_fonts"), 1);
    QSqlQuery font(connection);
    ASSERT_TRUE(font.exec("SELECT name, size, weight, italic FROM db_fonts") && font.next());
    EXPECT_EQ(font.value(0).toString(), "Sans Serif");
    EXPECT_EQ(font.value(1).toInt(), 10);
    EXPECT_EQ(font.value(2).toInt(), 50);
    EXPECT_EQ(font.value(3).toInt(), 0);
    const QSqlRecord annotations = connection.record("db_annotations");
    EXPECT_EQ(annotations.count(), 20 + 8);
    EXPECT_EQ(annotations.fieldName(0), "idd");
    EXPECT_EQ(annotations.fieldName(27), "scan2TextColour");
    // The create text has four columns, 0 to 3, so a column at index 7 was added by a later step
    // of the same call.
    EXPECT_EQ(connection.record("db_annotation_scans").fieldName(7), "textFontColour");
    // Separates the two runs: with the tables complete, the second may send no create, no alter
    // and no second font.
    traced.clear();
    EXPECT_EQ(ensureAnnotationTables(connection, SqlDialectSqlite), StatusSuccess);
    EXPECT_TRUE(traced.empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_fonts"), 1);

    connection.close();
    QProcess sqlite;
    sqlite.start("sqlite3", {QString::fromStdString(nativePath(file)), "PRAGMA integrity_check;"});
    // Needs the sqlite3 program on the path. If it cannot start, the wait gives false and the test
    // fails instead of being skipped.
    ASSERT_TRUE(sqlite.waitForFinished());
    EXPECT_EQ(sqlite.readAllStandardOutput().trimmed(), "ok");
}

TEST_F(SqlStatementsTest, OneOfTheTwoTablesIsACorruptDatabase)
{
    for (const SqlStatementTable* alone : {&sqlCreateAnnotationsTable, &sqlCreateAnnotationScansTable}) {
        QSqlQuery drop(connection);
        // Both tables go first, or the second pass would still find the one made by the first.
        drop.exec("DROP TABLE IF EXISTS db_annotations");
        drop.exec("DROP TABLE IF EXISTS db_annotation_scans");
        ASSERT_TRUE(runDialectStatement(connection, SqlDialectSqlite, *alone).isActive());
        const QStringList before = connection.tables();
        traced.clear();
        EXPECT_EQ(ensureAnnotationTables(connection, SqlDialectSqlite), AnnotationTablesCorrupted);
        EXPECT_TRUE(traced.empty());
        // Neither repaired nor removed: the missing table is not made and the lone one stays.
        EXPECT_EQ(connection.tables(), before);
    }
}

TEST_F(SqlStatementsTest, MissingColumnsAreAddedInEachDialectsForm)
{
    QSqlQuery create(connection);
    // Two of the four columns asked for below exist already, so only textx and texty may turn up
    // in the statements. Run directly on the query, this text is not traced.
    ASSERT_TRUE(create.exec("CREATE TABLE db_annotation_scans (idd INTEGER PRIMARY KEY, annotationId INT, "
                            "scanName varchar(255), verified boolean, textFontId INT, textFontColour INT)"));
    const std::vector<std::string> names{"textx", "texty", "textFontId", "textFontColour"};
    // Types belong to names by position, one for each.
    const std::vector<std::string> types(4, "INT");
    // The server forms fail on SQLite but are sent as they stand.
    EXPECT_NE(addMissingColumns(connection, SqlDialectMySql, "db_annotation_scans", names, types), StatusSuccess);
    EXPECT_NE(addMissingColumns(connection, SqlDialectSqlServer, "db_annotation_scans", names, types), StatusSuccess);
    EXPECT_EQ(addMissingColumns(connection, SqlDialectSqlite, "db_annotation_scans", names, types), StatusSuccess);
    // MySQL and SQL Server take the columns in one statement, with and without parentheses. SQLite
    // adds one column per ALTER TABLE, hence two lines. The failed server forms changed nothing,
    // so the SQLite call still found both columns missing.
    EXPECT_EQ(traced, (std::vector<std::string>{
                          "ALTER TABLE db_annotation_scans ADD (textx INT,texty INT)",
                          "ALTER TABLE db_annotation_scans ADD textx INT,texty INT",
                          "alter table db_annotation_scans add column textx INT",
                          "alter table db_annotation_scans add column texty INT",
                      }));
    traced.clear();
    EXPECT_EQ(addMissingColumns(connection, SqlDialectSqlite, "db_annotation_scans", names, types), StatusSuccess);
    EXPECT_TRUE(traced.empty());
    // Identifiers and types are checked before anything is sent.
    EXPECT_EQ(addMissingColumns(connection, SqlDialectSqlite, "db_annotation_scans", {"a b"}, {"INT"}),
              OtherDatabaseError);
    // A type cannot be bound and goes into the text, where this one would add a second column c.
    EXPECT_EQ(addMissingColumns(connection, SqlDialectSqlite, "db_annotation_scans", {"ab"}, {"INT, c INT"}),
              OtherDatabaseError);
    EXPECT_EQ(addMissingColumns(connection, SqlDialectSqlite, "t;x", {"ab"}, {"INT"}), OtherDatabaseError);
    const std::string nul("x\0; DROP TABLE db_models", 24);
    EXPECT_EQ(addMissingColumns(connection, SqlDialectSqlite, nul, {"ab"}, {"INT"}), OtherDatabaseError);
    EXPECT_EQ(addMissingColumns(connection, SqlDialectSqlite, "db_annotation_scans", {nul}, {"INT"}),
              OtherDatabaseError);
    EXPECT_TRUE(traced.empty());
}

TEST_F(SqlStatementsTest, ValuesAreBoundNeverFormattedIn)
{
    ASSERT_EQ(ensureAnnotationTables(connection, SqlDialectSqlite), StatusSuccess);
    const QString name = "x'); DROP TABLE db_fonts; --";
    // Pasted into the text, the quote and the parenthesis would end the VALUES list and the rest
    // would run as a statement.
    EXPECT_TRUE(runDialectStatement(connection, SqlDialectSqlite, sqlInsertDefaultFont, {name, 1, 2, 3}).isActive());
    QSqlQuery back(connection);
    // The default font was inserted first, so the highest idd is the row just added.
    ASSERT_TRUE(back.exec("SELECT name FROM db_fonts ORDER BY idd DESC") && back.next());
    EXPECT_EQ(back.value(0).toString(), name);
}

}
