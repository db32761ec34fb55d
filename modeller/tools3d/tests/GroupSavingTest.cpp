// Saving selected groups with none selected, and a catalogue component
// placed freely at a point from a small table of nozzles.
#include "ToolRunFixture.h"

#include "modeller/entities/ComponentConnection.h"
#include "modeller/model/ModelServices.h"
#include "modeller/pipework/PipeworkPatching.h"
#include "modeller/tools3d/GroupSaving.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class GroupSaving;
GroupSaving* current = nullptr;

class GroupSaving : public ToolRunTest {
public:
    void SetUp() override
    {
        ToolRunTest::SetUp();
        current = this;
        savedDialog = standardsTablesDialog();
        savedEntries = pipeworkCatalogue();
        savedMessage = setMessageCallback([](const char* text, int kind) {
            current->modelMessages.emplace_back(text, kind);
            return 1;
        });
        // A table of one nozzle.
        StandardsTablesDialog& dialog = standardsTablesDialog();
        dialog.create = [] { return 0; };
        dialog.show = [](const std::vector<int>& categories, int, int, const std::string&, const std::string&) {
            current->shownCategories = categories;
            return current->rows.empty() ? 1 : 0;
        };
        dialog.getStandardParameters = [](std::string& out, const std::string&) {
            out = current->rows.front();
            return 0;
        };
        pipeworkCatalogue().build = [](RotVkNode*, ThreeDEntity*, StandardComponent*& out, const std::string& name,
                                       const std::string&) {
            out = current->component(name.c_str(), "oc-109", 0.0, 0.2, 2, 0, 2, 1);
            return true;
        };
    }
    void TearDown() override
    {
        setFileDialogEntry(nullptr);
        setMessageCallback(savedMessage);
        pipeworkCatalogue() = savedEntries;
        standardsTablesDialog() = savedDialog;
        current = nullptr;
        ToolRunTest::TearDown();
    }

    std::vector<std::string> rows{"NOZ-4"};
    std::vector<int> shownCategories;
    std::vector<std::pair<std::string, int>> modelMessages;
    StandardsTablesDialog savedDialog;
    PipeworkCatalogue savedEntries;
    MessageFunction savedMessage = nullptr;
};

QString& chosenFile()
{
    static QString file;
    return file;
}

TEST_F(GroupSaving, NoGroupSelectedAtTheTopLevelSavesNothingWithAWarning)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    chosenFile() = folder.filePath("groups.sat");
    setFileDialogEntry([](FileDialogRequest&) { return QStringList{chosenFile()}; });
    window->saveSelectedGroups();
    ASSERT_EQ(modelMessages.size(), 2u);
    EXPECT_EQ(modelMessages[0].second, 5);
    EXPECT_EQ(modelMessages[1].first,
              "No groups were selected at the top level within the world node, so no groups have been saved");
    EXPECT_EQ(modelMessages[1].second, 7);
    EXPECT_FALSE(QFile::exists(chosenFile()));
}

TEST_F(GroupSaving, ACatalogueComponentIsPlacedGreenAtThePoint)
{
    EXPECT_TRUE(window->placeCatalogueComponent(Vector(2, 1, 0)));
    ASSERT_EQ(shownCategories, std::vector<int>{38});
    // It ends under the model's node.
    StandardComponent* placed = nullptr;
    for (ThreeDEntity* e : listElements(window->getRootNode()->getObjectList()))
        if (e->getName() != nullptr && std::string(e->getName()) == "NOZ-4")
            placed = dynamic_cast<StandardComponent*>(e);
    ASSERT_NE(placed, nullptr);
    RGBColour colour;
    ASSERT_TRUE(placed->getColour(colour));
    EXPECT_DOUBLE_EQ(colour.green, 0.75);
    EXPECT_DOUBLE_EQ(colour.red, 0.0);
    Vector at;
    placed->getConnectorPositionWorld(at, placed->getConnector(2, 1));
    EXPECT_NEAR(at.x, 2.2, 1e-9);
    EXPECT_NEAR(at.y, 1.0, 1e-9);
}

TEST_F(GroupSaving, NoComponentChosenPlacesNothing)
{
    rows.clear();
    const int before = node->getObjectList().length();
    EXPECT_FALSE(window->placeCatalogueComponent(Vector(2, 1, 0)));
    EXPECT_EQ(node->getObjectList().length(), before);
}

}  // namespace
