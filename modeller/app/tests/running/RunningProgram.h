#pragma once
// The modelling program started in the test's own process through the start-up
// that `main` runs, on the test run's X display (a shown model window needs
// GL), with a fresh HOME and TEMP. The test's script runs inside the event
// loop and drives the program's own windows with QTest events; message boxes
// and file dialogs are answered by the script, everything else is the
// program's.

#include "PyxInterface.h"
#include "VandrelMain.h"

#include <MainWindowWidgets.h>
#include <MessageBox.h>
#include <kernel/Startup.h>
#include <modeller/components/Forge.h>
#include <modeller/model/ImageNode.h>
#include <modeller/model/RotVkNode.h>
#include <modeller/shell/EntityListViewItem.h>
#include <modeller/shell/GenericListView.h>
#include <modeller/view3d/ActiveThreeDrawWindow.h>
#include <modeller/view3d/OglClass.h>
#include <modeller/view3d/ThreeDrawClass.h>

#include "scan/scanner/ScannerAlder.h"
#include "scan/support/ScanStatusCode.h"
#include "scan/targets/TargetPos.h"
#include "scanexchange/PointGrid.h"

#include "tests/support/QuietEvents.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace running {

// What the "user" answers; what the program asked.
inline std::vector<std::string> messages;
inline int messageAnswer = 1;
// When set, it answers each message box in place of messageAnswer.
inline std::function<int(const std::string& text, int kind)> messageAnswerer;
inline QStringList dialogAnswer;
inline int dialogsAsked = 0;

inline int answerMessage(const char* text, int kind)
{
    messages.emplace_back(text != nullptr ? text : "");
    return messageAnswerer ? messageAnswerer(messages.back(), kind) : messageAnswer;
}
inline QStringList answerDialog(FileDialogRequest&)
{
    ++dialogsAsked;
    return dialogAnswer;
}
inline void ignoreCatalogueWarning(const std::string&, const std::string&) {}

inline std::function<void(PyxInterface*)> script;
inline bool scriptRan = false;

inline void runScriptThenClose(PyxInterface* window)
{
    QTimer::singleShot(0, window, [window] {
        if (script)
            script(window);
        scriptRan = true;
        // Whatever the script left open, the program closes (and asks first).
        messageAnswerer = nullptr;
        messageAnswer = 1;
        window->close();
    });
}

// Waits, serving events, until the condition holds; false when it never did
// in a time far beyond what a loaded machine takes.
inline bool waitFor(const std::function<bool()>& condition, int milliseconds = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QTest::qWait(10);
    }
    return true;
}

inline QAction* action(PyxInterface* window, const char* name)
{
    return window->actionNamed(QString::fromLatin1(name));
}

// The objects of a node and of the nodes below it.
inline int objectsBelow(RotVkNode* node)
{
    if (node == nullptr)
        return 0;
    int n = node->getObjectList().count;
    for (int i = 0; i < node->getChildCount(); ++i)
        n += objectsBelow(node->getChildNode(i));
    return n;
}

// Opens a model file through File > Open Model and waits for its shown view.
inline threeDrawClass_c* openModel(PyxInterface* window, const std::string& path)
{
    dialogAnswer = {QString::fromStdString(path)};
    action(window, "fileOpenModelAction")->trigger();
    dialogAnswer.clear();
    threeDrawClass_c* model = nullptr;
    const bool shown = waitFor([&] {
        model = activeThreeDrawWindow();
        return model != nullptr && model->getOglClass() != nullptr && model->getOglClass()->isVisible() &&
               model->getOglClass()->isValid();
    });
    if (!shown)
        return nullptr;
    // Its first frames drawn, and what its showing asks of it done.
    OglClass* view = model->getOglClass();
    if (!waitFor([view] { return view->getPaintCount() > 0; }) ||
        !waitUntilQuiet([view] { return view->getPaintCount(); }))
        return nullptr;
    return model;
}

// A model of one viewpoint, "Station 1", holding one scan node of the given
// name (as a project file lists it), saved to path.
inline bool saveOneScanModel(const std::string& path, const std::string& scanName)
{
    threeDrawMulti_c model(false);
    auto* viewpoint = new RotVkNode(&model, model.getRootNode(), "ViewNode");
    viewpoint->setName("Station 1");
    auto* scan = new ImageNode(&model, viewpoint, "ImageNode");
    scan->setName(scanName.c_str());
    return model.saveModelFile(path);
}

// The first scan node of a model's viewpoints, or null.
inline ImageNode* firstScanNode(threeDrawClass_c* model)
{
    RotVkNode* root = model != nullptr ? model->getRootNode() : nullptr;
    for (int i = 0; root != nullptr && i < root->getChildCount(); ++i)
        for (int j = 0; j < root->getChildNode(i)->getChildCount(); ++j)
            if (auto* scan = dynamic_cast<ImageNode*>(root->getChildNode(i)->getChildNode(j)))
                return scan;
    return nullptr;
}

// The sphere-wall scan: one degree a pixel, converted from a grid of points
// on a sphere round the scanner over columns 120-240 and rows 45-135.
constexpr int sphereScanWidth = 360, sphereScanHeight = 180;
constexpr double sphereScanRadius = 5.0;  // metres from the scanner

// The point at distance d through the scan's pixel position (a, b).
inline Vector sphereScanPoint(double a, double b, double d = sphereScanRadius)
{
    const double step = 2 * M_PI / sphereScanWidth;
    return Vector(d * std::sin(b * step) * std::sin(a * step), d * std::sin(b * step) * std::cos(a * step),
                  d * std::cos(b * step));
}

// Writes the sphere-wall scan, with the targets given in its own table.
inline bool writeSphereWallScan(const std::string& path, const std::vector<TargetPos>& targets = {})
{
    PointGrid grid;
    grid.imageWidth = sphereScanWidth;
    grid.imageHeight = sphereScanHeight;
    for (int b = 45; b < 135; ++b)
        for (int a = 120; a < 240; ++a) {
            const Vector p = sphereScanPoint(a + 0.5, b + 0.5);
            grid.points.insert(grid.points.end(), {float(p.x), float(p.y), float(p.z)});
            grid.intensities.push_back(int16_t(100 + (a + b) % 50));
        }
    grid.columns = int32_t(grid.intensities.size());
    grid.rows = 1;
    ScannerAlder scan;
    if (!scan.buildFromPointGrid(grid))
        return false;
    for (const TargetPos& target : targets)
        scan.getTargets().emplace(target.name, target);
    return scan.saveWzcFile(path, false, false) == ScanWritten;
}

// The components browser's row of an entity on a model page, with its list;
// null when there is none.
inline EntityListViewItem* browserRowOf(PyxInterface* window, const void* entity, GenericListView*& list)
{
    for (GenericListView* view : window->findChildren<GenericListView*>()) {
        if (view->getRole() != browserPageRole)
            continue;
        for (QTreeWidgetItemIterator it(view); *it; ++it)
            if (auto* row = dynamic_cast<EntityListViewItem*>(*it); row && row->entity == entity) {
                list = view;
                return row;
            }
    }
    return nullptr;
}

// A right click on the row, unfolded and scrolled into view; the menu it
// opens, or null.
inline QMenu* openRowMenu(GenericListView* list, QTreeWidgetItem* row)
{
    for (QTreeWidgetItem* up = row->parent(); up; up = up->parent())
        up->setExpanded(true);
    list->scrollToItem(row);
    QCoreApplication::processEvents();
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualItemRect(row).center());
    QCoreApplication::processEvents();
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// A right click on the entity's row of a list of the program (the
// components browser's model page, or any list for role -1), then the entry
// of the menu it opens; false when there is no row or no such entry.
inline bool chooseRowEntry(PyxInterface*, const void* entity, const QString& entry, int role = browserPageRole)
{
    QList<GenericListView*> lists;
    for (QWidget* top : QApplication::topLevelWidgets())
        lists += top->findChildren<GenericListView*>();
    for (GenericListView* list : lists) {
        if (role != -1 && list->getRole() != role)
            continue;
        if (!list->isVisible())
            continue;
        for (QTreeWidgetItemIterator it(list); *it; ++it) {
            auto* row = dynamic_cast<EntityListViewItem*>(*it);
            if (row == nullptr || row->entity != entity)
                continue;
            QMenu* menu = openRowMenu(list, row);
            if (menu == nullptr)
                return false;
            for (QAction* action : menu->actions())
                if (action->isVisible() && action->text() == entry) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    QCoreApplication::processEvents();
                    return true;
                }
            menu->close();
            return false;
        }
    }
    return false;
}

class RunningProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_FAIL() << "the program's model window needs GL: run under xvfb-run";
        setenv("HOME", home.path().toLocal8Bit().constData(), 1);
        setenv("TEMP", temp.path().toLocal8Bit().constData(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // The platform plugin and the GL driver stay loaded to the end of
        // the process, so that what they keep for its life is known by name.
        for (const char* library : {"/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqxcb.so",
                                    "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
            dlopen(library, RTLD_NOW | RTLD_NODELETE);
        messages.clear();
        messageAnswer = 1;
        messageAnswerer = nullptr;
        dialogAnswer.clear();
        dialogsAsked = 0;
        scriptRan = false;
        setMessageBoxEntry(answerMessage);
        previousDialog = setFileDialogEntry(answerDialog);
        setCatalogueWarningEntry(ignoreCatalogueWarning);
        vandrelBeforeEventLoop = runScriptThenClose;
    }
    void TearDown() override
    {
        vandrelBeforeEventLoop = nullptr;
        script = nullptr;
        messageAnswerer = nullptr;
        setMessageBoxEntry(nullptr);
        setFileDialogEntry(previousDialog);
    }
    // Runs the program with the script inside its event loop; a file given
    // goes on the program's command line. Answers what the program ended with.
    int run(std::function<void(PyxInterface*)> body, std::string commandLineFile = {})
    {
        script = std::move(body);
        std::string argv0 = "vandrel";
        char* argv[] = {argv0.data(), commandLineFile.data(), nullptr};
        const int ended = vandrelMain(commandLineFile.empty() ? 1 : 2, argv);
        EXPECT_TRUE(scriptRan) << "the program did not reach its event loop";
        // The program leaves its kernel running to the end of the process;
        // what a model file brought into it outside the model's tree (its
        // named entries, a plan's placement) goes with the kernel here.
        api_stop_modeller();
        return ended;
    }
    std::string file(const char* name) const { return home.path().toStdString() + "/" + name; }
    // The program's run log so far (it keeps it in TEMP).
    std::string runLogText() const
    {
        QFile log(temp.path() + "/PyxRunA.log");
        return log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string();
    }

    QTemporaryDir home, temp;
    FileDialogEntry previousDialog = nullptr;
};

}  // namespace running
