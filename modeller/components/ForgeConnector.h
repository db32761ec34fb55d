#pragma once
// A connector of a catalogue component: where pipework attaches to it, with
// the direction pipework leaves it and an up direction, evaluated from the
// rules of its definition. The component's body carries one connection
// attribute per connector, through which the model's objects find and join
// their neighbours.

#include "ForgeError.h"
#include "ForgeRecords.h"

#include <memory>
#include <string>

class ATTRIB_CONNECT;
class BODY;
class DimensionInterface;
class ForgeConnectorDefinition;

class ForgeConnector : public ForgeError {
public:
    // The connector of a component for one of its type's definitions;
    // values 0 until evaluated.
    ForgeConnector(DimensionInterface* component, ForgeConnectorDefinition* definition);
    // A connector with fixed values, for bodies the engine builds itself: it
    // makes and owns a definition without rules and has no component.
    ForgeConnector(int connectorType, int connectorIdentifier, int connectorSubType, const double position[3],
                   const double normal[3], const double orthogonal[3]);
    ~ForgeConnector() override;
    ForgeConnector(const ForgeConnector&) = delete;
    ForgeConnector& operator=(const ForgeConnector&) = delete;

    // Evaluates "posx" .. "posz", "normx" .. "normz", "orthx" .. "orthz" in
    // this order; false at the first failure (the definition's message says
    // which) and without a definition.
    bool evaluateParameters();
    // Puts the connection attribute on the body, once in the connector's
    // life: the position, the normal as direction and the orthogonal as up
    // direction, taken into the body's own frame when it has a transform.
    // Answers the attribute made (the same one on later calls), or null.
    ATTRIB_CONNECT* attachTo(BODY* body);
    // "CON," and the nine values (8 decimals or "VAR"), each followed by ",".
    std::string getRecord() const;
    ForgeConnectorDefinition* getDefinition() const { return definition; }
    // 0..2 position, 3..5 normal, 6..8 orthogonal.
    const ForgeVariable& value(int index) const { return values[index]; }

    static const char* const ruleNames[9];

private:
    ForgeVariable values[9];
    ATTRIB_CONNECT* attribute = nullptr;
    ForgeConnectorDefinition* definition = nullptr;
    DimensionInterface* component = nullptr;
    std::unique_ptr<ForgeConnectorDefinition> ownDefinition;
};
