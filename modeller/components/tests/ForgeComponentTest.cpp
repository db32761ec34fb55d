#include "modeller/components/tests/CatalogueFixture.h"

#include "modeller/components/Forge.h"
#include "modeller/components/ForgeComponent.h"
#include "modeller/components/ForgeConnector.h"
#include "modeller/components/ForgeDatabase.h"
#include "modeller/components/ForgeDefinitions.h"
#include "modeller/components/ForgePrimitiveFamily.h"
#include "modeller/model/tests/DocumentFixture.h"

#include "core/NativePath.h"
#include "kernel/ATTRIB.h"
#include "scanexchange/ProcessingHooks.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

int countConnectors(BODY* body)
{
    int count = 0;
    for (ATTRIB* a = find_leaf_attrib(body, ATTRIB_CONNECT_TYPE); a; a = find_next_leaf_attrib(a))
        ++count;
    return count;
}

class ComponentTest : public ::testing::Test {
protected:
    // The engine is made on first use; its connection warnings go nowhere.
    static void SetUpTestSuite()
    {
        documentTestApplication();
        previousWarning = setCatalogueWarningEntry([](const std::string&, const std::string&) {});
    }
    static void TearDownTestSuite() { setCatalogueWarningEntry(previousWarning); }
    static inline CatalogueWarningEntry previousWarning = nullptr;

    void SetUp() override
    {
        useTestCipherKey();
        ASSERT_TRUE(folder.isValid());
        api_stop_modeller();
        ASSERT_TRUE(api_start_modeller(0).ok());
        getForge()->clearVariables();
    }
    void TearDown() override
    {
        for (BODY* body : bodies)
            api_del_entity(body);
        getForge()->clearVariables();
        api_stop_modeller();
    }

    // A catalogue of the tables under a running id of its own, so that
    // the engine's record caches never mix two files.
    ForgeDatabase* openCatalogue(const CatalogueFixture& tables)
    {
        static int nextId = 9000;
        catalogues.push_back(
            tables.open(fixturePath(folder.path().toStdString(), "c" + std::to_string(catalogues.size()) + ".sq"),
                        ++nextId));
        EXPECT_NE(catalogues.back(), nullptr);
        return catalogues.back().get();
    }
    BODY* keep(BODY* body)
    {
        if (body) bodies.push_back(body);
        return body;
    }

    QTemporaryDir folder;
    std::vector<std::unique_ptr<ForgeDatabase>> catalogues;
    std::vector<BODY*> bodies;
};

TEST_F(ComponentTest, LoadsItsRowRecordsAndDimensions)
{
    ForgeDatabase* catalogue = openCatalogue(CatalogueFixture::componentCatalogue());
    ForgeComponent flange(100, catalogue);
    EXPECT_FALSE(flange.hasError()) << flange.getMessage();
    EXPECT_EQ(flange.getComponentId(), 100);
    EXPECT_EQ(flange.getComponentName(), "FLG");
    EXPECT_EQ(flange.getSize(), "6");
    EXPECT_EQ(flange.getRating(), "150#");
    ASSERT_NE(flange.getComponentType(), nullptr);
    EXPECT_EQ(flange.getComponentType()->getTypeCode(), 100);
    ASSERT_NE(flange.getStandard(), nullptr);
    EXPECT_EQ(flange.getStandard()->getName(), "ANSI B16.5");
    ASSERT_NE(flange.getCellLibrary(), nullptr);
    EXPECT_EQ(flange.getCellLibrary()->getName(), "flanges.cel");
    EXPECT_EQ(flange.getDimensions().size(), 4u);
    std::vector<std::string> variables;
    flange.getVariableNames(variables);
    EXPECT_EQ(variables, std::vector<std::string>{"an"});
    // A second component of the type takes the type from the engine's cache.
    ForgeComponent again(100, catalogue);
    EXPECT_EQ(again.getComponentType(), flange.getComponentType());

    ForgeComponent missing(999, catalogue);
    EXPECT_FALSE(missing.hasError());
    EXPECT_EQ(missing.getComponentName(), "");
    EXPECT_FALSE(missing.build(false));
    EXPECT_EQ(missing.getMessage(), "Component has no type!");
    ForgeComponent unconnected(100, nullptr);
    EXPECT_FALSE(unconnected.hasError());
}

TEST_F(ComponentTest, VariableDimensionsTakeTheEnginesVariables)
{
    ForgeComponent flange(100, openCatalogue(CatalogueFixture::componentCatalogue()));
    double value = 7.0;
    EXPECT_EQ(flange.getDimensionValue("an", value), 2);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(flange.getDimensionValue("nothere", value), 1);
    EXPECT_EQ(flange.getDimensionValue("ff", value), 0);
    EXPECT_EQ(value, 12.5);
    getForge()->setVariable("an", "45.5");
    EXPECT_EQ(flange.getDimensionValue("an", value), 0);
    EXPECT_EQ(value, 45.5);
}

TEST_F(ComponentTest, KeyStrings)
{
    ForgeDatabase* catalogue = openCatalogue(CatalogueFixture::componentCatalogue());
    struct Case {
        int componentId;
        const char* keyString;
        bool hasVariables;
    };
    const Case cases[] = {
        {100,
         "an+VAR-cl+flanges.cel-cn+FLG-ct+2,0,0,2,1,1-da+279.400000-dp+Piping-ds+Weld Neck Flange-ff+12.500000-"
         "m_rt+150#-oc+100-st+ANSI B16.5-sz+6-w+25.400000",
         true},
        // An elbow's angle is read back from the placed object: "m_an".
        {101, "cl+flanges.cel-cn+ELL-ct+1,0,0-dp+Piping-ds+Elbow-m_an+90.000000-oc+101-st+ANSI B16.5-sz+4", false},
        {102, "an+90.000000-cl+flanges.cel-cn+TEE-ct+1,0,0-dp+Piping-ds+Tee-oc+102-st+ANSI B16.5-sz+4", false},
        // Signs inside values are escaped; no connectors, no "ct".
        {105, "cl+flanges.cel-cn+SKIP-dp+Piping-ds+Skipping-neg+\\-5.000000-oc+122-st+ANSI B16.5", false},
    };
    for (const Case& c : cases) {
        ForgeComponent component(c.componentId, catalogue);
        bool hasVariables = !c.hasVariables;
        EXPECT_EQ(component.getKeyString(hasVariables), c.keyString) << c.componentId;
        EXPECT_EQ(hasVariables, c.hasVariables) << c.componentId;
    }

    // A component whose type has no row: cn = FLG and sz = 6 beside the
    // empty type's pairs.
    CatalogueFixture bare;
    bare.components = {{1, "FLG", 0, "", "6", 0, 0}};
    ForgeComponent plain(1, openCatalogue(bare));
    bool hasVariables = true;
    EXPECT_EQ(plain.getKeyString(hasVariables), "cn+FLG-ds+-oc+0-sz+6");
    EXPECT_FALSE(hasVariables);

    // The engine's variables stand in for the values of their keys; the
    // dimension is still reported variable.
    ForgeComponent flange(100, catalogue);
    getForge()->setVariable("an", "30");
    const std::string withVariable = flange.getKeyString(hasVariables);
    EXPECT_EQ(withVariable.rfind("an+30-cl+", 0), 0u) << withVariable;
    EXPECT_TRUE(hasVariables);
}

TEST_F(ComponentTest, BuildMakesConnectorsAndPrimitivesInTypeOrder)
{
    ForgeDatabase* catalogue = openCatalogue(CatalogueFixture::componentCatalogue());
    ForgeComponent flange(100, catalogue);
    ASSERT_TRUE(flange.build(true)) << flange.getMessage();
    EXPECT_EQ(flange.getConnectors().size(), 2u);
    EXPECT_EQ(flange.getPrimitiveCount(), 0);
    ASSERT_TRUE(flange.build(false)) << flange.getMessage();
    EXPECT_EQ(flange.getConnectors().size(), 2u);
    ASSERT_EQ(flange.getPrimitiveCount(), 1);
    EXPECT_EQ(flange.getConnectors()[1]->getRecord(),
              "CON,12.50000000,0.00000000,0.00000000,1.00000000,0.00000000,0.00000000,0.00000000,0.00000000,1.00000000,");
    std::vector<ForgePrimitive*> primitives;
    flange.getPrimitives(primitives);
    auto* cylinder = dynamic_cast<ForgeCylinder*>(primitives[0]);
    ASSERT_NE(cylinder, nullptr);
    EXPECT_DOUBLE_EQ(cylinder->getRadius(), 139.7);
    EXPECT_DOUBLE_EQ(cylinder->getLength(), 12.5);

    // The primitive code 6 is skipped; the box and the parameter store are made.
    ForgeComponent skipping(105, catalogue);
    ASSERT_TRUE(skipping.build(false)) << skipping.getMessage();
    EXPECT_EQ(skipping.getPrimitiveCount(), 2);
    std::map<std::string, double> values;
    EXPECT_EQ(skipping.getParameterValues(values), 1);
    EXPECT_EQ(values["param,depth"], -10.0);
}

TEST_F(ComponentTest, BuildFailuresNameTheFailingDefinition)
{
    struct Case {
        const char* name;
        int ownerId;
        int isPrimitiveRule;
        const char* dropped;
        const char* message;
    };
    const Case cases[] = {
        {"connector rule", 21, 0, "orthz", ", connector (21) Rule 'orthz' not found for this component!"},
        {"primitive rule", 30, 1, "radius", ", primitiveId (30) Rule 'radius' not found for this component!"},
        {"placement rule", 30, 1, "oriy", ", primitiveId (30) Rule 'oriy' not found for this component!"},
    };
    for (const Case& c : cases) {
        CatalogueFixture tables = CatalogueFixture::componentCatalogue();
        std::erase_if(tables.rules, [&](const CatalogueFixture::RuleRow& r) {
            return r.ownerId == c.ownerId && r.isPrimitiveRule == c.isPrimitiveRule && r.name == c.dropped;
        });
        ForgeComponent flange(100, openCatalogue(tables));
        EXPECT_FALSE(flange.build(false)) << c.name;
        EXPECT_EQ(flange.getMessage(), c.message) << c.name;
    }
}

TEST_F(ComponentTest, BodiesCarryConnectorsAndTheKeyString)
{
    ForgeDatabase* catalogue = openCatalogue(CatalogueFixture::componentCatalogue());
    struct Case {
        int componentId;
        bool hasBody;
        int lumps;
        int connectors;
    };
    const Case cases[] = {
        {100, true, 1, 2},   // a cylinder and both flange ends
        {103, false, 0, 0},  // nothing to make
        {104, true, 0, 1},   // an empty body carrying its connector
        {105, true, 1, 0},   // the box; the store has no body
    };
    for (const Case& c : cases) {
        ForgeComponent component(c.componentId, catalogue);
        ASSERT_TRUE(component.build(false)) << component.getMessage();
        BODY* body = keep(component.makeBody());
        ASSERT_EQ(body != nullptr, c.hasBody) << c.componentId;
        if (!body)
            continue;
        int lumps = 0;
        for (LUMP* lump = body->lump(); lump; lump = lump->next())
            ++lumps;
        EXPECT_EQ(lumps, c.lumps) << c.componentId;
        EXPECT_EQ(countConnectors(body), c.connectors) << c.componentId;
        ATTRIB_KEY_STRING* key = findKeyStringAttrib(body);
        ASSERT_NE(key, nullptr) << c.componentId;
        bool hasVariables = false;
        EXPECT_EQ(key->getText(), component.getKeyString(hasVariables));
        EXPECT_FALSE(key->isEncrypted());
        EXPECT_EQ(body->transform(), nullptr);
    }
}

// The primitives' bodies go into the body made; a second body is made
// from fresh primitives, not from the pieces of the first. Each connector
// puts its attribute on the first body only.
TEST_F(ComponentTest, SecondBodyIsMadeAfresh)
{
    ForgeComponent flange(100, openCatalogue(CatalogueFixture::componentCatalogue()));
    ASSERT_TRUE(flange.build(false)) << flange.getMessage();
    BODY* first = keep(flange.makeBody());
    ASSERT_NE(first, nullptr);
    BODY* second = keep(flange.makeBody());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    ASSERT_NE(second->lump(), nullptr);
    EXPECT_EQ(countConnectors(first), 2);
    EXPECT_EQ(countConnectors(second), 0);
    EXPECT_NE(findKeyStringAttrib(second), nullptr);
}

// The longest key string a body can carry is 511 characters; one longer
// leaves the component without a body and says why.
TEST_F(ComponentTest, KeyStringLengthLimit)
{
    CatalogueFixture probe = CatalogueFixture::componentCatalogue();
    ForgeComponent lug(104, openCatalogue(probe));
    bool hasVariables = false;
    const std::size_t base = lug.getKeyString(hasVariables).size() - lug.getComponentName().size();
    struct Case {
        std::size_t length;
        bool hasBody;
    };
    for (const Case c : {Case{510, true}, Case{511, true}, Case{512, false}, Case{600, false}}) {
        CatalogueFixture tables = CatalogueFixture::componentCatalogue();
        for (auto& row : tables.components)
            if (row.id == 104)
                row.name = std::string(c.length - base, 'N');
        ForgeComponent component(104, openCatalogue(tables));
        ASSERT_EQ(component.getKeyString(hasVariables).size(), c.length);
        ASSERT_TRUE(component.build(false));
        BODY* body = keep(component.makeBody());
        EXPECT_EQ(body != nullptr, c.hasBody) << c.length;
        EXPECT_EQ(component.hasError(), !c.hasBody) << c.length;
        if (!c.hasBody) {
            EXPECT_NE(component.getMessage().find("longer than 511 characters"), std::string::npos);
        }
    }
}

TEST_F(ComponentTest, CadTexts)
{
    CatalogueFixture tables = CatalogueFixture::componentCatalogue();
    for (auto& row : tables.components)
        if (row.id == 100)
            row.name = "ABCDEFGHI";
    ForgeDatabase* catalogue = openCatalogue(tables);
    ForgeComponent flange(100, catalogue);
    ASSERT_TRUE(flange.build(false)) << flange.getMessage();

    std::string record;
    flange.getPrimRecord(record);
    EXPECT_EQ(record.rfind("CELL_NAME 'DEFGHI 'ABCDEFGHI'\n", 0), 0u) << record;
    EXPECT_EQ(record.substr(record.size() - 9), "END_CELL\n");
    std::string cylinderRecord;
    std::vector<ForgePrimitive*> primitives;
    flange.getPrimitives(primitives);
    primitives[0]->getPrimRecord(cylinderRecord);
    EXPECT_EQ(record, "CELL_NAME 'DEFGHI 'ABCDEFGHI'\n" + cylinderRecord + "END_CELL\n");

    std::string text;
    flange.getParameterText(text, 1);
    EXPECT_EQ(text, "ABCDEFGHI,Weld Neck Flange,ANSI B16.5,6,150#,an,VAR,da,279.40000000,ff,12.50000000,w,25.40000000");
    std::string cylinderText;
    primitives[0]->getParameterText(cylinderText, 0);
    flange.getParameterText(text, 0);
    EXPECT_EQ(text, "ABCDEFGHI,Weld Neck Flange,100,ANSI B16.5,6,150#," + flange.getConnectors()[0]->getRecord() + "," +
                        flange.getConnectors()[1]->getRecord() + "," + cylinderText);

    int counter = 3;
    std::string macro, block;
    int blockCounter = 3;
    primitives[0]->getMacroText(block, &blockCounter);
    flange.getMacroText(macro, &counter);
    EXPECT_EQ(macro, block);
    EXPECT_EQ(counter, 4);

    // Without a short name the cell name is the whole name; a bend has no cell.
    EXPECT_EQ(shortCellName("ABCDEF"), "ABCDEF");
    EXPECT_EQ(shortCellName("ABCDEFG"), "BCDEFG");
}

// An engine of its own on a standards folder holding the component catalogue.
TEST_F(ComponentTest, EngineBuildsBodiesByNameAndStandardOrSaysWhyNot)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath("bin"));
    ASSERT_TRUE(QDir(folder.path()).mkpath("standards"));
    setProgramDirectory(folder.filePath("bin").toStdString() + "/");
    ASSERT_TRUE(CatalogueFixture::componentCatalogue().write(
        fixturePath(folder.filePath("standards").toStdString(), "components.sq")));
    Forge engine;
    engine.connectCatalogues();
    setProgramDirectory("");

    struct Case {
        const char* name;
        const char* standard;
        bool built;
        const char* message;
    };
    const Case cases[] = {
        {"FLG", "ANSI B16.5", true, ""},
        {"LUG", "ANSI B16.5", true, ""},
        {"FLG", "DIN", false, "FLG not found in database!"},
        {"GONE", "ANSI B16.5", false, "GONE not found in database!"},
        // Builds, but there is nothing to make: a failure, not a success without a body.
        {"NIL", "ANSI B16.5", false, "NIL gives no body!"},
        // A name that would end a quoted SQL text is only a name.
        {"FLG' OR '1'='1", "ANSI B16.5", false, "FLG' OR '1'='1 not found in database!"},
    };
    for (const Case& c : cases) {
        BODY* body = reinterpret_cast<BODY*>(1);
        EXPECT_EQ(engine.buildComponentBody(c.name, c.standard, body), c.built) << c.name;
        keep(body);
        EXPECT_EQ(body != nullptr, c.built) << c.name;
        EXPECT_EQ(engine.hasError(), !c.built) << c.name;
        EXPECT_EQ(engine.getMessage(), c.message) << c.name;
    }
    // Found once, kept in the cache.
    ForgeComponent* first = nullptr;
    ForgeComponent* second = nullptr;
    ASSERT_TRUE(engine.getComponent("FLG", "ANSI B16.5", first));
    ASSERT_TRUE(engine.getComponent("FLG", "ANSI B16.5", second));
    EXPECT_EQ(first, second);
}

TEST(ComponentTextTest, KeyHelpers)
{
    struct Case {
        const char* key;
        bool indexed;
    };
    for (const Case c : {Case{"da_1", true}, Case{"da_12", true}, Case{"da_", false}, Case{"da", false},
                         Case{"m_rt", false}, Case{"a_1_2", false}, Case{"_7", true}})
        EXPECT_EQ(hasIndexSuffix(c.key), c.indexed) << c.key;
    EXPECT_EQ(escapeCharacters("a+b-c", "+-", '\\'), "a\\+b\\-c");
    EXPECT_EQ(escapeCharacters("abc", "+-", '\\'), "abc");
    ForgeKeyMap keys{{"rt", "150#"}, {"sz", "6"}};
    prefixKeys("m_", {"rt", "an"}, keys);
    EXPECT_EQ(keys, (ForgeKeyMap{{"m_rt", "150#"}, {"sz", "6"}}));
}

}  // namespace
