#include "CatalogueCheck.h"

#include "CatalogueSchema.h"
#include "Forge.h"
#include "ForgeComponent.h"
#include "ForgeComponentType.h"
#include "ForgeDatabase.h"
#include "ForgeSql.h"

#include <QSqlError>

bool checkCatalogue(ForgeDatabase& catalogue, Forge* owner)
{
    QSqlDatabase* connection = catalogue.getDatabase();
    if (connection == nullptr)
        return false;
    int componentId = 0;
    {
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
        if (query.value(0).isNull())
            return false;
        componentId = query.value(0).toInt();
    }
    // The first component must read and build; it is made for the check
    // only and never enters the engine's component cache.
    ForgeComponent component(componentId, &catalogue, nullptr, owner);
    if (component.hasError()) {
        catalogue.setError(component.getMessage());
        return false;
    }
    // A type without its row would build as a component of nothing.
    const ForgeComponentType* type = component.getComponentType();
    if (type == nullptr || !type->hasCatalogueRow()) {
        catalogue.setError("Component has no type!");
        return false;
    }
    if (!component.build(false)) {
        catalogue.setError(component.getMessage());
        return false;
    }
    return true;
}

std::string initialiseForge()
{
    Forge* engine = getForge();
    if (engine == nullptr)
        return {};
    // Fills nothing when already filled.
    if (!engine->buildStandardsByCategory())
        return "initialiseForge ==> the standards of the catalogues could not be read; the standards tables "
               "may lack some";
    return {};
}
