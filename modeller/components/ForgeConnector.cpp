#include "ForgeConnector.h"
#include "ForgeDefinitions.h"
#include "ForgeParamStore.h"

#include "kernel/ApiBracket.h"
#include "kernel/SPAtransf.h"
#include "kernel/SPAvector.h"
#include "kernel/Topology.h"
#include "modeller/solids/ATTRIB_CONNECT.h"

const char* const ForgeConnector::ruleNames[9] = {"posx", "posy", "posz", "normx", "normy",
                                                  "normz", "orthx", "orthy", "orthz"};

ForgeConnector::ForgeConnector(DimensionInterface* component, ForgeConnectorDefinition* definition)
    : definition(definition), component(component)
{
}

ForgeConnector::ForgeConnector(int connectorType, int connectorIdentifier, int connectorSubType,
                               const double position[3], const double normal[3], const double orthogonal[3])
    : ownDefinition(std::make_unique<ForgeConnectorDefinition>(connectorType, connectorIdentifier, connectorSubType))
{
    definition = ownDefinition.get();
    for (int axis = 0; axis < 3; ++axis) {
        values[axis].setValue(position[axis]);
        values[3 + axis].setValue(normal[axis]);
        values[6 + axis].setValue(orthogonal[axis]);
    }
}

// The attribute belongs to the body it was put on.
ForgeConnector::~ForgeConnector() = default;

bool ForgeConnector::evaluateParameters()
{
    if (definition == nullptr)
        return false;
    for (int index = 0; index < 9; ++index) {
        double number = 0.0;
        if (!definition->evaluateRule(component, ruleNames[index], number))
            return false;
        values[index].setValue(number);
    }
    return true;
}

ATTRIB_CONNECT* ForgeConnector::attachTo(BODY* body)
{
    if (attribute != nullptr || body == nullptr || definition == nullptr)
        return attribute;
    SPAposition position(values[0].getValue(), values[1].getValue(), values[2].getValue());
    SPAvector normal(values[3].getValue(), values[4].getValue(), values[5].getValue());
    SPAvector orthogonal(values[6].getValue(), values[7].getValue(), values[8].getValue());
    // The attribute lives in the body's own frame, so that it moves with
    // the body when the body is moved later.
    if (body->transform() != nullptr) {
        const SPAtransf inverse = body->transform()->transform().inverse();
        position = position * inverse;
        normal = normal * inverse;
        orthogonal = orthogonal * inverse;
    }
    ATTRIB_CONNECT* made = nullptr;
    API_BEGIN
    made = ACIS_NEW ATTRIB_CONNECT(body, position, normal, orthogonal, definition->getConnectorType(),
                                   definition->getConnectorIdentifier());
    API_END
    if (result.ok())
        attribute = made;
    return attribute;
}

std::string ForgeConnector::getRecord() const
{
    std::string record = "CON,";
    for (const ForgeVariable& number : values)
        record += number.getText() + ",";
    return record;
}

// ---- parameter store ------------------------------------------------------

ForgeParamStore::ForgeParamStore(DimensionInterface* component, ForgePrimitiveDefinition* definition)
    : ForgePrimitive(component, definition)
{
    std::vector<ForgeRule*> rules;
    if (definition != nullptr && definition->getRules(rules))
        for (const ForgeRule* rule : rules)
            if (rule->getName().find("param,") != std::string::npos)
                namedVariables.emplace(rule->getName(), ForgeVariable());
}

bool ForgeParamStore::evaluateParameters()
{
    if (definition == nullptr)
        return false;
    for (auto& [name, variable] : namedVariables) {
        double number = 0.0;
        if (!definition->evaluateRule(component, name, number))
            return false;
        variable.setValue(number);
    }
    return true;
}
