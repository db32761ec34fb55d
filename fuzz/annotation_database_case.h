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
#include "modeller/database/DatabaseConnection.h"
#include "modeller/database/SqlDialect.h"
#include "modeller/database/SqlStatements.h"

#include "core/NativePath.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace annotation_database_case {

inline bool databaseMode() { return true; }
inline void noTrace(const std::string&) {}
inline int noMessage(const char*, int) { return 0; }

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t byte() { return at < size ? data[at++] : 0; }
    int64_t integer()
    {
        int64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | byte();
        return v;
    }
    QVariant value()
    {
        switch (byte() % 6) {
        case 0: return QVariant();
        case 1: return QVariant(static_cast<qlonglong>(integer()));
        case 2: {
            const int64_t bits = integer();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return QVariant(d);
        }
        case 3: return QVariant(static_cast<int>(byte()) - 3);
        case 4: {
            const size_t n = byte() % 24;
            QByteArray blob;
            for (size_t i = 0; i < n; ++i)
                blob.append(static_cast<char>(byte()));
            return QVariant(blob);
        }
        default: {
            const size_t n = byte() % 24;
            std::string text;
            for (size_t i = 0; i < n; ++i)
                text += static_cast<char>(byte());
            return QVariant(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        }
        }
    }
};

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
    int kept = 0;
    QTemporaryDir folder;
    {
        // The bytes as a file.
        const QString raw = folder.filePath("raw.db");
        QFile file(raw);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
            file.close();
        }
        int dialect = -1;
        QSqlDatabase connection = openDatabaseConnection("fuzz raw", dialect, suitePath(raw.toStdString()));
        if (connection.isOpen())
            kept += loadStore(connection);
        connection = QSqlDatabase();
        closeDatabaseConnection("fuzz raw");
    }
    {
        // The program's tables, filled from the bytes.
        const QString built = folder.filePath("built.db");
        int dialect = -1;
        QSqlDatabase connection =
            openDatabaseConnection("fuzz built", dialect, suitePath(built.toStdString()), SqliteAccess::ReadWrite);
        if (connection.isOpen() && ensureAnnotationTables(connection, SqlDialectSqlite) == 0) {
            Reader in{data, size};
            const struct {
                const char* table;
                int columns;
            } tables[] = {{"db_annotations", 28}, {"db_annotation_scans", 8}, {"db_fonts", 5}};
            for (int row = 0; row < 64 && in.at < size; ++row) {
                const auto& t = tables[in.byte() % 3];
                std::string sql = std::string("INSERT INTO ") + t.table + " VALUES (";
                for (int c = 0; c < t.columns; ++c)
                    sql += c ? ", ?" : "?";
                sql += ")";
                QSqlQuery insert(connection);
                insert.prepare(QString::fromStdString(sql));
                for (int c = 0; c < t.columns; ++c)
                    insert.addBindValue(in.value());
                insert.exec();
            }
            kept += loadStore(connection);
        }
        connection = QSqlDatabase();
        closeDatabaseConnection("fuzz built");
    }
    setAnnotationMessageCallback(nullptr);
    setSqlTraceHook(previousTrace);
    setAnnotationModeHook(previousMode);
    return kept;
}

} // namespace annotation_database_case
