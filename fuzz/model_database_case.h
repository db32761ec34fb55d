#pragma once
// A model rebuilt from a model database made of arbitrary bytes, shared by
// the fuzz target and the test that reads its kept inputs back. Two
// readings of one input:
//  - the bytes as a SQLite file, opened as the model-database connection;
//  - a database of the program's eight model tables whose rows are filled
//    from the bytes: every value a NULL, an integer of any size, a real
//    (NaN and infinities among them), a text or a blob, and the keys small
//    numbers that point at other rows, at their own row or nowhere.
// Each is rebuilt into a model window of its own. Answers the number of
// viewpoints the rebuilt windows gained; no crash, hang or leak. The window
// needs a widget application.

#include "modeller/database/DatabaseConnection.h"
#include "modeller/database/ModelDatabase.h"
#include "modeller/database/SqlDialect.h"
#include "modeller/database/SqlStatements.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "core/NativePath.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace model_database_case {

inline void noTrace(const std::string&) {}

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
        switch (byte() % 8) {
        case 0: return QVariant();
        case 1: return QVariant(static_cast<qlonglong>(integer()));
        case 2: {
            const int64_t bits = integer();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return QVariant(d);
        }
        case 3:
        case 4:
            // A key: another row's, its own, or one that is not there.
            return QVariant(static_cast<int>(byte() % 12) - 2);
        case 5: {
            const size_t n = byte() % 24;
            QByteArray blob;
            for (size_t i = 0; i < n; ++i)
                blob.append(static_cast<char>(byte()));
            return QVariant(blob);
        }
        case 6: {
            const int64_t bits = integer();
            float f;
            const int32_t low = static_cast<int32_t>(bits);
            std::memcpy(&f, &low, sizeof f);
            return QVariant(static_cast<double>(f));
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

// Rebuilds "fuzz" from the connection in a new model window; the number of
// viewpoints it added.
inline int rebuild(const QSqlDatabase& connection)
{
    setModelDatabaseConnection(connection, SqlDialectSqlite);
    int added = 0;
    {
        auto window = std::make_unique<threeDrawMulti_c>(true);
        RotVkNode* root = window->getRootNode();
        const int before = root->getChildCount();
        // The rebuild reports its plans on standard output.
        std::ostringstream quiet;
        std::streambuf* const previous = std::cout.rdbuf(quiet.rdbuf());
        root->buildFromModelDatabase("fuzz");
        std::cout.rdbuf(previous);
        added = root->getChildCount() - before;
    }
    setModelDatabaseConnection(QSqlDatabase(), -1);
    return added;
}

inline int readModelDatabase(const uint8_t* data, size_t size)
{
    const SqlTraceHook previousTrace = setSqlTraceHook(&noTrace);
    int added = 0;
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
        QSqlDatabase connection =
            openDatabaseConnection("fuzz raw", dialect, suitePath(raw.toStdString()), SqliteAccess::ReadWrite);
        if (connection.isOpen())
            added += rebuild(connection);
        connection = QSqlDatabase();
        closeDatabaseConnection("fuzz raw");
    }
    {
        // The program's tables, filled from the bytes.
        const QString built = folder.filePath("built.db");
        int dialect = -1;
        QSqlDatabase connection =
            openDatabaseConnection("fuzz built", dialect, suitePath(built.toStdString()), SqliteAccess::ReadWrite);
        if (connection.isOpen() && createModelDatabase("Pyx_fuzz", connection, SqlDialectSqlite) == 0) {
            Reader in{data, size};
            // Every column, idd first (a NULL takes the next key).
            const struct {
                const char* table;
                int columns;
            } tables[] = {{"db_model", 9},        {"db_matrices", 17}, {"db_viewpoints", 3}, {"db_images", 4},
                          {"db_survey_points", 6}, {"db_targets", 12},  {"db_plans", 14},     {"db_pictures", 7}};
            for (int row = 0; row < 64 && in.at < size; ++row) {
                const auto& t = tables[in.byte() % 8];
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
            added += rebuild(connection);
        }
        connection = QSqlDatabase();
        closeDatabaseConnection("fuzz built");
    }
    setSqlTraceHook(previousTrace);
    return added;
}

} // namespace model_database_case
