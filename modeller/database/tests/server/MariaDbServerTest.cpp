// The MySQL texts of the SQL layer on a real server: a private MariaDB
// server made in a scratch folder (no networking, a socket in the folder,
// no root password), reached through Qt's MySQL driver. Skipped when the
// machine has no MariaDB server or Qt has no MySQL driver.

#include "modeller/database/ModelDatabase.h"
#include "modeller/database/SqlDialect.h"
#include "modeller/database/SqlErrorClass.h"
#include "modeller/database/SqlStatements.h"
#include "modeller/database/SqlStatus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// Swallows the trace lines while a server test runs.
void quiet(const std::string&) {}

// Tries the path first and then the sbin folders, which an ordinary user's path often leaves out.
// An empty result makes start() report that there is no server.
QString serverProgram()
{
    QString found = QStandardPaths::findExecutable("mariadbd");
    if (found.isEmpty())
        found = QStandardPaths::findExecutable("mariadbd", {"/usr/sbin", "/usr/local/sbin"});
    return found;
}

// The system tables a fresh data folder needs, as the server's own
// installer feeds them in.
QString systemTablesFolder()
{
    // The first folder that holds the tables script wins. Finding none counts as having no server,
    // so the tests are skipped.
    for (const char* folder : {"/usr/share/mysql", "/usr/share/mariadb"})
        if (QFileInfo::exists(QString(folder) + "/mysql_system_tables.sql"))
            return folder;
    return {};
}

// Owns a scratch folder, the server process working in it and the Qt connection named mariadb.
// start() runs the program twice, once to make the system tables and once as the server, then
// tries connect() until it succeeds. It can give up at any stage, so stop() checks what exists
// before taking it down and may be called again.
class PrivateServer {
public:
    // Empty when the server runs, else why it does not.
    QString start()
    {
        if (!folder.isValid())
            return "no scratch folder";
        const QString program = serverProgram();
        const QString tables = systemTablesFolder();
        if (program.isEmpty() || tables.isEmpty())
            return "no MariaDB server on this machine";
        const QString data = folder.filePath("data");
        socket = folder.filePath("server.sock");
        // Temporary tables go in the scratch folder too: in the shared /tmp
        // another process may clear them under a server at work.
        const QString temporary = folder.filePath("tmp");
        // MariaDB accepts --no-defaults only as the first option. It keeps the machine's own
        // configuration files from being read.
        QStringList common = {"--no-defaults", "--datadir=" + data, "--tmpdir=" + temporary,
                              "--innodb-buffer-pool-size=16M", "--skip-log-bin"};
        // The server refuses to run as root unless told to.
        if (::geteuid() == 0)
            common << "--user=root";

        QFile::remove(data);
        if (!QDir().mkpath(data) || !QDir().mkpath(temporary))
            return "no data folder";
        QProcess bootstrap;
        // Errors go to the same stream as the output, so the message returned on failure can quote
        // them.
        bootstrap.setProcessChannelMode(QProcess::MergedChannels);
        // In bootstrap mode the server reads SQL from its standard input, runs it without taking
        // connections, and ends.
        bootstrap.start(program, QStringList(common) << "--bootstrap");
        if (!bootstrap.waitForStarted(30000))
            return "the server could not be started";
        // The scripts work in the current database, so mysql has to be made and selected before
        // they are fed in.
        bootstrap.write("CREATE DATABASE mysql;\nUSE mysql;\n");
        // The order matters: the second script puts rows into the tables made by the first.
        for (const char* file : {"mysql_system_tables.sql", "mysql_system_tables_data.sql"}) {
            QFile sql(tables + "/" + file);
            if (!sql.open(QIODevice::ReadOnly))
                return QString("cannot read ") + file;
            bootstrap.write(sql.readAll());
        }
        // The end of the input tells the bootstrap run to finish; without it the wait below would
        // use up its two minutes.
        bootstrap.closeWriteChannel();
        if (!bootstrap.waitForFinished(120000) || bootstrap.exitCode() != 0)
            return "the system tables could not be made: " + QString::fromLocal8Bit(bootstrap.readAll());

        server = std::make_unique<QProcess>();
        server->setProcessChannelMode(QProcess::MergedChannels);
        // Without networking no port is opened, so a server already running on the machine is not
        // in the way.
        server->start(program, QStringList(common) << "--skip-networking"
                                                   << "--socket=" + socket
                                                   << "--pid-file=" + folder.filePath("server.pid"));
        if (!server->waitForStarted(30000))
            return "the server could not be started";
        // Ready once it takes connections on its socket.
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired()) {
            // A server that died is reported at once with its output, instead of after the whole
            // deadline.
            if (server->state() != QProcess::Running)
                return "the server stopped: " + QString::fromLocal8Bit(server->readAll());
            // The socket file alone does not prove that the server answers, so a real connection
            // decides.
            if (QFileInfo::exists(socket) && connect())
                return {};
            // Paces the loop at up to 200 milliseconds a turn. No event loop runs here, so this
            // wait is also what lets QProcess notice that the server has ended.
            server->waitForReadyRead(200);
        }
        return "the server did not come up";
    }
    bool connect()
    {
        // Called repeatedly while the server comes up, so the name is reused: adding it a second
        // time would replace the connection with a warning from Qt. The false stops database()
        // from opening it before the user and socket are set.
        QSqlDatabase made = QSqlDatabase::contains("mariadb") ? QSqlDatabase::database("mariadb", false)
                                                              : QSqlDatabase::addDatabase("QMYSQL", "mariadb");
        made.setUserName("root");
        made.setConnectOptions("UNIX_SOCKET=" + socket);
        if (!made.open())
            return false;
        // Set only after a successful open, so the member does not hold a connection that never
        // worked.
        connection = made;
        return true;
    }
    void stop()
    {
        // The member's handle has to go before the name is removed, and the one used for closing
        // lives only for its own statement. The connection ends before the server does.
        connection = QSqlDatabase();
        if (QSqlDatabase::contains("mariadb")) {
            QSqlDatabase::database("mariadb", false).close();
            QSqlDatabase::removeDatabase("mariadb");
        }
        if (server && server->state() == QProcess::Running) {
            // Asks for an orderly shutdown first; a server that has not ended after a minute is
            // killed.
            server->terminate();
            if (!server->waitForFinished(60000)) {
                server->kill();
                server->waitForFinished(10000);
            }
        }
        server.reset();
    }
    // Runs before the members are destroyed, so the server has let go of its files when the folder
    // is deleted.
    ~PrivateServer() { stop(); }

    QTemporaryDir folder;
    QString socket;
    std::unique_ptr<QProcess> server;
    QSqlDatabase connection;
};

const ModelTransform identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Read row by row, a quarter turn about z and a shift by 5, 6 and 7. It is not symmetric, so a
// matrix stored with rows and columns exchanged would not compare equal.
const ModelTransform moved{0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};

// googletest makes a new fixture for each test, so each has a server and data folder of its own
// and sees nothing made by another. The price is a full bootstrap every time.
class MariaDbServer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            // The application keeps referring to argc and argv, so they have to outlive this
            // function.
            static int argc = 1;
            static char* argv[] = {const_cast<char*>("database_server_tests"), nullptr};
            new QCoreApplication(argc, argv);
        }
    }
    void SetUp() override
    {
        if (!QSqlDatabase::isDriverAvailable("QMYSQL"))
            GTEST_SKIP() << "Qt has no MySQL driver here";
        const QString failed = server.start();
        // Only a missing server is a reason to skip; any other message from start() is a failure.
        // The text has to match the one returned there word for word.
        if (failed == "no MariaDB server on this machine")
            GTEST_SKIP() << failed.toStdString();
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        dialect = sqlDialectOfDriver(server.connection.driverName().toStdString());
        ASSERT_EQ(dialect, SqlDialectMySql);
        previousTrace = setSqlTraceHook(&quiet);
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp. previousTrace is then still null and
        // the hook is left alone.
        if (previousTrace != nullptr)
            setSqlTraceHook(previousTrace);
        server.stop();
    }
    int count(const std::string& sql)
    {
        QSqlQuery query(server.connection);
        if (!query.exec(QString::fromStdString(sql)) || !query.next())
            return -1;
        return query.value(0).toInt();
    }

    PrivateServer server;
    int dialect = -1;
    SqlTraceHook previousTrace = nullptr;
};

}  // namespace

TEST_F(MariaDbServer, DatabasesAndTheAnnotationTablesAreMadeOnceAndSelected)
{
    QSqlDatabase& c = server.connection;
    ASSERT_EQ(createSqlDatabase("Pyx_Unit3east", c, dialect), 0);
    // Made again, it is selected, not an error.
    ASSERT_EQ(createSqlDatabase("Pyx_Unit3east", c, dialect), 0);
    ASSERT_EQ(useSqlDatabase("Pyx_Unit3east", c, dialect), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name = 'Pyx_Unit3east'"), 1);
    // Names of other characters never reach the server.
    EXPECT_EQ(useSqlDatabase("pump-room", c, dialect), OtherDatabaseError);
    EXPECT_EQ(createSqlDatabase("x; DROP DATABASE mysql", c, dialect), OtherDatabaseError);
    // The system database still stands, so no part of the refused name was run.
    EXPECT_EQ(count("SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name = 'mysql'"), 1);

    ASSERT_EQ(ensureAnnotationTables(c, dialect), 0);
    const QStringList tables = c.tables();
    for (const char* table : {"db_annotations", "db_annotation_scans", "db_fonts"})
        EXPECT_TRUE(tables.contains(table)) << table;
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_fonts"), 1) << "the default font";
    // Set up again: nothing added, the columns already there.
    ASSERT_EQ(ensureAnnotationTables(c, dialect), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_fonts"), 1);

    // One of the two tables alone is a damaged database, left as it is.
    ASSERT_EQ(createSqlDatabase("Pyx_Half", c, dialect), 0);
    ASSERT_EQ(useSqlDatabase("Pyx_Half", c, dialect), 0);
    // A single column is enough: the check is about which tables exist, before their columns
    // matter.
    ASSERT_TRUE(QSqlQuery(c).exec("CREATE TABLE db_annotations (idd INT AUTO_INCREMENT PRIMARY KEY)"));
    EXPECT_EQ(ensureAnnotationTables(c, dialect), AnnotationTablesCorrupted);
    EXPECT_FALSE(c.tables().contains("db_annotation_scans"));
}

TEST_F(MariaDbServer, TheServersErrorsAreClassified)
{
    QSqlDatabase& c = server.connection;
    ASSERT_EQ(createSqlDatabase("Pyx_errors", c, dialect), 0);
    ASSERT_EQ(useSqlDatabase("Pyx_errors", c, dialect), 0);
    // Each failure gets a query of its own, since the class is read from the query that failed.
    QSqlQuery missing(c);
    EXPECT_FALSE(missing.exec("SELECT * FROM db_nothing"));
    EXPECT_EQ(SqlErrorClass(missing), UnknownTable);
    QSqlQuery unknown(c);
    EXPECT_FALSE(unknown.exec("USE Pyx_absent"));
    EXPECT_EQ(SqlErrorClass(unknown), UnknownDatabase);
    ASSERT_TRUE(QSqlQuery(c).exec("CREATE TABLE t (a INT)"));
    QSqlQuery twice(c);
    EXPECT_FALSE(twice.exec("CREATE TABLE t (a INT)"));
    EXPECT_EQ(SqlErrorClass(twice), TableAlreadyExists);
    QSqlQuery column(c);
    EXPECT_FALSE(column.exec("SELECT b FROM t"));
    EXPECT_EQ(SqlErrorClass(column), UnknownTableColumn);
    // A user without rights is refused.
    ASSERT_TRUE(QSqlQuery(c).exec("CREATE USER 'reader'@'localhost'"));
    QSqlDatabase reader = QSqlDatabase::addDatabase("QMYSQL", "reader");
    reader.setUserName("reader");
    reader.setConnectOptions("UNIX_SOCKET=" + server.socket);
    ASSERT_TRUE(reader.open()) << reader.lastError().text().toStdString();
    EXPECT_EQ(createSqlDatabase("Pyx_denied", reader, dialect), DatabaseAccessDenied);
    reader.close();
    // As in stop(), the handle is released before the name is removed.
    reader = QSqlDatabase();
    QSqlDatabase::removeDatabase("reader");
}

TEST_F(MariaDbServer, AModelIsWrittenReadAndWrittenAgainInItsDatabase)
{
    QSqlDatabase& c = server.connection;
    ASSERT_EQ(createModelDatabase("Pyx_plant", c, dialect), 0);
    // Opening the database in the loop below has to find this same identity row again, not add
    // another.
    const long long shared = identityMatrixId();
    ASSERT_GT(shared, 0);
    // The second pass writes the same model again. The counts of 1 hold in both passes, so the old
    // rows must have been replaced and not added to.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(openModelDatabase("Pyx_plant", c, dialect), 0) << pass;
        EXPECT_EQ(identityMatrixId(), shared) << "the database's own identity row";
        // Passed by reference: it goes in as the model's name and comes back as the name of its
        // database.
        std::string name = "plant";
        ASSERT_EQ(registerModelName(c, dialect, name), 0);
        EXPECT_EQ(name, "Pyx_plant");
        ASSERT_EQ(writeModelRecord(c, dialect, {1, 2, 3}), 0);
        // Filled in by the writes and handed on, which fixes their order: the viewpoint's id goes
        // to the image and the survey point, the image's to the target and the plan's to the
        // picture.
        long long viewpoint = -1, image = -1, plan = -1;
        ASSERT_EQ(writeViewpoint(c, dialect, "VP1", moved, viewpoint), 0);
        ASSERT_EQ(writeImage(c, dialect, "scan1.wzc", viewpoint, identity, image), 0);
        ASSERT_EQ(writeTarget(c, dialect, "T1", image, {1, 1, 1}, {2, 2, 2}, {0, 0, 0.01}), 0);
        ASSERT_EQ(writeSurveyPoint(c, dialect, "S1", viewpoint, {4, 5, 6}), 0);
        ModelPlan p;
        p.filename = "plans\\ground.dxf";
        p.scale = 50;
        ASSERT_EQ(writePlan(c, dialect, p, plan), 0);
        ASSERT_EQ(writePicture(c, dialect, plan, "north.jpg", {1, 2, 0}, 90), 0);
        // Selected by name, so that the counts read this database whichever one the calls above
        // left selected.
        ASSERT_EQ(useSqlDatabase("Pyx_plant", c, dialect), 0);
        for (const char* table : {"db_model", "db_viewpoints", "db_images", "db_targets", "db_plans",
                                  "db_pictures"})
            EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table), 1) << table << " pass " << pass;
        // The identity row and the viewpoint's own.
        EXPECT_EQ(count("SELECT COUNT(*) FROM db_matrices"), 2) << pass;
        const long long own = count("SELECT matrixId FROM db_viewpoints");
        ModelTransform back{};
        ASSERT_EQ(readMatrix(c, dialect, own, back), 0);
        EXPECT_EQ(back, moved);
        EXPECT_EQ(count("SELECT planId FROM db_pictures"), plan);
    }
    ModelTransform none{};
    // No row has this id, and the reader has to say so instead of passing an untouched matrix off
    // as a result.
    EXPECT_EQ(readMatrix(c, dialect, 999999, none), NoRecordsReturned);
    // The list of models names it once.
    ASSERT_EQ(useModelsDatabase(c, dialect), 0);
    // Both passes registered the name, yet there is one row, and it holds the name without Pyx_.
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_models WHERE name = 'plant'"), 1);
}

// Model files whose names differ only in characters a database name cannot
// hold get databases of their own; a name the server cannot select is not
// listed; a Latin-1 name's bytes come back from the server.
TEST_F(MariaDbServer, EveryModelHasADatabaseOfItsOwn)
{
    QSqlDatabase& c = server.connection;
    const std::vector<std::string> files = {"o'brien.sat", "obrien.sat", "plant 1.sat", "plant1.sat"};
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string database = modelDatabaseName(file);
        ASSERT_EQ(createModelDatabase(database, c, dialect), 0);
        // Cuts off the four characters of Pyx_; a digest, where there is one, stays part of the
        // name.
        std::string name = database.substr(4);
        ASSERT_EQ(registerModelName(c, dialect, name), 0);
        ASSERT_EQ(writeModelRecord(c, dialect, {}), 0);
        ASSERT_EQ(writeModelFile(c, dialect, file), 0);
        long long viewpoint = -1;
        ASSERT_EQ(writeViewpoint(c, dialect, "Station caf\xE9 " + file, moved, viewpoint), 0);
    }
    // Reading starts once all four databases are written. Had two files shared one, the file name
    // held or the number of viewpoints would be wrong.
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        ASSERT_EQ(openModelDatabase(modelDatabaseName(file), c, dialect), 0);
        std::string held;
        ASSERT_EQ(readModelFile(c, dialect, held), 0);
        EXPECT_EQ(held, file);
        QSqlQuery names(c);
        ASSERT_TRUE(names.exec("SELECT name FROM db_viewpoints"));
        ASSERT_TRUE(names.next());
        EXPECT_EQ(databaseText(names.value(0)), "Station caf\xE9 " + file);
        EXPECT_FALSE(names.next());
    }
    // A database that does not exist: nothing is listed under its name.
    std::string missing = "never_made";
    EXPECT_NE(registerModelName(c, dialect, missing), 0);
    ASSERT_EQ(useModelsDatabase(c, dialect), 0);
    // An error status is not enough: the failed call must not have left a row in the list either.
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_models WHERE name = 'never_made'"), 0);
    for (const std::string& file : files) {
        QSqlQuery listed(c);
        ASSERT_TRUE(listed.prepare("SELECT COUNT(*) FROM db_models WHERE name = ?"));
        listed.addBindValue(QString::fromStdString(modelDatabaseName(file).substr(4)));
        ASSERT_TRUE(listed.exec() && listed.next());
        EXPECT_EQ(listed.value(0).toInt(), 1) << file;
    }
}

// Before names kept a digest, "plant 1.sat" was given the database of its
// name characters only: its export and rebuild find that database again
// while it holds this model, and only then.
TEST_F(MariaDbServer, AModelsDatabaseMadeUnderItsStrippedNameIsFoundWhileItHoldsTheModel)
{
    QSqlDatabase& c = server.connection;
    const std::string file = "C:\\plants\\plant 1.sat";
    ASSERT_EQ(strippedModelDatabaseName(file), "Pyx_plant1");
    ASSERT_NE(modelDatabaseName(file), "Pyx_plant1");
    // One state of the database with the stripped name. found says whether the search must return
    // that database; otherwise it must return the name with the digest.
    struct Case {
        const char* what;
        bool listed;
        const char* heldFile;  // null: written before the model file was kept
        bool found;
    };
    // The file held has no folder while the one searched for has, so only the file names are
    // compared. plant-1.sat also strips to plant1, which is why the name alone cannot decide.
    const Case cases[] = {
        {"made before model files were kept", true, nullptr, true},
        {"holding this model", true, "plant 1.sat", true},
        {"holding another model of that name", true, "plant-1.sat", false},
        {"not in the list of models", false, nullptr, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QSqlQuery drop(c);
        // Every case builds the database afresh, or the model file of one would carry over into
        // the next.
        ASSERT_TRUE(drop.exec("DROP DATABASE IF EXISTS Pyx_plant1"));
        ASSERT_EQ(createModelDatabase("Pyx_plant1", c, dialect), 0);
        ASSERT_EQ(writeModelRecord(c, dialect, {}), 0);
        if (k.heldFile != nullptr) {
            ASSERT_EQ(writeModelFile(c, dialect, k.heldFile), 0);
        } else {
            QSqlQuery old(c);
            // Gives the table the shape it had before the file was kept, so the search meets a
            // missing column and not an empty value.
            ASSERT_TRUE(old.exec("ALTER TABLE db_model DROP COLUMN modelFile"));
        }
        if (k.listed) {
            std::string name = "plant1";
            ASSERT_EQ(registerModelName(c, dialect, name), 0);
        } else if (useModelsDatabase(c, dialect) == 0) {
            // The cases before this one listed plant1, and dropping the database does not take
            // that row out.
            QSqlQuery unlist(c);
            ASSERT_TRUE(unlist.exec("DELETE FROM db_models WHERE name = 'plant1'"));
        }
        EXPECT_EQ(findModelDatabaseName(file, c, dialect), k.found ? "Pyx_plant1" : modelDatabaseName(file));
    }
    // Once the model has a database under its own name, that one is used.
    ASSERT_EQ(createModelDatabase(modelDatabaseName(file), c, dialect), 0);
    // The database under the model's own name now exists and is taken first.
    EXPECT_EQ(findModelDatabaseName(file, c, dialect), modelDatabaseName(file));
    // Names of name characters only never changed.
    EXPECT_EQ(findModelDatabaseName("plant1.sat", c, dialect), "Pyx_plant1");
}
