/*
 * Writes a small plant model to a real SQLite database and reads it back, fixing the rules that
 * repeated exports rely on. The functions return 0 or a status code, and the ids handed back for
 * viewpoints, images and plans go into the writes of the rows they own, so owners come first.
 * Identity transforms share one row of db_matrices, whose id identityMatrixId keeps between calls.
 * The tests follow that row through rewriting, reopening, clearing and rollback.
 */
#include "modeller/database/DatabaseConnection.h"
#include "modeller/database/ModelDatabase.h"
#include "modeller/database/SqlDialect.h"
#include "modeller/database/SqlStatements.h"
#include "modeller/database/SqlStatus.h"

#include "core/NativePath.h"
#include "TestApplication.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drops the traced SQL so that the statements do not fill the test output.
void quiet(const std::string&) {}

const ModelTransform identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Read as four rows, this is a quarter turn about the third axis with a shift of (5, 6, 7). It is
// not symmetric, so a transpose made on just one side of writing and reading would show up in the
// comparison.
const ModelTransform moved{0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};

class ModelDatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureTestApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        file = suitePath(folder.filePath("models.db").toStdString());
        int dialect = -1;
        connection = openDatabaseConnection("models", dialect, file, SqliteAccess::ReadWrite);
        ASSERT_TRUE(connection.isOpen());
        previousTrace = setSqlTraceHook(&quiet);
    }
    void TearDown() override
    {
        setSqlTraceHook(previousTrace);
        // The member is a handle on the connection and must be let go before the name is closed,
        // since Qt expects none to be in use then.
        connection = QSqlDatabase();
        closeDatabaseConnection("models");
    }

    // Returns the first column of the first row, so it serves for single ids as well as for
    // counts. A failed statement or an empty result gives -1, which cannot be mistaken for a count
    // of 0.
    int count(const std::string& sql)
    {
        QSqlQuery query(connection);
        if (!query.exec(QString::fromStdString(sql)) || !query.next())
            return -1;
        return query.value(0).toInt();
    }

    // The export's order: model, name, record, then a viewpoint with a scan,
    // its targets and a survey point, and a plan with a picture.
    void writeModel(const ModelTransform& viewpointTransform)
    {
        const int d = SqlDialectSqlite;
        // Opening comes first so that a second call reuses the database; on a new file it fails
        // and the database is created.
        if (openModelDatabase("Pyx_plant", connection, d) != 0) {
            ASSERT_EQ(createModelDatabase("Pyx_plant", connection, d), 0);
        }
        std::string name = "plant";
        ASSERT_EQ(registerModelName(connection, d, name), 0);
        // The call rewrites its argument: "plant" goes in and the database name comes back, while
        // the model list keeps the name that was given.
        EXPECT_EQ(name, "Pyx_plant");
        ASSERT_EQ(writeModelRecord(connection, d, {1, 2, 3}), 0);
        long long viewpoint = -1, image = -1, plan = -1;
        // The ids link the rows that follow: the viewpoint's goes to the scan and the survey
        // point, the scan's to the target, and the plan's to the picture. A failed ASSERT leaves
        // just this function; the calling test carries on.
        ASSERT_EQ(writeViewpoint(connection, d, "VP1", viewpointTransform, viewpoint), 0);
        ASSERT_EQ(writeImage(connection, d, "scan1.wzc", viewpoint, identity, image), 0);
        ASSERT_EQ(writeTarget(connection, d, "T1", image, {1, 1, 1}, {2, 2, 2}, {0, 0, 0.01}), 0);
        ASSERT_EQ(writeSurveyPoint(connection, d, "S1", viewpoint, {4, 5, 6}), 0);
        ModelPlan p;
        p.filename = "plans\\ground.dxf";
        p.scale = 50;
        ASSERT_EQ(writePlan(connection, d, p, plan), 0);
        ASSERT_EQ(writePicture(connection, d, plan, "north.jpg", {1, 2, 0}, 90), 0);
    }

    QTemporaryDir folder;
    std::string file;
    QSqlDatabase connection;
    SqlTraceHook previousTrace = nullptr;
};

TEST_F(ModelDatabaseTest, WritingTwiceLeavesOneOfEverything)
{
    // Both calls pass the same names, owners and positions, so the second must find the first
    // one's rows instead of adding its own.
    writeModel(moved);
    writeModel(moved);
    for (const char* table : {"db_model", "db_models", "db_viewpoints", "db_images", "db_targets",
                              "db_survey_points", "db_plans", "db_pictures"})
        EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table), 1) << table;
    // The identity row and the viewpoint's own.
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_matrices"), 2);
    EXPECT_EQ(count("SELECT planId FROM db_pictures"), count("SELECT idd FROM db_plans"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_model WHERE createdBy IS NOT NULL AND modifiedTime IS NOT NULL"), 1);

    // The connection is closed so that another process can check the finished file.
    connection.close();
    QProcess sqlite;
    sqlite.start("sqlite3", {QString::fromStdString(nativePath(file)), "PRAGMA integrity_check;"});
    // The sqlite3 command has to be installed: the wait also returns false when the program could
    // not be started.
    ASSERT_TRUE(sqlite.waitForFinished());
    EXPECT_EQ(sqlite.readAllStandardOutput().trimmed(), "ok");
}

TEST_F(ModelDatabaseTest, IdentityTransformsShareOneRowThatNeverChanges)
{
    const int d = SqlDialectSqlite;
    ASSERT_EQ(createModelDatabase("Pyx_plant", connection, d), 0);
    const long long shared = identityMatrixId();
    ASSERT_GT(shared, 0);
    long long viewpoint = -1;
    ASSERT_EQ(writeViewpoint(connection, d, "VP", identity, viewpoint), 0);
    EXPECT_EQ(count("SELECT matrixId FROM db_viewpoints"), shared);
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_matrices"), 1);
    // The viewpoint must get a matrix row of its own here. Overwriting the row it refers to would
    // change the transform of everything else that shares the identity.
    ASSERT_EQ(writeViewpoint(connection, d, "VP", moved, viewpoint), 0);
    const long long own = count("SELECT matrixId FROM db_viewpoints");
    EXPECT_NE(own, shared);
    ModelTransform back{};
    ASSERT_EQ(readMatrix(connection, d, own, back), 0);
    EXPECT_EQ(back, moved);
    // Returning to the identity points the viewpoint back at the shared row and removes its own,
    // so the number of matrices falls from 2 to 1.
    ASSERT_EQ(writeViewpoint(connection, d, "VP", identity, viewpoint), 0);
    EXPECT_EQ(count("SELECT matrixId FROM db_viewpoints"), shared);
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_matrices"), 1);
    ASSERT_EQ(readMatrix(connection, d, shared, back), 0);
    EXPECT_EQ(back, identity);
    // An id with no row is reported as a status of its own, so a caller can tell it from a
    // successful read.
    EXPECT_EQ(readMatrix(connection, d, 999, back), NoRecordsReturned);
}

// A database opened rather than made finds its own identity row.
TEST_F(ModelDatabaseTest, OpeningFindsTheDatabasesIdentityRow)
{
    const int d = SqlDialectSqlite;
    ASSERT_EQ(createModelDatabase("Pyx_plant", connection, d), 0);
    long long viewpoint = -1;
    ASSERT_EQ(writeViewpoint(connection, d, "VP", moved, viewpoint), 0);
    const long long shared = identityMatrixId();
    QSqlQuery shift(connection);
    // Another database's identity row was the one in use.
    ASSERT_EQ(openModelDatabase("Pyx_plant", connection, d), 0);
    EXPECT_EQ(identityMatrixId(), shared);
    // With the identity row gone, opening has to make a new one. The viewpoint's matrix is still
    // in the table, so numbering that goes one past the largest id cannot return the deleted id:
    // with 1 deleted and 2 left, the next is 3.
    ASSERT_TRUE(shift.exec("DELETE FROM db_matrices WHERE idd = " + QString::number(shared)));
    ASSERT_EQ(openModelDatabase("Pyx_plant", connection, d), 0);
    EXPECT_NE(identityMatrixId(), shared);
    ModelTransform back{};
    ASSERT_EQ(readMatrix(connection, d, identityMatrixId(), back), 0);
    EXPECT_EQ(back, identity);
}

// Rows of one viewpoint or plan never take another's place.
TEST_F(ModelDatabaseTest, ImagesAndPicturesBelongToTheirOwners)
{
    const int d = SqlDialectSqlite;
    ASSERT_EQ(createModelDatabase("Pyx_plant", connection, d), 0);
    long long vp1 = -1, vp2 = -1, image1 = -1, image2 = -1, plan1 = -1, plan2 = -1;
    ASSERT_EQ(writeViewpoint(connection, d, "VP1", identity, vp1), 0);
    ASSERT_EQ(writeViewpoint(connection, d, "VP2", identity, vp2), 0);
    ASSERT_EQ(writeImage(connection, d, "scan.wzc", vp1, identity, image1), 0);
    // The same file name under another viewpoint is another image, so a lookup by name alone would
    // wrongly move the first one.
    ASSERT_EQ(writeImage(connection, d, "scan.wzc", vp2, moved, image2), 0);
    EXPECT_NE(image1, image2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_images"), 2);
    ASSERT_EQ(writeTarget(connection, d, "T", image1, {}, {}, {}), 0);
    ASSERT_EQ(writeTarget(connection, d, "T", image2, {}, {}, {}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_targets"), 2);
    ASSERT_EQ(writeSurveyPoint(connection, d, "S", vp1, {1, 2, 3}), 0);
    // Name and viewpoint match the point before and only the last coordinate differs, 4 against 3,
    // yet a second row is expected. The position is thus part of what identifies a survey point.
    ASSERT_EQ(writeSurveyPoint(connection, d, "S", vp1, {1, 2, 4}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_survey_points"), 2);
    ModelPlan a, b;
    a.filename = "p\\a.dxf";
    b.filename = "p\\b.dxf";
    ASSERT_EQ(writePlan(connection, d, a, plan1), 0);
    ASSERT_EQ(writePlan(connection, d, b, plan2), 0);
    EXPECT_NE(plan1, plan2);
    // Starting from -1 shows that the call fills in the id even when it finds an existing plan
    // rather than adding one.
    long long again = -1;
    ASSERT_EQ(writePlan(connection, d, a, again), 0);
    EXPECT_EQ(again, plan1);
    ASSERT_EQ(writePicture(connection, d, plan1, "north.jpg", {}, 0), 0);
    ASSERT_EQ(writePicture(connection, d, plan2, "north.jpg", {}, 0), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_pictures"), 2);
}

TEST_F(ModelDatabaseTest, ARefusedModelNameLeavesNoRowInTheModelList)
{
    const int d = SqlDialectSqlite;
    std::string good = "plant";
    // Registering works before createModelDatabase has run, and it leaves the table that the
    // counts below read.
    ASSERT_EQ(registerModelName(connection, d, good), 0);
    // A space, a semicolon or an apostrophe gets the whole name refused. The argument then keeps
    // its value instead of becoming a database name, and the list still holds just the first
    // model.
    for (const char* refused : {"x; DROP TABLE db_models", "plant 1", "o'brien"}) {
        std::string name = refused;
        EXPECT_EQ(registerModelName(connection, d, name), OtherDatabaseError) << refused;
        EXPECT_EQ(name, refused);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_models"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_models WHERE name = 'plant'"), 1);
}

// Names that are not UTF-8 (Latin-1 from an older system) are stored so that
// they read back as the same bytes; UTF-8 names are stored as the text they
// are, as every reader of the database expects.
TEST_F(ModelDatabaseTest, NamesComeBackAsTheirBytes)
{
    const int d = SqlDialectSqlite;
    ASSERT_EQ(createModelDatabase("Pyx_plant", connection, d), 0);
    // Names that are valid UTF-8 stand beside names that are not. The first and third differ only
    // in how one letter is encoded and must remain two rows, which the count of 4 confirms.
    const std::vector<std::string> names = {"Station caf\xE9", "caf\xE9 pl\xE4n.wzc", "Station caf\xC3\xA9",
                                            "\xEE\xBE\x81 odd"};
    for (const std::string& name : names) {
        long long viewpoint = -1, image = -1;
        ASSERT_EQ(writeViewpoint(connection, d, name, moved, viewpoint), 0);
        ASSERT_EQ(writeImage(connection, d, name, viewpoint, moved, image), 0);
        // Written again, the row is found, not repeated.
        ASSERT_EQ(writeViewpoint(connection, d, name, identity, viewpoint), 0);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_viewpoints"), int(names.size()));
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_images"), int(names.size()));
    for (const char* table : {"db_viewpoints", "db_images"}) {
        QSqlQuery rows(connection);
        // Ordering by id gives the rows in the order they were written, so the result can be
        // compared with names directly.
        ASSERT_TRUE(rows.exec(QString("SELECT name FROM ") + table + " ORDER BY idd"));
        std::vector<std::string> back;
        while (rows.next())
            back.push_back(databaseText(rows.value(0)));
        EXPECT_EQ(back, names) << table;
    }
    // This compares inside the database, without databaseText, and so checks the stored form
    // itself. One match means that the UTF-8 name is plain text there and that its differently
    // encoded twin is not equal to it.
    QSqlQuery utf8(connection);
    ASSERT_TRUE(utf8.exec("SELECT COUNT(*) FROM db_viewpoints WHERE name = 'Station caf\xC3\xA9'"));
    ASSERT_TRUE(utf8.next());
    EXPECT_EQ(utf8.value(0).toInt(), 1);
}

TEST_F(ModelDatabaseTest, TheModelFileIsKeptWithItsRows)
{
    const int d = SqlDialectSqlite;
    // The starting text is not a possible result, so a changed value proves that the read replaced
    // it even when there is no model.
    std::string held = "unread";
    // A new database holds no model yet.
    ASSERT_EQ(createModelDatabase("Pyx_plant", connection, d), 0);
    ASSERT_EQ(readModelFile(connection, d, held), 0);
    EXPECT_EQ(held, "");
    ASSERT_EQ(writeModelRecord(connection, d, {}), 0);
    ASSERT_EQ(writeModelFile(connection, d, "caf\xE9 plant.sat"), 0);
    ASSERT_EQ(readModelFile(connection, d, held), 0);
    EXPECT_EQ(held, "caf\xE9 plant.sat");
    long long viewpoint = -1;
    ASSERT_EQ(writeViewpoint(connection, d, "VP", moved, viewpoint), 0);
    // Clearing empties the viewpoints and the held file name and removes the viewpoint's own
    // matrix, but the identity row has to survive because later writes refer to it.
    ASSERT_EQ(clearModelRows(connection, d), 0);
    ASSERT_EQ(readModelFile(connection, d, held), 0);
    EXPECT_EQ(held, "");
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_viewpoints"), 0);
    ModelTransform back{};
    ASSERT_EQ(readMatrix(connection, d, identityMatrixId(), back), 0);
    EXPECT_EQ(back, identity);
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_matrices"), 1);
}

TEST_F(ModelDatabaseTest, NoDialectNoStatement)
{
    long long id = -1;
    std::string name = "plant";
    // Neither number selects a dialect that has statements, so the calls must refuse before they
    // reach the database. The empty table list afterwards confirms it.
    for (int dialect : {-1, 4}) {
        EXPECT_EQ(createModelDatabase("Pyx_plant", connection, dialect), OtherDatabaseError);
        EXPECT_EQ(openModelDatabase("Pyx_plant", connection, dialect), OtherDatabaseError);
        EXPECT_EQ(registerModelName(connection, dialect, name), OtherDatabaseError);
        EXPECT_EQ(writeViewpoint(connection, dialect, "VP", moved, id), OtherDatabaseError);
    }
    EXPECT_EQ(name, "plant");
    EXPECT_TRUE(connection.tables().isEmpty());
    // The dialect is valid here; the space in the name is what gets it refused.
    EXPECT_EQ(createModelDatabase("Pyx plant", connection, SqlDialectSqlite), OtherDatabaseError);
}

}

TEST_F(ModelDatabaseTest, ARolledBackClearingLeavesTheIdentityRowInUse)
{
    // An export that replaces another model empties the rows inside its
    // transaction; when it fails and rolls back, the next export of the run
    // must still refer its identity transforms to a row that exists.
    const int d = SqlDialectSqlite;
    ASSERT_EQ(createModelDatabase("Pyx_plant", connection, d), 0);
    long long viewpoint = -1;
    ASSERT_EQ(writeViewpoint(connection, d, "VP", moved, viewpoint), 0);
    const long long before = identityMatrixId();
    ASSERT_TRUE(connection.transaction());
    ASSERT_EQ(clearModelRows(connection, d), 0);
    ASSERT_TRUE(connection.rollback());
    // A rollback restores the rows but not an id held in memory. Had the clearing switched to a
    // new identity row, that row would be gone now and the id would refer to nothing.
    EXPECT_EQ(identityMatrixId(), before);
    ModelTransform back{};
    ASSERT_EQ(readMatrix(connection, d, identityMatrixId(), back), 0);
    EXPECT_EQ(back, identity);
    long long other = -1;
    ASSERT_EQ(writeViewpoint(connection, d, "Station 2", identity, other), 0);
    // The join gives no row when matrixId points at a missing matrix, so one result proves that
    // the reference holds.
    QSqlQuery matrix(connection);
    ASSERT_TRUE(matrix.exec(QString("SELECT m.elem1 FROM db_viewpoints v JOIN db_matrices m ON m.idd = v.matrixId "
                                    "WHERE v.idd = %1")
                                .arg(other)));
    EXPECT_TRUE(matrix.next()) << "the new viewpoint's transform row exists";
    // Committed, the clearing leaves the one identity row.
    ASSERT_EQ(clearModelRows(connection, d), 0);
    // The first viewpoint's own matrix came back with the rollback, so this clearing has it to
    // remove again.
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_matrices"), 1);
    ASSERT_EQ(readMatrix(connection, d, identityMatrixId(), back), 0);
    EXPECT_EQ(back, identity);
}
