/*
 * Turns a database status code into the fixed English text shown to the user, through a single
 * switch that keeps no state.
 */
#include "SqlStatus.h"

std::string statusCodeText(int code)
{
    switch (code) {
    case DatabaseAlreadyExists: return "Database already exists";
    case OtherDatabaseError: return "Other database error";
    case DatabaseAccessDenied: return "Access denied";
    case NoRecordsReturned: return "No records returned from database";
    case UnknownDatabase: return "Unknown database";
    case ConnectionCancelled: return "Connection Cancelled";
    case UnknownTableColumn: return "Unknown database table column";
    case UnknownTable: return "Unknown database table";
    case TableAlreadyExists: return "DB table already exists";
    case AnnotationTablesCorrupted:
        return "Exactly one of db_annotations or db_annotation_scans existed: databse corrupted";
    case ColumnAlreadyExists: return "Column of DB table already exists";
    // Success (0) and numbers without a case, such as 26 or 33, both end here, so an empty text
    // alone does not tell them apart.
    default: return {};
    }
}
