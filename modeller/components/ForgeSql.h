#pragma once
// The small SQL helpers every catalogue reader shares.

#include <QSqlQuery>
#include <QVariant>

#include <string>

class QSqlDatabase;
class QString;

// A query on the connection, prepared from a constant statement text with
// its values bound in order, and executed at once. The caller tests
// isActive() and steps through the rows; a failed preparation leaves the
// query inactive with the driver's error.
QSqlQuery makeQuery(const char* sql, const QSqlDatabase& connection, const QVariantList& values = {});

// The text of a result value; empty for a null or empty value.
std::string queryValueText(const QVariant& value);
// The text as 8-bit (Latin-1) characters.
std::string toStdString(const QString& text);
// The status text of a failed query (its database error classified into the
// program's status codes, the driver's number and text written to standard
// output on the way).
std::string forgeQueryErrorText(const QSqlQuery& query);
