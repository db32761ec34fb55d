#pragma once
// Reading a catalogue through the engine's connection to it.

#include <QSqlDatabase>

class Forge;
class QSqlQuery;

// A read transaction on the open catalogue with a running id, committed on
// every way out of the reading. A catalogue that is not open gives no
// connection: queries on it fail like those on a broken file.
class CatalogueReadTransaction {
public:
    CatalogueReadTransaction(Forge& engine, int catalogueId);
    ~CatalogueReadTransaction();
    CatalogueReadTransaction(const CatalogueReadTransaction&) = delete;
    CatalogueReadTransaction& operator=(const CatalogueReadTransaction&) = delete;

    const QSqlDatabase& connection() const { return database; }

private:
    QSqlDatabase database;
    bool begun = false;
};

// Classifies the failure of a query into the program's status codes; the
// driver's number and text go to standard output.
void classifyQueryFailure(const QSqlQuery& query);
