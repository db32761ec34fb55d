// The PTX export asks for its sub-sample factor before the points are
// written, and writes nothing when the question is cancelled.

#include "MainWindowFixture.h"
#include "ModelWindowEntries.h"

#include <GlobalVariables.h>
#include <MessageBox.h>

#include <modeller/dialogs/SubSamplePopUp.h>
#include <modeller/solids/SolidRegistry.h>
#include <modeller/view3d/ActiveThreeDrawWindow.h>
#include <modeller/view3d/ThreeDrawClass.h>

#include <kernel/Startup.h>

#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> ptxBoxes;

// Joins text and kind into one string, so a single comparison checks both. The returned 1 answers
// the box at once and nothing waits for a user.
int recordPtxBox(const char* text, int kind)
{
    ptxBoxes.push_back(std::string(text) + " / " + std::to_string(kind));
    return 1;
}

class RecordingWindow : public threeDrawMulti_c {
public:
    // Notes the request and writes no file, so the tests can compare path and factor directly.
    int writePointsFile(const char* path, int subSample) override
    {
        writes.emplace_back(path, subSample);
        return 0;
    }
    std::vector<std::pair<std::string, int>> writes;
};

// Looks at visible dialogs only, so one that was closed but still exists is not taken for an open
// one.
SubSamplePopUp* shownPtxDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<SubSamplePopUp*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

class PtxExportPromptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApplication();
        ASSERT_EQ(registerSolidClasses(), 14);
        api_stop_modeller();
        ASSERT_TRUE(api_start_modeller(0).ok());
        ptxBoxes.clear();
        setMessageBoxEntry(recordPtxBox);
        // The factor is a global that outlives a dialog, so it is set before each test and put
        // back afterwards.
        lastSubSampleFactor = 8;
        window = std::make_unique<RecordingWindow>();
    }
    void TearDown() override
    {
        setActiveThreeDrawWindow(nullptr);
        window.reset();
        setMessageBoxEntry(nullptr);
        lastSubSampleFactor = 8;
        api_stop_modeller();
    }
    std::unique_ptr<RecordingWindow> window;
};

TEST_F(PtxExportPromptTest, WithoutAModelWindowNoDialogIsShown)
{
    setActiveThreeDrawWindow(nullptr);
    bool dialogSeen = false;
    // The timer fires in the first event loop that runs: a dialog's own if one opened by mistake,
    // otherwise the processEvents call below.
    QTimer::singleShot(0, [&dialogSeen] { dialogSeen = shownPtxDialog() != nullptr; });
    EXPECT_TRUE(runWindowFileOperation(GV_PTX_SAVE, "f.ptx"));
    QApplication::processEvents();
    EXPECT_FALSE(dialogSeen);
    EXPECT_EQ(ptxBoxes, std::vector<std::string>{"No active 3D Modelling Window selected! / 0"});
}

TEST_F(PtxExportPromptTest, OkWritesWithTheFactorAndCancelWritesNothing)
{
    setActiveThreeDrawWindow(window.get());
    // Queued before the call because the call blocks while the dialog is open; the lambda runs
    // inside the dialog's event loop.
    QTimer::singleShot(0, [] {
        SubSamplePopUp* dialog = shownPtxDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->SubBox1->setValue(4);
        QTest::mousePress(dialog->buttonOK, Qt::LeftButton);
    });
    EXPECT_TRUE(runWindowFileOperation(GV_PTX_SAVE, "f.ptx"));
    ASSERT_EQ(window->writes.size(), 1u);
    EXPECT_EQ(window->writes[0], std::make_pair(std::string("f.ptx"), 4));

    QTimer::singleShot(0, [] {
        SubSamplePopUp* dialog = shownPtxDialog();
        ASSERT_NE(dialog, nullptr);
        // The second dialog starts from the 4 confirmed in the first one, not from the 8 that
        // SetUp set.
        EXPECT_EQ(dialog->SubBox1->value(), 4);
        QTest::mousePress(dialog->buttonCancel, Qt::LeftButton);
    });
    EXPECT_TRUE(runWindowFileOperation(GV_PTX_SAVE, "g.ptx"));
    // Still the one write from the first export, so "g.ptx" was not written.
    EXPECT_EQ(window->writes.size(), 1u);
    EXPECT_TRUE(ptxBoxes.empty());
}

}  // namespace
