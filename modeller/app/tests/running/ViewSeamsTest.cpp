// The views of the running program do what their menus and dialogs say: a
// choice in a bubble view's and in a scan window's pop-up menu, the 3D
// options dialog's clipping planes and polygon detail reaching the open
// model window, and of a model's bubble viewer: its model shown and hidden
// over the picture, its place kept in the model's layout file and a lasso on
// it capturing a cloud.

#include "RunningProgram.h"

#include "Containers.h"
#include "PyxCommandObject.h"

#include <modeller/bubble/BubbleViewer.h>
#include <modeller/model/ImageNode.h>
#include <modeller/solids/FitTypes.h>
#include <modeller/primitives/SphereObject.h>
#include <modeller/shell/BackingFrame.h>
#include <modeller/shell/KernelStartup.h>
#include <modeller/shell/MeshManagers.h>
#include <modeller/view2d/TwoDrawClass.h>
#include <modeller/view3d/Options3DDialog.h>
#include <modeller/view3d/ThreeDrawFrame.h>

#include <WindowLayout.h>

#include "scan/images/XYZim.h"
#include "scan/scanner/ScannerAlder.h"
#include "scan/support/ScanStatusCode.h"
#include "scan/tests/PointGridFixtures.h"
#include "scanexchange/PointGrid.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTextEdit>
#include <QWheelEvent>

#include <GL/gl.h>

#include <cmath>

namespace {

using namespace running;

// The entry of the open pop-up menu by its text, or null.
QAction* popupEntry(const QString& text)
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr)
        return nullptr;
    for (QAction* entry : menu->actions())
        if (entry->isVisible() && entry->text() == text)
            return entry;
    return nullptr;
}

// Highlights the entry of the open pop-up menu and chooses it with Return,
// as the keyboard does.
bool choosePopupEntry(const QString& text)
{
    QAction* entry = popupEntry(text);
    if (entry == nullptr)
        return false;
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    menu->setActiveAction(entry);
    QTest::keyClick(menu, Qt::Key_Return);
    QTest::qWait(50);
    return true;
}

// Task > Registration, File > Open Scan of the file.
void openScan(PyxInterface* window, const std::string& path)
{
    window->registrationTask();
    ASSERT_TRUE(action(window, "fileOpenScanAction")->isEnabled());
    dialogAnswer = {QString::fromStdString(path)};
    action(window, "fileOpenScanAction")->trigger();
    dialogAnswer.clear();
}

class ViewSeams : public RunningProgram {};

TEST_F(ViewSeams, ABubbleViewsMenuTurnsItsFlatView)
{
    const std::string path = temp.path().toStdString() + "/converted.wzc";
    int mode = -1, before = -1, after = -1;
    run([&](PyxInterface* window) {
        ASSERT_TRUE(writeSphereWallScan(path));
        openScan(window, path);
        auto* commands = dynamic_cast<PyxCommandObject*>(pyxFnc);
        ASSERT_NE(commands, nullptr);
        ASSERT_EQ(commands->standalone.count, 1);
        BubbleViewer* viewer = commands->standalone.head->element->scanViewer;
        ASSERT_NE(viewer, nullptr);
        TvBubbleView* view = viewer->getActiveView();
        ASSERT_TRUE(waitFor([&] { return view->isVisible(); }));
        QTest::qWait(100);
        // A scan opened on its own shows flat.
        mode = view->getViewMode();
        before = view->getRotation();
        QTest::mouseClick(view, Qt::RightButton, {}, view->rect().center());
        ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        ASSERT_TRUE(choosePopupEntry("Rotate")) << "no Rotate in the view's menu";
        after = view->getRotation();
    });
    EXPECT_EQ(mode, 1);
    // Half a turn.
    EXPECT_EQ(after, (before + 2) % 4);
}

TEST_F(ViewSeams, AScanWindowsMenuTurnsItsImage)
{
    const std::string path = temp.path().toStdString() + "/grid.XYZim";
    int before = -1, after = -1;
    run([&](PyxInterface* window) {
        {
            XYZim grid;
            fillGrid(grid, 40, 30);
            ASSERT_EQ(grid.writeXYZimFile(path), ScanWriteOk);
        }
        // A point grid opens in a 2D scan window.
        openScan(window, path);
        auto* commands = dynamic_cast<PyxCommandObject*>(pyxFnc);
        ASSERT_NE(commands, nullptr);
        ASSERT_EQ(commands->standalone.count, 1) << (messages.empty() ? std::string() : messages.back());
        twoDrawClass_c* scanWindow = commands->standalone.head->element->imageWindow;
        ASSERT_NE(scanWindow, nullptr);
        ASSERT_TRUE(waitFor([&] { return scanWindow->isVisible(); }));
        QTest::qWait(100);
        before = scanWindow->rotation;
        QWidget* area = scanWindow->drawingArea;
        QTest::mouseClick(area, Qt::RightButton, {}, QPoint(5, 5));
        ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        ASSERT_TRUE(choosePopupEntry("Rotate Clockwise\t\t\tCtrl ->")) << "no Rotate Clockwise in the menu";
        after = scanWindow->rotation;
    });
    ASSERT_NE(before, -1);
    EXPECT_EQ(after, (before + 1) % 4);
}

// A model of one viewpoint holding the scan, saved to path; with a sphere
// of 4 m round the scanner, inside the scan's wall of 5 m, when asked.
void saveModelWithScan(const std::string& path, const std::string& scanPath, bool withSphere = false)
{
    threeDrawMulti_c model;
    if (withSphere) {
        auto* sphere = new SphereObject(Vector(0, 0, 0), 4.0, model.getRootNode());
        sphere->setName("Sphere_1");
        model.getRootNode()->getObjectList().addTail(sphere);
    }
    auto* viewpoint = new RotVkNode(&model, model.getRootNode(), "ViewNode");
    viewpoint->setName("Station 1");
    auto* scan = new ImageNode(&model, viewpoint, "ImageNode");
    scan->setName(scanPath.c_str());
    ASSERT_TRUE(model.saveModelFile(path));
}

// The first scan node of the tree below a node, or null.
ImageNode* firstScanNode(RotVkNode* node)
{
    if (auto* scan = dynamic_cast<ImageNode*>(node))
        return scan;
    for (int i = 0; node != nullptr && i < node->getChildCount(); ++i)
        if (ImageNode* scan = firstScanNode(node->getChildNode(i)))
            return scan;
    return nullptr;
}

// The model's scan node shown in its bubble viewer, as "Load Scan, view in
// Bubble Window" shows it; null when it did not come up.
BubbleViewer* showScanInBubble(threeDrawClass_c* model)
{
    ImageNode* scan = firstScanNode(model->getRootNode());
    if (scan == nullptr)
        return nullptr;
    scan->displayBubble(0);
    BubbleViewer* viewer = scan->getBubbleViewer();
    if (viewer == nullptr || !waitFor([&] { return viewer->getView()->isVisible(); }))
        return nullptr;
    QTest::qWait(200);
    return viewer;
}

// The objects of a kind in the tree below a node.
int objectsOfType(RotVkNode* node, int type)
{
    int n = 0;
    for (ThreeDEntity* object : listElements(node->getObjectList()))
        n += object->getType() == type ? 1 : 0;
    for (int i = 0; i < node->getChildCount(); ++i)
        n += objectsOfType(node->getChildNode(i), type);
    return n;
}

class ViewSeamsOfAScan : public RunningProgram {
protected:
    void SetUp() override
    {
        RunningProgram::SetUp();
        ASSERT_TRUE(QDir().mkpath(temp.path() + "/site"));
    }
    // The files are made inside the running program, whose kernel and
    // progress boxes they use.
    threeDrawClass_c* openModelWithScan(PyxInterface* window, bool withSphere = false)
    {
        if (!writeSphereWallScan(scanPath))
            return nullptr;
        saveModelWithScan(modelPath, scanPath, withSphere);
        return openModel(window, modelPath);
    }
    const std::string scanPath = temp.path().toStdString() + "/site/s1.wzc";
    const std::string modelPath = temp.path().toStdString() + "/site/plant.sat";
};

TEST_F(ViewSeamsOfAScan, ABubbleViewersPlaceIsKeptInItsModelsLayout)
{
    bool bubbleMode = false;
    run([&](PyxInterface* window) {
        threeDrawClass_c* model = openModelWithScan(window);
        ASSERT_NE(model, nullptr) << "the model window did not come up";
        BubbleViewer* viewer = showScanInBubble(model);
        ASSERT_NE(viewer, nullptr) << "no bubble viewer";
        bubbleMode = viewer->getView()->getViewMode() == 0;
        // Where a drag of its title leaves the frame.
        viewer->getFrame()->move(123, 77);
        QTest::qWait(50);
    });
    QFile layout(QString::fromStdString(layoutFileName(modelPath)));
    ASSERT_TRUE(layout.open(QIODevice::ReadOnly)) << layoutFileName(modelPath);
    const QString text = QString::fromLatin1(layout.readAll());
    const QString list = bubbleMode ? "Bubble" : "2D";
    EXPECT_TRUE(text.contains("posX" + list + ",123")) << text.toStdString();
    EXPECT_TRUE(text.contains("posY" + list + ",77")) << text.toStdString();
}

// The share of the pixels of the middle half of the view that differ.
double changedShare(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 0;
    int changed = 0, all = 0;
    for (int y = a.height() / 4; y < 3 * a.height() / 4; ++y)
        for (int x = a.width() / 4; x < 3 * a.width() / 4; ++x, ++all)
            changed += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return all > 0 ? double(changed) / all : 0;
}

TEST_F(ViewSeamsOfAScan, TheBubbleViewsMenuShowsAndHidesTheModelOverThePicture)
{
    double hiddenAgainstShown = 0, hiddenAgainHidden = 1;
    bool overlayPainting = false;
    run([&](PyxInterface* window) {
        threeDrawClass_c* model = openModelWithScan(window, true);
        ASSERT_NE(model, nullptr) << "the model window did not come up";
        BubbleViewer* viewer = showScanInBubble(model);
        ASSERT_NE(viewer, nullptr) << "no bubble viewer";
        TvBubbleView* view = viewer->getView();
        ASSERT_EQ(view->getViewMode(), 0) << "not a bubble view";
        auto choose = [&](const char* entry) {
            QTest::mouseClick(view, Qt::RightButton, {}, view->rect().center());
            EXPECT_TRUE(waitFor([] { return QApplication::activePopupWidget() != nullptr; }));
            EXPECT_TRUE(choosePopupEntry(entry)) << "no " << entry << " in the view's menu";
            QTest::qWait(300);
        };
        // The view opens with the model shown.
        choose("Hide Modelled Objects");
        const QImage hidden = view->grab().toImage();
        choose("Show Modelled Objects");
        overlayPainting = view->isModelOverlayPainting();
        const QImage shown = view->grab().toImage();
        choose("Hide Modelled Objects");
        const QImage hiddenAgain = view->grab().toImage();
        hiddenAgainstShown = changedShare(hidden, shown);
        hiddenAgainHidden = changedShare(hiddenAgain, hidden);
    });
    EXPECT_TRUE(overlayPainting);
    // The sphere covers the picture in a checker of its own colour.
    EXPECT_GT(hiddenAgainstShown, 0.25);
    EXPECT_LT(hiddenAgainHidden, 0.05);
}

// The view's widget under a window position of it (the model overlay's GL
// widget when it covers the view), and the position in that widget.
std::pair<QWidget*, QPoint> widgetAt(TvBubbleView* view, const QPoint& at)
{
    QWidget* target = view->childAt(at) != nullptr ? view->childAt(at) : view;
    return {target, target->mapFrom(view, at)};
}

TEST_F(ViewSeamsOfAScan, ALassoOnTheBubbleViewCapturesACloudOfTheModel)
{
    int clouds = -1;
    bool enabled = false;
    run([&](PyxInterface* window) {
        window->equipmentTask();
        threeDrawClass_c* model = openModelWithScan(window);
        ASSERT_NE(model, nullptr) << "the model window did not come up";
        BubbleViewer* viewer = showScanInBubble(model);
        ASSERT_NE(viewer, nullptr) << "no bubble viewer";
        TvBubbleView* view = viewer->getView();
        QAction* lasso = action(window, "toolsCaptureCloudInside2Action");
        enabled = lasso->isEnabled();
        ASSERT_TRUE(enabled) << "Capture Cloud Inside Lasso (2D Image Window) is disabled";
        // Three corners on the scan's points, then the right button. They
        // keep to the picture's first half: its last columns, at the seam
        // where the view opens, are not told apart from the second half's.
        std::vector<QPoint> corners;
        for (auto [column, row] : {std::pair{140, 70}, std::pair{170, 70}, std::pair{155, 110}}) {
            int x = -1, y = -1;
            ASSERT_TRUE(view->bubblePixelToWindow(column, row, x, y));
            corners.emplace_back(x, y);
        }
        QTimer::singleShot(200, view, [view, corners] {
            for (const QPoint& corner : corners) {
                auto [target, at] = widgetAt(view, corner);
                QTest::mouseClick(target, Qt::LeftButton, {}, at);
            }
            auto [target, at] = widgetAt(view, corners[0]);
            QTest::mouseClick(target, Qt::RightButton, {}, at);
        });
        lasso->trigger();
        clouds = objectsOfType(model->getRootNode(), ArCLOUD);
    });
    EXPECT_TRUE(enabled);
    EXPECT_EQ(clouds, 1);
}

// A sphere in the world view, saved to path: small enough that the facet
// refinement's normal tolerance, not its surface deviation, sets its facets.
void saveSphereModel(const std::string& path)
{
    threeDrawMulti_c model;
    auto* sphere = new SphereObject(Vector(0, 0, 0), 0.05, model.getRootNode());
    sphere->setName("Sphere_1");
    model.getRootNode()->getObjectList().addTail(sphere);
    ASSERT_TRUE(model.saveModelFile(path));
}

// The model window's 3D options dialog, opened from its frame's menu.
Options3DDialog* openOptionsDialog(threeDrawClass_c* model)
{
    ThreeDrawFrame* frame = frameOfWindow(model);
    if (frame == nullptr || frame->getFrame() == nullptr || frame->getFrame()->getPopupMenu() == nullptr)
        return nullptr;
    for (QAction* entry : frame->getFrame()->getPopupMenu()->actions())
        if (entry->text() == "&Options")
            entry->trigger();
    QTest::qWait(50);
    return dynamic_cast<Options3DDialog*>(model->getDialog());
}

TEST_F(ViewSeams, TheOptionsDialogsClippingPlanesReachTheModelsView)
{
    const std::string path = file("sphere.sat");
    double nearPlane = 0, farPlane = 0;
    double projection[16] = {};
    run([&](PyxInterface* window) {
        saveSphereModel(path);
        threeDrawClass_c* model = openModel(window, path);
        ASSERT_NE(model, nullptr) << "the model window did not come up";
        Options3DDialog* dialog = openOptionsDialog(model);
        ASSERT_NE(dialog, nullptr) << "no options dialog";
        auto* farField = dialog->findChild<QLineEdit*>("conClipFarTextField");
        auto* nearField = dialog->findChild<QLineEdit*>("conClipNearTextField");
        ASSERT_NE(farField, nullptr);
        ASSERT_NE(nearField, nullptr);
        farField->setText("40");
        QTest::keyClick(farField, Qt::Key_Return);
        nearField->setText("0.5");
        QTest::keyClick(nearField, Qt::Key_Return);
        QTest::qWait(100);
        OglClass* view = model->getOglClass();
        nearPlane = view->getNear();
        farPlane = view->getFar();
        view->makeCurrent();
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        view->doneCurrent();
    });
    EXPECT_DOUBLE_EQ(nearPlane, 0.5);
    EXPECT_DOUBLE_EQ(farPlane, 40.0);
    // The perspective matrix of those planes: -(f + n) / (f - n) and -2 f n / (f - n).
    EXPECT_NEAR(projection[10], -(40.0 + 0.5) / (40.0 - 0.5), 1e-6);
    EXPECT_NEAR(projection[14], -2 * 40.0 * 0.5 / (40.0 - 0.5), 1e-6);
}

// The flying sensitivity typed on the options dialog's Control page is the
// step of the view's motion: a wheel turn moves the eye ten times as far
// with ten times the sensitivity.
TEST_F(ViewSeams, TheOptionsDialogsFlyingSensitivityIsTheViewsMotionStep)
{
    const std::string path = file("flying.sat");
    double slow = 0, fast = 0;
    run([&](PyxInterface* window) {
        saveSphereModel(path);
        threeDrawClass_c* model = openModel(window, path);
        ASSERT_NE(model, nullptr) << "the model window did not come up";
        Options3DDialog* dialog = openOptionsDialog(model);
        ASSERT_NE(dialog, nullptr) << "no options dialog";
        auto* field = dialog->findChild<QLineEdit*>("conFlySensTextField");
        ASSERT_NE(field, nullptr);
        OglClass* view = model->getOglClass();
        // One wheel notch over the view: how far the eye went.
        auto eyeMoveAfterWheel = [&](const char* sensitivity) {
            field->setText(sensitivity);
            QTest::keyClick(field, Qt::Key_Return);
            double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
            model->getOglClassGlobalEyePosn(x0, y0, z0);
            const QPointF at(view->width() / 2.0, view->height() / 2.0);
            QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &wheel);
            model->getOglClassGlobalEyePosn(x1, y1, z1);
            return std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0) + (z1 - z0) * (z1 - z0));
        };
        slow = eyeMoveAfterWheel("0.02");
        fast = eyeMoveAfterWheel("0.2");
    });
    EXPECT_GT(slow, 0.0) << "the wheel moves the eye";
    EXPECT_NEAR(fast, 10 * slow, 1e-6 + 1e-3 * slow) << "the eye moved " << slow << " then " << fast;
}

// The triangles of the body faceted last by the program's faceter.
std::size_t lastFacetTriangles() { return programMeshManager()->vertexArray().size() / 9; }

TEST_F(ViewSeams, TheOptionsDialogsPolygonDetailRefacetsTheModel)
{
    const std::string path = file("detail.sat");
    std::size_t low = 0, high = 0;
    QString status;
    run([&](PyxInterface* window) {
        saveSphereModel(path);
        threeDrawClass_c* model = openModel(window, path);
        ASSERT_NE(model, nullptr) << "the model window did not come up";
        Options3DDialog* dialog = openOptionsDialog(model);
        ASSERT_NE(dialog, nullptr) << "no options dialog";
        auto* highDetail = dialog->findChild<QRadioButton*>("conPolygonRenderHigh");
        auto* lowDetail = dialog->findChild<QRadioButton*>("conPolygonRenderLow");
        ASSERT_NE(highDetail, nullptr);
        ASSERT_NE(lowDetail, nullptr);
        // The dialog may cover the view: its next picture is drawn at once.
        auto facetsAfterClick = [&](QRadioButton* button) {
            button->click();
            model->getOglClass()->paint();
            return lastFacetTriangles();
        };
        // From the detail the dialog shows to the other one and back.
        if (lowDetail->isChecked()) {
            high = facetsAfterClick(highDetail);
            low = facetsAfterClick(lowDetail);
        } else {
            low = facetsAfterClick(lowDetail);
            high = facetsAfterClick(highDetail);
        }
        if (QTextEdit* field = getStatusTextField())
            status = field->toPlainText();
    });
    EXPECT_GT(high, 0u);
    EXPECT_GT(low, 0u);
    EXPECT_GT(high, low) << "the sphere was not faceted again in finer detail";
    EXPECT_EQ(status.count("Refaceting model: done."), 2) << status.toStdString();
}

}  // namespace

TEST_F(ViewSeamsOfAScan, TheOptionsDialogsPointColourShowsTheGridsRangeOrIntensity)
{
    const std::string gridPath = temp.path().toStdString() + "/site/g.XYZim";
    const uint16_t *intensityImage = nullptr, *rangeImage = nullptr;
    const uint16_t *byRange = nullptr, *byIntensity = nullptr;
    run([&](PyxInterface* window) {
        {
            XYZim grid;
            fillGrid(grid, 40, 30);
            ASSERT_EQ(grid.writeXYZimFile(gridPath), ScanWriteOk);
        }
        saveModelWithScan(modelPath, gridPath);
        threeDrawClass_c* model = openModel(window, modelPath);
        ASSERT_NE(model, nullptr) << "the model window did not come up";
        ImageNode* scan = firstScanNode(model->getRootNode());
        ASSERT_NE(scan, nullptr);
        ASSERT_EQ(scan->loadImage(true, nullptr), 1);
        auto* grid = dynamic_cast<XYZim*>(scan->getImage());
        ASSERT_NE(grid, nullptr);
        intensityImage = grid->getIntensityArray();
        rangeImage = grid->getRangeArray();
        Options3DDialog* dialog = openOptionsDialog(model);
        ASSERT_NE(dialog, nullptr) << "no options dialog";
        auto* colour = dialog->findChild<QComboBox*>("pointColourComboBox");
        ASSERT_NE(colour, nullptr);
        // The user's choice of an item: "Intensity" is 0, "Range" 1.
        auto choose = [&](int item) {
            colour->setCurrentIndex(item);
            emit colour->activated(item);
            QTest::qWait(50);
            return grid->getDisplayImage();
        };
        byRange = choose(1);
        byIntensity = choose(0);
    });
    ASSERT_NE(rangeImage, nullptr);
    ASSERT_NE(intensityImage, nullptr);
    EXPECT_EQ(byRange, rangeImage);
    EXPECT_EQ(byIntensity, intensityImage);
}
