#pragma once
// One standards table: the grid of the catalogue components of one
// component type in one standard. Its rows are the nominal sizes in size
// order, its columns the ratings in rating order, and each cell names the
// component of that size and rating. A table has no file of its own: it is
// read from the catalogues that feed it, through the engine's connections.

#include <string>
#include <vector>

class Forge;

// One catalogue's share of a table.
struct CatalogueTableRef {
    int catalogueId = -1;      // running id of the open catalogue
    int componentTypeId = -1;  // ComponentTypes.componentTypeId in it
    int standardId = -1;       // Standards.standardId in it

    bool operator==(const CatalogueTableRef&) const = default;
};

class StandardsTableData {
public:
    // `descriptionRef` is the description of the table list's entry (the
    // text messages name), kept by the caller for the table's life; null
    // names the table's own copy. A null engine is the program's engine.
    StandardsTableData(int category, const std::string& discipline, const std::string& standard,
                       const std::string* descriptionRef, const std::string& description,
                       const std::string& filterText, const std::vector<CatalogueTableRef>& refs,
                       Forge* engine = nullptr);

    // Reads the grid from the catalogues once: 0, also when it is present
    // already; -1 after a failure, which is shown to the user and leaves
    // the table without rows (a later call reads again).
    int extractData();

    int getCategory() const { return category; }
    std::string getDiscipline() const { return discipline; }
    std::string getStandard() const { return standard; }
    std::string getDescription() const { return description; }
    std::string getFilterText() const { return filterText; }
    // Appends every share of the table to the caller's list.
    void appendRefs(std::vector<CatalogueTableRef>& list) const;
    const std::vector<CatalogueTableRef>& getRefs() const { return refs; }

    // For column c, text 2c of a row is the row's size and text 2c + 1 the
    // component name; both "-" where the catalogue has no component.
    const std::vector<std::vector<std::string>>& getRows() const { return rows; }
    // One header per rating; a table without ratings has the one column
    // headed by its description.
    const std::vector<std::string>& getRatings() const { return ratings; }
    std::size_t columnCount() const { return ratings.size(); }

private:
    // The name of the table in messages.
    const std::string& messageName() const { return descriptionRef ? *descriptionRef : description; }
    Forge& forge() const;
    // Shows "Failure to read Standard Objects Table (<what>):" and the name.
    int failure(const char* what) const;

    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> ratings;
    const std::string* descriptionRef;
    std::string discipline;
    std::string standard;
    std::string description;
    int category;
    std::string filterText;
    std::vector<CatalogueTableRef> refs;
    Forge* engine;
};
