// The "Standard Objects Tables" dialog's first opening over a large
// catalogue (every table listed, read and given its page), beside the floor
// of the same selects through the SQLite C API alone.
//
// The catalogue: 1,500 component types (tables) in three standards, each
// with 8 sizes in 4 ratings: 48,000 components.

#include "modeller/components/tests/CatalogueFixture.h"

#include "modeller/components/Forge.h"
#include "modeller/components/standards/StandardsSchema.h"
#include "modeller/components/standards/StandardsTableIndex.h"
#include "modeller/view3d/dialogs/StandardsTablesPopUp.h"
#include "modeller/shell/MessageBox.h"
#include "scanexchange/ProcessingHooks.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int tableCount = 1500;
constexpr int sizesPerTable = 8;
const char* const ratings[] = {"150", "300", "600", "900"};
const char* const sizes[] = {"1/2", "3/4", "1", "1 1/2", "2", "3", "4", "6"};
const int typeCodes[] = {100, 107, 101, 99, 103, 104};

int noMessage(const char*, int) { return 1; }
void noWarning(const std::string&, const std::string&) {}

// The catalogue folder, written once.
struct LargeCatalogue {
    QTemporaryDir root;
    std::string file;

    LargeCatalogue()
    {
        QDir(root.path()).mkpath("bin");
        QDir(root.path()).mkpath("standards");
        setProgramDirectory(root.filePath("bin").toStdString() + "/");
        CatalogueFixture c = CatalogueFixture::standardsCatalogue();
        c.standards = {{7, "ANSI B16.5"}, {8, "ANSI B16.9"}, {9, "BS 1560"}};
        c.componentTypes.clear();
        c.components.clear();
        int component = 1;
        for (int t = 0; t < tableCount; ++t) {
            const int typeId = 1000 + t;
            c.componentTypes.push_back({typeId, "Table_" + std::to_string(t), 1, typeCodes[t % 6], "", "", 1 + t % 2});
            for (int s = 0; s < sizesPerTable; ++s) {
                for (const char* rating : ratings) {
                    c.components.push_back({component, "K" + std::to_string(component), 3, rating, sizes[s], typeId,
                                            7 + t % 3});
                    ++component;
                }
            }
        }
        file = fixturePath(root.filePath("standards").toStdString(), "large.sq");
        if (!c.write(file))
            std::abort();
    }
};

LargeCatalogue& catalogue()
{
    static LargeCatalogue made;
    return made;
}

void BM_DialogFirstOpening(benchmark::State& state)
{
    catalogue();
    std::size_t tables = 0;
    for (auto _ : state) {
        Forge engine;
        StandardsTableIndex index(&engine);
        StandardsTablesPopUp dialog(nullptr, nullptr, false, &index);
        dialog.addTraversedTables();
        tables = dialog.getAllTables().size();
        benchmark::DoNotOptimize(tables);
    }
    state.counters["tables"] = static_cast<double>(tables);
}
BENCHMARK(BM_DialogFirstOpening)->Unit(benchmark::kMillisecond)->Iterations(3);

std::string columnText(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

// The same selects, each row's texts copied out, nothing else.
void BM_SqliteFloor(benchmark::State& state)
{
    const std::string native = catalogue().root.filePath("standards/large.sq").toStdString();
    std::size_t cells = 0;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(native.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            std::abort();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        struct Table {
            int type, standard;
            std::string discipline, standardName, description, filter;
        };
        std::vector<Table> list;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, standards_sql::countTableTypes, -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_int(statement, 0));
        sqlite3_finalize(statement);
        sqlite3_prepare_v2(db, standards_sql::listTablesWithFilters, -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            list.push_back({sqlite3_column_int(statement, 3), sqlite3_column_int(statement, 4),
                            columnText(statement, 0), columnText(statement, 1), columnText(statement, 2),
                            columnText(statement, 5)});
        sqlite3_finalize(statement);
        sqlite3_stmt* sizeQuery = nullptr;
        sqlite3_stmt* ratingQuery = nullptr;
        sqlite3_stmt* componentQuery = nullptr;
        sqlite3_prepare_v2(db, standards_sql::tableSizes, -1, &sizeQuery, nullptr);
        sqlite3_prepare_v2(db, standards_sql::tableRatings, -1, &ratingQuery, nullptr);
        sqlite3_prepare_v2(db, standards_sql::tableComponents, -1, &componentQuery, nullptr);
        cells = 0;
        for (const Table& table : list) {
            std::vector<std::string> texts;
            for (sqlite3_stmt* query : {sizeQuery, ratingQuery}) {
                sqlite3_reset(query);
                sqlite3_bind_int(query, 1, table.type);
                sqlite3_bind_int(query, 2, table.standard);
                while (sqlite3_step(query) == SQLITE_ROW)
                    texts.push_back(columnText(query, 0));
            }
            sqlite3_reset(componentQuery);
            sqlite3_bind_int(componentQuery, 1, table.type);
            sqlite3_bind_int(componentQuery, 2, table.standard);
            while (sqlite3_step(componentQuery) == SQLITE_ROW) {
                texts.push_back(columnText(componentQuery, 0));
                texts.push_back(columnText(componentQuery, 1));
                texts.push_back(columnText(componentQuery, 2));
                ++cells;
            }
            benchmark::DoNotOptimize(texts.data());
        }
        sqlite3_finalize(sizeQuery);
        sqlite3_finalize(ratingQuery);
        sqlite3_finalize(componentQuery);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_SqliteFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setMessageBoxEntry(&noMessage);
    setCatalogueWarningEntry(&noWarning);
    useTestCipherKey();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
