#include "CatalogueCheck.h"

#include "CatalogueSchema.h"
#include "ForgeDatabase.h"
#include "ForgeSql.h"

#include <QSqlError>

bool checkCatalogue(ForgeDatabase& catalogue)
{
    QSqlDatabase* connection = catalogue.getDatabase();
    if (connection == nullptr)
        return false;
    QSqlQuery query = makeQuery(catalogue_sql::firstComponentId, *connection);
    if (!query.isActive()) {
        catalogue.setError(forgeQueryErrorText(query));
        return false;
    }
    if (!query.next()) {
        // A read error part way is a failed query too, not an empty table.
        if (query.lastError().isValid())
            catalogue.setError(forgeQueryErrorText(query));
        return false;
    }
    return !query.value(0).isNull();
}
