#include "SqlErrorClass.h"

#include "SqlDialect.h"
#include "SqlStatus.h"

#include <QSqlError>
#include <QSqlQuery>

#include <iostream>

int classifySqlError(int nativeNumber, bool statementError, const std::string& text, int dialect)
{
    if (nativeNumber == -1)
        return statementError ? UnknownDatabase : OtherDatabaseError;
    if (dialect != SqlDialectSqlite) {
        switch (nativeNumber) {
        case 1054:
        case 207: return UnknownTableColumn;
        case 1146:
        case 208: return UnknownTable;
        case 1044:
        case 1142:
        case 229:
        case 916:
        case 3704: return DatabaseAccessDenied;
        case 1049:
        case 911: return UnknownDatabase;
        case 1007:
        case 1801: return DatabaseAlreadyExists;
        case 1050:
        case 2714: return TableAlreadyExists;
        case 1060:
        case 2705: return ColumnAlreadyExists;
        default: return OtherDatabaseError;
        }
    }
    if (nativeNumber == 0)
        return StatusSuccess;
    if (text.find("no such column") != std::string::npos)
        return UnknownTableColumn;
    if (text.find("duplicate column") != std::string::npos)
        return ColumnAlreadyExists;
    if (text.find("already exists") != std::string::npos)
        return TableAlreadyExists;
    return OtherDatabaseError;
}

int SqlErrorClass(const QSqlQuery& query)
{
    return SqlErrorClass(query.lastError());
}

int SqlErrorClass(const QSqlError& error)
{
    bool numbered = false;
    int number = error.nativeErrorCode().trimmed().toInt(&numbered);
    if (!numbered)
        number = -1;
    const std::string text = error.text().toStdString();
    std::cout << number << " " << text << std::endl;
    const int status = classifySqlError(number, error.type() == QSqlError::StatementError, text,
                                        currentDatabaseDialect());
    // A driver that reports a failure without a number of its own must not
    // make the failure read as success.
    if (status == StatusSuccess && error.type() != QSqlError::NoError)
        return OtherDatabaseError;
    return status;
}
