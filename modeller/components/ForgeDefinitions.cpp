#include "ForgeDefinitions.h"

#include "CatalogueSchema.h"
#include "CatalogueValue.h"
#include "ForgeSql.h"
#include "RuleEvaluator.h"

ForgeRule::ForgeRule(int ruleId, const QSqlDatabase& connection) : ruleId(ruleId)
{
    QSqlQuery query = makeQuery(catalogue_sql::rule, connection, {ruleId});
    if (!query.isActive()) {
        setError(forgeQueryErrorText(query));
        return;
    }
    if (!query.next())
        return;
    if (!query.value(0).isNull())
        name = queryValueText(query.value(0));
    if (!query.value(1).isNull())
        storedFormula = queryValueText(query.value(1));
    unpackFormula();
    if (!query.value(2).isNull())
        isPrimitiveRule = query.value(2).toInt() != 0;
    if (!query.value(3).isNull())
        ownerId = query.value(3).toInt();
}

ForgeRule::ForgeRule(const std::string& name, const std::string& formula, bool isPrimitiveRule)
    : name(name), storedFormula(formula), formula(formula), isPrimitiveRule(isPrimitiveRule)
{
}

void ForgeRule::unpackFormula()
{
    // The stored forms are those of dimension values; only the message differs.
    if (!decodeStoredValue(storedFormula, formula))
        setError("Failed to decrypt rule");
}

ForgeRuleOwner::~ForgeRuleOwner() = default;

bool ForgeRuleOwner::evaluateRule(DimensionInterface* component, const std::string& ruleName, double& value)
{
    value = 0.0;
    // Only the text changes: a definition is shared by every component of
    // its type, and one component's missing dimension does not spoil it.
    errorText.clear();
    const ForgeRule* rule = getRule(ruleName);
    if (rule == nullptr) {
        errorText = "Rule '" + ruleName + "' not found for this component!";
        return false;
    }
    if (ruleEvaluator.evaluate(rule->getFormula(), component, value) != RuleEvaluator::NoError) {
        errorText = "Rule '" + ruleName + "' " + ruleEvaluator.getErrorText();
        return false;
    }
    return true;
}

ForgeRule* ForgeRuleOwner::getRule(const std::string& ruleName) const
{
    const auto found = rules.find(ruleName);
    return found == rules.end() ? nullptr : found->second.get();
}

bool ForgeRuleOwner::getRules(std::vector<ForgeRule*>& list) const
{
    list.clear();
    for (const auto& [name, rule] : rules)
        list.push_back(rule.get());
    return !list.empty();
}

bool ForgeRuleOwner::addRule(std::unique_ptr<ForgeRule> rule)
{
    if (!rule || rules.count(rule->getName()) != 0)
        return false;
    rule->setOwner(this);
    const std::string name = rule->getName();
    rules.emplace(name, std::move(rule));
    return true;
}

void ForgeRuleOwner::loadRules(int ownerId, bool primitiveRules, const QSqlDatabase& connection)
{
    QSqlQuery query = makeQuery(catalogue_sql::ownerRules, connection, {ownerId, primitiveRules ? 1 : 0});
    if (!query.isActive()) {
        setError(forgeQueryErrorText(query));
        return;
    }
    while (query.next()) {
        if (query.value(0).isNull())
            continue;
        auto rule = std::make_unique<ForgeRule>(query.value(0).toInt(), connection);
        if (rule->hasError()) {
            setError(rule->getMessage());
            continue;
        }
        // The first rule of a name stays.
        addRule(std::move(rule));
    }
}

ForgeConnectorDefinition::ForgeConnectorDefinition(int connectorId, ForgeComponentType* componentType,
                                                   const QSqlDatabase& connection)
    : ForgeRuleOwner(componentType), connectorId(connectorId)
{
    QSqlQuery query = makeQuery(catalogue_sql::connectorDefinition, connection, {connectorId});
    if (!query.isActive()) {
        setError(forgeQueryErrorText(query));
    } else if (query.next()) {
        if (!query.value(0).isNull())
            connectorIdentifier = query.value(0).toInt();
        if (!query.value(1).isNull())
            connectorType = query.value(1).toInt();
        if (!query.value(2).isNull())
            connectorSubType = query.value(2).toInt();
    }
    loadRules(connectorId, false, connection);
}

ForgeConnectorDefinition::ForgeConnectorDefinition(int connectorType, int connectorIdentifier, int connectorSubType)
    : ForgeRuleOwner(nullptr),
      connectorType(connectorType),
      connectorSubType(connectorSubType),
      connectorIdentifier(connectorIdentifier)
{
}

std::string ForgeConnectorDefinition::getMessage() const
{
    return ", connector (" + std::to_string(static_cast<unsigned>(connectorId)) + ") " + errorText;
}

ForgePrimitiveDefinition::ForgePrimitiveDefinition(int primitiveId, ForgeComponentType* componentType,
                                                   const QSqlDatabase& connection)
    : ForgeRuleOwner(componentType), primitiveId(primitiveId)
{
    QSqlQuery query = makeQuery(catalogue_sql::primitiveDefinition, connection, {primitiveId});
    if (!query.isActive()) {
        setError(forgeQueryErrorText(query));
    } else if (query.next() && !query.value(0).isNull()) {
        primitiveType = query.value(0).toInt();
    }
    loadRules(primitiveId, true, connection);
}

ForgePrimitiveDefinition::ForgePrimitiveDefinition(int primitiveType)
    : ForgeRuleOwner(nullptr), primitiveType(primitiveType)
{
}

std::string ForgePrimitiveDefinition::getMessage() const
{
    return ", primitiveId (" + std::to_string(static_cast<unsigned>(primitiveId)) + ") " + errorText;
}
