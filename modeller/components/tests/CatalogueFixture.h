#pragma once
// Catalogue files for the engine's tests: the tables of a catalogue, filled
// row by row and written into a SQLite file, with enciphered values under a
// test key.

#include <memory>
#include <string>
#include <vector>

class ForgeDatabase;

// Selects the test key as the string cipher's key (no key file consulted).
void useTestCipherKey();
// "Encrypted," followed by the value enciphered with the test key.
std::string encipheredValue(const std::string& value);

struct CatalogueFixture {
    struct NameRow {
        int id;
        std::string name;
    };
    struct ComponentTypeRow {
        int id;
        std::string description;
        int disciplineId;
        int type;
        std::string sizes, ratings;
        int filterId;
    };
    struct ComponentRow {
        int id;
        std::string name;
        int cellLibraryId;
        std::string rating, size;
        int componentTypeId, standardId;
    };
    struct DimensionRow {
        int id;
        int componentId;
        std::string name, stringVal;
    };
    struct ConnectorRow {
        int id, componentTypeId, identifier, type, subType;
    };
    struct PrimitiveRow {
        int id, componentTypeId, primitiveType;
    };
    struct RuleRow {
        int id;
        std::string name, formula;
        int isPrimitiveRule, ownerId;
    };
    struct CadNameRow {
        int componentTypeId;
        std::string package, name;
    };

    std::vector<NameRow> standards, disciplines, cellLibraries, typeFilters;
    std::vector<ComponentTypeRow> componentTypes;
    std::vector<ComponentRow> components;
    std::vector<DimensionRow> dimensions;
    std::vector<ConnectorRow> connectors;
    std::vector<PrimitiveRow> primitives;
    std::vector<RuleRow> rules;
    std::vector<CadNameRow> cadNames;

    // A weld-neck flange of one standard with its dimensions, the "da"
    // dimension enciphered, one variable dimension, two connectors and a
    // cylinder with its rules.
    static CatalogueFixture flangeCatalogue();

    // The components of three standards tables in one discipline, rows in
    // the catalogue's text order and out of size and rating order:
    // weld-neck flanges rated 600, 150 and 300 in the sizes 1, 1 1/2, 1/2,
    // 2 and 3/4 (no 2 in 600); gaskets without ratings; reducers whose
    // sizes are pairs. Dimensions, connectors and primitives are not filled.
    static CatalogueFixture standardsCatalogue();

    // The flange catalogue built whole: both flange connectors and the
    // cylinder with all their rules; an elbow (101) and a tee (102), each
    // with an "an" of 90 and one connector; a type with neither connectors
    // nor primitives (NIL, 120); one with a connector only (LUG, 121); and
    // one of a primitive code the program does not build, a box and a
    // parameter store (SKIP, 122, dimension "neg" -5).
    static CatalogueFixture componentCatalogue();

    // Flanges (slip-on, blank, weld-neck), a valve, tees and reducers
    // (eccentric and concentric) of the standard "ANSI B16.5", their
    // connection dimensions in metres, without connectors or primitives;
    // the slip-on flange has an AutoPlant and a PCF type name.
    static CatalogueFixture autoPlantCatalogue();

    // Writes every table into a new SQLite file at `path` (a stored path);
    // false when the file cannot be written.
    bool write(const std::string& path) const;
    // Writes the tables at `path` and opens the file as the catalogue with
    // that running id; null when either fails.
    std::unique_ptr<ForgeDatabase> open(const std::string& path, int id = 1) const;
};

// A suite path for a file in a folder given in the platform's form.
std::string fixturePath(const std::string& nativeFolder, const std::string& name);
