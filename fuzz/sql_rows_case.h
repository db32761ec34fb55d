#pragma once
// What the database fuzz cases share: values read from the input bytes as
// a table's columns take them, rows of given tables filled from those
// values, and a SQLite file on a connection of its own for one reading.

#include "modeller/database/DatabaseConnection.h"

#include "core/NativePath.h"

#include <QByteArray>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace sql_rows_case {

// The kinds of value a byte may choose.
enum class ValueKind {
    Null,
    Integer,  // eight bytes, any size
    Real,     // eight bytes as a double: NaN and infinities among them
    Small,    // a byte less 3
    Key,      // a small number: another row's key, its own or none
    Blob,     // up to 23 bytes
    Float,    // four bytes as a float, kept as a double
    Text,     // up to 23 bytes as UTF-8
};

struct Reader {
    const uint8_t* data;
    size_t size;
    std::vector<ValueKind> kinds;
    size_t at = 0;

    uint8_t byte() { return at < size ? data[at++] : 0; }
    int64_t integer()
    {
        int64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | byte();
        return v;
    }
    std::string bytes()
    {
        const size_t n = byte() % 24;
        std::string out;
        for (size_t i = 0; i < n; ++i)
            out += static_cast<char>(byte());
        return out;
    }
    // One byte chooses the kind, by its place in kinds.
    QVariant value()
    {
        switch (kinds[byte() % kinds.size()]) {
        case ValueKind::Null: return QVariant();
        case ValueKind::Integer: return QVariant(static_cast<qlonglong>(integer()));
        case ValueKind::Real: {
            const int64_t bits = integer();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return QVariant(d);
        }
        case ValueKind::Small: return QVariant(static_cast<int>(byte()) - 3);
        case ValueKind::Key: return QVariant(static_cast<int>(byte() % 12) - 2);
        case ValueKind::Blob: {
            const std::string b = bytes();
            return QVariant(QByteArray(b.data(), static_cast<qsizetype>(b.size())));
        }
        case ValueKind::Float: {
            const int32_t low = static_cast<int32_t>(integer());
            float f;
            std::memcpy(&f, &low, sizeof f);
            return QVariant(static_cast<double>(f));
        }
        case ValueKind::Text: {
            const std::string t = bytes();
            return QVariant(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())));
        }
        }
        return QVariant();
    }
};

struct Table {
    const char* name;
    int columns;
};

// Up to 64 rows, each of a table one byte chooses, every column a value.
inline void fillRows(const QSqlDatabase& connection, Reader& in, std::initializer_list<Table> tables)
{
    const std::vector<Table> list(tables);
    for (int row = 0; row < 64 && in.at < in.size; ++row) {
        const Table& t = list[in.byte() % list.size()];
        std::string sql = std::string("INSERT INTO ") + t.name + " VALUES (";
        for (int c = 0; c < t.columns; ++c)
            sql += c ? ", ?" : "?";
        sql += ")";
        QSqlQuery insert(connection);
        insert.prepare(QString::fromStdString(sql));
        for (int c = 0; c < t.columns; ++c)
            insert.addBindValue(in.value());
        insert.exec();
    }
}

// Runs read on a connection named connectionName over the file fileName in
// folder, which holds the given bytes when bytes is set (else the file is
// new); the connection is closed afterwards. What read answers, 0 when the
// file does not open.
template <class Read>
int onDatabaseFile(const QTemporaryDir& folder, const char* fileName, const char* connectionName,
                   const QByteArray* bytes, SqliteAccess access, Read read)
{
    const QString path = folder.filePath(fileName);
    if (bytes != nullptr) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(*bytes);
            file.close();
        }
    }
    int dialect = -1;
    int answer = 0;
    {
        QSqlDatabase connection = openDatabaseConnection(connectionName, dialect, suitePath(path.toStdString()), access);
        if (connection.isOpen())
            answer = read(connection);
    }
    closeDatabaseConnection(connectionName);
    return answer;
}

// The two readings of one input: the bytes as a SQLite file (opened with
// rawAccess), then a new file whose tables makeTables makes (0 when made)
// and whose rows are filled from rows. read reads each connection; the sum
// of what it answers.
template <class MakeTables, class Read>
int readBothWays(Reader rows, SqliteAccess rawAccess, std::initializer_list<Table> tables, MakeTables makeTables,
                 Read read)
{
    QTemporaryDir folder;
    const QByteArray bytes(reinterpret_cast<const char*>(rows.data), static_cast<qsizetype>(rows.size));
    int answer = onDatabaseFile(folder, "raw.db", "fuzz raw", &bytes, rawAccess, read);
    answer += onDatabaseFile(folder, "built.db", "fuzz built", nullptr, SqliteAccess::ReadWrite,
                             [&](QSqlDatabase& connection) {
                                 if (makeTables(connection) != 0)
                                     return 0;
                                 fillRows(connection, rows, tables);
                                 return read(connection);
                             });
    return answer;
}

}  // namespace sql_rows_case
