#pragma once
// A model rebuilt from a model database made of arbitrary bytes, shared by
// the fuzz target and the test that reads its kept inputs back. Two
// readings of one input:
//  - the bytes as a SQLite file, opened as the model-database connection;
//  - a database of the program's eight model tables whose rows are filled
//    from the bytes: every value a NULL, an integer of any size, a real
//    (NaN and infinities among them), a text or a blob, and the keys small
//    numbers that point at other rows, at their own row or nowhere.
// Each is rebuilt into a model window of its own. Answers the number of
// viewpoints the rebuilt windows gained; no crash, hang or leak. The window
// needs a widget application.

#include "modeller/database/ModelDatabase.h"
#include "modeller/database/SqlDialect.h"
#include "modeller/database/SqlStatements.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "sql_rows_case.h"

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace model_database_case {

inline void noTrace(const std::string&) {}

// Values as the model tables take them: keys are small numbers that point
// at another row, at their own or nowhere, and reals may be floats.
inline sql_rows_case::Reader reader(const uint8_t* data, size_t size)
{
    using K = sql_rows_case::ValueKind;
    return {data, size, {K::Null, K::Integer, K::Real, K::Key, K::Key, K::Blob, K::Float, K::Text}};
}

// Rebuilds "fuzz" from the connection in a new model window; the number of
// viewpoints it added.
inline int rebuild(const QSqlDatabase& connection)
{
    setModelDatabaseConnection(connection, SqlDialectSqlite);
    int added = 0;
    {
        auto window = std::make_unique<threeDrawMulti_c>(true);
        RotVkNode* root = window->getRootNode();
        const int before = root->getChildCount();
        // The rebuild reports its plans on standard output.
        std::ostringstream quiet;
        std::streambuf* const previous = std::cout.rdbuf(quiet.rdbuf());
        root->buildFromModelDatabase("fuzz");
        std::cout.rdbuf(previous);
        added = root->getChildCount() - before;
    }
    setModelDatabaseConnection(QSqlDatabase(), -1);
    return added;
}

inline int readModelDatabase(const uint8_t* data, size_t size)
{
    const SqlTraceHook previousTrace = setSqlTraceHook(&noTrace);
    // The bytes as a file, then the program's tables filled from them:
    // every column, idd first (a NULL takes the next key).
    const int added = sql_rows_case::readBothWays(
        reader(data, size), SqliteAccess::ReadWrite,
        {{"db_model", 9},
         {"db_matrices", 17},
         {"db_viewpoints", 3},
         {"db_images", 4},
         {"db_survey_points", 6},
         {"db_targets", 12},
         {"db_plans", 14},
         {"db_pictures", 7}},
        [](QSqlDatabase& connection) { return createModelDatabase("Pyx_fuzz", connection, SqlDialectSqlite); },
        [](QSqlDatabase& connection) { return rebuild(connection); });
    setSqlTraceHook(previousTrace);
    return added;
}

}  // namespace model_database_case
