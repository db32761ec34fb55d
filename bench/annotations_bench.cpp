// One change (add, rename, delete) in a store of 10,000 annotations, in file
// mode (lock, digest check, whole file rewritten through the crash-safe
// replace, unlock) and in SQLite mode (tables digest, rows changed, digest
// again), beside their floors: a plain write of the file's bytes, and a
// SELECT * of both annotation tables.

#include "modeller/annotations/Annotation.h"
#include "modeller/annotations/AnnotationStore.h"
#include "modeller/database/DatabaseConnection.h"
#include "modeller/database/SqlDialect.h"
#include "modeller/database/SqlStatements.h"

#include "core/NativePath.h"
#include "core/ReplaceFile.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

// Every fixture fills its store to this count before timing starts. Numbers from here up are left
// for the annotations added during a run, so their labels differ from the filled ones.
constexpr int annotationCount = 10000;

// Plain functions, because the mode and trace hooks are given their addresses. A fixed answer
// holds the store to one mode for a whole benchmark.
bool databaseMode() { return true; }
bool fileMode() { return false; }
void noTrace(const std::string&) {}

// Built on the first call and kept until exit. QCoreApplication holds on to argc and argv by
// reference, so those are static too.
QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "annotations_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The remainders spread the annotations over 20 categories and 50 scans: i = 9999 gives "category
// 19", "scan49.wzc" and the pair 999, 399. Each one also gets a second scan, "near.wzc", whose
// flag is true for even i.
Annotation* makeAnnotation(AnnotationStore& store, int i)
{
    auto* a = new Annotation(AnnotationLabelled, "label " + std::to_string(i), "category " + std::to_string(i % 20),
                             Vector(i * 0.01, i * 0.02, 1.5), "scan" + std::to_string(i % 50) + ".wzc", i % 1000,
                             i % 800, nullptr, &store);
    a->addParent2D("near.wzc", std::make_unique<AnnotationScan>("near.wzc", a, nullptr), i % 2 == 0);
    return a;
}

// The three changes in turn, each through the store's change sequence.
void change(AnnotationStore& store, int& step)
{
    bool refreshed = false;
    store.lockAndRefresh(refreshed);
    switch (step++ % 3) {
    case 0: {
        // step has already been raised by the switch: the first add, at step 0, makes number 10001
        // and the next, at step 3, number 10004.
        Annotation* a = makeAnnotation(store, annotationCount + step);
        a->insertIntoDatabase();
        store.addAnnotation(a);
        break;
    }
    case 1: {
        Annotation* a = store.firstAnnotation();
        // The row is changed while a->label still holds the old text; the object in memory
        // follows.
        a->updateLabelInDatabase(a->label + "x");
        a->label += "x";
        break;
    }
    default: {
        // The last annotation is found by walking the whole store, so the time of a delete
        // includes that pass.
        Annotation* last = nullptr;
        for (Annotation* a = store.firstAnnotation(); a; a = store.nextAnnotation())
            last = a;
        store.removeAnnotation(last);
        break;
    }
    }
    store.saveAndUnlock();
}

struct FileStore {
    // Declared first and so destroyed last: the folder outlives the store that has its file open.
    QTemporaryDir folder;
    std::string path;
    std::unique_ptr<AnnotationStore> store;
    FileStore()
    {
        path = suitePath(folder.filePath("model.ann").toStdString());
        store = std::make_unique<AnnotationStore>();
        store->openFile(path);
        bool refreshed = false;
        // One lock and one save surround the whole fill, instead of a rewrite for each annotation.
        store->lockAndRefresh(refreshed);
        for (int i = 0; i < annotationCount; ++i)
            store->addAnnotation(makeAnnotation(*store, i));
        store->saveAndUnlock();
    }
};

void BM_FileModeChange(benchmark::State& state)
{
    // Set before the fixture, whose constructor already locks and saves the store.
    setAnnotationModeHook(&fileMode);
    FileStore fixture;
    int step = 0;
    // The reported time is a mean over adds, renames and deletes together.
    for (auto _ : state)
        change(*fixture.store, step);
    setAnnotationModeHook(nullptr);
}
BENCHMARK(BM_FileModeChange)->Unit(benchmark::kMillisecond);

void BM_FileBytesPlainWrite(benchmark::State& state)
{
    FileStore fixture;
    // Taken once outside the loop, so that building the text is not timed.
    const std::string bytes = fixture.store->fileText();
    const std::string target = nativePath(fixture.path) + ".plain";
    for (auto _ : state) {
        // The stream closes at the end of each pass, so its flush is timed as well.
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_FileBytesPlainWrite)->Unit(benchmark::kMillisecond);

void BM_FileBytesCrashSafeWrite(benchmark::State& state)
{
    FileStore fixture;
    const std::string bytes = fixture.store->fileText();
    for (auto _ : state) {
        // Writes the same text as the plain write, so the difference between the two is the cost
        // of the replace.
        ReplaceFile out(fixture.path + ".safe");
        out.out() << bytes;
        out.commit();
    }
}
BENCHMARK(BM_FileBytesCrashSafeWrite)->Unit(benchmark::kMillisecond);

struct DatabaseStore {
    QTemporaryDir folder;
    QSqlDatabase connection;
    std::unique_ptr<AnnotationStore> store;
    DatabaseStore()
    {
        // Qt's SQL drivers need an application object before a connection is opened.
        application();
        setSqlTraceHook(&noTrace);
        setAnnotationModeHook(&databaseMode);
        int dialect = -1;
        connection = openDatabaseConnection("bench", dialect, suitePath(folder.filePath("a.db").toStdString()),
                                            SqliteAccess::ReadWrite);
        ensureAnnotationTables(connection, SqlDialectSqlite);
        store = std::make_unique<AnnotationStore>();
        store->setDatabase(connection, SqlDialectSqlite);
        // One transaction for the whole fill; otherwise SQLite would commit each insert by itself.
        QSqlQuery("BEGIN", connection);
        for (int i = 0; i < annotationCount; ++i) {
            Annotation* a = makeAnnotation(*store, i);
            a->insertIntoDatabase();
            store->addAnnotation(a);
        }
        QSqlQuery("COMMIT", connection);
        store->saveAndUnlock();
    }
    ~DatabaseStore()
    {
        // The store and then the member let go of the connection before it is closed by name,
        // since Qt expects no QSqlDatabase copy in use when a connection is removed.
        store.reset();
        connection = QSqlDatabase();
        closeDatabaseConnection("bench");
        setAnnotationModeHook(nullptr);
        setSqlTraceHook(nullptr);
    }
};

void BM_SqliteModeChange(benchmark::State& state)
{
    DatabaseStore fixture;
    int step = 0;
    for (auto _ : state)
        change(*fixture.store, step);
}
BENCHMARK(BM_SqliteModeChange)->Unit(benchmark::kMillisecond);

void BM_SqliteSelectBothTables(benchmark::State& state)
{
    DatabaseStore fixture;
    for (auto _ : state) {
        for (const char* sql : {"SELECT * FROM db_annotations", "SELECT * FROM db_annotation_scans"}) {
            QSqlQuery query(fixture.connection);
            query.exec(sql);
            int columns = query.record().count();
            // Each value of each row is fetched, so the floor includes the conversion to QVariant
            // and not just the stepping.
            while (query.next()) {
                for (int i = 0; i < columns; ++i)
                    benchmark::DoNotOptimize(query.value(i));
            }
        }
    }
}
BENCHMARK(BM_SqliteSelectBothTables)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
