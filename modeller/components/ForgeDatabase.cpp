#include "ForgeDatabase.h"

#include "core/NativePath.h"
#include "modeller/database/DatabaseConnection.h"

#include <QSqlError>

ForgeDatabase::ForgeDatabase(const std::string& name, const std::string& path, int id) : name(name), path(path), id(id)
{
}

ForgeDatabase::~ForgeDatabase()
{
    close();
}

bool ForgeDatabase::open()
{
    close();
    if (!fileExists(path)) {
        const std::size_t slash = path.find_last_of('\\');
        error = "Could not find a database at:\n" + (slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
        return false;
    }
    int dialect = -1;
    QSqlDatabase made = openDatabaseConnection(name, dialect, path);
    if (!made.isValid()) {
        error = "Database already exists:\n" + path;
        return false;
    }
    if (made.isOpen()) {
        connection = made;
        opened = true;
        error.clear();
        return true;
    }
    error = "Database error:\n" + path + "\n" + made.lastError().text().toStdString();
    made = QSqlDatabase();
    closeDatabaseConnection(name);
    return false;
}

void ForgeDatabase::close()
{
    if (!opened)
        return;
    // The connection can only be forgotten once no handle of it is left.
    connection.close();
    connection = QSqlDatabase();
    opened = false;
    closeDatabaseConnection(name);
}

std::string ForgeDatabase::getDatabaseName() const
{
    return opened ? path : std::string();
}
