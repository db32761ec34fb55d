#pragma once
// The definitions a component type is made of: one per connector and one
// per solid primitive, each with its rules (named formulas in the
// component's dimensions). Definitions are read once per catalogue and
// shared by every component of their type; evaluating a rule changes only
// the definition's error text.

#include "ForgeError.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class DimensionInterface;
class ForgeComponentType;
class ForgeRuleOwner;
class QSqlDatabase;

class ForgeRule : public ForgeError {
public:
    // The catalogue rule with that identifier; its stored formula unpacked.
    ForgeRule(int ruleId, const QSqlDatabase& connection);
    // A rule made in memory: identifier and owner id 0, no owner.
    ForgeRule(const std::string& name, const std::string& formula, bool isPrimitiveRule);

    int getId() const { return ruleId; }
    const std::string& getName() const { return name; }
    // The formula to evaluate (deciphered or taken from its field).
    const std::string& getFormula() const { return formula; }
    const std::string& getStoredFormula() const { return storedFormula; }
    bool isPrimitive() const { return isPrimitiveRule; }
    int getOwnerId() const { return ownerId; }
    ForgeRuleOwner* getOwner() const { return owner; }
    void setOwner(ForgeRuleOwner* definition) { owner = definition; }

private:
    // The formula of the stored text: the text itself without a comma, the
    // deciphered second field after "Encrypted", else the second field.
    void unpackFormula();

    int ruleId = 0;
    std::string name;
    std::string storedFormula;
    std::string formula;
    bool isPrimitiveRule = false;
    int ownerId = 0;
    ForgeRuleOwner* owner = nullptr;
};

class ForgeRuleOwner : public ForgeError {
public:
    ~ForgeRuleOwner() override;
    ForgeRuleOwner(const ForgeRuleOwner&) = delete;
    ForgeRuleOwner& operator=(const ForgeRuleOwner&) = delete;

    // Evaluates the named rule for the component into value (0 on failure).
    // False with the error text "Rule '<name>' not found for this
    // component!" or "Rule '<name>' " and the evaluator's text.
    bool evaluateRule(DimensionInterface* component, const std::string& ruleName, double& value);
    ForgeRule* getRule(const std::string& ruleName) const;
    // Every rule in name order; true when there is at least one.
    bool getRules(std::vector<ForgeRule*>& list) const;
    ForgeComponentType* getComponentType() const { return componentType; }
    // Adds a rule made in memory unless one of that name is present;
    // answers whether it was added.
    bool addRule(std::unique_ptr<ForgeRule> rule);

protected:
    explicit ForgeRuleOwner(ForgeComponentType* componentType) : componentType(componentType) {}
    // Reads the rules of this owner (ownerId, and 0 for a connector or 1
    // for a primitive). A rule that fails gives its text to the owner.
    void loadRules(int ownerId, bool primitiveRules, const QSqlDatabase& connection);

    std::map<std::string, std::unique_ptr<ForgeRule>> rules;
    ForgeComponentType* componentType;
};

class ForgeConnectorDefinition : public ForgeRuleOwner {
public:
    ForgeConnectorDefinition(int connectorId, ForgeComponentType* componentType, const QSqlDatabase& connection);
    // A definition from values: no identifier, rules or type.
    ForgeConnectorDefinition(int connectorType, int connectorIdentifier, int connectorSubType);

    // ", connector (<id>) " and the error text.
    std::string getMessage() const override;
    int getConnectorId() const { return connectorId; }
    int getConnectorType() const { return connectorType; }
    int getConnectorIdentifier() const { return connectorIdentifier; }
    int getConnectorSubType() const { return connectorSubType; }

private:
    int connectorId = 0;
    int connectorType = 0;
    int connectorSubType = 0;
    int connectorIdentifier = 0;
};

// The primitive codes of the catalogue.
enum ForgePrimitiveType {
    PrimitiveCylinder = 0,
    PrimitiveCone = 1,
    PrimitiveSphere = 2,
    PrimitiveTorus = 3,
    PrimitiveSatFile = 4,
    PrimitiveBox = 5,
    PrimitiveProfile = 7,
    PrimitiveParamStore = 8,
};

class ForgePrimitiveDefinition : public ForgeRuleOwner {
public:
    ForgePrimitiveDefinition(int primitiveId, ForgeComponentType* componentType, const QSqlDatabase& connection);
    // A definition of that type without identifier, rules or type.
    explicit ForgePrimitiveDefinition(int primitiveType);

    // ", primitiveId (<id>) " and the error text.
    std::string getMessage() const override;
    int getPrimitiveId() const { return primitiveId; }
    int getPrimitiveType() const { return primitiveType; }

private:
    int primitiveId = 0;
    int primitiveType = 0;
};
