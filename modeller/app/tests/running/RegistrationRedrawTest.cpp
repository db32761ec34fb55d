// Registering loaded scans redraws the model window once it is done, not
// at each target or step of the registration: on a survey of real size each
// picture of the loaded clouds takes a large share of a second. So does
// "Find AutoTargets in all Scans", which loads, searches, registers and
// unloads every scan of the model in turn.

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

#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace running;

// The second scanner: turned a quarter of a radian about the vertical and
// moved 1.5 m along x and 0.4 m along y from the first.
constexpr double turn = 0.25;
const Vector shift(1.5, 0.4, 0.1);

// A point of the first scanner's frame as the second scanner sees it.
Vector seenFromSecond(const Vector& p)
{
    const Vector d = p - shift;
    return Vector(std::cos(turn) * d.x + std::sin(turn) * d.y, -std::sin(turn) * d.x + std::cos(turn) * d.y, d.z);
}

// Four targets on the sphere wall, seen by the first scanner, at pixels
// spread over the wall's columns and rows.
std::map<std::string, Vector> wallTargets()
{
    const std::array<std::array<int, 2>, 4> pixels = {{{135, 55}, {225, 60}, {150, 125}, {205, 100}}};
    std::map<std::string, Vector> out;
    for (std::size_t k = 0; k < pixels.size(); ++k)
        out["T" + std::to_string(k + 1)] = sphereScanPoint(pixels[k][0], pixels[k][1], 4.0 + 0.5 * double(k));
    return out;
}

bool writeScan(const std::string& path, bool second)
{
    std::vector<TargetPos> targets;
    for (const auto& [name, at] : wallTargets()) {
        const Vector p = second ? seenFromSecond(at) : at;
        TargetPos target(name, FloatVector(float(p.x), float(p.y), float(p.z)), FloatVector(0.0f, 0.0f, 0.0f), 1);
        target.hasOrientation = 0;
        targets.push_back(target);
    }
    return writeSphereWallScan(path, targets);
}

// A point of a scan's frame in the model's, by the scan's placement.
Vector placedBy(const Matrix& m, const Vector& p)
{
    const auto row = [&](int i) { return m(i, 0) * p.x + m(i, 1) * p.y + m(i, 2) * p.z + m(i, 3); };
    return Vector(row(0), row(1), row(2));
}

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

// Once the program is idle: every redraw asked of the view so far has been
// drawn, and nothing asks for another (a redraw of an earlier step arriving
// late is not counted as the next step's, and a step's own have all come).
bool drawingDone(OglClass* view, const PaintCounter& counter)
{
    return waitUntilQuiet([&] { return view->getRedrawRequests() + view->getPaintCount() + counter.paints; });
}

// A registration as the user starts it: the entry of the viewpoints' rows
// (each viewpoint in turn) or of the world view's row, with the scans loaded
// beforehand or left for the registration to read.
struct Registration {
    const char* entry;
    bool onViewpoints;
    bool scansLoaded;
};

// Shown by the test's name and by its parameter, in words: the default
// printing of the struct is its bytes, the entry's address among them.
std::string describe(const Registration& registration)
{
    // The entry's words joined, each begun in capitals.
    std::string words;
    bool wordStart = true;
    for (const char* c = registration.entry; *c != '\0'; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (std::isalnum(u))
            words += static_cast<char>(wordStart ? std::toupper(u) : u);
        if (u == ' ')
            wordStart = true;
        else if (std::isalnum(u))
            wordStart = false;
    }
    words += registration.onViewpoints ? "_OnEachViewpoint" : "_OnTheWorldView";
    words += registration.scansLoaded ? "_ScansLoaded" : "_ScansUnloaded";
    return words;
}

void PrintTo(const Registration& registration, std::ostream* out) { *out << describe(registration); }

class RegistrationRedraw : public RunningProgram, public ::testing::WithParamInterface<Registration> {};

TEST_P(RegistrationRedraw, DrawsTheModelWindowOnceItIsDone)
{
    const Registration& registration = GetParam();
    // The redraws the model window was asked for and drew (renders, paint
    // events) while the registration ran and its picture came; the
    // registered targets in the model's frame, by viewpoint.
    int requests = 0, renders = 0, paintEvents = 0;
    std::map<std::string, std::map<std::string, Vector>> registered;
    run([&](PyxInterface* window) {
        ASSERT_TRUE(QDir().mkpath(temp.path() + "/site"));
        ASSERT_TRUE(writeScan(temp.path().toStdString() + "/site/s1.wzc", false));
        ASSERT_TRUE(writeScan(temp.path().toStdString() + "/site/s2.wzc", true));
        const std::string path = file("site.sat");
        ASSERT_TRUE(saveStationsModel(path, 2));
        currentOptions()->addSearchPath(temp.path().toStdString() + "/site");
        window->registrationTask();
        threeDrawClass_c* model = openModel(window, path);
        ASSERT_NE(model, nullptr);
        RotVkNode* root = model->getRootNode();
        std::map<std::string, RotVkNode*> stations;
        for (int i = 0; i < root->getChildCount(); ++i)
            stations[root->getChildNode(i)->getNameString()] = root->getChildNode(i);
        ASSERT_TRUE(stations.count("Station 1") && stations.count("Station 2"));
        std::map<std::string, ImageNode*> scans;
        for (const char* name : {"Station 1", "Station 2"}) {
            scans[name] = dynamic_cast<ImageNode*>(stations[name]->getChildNode(0));
            ASSERT_NE(scans[name], nullptr) << name;
        }
        if (registration.scansLoaded)
            for (const auto& [name, scan] : scans) {
                ASSERT_TRUE(road::chooseRowEntry(window, scan, "&Load Scan")) << name;
                ASSERT_TRUE(waitFor([scan = scan] { return scan->isScanLoaded(); })) << name;
                ASSERT_EQ(scan->getTargets().size(), 4u) << name;
            }
        OglClass* view = model->getOglClass();
        PaintCounter counter(view);
        std::vector<RotVkNode*> rows = {root};
        if (registration.onViewpoints)
            rows = {stations["Station 1"], stations["Station 2"]};
        for (RotVkNode* row : rows) {
            ASSERT_TRUE(drawingDone(view, counter)) << "what came before is still drawing";
            const int requested = view->getRedrawRequests(), rendered = view->getPaintCount(), painted = counter.paints;
            ASSERT_TRUE(road::chooseRowEntry(window, row, registration.entry)) << row->getNameString();
            ASSERT_TRUE(drawingDone(view, counter)) << "the picture of the result never settled";
            requests += view->getRedrawRequests() - requested;
            renders += view->getPaintCount() - rendered;
            paintEvents += counter.paints - painted;
        }
        for (const auto& [name, scan] : scans) {
            const Matrix m = scan->getCombinedRT(0, false, false);
            for (const auto& [label, target] : scan->getTargets())
                registered[name][label] =
                    placedBy(m, Vector(target.position.x, target.position.y, target.position.z));
        }
    });
    // For each registration started, at most two pictures: the press on its
    // row views from that node, and the result; none for the steps between,
    // whatever they loaded, unloaded or moved.
    const int started = registration.onViewpoints ? 2 : 1;
    EXPECT_GE(requests, started);
    EXPECT_LE(requests, 2 * started);
    EXPECT_GE(renders, 1);
    EXPECT_LE(renders, 2 * started);
    EXPECT_LE(paintEvents, 2 * started);
    // The second scan's targets land on the first's.
    ASSERT_EQ(registered["Station 1"].size(), 4u);
    ASSERT_EQ(registered["Station 2"].size(), 4u);
    for (const auto& [label, p] : registered["Station 1"])
        EXPECT_LT(vectorLength(registered["Station 2"][label] - p), 1e-4) << label;
}

INSTANTIATE_TEST_SUITE_P(Entries, RegistrationRedraw,
                         ::testing::Values(Registration{"Register with &Targets", true, true},
                                           Registration{"Register with &Targets", true, false},
                                           Registration{"&Register All Scans", false, true},
                                           Registration{"&Register All Scans and Bundle Adjust", false, false}),
                         [](const ::testing::TestParamInfo<Registration>& info) { return describe(info.param); });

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
        ASSERT_TRUE(drawingDone(view, counter)) << "what came before is still drawing";
        const int requested = view->getRedrawRequests(), rendered = view->getPaintCount(), painted = counter.paints;
        ASSERT_TRUE(road::chooseRowEntry(window, root, "&Find AutoTargets in all Scans"));
        ASSERT_TRUE(drawingDone(view, counter)) << "the picture of the result never settled";
        requests = view->getRedrawRequests() - requested;
        renders = view->getPaintCount() - rendered;
        paintEvents = counter.paints - painted;
        for (const auto& [k, scan] : scans) {
            ASSERT_NE(scan, nullptr) << k;
            // The run leaves the scans unloaded: their rows list what was found.
            EXPECT_FALSE(scan->isScanLoaded()) << k;
            const Matrix m = scan->getCombinedRT(0, false, false);
            for (const auto& [label, target] : scan->getTargets()) {
                found[k][label] = Vector(target.position.x, target.position.y, target.position.z);
                registered[k][label] = placedBy(m, found[k][label]);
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
