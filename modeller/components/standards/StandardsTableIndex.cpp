/*
 * Lists the standards tables of the open catalogues and hands them out one at a time. The first
 * request runs scanCatalogues, which merges rows of equal standard, category and description into
 * one entry; a cursor then moves through the sorted map and a StandardsTableData is made from each
 * entry. Categories are resolved during the scan and also on request, with those found by code
 * cached per catalogue and type. The free functions at the end work on one shared index, so all
 * their callers advance the same cursor. Tables handed out point into the map's entries and so
 * depend on restart not being called while they are in use.
 */
#include "StandardsTableIndex.h"

#include "CatalogueAccess.h"
#include "StandardsSchema.h"

#include "modeller/components/Forge.h"
#include "modeller/components/ForgeDatabase.h"
#include "modeller/components/ForgeSql.h"
#include "modeller/entities/EntityTypes.h"
#include "modeller/shell/ProgressBox.h"
#include "modeller/shell/ProgressMeter.h"

#include <QSqlQuery>

namespace {

constexpr const char* progressTitle = "Populating Standard Component Table";

// A progress display of the scan, ended on every way out when this scan
// started it (one that already runs belongs to someone else).
class ScanProgress {
public:
    // A result of 0 from the start call is taken to mean that this object owns the display; with
    // any other result it leaves the ending to others.
    explicit ScanProgress(int steps) : started(startProgressPromptBox(progressTitle, steps, false) == 0) {}
    ~ScanProgress() { end(); }
    ScanProgress(const ScanProgress&) = delete;
    ScanProgress& operator=(const ScanProgress&) = delete;

    void advance() { updateProgressMeter(++step, 0, false); }
    void end()
    {
        // Clearing the flag makes a second call harmless, so the destructor does nothing after an
        // explicit end.
        if (started)
            killProgressMeter();
        started = false;
    }

private:
    bool started;
    unsigned step = 0;
};

}  // namespace

// The cursor can be set from the map because the map is declared before it and is therefore
// constructed first.
StandardsTableIndex::StandardsTableIndex(Forge* engine) : engine(engine), cursor(standardsTableMap.end()) {}

Forge& StandardsTableIndex::forge() const
{
    return engine ? *engine : *getForge();
}

bool StandardsTableIndex::scanCatalogues()
{
    Forge& catalogues = forge();
    catalogues.connectCatalogues();
    const ForgeConnectionManager* manager = catalogues.connectionManager();
    if (manager == nullptr)
        return false;

    // First pass: the type counts of the catalogues are summed to give the progress display its
    // step total. Databases without a connection are skipped in both passes.
    int total = 0;
    ForgeConnectionManager::Walk walk;
    for (ForgeDatabase* database = manager->firstDatabase(walk); database; database = manager->nextDatabase(walk)) {
        const QSqlDatabase* connection = database->getDatabase();
        if (connection == nullptr)
            continue;
        QSqlQuery query = makeQuery(standards_sql::countTableTypes, *connection);
        if (!query.isActive()) {
            classifyQueryFailure(query);
            return false;
        }
        if (query.next())
            total += query.value(0).toInt();
    }

    // The list is built aside and kept only when every catalogue was read.
    std::map<std::string, StandardsTableInfo> tables;
    std::map<std::string, StandardTypes> disciplines;
    ScanProgress progress(total);
    for (ForgeDatabase* database = manager->firstDatabase(walk); database; database = manager->nextDatabase(walk)) {
        const QSqlDatabase* connection = database->getDatabase();
        if (connection == nullptr)
            continue;
        const int catalogueId = database->getId();
        // A catalogue without type filters is listed without filter texts.
        bool withFilters = true;
        // The joined statement fails where the catalogue lacks the filter table, so a failure here
        // is not yet an error; only when the plain statement fails as well is the scan given up.
        QSqlQuery query = makeQuery(standards_sql::listTablesWithFilters, *connection);
        if (!query.isActive()) {
            withFilters = false;
            query = makeQuery(standards_sql::listTables, *connection);
        }
        if (!query.isActive()) {
            classifyQueryFailure(query);
            return false;
        }
        while (query.next()) {
            const std::string discipline = queryValueText(query.value(0));
            const std::string standard = queryValueText(query.value(1));
            const std::string description = queryValueText(query.value(2));
            const int componentTypeId = query.value(3).toInt();
            const int standardId = query.value(4).toInt();
            const std::string filterText = withFilters ? queryValueText(query.value(5)) : std::string();
            // This runs its own query on the catalogue while the listing is still being stepped
            // through. A type listed under several standards is normally answered from the cache
            // after its first row.
            const int category = componentCategory(description, {catalogueId, componentTypeId});
            disciplines[discipline].emplace(standard, std::make_pair(catalogueId, componentTypeId));
            const CatalogueTableRef ref{catalogueId, componentTypeId, standardId};
            const std::string key = standard + "_" + std::to_string(category) + "_" + description;
            // When two catalogues carry the same standard, category and description, the second
            // finds the entry of the first and only adds its share. Discipline and filter text
            // stay those of the row that made the entry.
            auto [entry, added] = tables.try_emplace(key);
            if (added)
                entry->second = {discipline, standard, category, {ref}, filterText, description};
            else
                entry->second.refs.push_back(ref);
            progress.advance();
        }
    }
    // The scan's own display must end before the next one starts below. It also clears the
    // ownership flag, without which the destructor would close the new display on return.
    progress.end();

    standardsTableMap = std::move(tables);
    disciplineStandardsMap = std::move(disciplines);
    // Set only after the move, because the assignment replaces the map's contents and iterators
    // into the old ones are no longer valid.
    cursor = standardsTableMap.begin();
    // The tables dialog steps and ends this one as it builds a page per table.
    startProgressPromptBox(progressTitle, static_cast<int>(standardsTableMap.size()), false);
    return true;
}

// Clearing the map destroys the descriptions that tables already handed out refer to by pointer,
// so those tables must be gone before this is called. The cursor is reset after the clear, which
// invalidates it.
void StandardsTableIndex::restart()
{
    standardsTableMap.clear();
    disciplineStandardsMap.clear();
    componentCategoryCache.clear();
    cursor = standardsTableMap.end();
    scanned = false;
}

std::unique_ptr<StandardsTableData> StandardsTableIndex::nextStandardsTableData()
{
    if (!scanned) {
        if (!scanCatalogues())
            return nullptr;
        // Set only after success, so a failed scan is tried again on the next call. A successful
        // scan that found no tables counts as done and is not repeated until restart.
        scanned = true;
    }
    if (cursor == standardsTableMap.end())
        return nullptr;
    const StandardsTableInfo& info = cursor->second;
    ++cursor;
    // The table gets the address of the entry's description. Map nodes do not move, so the address
    // stays valid until the entry is erased.
    return std::make_unique<StandardsTableData>(info.category, info.discipline, info.standard, &info.description,
                                                info.description, info.filterText, info.refs, engine);
}

int StandardsTableIndex::componentCategory(const std::string& typeName, const CatalogueTypeRef& ref)
{
    if (ref.catalogueId != -1) {
        // Type ids are numbered within a catalogue, so the same id can mean different types in two
        // of them; the key needs both numbers.
        const std::pair<int, int> key{ref.catalogueId, ref.componentTypeId};
        const auto cached = componentCategoryCache.find(key);
        if (cached != componentCategoryCache.end())
            return cached->second;
        // A catalogue that is not open has no code to give: the name decides.
        ForgeDatabase* catalogue = forge().findCatalogueById(ref.catalogueId);
        if (const QSqlDatabase* connection = catalogue ? catalogue->getDatabase() : nullptr) {
            QSqlQuery query = makeQuery(standards_sql::componentTypeCode, *connection, {ref.componentTypeId});
            if (!query.isActive()) {
                classifyQueryFailure(query);
                return ArUNKNOWN;
            }
            if (query.next()) {
                const int category = categoryFromTypeCode(query.value(0).toInt());
                // Only categories found by code are cached. A type whose row is missing or whose
                // code is unknown falls through to its name, and is looked up again each time.
                if (category != ArUNKNOWN) {
                    componentCategoryCache.emplace(key, category);
                    return category;
                }
            }
        }
    }
    return componentTypeFromName(typeName);
}

std::string StandardsTableIndex::componentCategoryName(const std::string& typeName, const CatalogueTypeRef& ref)
{
    return componentCategoryDisplayName(componentCategory(typeName, ref));
}

// The index is built on the first call and holds a null engine, so the program's engine is fetched
// at each use and not at construction.
StandardsTableIndex& standardsTableIndex()
{
    static StandardsTableIndex index;
    return index;
}

std::unique_ptr<StandardsTableData> nextStandardsTableData()
{
    return standardsTableIndex().nextStandardsTableData();
}

int componentCategory(const std::string& typeName, const CatalogueTypeRef& ref)
{
    return standardsTableIndex().componentCategory(typeName, ref);
}

std::string componentCategoryName(const std::string& typeName, const CatalogueTypeRef& ref)
{
    return componentCategoryDisplayName(componentCategory(typeName, ref));
}
