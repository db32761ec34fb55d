/*
 * Stores a model's viewpoints, images, survey points, targets, plans, pictures and transforms in
 * SQL tables, with each statement expanded into four dialect texts when the program starts. A
 * caller gets a connection, selects a model database by opening or creating it, and then writes
 * parents before children, because an image needs its viewpoint's id, a target its image's and a
 * picture its plan's. Writers look for an existing row first and then update or insert, so a
 * repeated export does not pile up rows. Identity transforms share one matrix row, whose id is
 * kept for the database last opened, created or cleared. Status functions return 0 on success and
 * an error class otherwise.
 */
#include "ModelDatabase.h"

#include "DatabaseConnection.h"
#include "SqlDialect.h"
#include "SqlErrorClass.h"
#include "SqlStatements.h"
#include "SqlStatus.h"

#include "modeller/shell/StartupRoutines.h"

#include "core/ByteText.h"
#include "core/PathFunctions.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <deque>
#include <vector>

namespace {
// Owns the text behind the pointers in the statement tables. A deque leaves its elements where
// they are when one is appended; a vector could move the strings and leave earlier pointers
// dangling.
std::deque<std::string>& texts()
{
    // Being local to the function, the container exists by the first call, which comes while the
    // constants below are still being initialized.
    static std::deque<std::string> all;
    return all;
}

// Replaces each occurrence of the marker, left to right.
std::string substitute(std::string text, const std::string& marker, const std::string& value)
{
    // The search resumes behind the inserted value, so a value that contained the marker would not
    // be expanded again without end.
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
        text.replace(at, marker.size(), value);
    return text;
}

// One pattern, four texts. SQLite has no user(): its user is bound, ahead of
// the statement's other values.
SqlStatementTable table(const std::string& pattern)
{
    // These five arrays share one index order, which lastInsertId follows too; a new dialect needs
    // an entry at the same place in all of them.
    static const char* keys[] = {"idd INT NOT NULL AUTO_INCREMENT", "idd INT IDENTITY(1,1) primary key CLUSTERED",
                                 "idd INT NOT NULL AUTO_INCREMENT", "idd INTEGER PRIMARY KEY AUTOINCREMENT"};
    // Where the key column already declares itself the primary key the closing clause is empty;
    // the other two dialects need it at the end of the column list.
    static const char* clauses[] = {", primary key(idd)", "", ", primary key(idd)", ""};
    static const char* reals[] = {"DOUBLE", "REAL", "DOUBLE", "DOUBLE"};
    static const char* nows[] = {"now()", "getDate()", "now()", "datetime('now')"};
    // The bound user adds placeholders in the last text alone: updateModelRecord has four there
    // and three elsewhere, insertModelRecord five and three. run() makes up the difference.
    static const char* users[] = {"user()", "user", "user()", "?"};
    SqlStatementTable made;
    made.variants = 4;
    for (int d = 0; d < 4; ++d) {
        std::string text = substitute(pattern, "{key}", keys[d]);
        text = substitute(text, "{keyclause}", clauses[d]);
        text = substitute(text, "{real}", reals[d]);
        text = substitute(text, "{now}", nows[d]);
        text = substitute(text, "{user}", users[d]);
        // The string is stored first and the pointer taken from the stored copy, since the local
        // one dies at the end of the pass.
        texts().push_back(text);
        made.texts[d] = texts().back().c_str();
    }
    return made;
}

// Lists the sixteen matrix columns with the suffix behind each name: the suffix " = ?" gives
// "elem1 = ?, elem2 = ?" and so on to elem16.
std::string elementList(const char* prefix, const char* suffix)
{
    std::string list;
    for (int i = 1; i <= 16; ++i)
        list += (i > 1 ? ", " : "") + std::string(prefix) + std::to_string(i) + suffix;
    return list;
}

// References between the tables are plain integers without foreign keys, so the database does not
// check them: the writers below must store ids that exist.
const SqlStatementTable createTables[] = {
    table("CREATE TABLE db_model ({key}, createdDate DATETIME, modifiedTime DATETIME, createdBy varchar(255), "
          "modifiedBy varchar(255), systemTransX {real}, systemTransY {real}, systemTransZ {real}, modelFile "
          "varchar(255){keyclause})"),
    table("CREATE TABLE db_matrices ({key}, " + elementList("elem", " {real}") + "{keyclause})"),
    table("CREATE TABLE db_viewpoints ({key}, name varchar(255) NOT NULL, matrixId INT NOT NULL{keyclause})"),
    table("CREATE TABLE db_images ({key}, name varchar(255) NOT NULL, viewpointId INT, matrixId INT NOT "
          "NULL{keyclause})"),
    table("CREATE TABLE db_survey_points ({key}, name varchar(255) NOT NULL, viewpointId INT, pointX {real}, "
          "pointY {real}, pointZ {real}{keyclause})"),
    table("CREATE TABLE db_targets ({key}, name varchar(255) NOT NULL, imageId INT, posX {real}, posY {real}, "
          "posZ {real}, posLocalX {real}, posLocalY {real}, posLocalZ {real}, discrepancyX {real}, discrepancyY "
          "{real}, discrepancyZ {real}{keyclause})"),
    table("CREATE TABLE db_plans ({key}, originX {real}, originY {real}, originZ {real}, direction {real}, "
          "scanSitesLowerLimit {real}, scanSitesUpperLimit {real}, eyeHeightDbleClick {real}, modelRefPntX {real}, "
          "modelRefPntY {real}, planRefPntX {real}, planRefPntY {real}, scale {real}, filename varchar(255) NOT "
          "NULL{keyclause})"),
    table("CREATE TABLE db_pictures ({key}, planId INT, name varchar(255) NOT NULL, posX {real}, posY {real}, posZ "
          "{real}, direction {real}{keyclause})"),
};
// Opening a database runs all of these to prove that its tables are there. The db_model entry must
// stay first, because writeModelRecord picks it by index 0.
const SqlStatementTable selectAllFrom[] = {
    table("SELECT * FROM db_model"),
    table("SELECT * FROM db_matrices"),
    table("SELECT * FROM db_viewpoints"),
    table("SELECT * FROM db_images"),
    table("SELECT * FROM db_survey_points"),
    table("SELECT * FROM db_targets"),
    table("SELECT * FROM db_plans"),
    table("SELECT * FROM db_pictures"),
};
// These answer for the latest insert on the connection, so they must run before another insert
// does.
const SqlStatementTable lastInsertId{
    4, {"SELECT LAST_INSERT_ID()", "SELECT @@IDENTITY", "SELECT LAST_INSERT_ID()", "SELECT last_insert_rowid()"}};
// Gives n question marks separated by commas: 3 gives "?, ?, ?", and 0 gives an empty text.
std::string placeholders(int n)
{
    std::string list;
    for (int i = 0; i < n; ++i)
        list += i ? ", ?" : "?";
    return list;
}

const SqlStatementTable insertMatrixRow =
    table("INSERT INTO db_matrices (" + elementList("elem", "") + ") VALUES (" + placeholders(16) + ")");
// Turning the separators into AND makes the column list a condition on all sixteen elements.
// Should several identity rows exist, the order makes the lowest id the one that firstId takes.
const SqlStatementTable findIdentityRow =
    table("SELECT idd FROM db_matrices WHERE " + substitute(elementList("elem", " = ?"), ", ", " AND ") +
          " ORDER BY idd");
// Takes seventeen values: the sixteen elements and then the row's id.
const SqlStatementTable updateMatrixRow =
    table("UPDATE db_matrices SET " + elementList("elem", " = ?") + " WHERE idd = ?");
const SqlStatementTable deleteMatrixRow = table("DELETE FROM db_matrices WHERE idd = ?");
const SqlStatementTable readMatrixRow = table("SELECT " + elementList("elem", "") + " FROM db_matrices WHERE idd = ?");
const SqlStatementTable createModelsTable = table("CREATE TABLE db_models (name varchar(255))");
const SqlStatementTable selectModelName = table("SELECT name FROM db_models WHERE name = ?");
const SqlStatementTable insertModelName = table("INSERT INTO db_models (name) VALUES (?)");
// Without a condition this changes whatever rows db_model has; the table is treated as holding one
// record. The user stands ahead of the coordinates, as run() needs it to.
const SqlStatementTable updateModelRecord =
    table("UPDATE db_model SET modifiedTime = {now}, modifiedBy = {user}, systemTransX = ?, systemTransY = ?, "
          "systemTransZ = ?");
const SqlStatementTable insertModelRecord =
    table("INSERT INTO db_model (createdDate, modifiedTime, createdBy, modifiedBy, systemTransX, systemTransY, "
          "systemTransZ) VALUES ({now}, {now}, {user}, {user}, ?, ?, ?)");
// writeViewpoint reads these columns by position: 0 is the matrix, 1 the viewpoint. selectImage
// keeps the same order.
const SqlStatementTable selectViewpoint = table("SELECT matrixId, idd FROM db_viewpoints WHERE name = ?");
const SqlStatementTable updateViewpoint = table("UPDATE db_viewpoints SET matrixId = ? WHERE idd = ?");
const SqlStatementTable insertViewpoint = table("INSERT INTO db_viewpoints (name, matrixId) VALUES (?, ?)");
const SqlStatementTable selectImage =
    table("SELECT matrixId, idd FROM db_images WHERE name = ? AND viewpointId = ?");
const SqlStatementTable updateImage = table("UPDATE db_images SET viewpointId = ?, matrixId = ? WHERE idd = ?");
const SqlStatementTable insertImage = table("INSERT INTO db_images (name, viewpointId, matrixId) VALUES (?, ?, ?)");
// The viewpoint is not part of the match, so the same name at the same coordinates counts as one
// point even when seen from another viewpoint.
const SqlStatementTable selectSurveyPoint =
    table("SELECT idd FROM db_survey_points WHERE name = ? AND pointX = ? AND pointY = ? AND pointZ = ?");
const SqlStatementTable insertSurveyPoint =
    table("INSERT INTO db_survey_points (name, viewpointId, pointX, pointY, pointZ) VALUES (?, ?, ?, ?, ?)");
const SqlStatementTable selectTarget = table("SELECT idd FROM db_targets WHERE name = ? AND imageId = ?");
// The image id is bound twice, first as the new value and again last in the condition, which makes
// twelve values in all.
const SqlStatementTable updateTarget =
    table("UPDATE db_targets SET imageId = ?, posX = ?, posY = ?, posZ = ?, posLocalX = ?, posLocalY = ?, posLocalZ "
          "= ?, discrepancyX = ?, discrepancyY = ?, discrepancyZ = ? WHERE name = ? AND imageId = ?");
const SqlStatementTable insertTarget =
    table("INSERT INTO db_targets (name, imageId, posX, posY, posZ, posLocalX, posLocalY, posLocalZ, discrepancyX, "
          "discrepancyY, discrepancyZ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// The twelve columns stand in the order of the values that writePlan builds. updatePlan spells out
// the same order by hand, so a change here has to be made there as well.
#define PLAN_COLUMNS                                                                                       \
    "originX, originY, originZ, direction, scanSitesLowerLimit, scanSitesUpperLimit, eyeHeightDbleClick, " \
    "modelRefPntX, modelRefPntY, planRefPntX, planRefPntY, scale"
const SqlStatementTable selectPlan = table("SELECT idd FROM db_plans WHERE filename = ?");
const SqlStatementTable updatePlan =
    table("UPDATE db_plans SET originX = ?, originY = ?, originZ = ?, direction = ?, scanSitesLowerLimit = ?, "
          "scanSitesUpperLimit = ?, eyeHeightDbleClick = ?, modelRefPntX = ?, modelRefPntY = ?, planRefPntX = ?, "
          "planRefPntY = ?, scale = ? WHERE filename = ?");
const SqlStatementTable insertPlan =
    table("INSERT INTO db_plans (" PLAN_COLUMNS ", filename) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const SqlStatementTable selectPicture = table("SELECT idd FROM db_pictures WHERE planId = ? AND name = ?");
const SqlStatementTable updatePicture =
    table("UPDATE db_pictures SET posX = ?, posY = ?, posZ = ?, direction = ? WHERE idd = ?");
const SqlStatementTable insertPicture =
    table("INSERT INTO db_pictures (planId, name, posX, posY, posZ, direction) VALUES (?, ?, ?, ?, ?, ?)");

const SqlStatementTable selectModelFile = table("SELECT modelFile FROM db_model");
const SqlStatementTable updateModelFile = table("UPDATE db_model SET modelFile = ?");
// db_matrices is left out on purpose: clearModelRows treats it separately to spare the identity
// row.
const SqlStatementTable deleteAllRows[] = {
    table("DELETE FROM db_model"),
    table("DELETE FROM db_viewpoints"),
    table("DELETE FROM db_images"),
    table("DELETE FROM db_survey_points"),
    table("DELETE FROM db_targets"),
    table("DELETE FROM db_plans"),
    table("DELETE FROM db_pictures"),
};
const SqlStatementTable deleteAllMatrices = table("DELETE FROM db_matrices");
const SqlStatementTable deleteMatricesButOne = table("DELETE FROM db_matrices WHERE idd <> ?");
const SqlStatementTable deleteModelNames = table("DELETE FROM db_models");

// This is a further copy of the connection, so it has to be replaced before
// closeDatabaseConnection can be used on that connection's name.
QSqlDatabase cachedConnection;
int cachedDialect = -1;
bool cached = false;
// The id of the shared identity row, or -1 while none is known. There is one for the whole
// program, so it fits just the database last opened, created or cleared, and the matrix functions
// must be used on that one.
long long identityId = -1;

// Checks that there is a driver and that the dialect is in range, which turns away the initial -1.
// It does not ask whether the connection is open.
bool usable(const QSqlDatabase& connection, int dialect)
{
    return connection.isValid() && dialect >= SqlDialectMySql && dialect <= SqlDialectSqlite;
}

// Names go in as the bytes they are: a Latin-1 scan name must find its
// file again when the model is read back.
QVariant text(const std::string& value)
{
    return byteTextToQString(value);
}

// Runs a statement; SQLite's texts take the user as leading values.
QSqlQuery run(const QSqlDatabase& connection, int dialect, const SqlStatementTable& statement,
              std::vector<QVariant> values = {}, int userSlots = 0)
{
    // Other dialects name the user in the text itself and ignore the slots. For a translation of
    // 1, 2, 3 and one slot, SQLite binds user, 1, 2, 3 and the others bind 1, 2, 3.
    if (dialect == SqlDialectSqlite)
        values.insert(values.begin(), userSlots, text(userName));
    return runDialectStatement(connection, dialect, statement, values);
}

// Meant for a query already found inactive; its result is handed on as the caller's status.
int failure(const QSqlQuery& query)
{
    return SqlErrorClass(query);
}

// 0 and the first column of the first row, 29 without a row.
int firstId(QSqlQuery& query, long long& id, int column = 0)
{
    if (!query.isActive())
        return failure(query);
    // A fresh query stands before its first row, so it has to be advanced before a value can be
    // read. The id is left untouched when there is no row.
    if (!query.next())
        return NoRecordsReturned;
    id = query.value(column).toLongLong();
    return 0;
}

// Must directly follow the insert whose id is wanted, on the same connection.
int readLastId(const QSqlDatabase& connection, int dialect, long long& id)
{
    QSqlQuery last = run(connection, dialect, lastInsertId);
    return firstId(last, id);
}

// Keeps the storage order, so element 0 goes to elem1 and element 15 to elem16. readMatrix relies
// on the same order.
std::vector<QVariant> elements(const ModelTransform& transform)
{
    return std::vector<QVariant>(transform.begin(), transform.end());
}

const ModelTransform identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

std::vector<QVariant> point(const ModelPoint& p)
{
    return {p.x, p.y, p.z};
}

// Rounds to single precision before storing, so 0.1 is written as about 0.100000001490116. Used
// for a target's local position and discrepancy and for picture positions; point() leaves the
// coordinates unrounded.
std::vector<QVariant> floatPoint(const ModelPoint& p)
{
    return {double(float(p.x)), double(float(p.y)), double(float(p.z))};
}

// Appends the parts in the order given. Values are bound by position, so that order must match the
// question marks of the statement.
std::vector<QVariant> join(std::initializer_list<std::vector<QVariant>> parts)
{
    std::vector<QVariant> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
}

namespace {
// The shared identity row of a database just made or emptied.
int insertIdentityRow(const QSqlDatabase& connection, int dialect)
{
    // Forgotten first, so that a failure below does not leave the id of a row that may be gone.
    identityId = -1;
    const QSqlQuery insert = run(connection, dialect, insertMatrixRow, elements(identity));
    if (!insert.isActive())
        return failure(insert);
    long long id = -1;
    if (const int status = readLastId(connection, dialect, id))
        return status;
    identityId = id;
    return 0;
}
}

// No tolerance is applied here: a transform that is off by a rounding error is stored in a row of
// its own.
bool isIdentityTransform(const ModelTransform& transform)
{
    return transform == identity;
}

long long identityMatrixId()
{
    return identityId;
}

// Hands out the remembered connection unless a new one is forced. On failure the arguments and the
// remembered connection stay as they were.
bool connectModelDatabase(QSqlDatabase& connection, int& dialect, bool forceNew)
{
    // Tests the flag alone, not whether the connection is still open; a caller that has lost its
    // connection has to force a new one.
    if (!forceNew && cached) {
        connection = cachedConnection;
        dialect = cachedDialect;
        return true;
    }
    int made = -1;
    // The empty file name selects the server path. Without an opener the result is an invalid
    // connection, which the test below turns into false.
    QSqlDatabase opened = openDatabaseConnection("mysql", made, "");
    if (!opened.isOpen())
        return false;
    setModelDatabaseConnection(opened, made);
    connection = opened;
    dialect = made;
    return true;
}

// Passing an invalid connection clears the memory and releases the copy held here, so the next
// connectModelDatabase opens a new one.
void setModelDatabaseConnection(const QSqlDatabase& connection, int dialect)
{
    cachedConnection = connection;
    cachedDialect = dialect;
    cached = connection.isValid();
}

// Selects the shared list of model names. The connection stays on it afterwards, so the model's
// own database must be selected again before its tables are used.
int useModelsDatabase(const QSqlDatabase& connection, int dialect)
{
    return useSqlDatabase("Pyx_MODELS", connection, dialect);
}

// Selects the database, proves that its tables can be read and finds its identity row. Run it
// before the writers, which rely on that row's id.
int openModelDatabase(const std::string& name, const QSqlDatabase& connection, int dialect)
{
    if (!usable(connection, dialect))
        return OtherDatabaseError;
    if (const int status = useSqlDatabase(name, connection, dialect))
        return status;
    // No rows are fetched; a missing table shows as an inactive query, and its error is returned
    // before anything is written.
    for (const SqlStatementTable& select : selectAllFrom) {
        const QSqlQuery query = run(connection, dialect, select);
        if (!query.isActive())
            return failure(query);
    }
    // The identity row of this database, which every identity transform
    // refers to; a database without one gets one.
    identityId = -1;
    QSqlQuery found = run(connection, dialect, findIdentityRow, elements(identity));
    long long id = -1;
    const int status = firstId(found, id);
    if (status == 0) {
        identityId = id;
        return 0;
    }
    // Only a missing row leads to an insert. Any other status is a real error, and inserting after
    // it could add a second identity row.
    if (status != NoRecordsReturned)
        return status;
    const QSqlQuery insert = run(connection, dialect, insertMatrixRow, elements(identity));
    if (!insert.isActive())
        return failure(insert);
    if (const int last = readLastId(connection, dialect, id))
        return last;
    identityId = id;
    return 0;
}

// Prefers the current name and falls back to the stripped one only when the list, the database and
// its stored model file all agree. The trials change the selected database, so the caller must
// still open the name it gets.
std::string findModelDatabaseName(const std::string& modelPath, const QSqlDatabase& connection, int dialect)
{
    const std::string name = modelDatabaseName(modelPath);
    const std::string stripped = strippedModelDatabaseName(modelPath);
    // On SQLite every name selects the one file; a name of name characters
    // only was never changed.
    if (!usable(connection, dialect) || dialect == SqlDialectSqlite || stripped == name || stripped.size() <= 4)
        return name;
    // The right side runs only when the current name could not be selected; it then moves to the
    // list of names for the lookup below.
    if (useSqlDatabase(name, connection, dialect) == 0 || useModelsDatabase(connection, dialect) != 0)
        return name;
    // The list holds names without the four characters of "Pyx_" that registerModelName puts in
    // front, so "Pyx_house" is looked up as "house".
    QSqlQuery listed = run(connection, dialect, selectModelName, {text(stripped.substr(4))});
    if (!listed.isActive() || !listed.next())
        return name;
    // This selection must come before the model file is read, as the connection still stands on
    // the list.
    if (useSqlDatabase(stripped, connection, dialect) != 0)
        return name;
    std::string held;
    if (readModelFile(connection, dialect, held) != 0)
        return name;
    // Just the file name is compared, so a model moved to another folder still finds its database.
    const std::string ownFile = pathFileName(toBackslashes(modelPath));
    // An empty text means that no model file was recorded, which does not speak against the match;
    // a different file means that the database belongs to another model.
    return held.empty() || held == ownFile ? stripped : name;
}

// Makes the tables and the identity row but no db_model record; the first writeModelRecord adds
// that. A failure returns at once and leaves in place what was already made.
int createModelDatabase(const std::string& name, const QSqlDatabase& connection, int dialect)
{
    if (!usable(connection, dialect))
        return OtherDatabaseError;
    const int created = createSqlDatabase(name, connection, dialect);
    if (created != 0)
        return created;
    if (const int status = useSqlDatabase(name, connection, dialect))
        return status;
    for (const SqlStatementTable& create : createTables) {
        const QSqlQuery query = run(connection, dialect, create);
        if (!query.isActive())
            return failure(query);
    }
    return insertIdentityRow(connection, dialect);
}

// Lists the model's name once and, on success, turns the argument into the database name and
// leaves that database selected: "house" comes back as "Pyx_house".
int registerModelName(const QSqlDatabase& connection, int dialect, std::string& name)
{
    if (!usable(connection, dialect))
        return OtherDatabaseError;
    // The model's database is selected before its name is listed, so that a
    // name the layer refuses leaves no row behind.
    const std::string database = "Pyx_" + name;
    if (const int status = useSqlDatabase(database, connection, dialect))
        return status;
    // The list's database is made on first use, when it cannot be selected.
    if (useModelsDatabase(connection, dialect) != 0) {
        if (const int status = createSqlDatabase("Pyx_MODELS", connection, dialect))
            return status;
        if (const int status = useModelsDatabase(connection, dialect))
            return status;
        const QSqlQuery create = run(connection, dialect, createModelsTable);
        if (!create.isActive())
            return failure(create);
    }
    QSqlQuery found = run(connection, dialect, selectModelName, {text(name)});
    if (!found.isActive()) {
        // A models database without its table (SQLite's file, or one left
        // half made): the table is made once.
        const QSqlQuery create = run(connection, dialect, createModelsTable);
        // Reports the error of the lookup rather than that of the table creation: if the table did
        // exist, creating it fails too, and the first error is the one that tells why.
        if (!create.isActive())
            return failure(found);
        found = run(connection, dialect, selectModelName, {text(name)});
    }
    if (!found.isActive())
        return failure(found);
    if (!found.next()) {
        const QSqlQuery insert = run(connection, dialect, insertModelName, {text(name)});
        if (!insert.isActive())
            return failure(insert);
    }
    // The argument changes only now, so the error returns above leave the caller's name as it was.
    // The lookup left the connection on the list, hence the selection that follows.
    name = database;
    return useSqlDatabase(name, connection, dialect);
}

// A result of 0 with an empty text means that the model file is unknown, not that reading failed.
int readModelFile(const QSqlDatabase& connection, int dialect, std::string& modelFile)
{
    // Cleared before the checks, so that an error does not leave an earlier name in the argument.
    modelFile.clear();
    if (!usable(connection, dialect))
        return OtherDatabaseError;
    // A database written before the model file was kept has no column for
    // it: its model is not known.
    if (!connection.record("db_model").contains("modelFile"))
        return 0;
    QSqlQuery rows = run(connection, dialect, selectModelFile);
    if (!rows.isActive())
        return failure(rows);
    while (rows.next()) {
        // insertModelRecord does not fill this column, so it is null until writeModelFile has run;
        // such rows are passed over.
        if (!rows.value(0).isNull()) {
            modelFile = databaseText(rows.value(0));
            break;
        }
    }
    return 0;
}

int writeModelFile(const QSqlDatabase& connection, int dialect, const std::string& modelFile)
{
    if (!usable(connection, dialect))
        return OtherDatabaseError;
    // Adds the column to a database made before it existed; without it the update would fail.
    if (const int status = addMissingColumns(connection, dialect, "db_model", {"modelFile"}, {"varchar(255)"}))
        return status;
    // An update does not create a row: on an empty db_model it succeeds and stores nothing, so
    // writeModelRecord has to come first.
    const QSqlQuery update = run(connection, dialect, updateModelFile, {text(modelFile)});
    return update.isActive() ? 0 : failure(update);
}

// Empties the model's tables but leaves exactly one usable identity row behind, so that writing
// can go on at once.
int clearModelRows(const QSqlDatabase& connection, int dialect)
{
    if (!usable(connection, dialect))
        return OtherDatabaseError;
    for (const SqlStatementTable& remove : deleteAllRows) {
        const QSqlQuery query = run(connection, dialect, remove);
        if (!query.isActive())
            return failure(query);
    }
    // On SQLite the model list lives in the same file and names only the
    // model the file holds.
    if (dialect == SqlDialectSqlite && connection.tables().contains("db_models")) {
        const QSqlQuery query = run(connection, dialect, deleteModelNames);
        if (!query.isActive())
            return failure(query);
    }
    // The identity row the database was opened with stays: the clearing
    // runs inside an export's transaction, and a new row's id would name
    // nothing once that export rolls back, while the next export of the run
    // still refers its identity transforms to it.
    if (identityId >= 0) {
        ModelTransform kept{};
        // The remembered id is checked against the table first. If its row is missing or holds
        // other values, the code goes on to delete all matrices and insert a new identity row.
        // With id 5 confirmed among rows 1 to 9, just row 5 remains.
        if (readMatrix(connection, dialect, identityId, kept) == 0 && isIdentityTransform(kept)) {
            const QSqlQuery query = run(connection, dialect, deleteMatricesButOne, {identityId});
            return query.isActive() ? 0 : failure(query);
        }
    }
    const QSqlQuery query = run(connection, dialect, deleteAllMatrices);
    if (!query.isActive())
        return failure(query);
    return insertIdentityRow(connection, dialect);
}

// The reverse of text(): gives back the bytes that were stored. A null value gives an empty text.
std::string databaseText(const QVariant& value)
{
    return byteTextFromQString(value.toString());
}

int writeModelRecord(const QSqlDatabase& connection, int dialect, const ModelPoint& translation)
{
    if (!usable(connection, dialect))
        return OtherDatabaseError;
    QSqlQuery rows = run(connection, dialect, selectAllFrom[0]);
    if (!rows.isActive())
        return failure(rows);
    // Whether a row exists decides between update and insert. The creation date and creator are
    // set by the insert alone, so later exports keep them.
    const bool exists = rows.next();
    // The last argument must equal the number of users in the statement: one for the update, which
    // sets the modifier, and two for the insert, which sets the creator as well.
    const QSqlQuery write = exists ? run(connection, dialect, updateModelRecord, point(translation), 1)
                                   : run(connection, dialect, insertModelRecord, point(translation), 2);
    return write.isActive() ? 0 : failure(write);
}

int insertMatrix(const QSqlDatabase& connection, int dialect, const ModelTransform& transform, long long& id)
{
    if (!usable(connection, dialect))
        return OtherDatabaseError;
    // An identity transform writes nothing and gets the shared id, which is -1 if no database has
    // been opened or created before.
    if (isIdentityTransform(transform)) {
        id = identityId;
        return 0;
    }
    const QSqlQuery insert = run(connection, dialect, insertMatrixRow, elements(transform));
    if (!insert.isActive())
        return failure(insert);
    return readLastId(connection, dialect, id);
}

// The id may change, so the caller must store it again in the row that refers to the matrix. With
// shared row 1, a viewpoint on 1 that gets a real transform moves to a new row, say 8; back at
// identity, row 8 is deleted and the id is 1 again.
int updateMatrix(const QSqlDatabase& connection, int dialect, const ModelTransform& transform, long long& id)
{
    if (!usable(connection, dialect))
        return OtherDatabaseError;
    const bool shared = id == identityId;
    // The shared row must not be overwritten, since that would move everything else that refers to
    // it; a real transform gets a new row instead.
    if (shared)
        return isIdentityTransform(transform) ? 0 : insertMatrix(connection, dialect, transform, id);
    if (isIdentityTransform(transform)) {
        // Past the test above this row is not the shared one, so it is removed rather than left
        // without an owner.
        const QSqlQuery remove = run(connection, dialect, deleteMatrixRow, {id});
        if (!remove.isActive())
            return failure(remove);
        id = identityId;
        return 0;
    }
    std::vector<QVariant> values = elements(transform);
    values.push_back(id);
    const QSqlQuery update = run(connection, dialect, updateMatrixRow, values);
    return update.isActive() ? 0 : failure(update);
}

// Viewpoints are told apart by name alone. The id is returned for both a found and a new row, and
// writeImage needs it.
int writeViewpoint(const QSqlDatabase& connection, int dialect, const std::string& name,
                   const ModelTransform& transform, long long& viewpointId)
{
    if (!usable(connection, dialect))
        return OtherDatabaseError;
    QSqlQuery found = run(connection, dialect, selectViewpoint, {text(name)});
    if (!found.isActive())
        return failure(found);
    if (found.next()) {
        long long matrixId = found.value(0).toLongLong();
        viewpointId = found.value(1).toLongLong();
        if (const int status = updateMatrix(connection, dialect, transform, matrixId))
            return status;
        // Written even when the matrix kept its id, because updateMatrix may have replaced it.
        const QSqlQuery update = run(connection, dialect, updateViewpoint, {matrixId, viewpointId});
        return update.isActive() ? 0 : failure(update);
    }
    long long matrixId = -1;
    if (const int status = insertMatrix(connection, dialect, transform, matrixId))
        return status;
    const QSqlQuery insert = run(connection, dialect, insertViewpoint, {text(name), matrixId});
    if (!insert.isActive())
        return failure(insert);
    // The matrix insert came before, so the latest insert is now the viewpoint's and its id is the
    // one returned.
    return readLastId(connection, dialect, viewpointId);
}

// An image is identified by its name within its viewpoint, so equal names under two viewpoints
// make two rows.
int writeImage(const QSqlDatabase& connection, int dialect, const std::string& name, long long viewpointId,
               const ModelTransform& transform, long long& imageId)
{
    if (!usable(connection, dialect))
        return OtherDatabaseError;
    QSqlQuery found = run(connection, dialect, selectImage, {text(name), viewpointId});
    if (!found.isActive())
        return failure(found);
    if (found.next()) {
        long long matrixId = found.value(0).toLongLong();
        imageId = found.value(1).toLongLong();
        if (const int status = updateMatrix(connection, dialect, transform, matrixId))
            return status;
        const QSqlQuery update = run(connection, dialect, updateImage, {viewpointId, matrixId, imageId});
        return update.isActive() ? 0 : failure(update);
    }
    long long matrixId = -1;
    if (const int status = insertMatrix(connection, dialect, transform, matrixId))
        return status;
    const QSqlQuery insert = run(connection, dialect, insertImage, {text(name), viewpointId, matrixId});
    if (!insert.isActive())
        return failure(insert);
    return readLastId(connection, dialect, imageId);
}

// Adds a point but does not change one. Coordinates are compared for equality, so a point that has
// moved slightly is added as a new row beside the old one.
int writeSurveyPoint(const QSqlDatabase& connection, int dialect, const std::string& name, long long viewpointId,
                     const ModelPoint& p)
{
    if (!usable(connection, dialect))
        return OtherDatabaseError;
    QSqlQuery found = run(connection, dialect, selectSurveyPoint, join({{text(name)}, point(p)}));
    if (!found.isActive())
        return failure(found);
    if (found.next())
        return 0;
    const QSqlQuery insert = run(connection, dialect, insertSurveyPoint, join({{text(name), viewpointId}, point(p)}));
    return insert.isActive() ? 0 : failure(insert);
}

int writeTarget(const QSqlDatabase& connection, int dialect, const std::string& name, long long imageId,
                const ModelPoint& position, const ModelPoint& localPosition, const ModelPoint& discrepancy)
{
    if (!usable(connection, dialect))
        return OtherDatabaseError;
    QSqlQuery found = run(connection, dialect, selectTarget, {text(name), imageId});
    if (!found.isActive())
        return failure(found);
    // Nine values in column order: the position unrounded, the local position and the discrepancy
    // in single precision.
    const std::vector<QVariant> values =
        join({point(position), floatPoint(localPosition), floatPoint(discrepancy)});
    // Both statements share these nine values but place the keys differently: the update has the
    // image ahead and name and image behind, the insert has name and image ahead.
    const QSqlQuery write =
        found.next() ? run(connection, dialect, updateTarget, join({{imageId}, values, {text(name), imageId}}))
                     : run(connection, dialect, insertTarget, join({{text(name), imageId}, values}));
    return write.isActive() ? 0 : failure(write);
}

// Plans are told apart by file name. The id returned is the one writePicture needs.
int writePlan(const QSqlDatabase& connection, int dialect, const ModelPlan& plan, long long& planId)
{
    if (!usable(connection, dialect))
        return OtherDatabaseError;
    // The order must match PLAN_COLUMNS and updatePlan; the file name is appended last for both
    // statements.
    const std::vector<QVariant> values{double(plan.originX),
                                       double(plan.originY),
                                       double(plan.originZ),
                                       plan.direction,
                                       plan.scanSitesLowerLimit,
                                       plan.scanSitesUpperLimit,
                                       plan.eyeHeightDbleClick,
                                       plan.modelRefPntX,
                                       plan.modelRefPntY,
                                       plan.planRefPntX,
                                       plan.planRefPntY,
                                       plan.scale};
    QSqlQuery found = run(connection, dialect, selectPlan, {text(plan.filename)});
    if (!found.isActive())
        return failure(found);
    if (found.next()) {
        planId = found.value(0).toLongLong();
        const QSqlQuery update = run(connection, dialect, updatePlan, join({values, {text(plan.filename)}}));
        return update.isActive() ? 0 : failure(update);
    }
    const QSqlQuery insert = run(connection, dialect, insertPlan, join({values, {text(plan.filename)}}));
    if (!insert.isActive())
        return failure(insert);
    return readLastId(connection, dialect, planId);
}

// A picture is identified by its plan and name. Its position is rounded to single precision, while
// the direction is stored as given.
int writePicture(const QSqlDatabase& connection, int dialect, long long planId, const std::string& name,
                 const ModelPoint& position, double direction)
{
    if (!usable(connection, dialect))
        return OtherDatabaseError;
    QSqlQuery found = run(connection, dialect, selectPicture, {planId, text(name)});
    if (!found.isActive())
        return failure(found);
    if (found.next()) {
        const long long id = found.value(0).toLongLong();
        const QSqlQuery update = run(connection, dialect, updatePicture, join({floatPoint(position), {direction, id}}));
        return update.isActive() ? 0 : failure(update);
    }
    const QSqlQuery insert =
        run(connection, dialect, insertPicture, join({{planId, text(name)}, floatPoint(position), {direction}}));
    return insert.isActive() ? 0 : failure(insert);
}

int readMatrix(const QSqlDatabase& connection, int dialect, long long id, ModelTransform& out)
{
    if (!usable(connection, dialect))
        return OtherDatabaseError;
    QSqlQuery row = run(connection, dialect, readMatrixRow, {id});
    if (!row.isActive())
        return failure(row);
    // A missing row is reported as a status of its own and the output stays untouched;
    // clearModelRows uses this to notice that the identity row is gone.
    if (!row.next())
        return NoRecordsReturned;
    for (int i = 0; i < 16; ++i)
        out[i] = row.value(i).toDouble();
    return 0;
}
