#include "modeller/components/tests/CatalogueFixture.h"

#include "modeller/pipework/CatalogueModelHooks.h"
#include "modeller/components/Forge.h"
#include "modeller/pipework/ForgeModelBuild.h"
#include "modeller/entities/tests/window/PipeRunFixture.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/Construction.h"
#include "kernel/Queries.h"
#include "kernel/SPAbox.h"
#include "modeller/entities/ComponentConnection.h"

#include "kernel/ENTITY_LIST.h"
#include "kernel/Topology.h"
#include "modeller/model/ModelReference.h"
#include "modeller/model/RotVkNode.h"
#include "scanexchange/ProcessingHooks.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

class CustomBendTest : public PipeRunTest {
public:
    static ATTRIB_CONNECT* connector(Global3DEntity* object, int subtype)
    {
        ENTITY_LIST list = listConnections(object->getBody());
        for (int i = 0; i < list.count(); ++i) {
            auto* c = dynamic_cast<ATTRIB_CONNECT*>(list[i]);
            if (c && connectorTypeOf(c) == 0 && connectorSubtypeOf(c) == subtype)
                return c;
        }
        return nullptr;
    }
    static std::string key(Global3DEntity* object, const char* name)
    {
        std::string value;
        bool prefixed = false;
        object->getKeyString(name, value, prefixed);
        return value;
    }
};

// Puts the model's catalogue slots back as they were: a test that installs
// them as the program does must not leave later tests running the
// program's engine.
struct HookRestorer {
    CatalogueRepairFunction repair = catalogueRepairHook();
    CustomBendRebuild bendRebuild = customBendRebuildHook();
    CatalogueDimensionValues dimensions = catalogueDimensionValues();
    ~HookRestorer()
    {
        catalogueRepairHook() = repair;
        customBendRebuildHook() = bendRebuild;
        catalogueDimensionValues() = dimensions;
    }
};

std::vector<std::string> shownWarnings;
void recordWarning(const std::string& caption, const std::string& text) { shownWarnings.push_back(caption + ": " + text); }

struct BendCase {
    int category;
    double angle, pipeRadius, bendRadius;
    const char* name;
    const char* description;
    const char* an;
    const char* ri;
    const char* ro;
};

TEST_F(CustomBendTest, BendsAreNamedAndKeyedFromTheirGeometry)
{
    const double pi = std::numbers::pi;
    const BendCase cases[] = {
        // A catalogue bend carries its radius and angle in its name.
        {111, pi / 2, 0.05, 0.1524, "ELL/0.1524/9000", "90 deg", "90.000000", "0.102400", "0.202400"},
        {111, pi / 4, 0.05, 0.2, "ELL/0.2000/4500", "45 deg", "45.000000", "0.150000", "0.250000"},
        {101, pi / 3, 0.02, 0.1, "ELL", "60 deg", "60.000000", "0.080000", "0.120000"},
    };
    for (const BendCase& c : cases) {
        SCOPED_TRACE(c.name);
        StandardComponent* bend = makeCustomBend(node, c.angle, c.pipeRadius, c.bendRadius, "4", "ELL", "ANSI B16.5",
                                                 c.category);
        ASSERT_NE(bend, nullptr);
        node->getObjectList().addTail(bend);
        EXPECT_STREQ(bend->getName(), c.name);
        EXPECT_EQ(key(bend, "cn"), c.name);
        EXPECT_EQ(key(bend, "ds"), c.description);
        EXPECT_EQ(key(bend, "an"), c.an);
        EXPECT_EQ(key(bend, "ri"), c.ri);
        EXPECT_EQ(key(bend, "ro"), c.ro);
        EXPECT_EQ(key(bend, "ct"), "0,0,0,0,1,0");
        EXPECT_EQ(key(bend, "cl"), "Bend");
        EXPECT_EQ(key(bend, "dp"), "Piping");
        EXPECT_EQ(key(bend, "st"), "ANSI B16.5");
        EXPECT_EQ(bend->getObjectCode(), c.category);
        ATTRIB_CONNECT* start = connector(bend, 0);
        ATTRIB_CONNECT* end = connector(bend, 1);
        ASSERT_NE(start, nullptr);
        ASSERT_NE(end, nullptr);
        EXPECT_TRUE(same_point(start->getPosition(), SPAposition(0, 0, 0)));
        const SPAposition far(c.bendRadius * std::sin(c.angle), 0, -c.bendRadius * (1 - std::cos(c.angle)));
        EXPECT_TRUE(same_point(end->getPosition(), far));
        EXPECT_NEAR(end->getDirection().x(), std::cos(c.angle), 1e-9);
        EXPECT_NEAR(end->getDirection().z(), -std::sin(c.angle), 1e-9);
    }
}

// The suffix of a catalogue bend's name leads back to the catalogue name.
TEST_F(CustomBendTest, CatalogueNameIsFoundAgainFromTheBendsName)
{
    useTestCipherKey();
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("bin"));
    ASSERT_TRUE(QDir(root.path()).mkpath("standards"));
    ASSERT_TRUE(CatalogueFixture::componentCatalogue().write(fixturePath(root.filePath("standards").toStdString(), "c.sq")));
    setProgramDirectory(root.filePath("bin").toStdString() + "/");
    Forge engine;
    engine.connectCatalogues();
    setProgramDirectory("");
    const std::string name = customBendName("ELL", 0.1524, std::numbers::pi / 2);
    EXPECT_EQ(name, "ELL/0.1524/9000");
    std::string resolved;
    EXPECT_TRUE(resolveComponentName(&engine, name, "ANSI B16.5", resolved));
    EXPECT_EQ(resolved, "ELL");
}

// A stored custom bend gets its torus back from its keys, keeping its
// keys, connectors and placement.
TEST_F(CustomBendTest, StoredBendIsRemadeFromItsKeys)
{
    StandardComponent* bend = makeCustomBend(node, std::numbers::pi / 2, 0.05, 0.1524, "4", "ELL", "ANSI B16.9", 111);
    ASSERT_NE(bend, nullptr);
    node->getObjectList().addTail(bend);
    BODY* before = bend->getBody();
    const HookRestorer restore;
    customBendRebuildHook() = nullptr;
    installCatalogueModelHooks();
    ASSERT_NE(customBendRebuildHook(), nullptr);
    EXPECT_TRUE(customBendRebuildHook()(bend));
    EXPECT_NE(bend->getBody(), before);
    EXPECT_NE(connector(bend, 1), nullptr);
    EXPECT_EQ(key(bend, "cn"), "ELL/0.1524/9000");
    EXPECT_STREQ(bend->getKeyStringText() ? "kept" : "lost", "kept");

    // Without its keys nothing is remade.
    StandardComponent* bare = component("bare", "cn+X", 0, 1, 0, 0, 0, 1);
    BODY* bareBody = bare->getBody();
    EXPECT_FALSE(remakeCustomBend(bare));
    EXPECT_EQ(bare->getBody(), bareBody);
    EXPECT_FALSE(remakeCustomBend(nullptr));
}

// Faceting stands in for the window's display lists: every reference gets
// the next id.
int facetCount = 0;
int fakeFacet(threeDrawClass_c*, BODY*, int) { return ++facetCount; }

class PlacementTest : public CustomBendTest {
public:
    void SetUp() override
    {
        CustomBendTest::SetUp();
        useTestCipherKey();
        ASSERT_TRUE(QDir(root.path()).mkpath("bin"));
        ASSERT_TRUE(QDir(root.path()).mkpath("standards"));
        ASSERT_TRUE(CatalogueFixture::componentCatalogue().write(
            fixturePath(root.filePath("standards").toStdString(), "c.sq")));
        setProgramDirectory(root.filePath("bin").toStdString() + "/");
        engine = std::make_unique<Forge>();
        engine->connectCatalogues();
        setProgramDirectory("");
        savedFacet = referenceFacetHook();
        referenceFacetHook() = &fakeFacet;
    }
    void TearDown() override
    {
        referenceFacetHook() = savedFacet;
        CustomBendTest::TearDown();
    }
    QTemporaryDir root;
    std::unique_ptr<Forge> engine;
    ReferenceFacetFunction savedFacet = nullptr;
};

// Placing one component twice makes one reference and two instances; the
// instances' bodies carry only the connectors and the key string.
TEST_F(PlacementTest, OneReferenceTwoInstances)
{
    StandardComponent* first = nullptr;
    StandardComponent* second = nullptr;
    ASSERT_TRUE(makeStandardComponent(node, nullptr, first, "FLG", "ANSI B16.5", engine.get())) << engine->getMessage();
    ASSERT_TRUE(makeStandardComponent(node, nullptr, second, "FLG", "ANSI B16.5", engine.get()));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    RotVkNode* world = node->getWorldView() ? node->getWorldView() : node;
    ThreeDEntity* group = world->getReferenceGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getType(), ArREFERENCE_GROUP);
    EXPECT_EQ(group->getChildren().length(), 1);
    EXPECT_NE(world->findDisplayList("flanges.cel_FLG"), 0);
    for (StandardComponent* instance : {first, second}) {
        EXPECT_STREQ(instance->getName(), "flanges.cel/FLG");
        ASSERT_NE(instance->getBody(), nullptr);
        EXPECT_EQ(instance->getBody()->lump(), nullptr);
        EXPECT_EQ(listConnections(instance->getBody()).count(), 2);
        EXPECT_EQ(key(instance, "cn"), "FLG");
        EXPECT_EQ(key(instance, "st"), "ANSI B16.5");
    }
    // The reference keeps the whole catalogue body.
    auto* reference = dynamic_cast<Global3DEntity*>(group->getChildren().head->element);
    ASSERT_NE(reference, nullptr);
    EXPECT_NE(reference->getBody()->lump(), nullptr);
    EXPECT_LT(reference->getFacetListId(), 0);

    testing::internal::CaptureStdout();
    StandardComponent* none = nullptr;
    EXPECT_FALSE(makeStandardComponent(node, nullptr, none, "GONE", "ANSI B16.5", engine.get()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "err: GONE not found in database!\n");
    EXPECT_EQ(none, nullptr);
}

// An instance drawn from the shared body hands body exports a copy of the
// reference's body, placed where the instance is; the reference itself and
// an instance whose reference is missing hand none.
TEST_F(PlacementTest, InstancesExportAPlacedCopyOfTheSharedBody)
{
    StandardComponent* placed = nullptr;
    ASSERT_TRUE(makeStandardComponent(node, nullptr, placed, "FLG", "ANSI B16.5", engine.get()));
    RotVkNode* world = node->getWorldView() ? node->getWorldView() : node;
    auto* reference = dynamic_cast<Global3DEntity*>(world->getReferenceGroup()->getChildren().head->element);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->getExportBody(), nullptr);

    const auto boxOf = [](BODY* b) {
        SPAbox box;
        inBracket([&] { api_get_entity_box(b, box); });
        return box;
    };
    const SPAbox shared = boxOf(reference->getBody());
    inBracket([&] { api_transform_entity(placed->getBody(), translate_transf(SPAvector(0, 0, 2))); });
    BODY* exported = placed->getExportBody();
    ASSERT_NE(exported, nullptr);
    EXPECT_NE(exported, reference->getBody());
    EXPECT_NE(exported->lump(), nullptr);
    // The shared geometry itself, placed by the instance's transform.
    const SPAbox box = boxOf(exported);
    EXPECT_NEAR(box.low().z(), shared.low().z(), 1e-9);
    EXPECT_NEAR(box.high().x(), shared.high().x(), 1e-9);
    ASSERT_NE(exported->transform(), nullptr);
    EXPECT_NEAR(exported->transform()->transform().translation().z(), 2.0, 1e-12);
    // The copy belongs to no node and no group.
    if (const ATTRIB_NODE_PTR* np = findNodePtrAttrib(exported)) {
        EXPECT_EQ(np->node, nullptr);
        EXPECT_EQ(np->getParentEntity(), nullptr);
    }
    inBracket([&] { api_del_entity(exported); });

    BODY* empty = nullptr;
    inBracket([&] {
        empty = ACIS_NEW BODY(nullptr);
        ACIS_NEW ATTRIB_KEY_STRING(empty, "cl+flanges.cel-cn+GONE", nullptr);
    });
    auto* orphan = new StandardComponent(empty, node);
    node->getObjectList().addTail(orphan);
    EXPECT_EQ(orphan->getExportBody(), nullptr);
}

// Catalogue keys are saved enciphered on the reference and on every
// instance; a custom bend's keys are saved plain.
TEST_F(PlacementTest, CatalogueKeysAreEncipheredWhenSaved)
{
    StandardComponent* first = nullptr;
    StandardComponent* second = nullptr;
    ASSERT_TRUE(makeStandardComponent(node, nullptr, first, "FLG", "ANSI B16.5", engine.get()));
    ASSERT_TRUE(makeStandardComponent(node, nullptr, second, "FLG", "ANSI B16.5", engine.get()));
    RotVkNode* world = node->getWorldView() ? node->getWorldView() : node;
    auto* reference = dynamic_cast<Global3DEntity*>(world->getReferenceGroup()->getChildren().head->element);
    ASSERT_NE(reference, nullptr);
    for (Global3DEntity* object : {static_cast<Global3DEntity*>(first), static_cast<Global3DEntity*>(second), reference}) {
        ATTRIB_KEY_STRING* keys = findKeyStringAttrib(object->getBody());
        ASSERT_NE(keys, nullptr);
        EXPECT_TRUE(keys->isEncrypted());
    }
    StandardComponent* bend = makeCustomBend(node, std::numbers::pi / 2, 0.05, 0.1524, "6", "BEND", "ANSI B16.9", 111);
    ASSERT_NE(bend, nullptr);
    node->getObjectList().addTail(bend);
    ATTRIB_KEY_STRING* keys = findKeyStringAttrib(bend->getBody());
    ASSERT_NE(keys, nullptr);
    EXPECT_FALSE(keys->isEncrypted());
}

// Rebuilding the references from the catalogue keeps the one reference,
// gives it a full body again and clears its problem mark.
TEST_F(PlacementTest, ReferencesAreRebuiltFromTheCatalogue)
{
    StandardComponent* placed = nullptr;
    ASSERT_TRUE(makeStandardComponent(node, nullptr, placed, "FLG", "ANSI B16.5", engine.get()));
    RotVkNode* world = node->getWorldView() ? node->getWorldView() : node;
    auto* reference = dynamic_cast<Global3DEntity*>(world->getReferenceGroup()->getChildren().head->element);
    ASSERT_NE(reference, nullptr);
    const BODY* before = reference->getBody();
    reference->setProblem(true);
    // The slots as the program installs them: the repair pass must remake
    // the instance over the engine given here, never bring up the program's
    // own (which would look for installed catalogues and warn the user).
    const HookRestorer restore;
    installCatalogueModelHooks();
    shownWarnings.clear();
    const CatalogueWarningEntry savedWarning = setCatalogueWarningEntry(&recordWarning);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(remakeReferences(node, engine.get()));
    const std::string printed = testing::internal::GetCapturedStdout();
    setCatalogueWarningEntry(savedWarning);
    EXPECT_TRUE(shownWarnings.empty()) << shownWarnings.front();
    EXPECT_EQ(printed.find("Failed to remake body for "), std::string::npos) << printed;
    EXPECT_EQ(world->getReferenceGroup()->getChildren().length(), 1);
    ASSERT_NE(reference->getBody(), nullptr);
    EXPECT_NE(reference->getBody(), before);
    EXPECT_NE(reference->getBody()->lump(), nullptr);
    EXPECT_FALSE(reference->hasProblem());
}

}  // namespace

// The instance takes the catalogue's angle under its own key name; only the
// first "m_an" is renamed and other keys are left alone.
TEST(InstanceKeyStringTest, FirstCatalogueAngleBecomesAn)
{
    const struct {
        const char* catalogue;
        const char* instance;
    } cases[] = {
        {"cn+B90-m_an+90.000000-st+ANSI", "cn+B90-an+90.000000-st+ANSI"},
        {"m_an+45-m_an+30", "an+45-m_an+30"},
        {"cn+FLG-st+ANSI", "cn+FLG-st+ANSI"},
        {"an+10", "an+10"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(instanceKeyString(c.catalogue), c.instance) << c.catalogue;
}
