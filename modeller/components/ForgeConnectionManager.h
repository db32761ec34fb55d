#pragma once
// The open catalogue files, keyed by their absolute paths. Catalogues are
// consulted in ascending byte order of their paths.

#include "ForgeDatabase.h"

#include <map>
#include <memory>
#include <string>

class ForgeConnectionManager {
public:
    // A position in a walk over the catalogues. Every lookup keeps its own,
    // so a lookup made inside another's walk cannot move the outer walk.
    struct Walk {
        std::string lastKey;
        bool started = false;
        bool finished = false;
    };

    ForgeConnectionManager() = default;
    virtual ~ForgeConnectionManager();
    ForgeConnectionManager(const ForgeConnectionManager&) = delete;
    ForgeConnectionManager& operator=(const ForgeConnectionManager&) = delete;

    // Opens the file at `path` (the key) under the connection `name`. False
    // when the key is present already (last error unchanged) or the file does
    // not open (last error = its open error). Every new key takes the next
    // running id, opened or not.
    bool addDatabase(const std::string& name, const std::string& path);
    ForgeDatabase* findDatabase(const std::string& path) const;
    // The first catalogue in key order with that running id, or null.
    ForgeDatabase* findDatabaseById(int id) const;
    // Walks every catalogue in key order; null past the last. A catalogue
    // removed during the walk is simply not visited.
    ForgeDatabase* firstDatabase(Walk& walk) const;
    ForgeDatabase* nextDatabase(Walk& walk) const;
    // Closes the catalogue and deletes it when it is the one stored under its
    // path; another object is only closed. Null does nothing.
    void removeDatabase(ForgeDatabase* database);
    const std::string& getLastError() const { return lastError; }
    void setLastError(const std::string& text) { lastError = text; }
    std::size_t size() const { return databases.size(); }

private:
    std::map<std::string, std::unique_ptr<ForgeDatabase>> databases;
    std::string lastError;
    int nextId = 1;
};
