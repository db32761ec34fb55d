#include "ForgeComponent.h"

#include "CatalogueSchema.h"
#include "ForgeAutoPlant.h"
#include "ForgeCodeTexts.h"
#include "Forge.h"
#include "ForgeConnector.h"
#include "ForgeDatabase.h"
#include "ForgeDefinitions.h"
#include "ForgeParamStore.h"
#include "ForgePrimitiveFamily.h"
#include "ForgeSql.h"

#include "kernel/ApiBracket.h"
#include "kernel/Construction.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/SPAtransf.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"
#include "modeller/model/ModelRebuild.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/SectionProfiles.h"

#include <QSqlDatabase>

#include <cmath>
#include <cstdlib>

namespace {

constexpr const char* sourcePath = "src\\Forge\\forgeComponent";
constexpr int flangeTypeCode = 100;
constexpr int elbowTypeCode = 101;
constexpr int valveTypeCode = 102;
constexpr int reducerTypeCode = 103;
constexpr int teeTypeCode = 104;
constexpr int bendTypeCode = 111;
constexpr int firstSectionTypeCode = 200;

// Takes a name record from the engine's cache, or reads it and enters it.
// A record that fails to read passes its text to the component and is
// dropped.
template <class Record>
Record* cachedRecord(ForgeRecordCache<Record>& cache, ForgeDatabase& catalogue, int identifier,
                     ForgeError& component)
{
    if (Record* found = cache.find(catalogue.getId(), identifier))
        return found;
    auto loaded = std::make_unique<Record>(identifier, *catalogue.getDatabase());
    if (loaded->hasError()) {
        component.setError(loaded->getMessage());
        return nullptr;
    }
    return cache.store(catalogue.getId(), identifier, std::move(loaded));
}

}  // namespace

std::string escapeCharacters(const std::string& text, const std::string& set, char escape)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (set.find(c) != std::string::npos)
            escaped += escape;
        escaped += c;
    }
    return escaped;
}

std::string shortCellName(const std::string& name)
{
    return name.size() >= 7 ? name.substr(name.size() - 6) : name;
}

bool hasIndexSuffix(const std::string& key)
{
    const std::size_t mark = key.find('_');
    if (mark == std::string::npos || mark + 1 >= key.size())
        return false;
    for (std::size_t i = mark + 1; i < key.size(); ++i)
        if (key[i] < '0' || key[i] > '9')
            return false;
    return true;
}

void prefixKeys(const std::string& prefix, const std::vector<std::string>& keys, ForgeKeyMap& map)
{
    for (const std::string& key : keys) {
        const auto found = map.find(key);
        if (found == map.end())
            continue;
        std::string value = std::move(found->second);
        map.erase(found);
        map[prefix + key] = std::move(value);
    }
}

ForgeComponent::ForgeComponent(int componentId, ForgeDatabase* catalogue, ForgeComponentType* type, Forge* owner)
    : engine(owner ? owner : getForge()), componentId(componentId)
{
    QSqlDatabase* connection = catalogue ? catalogue->getDatabase() : nullptr;
    if (connection == nullptr)
        return;
    int cellLibraryId = 0, componentTypeId = 0, standardId = 0;
    const ForgeDatabase::StoredComponent* stored = nullptr;
    switch (catalogue->findComponentRow(componentId, stored)) {
    case ForgeDatabase::Lookup::NotFound: return;
    case ForgeDatabase::Lookup::Found:
        componentName = stored->name;
        rating = stored->rating;
        size = stored->size;
        cellLibraryId = stored->cellLibraryId;
        componentTypeId = stored->componentTypeId;
        standardId = stored->standardId;
        break;
    case ForgeDatabase::Lookup::Unavailable: {
        QSqlQuery query = makeQuery(catalogue_sql::component, *connection, {componentId});
        if (!query.isActive()) {
            setError(forgeQueryErrorText(query));
            return;
        }
        if (!query.next())
            return;
        if (!query.value(0).isNull())
            componentName = queryValueText(query.value(0));
        if (!query.value(1).isNull())
            cellLibraryId = static_cast<int>(query.value(1).toUInt());
        if (!query.value(2).isNull())
            rating = queryValueText(query.value(2));
        if (!query.value(3).isNull())
            size = queryValueText(query.value(3));
        if (!query.value(4).isNull())
            componentTypeId = static_cast<int>(query.value(4).toUInt());
        if (!query.value(5).isNull())
            standardId = static_cast<int>(query.value(5).toUInt());
        break;
    }
    }

    componentType = type;
    if (componentType == nullptr) {
        componentType = engine->componentTypeCache.find(catalogue->getId(), componentTypeId);
        if (componentType == nullptr) {
            auto loaded = std::make_unique<ForgeComponentType>(componentTypeId, catalogue, engine->disciplineCache);
            if (loaded->hasError())
                setError(loaded->getMessage());
            else
                componentType = engine->componentTypeCache.store(catalogue->getId(), componentTypeId, std::move(loaded));
        }
    }
    cellLibrary = cachedRecord(engine->cellLibraryCache, *catalogue, cellLibraryId, *this);
    standard = cachedRecord(engine->standardCache, *catalogue, standardId, *this);

    if (const auto* stored = catalogue->componentDimensions(componentId)) {
        for (const ForgeDatabase::StoredDimension& row : *stored) {
            auto dimension = std::make_unique<ForgeBasicDimension>(row.id, row.name, row.storedText);
            // A dimension that fails to read is kept and only reported.
            if (dimension->hasError())
                errorText = dimension->getMessage();
            const std::string name = dimension->getName();
            dimensions.emplace(name, std::move(dimension));
        }
        return;
    }
    QSqlQuery rows = makeQuery(catalogue_sql::componentDimensions, *connection, {componentId});
    if (!rows.isActive()) {
        setError(forgeQueryErrorText(rows));
        return;
    }
    std::vector<int> dimensionIds;
    while (rows.next())
        if (!rows.value(0).isNull())
            dimensionIds.push_back(static_cast<int>(rows.value(0).toUInt()));
    rows.finish();
    for (const int dimensionId : dimensionIds) {
        auto dimension = std::make_unique<ForgeBasicDimension>(dimensionId, *connection);
        // A dimension that fails to read is kept and only reported.
        if (dimension->hasError())
            errorText = dimension->getMessage();
        const std::string name = dimension->getName();
        dimensions.emplace(name, std::move(dimension));
    }
}

ForgeComponent::~ForgeComponent()
{
    clearParts();
}

void ForgeComponent::clearParts()
{
    connectors.clear();
    for (ForgePrimitive* primitive : primitives)
        delete primitive;
    primitives.clear();
}

int ForgeComponent::getDimensionValue(const std::string& name, double& value)
{
    value = 0.0;
    const auto found = dimensions.find(name);
    if (found == dimensions.end())
        return 1;
    if (found->second->isVariable()) {
        std::string text;
        if (!engine->getVariable(name, text))
            return 2;
        value = std::atof(text.c_str());
        return 0;
    }
    value = found->second->getValue();
    return 0;
}

void ForgeComponent::getAttributes(ForgeKeyMap& keys) const
{
    ForgeKeyMap own;
    if (!componentName.empty())
        own.emplace("cn", componentName);
    if (!size.empty())
        own.emplace("sz", size);
    if (!rating.empty())
        own.emplace("rt", rating);
    if (componentType)
        componentType->addAttributes(own);
    if (standard)
        standard->addToKeyMap(own);
    if (cellLibrary)
        cellLibrary->addToKeyMap(own);
    prefixKeys("m_", {"rt"}, own);
    keys.insert(own.begin(), own.end());
}

void ForgeComponent::getDimensionAttributes(ForgeKeyMap& keys) const
{
    ForgeKeyMap own;
    for (const auto& entry : dimensions)
        entry.second->addToKeyMap(own);
    if (componentType && (componentType->getTypeCode() == elbowTypeCode || componentType->getTypeCode() == bendTypeCode))
        prefixKeys("m_", {"an"}, own);
    keys.insert(own.begin(), own.end());
}

std::string ForgeComponent::getKeyString(bool& hasVariables) const
{
    ForgeKeyMap pairs;
    getAttributes(pairs);
    getDimensionAttributes(pairs);
    hasVariables = false;
    std::string text;
    for (const auto& [key, stored] : pairs) {
        if (hasIndexSuffix(key))
            continue;
        std::string value = stored;
        if (value == "VAR")
            hasVariables = true;
        if (engine->hasVariables()) {
            std::string variable;
            if (engine->getVariable(key, variable))
                value = variable;
        }
        text += key + "+" + escapeCharacters(value, "+-", '\\') + "-";
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

bool ForgeComponent::build(bool connectorsOnly)
{
    clearMessage();
    errorFlag = false;
    clearParts();
    if (componentType == nullptr) {
        setError("Component has no type!");
        return false;
    }
    std::vector<ForgeConnectorDefinition*> connectorDefinitions;
    componentType->getConnectorDefinitions(connectorDefinitions);
    for (ForgeConnectorDefinition* definition : connectorDefinitions) {
        auto connector = std::make_unique<ForgeConnector>(this, definition);
        if (!connector->evaluateParameters()) {
            setError(definition->getMessage());
            return false;
        }
        connectors.push_back(std::move(connector));
    }
    if (connectorsOnly)
        return true;
    return buildPrimitives();
}

bool ForgeComponent::buildPrimitives()
{
    for (ForgePrimitive* primitive : primitives)
        delete primitive;
    primitives.clear();
    primitiveBodiesTaken = false;
    KernelFileParts parts;
    if (componentType->getDiscipline())
        parts.discipline = componentType->getDiscipline()->getName();
    if (standard)
        parts.standard = standard->getName();
    if (cellLibrary)
        parts.cellLibrary = cellLibrary->getName();
    parts.componentName = componentName;

    std::vector<ForgePrimitiveDefinition*> primitiveDefinitions;
    componentType->getPrimitiveDefinitions(primitiveDefinitions);
    for (ForgePrimitiveDefinition* definition : primitiveDefinitions) {
        std::unique_ptr<ForgePrimitive> primitive;
        switch (definition->getPrimitiveType()) {
        case PrimitiveCylinder: primitive = std::make_unique<ForgeCylinder>(this, definition); break;
        case PrimitiveCone: primitive = std::make_unique<ForgeCone>(this, definition); break;
        case PrimitiveSphere: {
            auto sphere = std::make_unique<ForgeSphere>(this, definition);
            sphere->setComponentPrimitives(&primitives);
            primitive = std::move(sphere);
            break;
        }
        case PrimitiveTorus: primitive = std::make_unique<ForgeTorus>(this, definition); break;
        case PrimitiveSatFile: primitive = std::make_unique<ForgeSatFile>(this, definition, &parts); break;
        case PrimitiveBox: primitive = std::make_unique<ForgeBox>(this, definition); break;
        case PrimitiveProfile:
            primitive = std::make_unique<ForgeProfile>(this, definition, componentType->getTypeCode());
            break;
        case PrimitiveParamStore: primitive = std::make_unique<ForgeParamStore>(this, definition); break;
        default: continue;  // not a primitive this program builds
        }
        const bool placed =
            definition->getPrimitiveType() == PrimitiveParamStore || primitive->ForgePrimitive::evaluateParameters();
        if (!placed || !primitive->evaluateParameters()) {
            setError(definition->getMessage());
            return false;
        }
        primitives.push_back(primitive.release());
    }
    return true;
}

BODY* ForgeComponent::makeBody()
{
    if (componentType && componentType->getTypeCode() >= firstSectionTypeCode)
        return madeBody;
    // The primitives' bodies of the last body went into it and belong to
    // its taker now; the primitives are made afresh rather than hand them
    // out again.
    if (primitiveBodiesTaken && !buildPrimitives())
        return nullptr;
    ENTITY_LIST made;
    for (ForgePrimitive* primitive : primitives) {
        BODY* part = primitive->makeBody();
        if (part == nullptr)
            continue;
        Vector o, p;
        primitive->getOrientation(o);
        primitive->getPosition(p);
        const double angle = std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z);
        if (angle > 0.0) {
            const outcome turned = api_apply_transf(part, rotate_transf(angle, SPAvector(o.x, o.y, o.z)));
            if (!turned.ok())
                reportKernelFailure(turned.error_number(), sourcePath, __LINE__);
        }
        const outcome moved = api_apply_transf(part, translate_transf(SPAvector(p.x, p.y, p.z)));
        if (!moved.ok())
            reportKernelFailure(moved.error_number(), sourcePath, __LINE__);
        made.add(part);
        primitiveBodiesTaken = true;
    }
    BODY* result = combineBodies(made);
    if (result != nullptr) {
        const outcome baked = api_change_body_trans(result, nullptr);
        if (!baked.ok())
            reportKernelFailure(baked.error_number(), sourcePath, __LINE__);
        const outcome removed = api_remove_transf(result);
        if (!removed.ok())
            reportKernelFailure(removed.error_number(), sourcePath, __LINE__);
    }
    if (result == nullptr && !connectors.empty()) {
        const outcome empty = api_make_empty_body(result);
        if (!empty.ok()) {
            reportKernelFailure(empty.error_number(), sourcePath, __LINE__);
            result = nullptr;
        }
    }
    if (result != nullptr) {
        for (const auto& connector : connectors)
            connector->attachTo(result);
        bool hasVariables = false;
        const std::string key = getKeyString(hasVariables);
        if (key.size() <= static_cast<std::size_t>(ATTRIB_KEY_STRING::maxText)) {
            replaceKeyString(result, key.c_str());
        } else {
            // A body whose key string would be cut could not be told from
            // another component's: none is made.
            setError("Key string of component '" + componentName + "' is longer than " +
                     std::to_string(ATTRIB_KEY_STRING::maxText) + " characters!");
            const outcome deleted = api_del_entity(result);
            if (!deleted.ok())
                reportKernelFailure(deleted.error_number(), sourcePath, __LINE__);
            result = nullptr;
        }
    }
    madeBody = result;
    return madeBody;
}

void ForgeComponent::getMacroText(std::string& text, int* counter, const double* transform) const
{
    text.clear();
    for (const ForgePrimitive* primitive : primitives) {
        std::string block;
        primitive->getMacroText(block, counter, transform);
        text += block;
        if (counter)
            ++*counter;
    }
}

void ForgeComponent::getPrimRecord(std::string& text, const double* matrix) const
{
    text.clear();
    if ((componentType && componentType->getTypeCode() == bendTypeCode) || primitives.empty())
        return;
    std::string records;
    for (const ForgePrimitive* primitive : primitives) {
        std::string record;
        primitive->getPrimRecord(record, matrix);
        records += record;
    }
    if (!records.empty())
        text = "CELL_NAME '" + shortCellName(componentName) + " '" + componentName + "'\n" + records + "END_CELL\n";
}

void ForgeComponent::getCodeText(std::string& text, int*) const
{
    text.clear();
    autoPlantCurrentSize() = size;
    if (componentType == nullptr)
        return;
    switch (componentType->getTypeCode()) {
    case flangeTypeCode: text = getFlangeCodeText(this); return;
    case valveTypeCode: text = getValveCodeText(this); return;
    case reducerTypeCode: text = getReducerCodeText(this); return;
    case teeTypeCode: text = getTeeCodeText(this); return;
    default: break;
    }
    // The primitives number their blocks from the component's first; the
    // caller's counter is left alone.
    int counter = 0;
    for (const ForgePrimitive* primitive : primitives) {
        std::string lines;
        primitive->getCodeText(lines, &counter);
        text += lines;
    }
}

void ForgeComponent::getParameterText(std::string& text, int mode) const
{
    text.clear();
    if (componentType == nullptr || standard == nullptr)
        return;
    text = componentName + "," + componentType->getDescription() + ",";
    if (mode != 1)
        text += std::to_string(componentType->getTypeCode()) + ",";
    text += standard->getName() + "," + size + "," + rating;
    if (mode == 1) {
        for (const auto& [name, dimension] : dimensions) {
            text += ',';
            text += name;
            text += ',';
            text += dimension->getText();
        }
        return;
    }
    for (const auto& connector : connectors) {
        text += ',';
        text += connector->getRecord();
    }
    for (const ForgePrimitive* primitive : primitives) {
        std::string part;
        primitive->getParameterText(part, mode);
        text += ',';
        text += part;
    }
}

void ForgeComponent::getCentre(Vector& centre) const
{
    Vector sum(0.0, 0.0, 0.0);
    int counted = 0;
    for (const ForgePrimitive* primitive : primitives) {
        if (!primitive->countsTowardCentre())
            continue;
        Vector c;
        primitive->getCentre(c);
        sum = Vector(sum.x + c.x, sum.y + c.y, sum.z + c.z);
        ++counted;
    }
    centre = counted ? Vector(sum.x / counted, sum.y / counted, sum.z / counted) : Vector(0.0, 0.0, 0.0);
}

void ForgeComponent::getVariableNames(std::vector<std::string>& names) const
{
    names.clear();
    for (const auto& [name, dimension] : dimensions)
        if (dimension->isVariable())
            names.push_back(name);
}

bool ForgeComponent::getPlacement(Vector& position, Vector& orientation) const
{
    if (primitives.empty())
        return false;
    primitives.front()->getPosition(position);
    primitives.front()->getOrientation(orientation);
    return true;
}

int ForgeComponent::getParameterValues(std::map<std::string, double>& values) const
{
    for (const ForgePrimitive* primitive : primitives)
        if (primitive->getDefinition() && primitive->getDefinition()->getPrimitiveType() == PrimitiveParamStore)
            values = primitive->getParameterValues();
    return static_cast<int>(values.size());
}
