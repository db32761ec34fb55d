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

// A component and its basic dimensions.
inline constexpr const char* component =
    "SELECT componentName, cellLibraryId, rating, size, componentTypeId, standardId FROM Components WHERE componentId = ?";
// The component of a name in a standard (by its name), of a type that exists.
inline constexpr const char* componentByName =
    "SELECT Components.componentId FROM Components, ComponentTypes, Standards WHERE Components.componentName = ? "
    "AND ComponentTypes.componentTypeId = Components.componentTypeId AND Standards.standardId = Components.standardId "
    "AND Standards.name = ?";
inline constexpr const char* componentDimensions = "SELECT dimensionId FROM BasicDimensions WHERE componentId = ?";

// A component type and what it is made of.
inline constexpr const char* componentType =
    "SELECT description, disciplineId, type, sizes, ratings FROM ComponentTypes WHERE componentTypeId = ?";
inline constexpr const char* typeConnectors = "SELECT connectorId FROM Connectors WHERE componentTypeId = ?";
inline constexpr const char* typePrimitives = "SELECT primitiveId FROM Primitives WHERE componentTypeId = ?";
inline constexpr const char* connectorDefinition =
    "SELECT connectorIdentifier, connectorType, connectorSubType FROM Connectors WHERE connectorId = ?";
inline constexpr const char* primitiveDefinition = "SELECT primitiveType FROM Primitives WHERE primitiveId = ?";
// The rules of one connector (0) or primitive (1) definition.
inline constexpr const char* ownerRules = "SELECT ruleId FROM Rules WHERE ownerId = ? AND isPrimitiveRule = ?";
inline constexpr const char* rule = "SELECT name, formula, isPrimitiveRule, ownerId FROM Rules WHERE ruleId = ?";
inline constexpr const char* cadEquivalent =
    "SELECT equivalentTypeName FROM CADTypeEquivalences WHERE componentTypeId = ? AND cadPackageName = ?";

} // namespace catalogue_sql
