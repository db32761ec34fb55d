#pragma once
// The statements the standards tables send to the catalogue files. Table
// and column names are constants of the program; every value compared with
// is bound.

namespace standards_sql {

// The component types that have components in a discipline and a standard.
inline constexpr const char* countTableTypes =
    "SELECT COUNT(*) FROM (SELECT DISTINCT ComponentTypes.componentTypeId"
    " FROM ComponentTypes, Components, Disciplines, Standards"
    " WHERE Disciplines.disciplineId = ComponentTypes.disciplineId"
    " AND Standards.standardId = Components.standardId"
    " AND ComponentTypes.componentTypeId = Components.componentTypeId)";

// One row per table share: discipline, standard, description, type,
// standard identifier and filter text. A type without a filter row keeps
// its place with an empty filter text.
inline constexpr const char* listTablesWithFilters =
    "SELECT DISTINCT Disciplines.name, Standards.name, ComponentTypes.description,"
    " ComponentTypes.componentTypeId, Standards.standardId, TypeFilters.text"
    " FROM Components"
    " JOIN ComponentTypes ON ComponentTypes.componentTypeId = Components.componentTypeId"
    " JOIN Disciplines ON Disciplines.disciplineId = ComponentTypes.disciplineId"
    " JOIN Standards ON Standards.standardId = Components.standardId"
    " LEFT JOIN TypeFilters ON TypeFilters.filterId = ComponentTypes.filterId"
    " ORDER BY ComponentTypes.componentTypeId, Standards.standardId";

// The same for catalogues that have no type filters.
inline constexpr const char* listTables =
    "SELECT DISTINCT Disciplines.name, Standards.name, ComponentTypes.description,"
    " ComponentTypes.componentTypeId, Standards.standardId"
    " FROM Components"
    " JOIN ComponentTypes ON ComponentTypes.componentTypeId = Components.componentTypeId"
    " JOIN Disciplines ON Disciplines.disciplineId = ComponentTypes.disciplineId"
    " JOIN Standards ON Standards.standardId = Components.standardId"
    " ORDER BY ComponentTypes.componentTypeId, Standards.standardId";

// A table's sizes and ratings (type, standard bound).
inline constexpr const char* tableSizes =
    "SELECT DISTINCT size FROM Components WHERE componentTypeId = ? AND standardId = ?";
inline constexpr const char* tableRatings =
    "SELECT DISTINCT rating FROM Components WHERE componentTypeId = ? AND standardId = ?";
// A table's components (type, standard bound).
inline constexpr const char* tableComponents =
    "SELECT componentName, rating, size FROM Components WHERE componentTypeId = ? AND standardId = ?"
    " ORDER BY size, componentId";

// The category code of a component type.
inline constexpr const char* componentTypeCode = "SELECT type FROM ComponentTypes WHERE componentTypeId = ?";

}  // namespace standards_sql
