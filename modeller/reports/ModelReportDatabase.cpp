// The model report in database mode: the same walk over the world view as
// the file, written as rows of the model's own database through the SQL
// layer (every value bound, the database named only by the layer's checked
// routines). One export is one transaction: a failed, refused or killed
// export leaves the rows of the export before it as they were. One database
// holds one model: the model's file name is kept with its rows, and an
// export into a database that holds another model asks first.

#include "ModelReport.h"

#include "modeller/annotations/AnnotationStore.h"
#include "modeller/database/ModelDatabase.h"
#include "modeller/database/SqlDialect.h"
#include "modeller/database/SqlErrorClass.h"
#include "modeller/database/SqlStatements.h"
#include "modeller/database/SqlStatus.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/model/TreeRegistration.h"
#include "modeller/model/support/SearchPath.h"
#include "modeller/model/DXFHookedData.h"
#include "modeller/model/DXFPictureData.h"
#include "modeller/model/PlanWindowHooks.h"
#include "modeller/primitives/PointObject.h"
#include "modeller/shell/RunLog.h"

#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "core/PlaneLineGeometry.h"
#include "scan/images/WZCImage.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>
#include <sstream>

namespace {

struct DatabaseTarget {
    const QSqlDatabase* connection;
    int dialect;
    bool failed = false;  // a plan or picture row failed (the plan writer told it)
};

// Rolls the export back unless it was committed.
class ExportTransaction {
public:
    explicit ExportTransaction(QSqlDatabase& connection) : connection_(connection), open_(connection.transaction()) {}
    ~ExportTransaction()
    {
        if (open_) connection_.rollback();
    }
    ExportTransaction(const ExportTransaction&) = delete;
    ExportTransaction& operator=(const ExportTransaction&) = delete;
    bool isOpen() const { return open_; }
    bool commit()
    {
        open_ = !connection_.commit();
        return !open_;
    }

private:
    QSqlDatabase& connection_;
    bool open_;
};

ModelTransform nodeTransform(const RotVkNode* node)
{
    double m[16];
    transformFromRotvec(node->getRotation(), node->getTranslation(), m);
    ModelTransform t{};
    for (int i = 0; i < 16; ++i) t[std::size_t(i)] = m[i];
    return t;
}

ModelPoint point(const Vector& v) { return ModelPoint{v.x, v.y, v.z}; }

// The plan rows go through the plan writer, which knows the connection only
// as an opaque pointer.
int writePlanRow(void* connection, int, const DXFHookedData& plan, float scale, const char* name, int& planKey)
{
    auto* target = static_cast<DatabaseTarget*>(connection);
    ModelPlan row;
    const FloatVector o = plan.getOrigin();
    row.originX = o.x;
    row.originY = o.y;
    row.originZ = o.z;
    row.direction = plan.getDirection();
    float lower = 0, upper = 0, mx = 0, my = 0, px = 0, py = 0;
    plan.getScanSitesLimits(lower, upper);
    plan.getModelRefPoint(mx, my);
    plan.getPlanRefPoint(px, py);
    row.scanSitesLowerLimit = lower;
    row.scanSitesUpperLimit = upper;
    row.eyeHeightDbleClick = plan.getEyeHeightDbleClick();
    row.modelRefPntX = mx;
    row.modelRefPntY = my;
    row.planRefPntX = px;
    row.planRefPntY = py;
    row.scale = scale;
    row.filename = name != nullptr ? name : "";
    long long id = -1;
    const int status = writePlan(*target->connection, target->dialect, row, id);
    planKey = int(id);
    if (status != 0) target->failed = true;
    return status;
}

int writePictureRow(void* connection, int, int planKey, const DXFPictureData& picture, const char* name)
{
    auto* target = static_cast<DatabaseTarget*>(connection);
    const FloatVector at = picture.getPosition();
    const int status = writePicture(*target->connection, target->dialect, planKey, name != nullptr ? name : "",
                                    ModelPoint{at.x, at.y, at.z}, picture.getDirection());
    if (status != 0) target->failed = true;
    return status;
}

// Whether the export may write this model into the database it opened: yes
// when the database holds no model or this one; otherwise the user is asked,
// and on yes the other model's rows are removed (in the export's
// transaction, so a later failure brings them back).
bool claimModelDatabase(const QSqlDatabase& connection, int dialect, const std::string& modelFile,
                        const std::string& listedName)
{
    std::string held;
    if (const int status = readModelFile(connection, dialect, held))
        return modelDatabaseFailed(" inserting model data", status);
    // On SQLite every model name goes to the one file's list: a name other
    // than this model's marks another model, also in a database written
    // before the model file was kept.
    if (held.empty() && dialect == SqlDialectSqlite && connection.tables().contains("db_models")) {
        QSqlQuery names(connection);
        if (names.exec("SELECT name FROM db_models")) {
            while (names.next()) {
                const std::string listed = databaseText(names.value(0));
                if (listed != listedName) {
                    held = listed;
                    break;
                }
            }
        }
    }
    if (held.empty() || held == modelFile) return true;
    const std::string question = "The database holds the model \"" + held +
                                 "\".\nDo you wish to replace it with the model \"" + modelFile + "\"?";
    if (modelMessage(question.c_str(), 3) != 1) return false;
    if (const int status = clearModelRows(connection, dialect)) return modelDatabaseFailed(" inserting model data", status);
    return true;
}

const char* statusTextOf(int status)
{
    static std::string text;
    text = statusCodeText(status);
    return text.c_str();
}

}  // namespace

bool modelDatabaseFailed(const char* what, int status)
{
    modelMessage(("Database access failed when " + std::string(what) + ". " + statusCodeText(status)).c_str(), 0);
    return false;
}

bool writeModelReportDatabase(RotVkNode* worldView)
{
    if (worldView == nullptr || worldView->getLevel() != 0) return false;
    reportedScanNames().clear();
    ModelDocument* document = worldView->getDocument();
    const std::string modelFile = document ? document->getFileName() : std::string();
    // A model window holds plans and annotations; a single-scan window neither.
    const ModelDocument::Notifications* model =
        document && document->notifications().hookedPlans ? &document->notifications() : nullptr;
    AnnotationStore* store = model != nullptr && model->annotationStore ? model->annotationStore() : nullptr;

    QSqlDatabase connection;
    int dialect = -1;
    std::string name;
    if (store != nullptr) store->getDatabase(connection, dialect, name);
    if (!connection.isValid() || !connection.isOpen()) {
        if (!connectModelDatabase(connection, dialect, false)) {
            modelMessage("Database connection failed", 0);
            return false;
        }
    }
    if (name.empty()) {
        // A model exported before its database name kept a digest finds
        // that database again.
        name = findModelDatabaseName(modelFile, connection, dialect);
        if (store != nullptr) store->setDatabaseName(name);
    }
    // The database, its tables and its model-file column are made before the
    // export's transaction opens: on a server each such statement commits
    // whatever the transaction holds, so inside it they would make a
    // replaced model's rows go for good before the export is whole.
    if (openModelDatabase(name, connection, dialect) != 0) {
        if (const int status = createModelDatabase(name, connection, dialect))
            return modelDatabaseFailed(" creating model database tables", status);
    }
    if (const int status = addMissingColumns(connection, dialect, "db_model", {"modelFile"}, {"varchar(255)"}))
        return modelDatabaseFailed(" inserting model data", status);
    ExportTransaction transaction(connection);
    if (!transaction.isOpen()) return modelDatabaseFailed(" inserting model data", OtherDatabaseError);
    std::string registered = name.size() > 4 ? name.substr(4) : name;
    const std::string ownFile = pathFileName(toBackslashes(modelFile));
    if (!claimModelDatabase(connection, dialect, ownFile, registered)) return false;
    runLog << "Sending report of model '" << nativePath(modelFile) << "' to file: "
           << "\n\n";
    if (const int status = registerModelName(connection, dialect, registered))
        return modelDatabaseFailed(" inserting model name to Pyx_MODELS", status);
    if (const int status = writeModelRecord(connection, dialect, ModelPoint{}))
        return modelDatabaseFailed(" inserting model data", status);
    if (const int status = writeModelFile(connection, dialect, ownFile))
        return modelDatabaseFailed(" inserting model data", status);

    const int children = worldView->getChildCount();
    for (int i = 2; i < children; ++i) {
        RotVkNode* viewpoint = worldView->getChildNode(i);
        if (viewpoint == nullptr) continue;
        const std::string viewpointName = viewpoint->getNameString();
        long long viewpointId = -1;
        if (const int status = writeViewpoint(connection, dialect, viewpointName, nodeTransform(viewpoint), viewpointId))
            return modelDatabaseFailed(" inserting viewpoint data", status);
        for (int k = 0; k < viewpoint->getChildCount(); ++k) {
            RotVkNode* child = viewpoint->getChildNode(k);
            if (child == nullptr) continue;
            const std::string scanName = child->getNameString();
            const auto slash = scanName.rfind('\\');
            const std::string key = slash == std::string::npos ? scanName : scanName.substr(slash + 1);
            const auto [seen, added] = reportedScanNames().emplace(key, viewpointName);
            if (!added && viewpointName != "Survey")
                modelMessage(("The following Image exists more than once in the model \n" + key + " " + "  " +
                              seen->second + "   " + viewpointName)
                                 .c_str(),
                             1);
            long long imageId = -1;
            if (const int status = writeImage(connection, dialect, scanName, viewpointId, nodeTransform(child), imageId))
                return modelDatabaseFailed(" inserting image data", status);
            const int kind = child->itemKind();
            if (kind == 140 || kind == 141 || kind == 142) {
                for (ThreeDEntity* object : selectedPoints(child)) {
                    auto* pointObject = dynamic_cast<PointObject*>(object);
                    if (pointObject == nullptr) continue;
                    Vector centre;
                    pointObject->getCentre(centre, nullptr);
                    if (const int status = writeSurveyPoint(connection, dialect,
                                                            object->getName() ? object->getName() : "", viewpointId,
                                                            point(centre)))
                        return modelDatabaseFailed(" inserting survey point data", status);
                }
            } else if (auto* scan = dynamic_cast<ImageNode*>(child)) {
                std::ostringstream unused;
                if (!scan->exportReportImage(unused, false, &connection, dialect, imageId)) return false;
            }
        }
    }
    if (model != nullptr) {
        DXFPlanDatabaseHooks hooks;
        hooks.writePlan = writePlanRow;
        hooks.writePicture = writePictureRow;
        hooks.statusText = statusTextOf;
        const DXFPlanDatabaseHooks previous = setDXFPlanDatabaseHooks(hooks);
        DatabaseTarget target{&connection, dialect};
        std::ostringstream unused;
        const PlanWindowHooks& plans = planWindowHooks();
        for (DXFHooked* plan : model->hookedPlans()) {
            if (plan != nullptr && plans.writePlanBlock) plans.writePlanBlock(plan, unused, false, &target, 0);
            if (target.failed) break;
        }
        setDXFPlanDatabaseHooks(previous);
        // The plan writer has told the failure.
        if (target.failed) return false;
    }
    if (!transaction.commit()) return modelDatabaseFailed(" inserting model data", SqlErrorClass(connection.lastError()));
    return true;
}
