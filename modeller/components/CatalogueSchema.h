#pragma once
// The statements the engine sends to a catalogue file. Table and column
// names are constants of the program; every value a statement compares with
// (identifiers, names, standards) is bound, never written into the text.

namespace catalogue_sql {

// The first component of a catalogue, read by the catalogue check.
inline constexpr const char* firstComponentId = "SELECT componentId FROM Components";

inline constexpr const char* standardName = "SELECT name FROM Standards WHERE standardId = ?";
inline constexpr const char* disciplineName = "SELECT name FROM Disciplines WHERE disciplineId = ?";
inline constexpr const char* cellLibraryName = "SELECT name FROM CellLibraries WHERE cellLibraryId = ?";
inline constexpr const char* basicDimension = "SELECT name, stringVal FROM BasicDimensions WHERE dimensionId = ?";

} // namespace catalogue_sql
