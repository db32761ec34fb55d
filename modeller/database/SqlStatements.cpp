#include "SqlStatements.h"

#include "SqlDialect.h"
#include "SqlErrorClass.h"
#include "SqlStatus.h"
#include "SqlTrace.h"

#include "core/PathFunctions.h"
#include "modeller/shell/ProgramConstants.h"

#include <QCryptographicHash>
#include <QSqlRecord>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

std::string SqlStatementTable::text(int dialect) const
{
    if (!hasDialect(dialect) || texts[dialect] == nullptr)
        return {};
    return texts[dialect];
}

const std::string identifierCharacters = "abcedfghijklmnopqrstuvwxyzABCEDFGHIJKLMNOPQRSTUVWXYZ0123456789_";

// The annotation tables' columns. The key and the floating type differ
// between the servers; everything else is written once.
#define ANNOTATION_COLUMNS(modifiedBy, real)                                                  \
    "createdDate DATETIME NOT NULL, modifiedTime DATETIME, createdBy varchar(255) NOT NULL, " \
    "modifiedBy varchar(255)" modifiedBy ", annotationType INT NOT NULL, "                    \
    "label varchar(255) NOT NULL, category varchar(255) NOT NULL, "                           \
    "scan1 varchar(255) NOT NULL, scan1x INT, scan1y INT, "                                   \
    "point1x " real ", point1y " real ", point1z " real ", "                                  \
    "scan2 varchar(255) NOT NULL, scan2x INT, scan2y INT, "                                   \
    "point2x " real ", point2y " real ", point2z " real

#define SCAN_COLUMNS(annotationId, verified) \
    "annotationId " annotationId ", scanName varchar(255) NOT NULL, verified " verified

#define FONT_COLUMNS "name varchar(255) NOT NULL, size INT NOT NULL, weight INT NOT NULL, italic INT NOT NULL"

#define MYSQL_KEY(name) name " INT UNSIGNED NOT NULL AUTO_INCREMENT, "
#define SQLSERVER_KEY "idd INT IDENTITY(1,1) primary key CLUSTERED, "
#define SQLITE_KEY "idd INTEGER PRIMARY KEY AUTOINCREMENT, "

const SqlStatementTable sqlCreateDatabase{4, {"CREATE DATABASE ", "CREATE DATABASE ", "CREATE DATABASE ", "CREATE DATABASE "}};
const SqlStatementTable sqlUseDatabase{4, {"USE ", "USE ", "USE ", "USE "}};

const SqlStatementTable sqlCreateAnnotationsTable{
    4,
    {"CREATE TABLE db_annotations (" MYSQL_KEY("id") ANNOTATION_COLUMNS(" NOT NULL", "DOUBLE") ", primary key(id))",
     "CREATE TABLE db_annotations (" SQLSERVER_KEY ANNOTATION_COLUMNS("", "REAL") ")",
     "CREATE TABLE db_annotations (" MYSQL_KEY("idd") ANNOTATION_COLUMNS(" NOT NULL", "DOUBLE") ", primary key(idd))",
     "CREATE TABLE db_annotations (" SQLITE_KEY ANNOTATION_COLUMNS(" NOT NULL", "DOUBLE") ")"}};

const SqlStatementTable sqlCreateAnnotationScansTable{
    4,
    {"CREATE TABLE db_annotation_scans (" MYSQL_KEY("id") SCAN_COLUMNS("INT UNSIGNED NOT NULL", "boolean") ", primary key(id))",
     "CREATE TABLE db_annotation_scans (" SQLSERVER_KEY SCAN_COLUMNS("INT NOT NULL", "bit") ")",
     "CREATE TABLE db_annotation_scans (" MYSQL_KEY("idd") SCAN_COLUMNS("INT UNSIGNED NOT NULL", "boolean") ", primary key(idd))",
     "CREATE TABLE db_annotation_scans (" SQLITE_KEY SCAN_COLUMNS("INT UNSIGNED NOT NULL", "boolean") ")"}};

const SqlStatementTable sqlCreateFontsTable{
    4,
    {"CREATE TABLE db_fonts (" MYSQL_KEY("idd") FONT_COLUMNS ", primary key(idd))",
     "CREATE TABLE db_fonts (" SQLSERVER_KEY FONT_COLUMNS ")",
     "CREATE TABLE db_fonts (" MYSQL_KEY("idd") FONT_COLUMNS ", primary key(idd))",
     "CREATE TABLE db_fonts (" SQLITE_KEY FONT_COLUMNS ")"}};

#define INSERT_DEFAULT_FONT "INSERT INTO db_fonts (name, size, weight, italic) VALUES (?, ?, ?, ?)"
const SqlStatementTable sqlInsertDefaultFont{
    4, {INSERT_DEFAULT_FONT, INSERT_DEFAULT_FONT, INSERT_DEFAULT_FONT, INSERT_DEFAULT_FONT}};

int sqlDialectOfDriver(const std::string& driverName)
{
    if (driverName == "QMYSQL3" || driverName == "QMYSQL")
        return SqlDialectMySql;
    if (driverName == "QODBC3" || driverName == "QODBC")
        return SqlDialectSqlServer;
    if (driverName == "QOCI8" || driverName == "QOCI")
        return SqlDialectOracle;
    if (driverName == "QSQLITE3" || driverName == "QSQLITE")
        return SqlDialectSqlite;
    return SqlDialectNone;
}

namespace {
SqlTraceHook traceHook = nullptr;

void trace(const std::string& text, const std::vector<QVariant>& values)
{
    if (traceHook != nullptr)
        traceHook(sqlTraceLine(text, values));
    else
        sqlTrace(sqlTraceLine(text, values));
}

bool isNameCharacter(char c)
{
    return identifierCharacters.find(c) != std::string::npos && c != '\0';
}

// Type words of the column upgrades: name characters, blanks and a
// parenthesised size, never a comma or a quote that would end the column.
bool isColumnType(const std::string& type)
{
    if (type.empty())
        return false;
    for (char c : type) {
        if (!isNameCharacter(c) && c != ' ' && c != '(' && c != ')')
            return false;
    }
    return true;
}

QVariant boundValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QVariant(sqlStoredReal(value.toDouble()));
    return value;
}

void removeConnection(QSqlDatabase& connection)
{
    const QString name = connection.connectionName();
    connection.close();
    connection = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}
}

SqlTraceHook setSqlTraceHook(SqlTraceHook hook)
{
    const SqlTraceHook previous = traceHook;
    traceHook = hook;
    return previous;
}

double sqlStoredReal(double value)
{
    if (!std::isfinite(value))
        return value;
    const double rounded = std::round(value * 1e6) / 1e6;
    // Beyond the range where six decimals mean anything the value stays.
    return std::isfinite(rounded) ? rounded : value;
}

std::string sqlTraceLine(const std::string& text, const std::vector<QVariant>& values)
{
    std::string line;
    line.reserve(text.size() + 16 * values.size());
    size_t next = 0;
    for (char c : text) {
        if (c != '?' || next >= values.size()) {
            line += c;
            continue;
        }
        const QVariant value = boundValue(values[next++]);
        if (value.isNull()) {
            line += "NULL";
        } else if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
            line += '\'';
            for (char t : value.toString().toStdString()) {
                line += t;
                if (t == '\'')
                    line += '\'';
            }
            line += '\'';
        } else if (value.typeId() == QMetaType::Double) {
            std::ostringstream out;
            out.precision(15);
            out << value.toDouble();
            line += out.str();
        } else {
            line += value.toString().toStdString();
        }
    }
    return line;
}

QSqlQuery runDialectStatement(const QSqlDatabase& connection, int dialect, const SqlStatementTable& table,
                              const std::vector<QVariant>& values, const std::string& suffix)
{
    QSqlQuery query(connection);
    if (!table.hasDialect(dialect) || !connection.isValid())
        return query;
    const std::string text = table.text(dialect) + suffix;
    if (query.prepare(QString::fromStdString(text))) {
        for (const QVariant& value : values)
            query.addBindValue(boundValue(value));
        query.exec();
    }
    trace((table.hasDialect(SqlDialectSqlServer) ? table.text(SqlDialectSqlServer) : table.text(dialect)) + suffix,
          values);
    return query;
}

QSqlQuery runSqlText(const QSqlDatabase& connection, const std::string& text, const std::vector<QVariant>& values)
{
    QSqlQuery query(connection);
    if (!connection.isValid())
        return query;
    if (query.prepare(QString::fromStdString(text))) {
        for (const QVariant& value : values)
            query.addBindValue(boundValue(value));
        query.exec();
    }
    trace(text, values);
    return query;
}

bool isSqlIdentifier(const std::string& name)
{
    return !name.empty() && firstInvalidNameCharacter(name) == std::string::npos;
}

int useSqlDatabase(const std::string& name, const QSqlDatabase& connection, int dialect)
{
    if (!isSqlIdentifier(name) || !sqlUseDatabase.hasDialect(dialect))
        return OtherDatabaseError;
    if (dialect == SqlDialectSqlite)
        return StatusSuccess;
    const QSqlQuery query = runDialectStatement(connection, dialect, sqlUseDatabase, {}, name);
    return query.isActive() ? StatusSuccess : SqlErrorClass(query);
}

int createSqlDatabase(const std::string& name, const QSqlDatabase& connection, int dialect)
{
    if (!isSqlIdentifier(name) || !sqlCreateDatabase.hasDialect(dialect))
        return OtherDatabaseError;
    if (dialect == SqlDialectSqlite)
        return StatusSuccess;
    // A MySQL server's default character set is often Latin-1, which holds
    // neither names beyond it nor the characters that keep other bytes
    // (core/ByteText.h): the database is made to hold every character.
    const std::string characterSet = dialect == SqlDialectMySql ? " CHARACTER SET utf8mb4" : "";
    const QSqlQuery query = runDialectStatement(connection, dialect, sqlCreateDatabase, {}, name + characterSet);
    if (!query.isActive()) {
        const int status = SqlErrorClass(query);
        if (status != DatabaseAlreadyExists)
            return status;
    }
    return useSqlDatabase(name, connection, dialect);
}

int addMissingColumns(const QSqlDatabase& connection, int dialect, const std::string& tableName,
                      const std::vector<std::string>& columnNames, const std::vector<std::string>& columnTypes)
{
    if (!isSqlIdentifier(tableName) || columnNames.size() != columnTypes.size() || dialect < SqlDialectMySql || dialect > SqlDialectSqlite)
        return OtherDatabaseError;
    for (size_t i = 0; i < columnNames.size(); ++i) {
        if (!isSqlIdentifier(columnNames[i]) || !isColumnType(columnTypes[i]))
            return OtherDatabaseError;
    }
    const QSqlRecord record = connection.record(QString::fromStdString(tableName));
    std::vector<std::string> pairs;
    for (size_t i = 0; i < columnNames.size(); ++i) {
        if (!record.contains(QString::fromStdString(columnNames[i])))
            pairs.push_back(columnNames[i] + " " + columnTypes[i]);
    }
    if (pairs.empty())
        return StatusSuccess;
    if (dialect == SqlDialectSqlite) {
        for (const std::string& pair : pairs) {
            const QSqlQuery query = runSqlText(connection, "alter table " + tableName + " add column " + pair);
            if (!query.isActive())
                return SqlErrorClass(query);
        }
        return StatusSuccess;
    }
    std::string text = "ALTER TABLE " + tableName + (dialect == SqlDialectMySql ? " ADD (" : " ADD ");
    for (size_t i = 0; i < pairs.size(); ++i)
        text += (i ? "," : "") + pairs[i];
    if (dialect == SqlDialectMySql)
        text += ")";
    const QSqlQuery query = runSqlText(connection, text);
    return query.isActive() ? StatusSuccess : SqlErrorClass(query);
}

int ensureAnnotationTables(QSqlDatabase& connection, int dialect)
{
    if (!sqlCreateAnnotationsTable.hasDialect(dialect) || !connection.isValid())
        return OtherDatabaseError;
    const QStringList tables = connection.tables();
    const bool hadAnnotations = tables.contains("db_annotations");
    const bool hadScans = tables.contains("db_annotation_scans");
    // One table without the other is a damaged database: adding the missing
    // one would hide the damage.
    if (hadAnnotations != hadScans)
        return AnnotationTablesCorrupted;

    int existing = 0;
    for (const SqlStatementTable* table : {&sqlCreateAnnotationsTable, &sqlCreateAnnotationScansTable}) {
        if (hadAnnotations)
            break;
        const QSqlQuery query = runDialectStatement(connection, dialect, *table);
        if (query.isActive())
            continue;
        const int status = SqlErrorClass(query);
        if (status != TableAlreadyExists) {
            removeConnection(connection);
            return status;
        }
        ++existing;
    }
    if (existing == 1)
        return AnnotationTablesCorrupted;

    if (const int status = addMissingColumns(connection, dialect, "db_annotations",
                                             {"scan1TextX", "scan1TextY", "scan1TextFontId", "scan1TextColour",
                                              "scan2TextX", "scan2TextY", "scan2TextFontId", "scan2TextColour"},
                                             std::vector<std::string>(8, "INT")))
        return status;
    if (const int status = addMissingColumns(connection, dialect, "db_annotation_scans",
                                             {"textx", "texty", "textFontId", "textFontColour"},
                                             std::vector<std::string>(4, "INT")))
        return status;

    if (!tables.contains("db_fonts")) {
        const QSqlQuery create = runDialectStatement(connection, dialect, sqlCreateFontsTable);
        if (!create.isActive()) {
            const int status = SqlErrorClass(create);
            if (status != TableAlreadyExists) {
                removeConnection(connection);
                return status;
            }
        } else {
            const QSqlQuery insert = runDialectStatement(connection, dialect, sqlInsertDefaultFont,
                                                         {QString("Sans Serif"), 10, 50, 0});
            if (!insert.isActive()) {
                const int status = SqlErrorClass(insert);
                if (status != TableAlreadyExists) {
                    removeConnection(connection);
                    return status;
                }
            }
        }
    }
    return StatusSuccess;
}

std::string modelDatabaseName(const std::string& modelPath)
{
    const std::string base = pathBaseName(toBackslashes(modelPath));
    std::string name = base;
    if (!stripInvalidNameCharacters(name))
        return "Pyx_" + name;
    // Dropping characters would give "plant 1" the database of "plant1" and
    // "o'brien" that of "obrien": the name keeps a digest of every byte of
    // the original, and stays within a server's identifier length.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray(base.data(), qsizetype(base.size())), QCryptographicHash::Sha1);
    return "Pyx_" + name.substr(0, 43) + "_" + digest.toHex().left(8).toStdString();
}

std::string strippedModelDatabaseName(const std::string& modelPath)
{
    std::string name = pathBaseName(toBackslashes(modelPath));
    stripInvalidNameCharacters(name);
    return "Pyx_" + name;
}

bool isModelNameLengthValid(const std::string& name)
{
    return name.size() <= 60;
}

std::size_t firstInvalidNameCharacter(const std::string& name)
{
    const auto bad = std::find_if_not(name.begin(), name.end(), isNameCharacter);
    return bad == name.end() ? std::string::npos : static_cast<std::size_t>(bad - name.begin());
}

std::string shownNameCharacter(const std::string& name, std::size_t at)
{
    if (at >= name.size())
        return {};
    const auto byte = static_cast<unsigned char>(name[at]);
    if (byte >= 0x20 && byte < 0x7f)
        return std::string(1, name[at]);
    // A whole UTF-8 character as itself; a lone or control byte by its value.
    const std::size_t length = byte >= 0xF0 && byte < 0xF5 ? 4 : byte >= 0xE0 && byte < 0xF0 ? 3
                                                             : byte >= 0xC2 && byte < 0xE0   ? 2
                                                                                             : 1;
    if (length > 1 && at + length <= name.size()) {
        const QString character = QString::fromUtf8(name.data() + at, static_cast<qsizetype>(length));
        if (character.size() >= 1 && !character.contains(QChar::ReplacementCharacter))
            return name.substr(at, length);
    }
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", byte);
    return text;
}

std::string shownName(const std::string& name)
{
    std::string shown;
    for (std::size_t at = 0; at < name.size();) {
        const std::string character = shownNameCharacter(name, at);
        const bool escaped = character.size() == 4 && character[0] == '\\' && character[1] == 'x';
        at += escaped ? 1 : character.size();
        shown += character;
    }
    return shown;
}

bool stripInvalidNameCharacters(std::string& name)
{
    const size_t before = name.size();
    std::string kept;
    kept.reserve(before);
    for (char c : name) {
        if (isNameCharacter(c))
            kept += c;
    }
    name = std::move(kept);
    return name.size() != before;
}

std::string forgeVersion()
{
    return componentEngineVersion;
}
