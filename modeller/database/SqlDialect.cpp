#include "SqlDialect.h"

namespace {
DatabaseDialectHook dialectHook = nullptr;
}

DatabaseDialectHook setDatabaseDialectHook(DatabaseDialectHook hook)
{
    const DatabaseDialectHook previous = dialectHook;
    dialectHook = hook;
    return previous;
}

int currentDatabaseDialect()
{
    return dialectHook ? dialectHook() : SqlDialectSqlServer;
}
