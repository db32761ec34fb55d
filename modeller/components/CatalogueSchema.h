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
// The component of a name in a standard (by its name), of a type that exists;
// of a name given twice, the row of the lowest id, whatever the query plan.
inline constexpr const char* componentByName =
    "SELECT Components.componentId FROM Components, ComponentTypes, Standards WHERE Components.componentName = ? "
    "AND ComponentTypes.componentTypeId = Components.componentTypeId AND Standards.standardId = Components.standardId "
    "AND Standards.name = ? ORDER BY Components.componentId";
inline constexpr const char* componentDimensions = "SELECT dimensionId FROM BasicDimensions WHERE componentId = ?";
// The same two lookups for the whole catalogue at once, read into memory
// the first time they are needed: a catalogue file need not carry indexes.
inline constexpr const char* allComponentsByName =
    "SELECT Components.componentId, Components.componentName, Standards.name FROM Components, ComponentTypes, "
    "Standards WHERE ComponentTypes.componentTypeId = Components.componentTypeId "
    "AND Standards.standardId = Components.standardId ORDER BY Components.componentId";
inline constexpr const char* allComponents =
    "SELECT componentId, componentName, cellLibraryId, rating, size, componentTypeId, standardId FROM Components";
inline constexpr const char* allDimensions = "SELECT componentId, dimensionId, name, stringVal FROM BasicDimensions";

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

// The catalogue lookups of the engine.
// Whether a component of a name exists in a standard (by its name).
inline constexpr const char* componentExists =
    "SELECT Components.componentId FROM Components, Standards WHERE Components.componentName = ? "
    "AND Standards.standardId = Components.standardId AND Standards.name = ?";
// The sizes of the components of a category code in a standard (by its name).
inline constexpr const char* standardSizes =
    "SELECT DISTINCT Components.size FROM Components, ComponentTypes, Standards "
    "WHERE ComponentTypes.componentTypeId = Components.componentTypeId AND ComponentTypes.type = ? "
    "AND Standards.standardId = Components.standardId AND Standards.name = ?";
inline constexpr const char* disciplineByName = "SELECT disciplineId FROM Disciplines WHERE name = ?";
inline constexpr const char* standardByName = "SELECT standardId FROM Standards WHERE name = ?";
// The ratings of the components of a discipline's types in a standard.
inline constexpr const char* standardRatings =
    "SELECT DISTINCT Components.rating FROM Components, ComponentTypes "
    "WHERE ComponentTypes.componentTypeId = Components.componentTypeId AND ComponentTypes.disciplineId = ? "
    "AND Components.standardId = ?";
inline constexpr const char* allStandards = "SELECT name, standardId FROM Standards";
// The component types used by the components of a standard.
inline constexpr const char* standardTypes =
    "SELECT DISTINCT ComponentTypes.description, ComponentTypes.componentTypeId FROM ComponentTypes, Components "
    "WHERE Components.componentTypeId = ComponentTypes.componentTypeId AND Components.standardId = ?";
// The values of a named dimension of the components of a category code in a
// standard (by its name); the size filter is a bound LIKE pattern.
#define CATALOGUE_DIMENSION_VALUES_FROM                                                            \
    " BasicDimensions.stringVal FROM BasicDimensions, Components, ComponentTypes, Standards "      \
    "WHERE BasicDimensions.name = ? AND Components.componentId = BasicDimensions.componentId "     \
    "AND ComponentTypes.componentTypeId = Components.componentTypeId AND ComponentTypes.type = ? " \
    "AND Standards.standardId = Components.standardId AND Standards.name = ?"
inline constexpr const char* distinctDimensionValues = "SELECT DISTINCT" CATALOGUE_DIMENSION_VALUES_FROM;
inline constexpr const char* distinctDimensionValuesOfSize =
    "SELECT DISTINCT" CATALOGUE_DIMENSION_VALUES_FROM " AND instr(Components.size, ?) > 0";
inline constexpr const char* dimensionValues = "SELECT" CATALOGUE_DIMENSION_VALUES_FROM;
#undef CATALOGUE_DIMENSION_VALUES_FROM
// Every basic dimension of the components of a standard (by its name) and a category code.
inline constexpr const char* standardDimensions =
    "SELECT BasicDimensions.name, BasicDimensions.stringVal FROM BasicDimensions, Components, ComponentTypes, "
    "Standards WHERE Components.componentId = BasicDimensions.componentId "
    "AND ComponentTypes.componentTypeId = Components.componentTypeId AND ComponentTypes.type = ? "
    "AND Standards.standardId = Components.standardId AND Standards.name = ?";

}  // namespace catalogue_sql
