#pragma once
// The statements of the annotation database, one text per dialect (MySQL,
// SQL Server through ODBC, Oracle, SQLite); values are always bound.

#include "modeller/database/SqlStatements.h"

#include <QSqlDatabase>

#include <string>

extern const SqlStatementTable selectAnnotationIds;
extern const SqlStatementTable insertAnnotation;
extern const SqlStatementTable selectLastInsertId;
extern const SqlStatementTable insertAnnotationScan;
extern const SqlStatementTable selectAnnotationById;
extern const SqlStatementTable selectAnnotationScans;
extern const SqlStatementTable selectAnnotationId;
extern const SqlStatementTable deleteAnnotationScans;
extern const SqlStatementTable deleteAnnotation;
extern const SqlStatementTable deleteAnnotationScan;
extern const SqlStatementTable updateAnnotationLabel;
extern const SqlStatementTable updateScanVerified;
extern const SqlStatementTable updateAnnotationTextPositions;
extern const SqlStatementTable updateScanTextPosition;
extern const SqlStatementTable insertFont;
extern const SqlStatementTable selectFontId;
extern const SqlStatementTable selectFontById;
extern const SqlStatementTable selectAllAnnotations;
extern const SqlStatementTable selectAllAnnotationScans;
extern const SqlStatementTable updateAnnotationScan1;
extern const SqlStatementTable updateAnnotationScan2;
extern const SqlStatementTable updateScanName;
extern const SqlStatementTable probeAnnotationColumns;

// Opens a connection through the connection editor, makes the model's
// database (its name from the path, name characters only) and its tables.
// 31 when no connection was made.
int createAnnotationDatabase(std::string& name, QSqlDatabase& connection, int& dialect);
