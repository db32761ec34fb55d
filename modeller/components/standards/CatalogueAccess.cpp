/*
 * Holds a catalogue's connection inside a transaction for the lifetime of an object; if the
 * transaction does not begin, the connection is still handed out and the destructor commits
 * nothing.
 */
#include "CatalogueAccess.h"

#include "modeller/components/Forge.h"
#include "modeller/components/ForgeDatabase.h"
#include "modeller/database/SqlErrorClass.h"

CatalogueReadTransaction::CatalogueReadTransaction(Forge& engine, int catalogueId)
{
    ForgeDatabase* catalogue = engine.findCatalogueById(catalogueId);
    if (QSqlDatabase* open = catalogue ? catalogue->getDatabase() : nullptr) {
        database = *open;
        begun = database.transaction();
    }
}

CatalogueReadTransaction::~CatalogueReadTransaction()
{
    if (begun)
        database.commit();
}

void classifyQueryFailure(const QSqlQuery& query)
{
    SqlErrorClass(query);
}
