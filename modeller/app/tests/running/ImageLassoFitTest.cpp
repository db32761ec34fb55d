// Fits from a lasso drawn on a converted scan's 2D image window, in the
// Equipment task: the pipe and the wall the lasso goes round come out as a
// pipe and a plane of the scan's own size and place, a fit the engine refuses
// says why beside the command's failure, the window stays drawn while the
// lasso is drawn and comes in front of the model window when clicked.

// The room's surfaces first: their templates name a parameter as Qt's
// headers name a macro.
#include "../road/RoadRoom.h"

#include "../road_model/RoadModelScene.h"
#include "BubbleViewHand.h"
#include "ScanModelProgram.h"

#include <modeller/entities/Cloud.h>
#include <modeller/model/ModellingControl.h>
#include <modeller/pipework/PipeObject.h>
#include <modeller/primitives/PlaneObject.h>
#include <modeller/primitives/PrimitivePrintouts.h>
#include <modeller/shell/BackingFrame.h>
#include <modeller/shell/ComponentsBrowser.h>
#include <modeller/shell/EntityListViewItem.h>
#include <modeller/shell/GenericListView.h>
#include <modeller/view3d/ModellingControlWindow.h>

#include "scan/images/WZCImage.h"
#include "scan/scanner/ScannerAlder.h"
#include "scanexchange/PointGrid.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QTreeWidgetItemIterator>

#include <cmath>
#include <functional>
#include <map>
#include <random>

namespace {

using namespace running;

// The scan: a turn in 4000 columns, the scanner at the origin of its frame
// 1 m above the floor, a wall 4 m ahead along x and in front of it a pipe
// standing on the floor.
constexpr int turnColumns = 4000;
constexpr double step = 2 * M_PI / turnColumns;
constexpr double trueRadius = 0.15;
const Vector pipeFoot(2.5, 0.3, -1.0), pipeTop(2.5, 0.3, 1.5);
constexpr int column0 = 800, columns = 300, row0 = 850, rows = 300;

// The pixel a point of the scanner's frame falls in.
std::pair<int, int> pixelOf(const Vector& p)
{
    double a = std::atan2(p.x, p.y);
    if (a < 0)
        a += 2 * M_PI;
    return {int(a / step), int(std::acos(p.z / vectorLength(p)) / step)};
}

bool writePipeWallScan(const std::string& path)
{
    road::Room room;
    room.surfaces.push_back(std::make_unique<road::PlaneSurface>(Vector(0, 0, -1), Vector(0, 0, 1), 0.15));
    room.surfaces.push_back(std::make_unique<road::PlaneSurface>(Vector(4, 0, 0), Vector(-1, 0, 0), 0.2));
    room.surfaces.push_back(std::make_unique<road::CylinderSurface>(pipeFoot, pipeTop, trueRadius));
    PointGrid grid;
    grid.imageWidth = turnColumns;
    grid.imageHeight = turnColumns / 2;
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 0.0002);
    for (int r = row0; r < row0 + rows; ++r)
        for (int c = column0; c < column0 + columns; ++c) {
            const double a = (c + 0.5) * step, b = (r + 0.5) * step;
            const Vector d(std::sin(b) * std::sin(a), std::sin(b) * std::cos(a), std::cos(b));
            double distance = 0, value = 0;
            if (!room.trace(Vector(0, 0, 0), d, distance, value))
                continue;
            const Vector p = (distance + noise(random)) * d;
            grid.points.insert(grid.points.end(), {float(p.x), float(p.y), float(p.z)});
            // A checker on every surface, so that the picture has something to show.
            grid.intensities.push_back(int16_t(value * 20000 + ((c / 16 + r / 16) % 2) * 3000));
        }
    grid.columns = int32_t(grid.intensities.size());
    grid.rows = 1;
    ScannerAlder scan;
    return scan.buildFromPointGrid(grid) && scan.saveWzcFile(path, false, false) == ScanWritten;
}

// The lasso round the pipe's face: inside its outline, clear of its edges.
std::vector<std::pair<int, int>> pipeLasso()
{
    const auto [c, r] = pixelOf(Vector(pipeFoot.x - trueRadius, pipeFoot.y, 0));
    const int half = int(0.8 * std::asin(trueRadius / std::hypot(pipeFoot.x, pipeFoot.y)) / step);
    return {{c - half, r - 90}, {c + half, r - 90}, {c + half, r + 90}, {c - half, r + 90}};
}

// A patch of the wall beside the pipe.
std::vector<std::pair<int, int>> wallLasso()
{
    const auto [c, r] = pixelOf(Vector(4, -0.4, 0));
    return {{c - 25, r - 40}, {c + 25, r - 40}, {c + 25, r + 40}, {c - 25, r + 40}};
}

// Three pixels of the pipe's face: too few for any pipe.
std::vector<std::pair<int, int>> tinyLasso()
{
    const auto [c, r] = pixelOf(Vector(pipeFoot.x - trueRadius, pipeFoot.y, 0));
    return {{c, r}, {c + 2, r}, {c, r + 2}};
}

class ImageLassoFit : public ScanModelProgram {
protected:
    // The model with the scan loaded and shown in its 2D image window, in
    // the Equipment task; the window's viewer, or null.
    BubbleViewer* openScanIn2DWindow(PyxInterface* window)
    {
        const std::string site = temp.path().toStdString() + "/site";
        if (!QDir().mkpath(QString::fromStdString(site)) || !writePipeWallScan(site + "/s1.wzc"))
            return nullptr;
        const std::string modelFile = file("site.sat");
        if (!saveOneScanModel(modelFile, "site\\s1.wzc"))
            return nullptr;
        currentOptions()->addSearchPath(site);
        window->registrationTask();
        model = openModel(window, modelFile);
        scan = firstScanNode(model);
        if (scan == nullptr || !chooseRowEntry(window, scan, "&Load Scan") ||
            !waitFor([&] { return scan->isScanLoaded(); }, 30000))
            return nullptr;
        if (!chooseRowEntry(window, scan, "&View Scan in 2D Image Window"))
            return nullptr;
        BubbleViewer* viewer = nullptr;
        if (!waitFor([&] {
                viewer = scan->getPanoramaViewer();
                return viewer != nullptr && viewer->getActiveView() != nullptr && viewer->getActiveView()->isVisible();
            }))
            return nullptr;
        QTest::qWait(300);
        window->equipmentTask();
        const std::string why =
            bringPixelsIntoView(viewer->getActiveView(), {column0 + 20, row0 + 20, column0 + columns - 20, row0 + rows - 20});
        if (!why.empty()) {
            ADD_FAILURE() << why;
            return nullptr;
        }
        return viewer;
    }

    // Fit Pipe or Fit Plane on the selected cloud; "First create a new
    // equipment group" answered Create, the group named.
    void fit(PyxInterface* window, const char* entry)
    {
        QAction* fitEntry = action(window, entry);
        ASSERT_TRUE(fitEntry != nullptr && fitEntry->isEnabled()) << entry;
        fitEntry->trigger();
        QTest::qWait(50);
    }

    std::string statusText(PyxInterface* window) const
    {
        auto* status = window->statusBar()->findChild<QTextEdit*>();
        return status != nullptr ? status->toPlainText().toStdString() : std::string();
    }

    // "First create a new equipment group" answered Create, the group named
    // "Stand".
    void answerTheNewGroupQuestions()
    {
        dialogs.answers = {{"First create a new", "Create", {}},
                           {"Enter New Equipment Name", {}, road::typeAndAccept("Stand")}};
        dialogs.start();
    }

    // The lasso drawn on the 2D window, and the cloud it captured made the
    // model's active one.
    testing::AssertionResult lassoACloud(PyxInterface* window, BubbleViewer* viewer,
                                         const std::vector<std::pair<int, int>>& lasso,
                                         const std::function<void()>& midway = {})
    {
        if (!lassoOnView(window, viewer, lasso, midway))
            return testing::AssertionFailure() << "the lasso was not drawn";
        if (model->getActiveCloud() == nullptr)
            return testing::AssertionFailure() << "no cloud";
        return testing::AssertionSuccess();
    }

    // The messages, the dialogs seen and the status line, for a failure's
    // report and the reasons looked for in it.
    std::string whatWasSaid(PyxInterface* window) const
    {
        return road::joined(messages) + " dialogs: " + road::joined(dialogs.seen) + " status: " + statusText(window);
    }

    threeDrawClass_c* model = nullptr;
    ImageNode* scan = nullptr;
    road::ModalDialogs dialogs;
};

TEST_F(ImageLassoFit, ALassoRoundAPipeAndOneOnAWallFitThatPipeAndThatWall)
{
    double radius = 0, axisTurn = 1, offAxis = 1, normalTurn = 1;
    int pipes = 0, planes = 0;
    std::string seen;
    run([&](PyxInterface* window) {
        BubbleViewer* viewer = openScanIn2DWindow(window);
        ASSERT_NE(viewer, nullptr) << "the scan's 2D image window did not come up: " << road::joined(messages);
        answerTheNewGroupQuestions();
        ASSERT_TRUE(lassoACloud(window, viewer, pipeLasso()));
        fit(window, "modelFitObjectPipeAction");
        ASSERT_TRUE(lassoACloud(window, viewer, wallLasso()));
        fit(window, "modelFitObjectPlaneAction");
        const std::vector<PipeObject*> fitted = road::objectsOfKind<PipeObject>(model->getRootNode());
        pipes = int(fitted.size());
        if (pipes == 1) {
            Vector a, b;
            fitted[0]->getStartPoint(a, nullptr);
            fitted[0]->getEndPoint(b, nullptr);
            radius = fitted[0]->getRadius();
            const Vector axis = unitVector(b - a);
            axisTurn = std::acos(std::min(1.0, std::fabs(axis.z)));
            const Vector d = a - pipeFoot;
            offAxis = std::hypot(d.x, d.y);
        }
        const std::vector<PlaneObject*> walls = road::objectsOfKind<PlaneObject>(model->getRootNode());
        planes = int(walls.size());
        if (planes == 1) {
            Vector n;
            walls[0]->getNormal(n, nullptr);
            normalTurn = std::acos(std::min(1.0, std::fabs(unitVector(n).x)));
        }
        seen = whatWasSaid(window);
    });
    ASSERT_EQ(pipes, 1) << seen;
    std::printf("pipe: radius %.3f mm off, axis %.3f mrad off, %.3f mm off its place\n",
                1000 * std::fabs(radius - trueRadius), 1000 * axisTurn, 1000 * offAxis);
    std::printf("wall: normal %.4f mrad off\n", 1000 * normalTurn);
    EXPECT_NEAR(radius, trueRadius, 0.001);
    EXPECT_LT(axisTurn, 0.002);
    EXPECT_LT(offAxis, 0.002);
    ASSERT_EQ(planes, 1) << seen;
    EXPECT_LT(normalTurn, 0.001);
}

// The wall fitted from the lasso, clicked in the Modelling Control: its
// Object Info page gives the plane's own distance and thickness, each in
// its row, not the normal's last component in all three.
TEST_F(ImageLassoFit, AFittedWallsObjectInfoShowsItsDistanceAndThickness)
{
    std::map<std::string, std::string> rows;
    double normalZ = 1, distance = 0, thickness = 0;
    std::string seen;
    run([&](PyxInterface* window) {
        BubbleViewer* viewer = openScanIn2DWindow(window);
        ASSERT_NE(viewer, nullptr) << "the scan's 2D image window did not come up: " << road::joined(messages);
        answerTheNewGroupQuestions();
        ASSERT_TRUE(lassoACloud(window, viewer, wallLasso()));
        fit(window, "modelFitObjectPlaneAction");
        seen = whatWasSaid(window);
        const std::vector<PlaneObject*> walls = road::objectsOfKind<PlaneObject>(model->getRootNode());
        ASSERT_EQ(walls.size(), 1u) << seen;
        PlaneObject* wall = walls[0];
        // What the rows must say, in the frame the printouts use.
        const std::optional<SPAtransf> T = printingTransform(*wall);
        Vector n, r;
        wall->getNormal(n, T ? &*T : nullptr);
        wall->getRootPoint(r, T ? &*T : nullptr);
        normalZ = n.z;
        distance = dotProduct(r, n);
        thickness = wall->getThickness();

        action(window, "viewModellingControlAction")->trigger();
        ModellingControl* control = nullptr;
        ASSERT_TRUE(waitFor([&] { return (control = ModellingControl::of(model, false)) != nullptr; }));
        GenericListView* objects = control->getWorldLayer() != nullptr ? control->getWorldLayer()->list : nullptr;
        ASSERT_NE(objects, nullptr);
        EntityListViewItem* wallRow = nullptr;
        ASSERT_TRUE(waitFor([&] {
            for (QTreeWidgetItemIterator it(objects); *it; ++it)
                if (auto* row = dynamic_cast<EntityListViewItem*>(*it); row && row->entity == wall)
                    wallRow = row;
            return wallRow != nullptr;
        })) << "no Modelling Control row for the wall";
        QTest::mouseClick(objects->viewport(), Qt::LeftButton, {}, pointOnRow(objects, wallRow));
        ComponentsBrowser* browser = mainComponentsBrowser();
        ASSERT_NE(browser, nullptr);
        GenericListView* info = browser->getInfoPage() != nullptr ? browser->getInfoPage()->getListView() : nullptr;
        ASSERT_NE(info, nullptr);
        auto readRows = [&] {
            rows.clear();
            for (int i = 0; i < info->topLevelItemCount(); ++i)
                rows[info->topLevelItem(i)->text(0).toStdString()] = info->topLevelItem(i)->text(1).toStdString();
            return rows.count("Type") == 1 && rows["Type"] == "PLANE";
        };
        ASSERT_TRUE(waitFor(readRows)) << "the Object Info page does not describe the wall";
    });
    ASSERT_TRUE(rows.count("Normal Z") == 1 && rows.count("Distance") == 1 && rows.count("Thickness") == 1) << seen;
    // The wall stands 4 m ahead of the scanner; a fitted plane is a slab
    // of its own thickness.
    EXPECT_NEAR(std::fabs(distance), 4.0, 0.002);
    EXPECT_NEAR(std::stod(rows["Normal Z"]), normalZ, 5e-5) << rows["Normal Z"];
    EXPECT_NEAR(std::stod(rows["Distance"]), distance, 5e-5) << rows["Distance"];
    EXPECT_NEAR(std::stod(rows["Thickness"]), thickness, 5e-5) << rows["Thickness"];
    EXPECT_NE(rows["Distance"], rows["Thickness"]);
}

TEST_F(ImageLassoFit, AFitTheEngineRefusesSaysWhyBesideTheFailure)
{
    std::string seen;
    run([&](PyxInterface* window) {
        BubbleViewer* viewer = openScanIn2DWindow(window);
        ASSERT_NE(viewer, nullptr) << "the scan's 2D image window did not come up: " << road::joined(messages);
        answerTheNewGroupQuestions();
        // The window opens zoomed out to the scan's width: "+" zooms in until
        // a screen pixel is a scan pixel, so the few pixels of the lasso are
        // a few pixels on the screen too.
        TvBubbleView* view = viewer->getActiveView();
        for (int step = 0; step < 8 && view->getZoom() > 1; ++step) {
            view->setLastMousePosition(-1, -1);
            QTest::keyClick(view, Qt::Key_Plus);
            waitFor([&] { return !view->isRefinePending(); });
        }
        ASSERT_EQ(view->getZoom(), 1.0);
        ASSERT_TRUE(lassoACloud(window, viewer, tinyLasso()));
        messages.clear();
        fit(window, "modelFitObjectPipeAction");
        seen = whatWasSaid(window);
    });
    // The engine's reason, then the command's failure.
    const std::size_t reason = seen.find("Insufficient cloud size."), failure = seen.find("Fitting was unsuccessful.");
    ASSERT_NE(reason, std::string::npos) << seen;
    ASSERT_NE(failure, std::string::npos) << seen;
    EXPECT_LT(reason, failure) << seen;
}

// A cloud captured from a scan that is then unloaded still counts its
// points, but none of them can be read: the fit says so on the status line
// beside its failure, and no pipe is made.
TEST_F(ImageLassoFit, AFitFromACloudWhoseScanIsUnloadedSaysItsPointsCannotBeRead)
{
    std::string seen;
    long long counted = 0;
    int pipes = -1;
    run([&](PyxInterface* window) {
        BubbleViewer* viewer = openScanIn2DWindow(window);
        ASSERT_NE(viewer, nullptr) << "the scan's 2D image window did not come up: " << road::joined(messages);
        answerTheNewGroupQuestions();
        ASSERT_TRUE(lassoACloud(window, viewer, pipeLasso()));
        counted = model->getActiveCloud()->getPointCount();
        window->registrationTask();
        QTest::qWait(300);
        ASSERT_TRUE(chooseRowEntry(window, scan, "&Unload Scan"));
        ASSERT_TRUE(waitFor([&] { return !scan->isScanLoaded(); }));
        window->equipmentTask();
        ASSERT_NE(model->getActiveCloud(), nullptr) << "the cloud went with its scan";
        messages.clear();
        fit(window, "modelFitObjectPipeAction");
        seen = road::joined(messages) + " status: " + statusText(window);
        pipes = int(road::objectsOfKind<PipeObject>(model->getRootNode()).size());
    });
    ASSERT_GT(counted, 0);
    const std::string unread =
        "The clouds hold " + std::to_string(counted) + " points, but none of them can be read from their scans";
    EXPECT_NE(seen.find(unread), std::string::npos) << seen;
    EXPECT_NE(seen.find("Fitting was unsuccessful."), std::string::npos) << seen;
    EXPECT_EQ(pipes, 0);
}

// A lasso whose three clicks fall on one screen pixel of the zoomed-out
// window encloses no whole scan pixel: the capture says the area is empty
// and makes no cloud nor partial box, so that Fit Pipe has none to fit either.
TEST_F(ImageLassoFit, ALassoRoundNoWholePixelSaysTheAreaIsEmptyAndMakesNoCloud)
{
    std::string captured, fitted;
    bool cloudMade = true;
    double zoom = 0;
    int boxesBefore = -1, boxesAfter = -2;
    run([&](PyxInterface* window) {
        BubbleViewer* viewer = openScanIn2DWindow(window);
        ASSERT_NE(viewer, nullptr) << "the scan's 2D image window did not come up: " << road::joined(messages);
        ASSERT_NE(viewer->getScanImage(), nullptr);
        zoom = viewer->getActiveView()->getZoom();
        const auto [c, r] = tinyLasso().front();
        messages.clear();
        boxesBefore = viewer->getScanImage()->getPartialBoxCount();
        ASSERT_TRUE(lassoOnView(window, viewer, {{c, r}, {c, r}, {c, r}}));
        QTest::qWait(100);
        captured = road::joined(messages);
        cloudMade = model->getActiveCloud() != nullptr;
        boxesAfter = viewer->getScanImage()->getPartialBoxCount();
        messages.clear();
        fit(window, "modelFitObjectPipeAction");
        fitted = road::joined(messages) + " status: " + statusText(window);
    });
    EXPECT_GT(zoom, 1.0);
    EXPECT_NE(captured.find("Selected area is empty!\nNo cloud is created."), std::string::npos) << captured;
    EXPECT_FALSE(cloudMade);
    EXPECT_EQ(boxesAfter, boxesBefore) << "a capture of nothing leaves no partial box on the scan";
    EXPECT_NE(fitted.find("No active Cloud"), std::string::npos) << fitted;
}

// Of the pixels drawn (not black) in the first picture, the share that are
// black in the second.
double lostShare(const QImage& first, const QImage& second)
{
    const QImage a = first.convertToFormat(QImage::Format_RGB32), b = second.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size() || a.isNull())
        return 1;
    int drawn = 0, lost = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != 0) {
                ++drawn;
                lost += (b.pixel(x, y) & 0xFFFFFF) == 0 ? 1 : 0;
            }
    return drawn > 0 ? double(lost) / drawn : 1;
}

// The widget's ancestor that is a child of `parent`, or null.
QWidget* childOf(QWidget* parent, QWidget* widget)
{
    while (widget != nullptr && widget->parentWidget() != parent)
        widget = widget->parentWidget();
    return widget;
}

TEST_F(ImageLassoFit, TheWindowStaysDrawnWhileTheLassoIsDrawnAndComesInFrontWhenClicked)
{
    double drawnBefore = 0, lostMidway = 1;
    bool overlapping = false, modelInFrontBeforeClick = false, inFrontAfterClick = false;
    run([&](PyxInterface* window) {
        BubbleViewer* viewer = openScanIn2DWindow(window);
        ASSERT_NE(viewer, nullptr) << "the scan's 2D image window did not come up: " << road::joined(messages);
        TvBubbleView* view = viewer->getActiveView();
        // The 2D window dragged over the model window, as a user puts it
        // beside his work.
        QWidget* gl = model->getOglClass();
        QWidget* frame = viewer->getFrame();
        QWidget* modelFrame = childOf(frame->parentWidget(), gl);
        ASSERT_NE(modelFrame, nullptr) << "the model window and the 2D window are not in one workspace";
        frame->move(modelFrame->pos() + QPoint(40, 60));
        viewer->activate();
        QTest::qWait(100);
        overlapping = frame->geometry().intersects(modelFrame->geometry());
        // The scan's picture in the view, once the screen shows the window
        // where it was moved to (later, the busier the machine).
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_TRUE(view->bubblePixelToWindow(column0, row0, x0, y0) &&
                    view->bubblePixelToWindow(column0 + columns - 1, row0 + rows - 1, x1, y1));
        const QRect picture = QRect(QPoint(x0, y0), QPoint(x1, y1)).intersected(view->rect());
        QImage before;
        waitFor([&] {
            before = screenOver(view);
            drawnBefore = drawnShare(before.copy(picture));
            return drawnBefore > 0.02;
        });
        ASSERT_TRUE(lassoACloud(window, viewer, pipeLasso(), [&] {
            QTest::qWait(300);
            lostMidway = lostShare(before.copy(picture), screenOver(view).copy(picture));
        }));
        QTest::qWait(300);
        const QObjectList& stack = frame->parentWidget()->children();
        modelInFrontBeforeClick = stack.indexOf(modelFrame) > stack.indexOf(frame);
        // A click into the 2D window brings it in front.
        QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center() + QPoint(100, 0));
        QTest::qWait(300);
        inFrontAfterClick = stack.indexOf(frame) > stack.indexOf(modelFrame);
    });
    ASSERT_TRUE(overlapping) << "the 2D window does not lie over the model window";
    EXPECT_GT(drawnBefore, 0.02);
    // Only where the band runs does the picture change.
    EXPECT_LT(lostMidway, 0.05);
    std::printf("the model window was %sin front of the 2D window after the capture\n",
                modelInFrontBeforeClick ? "" : "not ");
    EXPECT_TRUE(inFrontAfterClick);
}

// The lasso's toolbar button pressed with the pointer as a user presses it,
// nothing made active first: true once the lasso runs on the view, its
// corners clicked there and closed by the right button. A lasso that starts
// anywhere else is ended with Escape, so that the run goes on.
bool pressTheLassoButtonAndDraw(PyxInterface* window, TvBubbleView* view, const std::vector<std::pair<int, int>>& pixels,
                                std::string& where)
{
    QAction* lasso = window->actionNamed("toolsCaptureCloudInside2Action");
    QToolButton* button = nullptr;
    for (QToolButton* b : window->findChildren<QToolButton*>())
        if (lasso != nullptr && b->defaultAction() == lasso && b->isVisible() && b->isEnabled())
            button = b;
    if (button == nullptr) {
        where = "no lasso button to press";
        return false;
    }
    std::vector<QPoint> corners;
    for (const auto& [column, row] : pixels) {
        int x = -1, y = -1;
        if (!view->bubblePixelToWindow(column, row, x, y))
            return false;
        corners.emplace_back(x, y);
    }
    bool drawn = false, handled = true;
    int ticks = 0;
    QTimer waiting;
    QObject::connect(&waiting, &QTimer::timeout, view, [&] {
        if (drawn)
            return;
        if (view->findChild<QWidget*>("lineEvent") != nullptr) {
            drawn = true;
            // The corners land on what the screen shows there: another
            // frame over the 2D window takes them.
            if (QApplication::widgetAt(view->mapToGlobal(corners[0])) != view->childAt(corners[0]) &&
                QApplication::widgetAt(view->mapToGlobal(corners[0])) != view) {
                where = "another window lies over the 2D window where the lasso is drawn";
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(view->findChild<QWidget*>("lineEvent")->parentWidget(), &escape);
                return;
            }
            for (const QPoint& corner : corners)
                handled = handled && clickAt(view, corner);
            handled = handled && movePointerTo(view, (corners[0] + corners[1]) / 2);
            handled = handled && movePointerTo(view, corners[0]) && pressButton(Qt::RightButton);
            return;
        }
        // A lasso running on a widget the user does not see: ended.
        ++ticks;
        if (ticks > 250)
            for (QWidget* w : QApplication::allWidgets())
                if (w->objectName() == "lineEvent" && w->parentWidget() != nullptr) {
                    where = std::string("the lasso ran on a ") + w->parentWidget()->metaObject()->className() +
                            (w->parentWidget()->isVisible() ? " shown" : " not shown");
                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(w, &escape);
                }
    });
    waiting.start(20);
    handled = clickAt(button, button->rect().center()) && handled;
    waiting.stop();
    letGoOf(Qt::RightButton);
    QCoreApplication::processEvents();
    return drawn && handled;
}

// After a fit, a click on the picture and the Modelling Control minimised
// and restored, the lasso's button captures in the 2D window shown.
TEST_F(ImageLassoFit, TheLassoButtonAfterAFitAndTheModellingControlsRestoreCapturesInTheShownWindow)
{
    std::string where, seen, state;
    bool drawn = false;
    Cloud* before = nullptr;
    Cloud* after = nullptr;
    run([&](PyxInterface* window) {
        BubbleViewer* viewer = openScanIn2DWindow(window);
        ASSERT_NE(viewer, nullptr) << "the scan's 2D image window did not come up: " << road::joined(messages);
        TvBubbleView* view = viewer->getActiveView();
        answerTheNewGroupQuestions();
        ASSERT_TRUE(lassoACloud(window, viewer, pipeLasso()));
        fit(window, "modelFitObjectPipeAction");
        QTest::qWait(300);
        ASSERT_TRUE(clickAt(view, view->rect().center() + QPoint(60, 0)));
        QTest::qWait(300);
        ModellingControl* control = ModellingControl::of(model, false);
        if (control == nullptr || control->getPopUp() == nullptr || !control->getPopUp()->isVisible()) {
            action(window, "viewModellingControlAction")->trigger();
            ASSERT_TRUE(waitFor([&] {
                control = ModellingControl::of(model, false);
                return control != nullptr && control->getPopUp() != nullptr && control->getPopUp()->isVisible();
            })) << "no Modelling Control";
        }
        BackingFrame* frame = control->getPopUp()->getFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(clickAt(frame->minimiseButton(), frame->minimiseButton()->rect().center()));
        ASSERT_TRUE(waitFor([frame] { return frame->isMinimised(); }));
        ASSERT_TRUE(clickAt(frame->minimiseButton(), frame->minimiseButton()->rect().center()));
        ASSERT_TRUE(waitFor([frame] { return !frame->isMinimised(); }));
        QTest::qWait(300);
        BubbleViewer* active = BubbleViewer::getActiveViewer();
        state = std::string("active viewer ") + (active == nullptr ? "none" : active == viewer ? "the shown one"
                                                                                               : "another") +
                ", its view " +
                (active == nullptr || active->getActiveView() == nullptr
                     ? "none"
                     : active->getActiveView()->metaObject()->className()) +
                ", focus " + (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        before = model->getActiveCloud();
        drawn = pressTheLassoButtonAndDraw(window, view, wallLasso(), where);
        after = model->getActiveCloud();
        seen = whatWasSaid(window);
    });
    EXPECT_TRUE(drawn) << where << "; " << state << "; " << seen;
    EXPECT_TRUE(after != nullptr && after != before) << "no new cloud; " << seen;
}

}  // namespace
