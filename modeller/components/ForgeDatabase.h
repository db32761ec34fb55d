#pragma once
// One catalogue file and its read-only connection.

#include <QSqlDatabase>

#include <string>
#include <unordered_map>
#include <vector>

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

    // A basic dimension row as stored.
    struct StoredDimension {
        int id = 0;
        std::string name;
        std::string storedText;
    };
    // A component row as stored (null numbers read as 0, null texts empty).
    struct StoredComponent {
        std::string name, rating, size;
        int cellLibraryId = 0, componentTypeId = 0, standardId = 0;
    };
    enum class Lookup {
        Unavailable,
        Found,
        NotFound
    };
    // The component of a name in a standard (of a type that exists), from
    // the catalogue's components read once; Unavailable when they could not
    // be read (the caller then asks the file and meets its error). A row
    // without id is Found with id -1.
    Lookup findComponent(const std::string& componentName, const std::string& standard, int& componentId);
    // The basic dimension rows of a component, read once for the whole
    // catalogue; null when they could not be read.
    const std::vector<StoredDimension>* componentDimensions(int componentId);
    // The row of a component, from the rows read once; Unavailable when
    // they could not be read.
    Lookup findComponentRow(int componentId, const StoredComponent*& row);

private:
    bool loadComponents();
    bool loadDimensions();

    enum class Loaded {
        NotYet,
        Yes,
        Failed
    };
    Loaded componentsLoaded = Loaded::NotYet;
    Loaded dimensionsLoaded = Loaded::NotYet;
    // "name\x1fstandard" to the first component id of the catalogue's order.
    std::unordered_map<std::string, int> componentsByName;
    std::unordered_map<int, StoredComponent> componentRows;
    std::unordered_map<int, std::vector<StoredDimension>> dimensionsByComponent;

    QSqlDatabase connection;
    bool opened = false;
    std::string name;
    std::string path;
    int id;
    std::string error;
};
