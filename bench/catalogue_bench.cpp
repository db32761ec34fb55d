// The component engine over a large catalogue: the key strings of every
// component of 10,000 (100,000 dimension rows) beside the same selects made
// through the SQLite C API with prepared statements on an indexed copy (the
// floor); and 100,000 rule evaluations through the engine's evaluator
// beside one reused muParser parser (and muParserX when it is installed),
// and beside a fresh muParser parser for every evaluation.

#include "modeller/components/Forge.h"
#include "modeller/components/RuleEvaluator.h"
#include "scanexchange/ProcessingHooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <muParser.h>
#include <sqlite3.h>

#ifdef HAVE_MUPARSERX
#include <mpParser.h>
#endif

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Together with the ten dimensions each, this gives the 100,000 rows of BasicDimensions. The loops
// also use it as the last component number, since numbering starts at 1.
constexpr int componentCount = 10000;
constexpr int dimensionsPerComponent = 10;
constexpr int evaluationCount = 100000;
// Must equal the name that writeCatalogue inserts into Standards, or no component would be found
// by standard.
constexpr const char* standardName = "ANSI B16.5";

// INTEGER PRIMARY KEY columns are SQLite's row ids, so a lookup by id is fast even without an
// index. A search by componentName, or of BasicDimensions by componentId, has to scan the table
// unless writeCatalogue adds the indexes. Connectors, Primitives, Rules and CADTypeEquivalences
// stay empty here.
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

// The array bound ties the list to dimensionsPerComponent: with too few names the rest would be
// null pointers, with too many it would not compile.
const char* const dimensionNames[dimensionsPerComponent] = {"da", "db", "dd", "ff", "rf", "bk", "w", "h", "l", "t"};

// The writer and both catalogue benchmarks take their names from here, so every name looked up is
// one that was inserted.
std::string componentName(int i) { return "FLG-" + std::to_string(i); }

// A failing statement is printed to stderr and the run goes on. SQLite allocates the message, so
// it is released with sqlite3_free, which accepts null.
void execute(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, message ? message : "");
        sqlite3_free(message);
    }
}

// A catalogue of flanges of one standard without indexes (as a catalogue
// file may come), and the same file with the indexes the floor's selects use.
void writeCatalogue(const std::string& path, bool indexed)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // One transaction holds all the inserts. Without it SQLite would commit each of the 110,000
    // component and dimension rows separately, which is far slower.
    execute(db, "BEGIN");
    for (const char* statement : schema)
        execute(db, statement);
    execute(db, "INSERT INTO Standards VALUES (7, 'ANSI B16.5')");
    execute(db, "INSERT INTO Disciplines VALUES (1, 'Piping')");
    execute(db, "INSERT INTO CellLibraries VALUES (3, 'flanges.cel')");
    execute(db, "INSERT INTO TypeFilters VALUES (1, 'Weld Neck')");
    execute(db, "INSERT INTO ComponentTypes VALUES (10, 'Weld Neck Flange', 1, 100, '', '', 1)");
    sqlite3_stmt* component = nullptr;
    // The fixed values 3, 10 and 7 are the ids of the library, component type and standard
    // inserted above. The floor's join by name needs the type and the standard to exist.
    sqlite3_prepare_v2(db, "INSERT INTO Components VALUES (?, ?, 3, '150#', ?, 10, 7)", -1, &component, nullptr);
    sqlite3_stmt* dimension = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO BasicDimensions VALUES (?, ?, ?, ?)", -1, &dimension, nullptr);
    // Runs on across components to stay unique: component 1 gets ids 1 to 10, component 2 gets 11
    // to 20.
    int dimensionId = 1;
    for (int i = 1; i <= componentCount; ++i) {
        const std::string name = componentName(i);
        // Sizes cycle through 1 to 48: i = 47 gives 48 and i = 48 gives 1.
        const std::string size = std::to_string(i % 48 + 1);
        sqlite3_bind_int(component, 1, i);
        // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on the life
        // of this loop's local strings. Parameters are counted from 1.
        sqlite3_bind_text(component, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(component, 3, size.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(component);
        // A statement must be reset before it can be bound again for the next row.
        sqlite3_reset(component);
        for (int d = 0; d < dimensionsPerComponent; ++d) {
            // std::to_string writes six decimals, so component 5 with d = 3 stores the text
            // "0.008000".
            const std::string value = std::to_string(0.001 * (i + d));
            sqlite3_bind_int(dimension, 1, dimensionId++);
            sqlite3_bind_int(dimension, 2, i);
            // These names are string literals that live as long as the program, so SQLite may keep
            // the pointer without a copy.
            sqlite3_bind_text(dimension, 3, dimensionNames[d], -1, SQLITE_STATIC);
            sqlite3_bind_text(dimension, 4, value.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(dimension);
            sqlite3_reset(dimension);
        }
    }
    // Both statements are finalized before the close, because sqlite3_close refuses to close a
    // connection that still has open statements.
    sqlite3_finalize(component);
    sqlite3_finalize(dimension);
    // The indexes are built after the rows are in, which costs less than updating them on each
    // insert. They serve the floor's search by component name and its search for a component's
    // dimensions.
    if (indexed) {
        execute(db, "CREATE INDEX componentNames ON Components (componentName)");
        execute(db, "CREATE INDEX dimensionOwners ON BasicDimensions (componentId)");
    }
    execute(db, "COMMIT");
    sqlite3_close(db);
}

// Takes the place of the warning output, so that no message is printed during the runs.
void ignoreWarning(const std::string&, const std::string&) {}

// Holds the temporary folder with both catalogues; QTemporaryDir removes it when this object is
// destroyed. The plain file goes under standards beside bin, the indexed copy into a folder of its
// own.
struct CatalogueFolder {
    CatalogueFolder()
    {
        // Static because QCoreApplication refers to argc and argv for as long as it exists.
        static int argc = 1;
        static char name[] = "catalogue_bench";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr)
            new QCoreApplication(argc, argv);
        QDir top(root.path());
        top.mkpath("bin");
        top.mkpath("standards");
        top.mkpath("floor");
        writeCatalogue(top.filePath("standards/catalogue.sq").toStdString(), false);
        floorPath = top.filePath("floor/catalogue.sq").toStdString();
        writeCatalogue(floorPath, true);
        // filePath returns the path without a closing slash, so one is added.
        setProgramDirectory(top.filePath("bin").toStdString() + "/");
        setCatalogueWarningEntry(&ignoreWarning);
    }
    QTemporaryDir root;
    std::string floorPath;
};

// The first caller writes both catalogues. The benchmarks call this before their timed loops, so
// the writing is not measured.
CatalogueFolder& folder()
{
    static CatalogueFolder made;
    return made;
}

// Every component's key string from a fresh engine (its caches empty; the
// catalogue opened and checked outside the timing).
void BM_EngineKeyStrings(benchmark::State& state)
{
    folder();
    std::vector<std::string> names;
    for (int i = 1; i <= componentCount; ++i)
        names.push_back(componentName(i));
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The clock stands still while the engine is made and connected, and again while it is
        // destroyed. Each pass therefore times the lookups of one new engine, without any gain
        // from an earlier pass.
        state.PauseTiming();
        auto engine = std::make_unique<Forge>();
        engine->connectCatalogues();
        state.ResumeTiming();
        std::string text;
        for (const std::string& name : names) {
            if (!engine->getComponentKeyString(name, standardName, text))
                state.SkipWithError("component not found");
            // Adding up the lengths and passing the sum to DoNotOptimize gives the strings a use.
            bytes += text.size();
        }
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * componentCount);
}

// The floor: the same three selects per component (the component by name
// and standard, its row, its dimensions) through prepared statements.
void BM_SqliteSelectFloor(benchmark::State& state)
{
    folder();
    sqlite3* db = nullptr;
    // Opened read-only, since the floor does nothing but select.
    sqlite3_open_v2(folder().floorPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* byName = nullptr;
    sqlite3_stmt* row = nullptr;
    sqlite3_stmt* dimensions = nullptr;
    // The statements are prepared once, so parsing and planning the SQL stay out of the timing.
    // The joins tie the name to a standard and to an existing component type.
    sqlite3_prepare_v2(db,
                       "SELECT Components.componentId FROM Components, ComponentTypes, Standards WHERE "
                       "Components.componentName = ? AND ComponentTypes.componentTypeId = Components.componentTypeId "
                       "AND Standards.standardId = Components.standardId AND Standards.name = ?",
                       -1, &byName, nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT componentName, cellLibraryId, rating, size, componentTypeId, standardId FROM "
                       "Components WHERE componentId = ?",
                       -1, &row, nullptr);
    sqlite3_prepare_v2(db, "SELECT dimensionId, name, stringVal FROM BasicDimensions WHERE componentId = ?", -1,
                       &dimensions, nullptr);
    // The whole file in SQLite's own page cache, read once before timing.
    sqlite3_exec(db, "PRAGMA cache_size = -131072", nullptr, nullptr, nullptr);
    // The two counts have conditions on indexed columns and can be answered from the indexes. The
    // last sum needs stringVal, which is held in the table alone, so the table's pages are read
    // too. The negative cache size above is in KiB: 131072 KiB is 128 MiB.
    sqlite3_exec(db, "SELECT count(componentId) FROM BasicDimensions WHERE componentId > 0", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "SELECT count(*) FROM Components WHERE componentName > ''", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "SELECT sum(length(componentName)) FROM Components", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "SELECT sum(length(stringVal)) FROM BasicDimensions", nullptr, nullptr, nullptr);
    std::vector<std::string> names;
    for (int i = 1; i <= componentCount; ++i)
        names.push_back(componentName(i));
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& name : names) {
            // The names outlive the loop, so SQLITE_STATIC spares a copy that would otherwise be
            // timed.
            sqlite3_bind_text(byName, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_STATIC);
            sqlite3_bind_text(byName, 2, standardName, -1, SQLITE_STATIC);
            if (sqlite3_step(byName) != SQLITE_ROW) {
                state.SkipWithError("component not found");
                break;
            }
            // The id is read before the reset, because the reset ends the current row and its
            // column values.
            const int id = sqlite3_column_int(byName, 0);
            sqlite3_reset(byName);
            sqlite3_bind_int(row, 1, id);
            // Asking for the byte length makes SQLite fetch each of the six columns, and turn the
            // integer ones into text, so the row is really read.
            if (sqlite3_step(row) == SQLITE_ROW)
                for (int c = 0; c < 6; ++c)
                    bytes += static_cast<std::size_t>(sqlite3_column_bytes(row, c));
            sqlite3_reset(row);
            sqlite3_bind_int(dimensions, 1, id);
            while (sqlite3_step(dimensions) == SQLITE_ROW) {
                // Touches the name column and adds 1 when it is not NULL, then adds the length of
                // the value text. The dimension id is selected but not read.
                bytes += reinterpret_cast<const char*>(sqlite3_column_text(dimensions, 1)) != nullptr ? 1 : 0;
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(dimensions, 2));
            }
            // Needed before the next component: binding to a statement that has been stepped but
            // not reset is an error in SQLite.
            sqlite3_reset(dimensions);
        }
    }
    sqlite3_finalize(byName);
    sqlite3_finalize(row);
    sqlite3_finalize(dimensions);
    sqlite3_close(db);
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * componentCount);
}

// A component's dimensions, as the rules ask them.
class BenchDimensions : public DimensionInterface {
public:
    // Returns 0 when the name is known and 1 when it is not, leaving `value` untouched in that
    // case. The lookup uses find, since operator[] would insert unknown names.
    int getDimensionValue(const std::string& name, double& value) override
    {
        const auto found = values.find(name);
        if (found == values.end())
            return 1;
        value = found->second;
        return 0;
    }
    // Public so the benchmarks can change "ff" between evaluations. The five names cover every
    // variable used in singleFormula and formulaMix; a formula with another variable needs an
    // entry here.
    std::map<std::string, double> values{{"da", 279.4}, {"ff", 12.5}, {"rf", 1.6}, {"an", 90.0}, {"bk", 44.5}};
};

// With the starting values this is 139.7 + 25 - 1.6 = 163.1; at ff = 19.5 it becomes 177.1. The
// parser benchmarks list its three variables by hand, so a changed formula needs changed name
// lists.
const std::string singleFormula = "da/2+ff*2-rf";
const char* const formulaMix[] = {"da/2", "ff+rf", "da/2+ff*2-rf", "sqrt(da^2+ff^2)",
                                  "sin(an)*da", "cos(an/2)*bk", "(da-ff)/2", "bk-rf*2",
                                  "tan(an/4)*ff", "da*0.5+bk*0.25", "abs(ff-da)", "ff*2",
                                  "da/4+rf", "bk/2", "an/90*da", "rf+ff+bk"};

// The engine's evaluator, one formula 100,000 times.
void BM_RuleEvaluator(benchmark::State& state)
{
    BenchDimensions component;
    double sum = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < evaluationCount; ++i) {
            // Steps ff through eight values, 12.5 to 19.5, so that consecutive evaluations differ
            // and an earlier result cannot simply be returned. The map lookup this costs is
            // present in each of the single-formula benchmarks.
            component.values["ff"] = 12.5 + (i & 7);
            double value = 0.0;
            ruleEvaluator.evaluate(singleFormula, &component, value);
            sum += value;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * evaluationCount);
}

// One muParser parser set up once, its variables read from the component
// before every evaluation: what the evaluator must do at the least.
void BM_ReusedMuParser(benchmark::State& state)
{
    BenchDimensions component;
    double sum = 0.0;
    const std::vector<std::string> names{"da", "ff", "rf"};
    // The parser keeps the addresses of these elements, so the vector gets its full size here and
    // must not be resized while the parser is in use.
    std::vector<double> values(names.size());
    mu::Parser parser;
    for (std::size_t n = 0; n < names.size(); ++n)
        parser.DefineVar(names[n], &values[n]);
    // muParser parses on the first Eval and reuses its bytecode afterwards, so nearly all
    // evaluations here are free of parsing.
    parser.SetExpr(singleFormula);
    // The values are asked through the component's interface, as the
    // evaluator must ask them.
    DimensionInterface* asked = &component;
    // Hides from the optimizer which object the pointer refers to, so the calls below stay virtual
    // and are not inlined.
    benchmark::DoNotOptimize(asked);
    for (auto _ : state) {
        for (int i = 0; i < evaluationCount; ++i) {
            component.values["ff"] = 12.5 + (i & 7);
            // Writes the current values into the bound variables; Eval then reads them through the
            // stored addresses.
            for (std::size_t n = 0; n < names.size(); ++n)
                asked->getDimensionValue(names[n], values[n]);
            sum += parser.Eval();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * evaluationCount);
}

// A new muParser parser for every evaluation: set up, parsed, evaluated.
void BM_FreshMuParserEach(benchmark::State& state)
{
    BenchDimensions component;
    double sum = 0.0;
    const std::vector<std::string> names{"da", "ff", "rf"};
    std::vector<double> values(names.size());
    for (auto _ : state) {
        for (int i = 0; i < evaluationCount; ++i) {
            component.values["ff"] = 12.5 + (i & 7);
            // Made inside the loop on purpose: each evaluation pays for registering the built-in
            // functions and operators, binding three variables and parsing the formula. Compared
            // with BM_ReusedMuParser, this shows what keeping a parser saves.
            mu::Parser parser;
            for (std::size_t n = 0; n < names.size(); ++n) {
                component.getDimensionValue(names[n], values[n]);
                parser.DefineVar(names[n], &values[n]);
            }
            parser.SetExpr(singleFormula);
            sum += parser.Eval();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * evaluationCount);
}

// The engine's evaluator over sixteen formulas in turn.
void BM_RuleEvaluatorMix(benchmark::State& state)
{
    BenchDimensions component;
    double sum = 0.0;
    // The strings are made once, so building them from the literals is not timed.
    std::vector<std::string> formulas(std::begin(formulaMix), std::end(formulaMix));
    for (auto _ : state) {
        for (int i = 0; i < evaluationCount; ++i) {
            double value = 0.0;
            // Going round the sixteen formulas gives each one exactly 100,000 / 16 = 6,250
            // evaluations a pass, and no two neighbours are the same formula. The component's
            // values stay fixed here, unlike in BM_RuleEvaluator.
            ruleEvaluator.evaluate(formulas[static_cast<std::size_t>(i) % formulas.size()], &component, value);
            sum += value;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * evaluationCount);
}

#ifdef HAVE_MUPARSERX
// One muParserX parser set up once, as the reused muParser one.
void BM_ReusedMuParserX(benchmark::State& state)
{
    BenchDimensions component;
    double sum = 0.0;
    const std::vector<std::string> names{"da", "ff", "rf"};
    // Each mup::Variable refers to one of these elements, so as with muParser the vector must keep
    // its size while the parser lives.
    std::vector<mup::Value> values(names.size(), mup::Value(0.0));
    mup::ParserX parser;
    for (std::size_t n = 0; n < names.size(); ++n)
        parser.DefineVar(names[n], mup::Variable(&values[n]));
    parser.SetExpr(singleFormula);
    for (auto _ : state) {
        for (int i = 0; i < evaluationCount; ++i) {
            component.values["ff"] = 12.5 + (i & 7);
            for (std::size_t n = 0; n < names.size(); ++n) {
                // The interface fills a double, so the value passes through a local before it is
                // assigned to the bound mup::Value.
                double value = 0.0;
                component.getDimensionValue(names[n], value);
                values[n] = value;
            }
            sum += parser.Eval().GetFloat();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * evaluationCount);
}
BENCHMARK(BM_ReusedMuParserX)->Unit(benchmark::kMillisecond);
#endif

// Times are per pass, not per lookup or evaluation: 10 ms for 100,000 evaluations means 100 ns
// each. The items-per-second figure gives the rate per component or evaluation directly.
BENCHMARK(BM_EngineKeyStrings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteSelectFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RuleEvaluator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReusedMuParser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshMuParserEach)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RuleEvaluatorMix)->Unit(benchmark::kMillisecond);

}  // namespace

// The generated main knows nothing of Qt; the application object is made by CatalogueFolder when a
// catalogue benchmark first asks for the folder.
BENCHMARK_MAIN();
