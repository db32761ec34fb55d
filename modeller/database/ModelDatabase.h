#pragma once
// A model's registration data on a database server: viewpoints with their
// transforms, the scans under them, survey points, targets and the plans
// with their pictures. Each model has a database of its own ("Pyx_" and the
// model's name); Pyx_MODELS lists the models. On SQLite one file holds both.
// Every operation answers a status code (0 success, 29 a missing row, else
// the failing statement's class); a connection of no known dialect never
// reaches a statement.

#include <QSqlDatabase>
#include <QVariant>

#include <array>
#include <string>

using ModelTransform = std::array<double, 16>;  // row by row, translation in 4, 8, 12
struct ModelPoint {
    double x = 0, y = 0, z = 0;
};

// The process's model-database connection ("mysql"), made through the
// connection editor on first use (or anew with forceNew).
bool connectModelDatabase(QSqlDatabase& connection, int& dialect, bool forceNew);
// For tests and hosts that bring their own connection.
void setModelDatabaseConnection(const QSqlDatabase& connection, int dialect);

int useModelsDatabase(const QSqlDatabase& connection, int dialect);
// Selects the model's database, checks its eight tables and finds its
// identity transform row.
int openModelDatabase(const std::string& name, const QSqlDatabase& connection, int dialect);
// The database of the model file on this connection: modelDatabaseName,
// except on a server where no database of that name exists yet and one made
// under the model's stripped name before (strippedModelDatabaseName) is
// listed in Pyx_MODELS and holds this model: its model file is this model's
// file name, or it was written before model files were kept (the name was
// then this model's own). Leaves the connection on no database in particular.
std::string findModelDatabaseName(const std::string& modelPath, const QSqlDatabase& connection, int dialect);
int createModelDatabase(const std::string& name, const QSqlDatabase& connection, int dialect);
int registerModelName(const QSqlDatabase& connection, int dialect, std::string& name);
int writeModelRecord(const QSqlDatabase& connection, int dialect, const ModelPoint& systemTranslation);
// The file name of the model a model database holds, kept with its db_model
// row: empty when the database does not know it (none written yet, or
// written before the name was kept). One database holds one model.
int readModelFile(const QSqlDatabase& connection, int dialect, std::string& modelFile);
// Records it; the db_model row must exist (writeModelRecord).
int writeModelFile(const QSqlDatabase& connection, int dialect, const std::string& modelFile);
// Empties the eight tables (and on SQLite the model list in the same file)
// and inserts a new identity row: the database is made ready for another
// model.
int clearModelRows(const QSqlDatabase& connection, int dialect);
// A name read from a model database row, as the bytes it was written from.
std::string databaseText(const QVariant& value);
int insertMatrix(const QSqlDatabase& connection, int dialect, const ModelTransform& transform, long long& id);
int updateMatrix(const QSqlDatabase& connection, int dialect, const ModelTransform& transform, long long& id);
int writeViewpoint(const QSqlDatabase& connection, int dialect, const std::string& name,
                   const ModelTransform& transform, long long& viewpointId);
// An image is one scan of one viewpoint: looked up by name and viewpoint.
int writeImage(const QSqlDatabase& connection, int dialect, const std::string& name, long long viewpointId,
               const ModelTransform& transform, long long& imageId);
int writeSurveyPoint(const QSqlDatabase& connection, int dialect, const std::string& name, long long viewpointId,
                     const ModelPoint& point);
int writeTarget(const QSqlDatabase& connection, int dialect, const std::string& name, long long imageId,
                const ModelPoint& position, const ModelPoint& localPosition, const ModelPoint& discrepancy);
struct ModelPlan {
    float originX = 0, originY = 0, originZ = 0;
    double direction = 0, scanSitesLowerLimit = 0, scanSitesUpperLimit = 0, eyeHeightDbleClick = 0;
    double modelRefPntX = 0, modelRefPntY = 0, planRefPntX = 0, planRefPntY = 0, scale = 0;
    std::string filename;
};
// Gives back the plan's idd, which its pictures carry.
int writePlan(const QSqlDatabase& connection, int dialect, const ModelPlan& plan, long long& planId);
// A picture is one of one plan: looked up by plan and name.
int writePicture(const QSqlDatabase& connection, int dialect, long long planId, const std::string& name,
                 const ModelPoint& position, double direction);
int readMatrix(const QSqlDatabase& connection, int dialect, long long id, ModelTransform& elements);

// The identity row of the model database in use (-1 before one is known).
long long identityMatrixId();
bool isIdentityTransform(const ModelTransform& transform);
