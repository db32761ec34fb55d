// The views of the running program do what their menus and dialogs say: a
// choice in a bubble view's pop-up menu, the 3D options dialog's clipping
// planes and polygon detail reaching the open model window, and the places
// of a model's bubble viewers kept in its layout file.

#include "RunningProgram.h"

#include "Containers.h"
#include "PyxCommandObject.h"

#include <modeller/bubble/BubbleViewer.h>
#include <modeller/primitives/SphereObject.h>
#include <modeller/shell/BackingFrame.h>
#include <modeller/shell/KernelStartup.h>
#include <modeller/shell/MeshManagers.h>
#include <modeller/view2d/TwoDrawClass.h>
#include <modeller/view3d/Options3DDialog.h>
#include <modeller/view3d/ThreeDrawFrame.h>

#include "scan/ScanStatusCode.h"
#include "scan/ScannerAlder.h"
#include "scan/XYZim.h"
#include "scan/tests/PointGridFixtures.h"
#include "scanexchange/PointGrid.h"

#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTextEdit>

#include <GL/gl.h>

#include <cmath>

namespace {

using namespace running;

constexpr int scanWidth = 360, scanHeight = 180;  // one degree a pixel

// A scan converted from points on a sphere of 5 m round the scanner.
void writeConvertedScan(const std::string& path)
{
    PointGrid grid;
    grid.imageWidth = scanWidth;
    grid.imageHeight = scanHeight;
    const double step = 2 * M_PI / scanWidth;
    for (int b = 45; b < 135; ++b)
        for (int a = 120; a < 240; ++a) {
            const double az = (a + 0.5) * step, el = (b + 0.5) * step;
            grid.points.insert(grid.points.end(), {float(5 * std::sin(el) * std::sin(az)),
                                                   float(5 * std::sin(el) * std::cos(az)), float(5 * std::cos(el))});
            grid.intensities.push_back(int16_t(100 + (a + b) % 50));
        }
    grid.columns = int32_t(grid.intensities.size());
    grid.rows = 1;
    ScannerAlder scan;
    ASSERT_TRUE(scan.buildFromPointGrid(grid));
    ASSERT_EQ(scan.saveWzcFile(path, false, false), ScanWritten);
}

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

class ViewSeams : public RunningProgram {};

TEST_F(ViewSeams, ABubbleViewsMenuTurnsItsFlatView)
{
    ASSERT_TRUE(QDir().mkpath(temp.path() + "/site"));
    const std::string path = temp.path().toStdString() + "/site/converted.wzc";
    writeConvertedScan(path);
    int mode = -1, before = -1, after = -1;
    run(
        [&](PyxInterface*) {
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
        },
        path);
    EXPECT_EQ(mode, 1);
    // Half a turn.
    EXPECT_EQ(after, (before + 2) % 4);
}

TEST_F(ViewSeams, AScanWindowsMenuTurnsItsImage)
{
    const std::string path = temp.path().toStdString() + "/grid.XYZim";
    {
        XYZim grid;
        fillGrid(grid, 40, 30);
        ASSERT_EQ(grid.writeXYZimFile(path), ScanWriteOk);
    }
    int before = -1, after = -1;
    run([&](PyxInterface* window) {
            // Task > Registration, File > Open Scan: a point grid opens in a
            // 2D scan window.
            window->registrationTask();
            ASSERT_TRUE(action(window, "fileOpenScanAction")->isEnabled());
            dialogAnswer = {QString::fromStdString(path)};
            action(window, "fileOpenScanAction")->trigger();
            dialogAnswer.clear();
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
