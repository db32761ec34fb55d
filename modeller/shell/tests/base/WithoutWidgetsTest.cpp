// The shell's widget-free part on its own, as the model's documents use it in
// a program without widgets: this program links no widget library.

#include "../LogCapture.h"

#include "MainWindowServices.h"
#include "MeasurementLog.h"
#include "MessageBox.h"
#include "ProgressBox.h"
#include "ShellToolkit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Written by the two entries below and read by the tests. asked holds only the latest text, so it
// is checked straight after the call that sets it.
int answered = 0;
std::string asked;

// Answers 2 because the printed message answers 1, which lets a test tell who replied.
int answerTwo(const char* text, int)
{
    asked = text;
    ++answered;
    return 2;
}

// Records the dialog's object name, which differs between file and directory dialogs, and picks
// the same single path for both.
QStringList chooseOne(FileDialogRequest& request)
{
    asked = request.objectName.toStdString();
    return {"/chosen/file.crd"};
}

TEST(WithoutWidgets, NothingFillsTheToolkit)
{
    // A failure here would mean that something linked into this program fills a slot by itself.
    for (const SeamMember& slot : shellToolkit().members())
        EXPECT_FALSE(slot.isSet) << slot.name;
}

TEST(WithoutWidgets, MessagesArePrintedAndAnsweredAsOk)
{
    struct Case {
        int kind;
        bool withButtons;
    };
    // Covers calls with and without buttons: the kind changes neither the printed text nor the
    // answer of 1.
    for (const Case c : {Case{0, false}, Case{2, false}, Case{8, false}, Case{3, true}, Case{9, true}}) {
        testing::internal::CaptureStdout();
        const int answer = c.withButtons ? showMessageWithButtons("Overwrite the file?", "Yes", nullptr, nullptr, c.kind)
                                         : showMessage("Overwrite the file?", c.kind);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Overwrite the file?\n") << c.kind;
        EXPECT_EQ(answer, 1) << c.kind;
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(reportOutOfMemory(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(programDisplayName) + " needs more memory!\n");
}

TEST(WithoutWidgets, AnInstalledBoxAnswersUntilThePreviousOneIsBack)
{
    answered = 0;
    // The entry outlives the test, so the earlier one is kept and put back.
    const MessageBoxEntry previous = setMessageBoxEntry(answerTwo);
    EXPECT_EQ(showMessageString("Keep the changes?", 2), 2);
    EXPECT_EQ(asked, "Keep the changes?");
    // The setter returns what it replaces, so this line restores the old entry and checks the
    // installed one at once.
    EXPECT_EQ(setMessageBoxEntry(previous), &answerTwo);

    testing::internal::CaptureStdout();
    EXPECT_EQ(showMessage("Done.", 1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Done.\n");
    EXPECT_EQ(answered, 1);

    // Null brings the printed answer back as well.
    setMessageBoxEntry(answerTwo);
    setMessageBoxEntry(nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(showMessage(nullptr, 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n");
    EXPECT_EQ(answered, 1);
}

TEST(WithoutWidgets, FileDialogsChooseNothingUnlessAnEntryAnswers)
{
    std::string name = "unchanged";
    EXPECT_FALSE(popupFileDialog(name, "c:\\", "*.crd", nullptr, "Open", true));
    // A dialog that chooses nothing leaves the caller's name alone.
    EXPECT_EQ(name, "unchanged");
    EXPECT_TRUE(popupOpenFilesDialog("*.wzc", QString(), nullptr, "Select Image Files").isEmpty());
    EXPECT_TRUE(popupDirectoryDialog(QString(), nullptr, "Folder").isEmpty());

    const FileDialogEntry previous = setFileDialogEntry(chooseOne);
    EXPECT_TRUE(popupFileDialog(name, QString(), "*.crd", nullptr, "Save", false));
    EXPECT_EQ(name, "/chosen/file.crd");
    EXPECT_EQ(asked, "fileBrowser");
    EXPECT_EQ(popupDirectoryDialog(QString(), nullptr, "Folder"), "/chosen/file.crd");
    EXPECT_EQ(asked, "dirBrowser");
    setFileDialogEntry(previous);
    EXPECT_FALSE(popupFileDialog(name, QString(), "*.crd", nullptr, "Save", false));
}

TEST(WithoutWidgets, NoProgressBoxIsMadeAndNoMeterIsLeftBehind)
{
    LogCapture log;
    EXPECT_EQ(makeProgressBox("Automatic Target Finding", true, 5, false), nullptr);
    // Starting reports 1 although no meter exists, so code that goes by the result carries on
    // without a box.
    EXPECT_EQ(startProgressPromptBox("Scanning", 10, true), 1);
    EXPECT_EQ(progressMeter, nullptr);
    ProgressMeter earlier("Earlier", 1, false);
    ProgressMeter* handle = &earlier;
    // handle starts at a real meter so that the null afterwards proves the call cleared it.
    // earlier is on the stack, so the call must not delete it.
    EXPECT_EQ(startSeparateProgressPromptBox("Scanning", 10, true, &handle, false), 1);
    EXPECT_EQ(handle, nullptr);

    ProgressMeter plain("Plain", 4, false);
    EXPECT_FALSE(progressBoxCancelled(&plain));
    EXPECT_FALSE(progressBoxCancelled(nullptr));
    setProgressText(&plain, "Step two");
    showCurrentProgressBox();
    hideCurrentProgressBox();
    // The log capture was opened at the top of the test so that it holds the line these calls
    // write.
    EXPECT_NE(log.text().find("updateProgressBox ==> there is no Progress box!"), std::string::npos);
}

TEST(WithoutWidgets, TheWindowServicesShowNothing)
{
    EXPECT_FALSE(hasMainWindow());
    EXPECT_EQ(getMainWindow(), nullptr);
    EXPECT_EQ(showStatusMessage("Model saved"), 0);
    // This call and the three after it return nothing to check; they pass by coming back without a
    // window.
    showStatusMessageColoured("Model saved", "red");
    setWaitCursor();
    restoreCursor();
    appendMeasurementLog("Total deviation from survey: 0.0");
    EXPECT_EQ(colourByName("LightRed"), QColor(255, 128, 128));
    EXPECT_EQ(colourByIndex(99), QColor(Qt::black));
}

}  // namespace
