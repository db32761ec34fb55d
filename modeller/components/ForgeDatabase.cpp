#include "ForgeDatabase.h"

#include "CatalogueSchema.h"
#include "ForgeSql.h"

#include "core/NativePath.h"
#include "modeller/database/DatabaseConnection.h"

#include <QSqlError>

ForgeDatabase::ForgeDatabase(const std::string& name, const std::string& path, int id) : name(name), path(path), id(id)
{
}

ForgeDatabase::~ForgeDatabase()
{
    close();
}

bool ForgeDatabase::open()
{
    close();
    if (!fileExists(path)) {
        const std::size_t slash = path.find_last_of('\\');
        error = "Could not find a database at:\n" +
                nativePath(slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
        return false;
    }
    int dialect = -1;
    QSqlDatabase made = openDatabaseConnection(name, dialect, path);
    if (!made.isValid()) {
        error = "Database already exists:\n" + nativePath(path);
        return false;
    }
    if (made.isOpen()) {
        connection = made;
        opened = true;
        error.clear();
        return true;
    }
    error = "Database error:\n" + nativePath(path) + "\n" + made.lastError().text().toStdString();
    made = QSqlDatabase();
    closeDatabaseConnection(name);
    return false;
}

void ForgeDatabase::close()
{
    if (!opened)
        return;
    // The connection can only be forgotten once no handle of it is left.
    connection.close();
    connection = QSqlDatabase();
    opened = false;
    componentsLoaded = dimensionsLoaded = Loaded::NotYet;
    componentsByName.clear();
    componentRows.clear();
    dimensionsByComponent.clear();
    closeDatabaseConnection(name);
}

std::string ForgeDatabase::getDatabaseName() const
{
    return opened ? path : std::string();
}

namespace {

std::string componentKey(const std::string& componentName, const std::string& standard)
{
    std::string key;
    key.reserve(componentName.size() + standard.size() + 1);
    key += componentName;
    key += '\x1f';
    key += standard;
    return key;
}

}  // namespace

bool ForgeDatabase::loadComponents()
{
    if (componentsLoaded == Loaded::NotYet) {
        componentsLoaded = Loaded::Failed;
        if (!opened)
            return false;
        QSqlQuery query(connection);
        query.setForwardOnly(true);
        if (!query.exec(QString::fromLatin1(catalogue_sql::allComponentsByName)))
            return false;
        std::unordered_map<std::string, int> read;
        while (query.next()) {
            // The names compare as the bound texts of a single query would;
            // of a name given twice the first row, the lowest id, stays, as
            // the single query answers it.
            const std::string key = componentKey(query.value(1).toString().toStdString(),
                                                 query.value(2).toString().toStdString());
            read.emplace(key, query.value(0).isNull() ? -1 : query.value(0).toInt());
        }
        if (query.lastError().isValid())
            return false;
        QSqlQuery rowQuery(connection);
        rowQuery.setForwardOnly(true);
        if (!rowQuery.exec(QString::fromLatin1(catalogue_sql::allComponents)))
            return false;
        std::unordered_map<int, StoredComponent> rows;
        while (rowQuery.next()) {
            if (rowQuery.value(0).isNull())
                continue;
            StoredComponent row;
            if (!rowQuery.value(1).isNull())
                row.name = queryValueText(rowQuery.value(1));
            row.cellLibraryId = static_cast<int>(rowQuery.value(2).toUInt());
            if (!rowQuery.value(3).isNull())
                row.rating = queryValueText(rowQuery.value(3));
            if (!rowQuery.value(4).isNull())
                row.size = queryValueText(rowQuery.value(4));
            row.componentTypeId = static_cast<int>(rowQuery.value(5).toUInt());
            row.standardId = static_cast<int>(rowQuery.value(6).toUInt());
            rows.emplace(rowQuery.value(0).toInt(), std::move(row));
        }
        if (rowQuery.lastError().isValid())
            return false;
        componentsByName = std::move(read);
        componentRows = std::move(rows);
        componentsLoaded = Loaded::Yes;
    }
    return componentsLoaded == Loaded::Yes;
}

bool ForgeDatabase::loadDimensions()
{
    if (dimensionsLoaded == Loaded::NotYet) {
        dimensionsLoaded = Loaded::Failed;
        if (!opened)
            return false;
        QSqlQuery query(connection);
        query.setForwardOnly(true);
        if (!query.exec(QString::fromLatin1(catalogue_sql::allDimensions)))
            return false;
        std::unordered_map<int, std::vector<StoredDimension>> read;
        while (query.next()) {
            if (query.value(0).isNull() || query.value(1).isNull())
                continue;
            StoredDimension row;
            row.id = static_cast<int>(query.value(1).toUInt());
            if (!query.value(2).isNull())
                row.name = queryValueText(query.value(2));
            if (!query.value(3).isNull())
                row.storedText = queryValueText(query.value(3));
            read[static_cast<int>(query.value(0).toUInt())].push_back(std::move(row));
        }
        if (query.lastError().isValid())
            return false;
        dimensionsByComponent = std::move(read);
        dimensionsLoaded = Loaded::Yes;
    }
    return dimensionsLoaded == Loaded::Yes;
}

ForgeDatabase::Lookup ForgeDatabase::findComponent(const std::string& componentName, const std::string& standard,
                                                   int& componentId)
{
    componentId = -1;
    if (!loadComponents())
        return Lookup::Unavailable;
    const auto found = componentsByName.find(componentKey(componentName, standard));
    if (found == componentsByName.end())
        return Lookup::NotFound;
    componentId = found->second;
    return Lookup::Found;
}

const std::vector<ForgeDatabase::StoredDimension>* ForgeDatabase::componentDimensions(int componentId)
{
    if (!loadDimensions())
        return nullptr;
    static const std::vector<StoredDimension> none;
    const auto found = dimensionsByComponent.find(componentId);
    return found == dimensionsByComponent.end() ? &none : &found->second;
}

ForgeDatabase::Lookup ForgeDatabase::findComponentRow(int componentId, const StoredComponent*& row)
{
    row = nullptr;
    if (!loadComponents())
        return Lookup::Unavailable;
    const auto found = componentRows.find(componentId);
    if (found == componentRows.end())
        return Lookup::NotFound;
    row = &found->second;
    return Lookup::Found;
}
