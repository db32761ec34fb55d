/*
 * Runs catalogue statements through Qt SQL and turns their values and errors into standard
 * strings, with makeQuery handing back the executed query for the caller to test and step through.
 */
#include "ForgeSql.h"

#include "modeller/database/SqlErrorClass.h"
#include "modeller/database/SqlStatus.h"

#include <QSqlDatabase>
#include <QString>

QSqlQuery makeQuery(const char* sql, const QSqlDatabase& connection, const QVariantList& values)
{
    QSqlQuery query(connection);
    // Catalogue rows are read forward once; nothing is cached by the driver.
    query.setForwardOnly(true);
    // Returning before exec keeps the preparation error in the query for forgeQueryErrorText to
    // classify.
    if (!query.prepare(QString::fromLatin1(sql)))
        return query;
    for (const QVariant& value : values)
        query.addBindValue(value);
    query.exec();
    return query;
}

std::string queryValueText(const QVariant& value)
{
    if (value.isNull())
        return {};
    return toStdString(value.toString());
}

std::string toStdString(const QString& text)
{
    return text.toLatin1().toStdString();
}

std::string forgeQueryErrorText(const QSqlQuery& query)
{
    return statusCodeText(SqlErrorClass(query));
}
