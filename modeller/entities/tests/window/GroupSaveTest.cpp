// Saving the groups picked in the Modelling Control into a file of their own.
#include "EntityFixture.h"

#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/NodeCommands.h"
#include "modeller/model/ModelServices.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/GenericListView.h"
#include "modeller/shell/MainWindowServices.h"

#include "modeller/dialogs/tests/OptionsCommands.h"

#include "core/NativePath.h"
#include "tests/support/FileContents.h"

#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// A function-local static lets the plain callback function below write its records without a
// fixture pointer. It outlives each test, so SetUp has to clear it.
std::vector<std::pair<std::string, int>>& modelMessages()
{
    static std::vector<std::pair<std::string, int>> m;
    return m;
}
// These two hold the replies to kind 5 messages. The split lets a test accept the question about
// connections and still refuse the later one about faulty entities.
int questionAnswer = 1;
int structureAnswer = 1;
int recordModelMessage(const char* text, int kind)
{
    modelMessages().emplace_back(text, kind);
    // This text test has to come before the general kind 5 return, or the question about faulty
    // entities would get questionAnswer.
    if (kind == 5 && std::string(text).find("entities have been found with errors") != std::string::npos)
        return structureAnswer;
    return kind == 5 ? questionAnswer : 1;
}

QStringList& dialogAnswer()
{
    static QStringList answer;
    return answer;
}
int dialogsShown = 0;
QString dialogStart;
// Stands in for the file dialog. It counts the call, keeps the start folder for later checks, and
// verifies caption and filter on every showing.
QStringList answerDialog(FileDialogRequest& request)
{
    ++dialogsShown;
    dialogStart = request.startIn;
    EXPECT_EQ(request.caption, "Save selected groups");
    EXPECT_EQ(request.filter, "*.sat");
    return dialogAnswer();
}

// Two top-level groups with one pipe each, the pipes joined by a connection that crosses from
// group to group. Saving just one group therefore has to break that connection, and joint lets a
// test see whether it did.
class GroupSave : public EntityTest {
public:
    void SetUp() override
    {
        EntityTest::SetUp();
        application();
        modelMessages().clear();
        questionAnswer = 1;
        structureAnswer = 1;
        dialogsShown = 0;
        setMessageCallback(recordModelMessage);
        setFileDialogEntry(answerDialog);
        list = std::make_unique<GenericListView>(nullptr, nullptr, worldViewRole, nullptr, "ModellingControl");
        window = std::make_unique<threeDrawMulti_c>(true);
        window->setHistoryLevel(20);
        // The save reads its selection from tree items, so the list is attached before the groups
        // create theirs.
        window->setModellingControl(list.get());
        world = window->getRootNode();
        picked = addGroup("Picked line", &pickedPipe);
        other = addGroup("Other line", &otherPipe);
        // The connectors share a position and point in opposite directions, +x and -x, so that
        // they face each other as mates.
        ATTRIB_CONNECT* a = addConnector(pickedPipe->getBody(), SPAposition(1, 0, 0), SPAvector(1, 0, 0), 0, 0);
        ATTRIB_CONNECT* b = addConnector(otherPipe->getBody(), SPAposition(1, 0, 0), SPAvector(-1, 0, 0), 0, 0);
        inBracket([&] { a->connectTo(b, false); });
        joint = a;
        // Marks the finished set-up as a history state, so that one undo after a save restores the
        // broken connection and not an earlier state.
        window->noteHistoryState(1);
        ASSERT_TRUE(folder.isValid());
        // Kept without an extension: tests add ".sat" to look for the result, or ".txt" to see the
        // extension replaced.
        target = suitePath(folder.path().toStdString()) + "\\groups";
    }
    void TearDown() override
    {
        // The window lets go of the list before either is destroyed, and the callbacks are removed
        // last, after the window and list are gone.
        window->setModellingControl(nullptr);
        window.reset();
        list.reset();
        setFileDialogEntry(nullptr);
        setMessageCallback(nullptr);
        dialogAnswer().clear();
        EntityTest::TearDown();
    }
    // Builds a group and its pipe with both tree items. The pipe first joins the world's top-level
    // list and is then moved by reparent, which updates the tree and kernel links together.
    GenericGroupObjectL* addGroup(const char* name, PlainObject** member)
    {
        auto* group = new GenericGroupObjectL(world, nullptr, 0, ArCOMPOSITE_GROUP, name, GbGROUP);
        world->getObjectList().addTail(group);
        EXPECT_EQ(group->createTreeItem(world), 1);
        *member = new PlainObject(makeCube(), world);
        (*member)->setName((std::string(name) + " pipe").c_str());
        world->getObjectList().addTail(*member);
        (*member)->reparent(world, group, nullptr);
        EXPECT_EQ((*member)->createTreeItem(world), 1);
        return group;
    }

    QTemporaryDir folder;
    std::unique_ptr<GenericListView> list;
    std::unique_ptr<threeDrawMulti_c> window;
    RotVkNode* world = nullptr;
    GenericGroupObjectL* picked = nullptr;
    GenericGroupObjectL* other = nullptr;
    PlainObject* pickedPipe = nullptr;
    PlainObject* otherPipe = nullptr;
    ATTRIB_CONNECT* joint = nullptr;
    std::string target;
};

TEST_F(GroupSave, ThePickedGroupsGoWithTheViewpointsIntoTheChosenFile)
{
    picked->getTreeItem()->setSelected(true);
    dialogAnswer() = {QString::fromStdString(nativePath(target + ".txt"))};
    saveSelectedGroupsOfModel(window.get());
    // A successful save asks its one question and adds no closing message.
    ASSERT_EQ(modelMessages().size(), 1u);
    EXPECT_EQ(modelMessages()[0].first,
              "Connections between groups must be broken before this can be done.\nDo you wish to proceed?");
    EXPECT_EQ(modelMessages()[0].second, 5);
    EXPECT_EQ(joint->getConnectedPartner(), nullptr);
    const std::string saved = fileContents(target + ".sat");
    EXPECT_NE(saved.find("Picked line"), std::string::npos);
    EXPECT_NE(saved.find("Survey"), std::string::npos);
    EXPECT_EQ(saved.find("Other line"), std::string::npos);
    EXPECT_FALSE(fileExists(target + ".txt"));
    // The window keeps its own file and the broken connections are one undo step.
    EXPECT_EQ(window->getFileName(), "");
    window->undo();
    EXPECT_NE(joint->getConnectedPartner(), nullptr);
}

TEST_F(GroupSave, TheFileDialogStartsInTheFolderOfTheLastModelFile)
{
    // The options keep folders in the suite's own form; the dialog is given
    // the folder as the file system names it.
    GlobalVariables options(folder.path().toStdString());
    const std::string models = suitePath(folder.path().toStdString()) + "\\models\\";
    options.setCurrentDirectory("Model", models);
    OptionsCommands commands(&options);
    // pyxFnc points at a local object, so it must be reset before the test ends. The dialog answer
    // is empty here, so the save stops once the start folder is recorded.
    pyxFnc = &commands;
    saveSelectedGroupsOfModel(window.get());
    pyxFnc = nullptr;
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_EQ(dialogStart, folder.path() + "/models/");
}

TEST_F(GroupSave, EntitiesThatFailTheirCheckAreAskedAboutAndLeftOut)
{
    // A member whose kernel links disagree with the tree.
    auto* broken = new PlainObject(makeCube(), world);
    broken->setName("broken pipe");
    // Only the tree side is linked by hand. Without reparent the kernel side never hears of the
    // group, and that mismatch is the error the check counts.
    broken->setParentEntity(picked);
    picked->getChildren().addTail(broken);
    picked->getTreeItem()->setSelected(true);
    dialogAnswer() = {QString::fromStdString(nativePath(target))};
    // Refuses only the second question. The first is still accepted, so two messages arrive and no
    // file is written.
    structureAnswer = 0;
    saveSelectedGroupsOfModel(window.get());
    ASSERT_EQ(modelMessages().size(), 2u);
    EXPECT_EQ(modelMessages()[1].first,
              "1 entities have been found with errors. They will not be saved.\n Do you wish to continue with the save?");
    EXPECT_FALSE(fileExists(target + ".sat"));

    structureAnswer = 1;
    saveSelectedGroupsOfModel(window.get());
    const std::string saved = fileContents(target + ".sat");
    EXPECT_NE(saved.find("Picked line"), std::string::npos);
    EXPECT_EQ(saved.find("broken pipe"), std::string::npos);
}

TEST_F(GroupSave, OnlyAPickedGroupCountsNotAPickedMember)
{
    // The selected item is a pipe inside a group. The save still asks its question, then ends with
    // a kind 7 message instead of a file.
    otherPipe->getTreeItem()->setSelected(true);
    dialogAnswer() = {QString::fromStdString(nativePath(target))};
    saveSelectedGroupsOfModel(window.get());
    ASSERT_EQ(modelMessages().size(), 2u);
    EXPECT_EQ(modelMessages()[1].second, 7);
    EXPECT_FALSE(fileExists(target + ".sat"));
}

TEST_F(GroupSave, NoAnswerNoFileOrNoPickedGroupWritesNothing)
{
    // The three steps share one window and their order matters: the first must leave the
    // connection whole, because the second breaks it for good.
    questionAnswer = 0;
    saveSelectedGroupsOfModel(window.get());
    EXPECT_EQ(dialogsShown, 0);
    EXPECT_NE(joint->getConnectedPartner(), nullptr);

    questionAnswer = 1;
    saveSelectedGroupsOfModel(window.get());  // the dialog cancelled
    EXPECT_EQ(dialogsShown, 1);
    // The connection is already broken although the dialog was cancelled, so the break happens
    // before the dialog is shown.
    EXPECT_EQ(joint->getConnectedPartner(), nullptr);

    modelMessages().clear();
    dialogAnswer() = {QString::fromStdString(nativePath(target))};
    saveSelectedGroupsOfModel(window.get());
    ASSERT_EQ(modelMessages().size(), 2u);
    EXPECT_EQ(modelMessages()[1].first,
              "No groups were selected at the top level within the world node, so no groups have been saved");
    EXPECT_EQ(modelMessages()[1].second, 7);
    // Checks the whole folder, so a file under any other name would be noticed too.
    EXPECT_TRUE(folderEntries(suitePath(folder.path().toStdString())).empty());
}

}  // namespace
