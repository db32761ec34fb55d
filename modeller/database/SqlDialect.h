#pragma once
// The dialect index that travels with every connection: which SQL text a
// statement is written in and how a failed query's error is read.

enum SqlDialect : int {
    SqlDialectNone = -1,
    SqlDialectMySql = 0,
    SqlDialectSqlServer = 1,  // ODBC data sources, SQL Server syntax
    SqlDialectOracle = 2,
    SqlDialectSqlite = 3,
};

// The dialect of the active model window's annotation database, which the
// error classification reads. The 3D window installs the hook; without one
// (or with no model window active) the dialect is SQL Server's, 1.
using DatabaseDialectHook = int (*)();
DatabaseDialectHook setDatabaseDialectHook(DatabaseDialectHook hook);
int currentDatabaseDialect();
