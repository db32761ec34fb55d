#pragma once
// The list of the standards tables of every open catalogue: one table per
// standard, category and component type description, fed by every
// catalogue that carries such a type. The list is made by one scan of the
// catalogues and handed out table by table to the tables dialog; it stays
// for the life of the program, as do the categories read on the way.

#include "ComponentCategory.h"
#include "StandardsTableData.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Forge;

// One entry of the table list.
struct StandardsTableInfo {
    std::string discipline;
    std::string standard;
    int category = 0;
    // Every catalogue (type, standard) pair that feeds the table, in scan order.
    std::vector<CatalogueTableRef> refs;
    // The type's filter text; empty when its catalogue has no type filters.
    std::string filterText;
    // The type's description: the table's caption and its name in messages.
    std::string description;
};

class StandardsTableIndex {
public:
    // Standard name to the (catalogue, type) pairs of a discipline, one
    // pair for each row of the scan.
    using StandardTypes = std::multimap<std::string, std::pair<int, int>>;

    // An index over the engine's catalogues (null: the program's engine).
    explicit StandardsTableIndex(Forge* engine = nullptr);

    // The next table of the list, or null once every table has been handed
    // out or when the scan fails. The first call scans the catalogues; a
    // failed scan keeps nothing, so a later call scans again. Each table is
    // handed out once.
    std::unique_ptr<StandardsTableData> nextStandardsTableData();
    // Forgets the scan and what it learnt, so that the next call lists every
    // table again from the catalogues open then: the dialog that took the
    // tables has gone (with the program that opened those catalogues, or to
    // be made anew), and the next one must not find the list used up.
    void restart();

    // The category of a component type: from its category code in its
    // catalogue (a code with a category is remembered), else from the
    // words of its name. ArUNKNOWN when the catalogue cannot be read. A
    // catalogue id of -1 asks the name alone.
    int componentCategory(const std::string& typeName, const CatalogueTypeRef& ref);
    // The dialog's display name of that category.
    std::string componentCategoryName(const std::string& typeName, const CatalogueTypeRef& ref);

    // Table key ("standard_category_description") to its entry; keys in
    // byte order, which is the order tables are handed out in.
    const std::map<std::string, StandardsTableInfo>& tableMap() const { return standardsTableMap; }
    // Discipline name to its standards.
    const std::map<std::string, StandardTypes>& disciplineStandards() const { return disciplineStandardsMap; }

private:
    Forge& forge() const;
    // Lists every table; false, with nothing kept, when a catalogue cannot
    // be listed.
    bool scanCatalogues();

    Forge* engine;
    std::map<std::string, StandardsTableInfo> standardsTableMap;
    std::map<std::string, StandardTypes> disciplineStandardsMap;
    std::map<std::pair<int, int>, int> componentCategoryCache;
    std::map<std::string, StandardsTableInfo>::const_iterator cursor;
    bool scanned = false;
};

// The program's table list, over the program's engine.
StandardsTableIndex& standardsTableIndex();

// The program's table list's next table (see StandardsTableIndex).
std::unique_ptr<StandardsTableData> nextStandardsTableData();
// The category of a component type of the program's catalogues.
int componentCategory(const std::string& typeName, const CatalogueTypeRef& ref);
std::string componentCategoryName(const std::string& typeName, const CatalogueTypeRef& ref);
