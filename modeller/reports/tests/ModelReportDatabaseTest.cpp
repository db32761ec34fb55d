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

#include <cmath>
#include <string>
#include <vector>

namespace {

// Writes a small surveyed model through writeModelReportDatabase into a SQLite file and checks it
// with queries, with a separate reader process, or by building a node tree back from the rows. A
// test calls openFile before it writes or rebuilds, because both work on the connection that
// openFile hands to setModelDatabaseConnection. The helpers names and count read over that same
// connection. TearDown takes the handles away again before the connection is closed.
void quietTrace(const std::string&) {}

class ModelReportDatabase : public ReportTestModel {
protected:
    void SetUp() override
    {
        ReportTestModel::SetUp();
        // The rebuilt model makes its plan pane.
        ASSERT_NE(testApplication(), nullptr);
        previousTrace = setSqlTraceHook(&quietTrace);
    }
    // Copies of a QSqlDatabase share one connection, so the module, the annotation store and the
    // fixture give up theirs before the named connection is closed. The base TearDown comes last
    // because window is still used here.
    void TearDown() override
    {
        setModelDatabaseConnection(QSqlDatabase(), -1);
        if (window && window->hasAnnotationStore()) window->getAnnotationStore()->setDatabase(QSqlDatabase(), -1);
        connection = QSqlDatabase();
        closeDatabaseConnection("reports");
        setSqlTraceHook(previousTrace);
        ReportTestModel::TearDown();
    }

    // A failed ASSERT ends just this helper, not the test that called it; the module then gets no
    // connection from here.
    void openFile(const std::string& file, SqliteAccess access = SqliteAccess::ReadWrite)
    {
        int dialect = -1;
        connection = openDatabaseConnection("reports", dialect, suitePath(path(file)), access);
        ASSERT_TRUE(connection.isOpen());
        setModelDatabaseConnection(connection, SqlDialectSqlite);
    }

    // Gives -1 for a failed query or one without rows, which no COUNT(*) can return.
    int count(const std::string& sql)
    {
        QSqlQuery query(connection);
        if (!query.exec(QString::fromStdString(sql)) || !query.next()) return -1;
        return query.value(0).toInt();
    }
    // Reads the first column of each row as text. A failed query gives the same empty list as no
    // rows, so the tests compare with names they expect.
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
        addScanNode(addViewpointAt("Station 1", Vector(0, 0, 0.5), Vector(10, 0, 0)), "s1.wzc");
    }

    QSqlDatabase connection;
    SqlTraceHook previousTrace = nullptr;
};

}  // namespace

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
    // The discrepancy is the surveyed position minus the seen one. The turn by 0.5 takes (1, 0.5,
    // 0) to y = sin 0.5 + 0.5 cos 0.5, about 0.918, and the move adds nothing to y. The survey has
    // y = 0, which leaves about -0.918.
    EXPECT_NEAR(std::stod(dy[0]), -(std::sin(0.5) + 0.5 * std::cos(0.5)), 1e-5);
    EXPECT_EQ(names("SELECT posLocalY FROM db_targets"), std::vector<std::string>{"0.5"});
    EXPECT_EQ(names("SELECT name FROM db_survey_points"), std::vector<std::string>{"A"});

    // Written again: the rows are updated, not repeated.
    ASSERT_TRUE(writeModelReportDatabase(world()));
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_viewpoints"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_targets"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_models"), 1);
}

TEST_F(ModelReportDatabase, AnOutsideReaderReadsTheWrittenDatabase)
{
    if (QStandardPaths::findExecutable("sqlite3").isEmpty()) GTEST_SKIP() << "no sqlite3";
    openFile("models.db");
    surveyedModel();
    ASSERT_TRUE(writeModelReportDatabase(world()));
    QProcess reader;
    // The test's own connection is still open here. Another process sees only committed rows, so
    // this also shows that the report leaves no transaction pending.
    reader.start("sqlite3", {QString::fromStdString(path("models.db")), "SELECT name FROM db_targets;"});
    ASSERT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(reader.exitCode(), 0);
    EXPECT_EQ(reader.readAllStandardOutput().trimmed().toStdString(), "A");
}

TEST_F(ModelReportDatabase, AFailedTableCreationIsToldWithItsStatus)
{
    // A read-only open does not create a file, so an empty one is made first. SQLite takes zero
    // bytes as a database without tables, and creating tables in it then fails.
    QFile(QString::fromStdString(path("empty.db"))).open(QIODevice::WriteOnly);
    openFile("empty.db", SqliteAccess::ReadOnly);
    EXPECT_FALSE(writeModelReportDatabase(world()));
    ASSERT_FALSE(messages().empty());
    // rfind from position 0 tests for a prefix; the status text after it is left open.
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
    // A new root already has children of its own, so the rebuilt viewpoints are counted from here:
    // the survey at before, Station 1 at before + 1.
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
    EXPECT_FALSE(scan->isImageLoaded());
    // The survey point comes back on its viewpoint.
    RotVkNode* survey = root->getChildNode(before);
    // The new window has a survey viewpoint of its own: the tree names the
    // rebuilt one uniquely.
    EXPECT_EQ(survey->getNameString().rfind("Survey", 0), 0u);
    EXPECT_NE(survey->findObjectByName("A"), nullptr);
    // TearDown detaches the store of window alone, so this second window must be gone before it
    // runs.
    rebuilt.reset();
}

TEST_F(ModelReportDatabase, AnEmptyModelDatabaseGivesAnEmptyModel)
{
    openFile("models.db");
    ASSERT_EQ(createModelDatabase("Pyx_empty", connection, SqlDialectSqlite), 0);
    RotVkNode* root = world();
    const int before = root->getChildCount();
    // Tables without rows count as a successful build that adds no nodes.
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
    ASSERT_TRUE(insert.exec("INSERT INTO db_viewpoints (name, matrixId) VALUES ('Lost', 9999)"));
    RotVkNode* root = world();
    const int before = root->getChildCount();
    EXPECT_FALSE(root->buildFromModelDatabase("broken"));
    // The failed build is not rolled back: Good, read before the row whose matrix 9999 does not
    // exist, stays in the tree although the call returned false.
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
    // The model name becomes part of a database name, as plant becomes Pyx_plant. A name with a
    // semicolon and spaces is refused, and the tree stays as it was.
    EXPECT_FALSE(root->buildFromModelDatabase("x; DROP TABLE db_models"));
    EXPECT_EQ(root->getChildCount(), before);
}
