// The scanner locations command through the command object: every scan node
// named in the chosen ".crd" file moves onto its position; the survey's own
// scans and scans the file does not name stay where they were.

#include "PyxCommandObject.h"
#include "ViewServices.h"

#include <GlobalVariables.h>
#include <MainWindowServices.h>
#include <MessageBox.h>
#include <CommandTrace.h>

#include <modeller/model/ImageNode.h>
#include <modeller/model/RotVkNode.h>
#include <modeller/solids/SolidRegistry.h>
#include <modeller/view3d/ActiveThreeDrawWindow.h>
#include <modeller/view3d/ThreeDrawClass.h>

#include <kernel/Startup.h>

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

QApplication& scannerTestApplication()
{
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app =
        QApplication::instance() ? static_cast<QApplication*>(QApplication::instance()) : new QApplication(argc, argv);
    return *app;
}

std::string chosenFile;
QString askedFilter;
QString askedCaption;
// An empty chosenFile gives an empty list, which is how the dialog reports a cancel. The filter
// and caption are kept so that a test can check what was asked.
QStringList answerDialog(FileDialogRequest& request)
{
    askedFilter = request.filter;
    askedCaption = request.caption;
    return chosenFile.empty() ? QStringList() : QStringList{QString::fromStdString(chosenFile)};
}

class ScannerLocationsCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scannerTestApplication();
        ASSERT_TRUE(dir.isValid());
        registerSolidClasses();
        api_stop_modeller();
        ASSERT_TRUE(api_start_modeller(0).ok());
        setMessageBoxEntry([](const char*, int) { return 1; });
        // The options live in the test's temporary folder, so a run neither reads nor changes
        // options kept elsewhere.
        auto options = std::make_unique<GlobalVariables>(dir.path().toStdString());
        options->readOptionsFile();
        commands = std::make_unique<PyxCommandObject>(std::move(options));
        pyxFnc = commands.get();
        window = std::make_unique<threeDrawMulti_c>();
        RotVkNode* root = window->getRootNode();
        site = new RotVkNode(window.get(), root, "Site");
        // The model window's own survey viewpoint, or one made here.
        for (int i = 0; i < root->getChildCount() && survey == nullptr; ++i)
            if (root->getChildNode(i)->getName() != nullptr &&
                std::string(root->getChildNode(i)->getName()) == "Survey")
                survey = root->getChildNode(i);
        if (survey == nullptr) {
            survey = new RotVkNode(window.get(), root, "Survey");
            survey->setName("Survey");
            // Remembers who made the node: TearDown deletes the survey viewpoint only when this
            // fixture created it, and leaves the window's own one to the window.
            ownSurvey = true;
        }
        ASSERT_STREQ(survey->getName(), "Survey");
        scan1 = scanNode(site, "scan1.wzc");
        scan2 = scanNode(site, "scan2.wzc");
        surveyScan = scanNode(survey, "scan3.wzc");
        // The rotation comes first and the translation second. Starting away from the origin lets
        // a test tell a scan that stayed put from one that was reset to zero.
        scan2->setTransform(Vector(0, 0, 0.5), Vector(7, 7, 7));
        surveyScan->setTransform(Vector(), Vector(-1, -1, -1));
        setActiveThreeDrawWindow(window.get());
        setActiveHolderNameSource([](std::string& name) {
            name = "site.sat";
            return true;
        });
        previousDialog = setFileDialogEntry(answerDialog);
        chosenFile.clear();
        takeCommandTrace();
    }
    void TearDown() override
    {
        // The entries and pointers that are global go back first, before the objects they lead to
        // are deleted.
        setFileDialogEntry(previousDialog);
        setActiveHolderNameSource(nullptr);
        setActiveThreeDrawWindow(nullptr);
        // A node does not take its child nodes with it.
        delete scan1;
        delete scan2;
        delete surveyScan;
        delete site;
        if (ownSurvey) delete survey;
        // The nodes were built on this window, so they are deleted before it.
        window.reset();
        // The global pointer is cleared before the command object it points to is destroyed.
        pyxFnc = nullptr;
        commands.reset();
        setMessageBoxEntry(nullptr);
        api_stop_modeller();
    }
    ImageNode* scanNode(RotVkNode* viewpoint, const char* name)
    {
        auto* scan = new ImageNode(window.get(), viewpoint, "ImageNode");
        scan->setName(name);
        return scan;
    }

    QTemporaryDir dir;
    std::unique_ptr<PyxCommandObject> commands;
    std::unique_ptr<threeDrawMulti_c> window;
    FileDialogEntry previousDialog = nullptr;
    RotVkNode *site = nullptr, *survey = nullptr;
    bool ownSurvey = false;
    ImageNode *scan1 = nullptr, *scan2 = nullptr, *surveyScan = nullptr;
};

TEST_F(ScannerLocationsCommandTest, NamedScansMoveOntoTheirLocations)
{
    chosenFile = dir.filePath("locations.crd").toStdString();
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the command reads it. Its names have no extension: "scan1" stands for the node "scan1.wzc".
    // "scan3" names the survey's own scan, which must stay, and "other" matches no node.
    std::ofstream(chosenFile) << "scan1,10,20,30\nscan3,1,2,3\nother,5,5,5\n";
    // Starts with a rotation, so the zero rotation checked below shows that the command resets it
    // and does not only replace the translation.
    scan1->setTransform(Vector(0.1, 0.2, 0.3), Vector(1, 1, 1));
    EXPECT_EQ(setPyxFnc(0.0, 4030, 0, 0, 0), 0);
    EXPECT_EQ(askedFilter, "*.crd");
    EXPECT_EQ(askedCaption, "Scanner locations file");
    EXPECT_EQ(scan1->getTranslation().x, 10.0);
    EXPECT_EQ(scan1->getTranslation().z, 30.0);
    EXPECT_EQ(scan1->getRotation().x, 0.0);
    EXPECT_EQ(scan1->getRotation().z, 0.0);
    // The node's matrices follow: the translation sits in the last column.
    EXPECT_EQ(scan1->getTranslationMatrix()[12] + scan1->getTranslationMatrix()[3], 10.0);
    // scan2 is not named in the file and keeps the pose from SetUp, rotation included.
    EXPECT_EQ(scan2->getTranslation().x, 7.0);
    EXPECT_EQ(scan2->getRotation().z, 0.5);
    EXPECT_EQ(surveyScan->getTranslation().x, -1.0);
}

TEST_F(ScannerLocationsCommandTest, ACancelledChoiceOrAnUnreadableFileMovesNothing)
{
    // chosenFile is still empty here, so the dialog answers as if cancelled. The command returns 0
    // for this as well, so only the positions show that nothing was done.
    EXPECT_EQ(setPyxFnc(0.0, 4030, 0, 0, 0), 0);
    EXPECT_EQ(scan2->getTranslation().x, 7.0);
    // A path in the valid folder at which no file was written.
    chosenFile = dir.filePath("missing.crd").toStdString();
    EXPECT_EQ(setPyxFnc(0.0, 4030, 0, 0, 0), 0);
    EXPECT_EQ(scan2->getTranslation().x, 7.0);
    EXPECT_EQ(scan1->getTranslation().x, 0.0);
}

}  // namespace
