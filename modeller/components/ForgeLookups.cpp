// The catalogue questions the other modules ask the engine: components by
// name and standard, their key strings, macro texts and parameter lines,
// and the sizes, ratings, standards and dimension values of the catalogues.
// Every walk over the catalogues keeps its own position, so a lookup made
// while another is walking (a key string asked for inside a table scan)
// leaves the outer walk where it was.

#include "Forge.h"

#include "CatalogueSchema.h"
#include "CatalogueValue.h"
#include "ForgeComponent.h"
#include "ForgeSql.h"

#include "core/KeyValueText.h"
#include "core/Vector.h"
#include "modeller/database/SqlErrorClass.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/components/standards/StandardsTableIndex.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// The list with "Unspecified" appended and adjacent repeats dropped.
std::vector<std::string> finishedList(std::vector<std::string> list)
{
    list.push_back("Unspecified");
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

// Classifies a failed list query and shows its message as an error box.
void reportListFailure(const QSqlQuery& query, const char* message)
{
    SqlErrorClass(query);
    showMessage(message, 0);
}

std::string fixedText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.8f", value);
    return text;
}

}  // namespace

bool Forge::componentExists(const std::string& name, const std::string& standard)
{
    if (!manager)
        return false;
    ForgeConnectionManager::Walk walk;
    for (ForgeDatabase* catalogue = manager->firstDatabase(walk); catalogue; catalogue = manager->nextDatabase(walk)) {
        QSqlDatabase* connection = catalogue->getDatabase();
        if (connection == nullptr)
            continue;
        QSqlQuery query = makeQuery(catalogue_sql::componentExists, *connection, {qs(name), qs(standard)});
        if (query.isActive() && query.next())
            return true;
    }
    return false;
}

bool resolveComponentName(const std::string& name, const std::string& standard, std::string& resolved)
{
    return resolveComponentName(getForge(), name, standard, resolved);
}

bool resolveComponentName(Forge* engine, const std::string& name, const std::string& standard, std::string& resolved)
{
    if (engine == nullptr)
        return false;
    std::string current = name;
    bool found = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (engine->componentExists(current, standard)) {
            found = true;
            break;
        }
        const std::size_t cut = current.rfind('/');
        if (cut == std::string::npos)
            break;
        current.erase(cut);
    }
    resolved = current;
    return found;
}

bool Forge::getComponentKeyString(const std::string& name, const std::string& standard, std::string& text)
{
    text.clear();
    clearMessage();
    const std::string key = name + "_" + standard;
    if (const auto cached = componentKeyStrings.find(key); cached != componentKeyStrings.end()) {
        text = cached->second;
        return true;
    }
    ForgeComponent* component = nullptr;
    if (!getComponent(name, standard, component)) {
        setError("not found in database!");
        return false;
    }
    bool hasVariables = false;
    std::string keyString = component->getKeyString(hasVariables);
    // A body carries at most this much; a longer text would be cut and
    // match another component's.
    if (keyString.size() > static_cast<std::size_t>(ATTRIB_KEY_STRING::maxText)) {
        setError("Key string of component '" + name + "' is longer than " +
                 std::to_string(ATTRIB_KEY_STRING::maxText) + " characters!");
        return false;
    }
    text = std::move(keyString);
    if (!hasVariables)
        componentKeyStrings[key] = text;
    return true;
}

bool resolveVariableKeyString(std::string& keyString)
{
    return resolveVariableKeyString(getForge(), keyString);
}

bool resolveVariableKeyString(Forge* engine, std::string& keyString)
{
    std::map<std::string, std::string> pairs;
    splitKeyValuePairs(keyString, pairs);
    if (engine == nullptr)
        return true;
    engine->clearVariables();
    for (const auto& [key, value] : pairs)
        if (value == "VAR")
            engine->setVariable(key, "VAR");
    if (!engine->hasVariables())
        return true;
    if (!engine->promptVariables())
        return false;
    std::string resolved;
    engine->getComponentKeyString(pairs["cn"], pairs["st"], resolved);
    keyString = resolved;
    engine->clearVariables();
    return true;
}

bool Forge::getComponentMacroText(const std::string& name, const std::string& standard, std::string& text,
                                  int& blockCount, const double* transform)
{
    blockCount = 0;
    text.clear();
    clearMessage();
    ForgeComponent* component = nullptr;
    if (!getComponent(name, standard, component)) {
        setError(name + " not found in database!");
        return false;
    }
    if (!component->build(false)) {
        setError("Could not create component " + name + ", " + component->getMessage());
        return false;
    }
    component->getMacroText(text, &blockCount, transform);
    return true;
}

bool Forge::getComponentPlacement(const std::string& name, const std::string& standard, Vector& position,
                                  Vector& orientation)
{
    ForgeComponent* component = nullptr;
    if (!getComponent(name, standard, component)) {
        setError(name + " not found in database!");
        return false;
    }
    if (!component->build(false)) {
        setError(component->getMessage());
        return false;
    }
    return component->getPlacement(position, orientation);
}

std::vector<std::string> Forge::getVariableNames(const std::string& name, const std::string& standard)
{
    std::vector<std::string> names;
    ForgeComponent* component = nullptr;
    if (getComponent(name, standard, component))
        component->getVariableNames(names);
    return names;
}

int Forge::setVariablesFromEntity(const std::string& name, const std::string& standard, Global3DEntity* object)
{
    clearVariables();
    const std::vector<std::string> names = getVariableNames(name, standard);
    for (const std::string& variable : names) {
        // Angles are stored under "m_an" in the catalogue, "an" on objects.
        std::string key = variable;
        if (const std::size_t at = key.find("m_an"); at != std::string::npos)
            key.replace(at, 4, "an");
        std::string value = "0";
        if (object) {
            bool prefixed = false;
            if (!object->getKeyString(key, value, prefixed))
                return 0;
        }
        setVariable(variable, value);
    }
    return static_cast<int>(names.size());
}

int Forge::getParameterLines(const std::string& name, const std::string& standard, std::vector<std::string>& lines)
{
    ForgeComponent* component = nullptr;
    if (!getComponent(name, standard, component)) {
        setError(name + " not found in database!");
        return 0;
    }
    if (!component->build(false)) {
        setError(component->getMessage());
        return 0;
    }
    std::map<std::string, double> parameters;
    if (component->getParameterValues(parameters) == 0)
        return 0;
    static const std::string marker = "param,ATTRIB_";
    std::map<std::string, double> values;
    std::map<std::string, int> counts;
    for (const auto& [parameter, value] : parameters) {
        const std::size_t at = parameter.find(marker);
        if (at == std::string::npos)
            continue;
        const std::string rest = parameter.substr(at + marker.size());
        values[rest] = value * 1000.0;
        const std::size_t first = rest.find('_');
        const std::string base = rest.substr(0, first);
        if (first != std::string::npos) {
            const int index = std::atoi(rest.c_str() + rest.rfind('_') + 1);
            // A first numbered parameter other than _1 still counts up to
            // its index, so its value has a place in the line.
            const auto [entry, added] = counts.emplace(base, std::max(1, index));
            if (!added)
                entry->second = std::max(entry->second, index);
        } else {
            counts.emplace(base, 0);
        }
    }
    std::cout << "Parameter Name Map:\n";
    for (const auto& [base, count] : counts)
        std::cout << base << " " << count << "\n";
    std::vector<std::string> made;
    for (const auto& [base, count] : counts) {
        std::string line = base + " ";
        if (count > 0) {
            for (int i = 1; i <= count; ++i) {
                const auto found = values.find(base + "_" + std::to_string(i));
                line += (found != values.end() ? fixedText(found->second) : std::string("0")) + " ";
            }
        } else if (const auto found = values.find(base); found != values.end()) {
            line += fixedText(found->second);
        }
        made.push_back(line);
    }
    std::cout << "Finished Parameter lines\n";
    for (const std::string& line : made)
        std::cout << line << "\n";
    std::cout.flush();
    lines.insert(lines.end(), made.begin(), made.end());
    return 0;
}

std::vector<std::string> Forge::getSizes(const std::string& standard, int category)
{
    std::vector<std::string> sizes;
    if (manager) {
        ForgeConnectionManager::Walk walk;
        for (ForgeDatabase* catalogue = manager->firstDatabase(walk); catalogue;
             catalogue = manager->nextDatabase(walk)) {
            QSqlDatabase* connection = catalogue->getDatabase();
            if (connection == nullptr)
                continue;
            QSqlQuery query = makeQuery(catalogue_sql::standardSizes, *connection, {category, qs(standard)});
            if (!query.isActive()) {
                reportListFailure(query, "Failure to read Standard Objects Table (cannot find pipe sizes)");
                return {};
            }
            while (query.next())
                sizes.push_back(queryValueText(query.value(0)));
        }
    }
    return finishedList(std::move(sizes));
}

std::vector<std::string> Forge::getPipeRatings(const std::string& standard)
{
    std::vector<std::string> ratings;
    if (manager) {
        int disciplineId = 0;
        int standardId = 0;
        ForgeConnectionManager::Walk walk;
        for (ForgeDatabase* catalogue = manager->firstDatabase(walk); catalogue;
             catalogue = manager->nextDatabase(walk)) {
            QSqlDatabase* connection = catalogue->getDatabase();
            if (connection == nullptr)
                continue;
            QSqlQuery discipline = makeQuery(catalogue_sql::disciplineByName, *connection, {QString("Piping")});
            if (!discipline.isActive()) {
                reportListFailure(discipline, "Failure to read Standard Objects Table (cannot find discipline)");
                return {};
            }
            if (discipline.next())
                disciplineId = discipline.value(0).toInt();
            QSqlQuery standardRow = makeQuery(catalogue_sql::standardByName, *connection, {qs(standard)});
            if (!standardRow.isActive()) {
                reportListFailure(standardRow, "Failure to read Standard Objects Table (cannot find standard)");
                return {};
            }
            if (standardRow.next())
                standardId = standardRow.value(0).toInt();
            QSqlQuery rating = makeQuery(catalogue_sql::standardRatings, *connection, {disciplineId, standardId});
            if (!rating.isActive()) {
                reportListFailure(rating, "Failure to read Standard Objects Table (cannot find pipe ratings)");
                return {};
            }
            while (rating.next())
                ratings.push_back(queryValueText(rating.value(0)));
        }
    }
    return finishedList(std::move(ratings));
}

bool Forge::buildStandardsByCategory()
{
    if (!standardsByCategory.empty())
        return true;
    if (!manager)
        return true;
    // Categories by this engine's own catalogues, whatever the program's engine is.
    StandardsTableIndex categories(this);
    ForgeConnectionManager::Walk walk;
    for (ForgeDatabase* catalogue = manager->firstDatabase(walk); catalogue; catalogue = manager->nextDatabase(walk)) {
        QSqlDatabase* connection = catalogue->getDatabase();
        if (connection == nullptr)
            continue;
        QSqlQuery standards = makeQuery(catalogue_sql::allStandards, *connection);
        if (!standards.isActive()) {
            SqlErrorClass(standards);
            return false;
        }
        while (standards.next()) {
            const std::string standardName = queryValueText(standards.value(0));
            QSqlQuery types = makeQuery(catalogue_sql::standardTypes, *connection, {standards.value(1)});
            if (!types.isActive()) {
                SqlErrorClass(types);
                return false;
            }
            while (types.next()) {
                const int category = categories.componentCategory(queryValueText(types.value(0)),
                                                                  CatalogueTypeRef{catalogue->getId(), types.value(1).toInt()});
                standardsByCategory[category].insert(standardName);
            }
        }
    }
    return true;
}

int Forge::getStandardNames(int category, std::vector<std::string>& names) const
{
    if (const auto found = standardsByCategory.find(category); found != standardsByCategory.end())
        names.insert(names.end(), found->second.begin(), found->second.end());
    return static_cast<int>(names.size());
}

int forgeStandardNames(int category, std::vector<std::string>& names)
{
    Forge* engine = getForge();
    return engine ? engine->getStandardNames(category, names) : 0;
}

bool Forge::collectDimensionValues(const char* sql, const QVariantList& bound, std::set<std::string>& values)
{
    if (!manager)
        return true;
    ForgeConnectionManager::Walk walk;
    for (ForgeDatabase* catalogue = manager->firstDatabase(walk); catalogue; catalogue = manager->nextDatabase(walk)) {
        QSqlDatabase* connection = catalogue->getDatabase();
        if (connection == nullptr)
            continue;
        QSqlQuery query = makeQuery(sql, *connection, bound);
        if (!query.isActive()) {
            SqlErrorClass(query);
            return false;
        }
        while (query.next()) {
            std::string value;
            if (!decodeStoredValue(queryValueText(query.value(0)), value)) {
                setError("Failed to decrypt dimension");
                value.clear();
            }
            values.insert(value);
        }
    }
    return true;
}

std::set<std::string> Forge::getDistinctDimensionValues(const std::string& standard, int category,
                                                        const std::string& dimension, const std::string& sizeFilter)
{
    const char* sql =
        sizeFilter.empty() ? catalogue_sql::distinctDimensionValues : catalogue_sql::distinctDimensionValuesOfSize;
    QVariantList bound{qs(dimension), category, qs(standard)};
    if (!sizeFilter.empty())
        bound.push_back(qs(sizeFilter));
    std::cout << sql << "\n";
    std::cout.flush();
    std::set<std::string> values;
    if (!collectDimensionValues(sql, bound, values))
        return values;
    // Angles and some other dimensions are stored under "m_" names.
    if (values.empty() && dimension.find("m_") == std::string::npos)
        return getDistinctDimensionValues(standard, category, "m_" + dimension, sizeFilter);
    return values;
}

std::set<std::string> Forge::getDimensionValues(int category, const std::string& dimension,
                                                const std::string& standard)
{
    std::set<std::string> values;
    collectDimensionValues(catalogue_sql::dimensionValues, {qs(dimension), category, qs(standard)}, values);
    return values;
}

bool Forge::getMaxHeightWidth(double& height, double& width, const std::string& standard, int category)
{
    if (!manager)
        return false;
    if (!maxSizeCached || standard != maxSizeStandard || category != maxSizeCategory) {
        double largestHeight = 0.0;
        double largestWidth = 0.0;
        ForgeConnectionManager::Walk walk;
        for (ForgeDatabase* catalogue = manager->firstDatabase(walk); catalogue;
             catalogue = manager->nextDatabase(walk)) {
            QSqlDatabase* connection = catalogue->getDatabase();
            if (connection == nullptr)
                continue;
            QSqlQuery query = makeQuery(catalogue_sql::standardDimensions, *connection, {category, qs(standard)});
            if (!query.isActive()) {
                SqlErrorClass(query);
                return false;
            }
            while (query.next()) {
                const std::string dimension = queryValueText(query.value(0));
                if (dimension != "w" && dimension != "h")
                    continue;
                const std::string stored = queryValueText(query.value(1));
                std::string value = stored;
                if (storedValueForm(stored) == StoredValueForm::Enciphered && !decodeStoredValue(stored, value)) {
                    // An undecipherable value counts for nothing.
                    setError("Failed to decrypt dimension");
                    continue;
                }
                const double number = value == "VAR" ? 1.0 : catalogueNumber(value);
                double& largest = dimension == "w" ? largestWidth : largestHeight;
                largest = std::max(largest, number);
            }
        }
        maxSizeStandard = standard;
        maxSizeCategory = category;
        maxSizeCached = true;
        maxHeight = largestHeight;
        maxWidth = largestWidth;
    }
    height = std::max(height, maxHeight);
    width = std::max(width, maxWidth);
    return true;
}
