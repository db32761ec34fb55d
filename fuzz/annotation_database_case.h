#pragma once
// Annotation databases from arbitrary bytes, shared by the fuzz target and
// the test that reads its kept inputs back. Two readings of one input:
//  - the bytes as a SQLite file, opened read-only and loaded by a store;
//  - a database of the program's own tables whose rows are filled from the
//    bytes: every value a NULL, an integer of any size, a real, a text or a
//    blob, font keys that may point nowhere.
// Both load, digest and walk what they kept. Answers the number of
// annotations kept; no crash, hang or leak.

#include "modeller/annotations/Annotation.h"
#include "modeller/annotations/AnnotationStore.h"
#include "modeller/database/SqlDialect.h"
#include "modeller/database/SqlStatements.h"

#include "sql_rows_case.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <string>

namespace annotation_database_case {

inline bool databaseMode() { return true; }
inline void noTrace(const std::string&) {}
inline int noMessage(const char*, int) { return 0; }

// Values as the annotation tables take them: font keys are small numbers
// that may point nowhere.
inline sql_rows_case::Reader reader(const uint8_t* data, size_t size)
{
    using K = sql_rows_case::ValueKind;
    return {data, size, {K::Null, K::Integer, K::Real, K::Small, K::Blob, K::Text}};
}

inline int loadStore(const QSqlDatabase& connection)
{
    AnnotationStore store;
    store.setDatabase(connection, SqlDialectSqlite);
    store.loadFromDatabase();
    store.tablesDigest();
    int kept = 0;
    for (Annotation* a = store.firstAnnotation(); a; a = store.nextAnnotation()) {
        ++kept;
        bool verified = false;
        for (const AnnotationParent& parent : a->parents())
            a->findParent2D(parent.scanName, verified);
    }
    return kept;
}

inline int readDatabase(const uint8_t* data, size_t size)
{
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "annotation_database";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    const AnnotationModeHook previousMode = setAnnotationModeHook(&databaseMode);
    const SqlTraceHook previousTrace = setSqlTraceHook(&noTrace);
    setAnnotationMessageCallback(&noMessage);
    // The bytes as a file, then the program's tables filled from them.
    const int kept = sql_rows_case::readBothWays(
        reader(data, size), SqliteAccess::ReadOnly,
        {{"db_annotations", 28}, {"db_annotation_scans", 8}, {"db_fonts", 5}},
        [](QSqlDatabase& connection) { return ensureAnnotationTables(connection, SqlDialectSqlite); },
        [](QSqlDatabase& connection) { return loadStore(connection); });
    setAnnotationMessageCallback(nullptr);
    setSqlTraceHook(previousTrace);
    setAnnotationModeHook(previousMode);
    return kept;
}

}  // namespace annotation_database_case
