#pragma once
// One catalogue file and its read-only connection.

#include <QSqlDatabase>

#include <string>

class ForgeDatabase {
public:
    // `name` names the connection, `path` is the file's absolute stored path
    // (both are the path in practice); `id` is the catalogue's running id.
    ForgeDatabase(const std::string& name, const std::string& path, int id);
    ~ForgeDatabase();
    ForgeDatabase(const ForgeDatabase&) = delete;
    ForgeDatabase& operator=(const ForgeDatabase&) = delete;

    // Opens the file. False with the error text when there is no file, the
    // connection name is taken or the driver cannot open it.
    bool open();
    // Closes and forgets the connection, if there is one.
    void close();

    // The file the connection was opened on (empty without a connection).
    std::string getDatabaseName() const;
    // The connection, or null before a successful open.
    QSqlDatabase* getDatabase() { return opened ? &connection : nullptr; }
    const std::string& getPath() const { return path; }
    int getId() const { return id; }
    const std::string& getError() const { return error; }
    void setError(const std::string& text) { error = text; }

private:
    QSqlDatabase connection;
    bool opened = false;
    std::string name;
    std::string path;
    int id;
    std::string error;
};
