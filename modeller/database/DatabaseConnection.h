#pragma once
// The one way the program opens a database connection.

#include <QSqlDatabase>

#include <string>

enum class SqliteAccess {
    ReadOnly,
    ReadWrite
};

// With a SQLite file (a stored path): adds a connection of Qt's SQLite
// driver under `connectionName` on that file, with the remembered user name
// and password, and opens it (read-only unless asked otherwise). The result
// is returned whether or not it opened: the caller tests isOpen(). An
// invalid result means the connection could not be added: the driver is
// missing or a connection of that name exists already (which is left as it
// is). The dialect becomes SQLite's once the connection is added.
// Without a file the server connection opener makes a server connection
// (the program's is the connection editor, editor/DatabaseConnectionEditor.h:
// at once through the desktop login when the remembered settings name a data
// source without a user, else through the dialog). The dialect is then the
// driver's, and the result invalid when the user closed the dialog without
// connecting, the program has no widgets or no opener is set.
QSqlDatabase openDatabaseConnection(const std::string& connectionName, int& dialect,
                                    const std::string& sqliteFile,
                                    SqliteAccess access = SqliteAccess::ReadOnly);

// The server path of openDatabaseConnection; set by the start-up, which
// answers the previous one.
using ServerConnectionOpener = QSqlDatabase (*)(const std::string& connectionName, int& dialect);
ServerConnectionOpener setServerConnectionOpener(ServerConnectionOpener opener);

// Closes and forgets a connection opened by openDatabaseConnection. Every
// copy of the connection and every query on it must be gone first.
void closeDatabaseConnection(const std::string& connectionName);
