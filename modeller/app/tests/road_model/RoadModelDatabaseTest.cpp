// The road's model sent to a model database as a user sends it: Global
// Options' "Store Model Reports in " turned to the database on the options
// dialog's own row, File > Export > Model Report, and in the database
// connection editor that comes up the SQLite driver chosen and the database
// file typed where a server's host goes; then the file is read by SQLite's
// own library, which this project did not write. The option is turned back
// and saved before the program ends, so the options file keeps the text
// file reports it started with.

#include "RoadModelScene.h"

#include <modeller/database/DatabaseConnection.h>
#include <modeller/database/editor/DatabaseConnectionEditor.h>
#include <modeller/database/ModelDatabase.h>
#include <modeller/options/GlobalOptionsPathTab.h>
#include <modeller/options/GlobalOptionsPopUp.h>

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace running;
using namespace road;

const QString storeRow = "Store Model Reports in ";

// The shown Global Options dialog, or null.
GlobalOptionsPopUp* shownGlobalOptions()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* options = qobject_cast<GlobalOptionsPopUp*>(top); options && options->isVisible())
            return options;
    return nullptr;
}

// Options > Global Options ..., a double click on the value of the row of
// "Store Model Reports in " on its Paths page, Save to Disk when asked,
// Close; answers what the row showed before and after the double click.
std::pair<QString, QString> toggleReportStore(PyxInterface* window, bool saveToDisk)
{
    action(window, "optionsGlobalOptionsAction")->trigger();
    GlobalOptionsPopUp* options = nullptr;
    if (!waitFor([&] { return (options = shownGlobalOptions()) != nullptr; }, 5000)) {
        ADD_FAILURE() << "the Global Options dialog did not come up";
        return {};
    }
    if (!QTest::qWaitForWindowExposed(options))
        ADD_FAILURE() << "the Global Options dialog is not on the screen";
    QTabBar* tabs = options->tabWidget->tabBar();
    const int paths = options->tabWidget->indexOf(options->globalOptionsPathTab1);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(paths).center());
    QCoreApplication::processEvents();
    if (options->tabWidget->currentWidget() != options->globalOptionsPathTab1)
        ADD_FAILURE() << "the Paths page did not come up";
    auto* rows = options->globalOptionsPathTab1->findChild<QTreeWidget*>("ListView");
    const QList<QTreeWidgetItem*> found = rows != nullptr
                                              ? rows->findItems(storeRow, Qt::MatchExactly | Qt::MatchRecursive, 0)
                                              : QList<QTreeWidgetItem*>();
    if (found.size() != 1) {
        ADD_FAILURE() << "no single row \"" << storeRow.toStdString() << "\" on the Paths page";
        return {};
    }
    QTreeWidgetItem* row = found.front();
    for (QTreeWidgetItem* up = row->parent(); up; up = up->parent())
        up->setExpanded(true);
    rows->scrollToItem(row);
    // The row is clicked where the laid-out view shows it.
    if (!waitFor([&] { return rows->itemAt(rows->visualItemRect(row).center()) == row; }, 5000))
        ADD_FAILURE() << "the row is not shown";
    const QString before = row->text(1);
    const QPoint at = rows->visualItemRect(row).center();
    // The row picked first, then the double click on it (a double click
    // sent as the first mouse event the new dialog sees is not taken as one).
    QTest::mouseMove(rows->viewport(), at);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, at);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    const QString after = row->text(1);
    if (saveToDisk) {
        if (!options->saveButtn->isEnabled())
            ADD_FAILURE() << "Save to Disk is off after the option changed";
        QTest::mouseClick(options->saveButtn, Qt::LeftButton);
    }
    QTest::mouseClick(options->closeButtn, Qt::LeftButton);
    if (!waitFor([&] { return shownGlobalOptions() == nullptr; }, 5000))
        ADD_FAILURE() << "the Global Options dialog did not close";
    return {before, after};
}

// Key presses that type the text, letters outside ASCII as a keyboard
// layout that has them sends them (QTest's own typing knows ASCII only).
void typeText(QWidget* field, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(field, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The database connection editor answered as a user answers it once it is
// shown: the driver picked from the driver list's drop-down, the file typed
// into the host field, Connect pressed. It is a window of its own, not a
// modal dialog, so it is looked for among the top-level windows.
struct ConnectionEditorAnswer {
    QString driver, hostText;
    int shown = 0;
    std::vector<std::string> driversOffered;
    QString driverChosen, hostTyped;  // what the fields held at Connect
    QTimer timer;
    void start()
    {
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            DatabaseConnectionsEditor* editor = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* e = qobject_cast<DatabaseConnectionsEditor*>(top); e && e->isVisible())
                    editor = e;
            if (editor == nullptr || QApplication::activePopupWidget() != nullptr)
                return;
            timer.stop();
            ++shown;
            DatabaseConnectionWidget* fields = editor->widget();
            QComboBox* drivers = fields->comboDriver;
            driversOffered.clear();
            for (int i = 0; i < drivers->count(); ++i)
                driversOffered.push_back(drivers->itemText(i).toStdString());
            const int wanted = drivers->findText(driver, Qt::MatchExactly);
            if (wanted < 0) {
                QTest::mouseClick(editor->buttonClose, Qt::LeftButton);
                return;
            }
            drivers->showPopup();
            QAbstractItemView* list = drivers->view();
            if (!QTest::qWaitForWindowExposed(list->window()))
                ADD_FAILURE() << "the driver list did not drop down";
            const QPoint item = list->visualRect(drivers->model()->index(wanted, 0)).center();
            QTest::mouseMove(list->viewport(), item);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
            QCoreApplication::processEvents();
            fields->editHostname->setFocus();
            fields->editHostname->selectAll();
            QTest::keyClick(fields->editHostname, Qt::Key_Delete);
            typeText(fields->editHostname, hostText);
            driverChosen = drivers->currentText();
            hostTyped = fields->editHostname->text();
            QTest::mouseClick(editor->buttonConnect, Qt::LeftButton);
            timer.start();
        });
        timer.start();
    }
};

// The rows of a query, each column as text ("NULL" for none); a failed
// statement gives one row holding SQLite's message.
std::vector<std::vector<std::string>> rowsOf(sqlite3* db, const char* sql)
{
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return {{std::string("error: ") + sqlite3_errmsg(db)}};
    int status = SQLITE_ROW;
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            const unsigned char* text = sqlite3_column_text(statement, c);
            row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "NULL");
        }
        rows.push_back(std::move(row));
    }
    if (status != SQLITE_DONE)
        rows.push_back({std::string("error: ") + sqlite3_errmsg(db)});
    sqlite3_finalize(statement);
    return rows;
}

std::string shown(const std::vector<std::vector<std::string>>& rows)
{
    std::string text;
    for (const auto& row : rows) {
        for (const std::string& value : row)
            text += value + ",";
        text += "; ";
    }
    return text;
}

class RoadModelDatabase : public RoadModelProgram {
protected:
    void TearDown() override
    {
        // The program keeps its model database connection for the rest of
        // the process; the next test's program must not find this one.
        setModelDatabaseConnection(QSqlDatabase(), -1);
        closeDatabaseConnection("mysql");
        RoadModelProgram::TearDown();
    }
};

TEST_F(RoadModelDatabase, TheModelGoesToAnSqliteFileThroughTheConnectionEditorAndSqliteReadsIt)
{
    // A folder name with a space and letters outside ASCII, as a user's may be.
    const QString folder = temp.path() + "/Modèles du site";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString databasePath = folder + "/road models.db";
    std::pair<QString, QString> turnedOn, turnedOff;
    std::string modelName, modelFile;
    std::vector<std::string> scanNames;
    std::vector<std::string> seenInExports;
    bool fileAfterFirstExport = false;
    ConnectionEditorAnswer editor;
    editor.driver = "QSQLITE";
    editor.hostText = databasePath;
    run([&](PyxInterface* window) {
        threeDrawClass_c* model = openRoadModel(window);
        ASSERT_NE(model, nullptr);
        modelFile = QFileInfo(QString::fromStdString(model->getFileName()).replace('\\', '/')).fileName().toStdString();
        for (int i = 0; i < scanNode->getParentNode()->getChildCount(); ++i)
            scanNames.push_back(scanNode->getParentNode()->getChildNode(i)->getNameString());
        modelName = scanNode->getParentNode()->getNameString();

        turnedOn = toggleReportStore(window, false);

        // Task > Registration, File > Export > Model Report: into the
        // database this time, through the connection editor.
        ASSERT_TRUE(chooseTask(window, "Registration"));
        QAction* report = action(window, "fileExportModelInfoAction");
        ASSERT_TRUE(report != nullptr && report->isEnabled());
        editor.start();
        const std::size_t before = messages.size();
        report->trigger();
        waitFor([&] { return editor.shown > 0 && !databaseConnectionsEditor().isVisible(); }, 10000);
        QTest::qWait(50);
        fileAfterFirstExport = QFile::exists(databasePath);

        // The same export again: the connection the program holds is used,
        // no editor comes up, and the rows are the model's once.
        report->trigger();
        QTest::qWait(300);
        editor.timer.stop();
        seenInExports.assign(messages.begin() + std::ptrdiff_t(before), messages.end());

        // The option back to a text file, and saved so.
        turnedOff = toggleReportStore(window, true);
    });

    EXPECT_EQ(turnedOn, (std::pair<QString, QString>{" Text File", "Database"}));
    EXPECT_EQ(turnedOff, (std::pair<QString, QString>{"Database", " Text File"}));
    // The editor came up once and offered Qt's SQLite driver, which was
    // chosen, and the file's name was typed whole.
    EXPECT_EQ(editor.shown, 1) << joined(messages);
    EXPECT_NE(std::find(editor.driversOffered.begin(), editor.driversOffered.end(), "QSQLITE"),
              editor.driversOffered.end())
        << joined(editor.driversOffered);
    EXPECT_EQ(editor.driverChosen, "QSQLITE");
    EXPECT_EQ(editor.hostTyped, databasePath);
    // Neither export asked or told anything.
    EXPECT_TRUE(seenInExports.empty()) << joined(seenInExports);
    EXPECT_TRUE(fileAfterFirstExport);

    // The options file the program leaves keeps reports in text files.
    QFile optionsFile(home.path() + "/.pyxXmlOptions");
    ASSERT_TRUE(optionsFile.open(QIODevice::ReadOnly));
    const std::string optionsText = optionsFile.readAll().toStdString();
    const std::string element = "<ModelReportsInDatabase>";
    const auto key = optionsText.find(element);
    ASSERT_NE(key, std::string::npos) << optionsText;
    const auto value = key + element.size();
    EXPECT_EQ(optionsText.substr(value, optionsText.find('<', value) - value), "0");

    // SQLite's own library reads the file the editor was given, by the
    // bytes of its name on this system.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    using Rows = std::vector<std::vector<std::string>>;
    // The model's tables, one model listed by its model file's name.
    const Rows tables = rowsOf(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    for (const char* table : {"db_images", "db_matrices", "db_model", "db_models", "db_pictures", "db_plans",
                              "db_survey_points", "db_targets", "db_viewpoints"})
        EXPECT_NE(std::find(tables.begin(), tables.end(), std::vector<std::string>{table}), tables.end())
            << table << " in " << shown(tables);
    EXPECT_EQ(rowsOf(db, "SELECT name FROM db_models"), (Rows{{"road"}}));
    EXPECT_EQ(rowsOf(db, "SELECT modelFile FROM db_model"), (Rows{{modelFile}}));
    EXPECT_EQ(modelFile, "road.sat");
    // One viewpoint, "Station 1", holding the one scan, both where the
    // model has them (at the world's origin, unturned).
    const std::string elements =
        "m.elem1, m.elem2, m.elem3, m.elem4, m.elem5, m.elem6, m.elem7, m.elem8, m.elem9, "
        "m.elem10, m.elem11, m.elem12, m.elem13, m.elem14, m.elem15, m.elem16";
    const std::vector<std::string> identity = {"1.0", "0.0", "0.0", "0.0", "0.0", "1.0", "0.0", "0.0",
                                               "0.0", "0.0", "1.0", "0.0", "0.0", "0.0", "0.0", "1.0"};
    auto withName = [&](const std::string& name) {
        std::vector<std::string> row = {name};
        row.insert(row.end(), identity.begin(), identity.end());
        return row;
    };
    EXPECT_EQ(modelName, "Station 1");
    EXPECT_EQ(
        rowsOf(
            db,
            ("SELECT v.name, " + elements + " FROM db_viewpoints v JOIN db_matrices m ON m.idd = v.matrixId").c_str()),
        (Rows{withName("Station 1")}));
    ASSERT_EQ(scanNames.size(), 1u);
    EXPECT_EQ(scanNames[0], "road.XYZim");
    std::vector<std::string> imageRow = withName(scanNames[0]);
    imageRow.insert(imageRow.begin() + 1, "Station 1");
    EXPECT_EQ(rowsOf(db, ("SELECT i.name, v.name, " + elements +
                          " FROM db_images i JOIN db_viewpoints v ON v.idd = i.viewpointId JOIN "
                          "db_matrices m ON m.idd "
                          "= i.matrixId")
                             .c_str()),
              (Rows{imageRow}));
    // The scan has no targets, the model no survey points, plans or pictures.
    for (const char* table : {"db_targets", "db_survey_points", "db_plans", "db_pictures"})
        EXPECT_EQ(rowsOf(db, (std::string("SELECT COUNT(*) FROM ") + table).c_str()), (Rows{{"0"}})) << table;
    sqlite3_close(db);
}

}  // namespace
