/*
 * Drives the callbacks behind the mesh, cloud and plan menu entries with scripted dialogs and real
 * files in a temporary folder. The fixture installs answerFileDialog(), which records the request
 * and returns the path a test has put into dialogScript(); the test then checks the status line,
 * the object or the file written. Service and prompt entries are replaced by lambdas without
 * captures, so what they see is kept in statics. SetUp saves the previous dialog, services and
 * prompts, and TearDown puts them back before node and window are deleted.
 */
#include "EntityFixture.h"

#include "modeller/entities/ModCntrlFunctions.h"
#include "modeller/entities/NodeCommands.h"
#include "modeller/entities/ObjectMenus.h"
#include "modeller/entities/Cloud.h"
#include "mesh/MeshModel.h"
#include "modeller/primitives/PrimitiveObjects.h"
#include "modeller/shell/MainWindowWidgets.h"

#include <QApplication>
#include <QTextEdit>

#include <cstdio>
#include <fstream>
#include <filesystem>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace {

// The stream closes at the end of the function, so the text is in the file before a callback opens
// it.
void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
}

// The file dialog's answer and what it was asked.
struct DialogScript {
    QString answer;
    QString filter;  // the filter the user leaves chosen (empty: the preselected one)
    // Copied before selectedFilter is touched, so it shows the request as the callback made it.
    FileDialogRequest asked;
};
DialogScript& dialogScript()
{
    static DialogScript s;
    return s;
}

// Two results go back: the chosen path as a list of one, or an empty list for a cancel, and the
// chosen filter through request.selectedFilter, which stays as preselected unless the script names
// another.
QStringList answerFileDialog(FileDialogRequest& request)
{
    dialogScript().asked = request;
    if (!dialogScript().filter.isEmpty())
        request.selectedFilter = dialogScript().filter;
    return dialogScript().answer.isEmpty() ? QStringList() : QStringList{dialogScript().answer};
}

class MeshAndCloudActions : public EntityTest {
public:
    void SetUp() override
    {
        application();
        EntityTest::SetUp();
        status = std::make_unique<QTextEdit>();
        registerMainWindow(nullptr, nullptr, nullptr, status.get());
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        // mkdtemp() writes the final name over the six X characters, so the pattern has to be a
        // writable array and not a string literal.
        char pattern[] = "/tmp/meshactionsXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // Installing an entry returns the one it replaces; services and prompts are saved by
        // copying the whole set.
        previousDialog = setFileDialogEntry(answerFileDialog);
        dialogScript() = DialogScript();
        savedServices = menuActionServices();
        savedPrompts = entityPrompts();
    }
    void TearDown() override
    {
        menuActionServices() = savedServices;
        entityPrompts() = savedPrompts;
        setFileDialogEntry(previousDialog);
        // With an error_code a failing removal does not throw: it is reported as a test failure
        // and the rest of the cleanup still runs.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        if (error)
            ADD_FAILURE() << "cannot remove " << folder << ": " << error.message();
        delete node;
        delete window;
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
        status.reset();
        EntityTest::TearDown();
    }
    std::string lastStatus()
    {
        const QStringList lines = status->toPlainText().split('\n', Qt::SkipEmptyParts);
        return lines.isEmpty() ? std::string() : lines.last().toStdString();
    }
    MeshObject* addMesh(const char* name = "Mesh")
    {
        auto* mesh = new MeshObject(node, nullptr);
        mesh->setName(name);
        node->getObjectList().addTail(mesh);
        return mesh;
    }
    std::unique_ptr<QTextEdit> status;
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
    std::string folder;
    FileDialogEntry previousDialog = nullptr;
    MenuActionServices savedServices;
    EntityPrompts savedPrompts;
};

// Follows one mesh through read, failed read, save, failed save and accept. The order matters: the
// saves write what the first read loaded.
TEST_F(MeshAndCloudActions, ReadingAndSavingAMeshObject)
{
    MeshObject* mesh = addMesh();
    mesh->setType(ArDMESH);
    writeFile(folder + "/pump.wrl", "#VRML V2.0 utf8\npoint [ 0 0 0, 1 0 0, 0 1 0 ]\ncoordIndex [ 0, 1, 2, -1 ]\n");
    dialogScript().answer = QString::fromStdString(folder + "/pump.wrl");
    mesh->readMeshCallback();
    EXPECT_EQ(dialogScript().asked.objectName, "Open mesh file dialog");
    EXPECT_EQ(dialogScript().asked.caption, "Choose a Mesh File to Open");
    EXPECT_EQ(dialogScript().asked.filter, "Mesh Files (*.smf *.wrl)");
    EXPECT_EQ(lastStatus(), "Loaded mesh from file: " + folder + "/pump.wrl");
    // The object takes the file's name without folder and extension. The failed read further down
    // must leave that name in place.
    EXPECT_STREQ(mesh->getName(), "pump");
    ASSERT_NE(mesh->getMesh(), nullptr);
    EXPECT_EQ(mesh->getType(), ArDMESH);

    dialogScript().answer = QString::fromStdString(folder + "/nothing.smf");
    mesh->readMeshCallback();
    EXPECT_EQ(lastStatus(), "Problem reading mesh file: " + folder + "/nothing.smf");
    EXPECT_STREQ(mesh->getName(), "pump");

    // The SMF filter writes a.smf for the names a.wrl and a.
    for (const char* chosen : {"/a.wrl", "/a"}) {
        // Removes the file of the round before, which would otherwise satisfy the read-back on its
        // own.
        std::remove((folder + "/a.smf").c_str());
        dialogScript().answer = QString::fromStdString(folder + chosen);
        // The filter wins over the typed extension: a.wrl becomes a.smf, and a gets the extension
        // added.
        dialogScript().filter = "Simple Model Format (*.smf)";
        mesh->saveMeshCallback();
        EXPECT_EQ(dialogScript().asked.objectName, "Save File Dialog");
        EXPECT_EQ(dialogScript().asked.caption, "Save mesh file name");
        EXPECT_EQ(dialogScript().asked.filter,
                  "Virtual Reality Modelling Language (*.wrl);;Simple Model Format (*.smf)");
        EXPECT_EQ(lastStatus(), "Saved mesh to file: " + folder + "/a.smf") << chosen;
        EXPECT_TRUE(MeshModel(folder + "/a.smf").ok()) << chosen;
    }
    dialogScript().answer = QString::fromStdString(folder + "/no/such/folder/b.wrl");
    // With no filter scripted the preselected one stands and the name is kept as typed, b.wrl. The
    // save fails because the folder does not exist, although the message speaks of write access.
    dialogScript().filter.clear();
    mesh->saveMeshCallback();
    EXPECT_EQ(lastStatus(), "Could not save mesh to " + folder +
                                "/no/such/folder/b.wrl. You may not have write access to this location (check "
                                "with your system administrator).");

    // Accepting turns it into a body of one face per triangle.
    const int states = window->getNamedStateCount();
    mesh->acceptMeshCallback();
    EXPECT_EQ(mesh->getType(), ArMESH);
    EXPECT_NE(mesh->getBody(), nullptr);
    EXPECT_EQ(mesh->getMesh(), nullptr);
    EXPECT_EQ(window->getNamedStateCount(), states + 1);
    // An accepted mesh is no longer served by the mesh actions.
    status->clear();
    // The script still holds a path, so a read that went ahead would leave a line in the status
    // field.
    mesh->readMeshCallback();
    EXPECT_EQ(status->toPlainText().toStdString(), "");
}

TEST_F(MeshAndCloudActions, MeshFilesAreNamedOnTheStatusLineAsThisSystemWritesPaths)
{
    // A name given with the suite's separators is read and written where the
    // suite puts it; the status line names that file.
    MeshObject* mesh = addMesh();
    mesh->setType(ArDMESH);
    std::filesystem::create_directory(folder + "/sub");
    writeFile(folder + "/sub/pump.wrl",
              "#VRML V2.0 utf8\npoint [ 0 0 0, 1 0 0, 0 1 0 ]\ncoordIndex [ 0, 1, 2, -1 ]\n");
    // The cases build on each other. The first loads the mesh that the third saves, and the failed
    // read between them must not lose it.
    const struct {
        bool save;
        const char* chosen;
        std::string told;
    } cases[] = {
        {false, "\\sub\\pump.wrl", "Loaded mesh from file: " + folder + "/sub/pump.wrl"},
        {false, "\\sub\\none.wrl", "Problem reading mesh file: " + folder + "/sub/none.wrl"},
        {true, "\\sub\\copy.wrl", "Saved mesh to file: " + folder + "/sub/copy.wrl"},
        {true, "\\gone\\copy.wrl", "Could not save mesh to " + folder + "/gone/copy.wrl. You may not have write "
                                                                        "access to this location (check with your system administrator)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        // The name is appended with its backslashes, so the path mixes both separators: the
        // folder's own slashes, then \sub\pump.wrl, which has to arrive as /sub/pump.wrl.
        dialogScript().answer = QString::fromStdString(folder) + c.chosen;
        dialogScript().filter.clear();
        status->clear();
        if (c.save)
            mesh->saveMeshCallback();
        else
            mesh->readMeshCallback();
        EXPECT_EQ(lastStatus(), c.told);
    }
    // Opened with forward slashes: the copy must lie inside sub, not beside it under a name
    // containing backslashes.
    EXPECT_TRUE(MeshModel(folder + "/sub/copy.wrl").ok());
}

TEST_F(MeshAndCloudActions, DecimateUsesTheWindowsPercentage)
{
    MeshObject* mesh = addMesh();
    // An octahedron: twelve edges, each between two faces.
    writeFile(folder + "/octa.smf", "v 1 0 0\nv -1 0 0\nv 0 1 0\nv 0 -1 0\nv 0 0 1\nv 0 0 -1\n"
                                    "f 1 3 5\nf 3 2 5\nf 2 4 5\nf 4 1 5\nf 3 1 6\nf 2 3 6\nf 4 2 6\nf 1 4 6\n");
    ASSERT_TRUE(mesh->loadMesh(folder + "/octa.smf"));
    window->setDecimationPercentage(25);  // a quarter of eight faces: one edge and its two faces go
    mesh->decimateCallback();
    // 25 percent of eight faces is two, which leaves six.
    EXPECT_EQ(mesh->getMesh()->triangles().size(), 6u);
    // A mesh that is no reconstruction is left alone.
    mesh->setType(ArMESH);
    // At 100 percent a decimation would be plain to see, so six faces after the call mean that the
    // type stopped it.
    window->setDecimationPercentage(100);
    mesh->decimateCallback();
    EXPECT_EQ(mesh->getMesh()->triangles().size(), 6u);
}

TEST_F(MeshAndCloudActions, ClippingAndRetrievingClouds)
{
    auto* cloud = new Cloud(node, nullptr, "c1");
    node->getObjectList().addTail(cloud);
    static int maskKindAsked = 0;
    // The comma expression stores the kind in the static and then returns true.
    menuActionServices().isMaskOnViewWhenCreated = [](int kind) { return maskKindAsked = kind, true; };
    EXPECT_FALSE(cloud->isDisabled());
    cloud->clipCloudCallback();
    EXPECT_TRUE(cloud->isDisabled());
    EXPECT_FALSE(cloud->isSelected());
    EXPECT_EQ(maskKindAsked, 3);
    EXPECT_TRUE(window->getActiveClouds().empty());
    // A clipped cloud is not clipped again, nor pushed.
    maskKindAsked = 0;
    cloud->clipCloudCallback();
    // The first clip asked with 3. Still 0 here means that the second clip returned before asking
    // the service.
    EXPECT_EQ(maskKindAsked, 0);
    cloud->pushCloudCallback();
    EXPECT_FALSE(cloud->isSelected());
    cloud->retrieveCloudCallback();
    EXPECT_FALSE(cloud->isDisabled());
    EXPECT_FALSE(cloud->isSelected());
    // Once retrieved the cloud obeys pull again, which selects it and makes it the window's active
    // cloud.
    cloud->pushCloudCallback();
    cloud->pullCloudCallback();
    EXPECT_TRUE(cloud->isSelected());
    EXPECT_EQ(window->getActiveCloud(), cloud);

    // The clipped mark goes with the history.
    window->noteHistoryState(1);
    // The states noted before and after enclose the clip alone, so one undo removes the mark and
    // one redo sets it again.
    cloud->clipCloudCallback();
    window->noteHistoryState(1);
    ASSERT_NE(window->undo(), 0);
    EXPECT_FALSE(cloud->isDisabled());
    ASSERT_NE(window->redo(), 0);
    EXPECT_TRUE(cloud->isDisabled());
    menuActionServices().isMaskOnViewWhenCreated = nullptr;
}

// The window remembers the spacing: it is offered as the prompt's starting value and replaced by
// the accepted answer.
TEST_F(MeshAndCloudActions, ThinningAsksForTheSpacing)
{
    auto* cloud = new Cloud(node, nullptr, "c1");
    node->getObjectList().addTail(cloud);
    static double offered = 0;
    entityPrompts().numberPrompt = [](double& value, const char* caption, const char* label, const char* unit,
                                      double minimum, double maximum, const char*, const char*, int width,
                                      int height) {
        offered = value;
        EXPECT_STREQ(caption, "Points Thining Options");
        EXPECT_STREQ(label, "Spacing");
        EXPECT_STREQ(unit, "m");
        EXPECT_EQ(minimum, 0.0001);
        EXPECT_EQ(maximum, 100.0);
        EXPECT_EQ(width, 270);
        EXPECT_EQ(height, 140);
        value = 0.05;
        return 0;
    };
    window->setThinningDistance(0.02);
    cloud->thinCloudCallback();
    EXPECT_EQ(offered, 0.02);
    EXPECT_EQ(window->getThinningDistance(), 0.05);
    // The thinned copy stands beside the cloud, active instead of it.
    ASSERT_EQ(node->getObjectList().count, 2);
    // The copy is appended to the node's list, so it is the tail, and its name is that of its
    // source with _thinned added.
    auto* thinned = dynamic_cast<Cloud*>(node->getObjectList().tail->element);
    ASSERT_NE(thinned, nullptr);
    EXPECT_STREQ(thinned->getName(), "c1_thinned");
    EXPECT_TRUE(thinned->isSelected());
    EXPECT_FALSE(cloud->isSelected());
    // Cancelled: nothing thinned, the spacing kept.
    entityPrompts().numberPrompt = [](double&, const char*, const char*, const char*, double, double, const char*,
                                      const char*, int, int) { return -1; };
    cloud->thinCloudCallback();
    EXPECT_EQ(node->getObjectList().count, 2);
    EXPECT_EQ(window->getThinningDistance(), 0.05);
}

TEST_F(MeshAndCloudActions, PlanActionsServeOnlyPlanes)
{
    installNodeMenuActions();
    // -1 differs from the mode 3 passed on for the plane, so an unchanged value shows that the
    // service was not called.
    static int detachMode = -1;
    menuActionServices().detachDxf = [](ThreeDEntity&, int mode) {
        detachMode = mode;
        return 1;
    };
    auto* plane = new PlaneObject(makeCube(), node);
    node->getObjectList().addTail(plane);
    auto* other = new PlainObject(makeCube(), node);
    node->getObjectList().addTail(other);
    int done = 0;
    linkCallModCtrl(other, MeDETACH_PLAN, &done, -1);
    EXPECT_EQ(detachMode, -1);
    linkCallModCtrl(plane, MeDETACH_PLAN, &done, -1);
    EXPECT_EQ(detachMode, 3);
}

}  // namespace
