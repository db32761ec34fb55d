// The main window's model commands on a real model window made active: save
// to its own file or a named one, undo and redo of a noted edit.

#include "ModelWindowEntries.h"
#include "ViewServices.h"

#include <MessageBox.h>
#include <PendingCommands.h>

#include <modeller/model/RotVkNode.h>
#include <modeller/solids/SolidRegistry.h>
#include <modeller/view3d/ActiveThreeDrawWindow.h>
#include <modeller/view3d/ThreeDrawClass.h>

#include <kernel/Startup.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> boxes;
int answer = 1;

int recordBox(const char* text, int kind)
{
    boxes.push_back(std::string(text) + " / " + std::to_string(kind));
    return answer;
}

class ModelWindowEntriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(registerSolidClasses(), 14);
        api_stop_modeller();
        ASSERT_TRUE(api_start_modeller(0).ok());
        boxes.clear();
        answer = 1;
        setMessageBoxEntry(recordBox);
        takePendingCommands();
        window = std::make_unique<threeDrawMulti_c>();
        setActiveThreeDrawWindow(window.get());
    }
    void TearDown() override
    {
        window.reset();
        setMessageBoxEntry(nullptr);
    }
    std::string path(const char* name) const { return dir.path().toStdString() + "/" + name; }

    QTemporaryDir dir;
    std::unique_ptr<threeDrawMulti_c> window;
};

TEST_F(ModelWindowEntriesTest, TheActiveWindowAnswersAndGoesWithItsWindow)
{
    EXPECT_EQ(activeThreeDrawWindow(), window.get());
    EXPECT_TRUE(threeDWindowActive());
    window.reset();
    EXPECT_EQ(activeThreeDrawWindow(), nullptr);
    EXPECT_FALSE(threeDWindowActive());
    undoCommand();  // nothing to act on
    saveModelCommand(nullptr, 6, 0, false, false);
    EXPECT_EQ(boxes, std::vector<std::string>{"No active 3D Modelling Window selected! / 0"});
}

TEST_F(ModelWindowEntriesTest, SaveAsksBeforeUpdatingTheModelsOwnFile)
{
    window->setFileName(path("site.sat"));
    answer = 0;
    saveModelCommand(nullptr, 6, 0, false, true);
    EXPECT_EQ(boxes, std::vector<std::string>{"OK to update model file?\n" + path("site.sat") + " / 2"});
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("site.sat"))));

    boxes.clear();
    answer = 1;
    saveModelCommand(nullptr, 6, 0, false, true);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path("site.sat"))));

    // A named save (the export) does not ask.
    boxes.clear();
    saveModelCommand(path("copy.sat").c_str(), 6, 0, true, false);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path("copy.sat"))));
}

TEST_F(ModelWindowEntriesTest, SaveWithoutAFileOrIntoAMissingFolderTellsAndKeepsTheModel)
{
    saveModelCommand(nullptr, 6, 0, false, false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The model has no file to save to; please save it under a name. / 0");
    boxes.clear();
    saveModelCommand(path("missing/site.sat").c_str(), 6, 0, false, false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The model could not be saved to " + path("missing/site.sat") +
                            "; the previous file is kept. / 0");
}

TEST_F(ModelWindowEntriesTest, UndoAndRedoRollTheActiveWindowsModel)
{
    RotVkNode* world = window->getRootNode();
    const int before = world->getChildCount();
    window->noteHistoryState(1);
    auto* viewpoint = new RotVkNode(window.get(), world, "ViewNode");
    viewpoint->setName("Station");
    window->noteHistoryState(1);
    ASSERT_EQ(world->getChildCount(), before + 1);

    undoCommand();
    EXPECT_EQ(world->getChildCount(), before);
    redoCommand();
    ASSERT_EQ(world->getChildCount(), before + 1);
    EXPECT_STREQ(world->getChildNode(before)->getName(), "Station");
    EXPECT_TRUE(takePendingCommands().empty());
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
