// The model report in the model database and the model rebuilt from it:
// SQLite files made here through the SQL layer.

#include "ReportTestModel.h"

#include "modeller/annotations/AnnotationStore.h"
#include "modeller/database/DatabaseConnection.h"
#include "modeller/database/ModelDatabase.h"
#include "modeller/database/SqlDialect.h"
#include "modeller/database/SqlStatements.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cmath>
#include <string>
#include <vector>
#include "tests/support/RemovedAtScopeEnd.h"

namespace {

// Exports a small scene into an SQLite file and checks the result by SQL, by comparing whole
// snapshots of the tables, or by rebuilding the model in a second window. The fixture holds one
// connection, registered as "reports", and hands it to the model database, so a test opens its
// file before it exports or rebuilds. The export's questions and errors are read from messages(),
// and the replies to its questions are queued in answers(). The SQL trace hook is process-wide
// state: it is silent during a test, and the child process of the kill test uses it to stop an
// export part way.
void quietTrace(const std::string&) {}

class ModelReportDatabase : public ReportTestModel {
protected:
    void SetUp() override
    {
        ReportTestModel::SetUp();
        // The rebuilt model makes its plan pane.
        ASSERT_NE(testApplication(), nullptr);
        // The hook in place before is kept so that TearDown can put it back for the tests that
        // follow.
        previousTrace = setSqlTraceHook(&quietTrace);
    }
    void TearDown() override
    {
        // Qt counts a connection as in use while a QSqlDatabase copy of it exists, so the copies
        // handed out and the fixture's own are replaced by empty ones before the connection is
        // closed by name.
        setModelDatabaseConnection(QSqlDatabase(), -1);
        // googletest runs TearDown even when SetUp stopped at a failed assertion, so the window is
        // tested before it is used.
        if (window && window->hasAnnotationStore()) window->getAnnotationStore()->setDatabase(QSqlDatabase(), -1);
        connection = QSqlDatabase();
        closeDatabaseConnection("reports");
        setSqlTraceHook(previousTrace);
        // Comes last because the lines above still use the window.
        ReportTestModel::TearDown();
    }

    // If the file does not open, the assertion leaves this function before the model database is
    // given the connection. The dialect is passed on as SQLite whatever openDatabaseConnection
    // reported.
    void openFile(const std::string& file, SqliteAccess access = SqliteAccess::ReadWrite)
    {
        int dialect = -1;
        connection = openDatabaseConnection("reports", dialect, suitePath(path(file)), access);
        ASSERT_TRUE(connection.isOpen());
        setModelDatabaseConnection(connection, SqlDialectSqlite);
    }

    // Gives -1 when the statement fails or yields no row, so a missing table is not mistaken for
    // an empty one.
    int count(const std::string& sql)
    {
        QSqlQuery query(connection);
        if (!query.exec(QString::fromStdString(sql)) || !query.next()) return -1;
        return query.value(0).toInt();
    }
    // Takes the first column of each row. A failing statement gives the same empty list as a
    // result without rows.
    std::vector<std::string> names(const std::string& sql)
    {
        std::vector<std::string> out;
        QSqlQuery query(connection);
        if (!query.exec(QString::fromStdString(sql))) return out;
        while (query.next()) out.push_back(query.value(0).toString().toStdString());
        return out;
    }

    // A survey point A, a viewpoint moved by (10, 0, 0) with one scan
    // seeing A and an unsurveyed C.
    void surveyedModel()
    {
        RotVkNode* survey = addSurveyNode("Survey points");
        PointObject* a = addTargetPoint(survey, "A", Vector(11, 0, 0), Vector(0, 0, 1));
        a->select();
        writeScan("s1.wzc", {{"A", Vector(1, 0.5, 0), true}, {"C", Vector(3, 0, 0), true}});
        // The scan's own coordinates become world coordinates by a turn of 0.5 about z and a move
        // of 10 along x: A, seen at (1, 0.5, 0), lands near (10.64, 0.92, 0), while its surveyed
        // place is (11, 0, 0).
        addScanNode(addViewpointAt("Station 1", Vector(0, 0, 0.5), Vector(10, 0, 0)), "s1.wzc");
    }

    // Every row of the model tables and the model list, table by table, as
    // the bytes their names came from.
    std::vector<std::string> snapshot()
    {
        std::vector<std::string> rows;
        for (const char* table : {"db_models", "db_model", "db_matrices", "db_viewpoints", "db_images",
                                  "db_survey_points", "db_targets", "db_plans", "db_pictures"}) {
            QSqlQuery query(connection);
            // db_models is read without ORDER BY; the other tables are ordered by idd so that two
            // snapshots can be compared row by row.
            const bool hasKey = std::string(table) != "db_models";
            if (!query.exec(QString("SELECT * FROM ") + table + (hasKey ? " ORDER BY idd" : ""))) {
                // A table that cannot be read leaves a line of its own, whereas an empty table
                // leaves none, so the two states give different snapshots.
                rows.push_back(std::string(table) + ": none");
                continue;
            }
            while (query.next()) {
                std::string row = table;
                for (int i = 0; i < query.record().count(); ++i) {
                    // The server's clock is no part of the export's rows.
                    if (query.record().fieldName(i) == "modifiedTime") continue;
                    row += "|" + databaseText(query.value(i));
                }
                rows.push_back(row);
            }
        }
        return rows;
    }

    // Viewpoints "Station 1" .. "Station n", each with one scan, turned and
    // moved by `offset`.
    void stations(int n, double offset)
    {
        // The offset goes into both the turn and the y position: with offset 1, station 2 is
        // turned by 1.2 about z and stands at (2, 1, 0).
        for (int i = 1; i <= n; ++i) {
            const std::string name = "Station " + std::to_string(i);
            RotVkNode* viewpoint = addViewpointAt(name.c_str(), Vector(0, 0, 0.1 * i + offset), Vector(i, offset, 0));
            addScanNode(viewpoint, "scan" + std::to_string(i) + ".wzc");
        }
    }
    void moveStations(double offset)
    {
        RotVkNode* root = world();
        // The first three children of the root are left as they are. The values come from the
        // child's index and not from the station's number, so child 3 is moved to x = 3 with a
        // turn of 0.3 plus the offset.
        for (int i = 3; i < root->getChildCount(); ++i)
            root->getChildNode(i)->setFullTransform(Vector(0, 0, 0.1 * i + offset), Vector(i, offset, 0));
    }

    // The export run by a child process that is killed at the given statement.
    void exportKilledAt(int statement)
    {
        // An SQLite connection must not be carried across fork(), so the parent gives up its own
        // first and the child opens another.
        connection = QSqlDatabase();
        setModelDatabaseConnection(QSqlDatabase(), -1);
        closeDatabaseConnection("reports");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int dialect = -1;
            QSqlDatabase own =
                openDatabaseConnection("reports", dialect, suitePath(path("models.db")), SqliteAccess::ReadWrite);
            setModelDatabaseConnection(own, dialect);
            // The counter is set and the hook installed after the database has been opened, so
            // statements run while opening are not counted.
            killAtStatement() = statement;
            setSqlTraceHook(&killingTrace);
            writeModelReportDatabase(world());
            // Reached when the export finishes before the chosen statement, which the parent sees
            // as a normal exit and reports. _exit skips the destructors and exit handlers that the
            // child inherited from the test process.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the export ended before statement " << statement;
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        // SIGKILL cannot be caught, so the child ran no rollback or cleanup. Recovering the file
        // is left to SQLite when this new connection reads it.
        openFile("models.db");
    }
    // The child sets its own copy of this counter after the fork; the parent's stays 0.
    static int& killAtStatement()
    {
        static int n = 0;
        return n;
    }
    static void killingTrace(const std::string&)
    {
        // Counts down before comparing: from 3 the first two calls leave 2 and 1, and the third
        // reaches 0 and kills the process.
        if (--killAtStatement() <= 0) raise(SIGKILL);
    }

    QSqlDatabase connection;
    SqlTraceHook previousTrace = nullptr;
};

}  // namespace

TEST_F(ModelReportDatabase, AKilledExportLeavesThePreviousExportWhole)
{
    openFile("models.db");
    stations(8, 0.0);
    ASSERT_TRUE(writeModelReportDatabase(world()));
    const std::vector<std::string> first = snapshot();
    // One row more than the eight stations, as the survey viewpoint is exported too.
    ASSERT_EQ(count("SELECT COUNT(*) FROM db_viewpoints"), 9);
    // The stations must differ from the first export, or an interrupted export that had replaced
    // rows could still match the old snapshot.
    moveStations(1.0);
    for (int statement : {3, 12, 25, 40}) {
        SCOPED_TRACE(statement);
        exportKilledAt(statement);
        // Declared inside the loop so that the query is gone before the next pass closes the
        // connection.
        QSqlQuery check(connection);
        ASSERT_TRUE(check.exec("PRAGMA integrity_check") && check.next());
        EXPECT_EQ(check.value(0).toString(), "ok");
        EXPECT_EQ(snapshot(), first);
    }
    // An export that runs to its end replaces the previous one.
    ASSERT_TRUE(writeModelReportDatabase(world()));
    // Shows that the moved stations do change the rows; without it the comparisons in the loop
    // would prove nothing.
    EXPECT_NE(snapshot(), first);
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_viewpoints"), 9);
}

TEST_F(ModelReportDatabase, AFailingRowLeavesThePreviousExportWhole)
{
    openFile("models.db");
    stations(3, 0.0);
    ASSERT_TRUE(writeModelReportDatabase(world()));
    const std::vector<std::string> first = snapshot();
    // The database refuses one viewpoint of the next export, after the
    // earlier ones were written.
    QSqlQuery trigger(connection);
    // RAISE(ABORT) undoes the refused statement alone and leaves the transaction open, so the rows
    // written before it disappear only if the export rolls back as a whole.
    ASSERT_TRUE(trigger.exec("CREATE TRIGGER refuse BEFORE INSERT ON db_viewpoints WHEN NEW.name = 'Station 4' "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const std::vector<std::string> armed = snapshot();
    // The earlier stations move as well, so any of their new rows that stayed behind would show in
    // the snapshot.
    moveStations(1.0);
    RotVkNode* extra = addViewpointAt("Station 4", Vector(), Vector(4, 4, 4));
    addScanNode(extra, "scan4.wzc");
    messages().clear();
    EXPECT_FALSE(writeModelReportDatabase(world()));
    ASSERT_FALSE(messages().empty());
    // rfind from position 0 tests for a prefix, which leaves the rest of the message free. The two
    // spaces before "inserting" belong to the expected text.
    EXPECT_EQ(messages().back().first.rfind("Database access failed when  inserting viewpoint data. ", 0), 0u)
        << messages().back().first;
    EXPECT_EQ(snapshot(), armed);
    // The trigger is not a row of the tables read, so arming it must not have changed the
    // snapshot.
    EXPECT_EQ(armed, first);
}

// A viewpoint and a scan named in Latin-1 bytes: the rows keep the bytes, and
// the model rebuilt from them names the scan file that exists.
TEST_F(ModelReportDatabase, NamesThatAreNotUtf8ComeBackAsTheirBytes)
{
    openFile("models.db");
    const std::string station = "Station caf\xE9";
    const std::string scanFile = "caf\xE9 pl\xE4n.wzc";
    const RemovedAtScopeEnd removed(path(scanFile));
    writeScan(scanFile, {{"A", Vector(1, 0.5, 0), true}});
    ASSERT_TRUE(fileExists(suitePath(path(scanFile))));
    addScanNode(addViewpointAt(station.c_str(), Vector(), Vector(1, 2, 3)), scanFile);
    ASSERT_TRUE(writeModelReportDatabase(world()));

    auto rebuilt = std::make_unique<threeDrawMulti_c>(true);
    RotVkNode* root = rebuilt->getRootNode();
    // A new window's root already has children, so rebuilt viewpoints are found by counting on
    // from here: the survey viewpoint first, then the station.
    const int before = root->getChildCount();
    ASSERT_TRUE(root->buildFromModelDatabase("plant"));
    ASSERT_EQ(root->getChildCount(), before + 2);
    RotVkNode* viewpoint = root->getChildNode(before + 1);
    EXPECT_EQ(viewpoint->getNameString(), station);
    ASSERT_EQ(viewpoint->getChildCount(), 1);
    const std::string name = viewpoint->getChildNode(0)->getNameString();
    EXPECT_EQ(name, scanFile);
    // The search goes by the rebuilt name, so a byte changed on the way through the database would
    // leave the file unfound.
    EXPECT_FALSE(findFileInSearchPath(enabledSearchDirectories(), name, false).empty());
    rebuilt.reset();
}

// One SQLite file, three models exported in turn: each export into a file
// that holds another model asks first; the file holds one model at a time,
// and a model is rebuilt only under its own name.
TEST_F(ModelReportDatabase, ModelsShareNoDatabase)
{
    openFile("models.db");
    AnnotationStore* store = window->getAnnotationStore();
    const auto exportAs = [&](const std::string& file, double offset, int answer) {
        window->setFileName(path(file));
        // An export leaves its database name with the model. Clearing it makes the next export
        // take the name from the model file just set.
        store->setDatabaseName("");
        moveStations(offset);
        // 1 accepts the replacement and 0 declines it. An export that asks nothing leaves the
        // answer unused.
        answers() = {answer};
        messages().clear();
        return writeModelReportDatabase(world());
    };
    stations(2, 0.0);
    ASSERT_TRUE(exportAs("plant 1.sat", 0.0, 1));
    EXPECT_TRUE(messages().empty());
    const std::vector<std::string> first = snapshot();

    // Declined: nothing written.
    EXPECT_FALSE(exportAs("plant1.sat", 1.0, 0));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].first,
              "The database holds the model \"plant 1.sat\".\nDo you wish to replace it with the model "
              "\"plant1.sat\"?");
    EXPECT_EQ(snapshot(), first);

    // Accepted: the file holds the new model alone.
    ASSERT_TRUE(exportAs("plant1.sat", 1.0, 1));
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_EQ(names("SELECT name FROM db_models"), std::vector<std::string>{"plant1"});
    EXPECT_EQ(names("SELECT modelFile FROM db_model"), std::vector<std::string>{"plant1.sat"});
    // Two stations and the survey viewpoint. The survey has no points here, so the scans of the
    // two stations are the only image rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_viewpoints"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_images"), 2);

    // The same model again asks nothing.
    ASSERT_TRUE(exportAs("plant1.sat", 2.0, 0));
    // The queued answer was 0, so a question would have been declined and the export would have
    // failed.
    EXPECT_TRUE(messages().empty());

    ASSERT_TRUE(exportAs("other.sat", 3.0, 1));
    ASSERT_EQ(messages().size(), 1u);
    // substr(4) drops the "Pyx_" prefix, as the rebuild takes the name without it. After the last
    // export the file holds "other" alone, so the two earlier names must be refused and add no
    // child.
    for (const auto& [model, held] : {std::pair<std::string, bool>{"other", true}, {"plant1", false}, {modelDatabaseName("plant 1.sat").substr(4), false}}) {
        auto rebuilt = std::make_unique<threeDrawMulti_c>(true);
        RotVkNode* root = rebuilt->getRootNode();
        const int before = root->getChildCount();
        EXPECT_EQ(root->buildFromModelDatabase(model), held) << model;
        EXPECT_EQ(root->getChildCount(), before + (held ? 3 : 0)) << model;
        if (held) {
            // The y position is the offset of the last export, 3.0, and not that of an earlier
            // model in the file.
            EXPECT_NEAR(root->getChildNode(before + 1)->getTranslation().y, 3.0, 1e-9);
        }
    }
}

TEST_F(ModelReportDatabase, TheReportIsWrittenAsRowsOfTheModelsDatabase)
{
    openFile("models.db");
    surveyedModel();
    ASSERT_TRUE(writeModelReportDatabase(world()));
    // The name came from the model file and stays with the model.
    EXPECT_EQ(window->getAnnotationStore()->getDatabaseName(), "Pyx_plant");
    EXPECT_EQ(names("SELECT name FROM db_models"), std::vector<std::string>{"plant"});
    EXPECT_EQ(names("SELECT name FROM db_viewpoints ORDER BY idd"),
              (std::vector<std::string>{"Survey", "Station 1"}));
    EXPECT_EQ(names("SELECT name FROM db_images ORDER BY idd"),
              (std::vector<std::string>{"Survey points", "s1.wzc"}));
    // Only the matched target has a row, with its discrepancy.
    EXPECT_EQ(names("SELECT name FROM db_targets"), std::vector<std::string>{"A"});
    // A seen at (1, 0.5, 0) by a scan turned by 0.5 about z and moved by
    // (10, 0, 0); surveyed at (11, 0, 0).
    const std::vector<std::string> dy = names("SELECT discrepancyY FROM db_targets");
    ASSERT_EQ(dy.size(), 1u);
    // The expected value is surveyed minus seen: 0 - (sin 0.5 + 0.5 cos 0.5), or about -0.918. The
    // tolerance allows for the digits lost when the number is stored and read back as text.
    EXPECT_NEAR(std::stod(dy[0]), -(std::sin(0.5) + 0.5 * std::cos(0.5)), 1e-5);
    // The local position is the one in the scan's own coordinates, without the station's turn and
    // move.
    EXPECT_EQ(names("SELECT posLocalY FROM db_targets"), std::vector<std::string>{"0.5"});
    EXPECT_EQ(names("SELECT name FROM db_survey_points"), std::vector<std::string>{"A"});

    // Written again: the rows are updated, not repeated.
    ASSERT_TRUE(writeModelReportDatabase(world()));
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_viewpoints"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_targets"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_models"), 1);
}

TEST_F(ModelReportDatabase, TargetsAreMatchedAgainstTheFirstSurveySetAsInTheFile)
{
    openFile("models.db");
    surveyedModel();
    // A second survey set surveys C: neither form of the report takes it.
    addTargetPoint(addSurveyNode("More survey points"), "C", Vector(13, 0, 0), Vector(0, 0, 1));
    const std::string text = modelReportText(world());
    const auto c = text.find("<Target:name>C</Target:name>");
    ASSERT_NE(c, std::string::npos);
    // The warning stands before the target's name in the text, so the search runs backwards from
    // the name.
    EXPECT_NE(text.rfind("warning=\"No correspondence with survey data exists!\">", c), std::string::npos);
    ASSERT_TRUE(writeModelReportDatabase(world()));
    EXPECT_EQ(names("SELECT name FROM db_targets"), std::vector<std::string>{"A"});
}

TEST_F(ModelReportDatabase, AnOutsideReaderReadsTheWrittenDatabase)
{
    if (QStandardPaths::findExecutable("sqlite3").isEmpty()) GTEST_SKIP() << "no sqlite3";
    openFile("models.db");
    surveyedModel();
    ASSERT_TRUE(writeModelReportDatabase(world()));
    QProcess reader;
    // The tool runs as another process while this connection is still open, so it sees the rows
    // only if the export has committed them and holds no lock that keeps readers out.
    reader.start("sqlite3", {QString::fromStdString(path("models.db")), "SELECT name FROM db_targets;"});
    ASSERT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(reader.exitCode(), 0);
    EXPECT_EQ(reader.readAllStandardOutput().trimmed().toStdString(), "A");
}

TEST_F(ModelReportDatabase, AFailedTableCreationIsToldWithItsStatus)
{
    // SQLite takes a file of zero length as an empty database, so opening it read-only succeeds
    // and the first failure comes from creating the tables.
    QFile(QString::fromStdString(path("empty.db"))).open(QIODevice::WriteOnly);
    openFile("empty.db", SqliteAccess::ReadOnly);
    EXPECT_FALSE(writeModelReportDatabase(world()));
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().first.rfind("Database access failed when  creating model database tables. ", 0), 0u)
        << messages().back().first;
    EXPECT_EQ(messages().back().second, 0);
}

TEST_F(ModelReportDatabase, AnExportedModelIsRebuiltFromItsDatabase)
{
    openFile("models.db");
    surveyedModel();
    ASSERT_TRUE(writeModelReportDatabase(world()));

    auto rebuilt = std::make_unique<threeDrawMulti_c>(true);
    RotVkNode* root = rebuilt->getRootNode();
    const int before = root->getChildCount();
    ASSERT_TRUE(root->buildFromModelDatabase("plant"));
    EXPECT_EQ(rebuilt->getAnnotationStore()->getDatabaseName(), "Pyx_plant");
    ASSERT_EQ(root->getChildCount(), before + 2);
    RotVkNode* station = root->getChildNode(before + 1);
    EXPECT_EQ(station->getNameString(), "Station 1");
    EXPECT_NEAR(station->getTranslation().x, 10.0, 1e-6);
    EXPECT_NEAR(station->getRotation().z, 0.5, 1e-6);
    ASSERT_EQ(station->getChildCount(), 1);
    auto* scan = dynamic_cast<ImageNode*>(station->getChildNode(0));
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(scan->getNameString(), "s1.wzc");
    // The rebuild makes the scan's node from its name and leaves the image unloaded.
    EXPECT_FALSE(scan->isImageLoaded());
    // The survey point comes back on its viewpoint.
    RotVkNode* survey = root->getChildNode(before);
    // The new window has a survey viewpoint of its own: the tree names the
    // rebuilt one uniquely.
    EXPECT_EQ(survey->getNameString().rfind("Survey", 0), 0u);
    // The point is looked up by name below the survey viewpoint, so the level at which it hangs is
    // left open.
    EXPECT_NE(survey->findObjectByName("A"), nullptr);
    rebuilt.reset();
}

TEST_F(ModelReportDatabase, AnEmptyModelDatabaseGivesAnEmptyModel)
{
    openFile("models.db");
    ASSERT_EQ(createModelDatabase("Pyx_empty", connection, SqlDialectSqlite), 0);
    RotVkNode* root = world();
    const int before = root->getChildCount();
    // A database with tables but no viewpoints counts as a successful rebuild, unlike a name for
    // which no database is found.
    EXPECT_TRUE(root->buildFromModelDatabase("empty"));
    EXPECT_EQ(root->getChildCount(), before);
}

TEST_F(ModelReportDatabase, AMissingMatrixStopsAfterTheEarlierViewpoints)
{
    openFile("models.db");
    ASSERT_EQ(createModelDatabase("Pyx_broken", connection, SqlDialectSqlite), 0);
    long long first = -1;
    const ModelTransform identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(writeViewpoint(connection, SqlDialectSqlite, "Good", identity, first), 0);
    QSqlQuery insert(connection);
    // Matrix 9999 was never written, as the only matrix in this database came with the viewpoint
    // "Good".
    ASSERT_TRUE(insert.exec("INSERT INTO db_viewpoints (name, matrixId) VALUES ('Lost', 9999)"));
    RotVkNode* root = world();
    const int before = root->getChildCount();
    EXPECT_FALSE(root->buildFromModelDatabase("broken"));
    // A failed rebuild does not take back what it has added: "Good" was read before the missing
    // matrix was met and stays in the tree.
    ASSERT_EQ(root->getChildCount(), before + 1);
    RotVkNode* good = root->getChildNode(before);
    EXPECT_EQ(good->getNameString(), "Good");
    EXPECT_NEAR(good->getTranslation().x, 0.0, 1e-12);
    EXPECT_NEAR(good->getRotation().x, 0.0, 1e-12);
}

TEST_F(ModelReportDatabase, AModelNameOfOtherCharactersNamesNoDatabase)
{
    openFile("models.db");
    RotVkNode* root = world();
    const int before = root->getChildCount();
    EXPECT_FALSE(root->buildFromModelDatabase("x; DROP TABLE db_models"));
    EXPECT_EQ(root->getChildCount(), before);
}

// A model whose annotations named its database long ago keeps that name: its
// exports find their own model there and it is rebuilt under that name.
TEST_F(ModelReportDatabase, ADatabaseNameKeptByTheModelIsItsOwn)
{
    openFile("models.db");
    window->setFileName(path("Plant A-1.sat"));
    window->getAnnotationStore()->setDatabaseName("Pyx_PlantA1");
    stations(1, 0.0);
    // The first pass makes the database and the second finds the model already there. With 0
    // queued, a question in either pass would be declined and fail the export.
    for (int pass = 0; pass < 2; ++pass) {
        messages().clear();
        answers() = {0};
        ASSERT_TRUE(writeModelReportDatabase(world())) << pass;
        EXPECT_TRUE(messages().empty()) << pass;
    }
    EXPECT_EQ(names("SELECT name FROM db_models"), std::vector<std::string>{"PlantA1"});
    auto rebuilt = std::make_unique<threeDrawMulti_c>(true);
    RotVkNode* root = rebuilt->getRootNode();
    const int before = root->getChildCount();
    EXPECT_TRUE(root->buildFromModelDatabase("PlantA1"));
    EXPECT_EQ(root->getChildCount(), before + 2);
}
