/*
 * Writes small component catalogues as SQLite files for tests to open like real ones. The builder
 * functions fill lists of rows tied together by ids, and write() creates the tables and inserts
 * the rows in one transaction. Values can be stored enciphered, for which the same test key must
 * be in force when they are written and when they are read. The builders return plain values, so a
 * test can alter rows before writing.
 */
#include "CatalogueFixture.h"

#include "modeller/components/ForgeDatabase.h"

#include "core/NativePath.h"
#include "core/StringCipher.h"
#include "modeller/database/DatabaseConnection.h"

#include <QSqlQuery>
#include <QVariant>

#include <cstdlib>

namespace {

// A key of the tests only; the program's own key is configuration.
constexpr CipherKey testKey = {0x3a, 0x91, 0x07, 0xc4, 0x5e, 0x22, 0xd8, 0x6b, 0x10, 0xf3, 0x8c,
                               0x47, 0xa9, 0x35, 0xee, 0x02, 0x7d, 0x64, 0xb1, 0x19, 0xca, 0x58,
                               0x0f, 0x93, 0x26, 0xe7, 0x4b, 0xd0, 0x81, 0x3c, 0x75, 0xaf};

// The inserts below name no columns and bind by position, so a change of column order here must be
// made in writeRows() too.
const char* const schema[] = {
    "CREATE TABLE Standards (standardId INTEGER PRIMARY KEY, name TEXT)",
    "CREATE TABLE Disciplines (disciplineId INTEGER PRIMARY KEY, name TEXT)",
    "CREATE TABLE CellLibraries (cellLibraryId INTEGER PRIMARY KEY, name TEXT)",
    "CREATE TABLE TypeFilters (filterId INTEGER PRIMARY KEY, text TEXT)",
    "CREATE TABLE ComponentTypes (componentTypeId INTEGER PRIMARY KEY, description TEXT, disciplineId INTEGER,"
    " type INTEGER, sizes TEXT, ratings TEXT, filterId INTEGER)",
    "CREATE TABLE Components (componentId INTEGER PRIMARY KEY, componentName TEXT, cellLibraryId INTEGER,"
    " rating TEXT, size TEXT, componentTypeId INTEGER, standardId INTEGER)",
    "CREATE TABLE BasicDimensions (dimensionId INTEGER PRIMARY KEY, componentId INTEGER, name TEXT, stringVal TEXT)",
    "CREATE TABLE Connectors (connectorId INTEGER PRIMARY KEY, componentTypeId INTEGER, connectorIdentifier INTEGER,"
    " connectorType INTEGER, connectorSubType INTEGER)",
    "CREATE TABLE Primitives (primitiveId INTEGER PRIMARY KEY, componentTypeId INTEGER, primitiveType INTEGER)",
    "CREATE TABLE Rules (ruleId INTEGER PRIMARY KEY, name TEXT, formula TEXT, isPrimitiveRule INTEGER, ownerId INTEGER)",
    "CREATE TABLE CADTypeEquivalences (componentTypeId INTEGER, cadPackageName TEXT, equivalentTypeName TEXT)",
};

// Binds the values to the placeholders in list order. False means that preparing or running the
// statement failed.
bool insert(QSqlQuery& query, const char* sql, const QVariantList& values)
{
    if (!query.prepare(QString::fromLatin1(sql)))
        return false;
    for (const QVariant& value : values)
        query.addBindValue(value);
    return query.exec();
}

QVariant text(const std::string& value) { return QString::fromStdString(value); }

// Stops at the first row that fails. Ids are written as given into primary keys, so a duplicate id
// in a list fails the write. CADTypeEquivalences has no primary key, which lets one component type
// have names in several packages.
bool writeRows(QSqlQuery& q, const CatalogueFixture& c)
{
    for (const auto& r : c.standards)
        if (!insert(q, "INSERT INTO Standards VALUES (?, ?)", {r.id, text(r.name)})) return false;
    for (const auto& r : c.disciplines)
        if (!insert(q, "INSERT INTO Disciplines VALUES (?, ?)", {r.id, text(r.name)})) return false;
    for (const auto& r : c.cellLibraries)
        if (!insert(q, "INSERT INTO CellLibraries VALUES (?, ?)", {r.id, text(r.name)})) return false;
    for (const auto& r : c.typeFilters)
        if (!insert(q, "INSERT INTO TypeFilters VALUES (?, ?)", {r.id, text(r.name)})) return false;
    for (const auto& r : c.componentTypes)
        if (!insert(q, "INSERT INTO ComponentTypes VALUES (?, ?, ?, ?, ?, ?, ?)",
                    {r.id, text(r.description), r.disciplineId, r.type, text(r.sizes), text(r.ratings), r.filterId}))
            return false;
    for (const auto& r : c.components)
        if (!insert(q, "INSERT INTO Components VALUES (?, ?, ?, ?, ?, ?, ?)",
                    {r.id, text(r.name), r.cellLibraryId, text(r.rating), text(r.size), r.componentTypeId,
                     r.standardId}))
            return false;
    for (const auto& r : c.dimensions)
        if (!insert(q, "INSERT INTO BasicDimensions VALUES (?, ?, ?, ?)",
                    {r.id, r.componentId, text(r.name), text(r.stringVal)}))
            return false;
    for (const auto& r : c.connectors)
        if (!insert(q, "INSERT INTO Connectors VALUES (?, ?, ?, ?, ?)",
                    {r.id, r.componentTypeId, r.identifier, r.type, r.subType}))
            return false;
    for (const auto& r : c.primitives)
        if (!insert(q, "INSERT INTO Primitives VALUES (?, ?, ?)", {r.id, r.componentTypeId, r.primitiveType}))
            return false;
    for (const auto& r : c.rules)
        if (!insert(q, "INSERT INTO Rules VALUES (?, ?, ?, ?, ?)",
                    {r.id, text(r.name), text(r.formula), r.isPrimitiveRule, r.ownerId}))
            return false;
    for (const auto& r : c.cadNames)
        if (!insert(q, "INSERT INTO CADTypeEquivalences VALUES (?, ?, ?)",
                    {r.componentTypeId, text(r.package), text(r.name)}))
            return false;
    return true;
}

}  // namespace

// Removes the key file variable from the process environment and clears the keys held so far
// before setting the test key in table 0. This replaces whatever key was in use, and nothing is
// put back afterwards.
void useTestCipherKey()
{
    unsetenv(cipherKeyFileVariable);
    clearCipherKeys();
    selectCipherKeyTable(0);
    setCipherKey(testKey);
}

// Returns the text as a catalogue stores it: the marker "Encrypted," and then the cipher in hex.
// The call leaves the test key set and the cipher closed.
std::string encipheredValue(const std::string& value)
{
    useTestCipherKey();
    openStringCipher();
    const std::string hex = encryptToHexString(value);
    closeStringCipher();
    return "Encrypted," + hex;
}

// One flange with id 100, tied to type 10, standard 7 and library 3. Connectors 20 and 21 and
// primitive 30 belong to the type, not to the component.
CatalogueFixture CatalogueFixture::flangeCatalogue()
{
    CatalogueFixture c;
    c.standards = {{7, "ANSI B16.5"}};
    c.disciplines = {{1, "Piping"}};
    c.cellLibraries = {{3, "flanges.cel"}};
    c.typeFilters = {{1, "Weld Neck"}};
    c.componentTypes = {{10, "Weld Neck Flange", 1, 100, "6", "150#", 1}};
    c.components = {{100, "FLG", 3, "150#", "6", 10, 7}};
    // The values cover four forms of dimension: enciphered, a plain number, a number after a label
    // and comma, and a word instead of a number.
    c.dimensions = {
        {1, 100, "da", encipheredValue("279.4")},
        {2, 100, "ff", "12.5"},
        {3, 100, "w", "Thickness,25.4"},
        {4, 100, "an", "VAR"},
    };
    c.connectors = {{20, 10, 0, 2, 0}, {21, 10, 1, 2, 1}};
    c.primitives = {{30, 10, 0}};
    // The fourth value tells whose id the fifth is: 1 for a primitive, 0 for a connector. Rule 40
    // therefore belongs to primitive 30 and rule 41 to connector 20, whose posx is enciphered.
    c.rules = {{40, "radius1", "da/2", 1, 30}, {41, "posx", encipheredValue("ff"), 0, 20}};
    c.cadNames = {{10, "AUTOPLANT", "FLANGE_WN"}};
    return c;
}

namespace {

// The nine rules of a connector at x pointing along (nx, 0, 0), up +Z.
void addConnectorRules(CatalogueFixture& c, int& ruleId, int connectorId, const std::string& x, const std::string& nx)
{
    const std::pair<const char*, std::string> rules[] = {{"posx", x}, {"posy", "0"}, {"posz", "0"}, {"normx", nx}, {"normy", "0"}, {"normz", "0"}, {"orthx", "0"}, {"orthy", "0"}, {"orthz", "1"}};
    // The counter is passed by reference and goes on from call to call, so rule ids stay unique:
    // connector 20 gets 100 to 108 in componentCatalogue(), connector 21 gets 109 to 117.
    for (const auto& [name, formula] : rules)
        c.rules.push_back({ruleId++, name, formula, 0, connectorId});
}

// The placement rules of a primitive at the origin, unturned.
void addPlacementRules(CatalogueFixture& c, int& ruleId, int primitiveId)
{
    for (const char* name : {"posx", "posy", "posz", "orix", "oriy", "oriz"})
        c.rules.push_back({ruleId++, name, "0", 1, primitiveId});
}

}  // namespace

// Extends the flange with types that lack some of their parts: type 14 has a component but no
// dimensions, connectors or primitives, type 15 has a connector alone, and type 16 has primitives
// without connectors.
CatalogueFixture CatalogueFixture::componentCatalogue()
{
    CatalogueFixture c = flangeCatalogue();
    // The flange's own two rules are dropped in favour of a complete set for its connectors and
    // primitive.
    c.rules.clear();
    int ruleId = 100;
    // The two connectors face away from each other along X, the second at ff, which is 12.5. The
    // radius rule added below gives 279.4 / 2 = 139.7.
    addConnectorRules(c, ruleId, 20, "0", "-1");
    addConnectorRules(c, ruleId, 21, "ff", "1");
    addPlacementRules(c, ruleId, 30);
    c.rules.push_back({ruleId++, "radius", "da/2", 1, 30});
    c.rules.push_back({ruleId++, "len", encipheredValue("ff"), 1, 30});

    c.componentTypes.push_back({12, "Elbow", 1, 101, "", "", 1});
    c.componentTypes.push_back({13, "Tee", 1, 102, "", "", 1});
    c.componentTypes.push_back({14, "Nothing", 1, 120, "", "", 1});
    c.componentTypes.push_back({15, "Lug", 1, 121, "", "", 1});
    c.componentTypes.push_back({16, "Skipping", 1, 122, "", "", 1});
    c.components.push_back({101, "ELL", 3, "", "4", 12, 7});
    c.components.push_back({102, "TEE", 3, "", "4", 13, 7});
    c.components.push_back({103, "NIL", 3, "", "", 14, 7});
    c.components.push_back({104, "LUG", 3, "", "", 15, 7});
    c.components.push_back({105, "SKIP", 3, "", "", 16, 7});
    c.dimensions.push_back({10, 101, "an", "90"});
    c.dimensions.push_back({11, 102, "an", "90"});
    c.dimensions.push_back({12, 105, "neg", "-5"});
    // Elbow, tee and lug get one connector each, at the origin and facing +X, with the full nine
    // rules.
    for (const auto& [connectorId, typeId] : {std::pair{22, 12}, {23, 13}, {24, 15}}) {
        c.connectors.push_back({connectorId, typeId, 0, 1, 0});
        addConnectorRules(c, ruleId, connectorId, "0", "1");
    }
    // Of these three, primitive 31 is left without rules, 32 gets placement and lengths, and 33
    // just the rule added last.
    c.primitives.push_back({31, 16, 6});
    c.primitives.push_back({32, 16, 5});
    c.primitives.push_back({33, 16, 8});
    addPlacementRules(c, ruleId, 32);
    for (const char* name : {"xlen", "ylen", "zlen"})
        c.rules.push_back({ruleId++, name, "2", 1, 32});
    // The name holds a comma, and the formula works out negative: neg is -5 for component 105, so
    // the result is -10.
    c.rules.push_back({ruleId++, "param,depth", "neg*2", 1, 33});
    return c;
}

// Expects a path without these tables, since CREATE TABLE fails on a file that already has them.
// False is returned if opening or a statement fails.
bool CatalogueFixture::write(const std::string& path) const
{
    // Qt connections are known by name across the program, so a running number keeps two writes
    // apart.
    static int written = 0;
    const std::string name = "catalogue fixture " + std::to_string(++written);
    bool ok = false;
    {
        int dialect = -1;
        QSqlDatabase connection = openDatabaseConnection(name, dialect, path, SqliteAccess::ReadWrite);
        if (connection.isOpen()) {
            QSqlQuery query(connection);
            // A failure skips the remaining statements and the COMMIT, so a partly filled
            // catalogue is not committed.
            ok = query.exec("BEGIN");
            for (const char* statement : schema)
                ok = ok && query.exec(QString::fromLatin1(statement));
            ok = ok && writeRows(query, *this) && query.exec("COMMIT");
        }
    }
    // Comes after the inner block so that the query and the connection handle are gone first.
    closeDatabaseConnection(name);
    return ok;
}

// Writes the file, then opens it as a catalogue with the given id. The caller owns the result,
// which is null if either step fails.
std::unique_ptr<ForgeDatabase> CatalogueFixture::open(const std::string& path, int id) const
{
    if (!write(path))
        return nullptr;
    auto catalogue = std::make_unique<ForgeDatabase>(path, path, id);
    if (!catalogue->open())
        return nullptr;
    return catalogue;
}

// The file name is joined on before suitePath() converts the whole path.
std::string fixturePath(const std::string& nativeFolder, const std::string& name)
{
    return suitePath(nativeFolder + "/" + name);
}

// Three kinds of table: flanges with ratings and single sizes, gaskets without ratings, and
// reducers with composite sizes. Flanges and gaskets use standard 7, reducers standard 8.
CatalogueFixture CatalogueFixture::standardsCatalogue()
{
    CatalogueFixture c;
    c.standards = {{7, "ANSI B16.5"}, {8, "ANSI B16.9"}};
    c.disciplines = {{1, "Piping"}};
    c.cellLibraries = {{3, "flanges.cel"}};
    c.typeFilters = {{1, "Weld Neck"}, {2, "Butt Weld"}};
    c.componentTypes = {
        {10, "Weld Neck Flange", 1, 100, "", "", 1},
        {11, "Spiral Wound Gasket", 1, 113, "", "", 2},
        {12, "Concentric Reducer", 1, 103, "", "", 2},
    };
    // The sizes are in text order, not by value: "1/2" comes after "1 1/2". The ratings below are
    // out of order as well, so a reader that keeps the stored order gives neither ascending.
    const char* const flangeSizes[] = {"1", "1 1/2", "1/2", "2", "3/4"};
    int id = 200;
    for (const char* rating : {"600", "150", "300"}) {
        for (const char* size : flangeSizes) {
            // Leaves a hole in the grid at rating 600, size 2. The id is counted up only for rows
            // added, so the 14 flanges have ids 200 to 213 without a gap.
            if (std::string(rating) == "600" && std::string(size) == "2")
                continue;
            c.components.push_back({id++, std::string("WN-") + rating + "-" + size, 3, rating, size, 10, 7});
        }
    }
    // Size 2 is stored before size 1, so ascending sizes cannot come from the ids.
    c.components.push_back({300, "SWG-2", 3, "", "2", 11, 7});
    c.components.push_back({301, "SWG-1", 3, "", "1", 11, 7});
    c.components.push_back({310, "CR-6x4", 3, "", "6 x 4", 12, 8});
    c.components.push_back({311, "CR-4x3", 3, "", "4 x 3", 12, 8});
    c.components.push_back({312, "CR-6x3", 3, "", "6 x 3", 12, 8});
    return c;
}

// Has several types under one code: three flanges share 100 and two reducers share 103, so the
// description is needed to tell them apart.
CatalogueFixture CatalogueFixture::autoPlantCatalogue()
{
    CatalogueFixture c;
    c.standards = {{7, "ANSI B16.5"}};
    c.disciplines = {{1, "Piping"}};
    c.cellLibraries = {{3, "fittings.cel"}};
    c.typeFilters = {{1, "Fittings"}};
    c.componentTypes = {
        {50, "Slip On Flange", 1, 100, "", "", 1},
        {51, "Blank Flange", 1, 100, "", "", 1},
        {52, "Weld Neck Flange", 1, 100, "", "", 1},
        {53, "Gate Valve", 1, 102, "", "", 1},
        {54, "Equal Tee", 1, 104, "", "", 1},
        {55, "Eccentric Reducer", 1, 103, "", "", 1},
        {56, "Concentric Reducer", 1, 103, "", "", 1},
    };
    // Composite sizes appear with and without spaces around the "x", and the equal tee and
    // concentric reducer also have components with a single size.
    c.components = {
        {500, "SOF-6", 3, "150", "6", 50, 7},
        {501, "BLF-6", 3, "150", "6", 51, 7},
        {502, "WNF-6", 3, "150", "6", 52, 7},
        {503, "GV-6", 3, "150", "6", 53, 7},
        {504, "TEE-884", 3, "", "8x8x4", 54, 7},
        {505, "TEE-8", 3, "", "8", 54, 7},
        {506, "ER-86", 3, "", "8x6", 55, 7},
        {507, "CR-86", 3, "", "8 x 6", 56, 7},
        {508, "CR-8", 3, "", "8", 56, 7},
    };
    // Dimension ids also start at 500, which does not clash with the components because the tables
    // have separate keys. Four components with five dimensions take 500 to 519, and the five
    // fittings below, with two each, take 520 to 529.
    int id = 500;
    for (int component : {500, 501, 502, 503}) {
        c.dimensions.push_back({id++, component, "dd", "0.0254"});
        c.dimensions.push_back({id++, component, "da", "0.28"});
        c.dimensions.push_back({id++, component, "db", "0.2"});
        c.dimensions.push_back({id++, component, "ff", "0.002"});
        c.dimensions.push_back({id++, component, "rf", "0.005"});
    }
    for (int component : {504, 505, 506, 507, 508}) {
        c.dimensions.push_back({id++, component, "da", "0.2191"});
        c.dimensions.push_back({id++, component, "db", "0.1143"});
    }
    // Only type 50 has names for CAD packages, and it has two, one for each package.
    c.cadNames = {{50, "AUTOPLANT", "FLANGE_SO"}, {50, "PCFSIMPLE", "FLANGE"}};
    return c;
}
