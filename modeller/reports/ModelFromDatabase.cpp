// A model rebuilt from its model database: the viewpoints with their
// transforms, a scan node for every recorded scan (not loaded), the survey
// points and the hooked plans with their pictures; the plan views are then
// fitted to the scan sites. Every value reaches the server bound; the
// database is named only through the SQL layer's checked routines.

#include "ModelReport.h"

#include "modeller/annotations/AnnotationStore.h"
#include "modeller/database/ModelDatabase.h"
#include "modeller/database/SqlDialect.h"
#include "modeller/database/SqlStatements.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/model/support/SearchPath.h"
#include "modeller/model/DXFHookedData.h"
#include "modeller/model/DXFPictureData.h"
#include "modeller/primitives/PointObject.h"

#include "core/PlaneLineGeometry.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <iostream>
#include <memory>

namespace {

// The reads run on every dialect the layer knows, SQLite included.
SqlStatementTable everyDialect(const char* text)
{
    // The same text fills all four slots, so whichever dialect number the connection reports, the
    // same statement runs. A query that needs different wording on one dialect can't be built with
    // this helper.
    SqlStatementTable table;
    table.variants = 4;
    table.texts = {text, text, text, text};
    return table;
}

// The readers below take columns by position, not by name: here value(0) is the name, value(1) the
// idd and value(2) the matrixId. Reordering a column list means changing the matching value(n)
// calls.
const SqlStatementTable selectViewpoints = everyDialect("SELECT name, idd, matrixId FROM db_viewpoints");
const SqlStatementTable selectImages =
    everyDialect("SELECT name, idd, matrixId FROM db_images WHERE viewpointId = ?");
const SqlStatementTable selectSurveyPoints =
    everyDialect("SELECT name, pointX, pointY, pointZ FROM db_survey_points WHERE viewpointId = ?");
// Fourteen columns, read as value(0) to value(13). The idd comes last, at 13, and is the key the
// pictures are later selected by.
const SqlStatementTable selectPlans = everyDialect(
    "SELECT filename, originX, originY, originZ, direction, scanSitesLowerLimit, scanSitesUpperLimit, "
    "eyeHeightDbleClick, modelRefPntX, modelRefPntY, planRefPntX, planRefPntY, scale, idd FROM db_plans");
const SqlStatementTable selectPictures =
    everyDialect("SELECT name, posX, posY, posZ, direction FROM db_pictures WHERE planId = ?");

std::string textOf(const QVariant& value) { return databaseText(value); }

// Turns a stored matrix into the rotation vector and translation that the node takes. When the
// matrix can't be read it answers false before touching the node, and the caller gives up the
// whole build.
bool placeNode(RotVkNode* node, const QSqlDatabase& connection, int dialect, long long matrixId)
{
    ModelTransform t{};
    if (readMatrix(connection, dialect, matrixId, t) != 0) return false;
    Vector rotation, translation;
    rotvecFromTransform(t.data(), rotation, translation);
    node->setFullTransform(rotation, translation);
    return true;
}

// A file that the search directories don't hold keeps its stored name, so the plan or picture is
// still built and still says which file it wants.
std::string foundFile(const std::string& stored)
{
    const std::string found = findFileInSearchPath(enabledSearchDirectories(), stored, false);
    return found.empty() ? stored : found;
}

// Answers true when there is nothing to check against: another dialect, no db_models table, or an
// empty list. With "A" and "B" listed, asking for "B" gives true at once, while "C" runs through
// both rows, leaves any set and gives false. A list that can't be read counts as a refusal.
bool holdsModel(const QSqlDatabase& connection, int dialect, const std::string& modelName)
{
    if (dialect != SqlDialectSqlite || !connection.tables().contains("db_models")) return true;
    QSqlQuery listed = runDialectStatement(connection, dialect, everyDialect("SELECT name FROM db_models"));
    if (!listed.isActive()) return false;
    bool any = false;
    while (listed.next()) {
        if (databaseText(listed.value(0)) == modelName) return true;
        any = true;
    }
    return !any;
}

// Owns the plan's data until it is hooked, so an early return between reading and hooking frees
// every plan read so far. The scale sits beside the data because hookPlan takes it as a separate
// argument.
struct PlanRow {
    std::unique_ptr<DXFHookedData> data;
    float scale = 1.0f;
};

}  // namespace

// Builds the viewpoints with their scans and survey points first, then reads plans and pictures,
// and hooks the plans last. It stops with false at the first failed step and doesn't remove what
// it has added, so false doesn't mean that the model is unchanged.
bool RotVkNode::buildFromModelDatabase(const std::string& modelName)
{
    threeDrawClass_c* owner = getWindow();
    ModelDocument* document = getDocument();
    // Null without a document. The callbacks in it are optional too, which is why each is tested
    // before it is relied on.
    ModelDocument::Notifications* shown = document ? &document->notifications() : nullptr;
    // A model window holds plans and annotations; a single-scan window neither.
    ModelDocument::Notifications* model = shown && shown->hookedPlans ? shown : nullptr;
    // The prefixed name selects the database, while holdsModel compares the bare modelName with
    // the list. For "Plant" these are "Pyx_Plant" and "Plant".
    const std::string name = "Pyx_" + modelName;
    AnnotationStore* store = model != nullptr && model->annotationStore ? model->annotationStore() : nullptr;
    if (store != nullptr) store->setDatabaseName(name);
    QSqlDatabase connection;
    int dialect = -1;
    if (!connectModelDatabase(connection, dialect, false)) return false;
    if (store != nullptr) store->setDatabase(connection, dialect);
    // The layer refuses a name of other than name characters.
    if (openModelDatabase(name, connection, dialect) != 0) return false;
    // On SQLite every name selects the one file: it answers only to a model
    // its list names.
    if (!holdsModel(connection, dialect, modelName)) return false;

    QSqlQuery viewpoints = runDialectStatement(connection, dialect, selectViewpoints);
    if (!viewpoints.isActive()) return false;
    while (viewpoints.next()) {
        const std::string viewpointName = textOf(viewpoints.value(0));
        const long long viewpointId = viewpoints.value(1).toLongLong();
        const long long matrixId = viewpoints.value(2).toLongLong();
        ModelTransform t{};
        // Read before addNode, so a viewpoint whose matrix can't be read adds no node.
        if (readMatrix(connection, dialect, matrixId, t) != 0) return false;
        RotVkNode* viewpoint = addNode(false);
        if (viewpoint == nullptr) return false;
        viewpoint->setVisibility(true);
        Vector rotation, translation;
        rotvecFromTransform(t.data(), rotation, translation);
        viewpoint->setFullTransform(rotation, translation);
        viewpoint->setName(viewpointName.c_str());
        viewpoint->idItem();

        // Runs while the viewpoints query is still being stepped through, so the connection must
        // allow a second open result.
        QSqlQuery images = runDialectStatement(connection, dialect, selectImages, {viewpointId});
        if (!images.isActive()) return false;
        while (images.next()) {
            auto* scan = new ImageNode(owner, viewpoint, "ImageNode");
            scan->setName(textOf(images.value(0)).c_str());
            scan->idItem();
            if (!placeNode(scan, connection, dialect, images.value(2).toLongLong())) return false;
        }
        QSqlQuery points = runDialectStatement(connection, dialect, selectSurveyPoints, {viewpointId});
        if (!points.isActive()) return false;
        while (points.next()) {
            const Vector at(points.value(1).toDouble(), points.value(2).toDouble(), points.value(3).toDouble());
            auto* point = new PointObject(at, viewpoint, textOf(points.value(0)).c_str());
            // The callback, where installed, does the adding in place of addObject; calling both
            // would add the point twice.
            if (shown != nullptr && shown->addObjectToNode)
                shown->addObjectToNode(point, viewpoint, nullptr);
            else
                viewpoint->addObject(point, nullptr, 1);
        }
    }

    // All plan rows are read before any is hooked: hooking may run
    // statements of its own on the connection.
    std::vector<PlanRow> plans;
    QSqlQuery planRows = runDialectStatement(connection, dialect, selectPlans);
    if (!planRows.isActive()) return false;
    // Runs parallel to plans: each row pushes one entry to both, so planIds[p] is the key of
    // plans[p]. A row skipped in one must be skipped in the other.
    std::vector<long long> planIds;
    while (planRows.next()) {
        PlanRow row;
        row.data = std::make_unique<DXFHookedData>();
        row.data->setOrigin(planRows.value(1).toFloat(), planRows.value(2).toFloat(), planRows.value(3).toFloat());
        row.data->setDirection(planRows.value(4).toFloat());
        row.data->setScanSitesLimits(planRows.value(5).toFloat(), planRows.value(6).toFloat());
        row.data->setEyeHeightDbleClick(planRows.value(7).toFloat());
        row.data->setModelRefPoint(planRows.value(8).toFloat(), planRows.value(9).toFloat());
        row.data->setPlanRefPoint(planRows.value(10).toFloat(), planRows.value(11).toFloat());
        row.scale = planRows.value(12).toFloat();
        const std::string file = foundFile(textOf(planRows.value(0)));
        row.data->setFilename(file);
        std::cout << "filename " << file << "\n";
        planIds.push_back(planRows.value(13).toLongLong());
        plans.push_back(std::move(row));
    }
    // A second pass, after the plan rows have been read to the end. The pictures go into the
    // plan's data before it is hooked, so hookPlan receives each plan complete.
    for (std::size_t p = 0; p < plans.size(); ++p) {
        QSqlQuery pictures = runDialectStatement(connection, dialect, selectPictures, {planIds[p]});
        if (!pictures.isActive()) return false;
        while (pictures.next()) {
            auto* picture = new DXFPictureData;
            const std::string file = foundFile(textOf(pictures.value(0)));
            picture->setFilename(file.c_str());
            const FloatVector at(pictures.value(1).toFloat(), pictures.value(2).toFloat(), pictures.value(3).toFloat());
            picture->setPosition(at);
            picture->setDirection(pictures.value(4).toFloat());
            // Read with the model, not attached by the user.
            picture->setStandalone(false);
            std::cout << "Picture!\npicPos " << at.x << " " << at.y << " " << at.z << "\ndirection "
                      << picture->getDirection() << "\nfilename " << file << "\n";
            ATTRIB_GIFIMAGE* attribute = nullptr;
            plans[p].data->addPictureData(picture, nullptr, attribute);
        }
    }
    // A window that holds no plans still succeeds, and the rows read are freed with the vector.
    // The plan and picture queries have run by then, so their failure makes the result false for
    // such a window too.
    if (model == nullptr) return true;
    for (PlanRow& row : plans) {
        // release() hands the data over to the window and leaves the row's pointer null, so
        // row.data must not be used after this call.
        model->hookPlan(row.data.release(), row.scale);
    }
    // Asks the window rather than the plans vector, so a plan that was hooked before this call
    // also prevents the empty one.
    if (model->hookedPlans().empty()) model->initEmptyPlan();

    // Must come last, as it needs both the scan nodes and the hooked plans in place. Its count of
    // scan sites is ignored: a model with none is still a successful build.
    fitPlanViewsToScanSites(owner, std::cout);
    return true;
}
