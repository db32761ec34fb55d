#include "FixedDimensions.h"

#include "modeller/components/ForgeConnector.h"
#include "modeller/components/ForgeDefinitions.h"
#include "modeller/components/ForgeParamStore.h"

#include "kernel/Construction.h"
#include "kernel/SPAtransf.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"
#include "modeller/solids/ATTRIB_CONNECT.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Rules = std::vector<std::pair<std::string, std::string>>;

std::unique_ptr<ForgeConnectorDefinition> connectorDefinition(const Rules& rules, int type = 2, int identifier = 1)
{
    auto definition = std::make_unique<ForgeConnectorDefinition>(type, identifier, 0);
    for (const auto& [name, formula] : rules)
        definition->addRule(std::make_unique<ForgeRule>(name, formula, false));
    return definition;
}

Rules allNine()
{
    return {{"posx", "d/2"}, {"posy", "1"}, {"posz", "2"}, {"normx", "1"}, {"normy", "0"}, {"normz", "0"}, {"orthx", "0"}, {"orthy", "0"}, {"orthz", "1"}};
}

class ConnectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        api_stop_modeller();
        ASSERT_TRUE(api_start_modeller(0).ok());
    }
    void TearDown() override
    {
        for (BODY* body : bodies)
            api_del_entity(body);
        api_stop_modeller();
    }
    BODY* cuboid()
    {
        BODY* body = nullptr;
        EXPECT_TRUE(api_make_cuboid(1, 1, 1, body).ok());
        bodies.push_back(body);
        return body;
    }
    std::vector<BODY*> bodies;
};

TEST_F(ConnectorTest, EvaluatesItsNineRulesAndWritesItsRecord)
{
    FixedDimensions dimensions({{"d", 10.0}});
    auto definition = connectorDefinition(allNine());
    ForgeConnector connector(&dimensions, definition.get());
    EXPECT_EQ(connector.getRecord(), "CON,0.00000000,0.00000000,0.00000000,0.00000000,0.00000000,0.00000000,"
                                     "0.00000000,0.00000000,0.00000000,");
    ASSERT_TRUE(connector.evaluateParameters());
    EXPECT_EQ(connector.getRecord(), "CON,5.00000000,1.00000000,2.00000000,1.00000000,0.00000000,0.00000000,"
                                     "0.00000000,0.00000000,1.00000000,");
}

TEST_F(ConnectorTest, MissingOrFailingRuleStopsEvaluationWithTheRulesText)
{
    struct Case {
        const char* dropped;
        const char* replacedFormula;  // the "posx" formula when not null
        const char* message;
        const char* record;  // the values before the failure kept, the rest 0
    };
    const Case cases[] = {
        {"orthz", nullptr, ", connector (0) Rule 'orthz' not found for this component!",
         "CON,2.00000000,1.00000000,2.00000000,1.00000000,0.00000000,0.00000000,0.00000000,0.00000000,0.00000000,"},
        {"normx", nullptr, ", connector (0) Rule 'normx' not found for this component!",
         "CON,2.00000000,1.00000000,2.00000000,0.00000000,0.00000000,0.00000000,0.00000000,0.00000000,0.00000000,"},
        {nullptr, "nothere*2", ", connector (0) Rule 'posx' ",
         "CON,0.00000000,0.00000000,0.00000000,0.00000000,0.00000000,0.00000000,0.00000000,0.00000000,0.00000000,"},
    };
    for (const Case& c : cases) {
        Rules rules;
        for (auto rule : allNine()) {
            if (c.dropped && rule.first == c.dropped) continue;
            if (c.replacedFormula && rule.first == "posx") rule.second = c.replacedFormula;
            rules.push_back(rule);
        }
        FixedDimensions dimensions({{"d", 4.0}});
        auto definition = connectorDefinition(rules);
        ForgeConnector connector(&dimensions, definition.get());
        EXPECT_FALSE(connector.evaluateParameters()) << c.message;
        EXPECT_EQ(definition->getMessage().rfind(c.message, 0), 0u) << definition->getMessage();
        EXPECT_EQ(connector.getRecord(), c.record) << c.message;
    }
}

TEST_F(ConnectorTest, WithoutDefinitionNothingEvaluates)
{
    ForgeConnector connector(nullptr, nullptr);
    EXPECT_FALSE(connector.evaluateParameters());
    EXPECT_EQ(connector.attachTo(cuboid()), nullptr);
}

TEST_F(ConnectorTest, AttachesOnceWithTheDefinitionsTypeAndIdentifier)
{
    const double position[3] = {1, 2, 3}, normal[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    ForgeConnector connector(4, 7, 9, position, normal, up);
    EXPECT_EQ(connector.getDefinition()->getConnectorSubType(), 9);
    EXPECT_EQ(connector.attachTo(nullptr), nullptr);
    BODY* body = cuboid();
    ATTRIB_CONNECT* attribute = connector.attachTo(body);
    ASSERT_NE(attribute, nullptr);
    EXPECT_EQ(attribute->owner(), body);
    int type = 0, id = 0;
    attribute->getTypeAndId(type, id);
    EXPECT_EQ(type, 4);
    EXPECT_EQ(id, 7);
    EXPECT_FALSE(attribute->isConnected());
    EXPECT_EQ(attribute->getPosition().y(), 2.0);
    EXPECT_EQ(attribute->getDirection().y(), 1.0);
    EXPECT_EQ(attribute->getUpDirection().z(), 1.0);
    // A second call, on this body or another, makes nothing new.
    EXPECT_EQ(connector.attachTo(body), attribute);
    EXPECT_EQ(connector.attachTo(cuboid()), attribute);
    EXPECT_EQ(connector.getRecord(), "CON,1.00000000,2.00000000,3.00000000,0.00000000,1.00000000,0.00000000,"
                                     "0.00000000,0.00000000,1.00000000,");
}

TEST_F(ConnectorTest, TransformedBodyHoldsTheConnectorInItsOwnFrame)
{
    BODY* body = cuboid();
    // The body stands 10 along x and turned a quarter about z.
    const SPAtransf placement = rotate_transf(1.5707963267948966, SPAvector(0, 0, 1)) *
                                translate_transf(SPAvector(10, 0, 0));
    ASSERT_TRUE(api_apply_transf(body, placement).ok());
    const double position[3] = {10, 1, 0}, normal[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    ForgeConnector connector(2, 0, 0, position, normal, up);
    ATTRIB_CONNECT* attribute = connector.attachTo(body);
    ASSERT_NE(attribute, nullptr);
    // In the body's frame: (1, 0, 0) pointing along +x.
    EXPECT_NEAR(attribute->getPosition().x(), 1.0, 1e-12);
    EXPECT_NEAR(attribute->getPosition().y(), 0.0, 1e-12);
    EXPECT_NEAR(attribute->getDirection().x(), 1.0, 1e-12);
    EXPECT_NEAR(attribute->getDirection().y(), 0.0, 1e-12);
    EXPECT_NEAR(attribute->getUpDirection().z(), 1.0, 1e-12);
    // Mapped back by the body's transform it is where it was given.
    const SPAposition world = attribute->getPosition() * body->transform()->transform();
    EXPECT_NEAR(world.x(), 10.0, 1e-12);
    EXPECT_NEAR(world.y(), 1.0, 1e-12);
}

TEST(ParamStoreTest, HoldsTheParamRulesOnlyAndEvaluatesThem)
{
    auto definition = std::make_unique<ForgePrimitiveDefinition>(PrimitiveParamStore);
    definition->addRule(std::make_unique<ForgeRule>("param,a", "d*3", true));
    definition->addRule(std::make_unique<ForgeRule>("d", "5", true));
    FixedDimensions dimensions({{"d", 2.0}});
    ForgeParamStore store(&dimensions, definition.get());
    EXPECT_EQ(store.getParameterValues(), (std::map<std::string, double>{{"param,a", 0.0}}));
    ASSERT_TRUE(store.evaluateParameters());
    EXPECT_EQ(store.getParameterValues(), (std::map<std::string, double>{{"param,a", 6.0}}));
    EXPECT_EQ(store.makeBody(), nullptr);
    std::string text = "old";
    store.getParameterText(text, 0);
    EXPECT_EQ(text, "");
    int counter = 0;
    store.getMacroText(text, &counter);
    EXPECT_EQ(text, "");
    Vector centre(1, 1, 1);
    store.getCentre(centre);
    EXPECT_EQ(centre.x, 0.0);
}

TEST(ParamStoreTest, FailingParameterOrMissingDefinitionFails)
{
    auto definition = std::make_unique<ForgePrimitiveDefinition>(PrimitiveParamStore);
    definition->addRule(std::make_unique<ForgeRule>("param,b", "missing+1", true));
    FixedDimensions dimensions;
    ForgeParamStore store(&dimensions, definition.get());
    EXPECT_FALSE(store.evaluateParameters());
    EXPECT_EQ(definition->getMessage().rfind(", primitiveId (0) Rule 'param,b' ", 0), 0u) << definition->getMessage();
    ForgeParamStore empty(&dimensions, nullptr);
    EXPECT_FALSE(empty.evaluateParameters());
}

}  // namespace
