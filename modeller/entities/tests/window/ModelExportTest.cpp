// Exporting a model window's visible objects as plain bodies in world
// coordinates.
#include "EntityFixture.h"

#include "modeller/model/ModelRebuild.h"
#include "modeller/model/ModelServices.h"

#include "core/NativePath.h"
#include "tests/support/FileContents.h"
#include "kernel/KernelFile.h"
#include "kernel/Queries.h"
#include "kernel/SPAtransf.h"

#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// The message callback is a plain function and cannot carry a fixture pointer, so the messages
// collect in this shared list. SetUp empties it, since it outlives each test.
std::vector<std::pair<std::string, int>>& shown()
{
    static std::vector<std::pair<std::string, int>> m;
    return m;
}
int record(const char* text, int kind)
{
    shown().emplace_back(text, kind);
    return 1;
}

// The box of a body with its own transform applied.
SPAbox worldBox(const BODY* body)
{
    // A body without a transform passes null, and its box then stays in the body's own
    // coordinates.
    return get_body_box(body, body->transform() != nullptr ? &body->transform()->transform() : nullptr);
}

// Two cubes centred on the origin hang under a viewpoint moved by 10 along x. Their own boxes run
// from -0.5 to 0.5 in x, their world boxes from 9.5 to 10.5, so the numbers show which coordinates
// were written.
class ModelExport : public EntityTest {
public:
    void SetUp() override
    {
        EntityTest::SetUp();
        shown().clear();
        setMessageCallback(record);
        window = std::make_unique<threeDrawMulti_c>(true);
        window->setHistoryLevel(20);
        viewpoint = new RotVkNode(window.get(), window->getRootNode(), "ViewNode");
        viewpoint->setName("VP");
        viewpoint->setFullTransform(Vector(0, 0, 0), Vector(10, 0, 0));
        for (const char* name : {"first", "second"}) {
            auto* object = new PlainObject(makeCube(), viewpoint, ArUNKNOWN);
            object->setName(name);
            object->writeNodePointer();
            viewpoint->getObjectList().addTail(object);
            objects.push_back(object);
        }
        // Records the finished model as a history state, so that steps noted later can be told
        // from the setup.
        window->noteHistoryState(1);
        // Starts as modified, so a test can see whether an export wrongly marks the model as
        // saved.
        window->setModified(true);
        ASSERT_TRUE(folder.isValid());
        path = suitePath(folder.path().toStdString()) + "\\export.sat";
    }
    void TearDown() override
    {
        window.reset();
        lengthUnitsQuestionHook() = nullptr;
        setMessageCallback(nullptr);
        EntityTest::TearDown();
    }
    // The bodies the file holds, with their boxes; the restored bodies are
    // deleted again.
    std::vector<SPAbox> exportedBoxes(std::string* text = nullptr)
    {
        const std::string bytes = fileContents(path);
        if (text != nullptr) *text = bytes;
        ENTITY_LIST restored;
        EXPECT_TRUE(restore_entity_list_from_string(bytes, TRUE, restored).ok());
        std::vector<SPAbox> boxes;
        for (int i = 0; i < restored.count(); ++i) {
            // The cast holds only because the export writes plain bodies; a file with a model tree
            // would restore other entity types too.
            auto* body = static_cast<BODY*>(restored[i]);
            boxes.push_back(worldBox(body));
            EXPECT_EQ(findNodePtrAttrib(restored[i]), nullptr);
        }
        // The boxes were collected by value beforehand, so deleting the restored bodies does not
        // affect the result.
        inBracket([&] {
            for (int i = 0; i < restored.count(); ++i) api_del_entity(restored[i]);
        });
        return boxes;
    }

    QTemporaryDir folder;
    std::unique_ptr<threeDrawMulti_c> window;
    RotVkNode* viewpoint = nullptr;
    std::vector<PlainObject*> objects;
    std::string path;
};

TEST_F(ModelExport, VisibleBodiesGoOutInWorldCoordinatesWithoutTheModel)
{
    ASSERT_TRUE(window->exportModelFile(path, 6));
    // Success gives 8 here; the unwritable file below gives 3.
    EXPECT_EQ(window->getLastSaveStatus(), 8);
    std::string text;
    const std::vector<SPAbox> boxes = exportedBoxes(&text);
    ASSERT_EQ(boxes.size(), 2u);
    for (const SPAbox& box : boxes) {
        EXPECT_NEAR(box.low().x(), 9.5, 1e-9);
        EXPECT_NEAR(box.high().x(), 10.5, 1e-9);
    }
    EXPECT_EQ(text.find("VP"), std::string::npos);  // no model tree
    // With nothing hidden and version 6, there is neither a warning nor a units question.
    EXPECT_TRUE(shown().empty());
    // The model and the window stay as they were.
    EXPECT_EQ(window->getFileName(), "");
    EXPECT_TRUE(window->isModified());
    // The original body still starts at -0.5, so the move into world coordinates did not stay on
    // the model.
    EXPECT_NEAR(worldBox(objects[0]->getBody()).low().x(), -0.5, 1e-9);
    EXPECT_NE(findNodePtrAttrib(objects[0]->getBody()), nullptr);
    EXPECT_FALSE(window->isUndoEnabled());  // the export left no step of its own
}

TEST_F(ModelExport, HiddenObjectsAreToldAndOldVersionsAskForUnits)
{
    objects[1]->disable();
    // The answer divides the lengths: 9.5 / 1000 = 0.0095 and 10.5 / 1000 = 0.0105. The tolerance
    // below is tighter to suit these small values.
    lengthUnitsQuestionHook() = [](double start) {
        EXPECT_EQ(start, 1.0);
        return 1000.0;  // millimetres
    };
    ASSERT_TRUE(window->exportModelFile(path, 1));
    // Their order matters too: the hidden-object notice comes first, then the units notice.
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[0].first,
              "The file you are saving has 1 hidden objects\n which will **NOT** be saved into the exported file");
    EXPECT_EQ(shown()[0].second, 1);
    EXPECT_EQ(shown()[1].first, "For SAT files prior to version 2.0,\nunits scaling must be specified.");
    const std::vector<SPAbox> boxes = exportedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0].low().x(), 0.0095, 1e-12);
    EXPECT_NEAR(boxes[0].high().x(), 0.0105, 1e-12);
}

TEST_F(ModelExport, AnExportOverTheModelsOwnFileLeavesTheModelToBeSaved)
{
    // Saving first gives the window a file name and clears the modified flag, so the flag found
    // set at the end must come from the export.
    ASSERT_TRUE(window->saveModelFile(path));
    ASSERT_FALSE(window->isModified());
    ASSERT_TRUE(window->exportModelFile(path, 6));
    // The file holds plain bodies now, not the model: closing must not take
    // the model for saved.
    EXPECT_EQ(fileContents(path).find("VP"), std::string::npos);
    EXPECT_EQ(window->getFileName(), path);
    EXPECT_TRUE(window->isModified());
}

TEST_F(ModelExport, AnOperationThatChangesNothingAfterAnExportIsNoUndoStep)
{
    // Version 1 also passes through the units scaling, so both paths are checked for leftover
    // changes.
    for (const int version : {6, 1}) {
        SCOPED_TRACE(version);
        lengthUnitsQuestionHook() = [](double) { return 1000.0; };
        ASSERT_TRUE(window->exportModelFile(path, version));
        // Counted after the export, so a state added by the next note would mean the export had
        // left unrecorded changes behind.
        const int states = window->getNamedStateCount();
        window->noteHistoryState(1);
        EXPECT_EQ(window->getNamedStateCount(), states);
    }
}

TEST_F(ModelExport, AnUnwritableFileIsToldAndLeavesNothing)
{
    const std::string missing = suitePath(folder.path().toStdString()) + "\\missing\\export.sat";
    EXPECT_FALSE(window->exportModelFile(missing, 6));
    EXPECT_EQ(window->getLastSaveStatus(), 3);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].second, 0);
    EXPECT_NE(shown()[0].first.find("Cannot open file!"), std::string::npos);
    // The folder is still empty, so the missing subfolder was not created either.
    EXPECT_TRUE(folderEntries(suitePath(folder.path().toStdString())).empty());
}

}  // namespace
