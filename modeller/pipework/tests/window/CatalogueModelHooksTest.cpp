/*
 * Checks how the component engine serves the model through hooks: remaking a component's
 * connectors from its catalogue body, and filling the model's catalogue slots. The fixture writes
 * a small catalogue into a temporary program folder and brings an engine up over it. A table of
 * key strings then drives the remake of a hand-placed flange joined to a pipe, comparing the
 * result, the printed text, the connector positions and the joint. The hooks and slots are global,
 * so each test clears or saves them first and puts them back at the end.
 */
#include "modeller/components/tests/CatalogueFixture.h"

#include "modeller/pipework/CatalogueModelHooks.h"
#include "modeller/components/Forge.h"
#include "modeller/entities/ComponentConnection.h"
#include "modeller/entities/ModCntrlFunctions.h"
#include "modeller/entities/tests/window/PipeRunFixture.h"
#include "modeller/model/ModelReference.h"
#include "modeller/solids/ATTRIB_CONNECT.h"

#include "kernel/Startup.h"
#include "scanexchange/ProcessingHooks.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Catalogue components of a node whose connectors have drifted from their
// catalogue bodies, and an engine over the component catalogue.
class CatalogueRepairTest : public PipeRunTest {
public:
    void SetUp() override
    {
        PipeRunTest::SetUp();
        useTestCipherKey();
        // The catalogue goes into "standards", next to the "bin" folder that is named as program
        // directory, and must be written before the engine connects.
        ASSERT_TRUE(QDir(root.path()).mkpath("bin"));
        ASSERT_TRUE(QDir(root.path()).mkpath("standards"));
        ASSERT_TRUE(CatalogueFixture::componentCatalogue().write(
            fixturePath(root.filePath("standards").toStdString(), "c.sq")));
        setProgramDirectory(root.filePath("bin").toStdString() + "/");
        engine = std::make_unique<Forge>();
        engine->connectCatalogues();
        // The program directory is global and names a temporary folder, so it is cleared as soon
        // as the engine has connected.
        setProgramDirectory("");
        customBendRebuildHook() = nullptr;
    }
    void TearDown() override
    {
        customBendRebuildHook() = nullptr;
        engine.reset();
        PipeRunTest::TearDown();
    }

    // The connector (type, subtype) of the component's body, or null.
    static ATTRIB_CONNECT* connector(Global3DEntity* object, int type, int subtype)
    {
        // The first match wins, so a second connector with the same pair further down the list
        // would go unnoticed.
        ENTITY_LIST list = listConnections(object->getBody());
        for (int i = 0; i < list.count(); ++i) {
            auto* c = dynamic_cast<ATTRIB_CONNECT*>(list[i]);
            if (c && connectorTypeOf(c) == type && connectorSubtypeOf(c) == subtype)
                return c;
        }
        return nullptr;
    }

    // Declared before the engine, so the folder is destroyed after it.
    QTemporaryDir root;
    std::unique_ptr<Forge> engine;
};

// Reports a successful rebuild without touching the body, so a remade bend keeps its old connector
// positions and can be told from a catalogue remake.
bool rebuiltBend(Global3DEntity*) { return true; }

struct RepairCase {
    const char* keys;
    CustomBendRebuild bendRebuild;
    bool remade;
    const char* printed;
};

TEST_F(CatalogueRepairTest, ConnectorsComeBackFromTheCatalogueBody)
{
    // The flange's catalogue connectors: face (2,0) at the origin facing
    // -x, weld end (2,1) at "ff" facing +x.
    BODY* fresh = nullptr;
    ASSERT_TRUE(engine->buildComponentBody("FLG", "ANSI B16.5", fresh)) << engine->getMessage();
    ENTITY_LIST freshConnections = listConnections(fresh);
    // The count is asserted before the second entry is read.
    ASSERT_EQ(freshConnections.count(), 2);
    const auto* freshWeld = static_cast<ATTRIB_CONNECT*>(freshConnections[1]);
    ASSERT_EQ(connectorSubtypeOf(freshWeld), 1);
    // Copied out before the body is deleted, because the connector belongs to that body.
    const SPAposition weldEnd = freshWeld->getPosition();
    api_del_entity(fresh);

    const RepairCase cases[] = {
        {"cn+FLG-st+ANSI B16.5-oc+100", nullptr, true, ""},
        {"cn+GONE-st+ANSI B16.5-oc+100", nullptr, false, "Failed to remake body for ANSI B16.5/GONE\n"},
        {"cn+FLG-st+DIN-oc+100", nullptr, false, "Failed to remake body for DIN/FLG\n"},
        // A custom bend is rebuilt from its own parameters, never from the catalogue.
        {"cn+FLG-st+Bend-oc+101", nullptr, false, ""},
        {"cn+FLG-st+Bend-oc+101", &rebuiltBend, true, ""},
    };
    for (const RepairCase& c : cases) {
        SCOPED_TRACE(c.keys);
        freshNode();
        customBendRebuildHook() = c.bendRebuild;
        // The connectors start at x = 3 and x = 4, so finding them at the origin and at the
        // catalogue's weld end shows that they moved.
        StandardComponent* flange = component("flange", c.keys, 3.0, 4.0, 2, 0, 2, 1);
        PipeObject* partner = pipe("pipe", 4.0, 6.0);
        ATTRIB_CONNECT* weld = connector(flange, 2, 1);
        ATTRIB_CONNECT* pipeEnd = connector(partner, 0, 0);
        ASSERT_NE(weld, nullptr);
        ASSERT_NE(pipeEnd, nullptr);
        join(weld, pipeEnd);

        // The capture encloses the remake call alone, so text from the builders above cannot mix
        // with it.
        testing::internal::CaptureStdout();
        const bool remade = remakeCatalogueConnectors(*engine, flange);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(remade, c.remade);
        // A bend rebuilt by its hook also returns true, but its connectors must stay put: the last
        // case has remade true and fromCatalogue false.
        const bool fromCatalogue = c.remade && c.bendRebuild == nullptr;
        EXPECT_EQ(same_point(connector(flange, 2, 0)->getPosition(), SPAposition(0, 0, 0)), fromCatalogue);
        // The pointer was taken before the remake, so the existing connector must be moved, not
        // replaced by a new one.
        EXPECT_EQ(same_point(weld->getPosition(), weldEnd), fromCatalogue);
        // A moved connector keeps its partner.
        EXPECT_EQ(weld->getConnectedPartner(), pipeEnd);
        EXPECT_EQ(pipeEnd->getConnectedPartner(), weld);
    }
}

// The engine fills the model's catalogue slots when it comes up.
TEST(CatalogueModelHooks, EngineFillsTheModelSlots)
{
    const CatalogueDimensionValues savedValues = catalogueDimensionValues();
    const CatalogueRepairFunction savedRepair = catalogueRepairHook();
    const PipeworkCatalogueLists savedLists = pipeworkCatalogueLists();
    // Emptied first, so that a filled slot can come from the install call alone.
    catalogueDimensionValues() = nullptr;
    catalogueRepairHook() = nullptr;
    pipeworkCatalogueLists() = {};
    installCatalogueModelHooks();
    EXPECT_EQ(catalogueDimensionValues(), &catalogueDistinctDimensionValues);
    EXPECT_NE(catalogueRepairHook(), nullptr);
    // A list left without its function is reported by name.
    for (const SeamMember& list : pipeworkCatalogueLists().members())
        EXPECT_TRUE(list.isSet) << list.name;
    catalogueDimensionValues() = savedValues;
    catalogueRepairHook() = savedRepair;
    pipeworkCatalogueLists() = savedLists;
}

}  // namespace
