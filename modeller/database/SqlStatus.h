#pragma once
// The program-wide status codes of the database layer and their message
// texts, as every caller of the layer shows them.

#include <string>

enum StatusCode : int {
    StatusSuccess = 0,
    DatabaseAlreadyExists = 25,
    OtherDatabaseError = 27,
    DatabaseAccessDenied = 28,
    NoRecordsReturned = 29,
    UnknownDatabase = 30,
    ConnectionCancelled = 31,
    UnknownTableColumn = 32,
    UnknownTable = 34,
    TableAlreadyExists = 35,
    AnnotationTablesCorrupted = 36,
    ColumnAlreadyExists = 37,
};

// The message text of a database status code; empty for success and for a
// code the database layer does not answer.
std::string statusCodeText(int code);
