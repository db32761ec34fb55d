#pragma once
// Turns a failed query into the program's status code (SqlStatus.h).

#include <string>

class QSqlError;
class QSqlQuery;

// The classification itself: the driver's native error number (-1 when the
// driver gave none), whether the error is a statement error, its text and
// the dialect whose rules apply. The number table holds both the MySQL and
// the SQL Server numbers; SQLite errors are told apart by their text.
int classifySqlError(int nativeNumber, bool statementError, const std::string& text, int dialect);

// The status of the query's last error under the current dialect
// (currentDatabaseDialect); writes the native number and the text to
// standard output. A query that failed is never classified as success.
int SqlErrorClass(const QSqlQuery& query);
int SqlErrorClass(const QSqlError& error);
