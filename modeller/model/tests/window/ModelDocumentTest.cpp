// A model document made without any window: its history undoes and redoes
// on the tree alone, telling what a window would show through its
// notifications, and the project file it writes opens in a model window.

#include "modeller/model/ModelDocument.h"
#include "modeller/model/SatFileReader.h"
#include "modeller/model/tests/window/ModelTreeFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Nodes are built with a null window, and the document reports through three callbacks that merely
// count or record. The tests can then compare what a window would have been told with what
// happened to the tree.
class WindowlessDocument : public ModelTreeTest {
protected:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        document = std::make_unique<ModelDocument>();
        ModelDocument::Notifications& notify = document->notifications();
        notify.undoRedoChanged = [this] { ++controlUpdates; };
        notify.redraw = [this] { ++redraws; };
        // The pointer is kept for comparing addresses; the node is on its way out and must not be
        // dereferenced later.
        notify.nodeGoing = [this](RotVkNode* node) { nodesGone.push_back(node); };
        document->createTree();
        // This records the state that the first undo returns to. Clearing the modified flag comes
        // last, so a flag seen later stems from the test's own changes.
        document->noteHistoryState();
        document->setModified(false);
    }
    void TearDown() override
    {
        // The callbacks capture this, so the document goes while the counters and the list still
        // exist.
        document.reset();
        ModelTreeTest::TearDown();
    }
    RotVkNode* addStation(const char* name)
    {
        auto* node = new RotVkNode(nullptr, document->getRootNode(), "ViewNode");
        node->setName(name);
        return node;
    }
    int viewpoints() const { return document->getRootNode()->getChildCount(); }

    std::unique_ptr<ModelDocument> document;
    int controlUpdates = 0;
    int redraws = 0;
    std::vector<RotVkNode*> nodesGone;
};

TEST_F(WindowlessDocument, UndoAndRedoBringTheTreeInLineWithTheKernel)
{
    const int start = viewpoints();
    RotVkNode* station = addStation("Station A");
    document->noteHistoryState();
    EXPECT_TRUE(document->isModified());
    EXPECT_TRUE(document->isUndoEnabled());
    EXPECT_FALSE(document->isRedoEnabled());
    ASSERT_EQ(viewpoints(), start + 1);
    // Setting up and noting states may already have called the callback, so the test looks for
    // growth instead of a fixed count.
    const int updatesBefore = controlUpdates;

    // The result is the signed step through the history: -1 for undo, 1 for redo below.
    EXPECT_EQ(document->undo(), -1);
    EXPECT_EQ(viewpoints(), start);
    EXPECT_EQ(nodesGone, std::vector<RotVkNode*>{station});
    EXPECT_EQ(redraws, 1);
    EXPECT_GT(controlUpdates, updatesBefore);
    EXPECT_TRUE(document->isRedoEnabled());

    EXPECT_EQ(document->redo(), 1);
    ASSERT_EQ(viewpoints(), start + 1);
    // The station pointer is not used after the undo; the node is fetched again at index start,
    // the slot after the original children. Looking it up by its kernel entity must lead to the
    // same node.
    RotVkNode* back = document->getRootNode()->getChildNode(start);
    EXPECT_STREQ(back->getName(), "Station A");
    EXPECT_EQ(document->findNode(back->getAcisNode()), back);
    EXPECT_EQ(redraws, 2);
    EXPECT_TRUE(messages().empty());
}

TEST_F(WindowlessDocument, ItsProjectFileOpensInAModelWindow)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    addStation("Station B");
    document->setSchemaName("Plant7");
    document->setRelativePathToScans("scans");
    document->setRegistrationThreshold(0.25, true);
    document->noteHistoryState();
    int titleChanges = 0;
    document->notifications().titleChanged = [&] { ++titleChanges; };
    const std::string path = folder.path().toStdString() + "/windowless.model";
    ASSERT_TRUE(document->saveModelFile(path));
    // The path given ends in ".model", but the document's own file name has the ending ".sat", and
    // that is the file read back below.
    EXPECT_EQ(document->getFileName(), folder.path().toStdString() + "/windowless.sat");
    EXPECT_FALSE(document->isModified());
    EXPECT_EQ(titleChanges, 1);
    // The document holds its file until it closes.
    document->close();

    SatFileReader reader;
    ASSERT_EQ(reader.read(document->getFileName().c_str(), false), SatRead);
    threeDrawMulti_c window(false);
    window.loadModel(reader);
    EXPECT_EQ(window.getSchemaName(), "Plant7");
    EXPECT_EQ(window.getRelativePathToScans(), "scans");
    // Starting from false shows that the true checked below was read from the file.
    bool angular = false;
    EXPECT_DOUBLE_EQ(window.getRegistrationThreshold(angular), 0.25);
    EXPECT_TRUE(angular);
    std::vector<std::string> names;
    for (int i = 0; i < window.getRootNode()->getChildCount(); ++i)
        names.emplace_back(window.getRootNode()->getChildNode(i)->getName());
    // The station is sought by name, since the root may hold other children too.
    EXPECT_NE(std::find(names.begin(), names.end(), "Station B"), names.end());
    EXPECT_TRUE(messages().empty());
}

}  // namespace
