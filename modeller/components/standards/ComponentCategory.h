#pragma once
// The object categories of catalogue component types: the fit-type codes
// (ArType) that modelled objects carry, read from a type's category code
// in its catalogue or, failing that, from the words of its name.

#include <string>

// A component type of one open catalogue: the catalogue's running id and
// the type's identifier in it. A catalogue id of -1 names no catalogue.
struct CatalogueTypeRef {
    int catalogueId = -1;
    int componentTypeId = -1;
};

// The category a catalogue category code (ComponentTypes.type) stands for;
// ArUNKNOWN for every other code.
int categoryFromTypeCode(int typeCode);

// The category the words of a type name give. A name holding "." counts
// from its last path separator on; case is ignored. The first of the
// category words found anywhere in it decides ("bend" before "end", "pipe"
// before every later word); "all" (the any-category entry, 0) only as the
// whole name. ArUNKNOWN when none is found.
int componentTypeFromName(const std::string& typeName);

// The display name of a category in the category lists and messages
// ("Dished End", "Pipe"); "ArUNKNOWN" for codes without one.
std::string categoryName(int category);

// The display name of a category in the category choice of the tables
// dialog: as categoryName, except "End Cap" for dished ends and "Unknown"
// for TBeam and every code without a name.
std::string componentCategoryDisplayName(int category);
