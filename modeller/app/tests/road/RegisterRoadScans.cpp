// The road's steps in the modelling program: the project file the scan
// processor wrote is imported (File > Import > Model Report, Registration
// task), each scan is loaded and viewed through its row's menu in the
// components browser (2D image window, bubble window, the cloud in the model
// window, each kept as a picture), its targets are found automatically and
// the second scan is registered onto the first with them. Then, in the
// registered model, a pipe of the run standing in the room is taken from
// both scans: a partial box round it drawn on each scan's 2D image window,
// the cloud captured with the lasso in the model window and a pipe fitted.
// Then the riser once more and a patch of the wall, each captured with a lasso
// on the first scan's 2D image window and fitted as a pipe and a plane, the
// model saved with Save As and opened again with both.

#include "RoadRoom.h"

#include "../road_model/RoadModelScene.h"
#include "../running/BubbleViewHand.h"
#include "../running/RunningProgram.h"

#include "PyxCommandObject.h"

#include <modeller/bubble/BubbleViewer.h>
#include <modeller/model/ImageNode.h>
#include <modeller/pipework/PipeObject.h>
#include <modeller/primitives/PlaneObject.h>
#include <modeller/entities/Cloud.h>

#include "core/Matrix.h"
#include "scan/images/WZCImage.h"
#include "scan/masks/SubMask.h"
#include "scan/targets/TargetPos.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QMenu>
#include <QWheelEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTextEdit>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

namespace {

using namespace running;

const std::string folder = ROAD_DATA_DIR;

// The picture of a view as the user sees it on the screen (a GL view's
// frame included), once its window is raised and has drawn.
QImage pictureOf(QWidget* view)
{
    view->window()->raise();
    view->window()->activateWindow();
    QTest::qWait(1000);
    const QPoint at = view->mapToGlobal(QPoint(0, 0));
    QScreen* screen = view->screen();
    if (screen == nullptr)
        return {};
    return screen->grabWindow(0, at.x(), at.y(), view->width(), view->height()).toImage();
}

// Keeps the picture as the road's artefact; false when it shows nothing.
bool keepPicture(QWidget* view, const std::string& name, std::string& why)
{
    const QImage picture = pictureOf(view);
    QDir().mkpath(QString::fromStdString(folder + "/pictures"));
    const std::string path = folder + "/pictures/" + name + ".png";
    if (picture.isNull() || !picture.save(QString::fromStdString(path))) {
        why = name + ": no picture";
        return false;
    }
    const double share = drawnShare(picture);
    if (share < 0.01) {
        why = name + ": blank (" + std::to_string(share) + " drawn) in " + path;
        return false;
    }
    return true;
}

// The missing-file prompt of the scan search, answered with its "Browse ..."
// button while it lives (the file dialog that opens takes `dialogAnswer`).
class MissingFileBrowser {
public:
    MissingFileBrowser()
    {
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->objectName() != "EventMuncherControlPopUp" || !top->isVisible())
                    continue;
                auto* label = top->findChild<QLabel*>("textLabel");
                asked.push_back(label ? label->text().toStdString() : "?");
                if (auto* browse = top->findChild<QPushButton*>("retryButton"))
                    QTest::mouseClick(browse, Qt::LeftButton);
                return;
            }
        });
        timer.start();
    }
    std::vector<std::string> asked;

private:
    QTimer timer;
};

// The scan nodes of the model by name, and their viewpoints.
void scanNodes(RotVkNode* root, std::map<std::string, ImageNode*>& scans)
{
    for (int i = 0; i < root->getChildCount(); ++i) {
        RotVkNode* viewpoint = root->getChildNode(i);
        for (int j = 0; j < viewpoint->getChildCount(); ++j)
            if (auto* scan = dynamic_cast<ImageNode*>(viewpoint->getChildNode(j))) {
                // Named as the project file lists it, beside the project.
                const std::string name = scan->getNameString();
                scans[name.substr(name.find_last_of("\\/") + 1)] = scan;
            }
    }
}

// A point or a direction of a scan's frame carried by its placement.
Vector placed(const Matrix& m, const Vector& p, double w = 1)
{
    const double q[4] = {p.x, p.y, p.z, w};
    double out[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            out[i] += m(i, j) * q[j];
    return Vector(out[0], out[1], out[2]);
}

// The scan pixels (first column and row, last column and row) that see the
// riser of the run from the pose, between two heights of the room.
std::array<int, 4> riserPixels(const road::PipeRun& run, const road::Pose& pose, double z0, double z1)
{
    double c0 = 1e9, r0 = 1e9, c1 = -1e9, r1 = -1e9;
    for (int k = 0; k <= 10; ++k)
        for (int j = 0; j < 16; ++j) {
            const double t = 2 * M_PI * j / 16;
            const Vector p(run.elbowEnd.x + road::pipeRadius * std::cos(t),
                           run.elbowEnd.y + road::pipeRadius * std::sin(t), z0 + (z1 - z0) * k / 10);
            double column = 0, row = 0;
            road::cellOf(pose.toLocal(p), column, row);
            c0 = std::min(c0, column);
            c1 = std::max(c1, column);
            r0 = std::min(r0, row);
            r1 = std::max(r1, row);
        }
    return {int(c0), int(r0), int(c1), int(r1)};
}

// A partial box drawn on the scan's 2D image window: "Select &Partial" from
// the view's menu, then the band dragged from one corner of the pixels to
// the other. An empty text when the scan holds the box afterwards.
std::string drawPartialBox(ImageNode* scan, const std::array<int, 4>& pixels)
{
    BubbleViewer* viewer = scan->getPanoramaViewer();
    TvBubbleView* view = viewer != nullptr ? viewer->getActiveView() : nullptr;
    auto* image = dynamic_cast<WZCImage*>(scan->getImage());
    if (view == nullptr || image == nullptr)
        return "no 2D image window";
    viewer->activate();
    QCoreApplication::processEvents();
    // The pixels brought into the view as a user does.
    if (std::string why = bringPixelsIntoView(view, pixels); !why.empty())
        return why;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    view->bubblePixelToWindow(pixels[0], pixels[1], x0, y0);
    view->bubblePixelToWindow(pixels[2], pixels[3], x1, y1);
    QTest::mouseClick(view, Qt::RightButton, {}, view->rect().center());
    QCoreApplication::processEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr)
        return "no menu on the view";
    bool chosen = false;
    for (QAction* entry : menu->actions())
        if (entry->isVisible() && entry->text() == "Select &Partial") {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
            chosen = true;
            break;
        }
    if (!chosen) {
        menu->close();
        return "no Select Partial on the view's menu";
    }
    QCoreApplication::processEvents();
    const int before = image->partialBoxes.count;
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(x0, y0));
    for (int k = 1; k <= 8; ++k)
        QTest::mouseMove(view, QPoint(x0 + (x1 - x0) * k / 8, y0 + (y1 - y0) * k / 8));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(x1, y1));
    QCoreApplication::processEvents();
    if (image->partialBoxes.count != before + 1)
        return "the scan holds " + std::to_string(image->partialBoxes.count) + " partial boxes after a band from " +
               std::to_string(x0) + ", " + std::to_string(y0) + " to " + std::to_string(x1) + ", " + std::to_string(y1);
    // The box lies on the scan's pixels the band was drawn round, to the
    // view's pixels (two of the scan's each, once the wheel turned back).
    const PartialBox* box = nullptr;
    for (Node<PartialBox>* n = image->partialBoxes.head; n != nullptr; n = n->next)
        box = n->element;
    const int corner[4] = {box->column0, box->row0, box->column1, box->row1};
    for (int k = 0; k < 4; ++k)
        if (std::abs(corner[k] - pixels[size_t(k)]) > 4)
            return "the box is " + std::to_string(corner[0]) + ", " + std::to_string(corner[1]) + " to " +
                   std::to_string(corner[2]) + ", " + std::to_string(corner[3]) + " for " +
                   std::to_string(pixels[0]) + ", " + std::to_string(pixels[1]) + " to " + std::to_string(pixels[2]) +
                   ", " + std::to_string(pixels[3]);
    return {};
}

class RoadRegistration : public RunningProgram {};

TEST_F(RoadRegistration, TheProjectIsImportedItsScansRegisteredByTheirTargetsAndAPipeFittedInBoth)
{
    // The registration writes its targets into the scans: it works on a
    // copy of what the scan processor left, made afresh for each run.
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(folder + "/out/north.pxr")))
        << "the scan processor's step left no project file in " << folder << "/out";
    std::filesystem::remove_all(folder + "/model");
    std::filesystem::create_directories(folder + "/model");
    for (const char* name : {"north.pxr", "north.wzc", "north.int", "south.wzc", "south.int"})
        std::filesystem::copy_file(folder + "/out/" + name, folder + "/model/" + name);
    const std::string project = folder + "/model/north.pxr";
    std::map<std::string, ImageNode*> scans;
    std::vector<std::string> faults;
    // The targets each scan found (its own frame) and where its registration
    // puts them (the model's frame).
    std::map<std::string, std::map<std::string, Vector>> found, registered;
    std::map<std::string, std::set<std::string>> unused;
    // The second scanner's place and its x axis in the model's frame.
    Vector position, axis;
    // The pipes fitted (start, end, radius), the captured cloud's points and
    // the riser's axis in the model's frame.
    struct FittedPipe {
        Vector start, end;
        double radius;
    };
    std::vector<FittedPipe> fitted;
    int cloudPoints = 0;
    std::map<std::string, int> pixelPoints;
    Vector riserStart, riserAxis;
    // The pipes fitted from the 2D lasso, the planes' normals and the wall's
    // in the model's frame; what the model saved with Save As holds when it
    // is opened again.
    std::vector<FittedPipe> lassoPipes;
    std::vector<Vector> planeNormals;
    Vector wallNormal;
    const std::string savedModel = folder + "/model/riser and wall.sat";
    std::vector<double> reopenedRadii;
    int reopenedPlanes = 0;
    road::ModalDialogs dialogs;
    run([&](PyxInterface* window) {
        // Task > Registration, then File > Import > Model Report ...
        ASSERT_TRUE(road::chooseTask(window, "Registration"));
        QAction* import = action(window, "fileImportXmlAction");
        ASSERT_NE(import, nullptr);
        ASSERT_TRUE(import->isEnabled());
        dialogAnswer = {QString::fromStdString(project)};
        import->trigger();
        dialogAnswer.clear();
        threeDrawClass_c* model = nullptr;
        ASSERT_TRUE(waitFor([&] {
            model = activeThreeDrawWindow();
            return model != nullptr && model->getOglClass() != nullptr && model->getOglClass()->isVisible();
        })) << "no model window";
        scanNodes(model->getRootNode(), scans);
        ASSERT_EQ(scans.size(), 2u);
        ASSERT_TRUE(scans.count("north.wzc") && scans.count("south.wzc"));
        // Each scan in a viewpoint of its own name.
        for (const auto& [name, scan] : scans)
            EXPECT_EQ(scan->getParentNode()->getNameString() + ".wzc", name);

        // The scans lie beside the project file, which is not on the search
        // path of a fresh program: the first load asks where the scan is, and
        // the folder the user shows joins the search path, so the second
        // scan is found there.
        for (const auto& [name, scan] : scans) {
            MissingFileBrowser prompt;
            dialogAnswer = {QString::fromStdString(folder + "/model/" + name)};
            const bool chosen = road::chooseRowEntry(window, scan, "&Load Scan");
            dialogAnswer.clear();
            ASSERT_TRUE(chosen) << name;
            ASSERT_TRUE(waitFor([scan = scan] { return scan->isScanLoaded(); }, 30000)) << name;
            if (name == "north.wzc")
                EXPECT_EQ(prompt.asked, std::vector<std::string>{"Could not find \".\\north.wzc\" in the search path."});
            else
                EXPECT_EQ(prompt.asked, std::vector<std::string>{}) << name;
        }
        ImageNode* north = scans["north.wzc"];
        // The program shows scans in bubble viewers: the 2D image window of
        // a scan is its flat (scan-mode) viewer.
        ASSERT_TRUE(road::chooseRowEntry(window, north, "&View Scan in 2D Image Window"));
        ASSERT_TRUE(waitFor([&] {
            return north->getPanoramaViewer() != nullptr && north->getPanoramaViewer()->getActiveView() != nullptr &&
                   north->getPanoramaViewer()->getActiveView()->isVisible();
        }));
        QTest::qWait(300);
        std::string why;
        if (!keepPicture(north->getPanoramaViewer()->getActiveView(), "north-2d-image-window", why))
            faults.push_back(why);
        ASSERT_TRUE(road::chooseRowEntry(window, north, "&View Scan in Bubble Window"));
        ASSERT_TRUE(waitFor([&] {
            return north->getBubbleViewer() != nullptr && north->getBubbleViewer()->getActiveView() != nullptr &&
                   north->getBubbleViewer()->getActiveView()->isVisible();
        }));
        QTest::qWait(300);
        if (!keepPicture(north->getBubbleViewer()->getActiveView(), "north-bubble-window", why))
            faults.push_back(why);
        model->activateThreeDrawClass();
        QTest::qWait(300);
        // The model window views from the scanner along its y axis; the
        // scans look along x: the user turns the view a quarter turn to the
        // left with the mouse (rotation mode, half a degree a pixel).
        QWidget* gl = model->getOglClass();
        const QPoint from = gl->rect().center() - QPoint(90, 0);
        QTest::mousePress(gl, Qt::LeftButton, {}, from);
        for (int k = 1; k <= 18; ++k)
            QTest::mouseMove(gl, from + QPoint(10 * k, 0));
        QTest::mouseRelease(gl, Qt::LeftButton, {}, from + QPoint(180, 0));
        EXPECT_NEAR(model->getViewDirection().x, 1.0, 1e-6);
        if (!keepPicture(model->getOglClass(), "model-window-cloud", why))
            faults.push_back(why);

        // Find AutoTargets on each scan: the four targets of the wall, named
        // by the numbers on their rings.
        for (const auto& [name, scan] : scans) {
            ASSERT_TRUE(road::chooseRowEntry(window, scan, "&Find AutoTargets")) << name;
            auto* image = dynamic_cast<WZCImage*>(scan->getImage());
            ASSERT_NE(image, nullptr) << name;
            // The search ends by saying what it found, and where.
            auto* status = window->statusBar()->findChild<QTextEdit*>();
            ASSERT_NE(status, nullptr);
            const QStringList lines = status->toPlainText().split('\n');
            EXPECT_EQ(lines.last().toStdString(), "Find AutoTargets: " + std::to_string(image->getTargets().size()) +
                                                      " targets found in " + scan->getName())
                << name;
            for (const auto& [label, target] : image->getTargets()) {
                found[name][label] = Vector(target.position.x, target.position.y, target.position.z);
                if (!target.isUsedForRegistration())
                    unused[name].insert(label);
            }
        }
        // Register with Targets: the first viewpoint makes the bundle of
        // its targets, the second lands on it.
        for (const char* name : {"north.wzc", "south.wzc"}) {
            ASSERT_TRUE(road::chooseRowEntry(window, scans[name]->getParentNode(), "Register with &Targets")) << name;
            QCoreApplication::processEvents();
        }
        for (const auto& [name, scan] : scans) {
            const Matrix m = scan->getCombinedRT(0, false, false);
            for (const auto& [label, p] : found[name]) {
                const double q[4] = {p.x, p.y, p.z, 1};
                double w[3] = {0, 0, 0};
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 4; ++j)
                        w[i] += m(i, j) * q[j];
                registered[name][label] = Vector(w[0], w[1], w[2]);
            }
            if (name == "south.wzc") {
                position = Vector(m(0, 3), m(1, 3), m(2, 3));
                axis = Vector(m(0, 0), m(1, 0), m(2, 0));
            }
        }

        // The riser of the pipe run, from both registered scans. Task >
        // Equipment; on each scan's 2D image window a partial box round the
        // riser, so that the model window draws its points there one for
        // each pixel (F2: every point drawn).
        ASSERT_TRUE(road::chooseTask(window, "Equipment"));
        dialogs.answers = {{"First create a new", "Create", {}},
                           {"Enter New Equipment Name", {}, road::typeAndAccept("Riser")}};
        dialogs.start();
        const road::PipeRun run = road::roomPipeRun();
        for (const auto& [name, pose] :
             {std::pair{"north.wzc", road::firstScanner()}, {"south.wzc", road::secondScanner()}}) {
            ImageNode* scan = scans[name];
            if (scan->getPanoramaViewer() == nullptr) {
                ASSERT_TRUE(road::chooseRowEntry(window, scan, "&View Scan in 2D Image Window")) << name;
                ASSERT_TRUE(waitFor([scan = scan] {
                    BubbleViewer* viewer = scan->getPanoramaViewer();
                    return viewer != nullptr && viewer->getActiveView() != nullptr && viewer->getActiveView()->isVisible();
                })) << name;
                QTest::qWait(300);
            }
            std::array<int, 4> pixels = riserPixels(run, pose, 0.6, 1.15);
            const road::ScanWindow seen;
            pixels = {pixels[0] - 30, std::max(seen.row0, pixels[1] - 30), pixels[2] + 30,
                      std::min(seen.row0 + seen.rows - 1, pixels[3] + 30)};
            ASSERT_EQ(drawPartialBox(scan, pixels), "") << name;
        }
        model->activateThreeDrawClass();
        QTest::qWait(200);
        if (model->getOglClassSubDraw() != 1)
            QTest::keyClick(model->getOglClass(), Qt::Key_F2);
        ASSERT_EQ(model->getOglClassSubDraw(), 1);
        // The model's frame is the first scan's: the view from the scanners'
        // right looks along the riser's row, with nothing behind it in the
        // lasso's rectangle.
        const Matrix first = scans["north.wzc"]->getCombinedRT(0, false, false);
        auto inModel = [&](const Vector& p) { return placed(first, road::firstScanner().toLocal(p)); };
        const Vector riserAt(run.elbowEnd.x, run.elbowEnd.y, 0.9);
        road::lookAt(model, inModel(riserAt + Vector(0, 2.6, 0)), inModel(riserAt), placed(first, Vector(0, 0, 1), 0));
        QAction* lasso = action(window, "toolsCaptureCloudInside3Action");
        ASSERT_TRUE(lasso != nullptr && lasso->isEnabled());
        lasso->trigger();
        road::drawLassoAround(model, inModel(Vector(run.elbowEnd.x - 0.1, run.elbowEnd.y - 0.1, 0.65)),
                              inModel(Vector(run.elbowEnd.x + 0.1, run.elbowEnd.y + 0.1, 1.1)));
        ASSERT_NE(model->getActiveCloud(), nullptr) << "no cloud";
        cloudPoints = model->getActiveCloud()->getPointCount();
        // The points each scan gave at its own pixels (the partial boxes'
        // cells), beside the few of its overview's cells.
        const List<SubCloud>& patches = model->getActiveCloud()->getSubClouds();
        for (Node<SubCloud>* n = patches.head; n != nullptr; n = n->next)
            if (SubMask* mask = n->element->getSubMask();
                mask != nullptr && mask->cellWidth == 1 && mask->cellHeight == 1)
                for (const auto& [name, scan] : scans)
                    if (mask->getScanOwner() == scan->getImage())
                        pixelPoints[name] += mask->setCellCount;
        QAction* fit = action(window, "modelFitObjectPipeAction");
        ASSERT_TRUE(fit != nullptr && fit->isEnabled());
        fit->trigger();
        QTest::qWait(50);
        std::function<void(RotVkNode*)> pipes = [&](RotVkNode* n) {
            std::function<void(ThreeDEntity*)> member = [&](ThreeDEntity* e) {
                if (auto* pipe = dynamic_cast<PipeObject*>(e)) {
                    Vector a, b;
                    pipe->getStartPoint(a, nullptr);
                    pipe->getEndPoint(b, nullptr);
                    fitted.push_back({a, b, pipe->getRadius()});
                }
                for (ThreeDEntity* child : listElements(e->getChildren()))
                    member(child);
            };
            for (ThreeDEntity* e : listElements(n->getObjectList()))
                member(e);
            for (int i = 0; i < n->getChildCount(); ++i)
                pipes(n->getChildNode(i));
        };
        pipes(model->getRootNode());
        riserStart = inModel(run.elbowEnd);
        riserAxis = unitVector(placed(first, Vector(0, 0, 1), 0));

        // The riser again and a patch of the wall, each from a lasso on the
        // first scan's 2D image window ("Capture Cloud Inside Lasso (2D Image
        // Window)"), fitted with Fit Pipe and Fit Plane.
        BubbleViewer* viewer = north->getPanoramaViewer();
        ASSERT_NE(viewer, nullptr);
        const std::array<int, 4> riser = riserPixels(run, road::firstScanner(), 0.65, 1.1);
        const int middle = (riser[0] + riser[2]) / 2, half = (riser[2] - riser[0]) * 3 / 10;
        ASSERT_EQ(bringPixelsIntoView(viewer->getActiveView(), riser), "");
        const std::vector<PipeObject*> before = road::objectsOfKind<PipeObject>(model->getRootNode());
        ASSERT_TRUE(lassoOnViewWithThePointer(window, viewer,
                                              {{middle - half, riser[1] + 10}, {middle + half, riser[1] + 10}, {middle + half, riser[3] - 10}, {middle - half, riser[3] - 10}}));
        ASSERT_NE(model->getActiveCloud(), nullptr) << "no cloud from the 2D lasso round the riser";
        QAction* fitPipe = action(window, "modelFitObjectPipeAction");
        ASSERT_TRUE(fitPipe != nullptr && fitPipe->isEnabled());
        fitPipe->trigger();
        QTest::qWait(50);
        for (PipeObject* pipe : road::objectsOfKind<PipeObject>(model->getRootNode()))
            if (std::find(before.begin(), before.end(), pipe) == before.end()) {
                Vector a, b;
                pipe->getStartPoint(a, nullptr);
                pipe->getEndPoint(b, nullptr);
                lassoPipes.push_back({a, b, pipe->getRadius()});
            }
        // The wall beside the targets, clear of the run.
        double column = 0, row = 0;
        road::cellOf(road::firstScanner().toLocal(Vector(road::roadRoom().wall->x, 0.85, 0.7)), column, row);
        const int c = int(column), r = int(row);
        ASSERT_EQ(bringPixelsIntoView(viewer->getActiveView(), {c - 30, r - 40, c + 30, r + 40}), "");
        ASSERT_TRUE(lassoOnViewWithThePointer(window, viewer, {{c - 15, r - 25}, {c + 15, r - 25}, {c + 15, r + 25}, {c - 15, r + 25}}));
        ASSERT_NE(model->getActiveCloud(), nullptr) << "no cloud from the 2D lasso on the wall";
        QAction* fitPlane = action(window, "modelFitObjectPlaneAction");
        ASSERT_TRUE(fitPlane != nullptr && fitPlane->isEnabled());
        fitPlane->trigger();
        QTest::qWait(50);
        for (PlaneObject* plane : road::objectsOfKind<PlaneObject>(model->getRootNode())) {
            Vector n;
            plane->getNormal(n, nullptr);
            planeNormals.push_back(unitVector(n));
        }
        wallNormal = unitVector(placed(first, road::firstScanner().directionToWorld(Vector(-1, 0, 0)), 0));

        // File > Save As > Model ..., then the saved model opened again.
        QAction* saveAs = action(window, "fileSaveAsModelAction");
        ASSERT_TRUE(saveAs != nullptr && saveAs->isEnabled());
        dialogAnswer = {QString::fromStdString(savedModel)};
        saveAs->trigger();
        dialogAnswer.clear();
        QTest::qWait(100);
        ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(savedModel))) << "Save As wrote no " << savedModel;
        threeDrawClass_c* reopened = openModel(window, savedModel);
        ASSERT_NE(reopened, nullptr) << "the saved model did not open: " << road::joined(messages);
        for (PipeObject* pipe : road::objectsOfKind<PipeObject>(reopened->getRootNode()))
            reopenedRadii.push_back(pipe->getRadius());
        reopenedPlanes = int(road::objectsOfKind<PlaneObject>(reopened->getRootNode()).size());
    });
    // The numbered targets take their numbers; the one without a number is
    // named from the program's counter, in each scan a name of its own, and
    // is kept out of the registration.
    const std::set<std::string> numbers = {"1001", "1002", "1003", "1004"};
    std::string unnamed[2];
    for (int k = 0; k < 2; ++k) {
        const std::string name = k == 0 ? "north.wzc" : "south.wzc";
        std::set<std::string> names;
        for (const auto& [label, p] : found[name])
            if (numbers.count(label))
                names.insert(label);
            else
                unnamed[k] = label;
        EXPECT_EQ(names, numbers) << name;
        EXPECT_EQ(found[name].size(), 5u) << name;
        EXPECT_EQ(unnamed[k].rfind("unnamed_", 0), 0u) << name << ": " << unnamed[k];
        EXPECT_EQ(unused[name], std::set<std::string>{unnamed[k]}) << name;
    }
    EXPECT_NE(unnamed[0], unnamed[1]);
    // The targets' noise: each is located within 4 mm of where the room has
    // it (the ranges carry 0.3 mm of noise, the board's centre is found to a
    // share of a pixel, 2.5 mm at 4 m; 2.4 mm is the most seen). The registration is accepted when
    // each target of the second scan lands within 3 mm of the first scan's
    // (two locations' noise) and their RMS is within 2 mm.
    const road::Room room = road::roadRoom();
    double sum = 0;
    int count = 0;
    for (const road::Target& t : room.wall->targets) {
        if (t.number == 0) {
            // Located as well as the others, registered or not.
            const std::string label = unnamed[0];
            if (found["north.wzc"].count(label)) {
                EXPECT_LT(vectorLength(found["north.wzc"][label] - road::firstScanner().toLocal(room.wall->centre(t))),
                          0.004);
            }
            continue;
        }
        const std::string label = std::to_string(t.number);
        if (!found["north.wzc"].count(label) || !found["south.wzc"].count(label))
            continue;
        for (const auto& [name, pose] : {std::pair{"north.wzc", road::firstScanner()}, {"south.wzc", road::secondScanner()}})
            EXPECT_LT(vectorLength(found[name][label] - pose.toLocal(room.wall->centre(t))), 0.004) << name << " " << label;
        const double apart = vectorLength(registered["north.wzc"][label] - registered["south.wzc"][label]);
        EXPECT_LT(apart, 0.003) << label;
        sum += apart * apart;
        ++count;
    }
    ASSERT_EQ(count, 4);
    EXPECT_LT(std::sqrt(sum / count), 0.002);
    // The second scanner where the room has it, seen from the first.
    const Vector truePosition = road::firstScanner().toLocal(road::secondScanner().position);
    EXPECT_LT(vectorLength(position - truePosition), 0.005);
    const double yaw = road::secondScanner().yaw - road::firstScanner().yaw;
    EXPECT_LT(angleBetween(axis, Vector(std::cos(yaw), std::sin(yaw), 0)), 0.002);
    // The riser fitted from both scans: the cloud holds thousands of each
    // scan's own points; one pipe, its radius within 2 mm of the run's, its
    // ends within 3 mm of the run's axis and its axis within 2 mrad of it
    // (47,000 points, 0.3 mm of range noise: a few hundredths of a
    // millimetre seen).
    for (const char* name : {"north.wzc", "south.wzc"})
        EXPECT_GT(pixelPoints[name], 5000) << name << " of " << cloudPoints;
    ASSERT_EQ(fitted.size(), 1u) << "dialogs: " << [&] {
        std::string all;
        for (const std::string& t : dialogs.seen)
            all += t + " | ";
        for (const std::string& t : messages)
            all += t + " | ";
        return all;
    }();
    EXPECT_NEAR(fitted[0].radius, road::pipeRadius, 0.002);
    auto offAxis = [&](const Vector& p) {
        const Vector d = p - riserStart;
        return vectorLength(d - (d * riserAxis) * riserAxis);
    };
    EXPECT_LT(offAxis(fitted[0].start), 0.003);
    EXPECT_LT(offAxis(fitted[0].end), 0.003);
    const double turn = angleBetween(unitVector(fitted[0].end - fitted[0].start), riserAxis);
    EXPECT_LT(std::min(turn, M_PI - turn), 0.002);
    // The riser from the 2D lasso: its radius within 1 mm of the run's, on
    // the run's axis; the wall's plane square to the wall's normal.
    ASSERT_EQ(lassoPipes.size(), 1u) << road::joined(messages) << " dialogs: " << road::joined(dialogs.seen);
    std::printf("riser from the 2D lasso: radius %.5f m (%.3f mm off)\n", lassoPipes[0].radius,
                1000 * std::fabs(lassoPipes[0].radius - road::pipeRadius));
    EXPECT_NEAR(lassoPipes[0].radius, road::pipeRadius, 0.001);
    EXPECT_LT(offAxis(lassoPipes[0].start), 0.003);
    EXPECT_LT(offAxis(lassoPipes[0].end), 0.003);
    ASSERT_EQ(planeNormals.size(), 1u) << road::joined(messages) << " dialogs: " << road::joined(dialogs.seen);
    const double normalTurn = std::acos(std::min(1.0, std::fabs(planeNormals[0] * wallNormal)));
    std::printf("wall from the 2D lasso: normal %.4f mrad off\n", 1000 * normalTurn);
    EXPECT_LT(normalTurn, 0.001);
    // The model opened again holds both pipes and the plane.
    EXPECT_EQ(reopenedRadii.size(), 2u);
    EXPECT_EQ(reopenedPlanes, 1);
    EXPECT_TRUE(std::any_of(reopenedRadii.begin(), reopenedRadii.end(),
                            [&](double r) { return std::fabs(r - lassoPipes[0].radius) < 1e-9; }));
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
}

}  // namespace
