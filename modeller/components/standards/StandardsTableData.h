#pragma once
// One standards table: the grid of the catalogue components of one
// component type in one standard. Its rows are the nominal sizes in size
// order, its columns the ratings in rating order, and each cell names the
// component of that size and rating. A table has no file of its own: it is
// read from the catalogues that feed it, through the engine's connections.

#include <map>
#include <string>
#include <utility>
#include <vector>

class Forge;

// The parameters of a catalogue component, by key.
using CellParameters = std::map<std::string, std::string>;

// Where the tables take a component's key string from: the key string of
// the component of that name in that standard; false when it is unknown.
// The catalogue lookups of the engine install theirs; without one a table
// asks the engine it reads its catalogues through.
using ComponentKeyStringLookup = bool (*)(const std::string& name, const std::string& standard,
                                          std::string& keyString);
// Installs a lookup (null: none); answers the previous one.
ComponentKeyStringLookup setComponentKeyStringLookup(ComponentKeyStringLookup lookup);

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

    // ---- Cell parameters and matching. Rows and columns count from 0.

    // Reads the key strings of every cell once (a cell whose component is
    // not known has no parameters), then answers whether (row, column) lies
    // inside the table. A table in which no key string could be read, and a
    // cell outside the table, are reported to the user and answer false.
    bool getParametersFromDataString(int row, int column);
    bool parseAllKeyStrings() { return getParametersFromDataString(0, 0); }
    bool isParsed() const { return parsed; }
    // The cell's parameters whose key holds "m_"; false when there are none
    // (also outside the table).
    bool getCellMParameters(int row, int column, CellParameters& out) const;
    // The value of `name` in the cell, or of "m_" and the name (usedPrefix
    // then true); false when neither is there.
    bool getParameterText(int row, int column, const std::string& name, std::string& text, bool& usedPrefix);
    // The same read as a number: 0 when missing or not a number.
    void getParameterFloat(int row, int column, const std::string& name, float& value, bool& usedPrefix);
    void getParameterDouble(int row, int column, const std::string& name, double& value, bool& usedPrefix);
    // The key string of the cell's component; empty when it is not known.
    std::string getCellKeyString(int row, int column) const;

    // The row whose "da" lies nearest the target (the first of equal
    // distances, row 0 without any): 0, or -2 when the category is not the
    // table's. The column is not looked at.
    int getClosestRow(int category, int column, int& row, double target);
    int getClosestPipeRow(int& row, float diameter);
    int getClosestSphereRow(int& row, float diameter);
    // The section row nearest a fitted height c (less the flange) and width
    // d; a width below 0 compares a round section's "d" with c. Angles and
    // square sections count only with equal sides. Answers the distance
    // (1.0e7 when no row qualified), or -2 when the category is not the table's.
    double getClosestSectionRow(int category, int column, int& row, double c, double d);
    // Whether the row's size (in its first shown column of the first n with
    // a component) fits the fitted sizes: the main size, and the second one
    // (-1 any part, 0 the main size alone for tees).
    bool rowMatchesSizes(const std::pair<double, double>& sizes, int row, int n) const;
    // Whether the column's first parametrised cell satisfies every
    // constraint ("not_" before a key negates a text comparison); the answer
    // is kept as the column's flag.
    bool columnMatchesConstraints(const std::map<std::string, std::string>& constraints, int column);
    // Shows every column again; the number of column flags.
    int enableAllColumns();
    // Whether the column is shown (every column before the first test).
    bool isColumnEnabled(int column) const;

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
    // Per row, per column.
    std::vector<std::vector<CellParameters>> cellParameters;
    bool parsed = false;
    // One flag per column once a column has been tested; empty before.
    std::vector<char> enabledColumns;
};
