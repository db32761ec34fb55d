#pragma once
// The statement tables of the SQL layer and the operations built on them:
// every statement the program sends is kept once per dialect and picked by
// the connection's dialect. Values always travel as bound parameters; the
// only text placed into a statement is an identifier of name characters.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <array>
#include <string>
#include <vector>

// One statement, one text per dialect. Three-variant tables (MySQL, SQL
// Server, Oracle) have no SQLite text; four-variant tables have all four.
struct SqlStatementTable {
    int variants = 0;
    std::array<const char*, 4> texts{};

    bool hasDialect(int dialect) const { return dialect >= 0 && dialect < variants; }
    // The text of the dialect; empty for a dialect the table has no entry for.
    std::string text(int dialect) const;
};

// The characters of identifiers (database, table and column names).
extern const std::string identifierCharacters;

// The statements of the layer itself (four variants each). The create and
// use texts end where the database name is appended.
extern const SqlStatementTable sqlCreateDatabase;
extern const SqlStatementTable sqlUseDatabase;
extern const SqlStatementTable sqlCreateAnnotationsTable;
extern const SqlStatementTable sqlCreateAnnotationScansTable;
extern const SqlStatementTable sqlCreateFontsTable;
extern const SqlStatementTable sqlInsertDefaultFont;

// The dialect a Qt SQL driver name gives: Qt 3's and Qt 6's names alike;
// -1 for any other driver.
int sqlDialectOfDriver(const std::string& driverName);

// Where traced statements go: each call gets one line, the dialect-1 text
// with the values filled in. Unset: the SQL trace file (SqlTrace.h).
using SqlTraceHook = void (*)(const std::string& line);
SqlTraceHook setSqlTraceHook(SqlTraceHook hook);
// The trace line of a statement text and its values: each '?' in order
// replaced by its value (texts quoted, quotes doubled).
std::string sqlTraceLine(const std::string& text, const std::vector<QVariant>& values);

// A real as it is stored and compared: rounded to six decimal places.
double sqlStoredReal(double value);

// Runs the table's statement for the dialect on the connection with the
// values bound in order (reals rounded first) and traces it. A dialect the
// table has no text for runs nothing: the query comes back inactive.
// `suffix` is appended to the text unchecked: callers pass only identifiers
// checked with isSqlIdentifier.
QSqlQuery runDialectStatement(const QSqlDatabase& connection, int dialect, const SqlStatementTable& table,
                              const std::vector<QVariant>& values = {}, const std::string& suffix = {});
// Runs a text built from constants and checked identifiers, traced.
QSqlQuery runSqlText(const QSqlDatabase& connection, const std::string& text,
                     const std::vector<QVariant>& values = {});

// True when the name is not empty and holds name characters only.
bool isSqlIdentifier(const std::string& name);

// Select and create a database; both refuse an empty name or one with a
// character other than the name characters (27) and send nothing for
// SQLite, whose file is the database. A database that exists already is
// selected, not an error.
int useSqlDatabase(const std::string& name, const QSqlDatabase& connection, int dialect);
int createSqlDatabase(const std::string& name, const QSqlDatabase& connection, int dialect);

// Adds to the table every listed column it lacks: one ALTER TABLE per
// column for SQLite, one for all of them on the servers. Names must be
// identifiers and types plain type words, else 27 and nothing is sent.
int addMissingColumns(const QSqlDatabase& connection, int dialect, const std::string& tableName,
                      const std::vector<std::string>& columnNames, const std::vector<std::string>& columnTypes);

// Creates and upgrades db_annotations, db_annotation_scans and db_fonts.
// A database holding only one of the first two is corrupt (36) and is left
// as it is. On a failed CREATE or INSERT the connection is removed.
int ensureAnnotationTables(QSqlDatabase& connection, int dialect);

// "Pyx_" and the model file's base name when that is all name characters;
// otherwise the name characters of it, "_" and eight hex digits of a digest
// of the whole base name, so that names differing only in other characters
// get databases of their own (at most 56 characters in that form).
std::string modelDatabaseName(const std::string& modelPath);
// "Pyx_" and only the name characters of the base name: the database name
// that models were given before their names kept a digest.
std::string strippedModelDatabaseName(const std::string& modelPath);
// A model name of at most 60 characters can name a database.
bool isModelNameLengthValid(const std::string& name);
// Where the first byte that is not a name character is (a NUL is none), or
// std::string::npos when every byte is one.
std::size_t firstInvalidNameCharacter(const std::string& name);
// The character at that place as a message shows it: itself when printable
// (a whole UTF-8 character), else its byte value as "\x00".
std::string shownNameCharacter(const std::string& name, std::size_t at);
// A whole name shown so: every byte that is not printable by its value.
std::string shownName(const std::string& name);
// Removes every character that is not a name character; true when any was.
bool stripInvalidNameCharacters(std::string& name);

// The component engine's version text.
std::string forgeVersion();
