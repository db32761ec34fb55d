// The Global Options dialog: the History and Miscellaneous pages, the
// caption and "Save to Disk", and "Restore Defaults" page by page.

#include "GlobalOptionsFixture.h"
#include "GlobalOptionsMaskTab.h"
#include "GlobalOptionsPathTab.h"
#include "core/NativePath.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace global_options_test;

namespace {

struct GlobalOptionsDialog : GlobalOptionsFixture {
    // Types into the field as a user does: focus, the text, Return.
    void typeInto(QLineEdit* field, const QString& text)
    {
        dialog().tabWidget->setCurrentWidget(dialog().tab);
        field->setFocus();
        field->selectAll();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_EQ(focused, field);
        QTest::keyClick(focused, Qt::Key_Delete);
        QTest::keyClicks(focused, text);
        QTest::keyClick(focused, Qt::Key_Return);
    }
};

TEST_F(GlobalOptionsDialog, BuiltWithItsPagesButtonsAndCaption)
{
    GlobalOptionsPopUp& d = dialog();
    EXPECT_EQ(d.objectName(), "GlobalOptionsPopUp");
    EXPECT_EQ(d.size(), QSize(625, 725));
    ASSERT_EQ(d.tabWidget->count(), 4);
    const char* const pages[] = {"Paths", "Masks on View", "History", "Miscellaneous"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d.tabWidget->tabText(i), pages[i]);
    EXPECT_EQ(d.tabWidget->widget(0)->objectName(), "globalOptionsPathTab1");
    EXPECT_EQ(d.tabWidget->widget(1)->objectName(), "globalOptionsMaskTab1");
    EXPECT_EQ(d.windowTitle(), "Global Options");
    EXPECT_FALSE(d.saveButtn->isEnabled());
    EXPECT_EQ(d.defaultsButtn->text(), "Restore Defaults");
    EXPECT_FALSE(d.isModal());
    ASSERT_EQ(d.hisStoreSizeComboBox->count(), 6);
    EXPECT_EQ(d.hisStoreSizeComboBox->itemText(0), "[No history]");
    EXPECT_EQ(d.hisBackUpComboBox->itemText(0), "[No back-ups]");
    EXPECT_EQ(d.hisBackUpComboBox->itemText(5), "50 operations");
}

TEST_F(GlobalOptionsDialog, OutOfRangeStoredValuesAreShownClampedAndReported)
{
    options->defaultRangeClippingFar = 70000;
    options->defaultIntensityClippingLow = -5;
    options->defaultFlyingSensitivity = 0;
    options->defaultClippingPlanesNear = 0;
    options->defaultHistorySize = 25;
    GlobalOptionsPopUp& d = dialog();
    EXPECT_EQ(d.misc2DRanClipFarTextField->text(), "65535");
    EXPECT_EQ(d.misc2DIntClipLowTextField->text(), "0");
    EXPECT_EQ(d.misc3DFlySensTextField->text(), "0.0001");
    EXPECT_EQ(d.misc3DClipNearTextField->text(), "0.0001");
    const QString status = statusText();
    EXPECT_TRUE(status.contains("INVALID Miscellaneous->2-D Scan->Range Clipping->Far = 70000 (resetting to 65535)"))
        << status.toStdString();
    EXPECT_TRUE(status.contains("INVALID Miscellaneous->2-D Scan->Intensity Clipping->Low = -5 (resetting to 0)"));
    EXPECT_TRUE(status.contains("INVALID Miscellaneous->3-D Model->Flying Sensitivity = 0.000000 (resetting to 0.000100)"));
    // The options keep what they held until the user applies a field.
    EXPECT_EQ(options->defaultRangeClippingFar, 70000);
    EXPECT_EQ(options->defaultFlyingSensitivity, 0.0);

    EXPECT_EQ(d.hisStoreSizeComboBox->currentText(), "[No history]");
    QTest::keyClick(d.hisStoreSizeComboBox, Qt::Key_Down);  // chooses entry 1
    EXPECT_EQ(options->defaultHistorySize, 10);
    d.hisStoreSizeChange(0);
    EXPECT_EQ(options->defaultHistorySize, 0);
    EXPECT_EQ(options->getOption("History", "defaultHistorySize"), "0");
}

TEST_F(GlobalOptionsDialog, ApplyTakesValuesWithinTheBoundsAndShowsTheValueInForce)
{
    GlobalOptionsPopUp& d = dialog();
    struct Case {
        QLineEdit* field;
        const char* typed;
        const char* shown;
        const char* key;
        bool written;
    };
    const Case cases[] = {
        {d.misc2DRanClipFarTextField, "70000", "25000", "defaultRangeClippingFar", false},
        {d.misc2DRanClipNearTextField, "-1", "400", "defaultRangeClippingNear", false},
        {d.misc2DRanClipNearTextField, "65535", "65535", "defaultRangeClippingNear", true},
        {d.misc2DIntClipHighTextField, "300.7", "300", "defaultIntensityClippingHigh", true},
        {d.misc3DClipNearTextField, "0.00001", "0.1000", "defaultClippingPlanesNear", false},
        {d.misc3DClipFarTextField, "250", "250.0000", "defaultClippingPlanesFar", true},
        {d.misc3DFlySensTextField, "10001", "0.0200", "defaultFlyingSensitivity", false},
        {d.misc3DFlySensTextField, "0.5", "0.5000", "defaultFlyingSensitivity", true},
    };
    for (const Case& c : cases) {
        const std::string before = options->getOption("Miscellaneous", c.key);
        typeInto(c.field, c.typed);
        EXPECT_EQ(c.field->text(), c.shown) << c.typed;
        if (c.written)
            EXPECT_NE(options->getOption("Miscellaneous", c.key), before) << c.typed;
        else
            EXPECT_EQ(options->getOption("Miscellaneous", c.key), before) << c.typed;
    }
    EXPECT_EQ(options->defaultRangeClippingNear, 65535);
    EXPECT_EQ(options->defaultIntensityClippingHigh, 300);
    EXPECT_DOUBLE_EQ(options->defaultClippingPlanesFar, 250.0);
    EXPECT_DOUBLE_EQ(options->defaultFlyingSensitivity, 0.5);
}

TEST_F(GlobalOptionsDialog, ARefusedTextChangesNothingAndLeavesTheCaption)
{
    GlobalOptionsPopUp& d = dialog();
    typeInto(d.misc2DRanClipFarTextField, "70000");
    EXPECT_EQ(d.windowTitle(), "Global Options");
    EXPECT_FALSE(d.saveButtn->isEnabled());
    EXPECT_FALSE(options->hasUnsavedChanges());
}

TEST_F(GlobalOptionsDialog, SaveToDiskWritesTheFileAndClearsTheCaption)
{
    GlobalOptionsPopUp& d = dialog();
    typeInto(d.misc2DRanClipFarTextField, "30000");
    EXPECT_EQ(d.windowTitle(), "Global Options - Unsaved Changes");
    ASSERT_TRUE(d.saveButtn->isEnabled());
    QTest::mouseClick(d.saveButtn, Qt::LeftButton);
    EXPECT_EQ(d.windowTitle(), "Global Options");
    EXPECT_FALSE(d.saveButtn->isEnabled());

    GlobalVariables reread(folder.path().toStdString());
    reread.readOptionsFile();
    EXPECT_EQ(reread.defaultRangeClippingFar, 30000);
}

TEST_F(GlobalOptionsDialog, WithoutAHomeSaveStaysDisabledWhileTheCaptionShowsChanges)
{
    setHomeIsSet(false);
    GlobalOptionsPopUp& d = dialog();
    typeInto(d.misc2DRanClipFarTextField, "30000");
    EXPECT_EQ(d.windowTitle(), "Global Options - Unsaved Changes");
    EXPECT_FALSE(d.saveButtn->isEnabled());
    setHomeIsSet(true);
}

TEST_F(GlobalOptionsDialog, HistoryPageChoicesAndTheBackUpDirectory)
{
    GlobalOptionsPopUp& d = dialog();
    d.tabWidget->setCurrentWidget(d.Widget9);
    EXPECT_EQ(d.hisStoreSizeComboBox->currentText(), "20 operations");
    EXPECT_EQ(d.hisBackUpComboBox->currentText(), "10 operations");
    d.hisBackUpChange(5);
    EXPECT_EQ(options->defaultBackupSize, 50);
    EXPECT_EQ(options->getOption("History", "defaultBackupSize"), "50");
    EXPECT_EQ(d.windowTitle(), "Global Options - Unsaved Changes");
    d.hisBackUpChange(9);  // outside the list: kept
    EXPECT_EQ(options->defaultBackupSize, 50);
}

TEST_F(GlobalOptionsDialog, ATypedBackUpDirectoryIsTakenWithoutTouchingTheDocument)
{
    GlobalOptionsPopUp& d = dialog();
    d.tabWidget->setCurrentWidget(d.Widget9);
    d.hisBackUpDirectory->setFocus();
    d.hisBackUpDirectory->clear();
    QTest::keyClicks(QApplication::focusWidget(), "/data/backups");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(options->backupDirectory, "/data/backups");
    EXPECT_EQ(d.windowTitle(), "Global Options");
    EXPECT_FALSE(options->hasUnsavedChanges());
}

// A back-up folder whose name is not UTF-8 keeps its bytes when the field is
// applied; a typed character is taken as the file system spells it.
TEST_F(GlobalOptionsDialog, TheBackUpDirectoryKeepsTheBytesOfItsName)
{
    options->backupDirectory = "\\backups\\caf\xE9";
    GlobalOptionsPopUp& d = dialog();
    d.tabWidget->setCurrentWidget(d.Widget9);
    d.hisBackUpDirectory->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), "\\old");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(options->backupDirectory, "\\backups\\caf\xE9\\old");

    // (QTest types only ASCII keys: the character goes in as an input method would put it.)
    d.hisBackUpDirectory->setText(QString::fromUtf8("/data/caf\xC3\xA9"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(options->backupDirectory, "/data/caf\xC3\xA9");
}

TEST_F(GlobalOptionsDialog, BrowsingForTheBackUpDirectory)
{
    GlobalOptionsPopUp& d = dialog();
    d.tabWidget->setCurrentWidget(d.Widget9);
    const std::string before = options->backupDirectory;
    directoryAnswer.clear();  // cancelled
    QTest::mouseClick(d.hisBackUpBrowseButtn, Qt::LeftButton);
    EXPECT_EQ(options->backupDirectory, before);
    ASSERT_EQ(fileRequests.size(), 1u);
    EXPECT_EQ(fileRequests[0].caption, "Back-up Directory");
    EXPECT_EQ(fileRequests[0].objectName, "dirBrowser");
    EXPECT_EQ(fileRequests[0].startIn.toStdString(), nativePath(before)) << "the folder as this system names it";
    EXPECT_EQ(d.windowTitle(), "Global Options");

    directoryAnswer = QStringList{"/data/backups/"};
    QTest::mouseClick(d.hisBackUpBrowseButtn, Qt::LeftButton);
    EXPECT_EQ(d.hisBackUpDirectory->text(), "/data/backups");
    EXPECT_EQ(options->backupDirectory, "/data/backups");
    EXPECT_EQ(d.windowTitle(), "Global Options - Unsaved Changes");
    EXPECT_FALSE(d.hisBackUpBrowseButtn->isDown());
}

TEST_F(GlobalOptionsDialog, RestoreDefaultsOnTheMiscellaneousPage)
{
    options->defaultRangeClippingNear = 1;
    options->defaultRangeClippingFar = 2;
    options->defaultIntensityClippingLow = 3;
    options->defaultIntensityClippingHigh = 4;
    options->defaultClippingPlanesNear = 5;
    options->defaultClippingPlanesFar = 6;
    options->defaultFlyingSensitivity = 7;
    GlobalOptionsPopUp& d = dialog();
    d.tabWidget->setCurrentWidget(d.tab);

    messageAnswer = 0;  // declined: nothing changes
    QTest::mouseClick(d.defaultsButtn, Qt::LeftButton);
    EXPECT_EQ(d.misc2DRanClipNearTextField->text(), "1");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "This will restore all variables to their default values and delete all search path "
                           "entries.<li>Do you wish to proceed?");

    messageAnswer = 1;
    QTest::mouseClick(d.defaultsButtn, Qt::LeftButton);
    EXPECT_EQ(d.misc2DRanClipNearTextField->text(), "400");
    EXPECT_EQ(d.misc2DRanClipFarTextField->text(), "25000");
    EXPECT_EQ(d.misc2DIntClipLowTextField->text(), "20");
    EXPECT_EQ(d.misc2DIntClipHighTextField->text(), "32768");
    EXPECT_EQ(d.misc3DClipNearTextField->text(), "0.1000");
    EXPECT_EQ(d.misc3DClipFarTextField->text(), "1000.0000");
    EXPECT_EQ(d.misc3DFlySensTextField->text(), "0.0200");
    EXPECT_EQ(d.misc3DClippingPlanesNearUnits->text(), "m");
    // The restore changes the options object, not its document.
    EXPECT_EQ(d.windowTitle(), "Global Options");
    // The restored texts are the ones the typing check falls back to.
    d.misc2DRanClipNearTextField->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), "x");
    EXPECT_EQ(d.misc2DRanClipNearTextField->text(), "400");
}

TEST_F(GlobalOptionsDialog, RestoreDefaultsOnTheHistoryAndMasksPages)
{
    options->defaultHistorySize = 40;
    options->defaultBackupSize = 30;
    options->setMaskKindShown(3, false);
    GlobalOptionsPopUp& d = dialog();
    d.tabWidget->setCurrentWidget(d.Widget9);
    EXPECT_EQ(d.hisStoreSizeComboBox->currentText(), "40 operations");
    QTest::mouseClick(d.defaultsButtn, Qt::LeftButton);
    EXPECT_EQ(options->defaultHistorySize, 20);
    EXPECT_EQ(options->defaultBackupSize, 10);
    EXPECT_EQ(d.hisStoreSizeComboBox->currentText(), "20 operations");
    EXPECT_EQ(d.hisBackUpComboBox->currentText(), "10 operations");

    d.tabWidget->setCurrentWidget(d.globalOptionsMaskTab1);
    QTreeWidgetItem* deletion = findRow(d.globalOptionsMaskTab1->displayedList, "DeletionMask");
    ASSERT_TRUE(deletion);
    EXPECT_EQ(deletion->checkState(0), Qt::Unchecked);
    QTest::mouseClick(d.defaultsButtn, Qt::LeftButton);
    EXPECT_TRUE(options->isMaskKindShown(3));
    deletion = findRow(d.globalOptionsMaskTab1->displayedList, "DeletionMask");
    EXPECT_EQ(deletion->checkState(0), Qt::Checked);
}

TEST_F(GlobalOptionsDialog, CloseHidesTheDialogAndTheEntriesShowItAgain)
{
    GlobalOptionsPopUp& d = dialog();
    ASSERT_TRUE(d.isVisible());
    QTest::mouseClick(d.closeButtn, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(globalVariablesPromptBox(options.get()), 0);
    EXPECT_TRUE(d.isVisible());
    hideGlobalOptionsPromptBox();
    EXPECT_FALSE(d.isVisible());
}

}  // namespace
