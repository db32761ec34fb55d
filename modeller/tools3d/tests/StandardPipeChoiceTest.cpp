// The standard pipe choice over a small catalogue of pipe tables: the
// user's double-click, the closest pipe to a fitted diameter, a row without
// a diameter, and the choice as the fits and patches reach it.
#include "modeller/view3d/dialogs/tests/StandardsDialogFixture.h"

#include "modeller/entities/ComponentConnection.h"
#include "modeller/view3d/dialogs/StandardsPromptBox.h"
#include "modeller/view3d/dialogs/StandardsTable.h"
#include "modeller/view3d/dialogs/StandardsTablesPopUp.h"
#include "modeller/shell/MainWindowWidgets.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/tools3d/ComponentInsertion.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <QApplication>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Runs the choice against one table of three pipes, with a text widget that catches the status
// messages. Because the dialog runs modally and blocks the test, a test starts a timer first and
// the timer's handler then answers the dialog from inside its event loop. SetUp and TearDown also
// swap the main window, the active window, the table index and the chooser, which are shared
// beyond this class.
class StandardPipeChoice : public StandardsDialogTest {
protected:
    void SetUp() override
    {
        StandardsDialogTest::SetUp();
        // Just the status widget is registered; lastStatus reads the messages from it.
        registerMainWindow(nullptr, nullptr, nullptr, &status);
        setActiveThreeDrawWindow(&window);
        window.setModelStandard(ArPIPE, "ANSI B16.5");
        // Kept because some tests call installStandardPipeChooser, which changes the shared
        // chooser; TearDown puts this value back.
        savedChooser = standardPipeChooser();
        // Rows are counted from 0 in the tests: row 0 has a diameter of 0.0603, row 1 of 0.0889,
        // and row 2 has no "da" key and so no diameter.
        useTables({
            {"Pipe_B", 1, 107, 7, {{"40", "2", "da+0.0603-de+2"}, {"40", "3", "da+0.0889-de+3"}, {"40", "4", "de+4"}}},
        });
        useStandardsTableIndex(index.get());
    }
    void TearDown() override
    {
        // The timer goes first, so that its handler cannot run while the rest is being taken down.
        pending.reset();
        standardPipeChooser() = savedChooser;
        destroyStandardsTablesPromptBox();
        useStandardsTableIndex(nullptr);
        setActiveThreeDrawWindow(nullptr);
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
        StandardsDialogTest::TearDown();
    }
    // Double-clicks the row of the dialog's next modal run.
    void pickRow(int row)
    {
        pending = std::make_unique<QTimer>();
        // An interval of 0 fires on each turn of the event loop. The handler returns without doing
        // anything until the dialog is the active modal widget, so it does not matter how long the
        // dialog takes to open.
        pending->setInterval(0);
        QObject::connect(pending.get(), &QTimer::timeout, [this, row] {
            auto* dialog = qobject_cast<StandardsTablesPopUp*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            // Stopped before the double-click, since the timer repeats and a further firing would
            // click again in the same or a later dialog.
            pending->stop();
            dialog->getCurrentTable()->doubleClickInTable(row, 0, Qt::LeftButton, QPoint());
        });
        pending->start();
    }
    std::string lastStatus() const
    {
        // Line breaks and spaces at the end are cut first, so that the last break found starts the
        // last line with text: "a\nb\n" gives "b". A text without a break is returned whole.
        std::string all = status.toPlainText().toStdString();
        while (!all.empty() && (all.back() == '\n' || all.back() == ' ')) all.pop_back();
        const std::size_t at = all.rfind('\n');
        return at == std::string::npos ? all : all.substr(at + 1);
    }

    QTextEdit status;
    threeDrawMulti_c window{true};
    std::unique_ptr<QTimer> pending;
    StandardPipeChooser savedChooser = nullptr;
};

TEST_F(StandardPipeChoice, TheDoubleClickedPipeGivesItsDiameterAndNominalSize)
{
    // Has to be called before the choice, which does not return until the dialog is answered.
    pickRow(1);
    std::string name;
    float diameter = 0.0f;
    double nominal = 0.0;
    EXPECT_EQ(chooseStandardPipe(name, diameter, nominal, true), "da+0.0889-de+3");
    EXPECT_EQ(name, "da+0.0889-de+3");
    EXPECT_FLOAT_EQ(diameter, 0.0889f);
    EXPECT_DOUBLE_EQ(nominal, 3.0);
}

TEST_F(StandardPipeChoice, ARowWithoutADiameterLeavesTheDiameterAtZero)
{
    pickRow(2);
    std::string name;
    float diameter = 0.0f;
    double nominal = 0.0;
    // The row's description is still returned, but the diameter and the nominal size are both 0,
    // although the row names size 4; callers have to look at the diameter too.
    EXPECT_EQ(chooseStandardPipe(name, diameter, nominal, true), "de+4");
    EXPECT_FLOAT_EQ(diameter, 0.0f);
    EXPECT_DOUBLE_EQ(nominal, 0.0);
    EXPECT_EQ(lastStatus(), "Diameter is zero! Pipe fitting cancelled.");

    // The fits and patches get no pipe of no size.
    installStandardPipeChooser();
    // The timer stopped itself at the first choice, so the second one needs a new one.
    pickRow(2);
    std::string size;
    double asked = 0.0;
    EXPECT_FALSE(chooseStandardPipe(&window, size, asked));
}

TEST_F(StandardPipeChoice, AFittedDiameterPreselectsTheClosestPipe)
{
    installStandardPipeChooser();
    std::string size;
    // The value goes in as the fitted diameter and comes out as that of the chosen pipe. 0.08 is
    // 0.0089 away from 0.0889 and 0.0197 away from 0.0603, so row 1 is the closest. No timer is
    // started here, so nothing in the test clicks a row.
    double diameter = 0.08;
    EXPECT_TRUE(chooseStandardPipe(&window, size, diameter));
    EXPECT_EQ(size, "da+0.0889-de+3");
    EXPECT_NEAR(diameter, 0.0889, 1e-6);
}

TEST_F(StandardPipeChoice, ACancelledChoiceGivesNoPipe)
{
    pending = std::make_unique<QTimer>();
    pending->setInterval(0);
    // Waits for the dialog as pickRow does, but closes it without a choice.
    QObject::connect(pending.get(), &QTimer::timeout, [this] {
        if (auto* dialog = qobject_cast<StandardsTablesPopUp*>(QApplication::activeModalWidget())) {
            pending->stop();
            dialog->reject();
        }
    });
    pending->start();
    std::string name;
    float diameter = 0.0f;
    double nominal = 0.0;
    // An empty description is the sign of a cancelled choice; the status text sets it apart from a
    // pipe without a diameter.
    EXPECT_EQ(chooseStandardPipe(name, diameter, nominal, true), "");
    EXPECT_EQ(lastStatus(), "Pipe not selected! Pipe fitting cancelled.");
}

}  // namespace
