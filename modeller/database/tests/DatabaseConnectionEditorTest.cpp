/*
 * Opens database connections through the real connection dialog with no person at the screen. The
 * fixture puts hooks in place of the wait box, the dialog and the message box; they record what
 * they were given in namespace-level variables and answer as those variables say. A test therefore
 * sets the remembered settings and the answers first, then calls openDatabaseConnection, then
 * checks the records and the options. The closing test needs an X display and a child process,
 * because it ends an application of its own.
 */
#include "modeller/database/DatabaseConnection.h"
#include "modeller/database/editor/DatabaseConnectionEditor.h"
#include "modeller/database/SqlDialect.h"

#include "modeller/shell/CredentialStore.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MessageBox.h"

#include "TestApplication.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QAbstractItemView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The hooks are free functions, so their records and answers live at namespace scope. SetUp has to
// reset them, or one test would read what another left behind.
std::vector<std::string> waitBoxes;
bool waitBoxAnswer = true;
bool waitBox(const std::string& message)
{
    waitBoxes.push_back(message);
    return waitBoxAnswer;
}

std::vector<std::string> warnings;
// Keeps the warning's text and returns at once, so a failed connection cannot block the run on a
// message box. The second argument is ignored.
int answerMessage(const char* text, int)
{
    warnings.emplace_back(text);
    return 1;
}

// What the dialog showed when the test answered it, and how it answered.
struct DialogSeen {
    int shown = 0;
    bool winAuthTicked = false;
    // Both start as true, so a later false proves that the dialog was read and had the field
    // disabled.
    bool userEnabled = true;
    bool passwordEnabled = true;
    QString host;
    QString driver;
};
DialogSeen seen;
// Null means that the host field stays as the dialog filled it; any other value replaces the
// field's text.
QString hostToType;
bool pressConnect = false;
// Plays the user. The fields are recorded before this function types or clicks, so seen holds the
// host and driver that the dialog offered, not the ones entered here.
void answerDialog(DatabaseConnectionsEditor& editor)
{
    ++seen.shown;
    DatabaseConnectionWidget& fields = *editor.widget();
    seen.winAuthTicked = fields.checkUseWinAuth->isChecked();
    seen.userEnabled = fields.editUsername->isEnabled();
    seen.passwordEnabled = fields.editPassword->isEnabled();
    seen.host = fields.editHostname->text();
    seen.driver = fields.comboDriver->currentText();
    if (!pressConnect) {
        QTest::mouseClick(editor.buttonClose, Qt::LeftButton);
        return;
    }
    if (!hostToType.isNull()) {
        fields.editHostname->clear();
        QTest::keyClicks(fields.editHostname, hostToType);
    }
    // The window is shown before the click because its visibility is the test for failure below: a
    // successful attempt hides it, a failed one leaves it up.
    editor.show();
    QTest::mouseClick(editor.buttonConnect, Qt::LeftButton);
    // A failed attempt leaves the dialog up; the user then gives up.
    if (editor.isVisible())
        QTest::mouseClick(editor.buttonClose, Qt::LeftButton);
}

class DatabaseConnectionEditorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ensureTestApplication();
    }

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The options file is written into the temporary folder, where the tests can read it back.
        options = std::make_unique<GlobalVariables>(folder.path().toStdString());
        setDatabaseConnectionOptions(options.get());
        previousStore = setCredentialStore(&store);
        setDatabaseWaitBoxHook(&waitBox);
        setDatabaseDialogHook(&answerDialog);
        previousMessage = setMessageBoxEntry(&answerMessage);
        waitBoxes.clear();
        warnings.clear();
        seen = {};
        waitBoxAnswer = true;
        pressConnect = false;
        hostToType = QString();
    }

    void TearDown() override
    {
        // The options and the store are members of the fixture and are destroyed with it, so the
        // program has to let go of both before that.
        setDatabaseConnectionOptions(nullptr);
        setCredentialStore(previousStore);
        setDatabaseWaitBoxHook(nullptr);
        setDatabaseDialogHook(nullptr);
        setMessageBoxEntry(previousMessage);
        // Connection names are shared by the whole process and a name in use is refused, so the
        // next test can open this one only if it is released here.
        closeDatabaseConnection("Pyx_model");
    }

    void remember(const std::string& driver, const std::string& user, const std::string& host)
    {
        options->LastDbDriver = driver;
        options->LastDbUserName = user;
        options->LastHostName = host;
    }

    QTemporaryDir folder;
    std::unique_ptr<GlobalVariables> options;
    InMemoryCredentialStore store;
    CredentialStore* previousStore = nullptr;
    MessageBoxEntry previousMessage = nullptr;
};

TEST_F(DatabaseConnectionEditorTest, FieldsAndTheirLabels)
{
    DatabaseConnectionsEditor& editor = databaseConnectionsEditor();
    // One editor serves all callers, so state left in its widgets outlives the test that set it.
    EXPECT_EQ(&editor, &databaseConnectionsEditor());
    DatabaseConnectionWidget& fields = *editor.widget();
    EXPECT_EQ(fields.size(), QSize(241, 210));
    EXPECT_EQ(editor.buttonConnect->text(), "Connec&t");
    EXPECT_EQ(editor.buttonClose->text(), "&Cancel");
    // The value -1 means that no port was chosen, as it does in QSqlDatabase, and the spin box
    // shows it as a word.
    EXPECT_EQ(fields.editPort->value(), -1);
    EXPECT_EQ(fields.editPort->text(), "Default");
    // The first ODBC driver leads the list.
    ASSERT_GT(fields.comboDriver->count(), 0);
    EXPECT_TRUE(fields.comboDriver->itemText(0).contains("ODBC"));

    editor.setConnectionName("Pyx_model");
    EXPECT_EQ(editor.windowTitle(), "Database: Pyx_model");
    EXPECT_EQ(editor.dialect(), -1);

    const std::pair<const char*, const char*> labels[] = {
        {"QMYSQL", "&Hostname"},
        {"QODBC", "&DSN Name"},
        {"QSQLITE", "&DSN Name"},
        {"QMYSQL3", "&Hostname"},
    };
    for (const auto& [driver, label] : labels) {
        // A combo box that is not editable ignores a text missing from its list. Calling
        // changeDriver directly checks the label even for a driver that is not installed.
        fields.comboDriver->setCurrentText(driver);
        fields.changeDriver(driver);
        EXPECT_EQ(fields.labelHost->text(), label) << driver;
    }
    fields.useWinAuth(true);
    EXPECT_FALSE(fields.editUsername->isEnabled());
    EXPECT_FALSE(fields.editPassword->isEnabled());
    fields.useWinAuth(false);
    EXPECT_TRUE(fields.editUsername->isEnabled());
}

TEST_F(DatabaseConnectionEditorTest, DesktopLoginConnectsWithoutTheDialog)
{
    remember("TESTODBC", "", "PlantData");
    // The value 9 is not a result the test expects, so finding -1 afterwards proves that the call
    // wrote to its argument.
    int dialect = 9;
    QSqlDatabase connection = openDatabaseConnection("Pyx_model", dialect, "");
    EXPECT_TRUE(connection.isOpen());
    EXPECT_EQ(waitBoxes, std::vector<std::string>{"Connecting to the database using Windows NT authentication"});
    EXPECT_EQ(seen.shown, 0);
    // Not one of the known drivers: connected, but of no dialect.
    EXPECT_EQ(dialect, -1);
    EXPECT_EQ(connection.databaseName(), "PlantData");
    EXPECT_EQ(options->LastDbDriver, "TESTODBC");
}

TEST_F(DatabaseConnectionEditorTest, CancelledWaitShowsTheDialogWithDesktopLoginTicked)
{
    remember("QODBC3", "", "PlantData");
    waitBoxAnswer = false;
    int dialect = 9;
    EXPECT_FALSE(openDatabaseConnection("Pyx_model", dialect, "").isValid());
    EXPECT_EQ(waitBoxes.size(), 1u);
    EXPECT_EQ(seen.shown, 1);
    // A cancelled wait leaves the desktop login ticked, and the tick disables the user and
    // password fields. After a failed attempt, as in the next test, the dialog comes up unticked
    // instead.
    EXPECT_TRUE(seen.winAuthTicked);
    EXPECT_FALSE(seen.userEnabled);
    EXPECT_FALSE(seen.passwordEnabled);
    EXPECT_EQ(seen.host, "PlantData");
    // Cancelling is the user's choice and not a failure, so it brings no warning.
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(dialect, -1);
}

TEST_F(DatabaseConnectionEditorTest, FailedDesktopLoginWarnsAndShowsTheDialog)
{
    // No ODBC driver is installed here: the attempt fails.
    remember("QODBC3", "", "PlantData");
    int dialect = 9;
    EXPECT_FALSE(openDatabaseConnection("Pyx_model", dialect, "").isValid());
    EXPECT_EQ(waitBoxes.size(), 1u);
    ASSERT_EQ(warnings.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The text between the brackets is left unchecked; just the fixed beginning and end are
    // compared.
    EXPECT_EQ(warnings[0].rfind("Could not connect to the database.\nPlease ensure that the database server is "
                                "running and that all the connection information is correct.\n[ ",
                                0),
              0u);
    EXPECT_EQ(warnings[0].substr(warnings[0].size() - 2), " ]");
    EXPECT_EQ(seen.shown, 1);
    EXPECT_FALSE(seen.winAuthTicked);
    EXPECT_FALSE(QSqlDatabase::contains("Pyx_model"));
    EXPECT_EQ(options->LastDbDriver, "QODBC3");
}

TEST_F(DatabaseConnectionEditorTest, NoWaitWithAUserOrWithoutAHost)
{
    // A remembered user or a missing host each rules out the desktop login, so the call goes
    // straight to the dialog. The records are not reset between the two passes, which is why the
    // count ends at 2.
    for (const auto& [user, host] : {std::pair<const char*, const char*>{"me", "PlantData"}, {"", ""}}) {
        remember("QODBC3", user, host);
        int dialect = 9;
        openDatabaseConnection("Pyx_model", dialect, "");
        EXPECT_TRUE(waitBoxes.empty()) << user << host;
        EXPECT_EQ(seen.driver, "QODBC3");
    }
    EXPECT_EQ(seen.shown, 2);
}

TEST_F(DatabaseConnectionEditorTest, ConnectRemembersTheSettingsAndThePasswordOnlyWhenAsked)
{
    const QString file = folder.filePath("server.db");
    for (int savePasswords : {0, 1}) {
        // The second pass reuses the connection name and the password entry, so both must be gone
        // before it: the name would be refused, and a leftover password would blur the count.
        closeDatabaseConnection("Pyx_model");
        store.remove(databasePasswordEntry);
        remember("QSQLITE3", "", "");
        options->SavePasswords = savePasswords;
        pressConnect = true;
        hostToType = file;
        // Typing adds to what a field already holds, so the user name checked below also shows
        // that the field opened without text. The hook then hands over to answerDialog for the
        // host and the click.
        const DatabaseDialogHook typed = [](DatabaseConnectionsEditor& editor) {
            QTest::keyClicks(editor.widget()->editUsername, "planner");
            QTest::keyClicks(editor.widget()->editPassword, "s3cret");
            answerDialog(editor);
        };
        setDatabaseDialogHook(typed);
        int dialect = 9;
        QSqlDatabase connection = openDatabaseConnection("Pyx_model", dialect, "");
        ASSERT_TRUE(connection.isOpen());
        EXPECT_EQ(dialect, SqlDialectSqlite);
        EXPECT_EQ(connection.databaseName(), file);
        EXPECT_EQ(options->LastDbDriver, "QSQLITE3");
        EXPECT_EQ(options->LastDbUserName, "planner");
        EXPECT_EQ(options->LastHostName, file.toStdString());
        EXPECT_EQ(store.entries().count(databasePasswordEntry), savePasswords == 1 ? 1u : 0u);
        // The file is read from disk to prove that connecting also saved the options. The password
        // must be absent from it in both passes, even when saving passwords is on.
        QFile saved(folder.filePath(".pyxXmlOptions"));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        EXPECT_TRUE(text.contains("<LastDbUserName>planner</LastDbUserName>"));
        EXPECT_FALSE(text.contains("s3cret"));
        connection = QSqlDatabase();
    }
}

TEST_F(DatabaseConnectionEditorTest, FailedConnectKeepsTheEarlierSettings)
{
    remember("QSQLITE", "earlier", "earlier-host");
    pressConnect = true;
    // SQLite can create a missing file but not a missing folder, so this attempt is sure to fail.
    hostToType = folder.filePath("no such folder/server.db");
    int dialect = 9;
    EXPECT_FALSE(openDatabaseConnection("Pyx_model", dialect, "").isValid());
    EXPECT_EQ(dialect, -1);
    EXPECT_EQ(warnings.size(), 1u);
    // The host typed into the dialog was not taken over: a failed attempt leaves the remembered
    // settings as they were.
    EXPECT_EQ(options->LastDbUserName, "earlier");
    EXPECT_EQ(options->LastHostName, "earlier-host");
    EXPECT_FALSE(QSqlDatabase::contains("Pyx_model"));
}

TEST_F(DatabaseConnectionEditorTest, OtherDriversConnectWithoutADialect)
{
    // No host is typed, so the dialog connects with the remembered one. The connection opens even
    // though its driver belongs to no known dialect.
    remember("TESTOTHER", "me", "server");
    pressConnect = true;
    int dialect = 9;
    EXPECT_TRUE(openDatabaseConnection("Pyx_model", dialect, "").isOpen());
    EXPECT_EQ(dialect, -1);
    EXPECT_EQ(seen.shown, 1);
}

}

namespace {

// The program's end after a connection made through the editor, on the X
// display as the program runs: the driver picked from the drop-down list
// leaves the keyboard focus on the list (the editor's window is not made
// active again before it hides), and the editor must go while the
// application that owns that focus is still whole.
[[noreturn]] void runTheEditorToTheProgramsEnd()
{
    // Qt chooses its platform plugin while the application is constructed, so this must be set
    // before that.
    qputenv("QT_QPA_PLATFORM", "xcb");
    int argc = 1;
    char name[] = "database_tests";
    char* argv[] = {name, nullptr};
    auto* application = new QApplication(argc, argv);
    DatabaseConnectionsEditor& editor = databaseConnectionsEditor();
    editor.show();
    // Each step that cannot be carried out ends the child with its own exit code: 2 for the
    // window, 3 for the driver, 4 for the drop-down list. The parent accepts only 0.
    if (!QTest::qWaitForWindowExposed(&editor, 30000))
        std::_Exit(2);
    QComboBox* drivers = editor.widget()->comboDriver;
    const int sqlite = drivers->findText("QSQLITE");
    if (sqlite < 0)
        std::_Exit(3);
    drivers->showPopup();
    QAbstractItemView* list = drivers->view();
    if (!QTest::qWaitForWindowExposed(list->window(), 30000))
        std::_Exit(4);
    const QPoint item = list->visualRect(drivers->model()->index(sqlite, 0)).center();
    QTest::mouseMove(list->viewport(), item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
    editor.widget()->editHostname->setFocus();
    QTest::keyClicks(editor.widget()->editHostname, "models.db");
    editor.hide();
    // A quit before exec has no effect, so it is queued and runs once the event loop has started.
    QTimer::singleShot(0, application, &QCoreApplication::quit);
    QApplication::exec();
    delete application;
    // Ends the child without running static destructors or exit handlers, so the deletion above is
    // the last step under test. A crash there ends the child by a signal and code 0 is not
    // reached.
    std::_Exit(0);
}

// In a process of its own, which makes its own application and ends it as
// the program does.
TEST(DatabaseConnectionEditorLife, AnEditorUsedBeforeTheProgramsEndGoesWithoutACrash)
{
    if (!std::getenv("DISPLAY"))
        GTEST_FAIL() << "the program's window focus needs an X display: run under xvfb-run";
    // This style runs the test program anew for the child instead of continuing from a fork. The
    // child therefore does not inherit an application that an earlier test made in the parent, and
    // it can construct its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runTheEditorToTheProgramsEnd(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
