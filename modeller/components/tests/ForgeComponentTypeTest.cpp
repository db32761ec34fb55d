#include "modeller/components/tests/CatalogueFixture.h"
#include "modeller/components/tests/FixedDimensions.h"

#include "modeller/components/Forge.h"
#include "modeller/components/ForgeComponentType.h"
#include "modeller/components/ForgeDatabase.h"
#include "modeller/components/ForgeDefinitions.h"
#include "modeller/database/DatabaseConnection.h"
#include "modeller/model/tests/DocumentFixture.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The flange catalogue with a second type: a spool of two run ends,
// connector 12 and 13, and a box primitive that shares the number 12 with
// the connector (rules tell their owners apart by isPrimitiveRule).
CatalogueFixture spoolCatalogue()
{
    CatalogueFixture c = CatalogueFixture::flangeCatalogue();
    c.componentTypes.push_back({11, "Spool", 1, 105, "2,4", "", 1});
    c.connectors.push_back({12, 11, 0, 0, 1});
    c.connectors.push_back({13, 11, 1, 0, 1});
    c.primitives.push_back({12, 11, 5});
    c.rules.push_back({50, "posx", "d/2", 0, 12});
    c.rules.push_back({51, "posx", "99", 0, 12});  // a second rule of the name
    c.rules.push_back({52, "posy", "Length,d*2,mm", 0, 12});
    c.rules.push_back({53, "xlen", "1.5", 1, 12});
    c.rules.push_back({54, "ylen", "Encrypted", 1, 12});
    return c;
}

class ComponentTypeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { documentTestApplication(); }

    void SetUp() override
    {
        useTestCipherKey();
        ASSERT_TRUE(folder.isValid());
    }

    std::unique_ptr<ForgeDatabase> openCatalogue(const CatalogueFixture& tables, int id = 1)
    {
        auto catalogue = tables.open(fixturePath(folder.path().toStdString(), "c" + std::to_string(++files) + ".sq"), id);
        EXPECT_NE(catalogue, nullptr);
        return catalogue;
    }

    QTemporaryDir folder;
    int files = 0;
    ForgeRecordCache<ForgeDiscipline> disciplines;
};

struct StoredRuleCase {
    std::string stored;
    const char* formula;
    bool failed;
};

TEST_F(ComponentTypeTest, RulesUnpackTheirStoredFormulas)
{
    const StoredRuleCase cases[] = {
        {"d/2", "d/2", false},
        {encipheredValue("da/2+ff"), "da/2+ff", false},
        {"Encrypted", "Encrypted", false},  // the word alone is a formula
        {"Length,d*2,mm", "d*2", false},
        {"Length,", "", false},
        {"Encrypted,zz", "", true},
        {"Encrypted,0011", "", true},
    };
    CatalogueFixture tables = CatalogueFixture::flangeCatalogue();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        tables.rules.push_back({100 + static_cast<int>(i), "r" + std::to_string(i), cases[i].stored, 1, 7});
    auto catalogue = openCatalogue(tables);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const StoredRuleCase& c = cases[i];
        ForgeRule rule(100 + static_cast<int>(i), *catalogue->getDatabase());
        EXPECT_EQ(rule.getFormula(), c.formula) << c.stored;
        EXPECT_EQ(rule.getStoredFormula(), c.stored);
        EXPECT_EQ(rule.hasError(), c.failed) << c.stored;
        EXPECT_EQ(rule.getMessage(), c.failed ? "Failed to decrypt rule" : "") << c.stored;
        EXPECT_EQ(rule.getName(), "r" + std::to_string(i));
        EXPECT_TRUE(rule.isPrimitive());
        EXPECT_EQ(rule.getOwnerId(), 7);
    }
    ForgeRule missing(999, *catalogue->getDatabase());
    EXPECT_FALSE(missing.hasError());
    EXPECT_EQ(missing.getName(), "");
    ForgeRule made("len", "a+b", false);
    EXPECT_EQ(made.getId(), 0);
    EXPECT_EQ(made.getFormula(), "a+b");
    EXPECT_EQ(made.getOwner(), nullptr);
}

TEST_F(ComponentTypeTest, TypeLoadsItsDefinitionsAndAttributes)
{
    auto catalogue = openCatalogue(spoolCatalogue());
    ForgeComponentType spool(11, catalogue.get(), disciplines);
    EXPECT_FALSE(spool.hasError()) << spool.getMessage();
    EXPECT_EQ(spool.getComponentTypeId(), 11);
    EXPECT_EQ(spool.getTypeCode(), 105);
    EXPECT_EQ(spool.getDescription(), "Spool");
    EXPECT_EQ(spool.getSizes(), "2,4");
    ASSERT_NE(spool.getDiscipline(), nullptr);
    EXPECT_EQ(spool.getDiscipline()->getName(), "Piping");

    std::vector<ForgeConnectorDefinition*> connectors{nullptr};
    ASSERT_EQ(spool.getConnectorDefinitions(connectors), 2);
    EXPECT_EQ(connectors[0]->getConnectorId(), 12);
    EXPECT_EQ(connectors[1]->getConnectorIdentifier(), 1);
    EXPECT_EQ(connectors[0]->getComponentType(), &spool);
    // The connector's rules only: the first "posx" stays, the middle field
    // of a labelled formula is taken, the primitive's rules of owner 12 are apart.
    std::vector<ForgeRule*> rules;
    ASSERT_TRUE(connectors[0]->getRules(rules));
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0]->getName(), "posx");
    EXPECT_EQ(rules[0]->getFormula(), "d/2");
    EXPECT_EQ(rules[0]->getOwner(), connectors[0]);
    EXPECT_EQ(rules[1]->getFormula(), "d*2");
    EXPECT_FALSE(connectors[1]->getRules(rules));
    EXPECT_TRUE(rules.empty());

    std::vector<ForgePrimitiveDefinition*> primitives;
    ASSERT_EQ(spool.getPrimitiveDefinitions(primitives), 1);
    EXPECT_EQ(primitives[0]->getPrimitiveType(), PrimitiveBox);
    EXPECT_EQ(primitives[0]->getRule("posx"), nullptr);
    ASSERT_NE(primitives[0]->getRule("ylen"), nullptr);
    EXPECT_EQ(primitives[0]->getRule("ylen")->getFormula(), "Encrypted");

    ForgeKeyMap keys{{"ds", "kept"}};
    spool.addAttributes(keys);
    const ForgeKeyMap expected{{"oc", "105"}, {"ds", "kept"}, {"dp", "Piping"}, {"ct", "0,0,1,0,1,1"}};
    EXPECT_EQ(keys, expected);

    // Types of one catalogue share their discipline through the cache.
    ForgeComponentType flange(10, catalogue.get(), disciplines);
    EXPECT_EQ(flange.getDiscipline(), spool.getDiscipline());
    EXPECT_EQ(disciplines.size(), 1u);
    ForgeKeyMap flangeKeys;
    flange.addAttributes(flangeKeys);
    EXPECT_EQ(flangeKeys["ct"], "2,0,0,2,1,1");
}

TEST_F(ComponentTypeTest, EqualIdentifiersOfTwoCataloguesKeepTheirOwnDisciplines)
{
    CatalogueFixture second = spoolCatalogue();
    second.disciplines = {{1, "Structural"}};
    auto first = openCatalogue(spoolCatalogue(), 1);
    auto other = openCatalogue(second, 2);
    ForgeComponentType a(11, first.get(), disciplines);
    ForgeComponentType b(11, other.get(), disciplines);
    EXPECT_EQ(a.getDiscipline()->getName(), "Piping");
    EXPECT_EQ(b.getDiscipline()->getName(), "Structural");
}

TEST_F(ComponentTypeTest, EmptyTypesAndTypesWithoutConnectors)
{
    CatalogueFixture tables = spoolCatalogue();
    tables.componentTypes.push_back({12, "Plate", 1, 200, "", "", 1});
    auto catalogue = openCatalogue(tables);
    ForgeComponentType plate(12, catalogue.get(), disciplines);
    ForgeKeyMap keys;
    plate.addAttributes(keys);
    EXPECT_EQ(keys.count("ct"), 0u);
    EXPECT_EQ(keys["oc"], "200");

    ForgeComponentType none(77, catalogue.get(), disciplines);
    EXPECT_FALSE(none.hasError());
    EXPECT_EQ(none.getTypeCode(), 0);
    EXPECT_EQ(none.getDiscipline(), nullptr);
    std::vector<ForgePrimitiveDefinition*> primitives;
    EXPECT_EQ(none.getPrimitiveDefinitions(primitives), 0);

    ForgeComponentType unread(11, nullptr, disciplines);
    EXPECT_FALSE(unread.hasError());
    EXPECT_EQ(unread.getComponentTypeId(), 11);
    EXPECT_EQ(unread.getDescription(), "");
}

struct BadRuleCase {
    const char* what;
    int ruleOwner;
    int isPrimitiveRule;
    const char* message;
    int connectors, primitives;  // the definitions that remain
};

TEST_F(ComponentTypeTest, RuleThatDoesNotDecipherFailsItsDefinition)
{
    const BadRuleCase cases[] = {
        {"connector", 12, 0, ", connector (12) Failed to decrypt rule", 1, 1},
        {"primitive", 12, 1, ", primitiveId (12) Failed to decrypt rule", 2, 0},
    };
    for (const BadRuleCase& c : cases) {
        CatalogueFixture tables = spoolCatalogue();
        tables.rules.push_back({60, "normx", "Encrypted,abcd", c.isPrimitiveRule, c.ruleOwner});
        auto catalogue = openCatalogue(tables);
        ForgeComponentType spool(11, catalogue.get(), disciplines);
        EXPECT_TRUE(spool.hasError()) << c.what;
        EXPECT_EQ(spool.getMessage(), c.message);
        std::vector<ForgeConnectorDefinition*> connectors;
        std::vector<ForgePrimitiveDefinition*> primitives;
        EXPECT_EQ(spool.getConnectorDefinitions(connectors), c.connectors) << c.what;
        EXPECT_EQ(spool.getPrimitiveDefinitions(primitives), c.primitives) << c.what;
    }
}

TEST_F(ComponentTypeTest, LastFailureOfATypeNamesIt)
{
    CatalogueFixture tables = spoolCatalogue();
    tables.rules.push_back({60, "normx", "Encrypted,ab", 0, 13});
    tables.rules.push_back({61, "normx", "Encrypted,cd", 0, 12});
    auto catalogue = openCatalogue(tables);
    ForgeComponentType spool(11, catalogue.get(), disciplines);
    EXPECT_EQ(spool.getMessage(), ", connector (13) Failed to decrypt rule");
    std::vector<ForgeConnectorDefinition*> connectors;
    EXPECT_EQ(spool.getConnectorDefinitions(connectors), 0);
}

TEST_F(ComponentTypeTest, CatalogueWithoutTheTablesFlagsTheType)
{
    const std::string path = fixturePath(folder.path().toStdString(), "foreign.sq");
    ASSERT_TRUE(spoolCatalogue().write(path));
    {
        int dialect = -1;
        QSqlDatabase writer = openDatabaseConnection("type writer", dialect, path, SqliteAccess::ReadWrite);
        QSqlQuery drop(writer);
        ASSERT_TRUE(drop.exec("DROP TABLE Disciplines"));
        ASSERT_TRUE(drop.exec("DROP TABLE Primitives"));
    }
    closeDatabaseConnection("type writer");
    ForgeDatabase catalogue(path, path, 1);
    ASSERT_TRUE(catalogue.open());
    ForgeComponentType spool(11, &catalogue, disciplines);
    EXPECT_TRUE(spool.hasError());
    // The discipline failed first, the primitives' query last; the
    // connectors in between were read.
    EXPECT_EQ(spool.getDiscipline(), nullptr);
    EXPECT_EQ(disciplines.size(), 0u);
    EXPECT_NE(spool.getMessage().find("Other database error"), std::string::npos);
    EXPECT_EQ(spool.getMessage().find("Extracting Discipline"), std::string::npos);
    std::vector<ForgeConnectorDefinition*> connectors;
    EXPECT_EQ(spool.getConnectorDefinitions(connectors), 2);
    ForgeKeyMap keys;
    spool.addAttributes(keys);
    EXPECT_EQ(keys.count("dp"), 0u);

    // Without the types table nothing is read at all.
    {
        int dialect = -1;
        QSqlDatabase writer = openDatabaseConnection("type writer", dialect, path, SqliteAccess::ReadWrite);
        QSqlQuery drop(writer);
        ASSERT_TRUE(drop.exec("DROP TABLE ComponentTypes"));
    }
    closeDatabaseConnection("type writer");
    ForgeComponentType gone(11, &catalogue, disciplines);
    EXPECT_TRUE(gone.hasError());
    EXPECT_EQ(gone.getConnectorDefinitions(connectors), 0);
}

struct EvaluationCase {
    const char* rule;
    bool ok;
    double value;
    const char* message;
};

TEST_F(ComponentTypeTest, RuleOwnersEvaluateTheirRulesForAComponent)
{
    auto catalogue = openCatalogue(spoolCatalogue());
    ForgeComponentType spool(11, catalogue.get(), disciplines);
    std::vector<ForgeConnectorDefinition*> connectors;
    ASSERT_EQ(spool.getConnectorDefinitions(connectors), 2);
    ForgeConnectorDefinition& end = *connectors[0];
    FixedDimensions pipe({{"d", 0.3}});
    FixedDimensions variable({}, {"d"});
    const EvaluationCase cases[] = {
        {"posx", true, 0.15, ""},
        {"posy", true, 0.6, ""},
        {"orthz", false, 0.0, "Rule 'orthz' not found for this component!"},
    };
    for (const EvaluationCase& c : cases) {
        double value = -1.0;
        EXPECT_EQ(end.evaluateRule(&pipe, c.rule, value), c.ok) << c.rule;
        EXPECT_DOUBLE_EQ(value, c.value) << c.rule;
        EXPECT_EQ(end.getMessage(), std::string(", connector (12) ") + c.message);
    }
    double value = -1.0;
    EXPECT_FALSE(end.evaluateRule(&variable, "posx", value));
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(end.getMessage(), ", connector (12) Rule 'posx'  Variable dimensions: d");
    EXPECT_FALSE(end.evaluateRule(nullptr, "posx", value));
    EXPECT_EQ(end.getMessage(), ", connector (12) Rule 'posx' Object is NULL");
    // A failed evaluation does not mark the shared definition as broken.
    EXPECT_FALSE(end.hasError());
    EXPECT_TRUE(end.evaluateRule(&pipe, "posx", value));
    EXPECT_EQ(end.getMessage(), ", connector (12) ");
}

TEST_F(ComponentTypeTest, DefinitionsMadeFromValues)
{
    ForgeConnectorDefinition end(2, 1, 3);
    EXPECT_EQ(end.getConnectorId(), 0);
    EXPECT_EQ(end.getConnectorType(), 2);
    EXPECT_EQ(end.getConnectorIdentifier(), 1);
    EXPECT_EQ(end.getConnectorSubType(), 3);
    EXPECT_EQ(end.getComponentType(), nullptr);
    std::vector<ForgeRule*> rules{nullptr};
    EXPECT_FALSE(end.getRules(rules));
    ForgePrimitiveDefinition torus(PrimitiveTorus);
    EXPECT_EQ(torus.getPrimitiveId(), 0);
    EXPECT_EQ(torus.getPrimitiveType(), 3);
    EXPECT_TRUE(torus.addRule(std::make_unique<ForgeRule>("angle", "90", true)));
    EXPECT_FALSE(torus.addRule(std::make_unique<ForgeRule>("angle", "45", true)));
    EXPECT_EQ(torus.getRule("angle")->getFormula(), "90");
    EXPECT_EQ(torus.getRule("angle")->getOwner(), &torus);
}

TEST_F(ComponentTypeTest, CadEquivalentsAreLookedUpWithBoundNames)
{
    auto catalogue = openCatalogue(spoolCatalogue());
    ForgeComponentType flange(10, catalogue.get(), disciplines);
    struct Case {
        const char* package;
        bool found;
        const char* name;
    } cases[] = {
        {"AUTOPLANT", true, "FLANGE_WN"},
        {"PCFSIMPLE", false, ""},
        {"autoplant", false, ""},
        {"X' OR '1'='1", false, ""},
    };
    for (const Case& c : cases) {
        std::string name = "old";
        EXPECT_EQ(flange.findCadEquivalent(catalogue.get(), c.package, name), c.found) << c.package;
        EXPECT_EQ(name, c.name);
    }
    EXPECT_FALSE(flange.hasError());
}

}  // namespace
