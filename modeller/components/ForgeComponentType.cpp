#include "ForgeComponentType.h"

#include "CatalogueSchema.h"
#include "ForgeDatabase.h"
#include "ForgeSql.h"

#include <QSqlDatabase>

ForgeComponentType::ForgeComponentType(int componentTypeId, ForgeDatabase* catalogue,
                                       ForgeRecordCache<ForgeDiscipline>& disciplines)
    : componentTypeId(componentTypeId)
{
    QSqlDatabase* connection = catalogue ? catalogue->getDatabase() : nullptr;
    if (connection == nullptr)
        return;
    QSqlQuery query = makeQuery(catalogue_sql::componentType, *connection, {componentTypeId});
    if (!query.isActive()) {
        setError(forgeQueryErrorText(query));
        return;
    }
    if (!query.next())
        return;
    rowFound = true;
    int disciplineId = 0;
    if (!query.value(0).isNull())
        description = queryValueText(query.value(0));
    if (!query.value(1).isNull())
        disciplineId = query.value(1).toInt();
    if (!query.value(2).isNull())
        typeCode = query.value(2).toInt();
    if (!query.value(3).isNull())
        sizes = queryValueText(query.value(3));
    if (!query.value(4).isNull())
        ratings = queryValueText(query.value(4));

    discipline = disciplines.find(catalogue->getId(), disciplineId);
    if (discipline == nullptr) {
        auto loaded = std::make_unique<ForgeDiscipline>(disciplineId, *connection);
        if (loaded->hasError())
            setError(loaded->getMessage());
        else
            discipline = disciplines.store(catalogue->getId(), disciplineId, std::move(loaded));
    }

    // Each failed definition replaces the text; the sound ones stay.
    QSqlQuery connectors = makeQuery(catalogue_sql::typeConnectors, *connection, {componentTypeId});
    if (!connectors.isActive())
        setError(forgeQueryErrorText(connectors));
    while (connectors.isActive() && connectors.next()) {
        if (connectors.value(0).isNull())
            continue;
        auto definition = std::make_unique<ForgeConnectorDefinition>(connectors.value(0).toInt(), this, *connection);
        if (definition->hasError())
            setError(definition->getMessage());
        else
            connectorDefinitions.push_back(std::move(definition));
    }
    QSqlQuery primitives = makeQuery(catalogue_sql::typePrimitives, *connection, {componentTypeId});
    if (!primitives.isActive())
        setError(forgeQueryErrorText(primitives));
    while (primitives.isActive() && primitives.next()) {
        if (primitives.value(0).isNull())
            continue;
        auto definition = std::make_unique<ForgePrimitiveDefinition>(primitives.value(0).toInt(), this, *connection);
        if (definition->hasError())
            setError(definition->getMessage());
        else
            primitiveDefinitions.push_back(std::move(definition));
    }
}

ForgeComponentType::~ForgeComponentType() = default;

int ForgeComponentType::getConnectorDefinitions(std::vector<ForgeConnectorDefinition*>& list) const
{
    list.clear();
    for (const auto& definition : connectorDefinitions)
        list.push_back(definition.get());
    return static_cast<int>(list.size());
}

int ForgeComponentType::getPrimitiveDefinitions(std::vector<ForgePrimitiveDefinition*>& list) const
{
    list.clear();
    for (const auto& definition : primitiveDefinitions)
        list.push_back(definition.get());
    return static_cast<int>(list.size());
}

void ForgeComponentType::addAttributes(ForgeKeyMap& keys) const
{
    keys.emplace("oc", std::to_string(typeCode));
    keys.emplace("ds", description);
    if (discipline)
        discipline->addToKeyMap(keys);
    std::string triples;
    for (const auto& definition : connectorDefinitions) {
        if (!triples.empty())
            triples += ',';
        triples += std::to_string(definition->getConnectorType()) + ',' +
                   std::to_string(definition->getConnectorIdentifier()) + ',' +
                   std::to_string(definition->getConnectorSubType());
    }
    if (!triples.empty())
        keys.emplace("ct", triples);
}

bool ForgeComponentType::findCadEquivalent(ForgeDatabase* catalogue, const std::string& cadPackageName,
                                           std::string& name)
{
    name.clear();
    QSqlDatabase* connection = catalogue ? catalogue->getDatabase() : nullptr;
    if (connection == nullptr)
        return false;
    QSqlQuery query = makeQuery(catalogue_sql::cadEquivalent, *connection,
                                {componentTypeId, QString::fromLatin1(cadPackageName.c_str())});
    if (!query.isActive()) {
        setError(forgeQueryErrorText(query));
        return false;
    }
    if (!query.next() || query.value(0).isNull())
        return false;
    name = queryValueText(query.value(0));
    return true;
}
