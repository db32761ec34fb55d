#pragma once
// What the model road's tests make and do beside the running program: the
// converted scan of the pipe run seen from the origin, the model that holds
// it, and the user's hand in the 3D window (the camera set where a user
// would fly it, a lasso drawn round a box of the world, a click on a point).

#include "RoadPipeRun.h"

#include "../running/RunningProgram.h"

#include <modeller/entities/ThreeDEntity.h>
#include <modeller/model/ImageNode.h>
#include <modeller/view3d/dialogs/StandardsTable.h>
#include <modeller/view3d/dialogs/StandardsTablesPopUp.h>
#include <modeller/shell/EntityListViewItem.h>
#include <modeller/shell/GenericListView.h>
#include <modeller/shell/MainWindowWidgets.h>
#include <modeller/view3d/OglClass.h>
#include <modeller/view3d/ThreeDrawClass.h>

#include "scan/images/XYZim.h"
#include "scan/support/ScanStatusCode.h"

#include <QAbstractButton>
#include <QDir>
#include <QPushButton>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace road {

// Every object of the kind T in the node and the nodes below it, groups
// walked into, in tree order.
template <class T>
std::vector<T*> objectsOfKind(RotVkNode* node)
{
    std::vector<T*> found;
    std::function<void(ThreeDEntity*)> member = [&](ThreeDEntity* e) {
        if (auto* t = dynamic_cast<T*>(e))
            found.push_back(t);
        for (ThreeDEntity* child : listElements(e->getChildren()))
            member(child);
    };
    std::function<void(RotVkNode*)> walk = [&](RotVkNode* n) {
        for (ThreeDEntity* e : listElements(n->getObjectList()))
            member(e);
        for (int i = 0; i < n->getChildCount(); ++i)
            walk(n->getChildNode(i));
    };
    walk(node);
    return found;
}

// The scan: a point grid of a tenth of a degree a cell over the wall's
// window (azimuth from +y towards +x, polar angle from the zenith), the
// scanner at the origin in the world's frame; each cell holds the nearest
// sampled point through it, so the pipes hide the wall behind them.
constexpr double cellDegrees = 0.1;
constexpr double azimuth0 = 62, azimuth1 = 124, polar0 = 68, polar1 = 99;
constexpr int scanColumns = int((azimuth1 - azimuth0) / cellDegrees);
constexpr int scanRows = int((polar1 - polar0) / cellDegrees);

inline bool writeRoadScan(const std::string& path, const PipeRun& run = PipeRun())
{
    const double step = cellDegrees * std::numbers::pi / 180;
    const double a0 = azimuth0 * std::numbers::pi / 180, b0 = polar0 * std::numbers::pi / 180;
    std::vector<float> nearest(std::size_t(scanColumns) * scanRows, std::numeric_limits<float>::infinity());
    std::vector<Vector> hit(nearest.size());
    samplePipeRunAndWall(run, 0.002, [&](const Vector& p) {
        const double d = vectorLength(p);
        const int column = int(std::floor((std::atan2(p.x, p.y) - a0) / step));
        const int row = int(std::floor((std::acos(p.z / d) - b0) / step));
        if (column < 0 || column >= scanColumns || row < 0 || row >= scanRows)
            return;
        const std::size_t cell = std::size_t(row) * scanColumns + column;
        if (d < nearest[cell]) {
            nearest[cell] = float(d);
            hit[cell] = p;
        }
    });
    XYZim grid;
    if (!grid.allocateGrid(scanColumns, scanRows, true, true, true))
        return false;
    for (std::size_t cell = 0; cell < nearest.size(); ++cell) {
        if (!std::isfinite(nearest[cell]))
            return false;  // the wall fills the whole window
        float* p = grid.getPointArray() + 3 * cell;
        p[0] = float(hit[cell].x);
        p[1] = float(hit[cell].y);
        p[2] = float(hit[cell].z);
        grid.getIntensityArray()[cell] = uint16_t(600 - int(100 * nearest[cell]));
        grid.getRangeArray()[cell] = uint16_t(1000 * nearest[cell]);
    }
    return grid.writeXYZimFile(path) == ScanWriteOk;
}

// A model of one viewpoint holding the scan, saved to modelPath.
inline bool saveRoadModel(const std::string& modelPath, const std::string& scanPath)
{
    threeDrawMulti_c source(false);
    auto* viewpoint = new RotVkNode(&source, source.getRootNode(), "ViewNode");
    viewpoint->setName("Station 1");
    new ImageNode(&source, viewpoint, scanPath);
    return source.saveModelFile(modelPath);
}

// The camera at eye looking at centre, as a user would fly it there.
inline void lookAt(threeDrawClass_c* model, const Vector& eye, const Vector& centre, const Vector& up)
{
    model->setEyePosition(eye.x, eye.y, eye.z);
    model->setViewpoint(centre - eye, up);
    model->setViewCentre(centre);
    model->repaint();
    QTest::qWait(100);
}

// The eight corners of the box from low to high.
inline std::vector<Vector> boxCorners(const Vector& low, const Vector& high)
{
    std::vector<Vector> corners;
    for (int i = 0; i < 8; ++i)
        corners.emplace_back((i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z);
    return corners;
}

// Left clicks on the window rectangle round the box's corners as the view
// shows them, then a right click that closes the lasso.
inline void drawLassoAround(threeDrawClass_c* model, const Vector& low, const Vector& high)
{
    OglClass* view = model->getOglClass();
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Vector& corner : boxCorners(low, high)) {
        const Vector s = model->projectToScreen(corner);
        x0 = std::min(x0, s.x);
        y0 = std::min(y0, s.y);
        x1 = std::max(x1, s.x);
        y1 = std::max(y1, s.y);
    }
    const QPoint corners[] = {QPoint(int(x0), int(y0)), QPoint(int(x1), int(y0)), QPoint(int(x1), int(y1)),
                              QPoint(int(x0), int(y1))};
    for (const QPoint& at : corners) {
        QTest::mouseMove(view, at);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
    }
    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, corners[3]);
    QTest::qWait(50);
}

// The window position of a world point in the model's view.
inline QPoint screenPoint(threeDrawClass_c* model, const Vector& world)
{
    const Vector s = model->projectToScreen(world);
    return QPoint(int(std::lround(s.x)), int(std::lround(s.y)));
}

// Clicks on the points in turn, each once the window waits for a pick, while
// the command runs; true when every click was taken.
inline bool clickWhilePicking(threeDrawClass_c* model, const std::vector<Vector>& points,
                              const std::function<void()>& command)
{
    std::size_t next = 0;
    QTimer clicker;
    clicker.setInterval(20);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (!model->isWaitingForPick())
            return;
        OglClass* view = model->getOglClass();
        if (next >= points.size()) {
            QTest::keyClick(view, Qt::Key_Escape);
            return;
        }
        const QPoint at = screenPoint(model, points[next++]);
        QTest::mouseMove(view, at);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
    });
    clicker.start();
    command();
    running::waitFor([&] { return !model->isWaitingForPick(); }, 5000);
    clicker.stop();
    return next == points.size();
}

using running::chooseRowEntry;

// Every modal dialog that comes up is noted (its title and its texts) and
// answered: a message box by the button of the first answer whose text it
// shows, anything else by the answer's own handling; a dialog no answer
// takes is rejected, so that one the script did not expect ends its step.
struct ModalDialogs {
    struct Answer {
        std::string text;                      // a part of the dialog's texts
        QString button;                        // the button to press, or
        std::function<bool(QDialog*)> handle;  // what to do with it
    };
    std::vector<std::string> seen;
    std::vector<Answer> answers;
    QTimer timer;
    void start()
    {
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Progress is the program's own to end.
            if (dialog == nullptr || !dialog->isVisible() || qobject_cast<QProgressDialog*>(dialog) != nullptr)
                return;
            std::string text = dialog->windowTitle().toStdString();
            for (QLabel* label : dialog->findChildren<QLabel*>())
                text += " " + label->text().toStdString();
            seen.push_back(text);
            for (const Answer& a : answers) {
                if (text.find(a.text) == std::string::npos)
                    continue;
                if (a.handle && a.handle(dialog))
                    return;
                for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
                    if (!a.button.isEmpty() && b->isEnabled() && b->text().remove('&') == a.button) {
                        b->click();
                        return;
                    }
            }
            dialog->reject();
        });
        timer.start();
    }
};

// An answer that types the text into the dialog's line field and accepts it.
inline std::function<bool(QDialog*)> typeAndAccept(const QString& text)
{
    return [text](QDialog* dialog) {
        auto* field = dialog->findChild<QLineEdit*>();
        if (field == nullptr)
            return false;
        field->setText(text);
        dialog->accept();
        return true;
    };
}

// An answer that names the file in a file dialog and accepts it.
inline std::function<bool(QDialog*)> chooseFile(const QString& path)
{
    return [path](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (files == nullptr)
            return false;
        auto* name = files->findChild<QLineEdit*>("fileNameEdit");
        if (name == nullptr)
            return false;
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
        return true;
    };
}

// Task > the named task, from the main window's Task menu.
inline bool chooseTask(PyxInterface* window, const QString& task)
{
    for (QMenu* menu : window->findChildren<QMenu*>())
        if (menu->title().startsWith(QLatin1String("Task")))
            for (QAction* entry : menu->actions())
                if (entry->text() == task) {
                    entry->trigger();
                    QCoreApplication::processEvents();
                    return true;
                }
    return false;
}

inline std::string joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& t : texts)
        all += t + " | ";
    return all;
}

// The catalogue's table of pipes: the 4 inch row clicked, then OK.
inline bool chooseStandardPipe(QDialog* dialog)
{
    auto* tables = dynamic_cast<StandardsTablesPopUp*>(dialog);
    StandardsTable* table = tables != nullptr ? tables->getCurrentTable() : nullptr;
    if (table == nullptr)
        return false;
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0) != nullptr && table->item(r, 0)->text() == "4") {
            table->scrollToItem(table->item(r, 0));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(r, 0)).center());
            QCoreApplication::processEvents();
            if (!tables->okPushButton->isEnabled())
                return false;
            tables->okPushButton->click();
            return true;
        }
    return false;
}

// The running program on the road's model: its scan and model written in a
// folder of their own (the test's temporary "site" unless given), the model
// opened through File > Open Model and its scan loaded from its browser row.
class RoadModelProgram : public running::RunningProgram {
protected:
    threeDrawClass_c* openRoadModel(PyxInterface* window, std::string folder = {})
    {
        if (folder.empty())
            folder = temp.path().toStdString() + "/site";
        EXPECT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        scanPath = folder + "/road.XYZim";
        modelPath = folder + "/road.sat";
        if (!writeRoadScan(scanPath) || !saveRoadModel(modelPath, scanPath)) {
            ADD_FAILURE() << "the road's scan or model could not be written";
            return nullptr;
        }
        // A one-scan model would open as a scan window: "Load the Scan?" No.
        running::messageAnswer = 0;
        threeDrawClass_c* model = running::openModel(window, modelPath);
        running::messageAnswer = 1;
        if (model == nullptr) {
            ADD_FAILURE() << "the model window did not come up: " << joined(running::messages);
            return nullptr;
        }
        scanNode = nullptr;
        std::function<void(RotVkNode*)> find = [&](RotVkNode* n) {
            if (auto* scan = dynamic_cast<ImageNode*>(n))
                scanNode = scan;
            for (int i = 0; i < n->getChildCount(); ++i)
                find(n->getChildNode(i));
        };
        find(model->getRootNode());
        if (scanNode == nullptr) {
            ADD_FAILURE() << "the model has no scan node";
            return nullptr;
        }
        if (!chooseRowEntry(window, scanNode, "&Load Scan")) {
            ADD_FAILURE() << "no Load Scan on the scan's row";
            return nullptr;
        }
        if (!running::waitFor([&] { return scanNode->isScanLoaded(); })) {
            ADD_FAILURE() << "the scan did not load: " << joined(running::messages);
            return nullptr;
        }
        return model;
    }

    std::string scanPath, modelPath;
    ImageNode* scanNode = nullptr;
};

}  // namespace road
