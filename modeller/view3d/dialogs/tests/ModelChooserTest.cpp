// The model chooser over a SQLite model list: OK waits for a row, Cancel
// answers false, a chosen row's name comes back, a list that cannot be
// read is told.

#include "modeller/view3d/dialogs/ModelChooser.h"

#include "modeller/database/DatabaseConnection.h"
#include "modeller/database/ModelDatabase.h"
#include "modeller/database/SqlDialect.h"
#include "modeller/database/SqlStatements.h"
#include "modeller/annotations/AnnotationStore.h"
#include "modeller/model/tests/window/ModelTreeFixture.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "core/NativePath.h"

#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// SetUp puts this in as the SQL trace hook and TearDown puts the former hook back, so statements
// traced during a test are dropped.
void quietTrace(const std::string&) {}

// The count is a function's static, not a fixture member, because the notice that raises it is a
// lambda without captures. It outlives each test, so SetUp sets it back to 0.
int& failuresTold()
{
    static int told = 0;
    return told;
}

class ModelChooserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(testApplication(), nullptr);
        ASSERT_TRUE(folder.isValid());
        previousTrace = setSqlTraceHook(&quietTrace);
        int dialect = -1;
        connection = openDatabaseConnection("chooser", dialect, suitePath(folder.filePath("models.db").toStdString()),
                                            SqliteAccess::ReadWrite);
        ASSERT_TRUE(connection.isOpen());
        // The active model window's annotations hold the connection: the
        // chooser asks for none.
        window = std::make_unique<threeDrawMulti_c>(true);
        // The connection must be in the window's store before the window is made the active one,
        // as this is the only way the chooser gets it.
        window->getAnnotationStore()->setDatabase(connection, SqlDialectSqlite);
        setActiveThreeDrawWindow(window.get());
        failuresTold() = 0;
        previousNotice = ChooseModel::failureNotice();
        ChooseModel::failureNotice() = [](QWidget*) { ++failuresTold(); };
    }
    void TearDown() override
    {
        // The tests leave the chooser behind after its run. It is deleted first, while the window
        // and the connection it worked with still exist; deleting a null pointer does nothing.
        delete modelChooser();
        ChooseModel::failureNotice() = previousNotice;
        // Cleared before the window is destroyed, so the active window pointer never dangles.
        setActiveThreeDrawWindow(nullptr);
        window.reset();
        // Qt wants no QSqlDatabase copy alive when a named connection is removed, so the window's
        // copy and then this one go before the close.
        connection = QSqlDatabase();
        closeDatabaseConnection("chooser");
        setSqlTraceHook(previousTrace);
    }

    // Registers "plant" and then "tower", which the chooser lists as rows 0 and 1. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void registerModels()
    {
        for (const char* model : {"plant", "tower"}) {
            std::string name = model;
            ASSERT_EQ(registerModelName(connection, SqlDialectSqlite, name), 0);
        }
    }

    QTemporaryDir folder;
    QSqlDatabase connection;
    std::unique_ptr<threeDrawMulti_c> window;
    SqlTraceHook previousTrace = nullptr;
    ChooseModel::FailureNotice previousNotice = nullptr;
};

}  // namespace

TEST_F(ModelChooserTest, OkWaitsForARowAndCancelAnswersFalse)
{
    registerModels();
    std::string name = "unchanged";
    // The chooser blocks in its modal run, so the answer is queued beforehand and fires inside
    // that run.
    QTimer::singleShot(0, [] {
        ChooseModel* chooser = modelChooser();
        EXPECT_EQ(chooser->windowTitle().toStdString(), "Choose Model From the Database");
        EXPECT_FALSE(chooser->okButton()->isEnabled());
        EXPECT_NE(chooser->table()->model(), nullptr);
        // EXPECT does not stop the lambda, so the null model is tested again here. An early return
        // would skip the Cancel click and leave the modal run waiting.
        if (chooser->table()->model() != nullptr) {
            EXPECT_EQ(chooser->table()->model()->rowCount(), 2);
            EXPECT_EQ(chooser->table()->model()->headerData(0, Qt::Horizontal).toString().toStdString(),
                      "Model Name");
        }
        QTest::mouseClick(chooser->cancelButton(), Qt::LeftButton);
    });
    EXPECT_FALSE(chooseModelFromDatabase(name));
    EXPECT_EQ(name, "unchanged");
    EXPECT_EQ(failuresTold(), 0);
}

TEST_F(ModelChooserTest, AChosenRowIsTheAnswer)
{
    registerModels();
    std::string name;
    QTimer::singleShot(0, [] {
        ChooseModel* chooser = modelChooser();
        QTableView* table = chooser->table();
        // Row 1 is "tower". Selecting it is what enables OK, which the click then needs to end the
        // run.
        table->selectRow(1);
        EXPECT_TRUE(chooser->okButton()->isEnabled());
        QTest::mouseClick(chooser->okButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(chooseModelFromDatabase(name));
    EXPECT_EQ(name, "tower");
}

TEST_F(ModelChooserTest, AListThatCannotBeReadIsToldAndCanBeCancelled)
{
    // No model was ever written: there is no db_models.
    std::string name;
    // The notice does not end the chooser: it still runs with nothing to choose, and Cancel has to
    // close it.
    QTimer::singleShot(0, [] { QTest::mouseClick(modelChooser()->cancelButton(), Qt::LeftButton); });
    EXPECT_FALSE(chooseModelFromDatabase(name));
    EXPECT_EQ(failuresTold(), 1);
}
