// The faceted exports of a model window (VRML, STL, IGRIP): the name's
// extension, the overwrite question, the file frame around the facets, and
// that a failed or refused export leaves the old file and no temporary.

#include "EntityFixture.h"
#include "modeller/model/ModelServices.h"
#include "modeller/shell/KernelStartup.h"
#include "modeller/view3d/WindowFacetExport.h"

#include "core/NativePath.h"
#include "tests/support/FileContents.h"

#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::pair<std::string, int>>& shown()
{
    static std::vector<std::pair<std::string, int>> m;
    return m;
}
int answer = 1;
int record(const char* text, int kind)
{
    shown().emplace_back(text, kind);
    return answer;
}

class FacetExport : public EntityTest {
public:
    void SetUp() override
    {
        EntityTest::SetUp();
        ASSERT_EQ(setUpFaceter(), 0);
        shown().clear();
        answer = 1;
        setMessageCallback(record);
        window = std::make_unique<threeDrawMulti_c>(true);
        window->setHistoryLevel(20);
        viewpoint = new RotVkNode(window.get(), window->getRootNode(), "ViewNode");
        viewpoint->setName("VP");
        auto* object = new PlainObject(makeCube(), viewpoint, ArUNKNOWN);
        object->setName("cube");
        object->writeNodePointer();
        viewpoint->getObjectList().addTail(object);
        window->noteHistoryState(1);
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        window.reset();
        setMessageCallback(nullptr);
        vrmlTransformForm() = true;
        freeFaceting();
        EntityTest::TearDown();
    }
    std::string file(const char* name) const { return folder.path().toStdString() + "/" + name; }
    std::size_t entries() const { return folderEntries(folder.path().toStdString()).size(); }

    QTemporaryDir folder;
    std::unique_ptr<threeDrawMulti_c> window;
    RotVkNode* viewpoint = nullptr;
};

TEST_F(FacetExport, ANameWithoutTheOptionsExtensionIsRefused)
{
    struct Case {
        const char* name;
        int (*exporter)(threeDrawClass_c&, const std::string&);
        int status;
        const char* message;
    };
    for (const Case& c : {Case{"model.WRL", &exportVrml, 21, "(.wrl)"},
                          Case{"model", &exportVrml, 21, "(.wrl)"},
                          Case{"model.wrl2", &exportVrml, 21, "(.wrl)"},
                          Case{"model.STL", &exportStl, 20, "(.stl)"},
                          Case{"model.igr", &exportIgripPart, 19, "(.igrip)"}}) {
        SCOPED_TRACE(c.name);
        shown().clear();
        EXPECT_EQ(c.exporter(*window, file(c.name)), c.status);
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_EQ(shown()[0].first, std::string("File does not have default extension ") + c.message + "!");
        EXPECT_EQ(shown()[0].second, 0);
    }
    EXPECT_EQ(entries(), 0u);
}

TEST_F(FacetExport, AnExistingFileIsAskedAboutAndKeptOnNo)
{
    const std::string path = file("model.stl");
    {
        std::ofstream old(path);
        old << "old";
    }
    answer = 0;
    EXPECT_EQ(exportStl(*window, path), 9);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0], std::make_pair(std::string("File already exists!\nDo you want to overwrite this file?"), 3));
    EXPECT_EQ(fileContents(path), "old");
    answer = 1;
    EXPECT_EQ(exportStl(*window, path), 8);
    EXPECT_NE(fileContents(path).find("facet"), std::string::npos);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(FacetExport, TheVrmlFileFramesEachBodyInBothForms)
{
    for (bool transformForm : {true, false}) {
        SCOPED_TRACE(transformForm);
        vrmlTransformForm() = transformForm;
        const std::string path = file(transformForm ? "t.wrl" : "g.wrl");
        ASSERT_EQ(exportVrml(*window, path), 8);
        const std::string text = fileContents(path);
        EXPECT_EQ(text.rfind("#VRML V2.0 utf8\n\n", 0), 0u);
        EXPECT_NE(text.find(transformForm ? "\tTransform {\n" : "Group {\n"), std::string::npos);
        EXPECT_NE(text.find("diffuseColor 1.000000 1.000000 1.000000"), std::string::npos);
        EXPECT_NE(text.find("geometry IndexedFaceSet {"), std::string::npos);
        EXPECT_NE(text.find("\t\t\t\t\tpoint ["), std::string::npos);
    }
}

TEST_F(FacetExport, AnEmptyModelWritesOnlyTheFrame)
{
    threeDrawMulti_c empty(true);
    ASSERT_EQ(exportVrml(empty, file("empty.wrl")), 8);
    EXPECT_EQ(fileContents(file("empty.wrl")), "#VRML V2.0 utf8\n\n");
    ASSERT_EQ(exportIgripPart(empty, file("empty.igrip")), 8);
    EXPECT_EQ(fileContents(file("empty.igrip")), "12\n0\n0\n0\n0\n");
    EXPECT_EQ(entries(), 2u);  // the staging file is gone
}

TEST_F(FacetExport, AnIgripPartCountsItsPolygonsInTheHeader)
{
    ASSERT_EQ(exportIgripPart(*window, file("part.igrip")), 8);
    const std::string text = fileContents(file("part.igrip"));
    ASSERT_EQ(text.rfind("12\n0\n0\n0\n", 0), 0u);
    EXPECT_GT(std::stoi(text.substr(8)), 0);
}

TEST_F(FacetExport, ATargetThatCannotBeWrittenIsToldAsThisSystemWritesPaths)
{
    struct Case {
        const char* name;
        int (*exporter)(threeDrawClass_c&, const std::string&);
    };
    for (const Case& c : {Case{"x.stl", &exportStl}, Case{"x.wrl", &exportVrml}, Case{"x.igrip", &exportIgripPart}}) {
        SCOPED_TRACE(c.name);
        shown().clear();
        // A chosen name reaches the export in the suite's form.
        EXPECT_EQ(c.exporter(*window, suitePath(file("missing folder")) + "\\" + c.name), 3);
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_NE(shown()[0].first.find(std::string("Cannot open file! - ") + file("missing folder/") + c.name),
                  std::string::npos)
            << shown()[0].first;
        EXPECT_EQ(shown()[0].first.find('\\'), std::string::npos) << shown()[0].first;
        EXPECT_EQ(entries(), 0u);
    }
    shown().clear();
    EXPECT_EQ(exportLayers(*window, suitePath(file("missing")), 6, 0), 3);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_NE(shown()[0].first.find("Cannot open file! - " + file("missing/layers.txt")), std::string::npos)
        << shown()[0].first;
}

}  // namespace

namespace {

TEST_F(FacetExport, LayersAreListedOnceAndLoadedByTheScript)
{
    const std::string dir = folder.path().toStdString();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(exportLayers(*window, dir, 6, 0), 8);
        // Made empty before the layers are written: each export lists its own.
        EXPECT_EQ(fileContents(dir + "/layers.txt"), round == 0 ? "cube\n" : "cube1\n");
    }
    const std::string script = fileContents(dir + "/wztvLayers.scr");
    EXPECT_EQ(script.rfind("(Progn\n(Defun ReadLayer(FILENAME PATHNAME / FULLNAME)\n", 0), 0u);
    EXPECT_NE(script.find("\n(If (And (/= ENDPATH \"/\") (/= ENDPATH \"\\\\\"))\n"), std::string::npos);
    const std::string end = "(Command \"Zoom\" \"e\")\n)\n)\n(Setvar \"CMDECHO\" 1)\n)\n";
    ASSERT_GE(script.size(), end.size());
    EXPECT_EQ(script.substr(script.size() - end.size()), end);
    int lines = 0;
    layerScriptLines(lines);
    EXPECT_EQ(lines, 20);
    EXPECT_NE(fileContents(dir + "/cube.sat").find("body"), std::string::npos);
}

TEST_F(FacetExport, LayersIntoAFolderThatCannotBeWrittenAreTold)
{
    EXPECT_EQ(exportLayers(*window, file("missing"), 6, 0), 3);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].second, 0);
    EXPECT_EQ(entries(), 0u);
}

}  // namespace
