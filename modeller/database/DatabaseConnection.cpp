#include "DatabaseConnection.h"

#include "SqlDialect.h"

#include "core/NativePath.h"
#include "core/Seam.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"

#include <QString>

namespace {
// Qt's name of its SQLite 3 driver.
constexpr const char* sqliteDriver = "QSQLITE";

Seam<ServerConnectionOpener> serverConnectionOpener{"setServerConnectionOpener"};
}  // namespace

ServerConnectionOpener setServerConnectionOpener(ServerConnectionOpener opener)
{
    return serverConnectionOpener.set(opener);
}

QSqlDatabase openDatabaseConnection(const std::string& connectionName, int& dialect,
                                    const std::string& sqliteFile, SqliteAccess access)
{
    if (sqliteFile.empty())
        return serverConnectionOpener ? serverConnectionOpener(connectionName, dialect) : QSqlDatabase();
    const QString name = QString::fromStdString(connectionName);
    // Adding a connection under a name in use would silently replace, and
    // so break, the connection that has it.
    if (QSqlDatabase::contains(name))
        return {};
    if (!QSqlDatabase::isDriverAvailable(sqliteDriver))
        return {};
    QSqlDatabase connection = QSqlDatabase::addDatabase(sqliteDriver, name);
    if (!connection.isValid())
        return connection;
    // Every statement the caller sends is picked by the dialect: a file is
    // SQLite's whatever the caller had before.
    dialect = SqlDialectSqlite;
    const QString file = nativeQPath(sqliteFile);
    connection.setDatabaseName(file);
    connection.setHostName(file);
    connection.setPort(-1);
    if (GlobalVariables* options = currentOptions()) {
        connection.setUserName(QString::fromStdString(options->LastDbUserName));
        connection.setPassword(QString::fromStdString(options->LastPassword));
    }
    if (access == SqliteAccess::ReadOnly)
        connection.setConnectOptions("QSQLITE_OPEN_READONLY");
    connection.open();
    return connection;
}

void closeDatabaseConnection(const std::string& connectionName)
{
    const QString name = QString::fromStdString(connectionName);
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase connection = QSqlDatabase::database(name, false);
        connection.close();
    }
    QSqlDatabase::removeDatabase(name);
}
