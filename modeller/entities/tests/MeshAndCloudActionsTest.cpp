#include "EntityFixture.h"

#include "modeller/entities/ModCntrlFunctions.h"
#include "modeller/entities/NodeCommands.h"
#include "modeller/entities/ObjectMenus.h"
#include "modeller/primitives/Cloud.h"
#include "modeller/primitives/MeshModel.h"
#include "modeller/primitives/PrimitiveObjects.h"
#include "modeller/shell/MainWindowServices.h"

#include <QApplication>
#include <QTextEdit>

#include <cstdio>
#include <fstream>
#include <filesystem>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace {

// A file that cannot be opened gives an empty string, not an error, so callers that need the file
// must check for empty text.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The stream closes when the function returns, so a mesh reader
// opened next sees the full text.
void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
}

// Faces count corners from 1. Four triangles with three sides each, every side shared by two, make
// 12 / 2 = 6 edges; the edge and decimation checks rest on that number.
const char* const tetrahedronSmf = "# four corners\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 2 3 4\nf 1 4 3\n";

// The file dialog's answer and what it was asked.
struct DialogScript {
    // Path handed back as the user's choice; empty stands for a cancelled dialog.
    QString answer;
    QString filter;  // the filter the user leaves chosen (empty: the preselected one)
    FileDialogRequest asked;
};
// One shared instance, because the dialog entry is a plain function that receives only the request
// and has no other way to reach the test's script.
DialogScript& dialogScript()
{
    static DialogScript s;
    return s;
}

QStringList answerFileDialog(FileDialogRequest& request)
{
    // Copied before the filter is changed, so the tests see the request as the caller made it, not
    // the user's later choice.
    dialogScript().asked = request;
    if (!dialogScript().filter.isEmpty())
        request.selectedFilter = dialogScript().filter;
    return dialogScript().answer.isEmpty() ? QStringList() : QStringList{dialogScript().answer};
}

class MeshAndCloudActions : public EntityTest {
public:
    void SetUp() override
    {
        // Qt widgets need a QApplication, so this must come before the QTextEdit is made.
        application();
        EntityTest::SetUp();
        status = std::make_unique<QTextEdit>();
        // Callbacks report through the registered status widget; lastStatus() reads the same one.
        registerMainWindow(nullptr, nullptr, nullptr, status.get());
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        // A writable array is needed, since mkdtemp replaces the X characters in place with the
        // name it picked.
        char pattern[] = "/tmp/meshactionsXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // The setter returns the entry it replaces, which TearDown() puts back. The script is then
        // reset so that no answer or filter carries over from an earlier test.
        previousDialog = setFileDialogEntry(answerFileDialog);
        dialogScript() = DialogScript();
        // Copies are taken here so a test may overwrite single services or prompts freely.
        savedServices = menuActionServices();
        savedPrompts = entityPrompts();
    }
    void TearDown() override
    {
        menuActionServices() = savedServices;
        entityPrompts() = savedPrompts;
        setFileDialogEntry(previousDialog);
        std::error_code error;
        // The overload with an error code does not throw, so a folder that cannot be removed is
        // reported and the rest of the teardown still runs.
        std::filesystem::remove_all(folder, error);
        if (error)
            ADD_FAILURE() << "cannot remove " << folder << ": " << error.message();
        // The node was built on the window and its root node, so it goes first.
        delete node;
        delete window;
        // Unregistered before the widget is destroyed, so the main window services keep no
        // dangling pointer to it.
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
        status.reset();
        EntityTest::TearDown();
    }
    std::string lastStatus()
    {
        // Empty parts are skipped so that a trailing newline does not hide the last message.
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

TEST_F(MeshAndCloudActions, MeshFilesReadAndWritten)
{
    const std::string smf = folder + "/tetra.smf";
    writeFile(smf, tetrahedronSmf);
    MeshModel mesh(smf);
    ASSERT_TRUE(mesh.ok());
    EXPECT_EQ(mesh.vertices().size(), 4u);
    EXPECT_EQ(mesh.triangles().size(), 4u);
    EXPECT_EQ(mesh.edgeCount(), 6);

    // Written carried by a row-vector transform (translation in the last row).
    const double shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    std::string written;
    // The third argument receives the path really written, which can differ from the one asked
    // for.
    ASSERT_TRUE(mesh.saveToFile(folder + "/moved.wrl", shift, &written));
    EXPECT_EQ(written, folder + "/moved.wrl");
    MeshModel back(written);
    ASSERT_TRUE(back.ok());
    ASSERT_EQ(back.vertices().size(), 4u);
    // Vertex 3 is (0, 0, 1), so its z becomes 1 + 30 = 31; vertex 1 is (1, 0, 0), so its x becomes
    // 1 + 10 = 11. Had the matrix been read with column vectors, the shift would be lost.
    EXPECT_DOUBLE_EQ(back.vertices()[3].z, 31.0);
    EXPECT_DOUBLE_EQ(back.vertices()[1].x, 11.0);
    EXPECT_EQ(back.triangles(), mesh.triangles());

    // Other extensions become ".smf"; none gets it.
    ASSERT_TRUE(mesh.saveToFile(folder + "/plain.txt", nullptr, &written));
    EXPECT_EQ(written, folder + "/plain.smf");
    ASSERT_TRUE(mesh.saveToFile(folder + "/bare", nullptr, &written));
    EXPECT_EQ(written, folder + "/bare.smf");
    // The file starts directly with a vertex line and six decimals; 18 characters end one digit
    // short of the second number.
    EXPECT_EQ(readFile(written).substr(0, 18), "v 0.000000 0.00000");
    // The dot in the folder name must not be taken for the start of an extension.
    EXPECT_EQ(replaceFileExtension("/a.b/c", ".smf"), "/a.b/c.smf");
}

TEST_F(MeshAndCloudActions, BrokenMeshFilesGiveNoMesh)
{
    const char* const broken[] = {
        "v 0 0 0\nv 1 0 0\nf 1 2 3\n",                   // a corner that does not exist
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 1 2\n",          // a repeated corner
        "v 0 0 0\nv 1 0 x\n",                            // no number
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\n",            // too few corners
        "",                                              // nothing
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 -7\n",         // negative index
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 99999999999\n" // beyond every index
    };
    for (const char* text : broken) {
        writeFile(folder + "/bad.smf", text);
        EXPECT_FALSE(MeshModel(folder + "/bad.smf").ok()) << text;
    }
    // In order: index 2 with only two points, an unclosed point list, five coordinates that do not
    // divide into triples, a fractional index, and faces with no points at all.
    const char* const brokenVrml[] = {
        "point [ 0 0 0, 1 0 0 ] coordIndex [ 0, 1, 2, -1 ]",
        "point [ 0 0 0, 1 0 0, 0 1 0 coordIndex [ 0, 1, 2, -1 ]",
        "point [ 0 0 0, 1 0 ] coordIndex [ 0, 1, 2, -1 ]",
        "point [ 0 0 0, 1 0 0, 0 1 0 ] coordIndex [ 0, 1.5, 2, -1 ]",
        "coordIndex [ 0, 1, 2, -1 ]",
    };
    for (const char* text : brokenVrml) {
        writeFile(folder + "/bad.wrl", text);
        EXPECT_FALSE(MeshModel(folder + "/bad.wrl").ok()) << text;
    }
    // Commas are optional here, and the four-cornered face is split into 4 - 2 = 2 triangles.
    writeFile(folder + "/quad.wrl", "#VRML V2.0 utf8\npoint [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ]\ncoordIndex [ 0 1 2 3 -1 ]\n");
    MeshModel quad(folder + "/quad.wrl");
    ASSERT_TRUE(quad.ok());
    EXPECT_EQ(quad.triangles().size(), 2u);
    EXPECT_FALSE(MeshModel(folder + "/missing.smf").ok());
}

TEST_F(MeshAndCloudActions, DecimationCollapsesItsShareOfEdges)
{
    writeFile(folder + "/tetra.smf", tetrahedronSmf);
    MeshModel small(folder + "/tetra.smf");
    small.decimate(10);  // 0.6 edges: nothing
    EXPECT_EQ(small.triangles().size(), 4u);
    small.decimate(20);  // one edge: the tetrahedron loses the two triangles on it
    EXPECT_EQ(small.triangles().size(), 2u);
    // Merging the two ends of one edge leaves 4 - 1 = 3 vertices, and both remaining triangles lie
    // on those same three corners.
    EXPECT_EQ(small.vertices().size(), 3u);
}

TEST_F(MeshAndCloudActions, ReadingAndSavingAMeshObject)
{
    MeshObject* mesh = addMesh();
    // The mesh callbacks serve an object of this type, and reading must leave the type as it is.
    mesh->setType(ArDMESH);
    writeFile(folder + "/pump.wrl", "#VRML V2.0 utf8\npoint [ 0 0 0, 1 0 0, 0 1 0 ]\ncoordIndex [ 0, 1, 2, -1 ]\n");
    dialogScript().answer = QString::fromStdString(folder + "/pump.wrl");
    mesh->readMeshCallback();
    EXPECT_EQ(dialogScript().asked.objectName, "Open mesh file dialog");
    EXPECT_EQ(dialogScript().asked.caption, "Choose a Mesh File to Open");
    EXPECT_EQ(dialogScript().asked.filter, "Mesh Files (*.smf *.wrl)");
    EXPECT_EQ(lastStatus(), "Loaded mesh from file: " + folder + "/pump.wrl");
    // A successful read renames the object after the file, without folder or extension.
    EXPECT_STREQ(mesh->getName(), "pump");
    ASSERT_NE(mesh->getMesh(), nullptr);
    EXPECT_EQ(mesh->getType(), ArDMESH);

    // This file does not exist; a failed read must keep the earlier name.
    dialogScript().answer = QString::fromStdString(folder + "/nothing.smf");
    mesh->readMeshCallback();
    EXPECT_EQ(lastStatus(), "Problem reading mesh file: " + folder + "/nothing.smf");
    EXPECT_STREQ(mesh->getName(), "pump");

    // The SMF filter writes a.smf for the names a.wrl and a.
    for (const char* chosen : {"/a.wrl", "/a"}) {
        // Both passes write the same a.smf, so it is removed first; otherwise the second could
        // pass on the output of the first.
        std::remove((folder + "/a.smf").c_str());
        dialogScript().answer = QString::fromStdString(folder + chosen);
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
    // With no scripted filter the preselected one stands, and the failure message keeps the .wrl
    // name.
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
    mesh->readMeshCallback();
    EXPECT_EQ(status->toPlainText().toStdString(), "");
}

TEST_F(MeshAndCloudActions, DecimateUsesTheWindowsPercentage)
{
    MeshObject* mesh = addMesh();
    writeFile(folder + "/tetra.smf", tetrahedronSmf);
    ASSERT_TRUE(mesh->readMeshFile(folder + "/tetra.smf"));
    window->setDecimationPercentage(20);
    mesh->decimateCallback();
    // 20 percent of 6 edges is 1.2, so one edge collapses and 4 triangles become 2.
    EXPECT_EQ(mesh->getMesh()->triangles().size(), 2u);
    // A mesh that is no reconstruction is left alone.
    mesh->setType(ArMESH);
    // The full percentage makes sure that any decimation at all would change the triangle count.
    window->setDecimationPercentage(100);
    mesh->decimateCallback();
    EXPECT_EQ(mesh->getMesh()->triangles().size(), 2u);
}

TEST_F(MeshAndCloudActions, ClippingAndRetrievingClouds)
{
    auto* cloud = new Cloud(node, nullptr, "c1");
    node->getObjectList().addTail(cloud);
    // Static, so the lambda below can write to it without a capture.
    static int maskKindAsked = 0;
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
    EXPECT_EQ(maskKindAsked, 0);
    cloud->pushCloudCallback();
    EXPECT_FALSE(cloud->isSelected());
    // Retrieving enables the cloud again but does not select it.
    cloud->retrieveCloudCallback();
    EXPECT_FALSE(cloud->isDisabled());
    EXPECT_FALSE(cloud->isSelected());
    cloud->pushCloudCallback();
    cloud->pullCloudCallback();
    EXPECT_TRUE(cloud->isSelected());
    EXPECT_EQ(window->getActiveCloud(), cloud);

    // The clipped mark goes with the history.
    window->noteHistoryState(1);
    cloud->clipCloudCallback();
    window->noteHistoryState(1);
    ASSERT_NE(window->undo(), 0);
    EXPECT_FALSE(cloud->isDisabled());
    ASSERT_NE(window->redo(), 0);
    EXPECT_TRUE(cloud->isDisabled());
    menuActionServices().isMaskOnViewWhenCreated = nullptr;
}

TEST_F(MeshAndCloudActions, ThinningAsksForTheSpacing)
{
    auto* cloud = new Cloud(node, nullptr, "c1");
    node->getObjectList().addTail(cloud);
    static double offered = 0;
    // The value goes in as the offered spacing and comes back as the chosen one. Returning 0
    // accepts it; -1, used further down, cancels.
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
    window->setThinningSpacing(0.02);
    cloud->thinCloudCallback();
    EXPECT_EQ(offered, 0.02);
    // The accepted 0.05 replaces the window's 0.02, so it becomes the spacing offered next time.
    EXPECT_EQ(window->getThinningSpacing(), 0.05);
    // The thinned copy stands beside the cloud, active instead of it.
    ASSERT_EQ(node->getObjectList().count, 2);
    // The copy is appended, so it is found at the tail of the node's list.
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
    EXPECT_EQ(window->getThinningSpacing(), 0.05);
}

TEST_F(MeshAndCloudActions, PlanActionsServeOnlyPlanes)
{
    installNodeMenuActions();
    // Stays at -1 until the detach service is called, which tells a refused action from a served
    // one.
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
    // The plain object goes first, while the mode is still untouched; after the plane's call, -1
    // could no longer show a refusal.
    linkCallModCtrl(other, MeDETACH_PLAN, &done, -1);
    EXPECT_EQ(detachMode, -1);
    linkCallModCtrl(plane, MeDETACH_PLAN, &done, -1);
    EXPECT_EQ(detachMode, 3);
}

}  // namespace

namespace {

// The mesh reader's fuzz corpus reads back without fault; the tetrahedron
// seed gives its four triangles.
TEST(MeshFiles, FuzzCorpusReadsBack)
{
    const std::string corpus = std::string(TEST_DATA_DIR) + "/../../fuzz/corpus/mesh_file";
    int files = 0;
    for (const char* name : {"seed-tetrahedron.smf", "seed-quad.wrl", "seed-missing-corner.smf", "seed-unclosed.wrl"}) {
        const std::string text = readFile(corpus + "/" + name);
        // Catches a missing corpus file, which would otherwise read as empty text and let the loop
        // pass without testing anything.
        ASSERT_FALSE(text.empty()) << name;
        // Each text is also read in the format it was not written for. The result of the read is
        // ignored on purpose: a failed read must still leave every triangle corner within the
        // vertex list.
        for (bool vrml : {false, true}) {
            MeshModel mesh;
            mesh.readText(text, vrml);
            const int n = static_cast<int>(mesh.vertices().size());
            for (const auto& t : mesh.triangles())
                for (int c : t)
                    EXPECT_TRUE(c >= 0 && c < n) << name;
            // Run after failed reads too, so decimation must cope with an empty or partial mesh.
            mesh.decimate(50);
        }
        ++files;
    }
    EXPECT_EQ(files, 4);
    MeshModel tetra;
    EXPECT_TRUE(tetra.readText(readFile(corpus + "/seed-tetrahedron.smf"), false));
    EXPECT_EQ(tetra.triangles().size(), 4u);
    MeshModel quad;
    EXPECT_TRUE(quad.readText(readFile(corpus + "/seed-quad.wrl"), true));
    EXPECT_EQ(quad.triangles().size(), 2u);
}

}  // namespace
