#include "ForgeConnectionManager.h"

ForgeConnectionManager::~ForgeConnectionManager() = default;

bool ForgeConnectionManager::addDatabase(const std::string& name, const std::string& path)
{
    if (databases.count(path) != 0)
        return false;
    auto database = std::make_unique<ForgeDatabase>(name, path, nextId++);
    if (!database->open()) {
        lastError = database->getError();
        return false;
    }
    lastError.clear();
    databases.emplace(path, std::move(database));
    return true;
}

ForgeDatabase* ForgeConnectionManager::findDatabase(const std::string& path) const
{
    const auto found = databases.find(path);
    return found == databases.end() ? nullptr : found->second.get();
}

ForgeDatabase* ForgeConnectionManager::findDatabaseById(int id) const
{
    for (const auto& [key, database] : databases) {
        if (database->getId() == id)
            return database.get();
    }
    return nullptr;
}

ForgeDatabase* ForgeConnectionManager::firstDatabase(Walk& walk) const
{
    walk = Walk{};
    return nextDatabase(walk);
}

ForgeDatabase* ForgeConnectionManager::nextDatabase(Walk& walk) const
{
    // The walk remembers the key it stands on, not an iterator, so removing
    // catalogues cannot leave it pointing into freed entries.
    if (walk.finished)
        return nullptr;
    const auto next = walk.started ? databases.upper_bound(walk.lastKey) : databases.begin();
    if (next == databases.end()) {
        walk.finished = true;
        return nullptr;
    }
    walk.started = true;
    walk.lastKey = next->first;
    return next->second.get();
}

void ForgeConnectionManager::removeDatabase(ForgeDatabase* database)
{
    if (database == nullptr)
        return;
    const auto stored = databases.find(database->getPath());
    if (stored != databases.end() && stored->second.get() == database) {
        databases.erase(stored);
        return;
    }
    database->close();
}
