// "Find AutoTargets in all Scans" loads, searches, registers and unloads
// every scan of the model in turn: the model window is drawn once the run is
// done, not at each scan, and the run still finds and registers the room's
// targets in every scan.

// Before any Qt header: its sampling takes a parameter named as Qt's macro.
#include "../road_model/RoadModelScene.h"

#include "../road/RoadRoom.h"
#include "RunningProgram.h"

#include <modeller/model/ImageNode.h>
#include <modeller/shell/GlobalVariables.h>
#include <modeller/view3d/OglClass.h>

#include "core/Matrix.h"
#include "scan/targets/TargetPos.h"

#include <QEvent>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace running;

// Three scanners in front of the target wall of the road's room, their
// views overlapping on all of its targets.
const std::vector<road::Pose>& poses()
{
    static const std::vector<road::Pose> all = {road::firstScanner(), road::secondScanner(),
                                                road::Pose{Vector(-0.25, 0.2, 0.95), -4.0 * M_PI / 180}};
    return all;
}

// The room seen from the pose over the road's scan window, converted as the
// scan processor keeps a scan: intensities on a 15-bit scale, a turn in
// 10000 columns.
bool writeRoomScan(const road::Room& room, const road::Pose& pose, const std::string& path)
{
    const road::ScanWindow window;
    PointGrid grid;
    grid.imageWidth = road::columnsPerTurn;
    grid.imageHeight = road::columnsPerTurn / 2;
    for (int c = window.column0; c < window.column0 + window.columns; ++c)
        for (int r = window.row0; r < window.row0 + window.rows; ++r) {
            const Vector local = road::cellDirection(c, r);
            double distance = 0, value = 0;
            if (!room.trace(pose.position, pose.directionToWorld(local), distance, value))
                continue;
            const Vector p = distance * local;
            grid.points.insert(grid.points.end(), {float(p.x), float(p.y), float(p.z)});
            grid.intensities.push_back(int16_t(value * 32767));
        }
    grid.columns = int32_t(grid.intensities.size());
    grid.rows = 1;
    ScannerAlder scan;
    return scan.buildFromPointGrid(grid) && scan.saveWzcFile(path, false, false) == ScanWritten;
}

// A new model (its survey viewpoint included) of one viewpoint a scan,
// "Station k" holding site\sk.wzc, saved to path.
bool saveStationsModel(const std::string& path, int stations)
{
    threeDrawMulti_c model(true);
    for (int k = 1; k <= stations; ++k) {
        auto* viewpoint = new RotVkNode(&model, model.getRootNode(), "ViewNode");
        viewpoint->setName(("Station " + std::to_string(k)).c_str());
        auto* scan = new ImageNode(&model, viewpoint, "ImageNode");
        scan->setName(("site\\s" + std::to_string(k) + ".wzc").c_str());
    }
    return model.saveModelFile(path);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class AutoTargetsRedraw : public RunningProgram {};

TEST_F(AutoTargetsRedraw, FindAutoTargetsInAllScansDrawsTheModelOnceAndRegistersEveryScan)
{
    const road::Room room = road::targetWallRoom(road::roadTargets());
    const int stations = int(poses().size());
    int requests = 0, renders = 0, paintEvents = 0;
    // The targets of each scan in its own frame and in the model's, by station.
    std::map<int, std::map<std::string, Vector>> found, registered;
    run([&](PyxInterface* window) {
        ASSERT_TRUE(QDir().mkpath(temp.path() + "/site"));
        for (int k = 1; k <= stations; ++k)
            ASSERT_TRUE(writeRoomScan(room, poses()[size_t(k - 1)],
                                      temp.path().toStdString() + "/site/s" + std::to_string(k) + ".wzc"))
                << k;
        const std::string path = file("site.sat");
        ASSERT_TRUE(saveStationsModel(path, stations));
        currentOptions()->addSearchPath(temp.path().toStdString() + "/site");
        window->registrationTask();
        threeDrawClass_c* model = openModel(window, path);
        ASSERT_NE(model, nullptr);
        RotVkNode* root = model->getRootNode();
        std::map<int, ImageNode*> scans;
        for (int i = 0; i < root->getChildCount(); ++i)
            for (int k = 1; k <= stations; ++k)
                if (root->getChildNode(i)->getNameString() == "Station " + std::to_string(k))
                    scans[k] = dynamic_cast<ImageNode*>(root->getChildNode(i)->getChildNode(0));
        ASSERT_EQ(int(scans.size()), stations);
        OglClass* view = model->getOglClass();
        PaintCounter counter(view);
        QTest::qWait(300);  // what came before drawn
        const int requested = view->getRedrawRequests(), rendered = view->getPaintCount(), painted = counter.paints;
        ASSERT_TRUE(road::chooseRowEntry(window, root, "&Find AutoTargets in all Scans"));
        QTest::qWait(300);  // the picture of the result
        requests = view->getRedrawRequests() - requested;
        renders = view->getPaintCount() - rendered;
        paintEvents = counter.paints - painted;
        for (const auto& [k, scan] : scans) {
            ASSERT_NE(scan, nullptr) << k;
            // The run leaves the scans unloaded: their rows list what was found.
            EXPECT_FALSE(scan->isScanLoaded()) << k;
            const Matrix m = scan->getCombinedRT(0, false, false);
            for (const auto& [label, target] : scan->getTargets()) {
                const Vector p(target.position.x, target.position.y, target.position.z);
                found[k][label] = p;
                const double q[4] = {p.x, p.y, p.z, 1};
                double w[3] = {0, 0, 0};
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 4; ++j)
                        w[i] += m(i, j) * q[j];
                registered[k][label] = Vector(w[0], w[1], w[2]);
            }
        }
    });
    // One picture for the press on the world view's row and one for the
    // result at most, whatever number of scans the run went through.
    EXPECT_GE(requests, 1);
    EXPECT_LE(requests, 2);
    EXPECT_GE(renders, 1);
    EXPECT_LE(renders, 2);
    EXPECT_LE(paintEvents, 2);
    // Every scan finds the wall's numbered targets where the room has them,
    // and its registration lands them on the first scan's.
    for (int k = 1; k <= stations; ++k)
        for (const road::Target& t : room.wall->targets) {
            if (t.number == 0)
                continue;
            const std::string label = std::to_string(t.number);
            ASSERT_TRUE(found[k].count(label)) << "station " << k << " target " << label;
            EXPECT_LT(vectorLength(found[k][label] - poses()[size_t(k - 1)].toLocal(room.wall->centre(t))), 0.004)
                << "station " << k << " target " << label;
            EXPECT_LT(vectorLength(registered[k][label] - registered[1][label]), 0.003)
                << "station " << k << " target " << label;
        }
}

}  // namespace
