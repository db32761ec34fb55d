/*
 * Keeps annotations in SQL tables: one row per annotation, one row per scan it may be seen in, and
 * font rows that both refer to by key. Each statement exists as four texts, one per dialect, and
 * takes its values as bound parameters. The Annotation methods write and read a single annotation,
 * finding its row by type, label and category or by a key they are given. The store methods select
 * or create the database, check its tables, load the annotations in key order and digest the
 * tables' contents. A database has to be put in use before rows are loaded. Success is 0 in some
 * methods and 7 (FileReadSuccessfully) in others, so callers must compare with the right one.
 */
#include "AnnotationDatabase.h"

#include "Annotation.h"
#include "AnnotationStatus.h"
#include "AnnotationStore.h"
#include "AnnotationWindow.h"

#include "core/ByteText.h"
#include "core/MD5.h"
#include "core/NativePath.h"
#include "core/ReplaceFile.h"
#include "core/PathFunctions.h"
#include "modeller/database/DatabaseConnection.h"
#include "modeller/database/SqlDialect.h"
#include "modeller/database/SqlErrorClass.h"
#include "modeller/database/SqlStatus.h"
#include "modeller/shell/StartupRoutines.h"

#include <QDomDocument>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>
#include <deque>

namespace {
// The texts of the tables below; a deque keeps every text where it is.
std::deque<std::string>& texts()
{
    // A static inside the function exists from the first call on, so the statement tables below
    // can fill it while they are themselves being initialised. In a vector, growth would move
    // short strings along with their characters and leave the tables with dangling pointers.
    static std::deque<std::string> all;
    return all;
}

std::string substitute(std::string text, const char* marker, const std::string& value)
{
    // The search resumes behind the inserted value, so a value that contained the marker itself
    // could not make the loop endless. Every occurrence is replaced, which the patterns with {key}
    // both in the column list and in ORDER BY need.
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
        text.replace(at, std::char_traits<char>::length(marker), value);
    return text;
}

// One pattern for every dialect: {key} is the key column, {now} the
// current time.
SqlStatementTable table(const char* pattern)
{
    // Both arrays are indexed by dialect in the order of perDialect's parameters: MySQL, SQL
    // Server, Oracle, SQLite. "SELECT {key} FROM db_annotations ORDER BY {key}" thus becomes
    // "SELECT id ... ORDER BY id" for dialect 0 and uses idd for 1 to 3.
    static const char* keys[] = {"id", "idd", "idd", "idd"};
    static const char* nows[] = {"now()", "getDate()", "now()", "datetime('now')"};
    SqlStatementTable made;
    made.variants = 4;
    for (int d = 0; d < 4; ++d) {
        texts().push_back(substitute(substitute(pattern, "{key}", keys[d]), "{now}", nows[d]));
        made.texts[d] = texts().back().c_str();
    }
    return made;
}

// For statements whose wording differs as a whole. The arguments must be string literals or
// otherwise outlive the table, because only the pointers are kept.
SqlStatementTable perDialect(const char* mysql, const char* sqlServer, const char* oracle, const char* sqlite)
{
    return SqlStatementTable{4, {mysql, sqlServer, oracle, sqlite}};
}
}

// The order is a contract: the insert binds by it and loadFromDatabase reads by position. Type,
// label and category are 0 to 2, the first end is 3 to 12 and the second 13 to 22. A column added
// here needs a placeholder in insertAnnotation, a value in endValues or insertIntoDatabase, and
// new offsets in the loader.
#define ANNOTATION_VALUE_COLUMNS                                                                                   \
    "annotationType, label, category, scan1, scan1x, scan1y, scan1TextX, scan1TextY, scan1TextFontId, "            \
    "scan1TextColour, point1x, point1y, point1z, scan2, scan2x, scan2y, scan2TextX, scan2TextY, scan2TextFontId, " \
    "scan2TextColour, point2x, point2y, point2z"

const SqlStatementTable selectAnnotationIds = table("SELECT {key} FROM db_annotations ORDER BY {key}");
// modifiedBy is NOT NULL without a default on most servers: it is written
// with the creator.
const SqlStatementTable insertAnnotation =
    table("INSERT INTO db_annotations (createdDate, createdBy, modifiedBy, " ANNOTATION_VALUE_COLUMNS
          ") VALUES ({now}, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// The answer concerns the latest insert on the same connection, so it must be asked for directly
// after the insert and before another one runs.
const SqlStatementTable selectLastInsertId = perDialect("SELECT LAST_INSERT_ID()", "SELECT @@IDENTITY",
                                                        "SELECT LAST_INSERT_ID()", "SELECT last_insert_rowid()");
const SqlStatementTable insertAnnotationScan =
    table("INSERT INTO db_annotation_scans (annotationId, scanName, verified, textx, texty, textFontId, "
          "textFontColour) VALUES (?, ?, ?, ?, ?, ?, ?)");
const SqlStatementTable selectAnnotationById =
    table("SELECT " ANNOTATION_VALUE_COLUMNS " FROM db_annotations WHERE {key} = ?");
const SqlStatementTable selectAnnotationScans =
    table("SELECT scanName, verified, textx, texty, textFontId, textFontColour FROM db_annotation_scans WHERE "
          "annotationId = ? ORDER BY {key}");
// If several rows share the identity, the lowest key comes first and is the one findDatabaseId
// answers.
const SqlStatementTable selectAnnotationId =
    table("SELECT {key} FROM db_annotations WHERE annotationType = ? AND label = ? AND category = ? ORDER BY {key}");
const SqlStatementTable deleteAnnotationScans = table("DELETE FROM db_annotation_scans WHERE annotationId = ?");
// Type, label and category are an annotation's identity: a row of another
// type with the same label is another annotation.
const SqlStatementTable deleteAnnotation =
    table("DELETE FROM db_annotations WHERE annotationType = ? AND label = ? AND category = ?");
const SqlStatementTable deleteAnnotationScan =
    table("DELETE FROM db_annotation_scans WHERE annotationId = ? AND scanName = ?");
const SqlStatementTable updateAnnotationLabel =
    table("UPDATE db_annotations SET label = ?, modifiedTime = {now}, modifiedBy = ? WHERE annotationType = ? AND "
          "label = ? AND category = ?");
const SqlStatementTable updateScanVerified =
    table("UPDATE db_annotation_scans SET verified = ? WHERE annotationId = ? AND scanName = ?");
const SqlStatementTable updateAnnotationTextPositions =
    table("UPDATE db_annotations SET scan1TextX = ?, scan1TextY = ?, scan1TextFontId = ?, scan1TextColour = ?, "
          "scan2TextX = ?, scan2TextY = ?, scan2TextFontId = ?, scan2TextColour = ? WHERE {key} = ?");
const SqlStatementTable updateScanTextPosition =
    table("UPDATE db_annotation_scans SET textx = ?, texty = ?, textFontId = ?, textFontColour = ? WHERE "
          "annotationId = ? AND scanName = ?");
const SqlStatementTable insertFont = table("INSERT INTO db_fonts (name, size, weight, italic) VALUES (?, ?, ?, ?)");
// The key column of db_fonts is idd in every dialect, so this text does not use {key}. With
// duplicate fonts the lowest key wins, which keeps the choice stable.
const SqlStatementTable selectFontId =
    table("SELECT idd FROM db_fonts WHERE name = ? AND size = ? AND weight = ? AND italic = ? ORDER BY idd");
const SqlStatementTable selectFontById = table("SELECT name, size, weight, italic FROM db_fonts WHERE idd = ?");
// Both full selects serve the digest. The fixed row order matters there: the same rows in another
// order would give another digest.
const SqlStatementTable selectAllAnnotations = table("SELECT * FROM db_annotations ORDER BY {key}");
const SqlStatementTable selectAllAnnotationScans = table("SELECT * FROM db_annotation_scans ORDER BY {key}");
const SqlStatementTable updateAnnotationScan1 = table("UPDATE db_annotations SET scan1 = ? WHERE {key} = ?");
const SqlStatementTable updateAnnotationScan2 = table("UPDATE db_annotations SET scan2 = ? WHERE {key} = ?");
const SqlStatementTable updateScanName =
    table("UPDATE db_annotation_scans SET scanName = ? WHERE annotationId = ? AND scanName = ?");
// Used only for whether it runs: a missing table or column makes it fail, while an empty table
// passes.
const SqlStatementTable probeAnnotationColumns = table("SELECT scan1TextX from db_annotations");

namespace {
struct Connection {
    QSqlDatabase database;
    int dialect = -1;
    bool valid = false;
};

// The store's connection, when its annotations live in the database.
Connection connectionOf(const AnnotationStore* store)
{
    Connection c;
    // Outside database mode the result stays invalid, which lets the methods below be called for
    // file-based annotations without a check by the caller.
    if (!store || !store->inDatabaseMode())
        return c;
    std::string name;
    store->getDatabase(c.database, c.dialect, name);
    c.valid = c.database.isOpen() && selectAnnotationIds.hasDialect(c.dialect);
    return c;
}

// The bits are kept and only the sign changes: 0xFF000000 is sent as -16777216, and colourOf turns
// that back into 0xFF000000. Sent as unsigned, 4278190080 would overflow a signed 32-bit column.
QVariant colourValue(uint32_t colour)
{
    // Every server's INT holds the 32 bits; read back as unsigned.
    return QVariant(static_cast<int>(static_cast<int32_t>(colour)));
}

uint32_t colourOf(const QVariant& value)
{
    // Going through 64 bits accepts both forms of a stored colour: -16777216 and 4278190080 give
    // the same 32 bits.
    return static_cast<uint32_t>(static_cast<int32_t>(value.toLongLong()));
}

// Labels, categories and scan names keep their bytes (ByteText.h).
QVariant text(const std::string& value)
{
    return QVariant(byteTextToQString(value));
}

// 7 and the key, 29 without a row, else the failure's code.
int firstKey(QSqlQuery& query, long long& key)
{
    // A query that failed to execute is not active, so an error is told apart here from a
    // statement that ran and found nothing.
    if (!query.isActive())
        return SqlErrorClass(query);
    if (!query.next())
        return NoRecordsReturned;
    key = query.value(0).toLongLong();
    return FileReadSuccessfully;
}

// Fonts are shared by value: a second end with the same name, size, weight and italic flag gets
// the key of the row the first one inserted. Answers 7 with the key set, or the code of the
// statement that failed.
int findOrInsertFont(const Connection& c, const std::string& name, int size, int weight, bool italic,
                     long long& key)
{
    const std::vector<QVariant> values{text(name), size, weight, italic ? 1 : 0};
    QSqlQuery found = runDialectStatement(c.database, c.dialect, selectFontId, values);
    const int status = firstKey(found, key);
    // Only "no row" leads on to the insert. A key that was found, or a real error, goes straight
    // back to the caller.
    if (status != NoRecordsReturned)
        return status;
    QSqlQuery inserted = runDialectStatement(c.database, c.dialect, insertFont, values);
    if (!inserted.isActive())
        return SqlErrorClass(inserted);
    QSqlQuery last = runDialectStatement(c.database, c.dialect, selectLastInsertId);
    return firstKey(last, key);
}

// Serves ends and scan entries alike, since both have the same four font fields. The colour is not
// part of a font row and is set by the caller. Without a row the target keeps the font it had.
template <typename Fonted>
int loadFont(const Connection& c, Fonted& target, long long key)
{
    QSqlQuery font = runDialectStatement(c.database, c.dialect, selectFontById, {key});
    if (!font.isActive())
        return SqlErrorClass(font);
    if (!font.next())
        return NoRecordsReturned;
    target.fontName = byteTextFromQString(font.value(0).toString());
    target.fontSize = font.value(1).toInt();
    target.fontWeight = font.value(2).toInt();
    target.fontItalic = font.value(3).toInt() != 0;
    return FileReadSuccessfully;
}

// Ten values in the order of one end's columns in ANNOTATION_VALUE_COLUMNS, with the font's key in
// place of its fields.
std::vector<QVariant> endValues(const AnnotationEnd& end, long long fontKey)
{
    return {text(end.scanName), end.scanColumn, end.scanRow, end.textColumn, end.textRow, fontKey,
            colourValue(end.fontColour), end.point.x, end.point.y, end.point.z};
}
}

// ---- one annotation ----------------------------------------------------------------

int Annotation::insertIntoDatabase()
{
    const Connection c = connectionOf(store);
    if (!c.valid)
        return 0;
    // The fonts go first because the annotation row stores their keys, and the annotation row goes
    // before the scan rows because those store its key. A completed insert answers 0, the same as
    // outside database mode.
    long long font1 = 0, font2 = 0;
    int status = findOrInsertFont(c, end1.fontName, end1.fontSize, end1.fontWeight, end1.fontItalic, font1);
    if (status != FileReadSuccessfully)
        return status;
    status = findOrInsertFont(c, end2.fontName, end2.fontSize, end2.fontWeight, end2.fontItalic, font2);
    if (status != FileReadSuccessfully)
        return status;
    // The user's name is bound twice, as creator and as modifier. With type, label and category
    // that makes 5 values, and the two ends add 10 each, for the 25 placeholders of
    // insertAnnotation.
    std::vector<QVariant> values{text(userName), text(userName), type, text(label), text(category)};
    for (const QVariant& v : endValues(end1, font1))
        values.push_back(v);
    for (const QVariant& v : endValues(end2, font2))
        values.push_back(v);
    QSqlQuery insert = runDialectStatement(c.database, c.dialect, insertAnnotation, values);
    if (!insert.isActive())
        return SqlErrorClass(insert);
    // The key is fetched before the loop below, whose font and scan inserts would replace the
    // connection's last inserted id.
    QSqlQuery last = runDialectStatement(c.database, c.dialect, selectLastInsertId);
    long long key = 0;
    status = firstKey(last, key);
    if (status != FileReadSuccessfully)
        return status;
    for (const AnnotationParent& parent : parents_) {
        // A parent without an entry still gets a row, with the font, colour and text position of a
        // default entry, so that its name and verified flag are kept.
        AnnotationScan defaults;
        const AnnotationScan& entry = parent.entry ? *parent.entry : defaults;
        long long font = 0;
        status = findOrInsertFont(c, entry.fontName, entry.fontSize, entry.fontWeight, entry.fontItalic, font);
        if (status != FileReadSuccessfully)
            return status;
        QSqlQuery row = runDialectStatement(c.database, c.dialect, insertAnnotationScan,
                                            {key, text(parent.scanName), parent.verified ? 1 : 0, entry.textColumn,
                                             entry.textRow, font, colourValue(entry.fontColour)});
        if (!row.isActive())
            return SqlErrorClass(row);
    }
    return 0;
}

int Annotation::loadFromDatabase(const QSqlDatabase& connection, int dialect, long long key)
{
    // Works on the connection it is given instead of asking the store for one. The answer is 0
    // when the annotation and its scans were read; after any other answer the object may be partly
    // filled.
    Connection c{connection, dialect, connection.isOpen() && selectAnnotationById.hasDialect(dialect)};
    if (!c.valid)
        return OtherDatabaseError;
    QSqlQuery row = runDialectStatement(c.database, c.dialect, selectAnnotationById, {key});
    if (!row.isActive())
        return SqlErrorClass(row);
    if (!row.next())
        return NoRecordsReturned;
    type = row.value(0).toInt();
    label = byteTextFromQString(row.value(1).toString());
    category = byteTextFromQString(row.value(2).toString());
    // The first column of the end being read: 3 for the first end, then 13 for the second, whose
    // point is therefore at 20 to 22.
    int column = 3;
    for (AnnotationEnd* end : {&end1, &end2}) {
        end->scanName = byteTextFromQString(row.value(column).toString());
        end->scanEntry = AnnotationScan(end->scanName, this, window);
        end->scanEntry.setParentEntry(this);
        end->scanColumn = row.value(column + 1).toInt();
        end->scanRow = row.value(column + 2).toInt();
        end->textColumn = row.value(column + 3).toInt();
        end->textRow = row.value(column + 4).toInt();
        const long long font = row.value(column + 5).toLongLong();
        end->fontColour = colourOf(row.value(column + 6));
        end->point = Vector(row.value(column + 7).toDouble(), row.value(column + 8).toDouble(),
                            row.value(column + 9).toDouble());
        loadFont(c, *end, font);
        // A text coordinate of 0 counts as unset and falls back to the picked pixel, each axis by
        // itself: a pick at (340, 120) with text at (0, 80) gives a label at (340, 80).
        if (end->textColumn == 0)
            end->textColumn = end->scanColumn;
        if (end->textRow == 0)
            end->textRow = end->scanRow;
        column += 10;
    }
    QSqlQuery scans = runDialectStatement(c.database, c.dialect, selectAnnotationScans, {key});
    if (!scans.isActive())
        return SqlErrorClass(scans);
    while (scans.next()) {
        const std::string name = byteTextFromQString(scans.value(0).toString());
        auto entry = std::make_unique<AnnotationScan>(name, this, window);
        const bool verified = scans.value(1).toInt() != 0;
        // The flag is held twice, in the entry and in the parent record that addParent2D makes, so
        // both get the value of the row.
        entry->verified = verified;
        entry->textColumn = scans.value(2).toInt();
        entry->textRow = scans.value(3).toInt();
        loadFont(c, *entry, scans.value(4).toLongLong());
        entry->fontColour = colourOf(scans.value(5));
        // The rows come sorted by key. With rising keys this is the order in which
        // insertIntoDatabase wrote them, so the parents are handed over in their nearest-first
        // order.
        addParent2D(name, std::move(entry), verified);
    }
    return 0;
}

int Annotation::findDatabaseId(long long& key) const
{
    // Without a usable connection this answers 7 and leaves the key untouched, so 7 alone does not
    // prove that a key was found. Callers that depend on the key check the connection as well.
    const Connection c = connectionOf(store);
    if (!c.valid)
        return FileReadSuccessfully;
    QSqlQuery found = runDialectStatement(c.database, c.dialect, selectAnnotationId, {type, text(label), text(category)});
    return firstKey(found, key);
}

void Annotation::deleteFromDatabase()
{
    const Connection c = connectionOf(store);
    if (!c.valid)
        return;
    // The scan rows are deleted first: their key comes from the annotation's row, which must still
    // exist for the lookup.
    if (!parents_.empty()) {
        long long key = 0;
        if (findDatabaseId(key) == FileReadSuccessfully) {
            QSqlQuery scans = runDialectStatement(c.database, c.dialect, deleteAnnotationScans, {key});
            if (!scans.isActive()) {
                SqlErrorClass(scans);
                // Stopping here keeps the annotation's row, and with it the only way to find the
                // scan rows that could not be deleted.
                return;
            }
        }
    }
    QSqlQuery row = runDialectStatement(c.database, c.dialect, deleteAnnotation, {type, text(label), text(category)});
    if (!row.isActive())
        SqlErrorClass(row);
}

void Annotation::deleteParentFromDatabase(const std::string& scanName)
{
    // Removes the row of one scan under this annotation. The annotation's own row and its other
    // scans stay.
    const Connection c = connectionOf(store);
    long long key = 0;
    if (!c.valid || findDatabaseId(key) != FileReadSuccessfully)
        return;
    QSqlQuery row = runDialectStatement(c.database, c.dialect, deleteAnnotationScan, {key, text(scanName)});
    if (!row.isActive())
        SqlErrorClass(row);
}

void Annotation::updateLabelInDatabase(const std::string& newLabel)
{
    const Connection c = connectionOf(store);
    if (!c.valid)
        return;
    // Must run before the label member changes, because the row is found by the current label.
    // Renaming "A" to "B" binds "B" for SET and "A" for WHERE; with the member already at "B" no
    // row would match.
    QSqlQuery row = runDialectStatement(c.database, c.dialect, updateAnnotationLabel,
                                        {text(newLabel), text(userName), type, text(label), text(category)});
    if (!row.isActive())
        SqlErrorClass(row);
}

int Annotation::updateScanNameInDatabase(long long key, const std::string& newName, bool firstEnd)
{
    const Connection c = connectionOf(store);
    if (!c.valid)
        return FileReadSuccessfully;
    // The caller supplies the key, so this does not depend on the annotation's identity. The flag
    // selects which of the columns scan1 and scan2 is written.
    QSqlQuery row = runDialectStatement(c.database, c.dialect, firstEnd ? updateAnnotationScan1 : updateAnnotationScan2,
                                        {text(newName), key});
    return row.isActive() ? FileReadSuccessfully : SqlErrorClass(row);
}

int Annotation::updateParentNameInDatabase(long long key, const std::string& oldName, const std::string& newName)
{
    const Connection c = connectionOf(store);
    if (!c.valid)
        return FileReadSuccessfully;
    QSqlQuery row =
        runDialectStatement(c.database, c.dialect, updateScanName, {text(newName), key, text(oldName)});
    return row.isActive() ? FileReadSuccessfully : SqlErrorClass(row);
}

int Annotation::updateParentVerifiedInDatabase(const std::string& scanName, bool verified)
{
    const Connection c = connectionOf(store);
    long long key = 0;
    // The status is 7 as well when no key could be looked up, since then there is no row to
    // update.
    if (!c.valid || findDatabaseId(key) != FileReadSuccessfully)
        return FileReadSuccessfully;
    QSqlQuery row =
        runDialectStatement(c.database, c.dialect, updateScanVerified, {verified ? 1 : 0, key, text(scanName)});
    return row.isActive() ? FileReadSuccessfully : SqlErrorClass(row);
}

int Annotation::updateTextPositionsInDatabase()
{
    const Connection c = connectionOf(store);
    if (!c.valid)
        return 0;
    long long key = 0;
    findDatabaseId(key);
    // A changed font is never written into the existing font row, which other annotations may
    // share. The row with the new values is found or added, and the annotation is pointed at its
    // key.
    long long font1 = 0, font2 = 0;
    int status = findOrInsertFont(c, end1.fontName, end1.fontSize, end1.fontWeight, end1.fontItalic, font1);
    if (status != FileReadSuccessfully)
        return status;
    status = findOrInsertFont(c, end2.fontName, end2.fontSize, end2.fontWeight, end2.fontItalic, font2);
    if (status != FileReadSuccessfully)
        return status;
    QSqlQuery row = runDialectStatement(c.database, c.dialect, updateAnnotationTextPositions,
                                        {end1.textColumn, end1.textRow, font1, colourValue(end1.fontColour),
                                         end2.textColumn, end2.textRow, font2, colourValue(end2.fontColour), key});
    if (!row.isActive())
        return SqlErrorClass(row);
    for (const AnnotationParent& parent : parents_) {
        // A parent without an entry has no text position to store; its row stays as it is.
        if (!parent.entry)
            continue;
        const AnnotationScan& entry = *parent.entry;
        long long font = 0;
        status = findOrInsertFont(c, entry.fontName, entry.fontSize, entry.fontWeight, entry.fontItalic, font);
        if (status != FileReadSuccessfully)
            return status;
        QSqlQuery scan = runDialectStatement(c.database, c.dialect, updateScanTextPosition,
                                             {entry.textColumn, entry.textRow, font, colourValue(entry.fontColour),
                                              key, text(parent.scanName)});
        if (!scan.isActive())
            return SqlErrorClass(scan);
    }
    return 0;
}

// ---- the store -----------------------------------------------------------------------

int AnnotationStore::hasCurrentAnnotationTables()
{
    // Answers 0 when the annotation table has its text position columns, even with no rows in it,
    // and otherwise the error code of the probe.
    QSqlQuery probe = runDialectStatement(database_, dialect_, probeAnnotationColumns);
    return probe.isActive() ? 0 : SqlErrorClass(probe);
}

// Puts the named database in use and answers whether its annotation tables can be read. It loads
// nothing; the callers do that once it has answered true.
bool AnnotationStore::useDatabase(const std::string& name)
{
    // The name comes from a model or report file: it is refused before any
    // connection is made or statement sent.
    if (!isSqlIdentifier(name)) {
        annotationMessage("The annotations database \"" + shownName(name) + "\" cannot be used: a database name holds only letters, digits and '_'",
                          0);
        return false;
    }
    // A connection that is already set is kept and only switched to the name. That is why the open
    // methods below call setDatabase after creating a database: no second connection is made.
    if (!database_.isValid()) {
        int dialect = -1;
        QSqlDatabase made = openDatabaseConnection(name, dialect, "");
        if (!made.isOpen())
            return false;
        setDatabase(made, dialect);
    }
    if (!selectAnnotationIds.hasDialect(dialect_))
        return false;
    useSqlDatabase(name, database_, dialect_);
    return hasCurrentAnnotationTables() == 0;
}

void AnnotationStore::loadFromDatabase()
{
    if (!database_.isOpen() || !selectAnnotationIds.hasDialect(dialect_))
        return;
    // The connection may be on another database by now, so the store's own is selected again
    // before reading.
    if (!databaseName_.empty())
        useSqlDatabase(databaseName_, database_, dialect_);
    QSqlQuery ids = runDialectStatement(database_, dialect_, selectAnnotationIds);
    if (!ids.isActive()) {
        annotationMessage(SqlErrorClass(ids) == DatabaseAccessDenied
                              ? "Failed to load annotations from database.\nAccess denied, check permissions."
                              : "Failed to load annotations from database.\nUnknown error.",
                          0);
        return;
    }
    // All keys are collected before the first annotation is loaded, so that the loader's own
    // statements do not run while this result is still being walked.
    std::vector<long long> keys;
    while (ids.next())
        keys.push_back(ids.value(0).toLongLong());
    for (long long key : keys) {
        auto annotation = std::make_unique<Annotation>();
        // The window has to be set before loading, because the loader passes it to every scan
        // entry it creates.
        annotation->setWindow(window_, this);
        const int status = annotation->loadFromDatabase(database_, dialect_, key);
        if (status != 0) {
            annotationMessage(status == DatabaseAccessDenied
                                  ? "Failed to load annotation from database.\nAccess denied, check permissions."
                                  : "Failed to load annotation from database.\nUnknown error.",
                              0);
            // One unreadable annotation is reported and dropped, and the loop carries on with the
            // next key.
            continue;
        }
        // Filing waits until the row is read, since the type and category are not known before.
        fileUnderFolder(*annotation);
        annotation->idItem();
        for (AnnotationParent& parent : annotation->parents()) {
            if (parent.entry) {
                parent.entry->idItem();
                // Loading has already stored the flag. It is set again here for the highlight,
                // once idItem has been called for the entry.
                parent.entry->setVerified(parent.verified, nullptr);
            }
        }
        for (AnnotationEnd* end : {&annotation->end1, &annotation->end2}) {
            // An end that names no scan, such as an unused second end, gets no item.
            if (!end->scanName.empty())
                end->scanEntry.idItem();
        }
        // The raw pointer is registered before the move, after which annotation would be null. The
        // list owns the object and members_ only refers to it.
        members_.insert(annotation.get());
        annotations_.push_back(std::move(annotation));
    }
    // Records the state of the tables that the loaded annotations stand for, so that a later
    // digest can be compared with it.
    digest_ = tablesDigest();
}

void AnnotationStore::reloadFromDatabase()
{
    if (!database_.isOpen())
        return;
    // members_ and cursor_ refer to annotations that this clear destroys, so both are reset before
    // anything is loaded. With a closed connection the method returns earlier and the present
    // annotations stay.
    annotations_.clear();
    members_.clear();
    cursor_ = annotations_.end();
    loadFromDatabase();
}

AnnotationStore::Digest AnnotationStore::tablesDigest()
{
    // Each value goes in with its column and length, so that values that
    // run together ("1","23" and "12","3") never give one digest.
    MD5 md5;
    for (const SqlStatementTable* all : {&selectAllAnnotations, &selectAllAnnotationScans}) {
        QSqlQuery rows = runDialectStatement(database_, dialect_, *all);
        if (rows.isActive()) {
            const int columns = rows.record().count();
            while (rows.next()) {
                for (int i = 0; i < columns; ++i) {
                    const QByteArray value = rows.value(i).toString().toUtf8();
                    // Null and empty values are both left out, so a change from one to the other
                    // does not alter the digest.
                    if (value.isEmpty())
                        continue;
                    // Room for the largest case: 10 digits of column, 19 digits of length, two
                    // colons and the terminating zero make 32. For the values "1" and "23" the
                    // digest is fed 0:1:1 and 1:2:23, but for "12" and "3" it is fed 0:2:12 and
                    // 1:1:3.
                    char header[32];
                    const int n = std::snprintf(header, sizeof header, "%d:%lld:", i,
                                                static_cast<long long>(value.size()));
                    md5.update(header, static_cast<size_t>(n));
                    md5.update(value.constData(), static_cast<size_t>(value.size()));
                }
                md5.update(";", 1);
            }
        }
        // Marks the end of a table, so that a row cannot count for the other table. A table that
        // could not be read contributes just this mark.
        md5.update("|", 1);
    }
    md5.finalize();
    Digest digest;
    if (unsigned char* raw = md5.raw_digest()) {
        // The 16 bytes come in an array that the caller has to free. Without one the digest is
        // filled with 0xff, so it never holds undefined bytes.
        std::copy(raw, raw + 16, digest.begin());
        delete[] raw;
    } else {
        digest.fill(0xff);
    }
    return digest;
}

// The name goes in as the path of a model or report and comes out as the database name derived
// from it, once the connection is open. Answers 0 when the database and its tables are ready.
int createAnnotationDatabase(std::string& name, QSqlDatabase& connection, int& dialect)
{
    dialect = -1;
    connection = openDatabaseConnection(name, dialect, "");
    if (!connection.isOpen())
        return ConnectionCancelled;
    name = modelDatabaseName(name);
    const int created = createSqlDatabase(name, connection, dialect);
    // A database that already exists is accepted, and the tables are then ensured inside it.
    if (created != 0 && created != DatabaseAlreadyExists)
        return created;
    return ensureAnnotationTables(connection, dialect);
}

bool AnnotationStore::openDatabaseForModel(const std::string& modelPath, void (*markChanged)(void*), void* context)
{
    std::string name = databaseName_;
    if (name.empty()) {
        // Only the answer 1 goes on. With no message function installed questions answer 0, so
        // nothing is created without consent.
        if (annotationMessage("No annotations database specified in sat file.\nAre you sure you want to continue "
                              "opening the file?\nPress \"Yes\" to create an empty schema for future use.\nPress "
                              "\"No\" to stop and change the global options to use an annotations text file.",
                              2) != 1)
            return false;
        name = modelPath;
        QSqlDatabase connection;
        int dialect = -1;
        const int status = createAnnotationDatabase(name, connection, dialect);
        if (status != 0) {
            annotationMessage("Failed to create database, check access permissions.\nIf necessary, get your DBA to "
                              "create the annotations database \"" +
                                  pathBaseName(name) + "\"",
                              0);
            return false;
        }
        setDatabase(connection, dialect);
        // The model has just gained a database that its file does not name yet; the caller learns
        // through this optional callback that there is something to save.
        if (markChanged)
            markChanged(context);
    }
    if (!useDatabase(name))
        return false;
    // The name is stored only after the database proved usable, and before loading, which selects
    // the database by it.
    databaseName_ = name;
    loadFromDatabase();
    return true;
}

bool AnnotationStore::writeSchemaIntoReport(const std::string& reportPath)
{
    QFile file(QString::fromStdString(nativePath(reportPath)));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDomDocument document;
    if (!document.setContent(file.readAll()))
        return false;
    // The whole report is in memory by now, and the file is closed before it gets replaced further
    // down.
    file.close();
    QDomElement root = document.documentElement();
    const QDomText name = document.createTextNode(QString::fromStdString(databaseName_));
    QDomElement schema = root.firstChildElement("schema");
    // Three cases leave exactly one place for the name: no schema element, so one is added under
    // the root; an empty one, which receives the text; or one with content, whose first child is
    // replaced.
    if (schema.isNull()) {
        schema = document.createElement("schema");
        schema.appendChild(name);
        root.appendChild(schema);
    } else if (schema.firstChild().isNull()) {
        schema.appendChild(name);
    } else {
        schema.replaceChild(name, schema.firstChild());
    }
    // The extension gives way to the suffix: jobs/site.pxr is kept as jobs/siteOldPXR.bak. A path
    // without a dot just gets the suffix appended.
    const size_t dot = reportPath.rfind('.');
    const std::string backup = (dot == std::string::npos ? reportPath : reportPath.substr(0, dot)) + "OldPXR.bak";
    ReplaceFile::keepCopy(reportPath, backup);
    ReplaceFile out(reportPath);
    if (!out.isOpen())
        return false;
    out.out() << document.toString().toStdString();
    // The result is that of the commit, so true means that the new text has taken the place of the
    // report.
    return out.commit();
}

bool AnnotationStore::openDatabaseForReport(const std::string& reportPath)
{
    std::string name = databaseName_;
    if (name.empty()) {
        if (annotationMessage("No annotations database specified in report file.\nAre you sure you want to continue "
                              "opening the file?\nPress \"Yes\" to create an empty schema for future use.\nPress "
                              "\"No\" to stop and change the global options to use an annotations text file.",
                              2) != 1)
            return false;
        name = reportPath;
        QSqlDatabase connection;
        int dialect = -1;
        const int status = createAnnotationDatabase(name, connection, dialect);
        if (status != 0) {
            // Cancelling the connection was the user's own choice, so no failure message follows
            // it.
            if (status != ConnectionCancelled)
                annotationMessage("Failed to create database, check access permissions.\nIf necessary, get your DBA "
                                  "to create the annotations database \"" +
                                      pathBaseName(name) + "\"",
                                  0);
            return false;
        }
        // Set before the call below, because writeSchemaIntoReport takes the name from this
        // member. Here the name goes into the report at once, where the model variant leaves
        // saving to its caller.
        databaseName_ = name;
        writeSchemaIntoReport(reportPath);
        setDatabase(connection, dialect);
    }
    if (!useDatabase(name))
        return false;
    databaseName_ = name;
    loadFromDatabase();
    return true;
}
