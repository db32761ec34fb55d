// The modelling program started in this process on the X display of the
// test run, driven as a user drives it: a model opened, its rows in the
// components browser right-clicked, its standards saved and read back, a
// pick in its 3D window, a click on a 2D scan window and a change of its
// lights. Each of these needs a seam that only the program's own start-up
// fills, so a missing install shows here as the user would see it.

#include "../running/RunningProgram.h"

#include "PyxCommandObject.h"
#include "PyxInterface.h"
#include "VandrelMain.h"

#include <MessageBox.h>
#include <PyxFunctionality.h>
#include <modeller/components/Forge.h>
#include <modeller/entities/EntityHost.h>
#include <modeller/model/ImageNode.h>
#include <modeller/model/RotVkNode.h>
#include <modeller/shell/BackingFrame.h>
#include <modeller/shell/EntityListViewItem.h>
#include <modeller/shell/GenericListView.h>
#include <modeller/shell/MainWindowWidgets.h>
#include <modeller/view2d/TwoDrawClass.h>
#include <modeller/view3d/OglClass.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/ThreeDrawFrame.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using running::messages;

// "Load the Scan?" of a one-scan model is answered No: the model opens in a
// model window of its own. Everything else Yes.
int answer(const std::string& text, int) { return text == "Load the Scan?" ? 0 : 1; }

PyxCommandObject* commands() { return dynamic_cast<PyxCommandObject*>(pyxFnc); }

// A model of one viewpoint with one scan node, saved as file and opened
// through File > Open Model; its shown window, or null.
threeDrawClass_c* openSmallModel(PyxInterface* window, const std::string& file)
{
    return running::saveOneScanModel(file, "s1.wzc") ? running::openModel(window, file) : nullptr;
}

// The entries a right click on the row shows (empty when no menu opens).
std::vector<std::string> rightClickMenu(PyxInterface* window, const void* entity)
{
    GenericListView* list = nullptr;
    EntityListViewItem* row = running::browserRowOf(window, entity, list);
    if (row == nullptr)
        return {"(no row)"};
    std::vector<std::string> entries;
    if (QMenu* menu = running::openRowMenu(list, row)) {
        for (QAction* action : menu->actions())
            if (action->isVisible() && !action->isSeparator())
                entries.push_back(action->text().toStdString());
        menu->close();
        QCoreApplication::processEvents();
    }
    return entries;
}

bool holds(const std::vector<std::string>& entries, const std::string& text)
{
    for (const std::string& e : entries)
        if (e == text)
            return true;
    return false;
}

std::string joined(const std::vector<std::string>& entries)
{
    std::string all;
    for (const std::string& e : entries)
        all += e + " | ";
    return all;
}

bool isEnabledAction(PyxInterface* window, const char* name)
{
    auto* action = window->findChild<QAction*>(name);
    return action != nullptr && action->isEnabled();
}

class ProgramSeams : public running::RunningProgram {
protected:
    void SetUp() override
    {
        RunningProgram::SetUp();
        running::messageAnswerer = answer;
    }
    // Runs the program with the scenario inside its event loop; the window
    // closed after it ends the program as File > Exit does.
    void run()
    {
        EXPECT_EQ(RunningProgram::run([this](PyxInterface* window) {
                      if (scenario)
                          scenario(window);
                  }),
                  -1);
    }
    std::string file(const char* name) const { return temp.path().toStdString() + "/" + name; }
    std::function<void(PyxInterface*)> scenario;
};

}  // namespace

TEST_F(ProgramSeams, ModelPageRowsShowTheirNodeMenus)
{
    std::vector<std::string> world, viewpoint, scan;
    const std::string model = file("site.sat");
    scenario = [&](PyxInterface* window) {
        threeDrawClass_c* three = openSmallModel(window, model);
        ASSERT_NE(three, nullptr);
        // Task > Registration, where a model's scans are registered.
        window->registrationTask();
        RotVkNode* root = three->getRootNode();
        RotVkNode* station = nullptr;
        for (int i = 0; i < root->getChildCount(); ++i)
            if (root->getChildNode(i)->getNameString() == "Station 1")
                station = root->getChildNode(i);
        ASSERT_NE(station, nullptr);
        world = rightClickMenu(window, root);
        viewpoint = rightClickMenu(window, station);
        scan = rightClickMenu(window, station->getChildNode(0));
    };
    run();
    EXPECT_TRUE(holds(world, "New Empty &Viewpoints")) << joined(world);
    EXPECT_TRUE(holds(world, "&Import Model")) << joined(world);
    EXPECT_TRUE(holds(viewpoint, "Register with &Targets")) << joined(viewpoint);
    // A scan not loaded yet offers its loads, with the view it opens in.
    for (const char* entry : {"&Load Scan", "&Load Scan, view in 2D Image Window", "&Load Scan, view in Bubble Window",
                              "&Find AutoTargets"})
        EXPECT_TRUE(holds(scan, entry)) << entry << " in " << joined(scan);
}

TEST_F(ProgramSeams, AModelsStandardsAreSavedAndReadBack)
{
    const std::string model = file("standards.sat");
    std::string saved, readBack;
    scenario = [&](PyxInterface* window) {
        threeDrawClass_c* three = openSmallModel(window, model);
        ASSERT_NE(three, nullptr);
        // As the options' Standards page sets it, then File > Save > Model.
        three->setModelStandard(2, "ANSI B16.9");
        three->activateThreeDrawClass();
        QAction* save = window->findChild<QAction*>("fileSaveModelAction");
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(save->isEnabled());
        save->trigger();
        QFile text(QString::fromStdString(model));
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        saved = text.readAll().toStdString();
        commands()->models.freeNodes(1);
        threeDrawClass_c* reopened = running::openModel(window, model);
        ASSERT_NE(reopened, nullptr);
        std::string name;
        EXPECT_EQ(reopened->getModelStandard(2, name), 1);
        readBack = name;
    };
    run();
    EXPECT_NE(saved.find("Standard_Dished_End ANSI\\B16.9"), std::string::npos) << joined(messages);
    EXPECT_EQ(readBack, "ANSI B16.9");
}

TEST_F(ProgramSeams, AnObjectPickWaitsForTheUser)
{
    const std::string model = file("pick.sat");
    bool escapeSent = false, returnedAfterEscape = false;
    scenario = [&](PyxInterface* window) {
        threeDrawClass_c* three = openSmallModel(window, model);
        ASSERT_NE(three, nullptr);
        ASSERT_NE(three->getOglClass(), nullptr);
        three->activateThreeDrawClass();
        QTimer::singleShot(100, window, [&, three] {
            escapeSent = true;
            QTest::keyClick(three->getOglClass(), Qt::Key_Escape);
        });
        ThreeDEntity* picked = windowPickObject(three, 0);
        returnedAfterEscape = escapeSent;
        EXPECT_EQ(picked, nullptr);
    };
    run();
    EXPECT_TRUE(returnedAfterEscape) << "the pick ended before the user did anything";
}

TEST_F(ProgramSeams, AClickOnA2DScanWindowEnablesItsToolsAndClosingItDisablesThem)
{
    bool before = true, afterClick = false, afterClose = true, pipeAfterClick = false;
    scenario = [&](PyxInterface* window) {
        before = isEnabledAction(window, "toolsMeasure1Action");
        auto* twoD = new twoDrawClass_c(getWorkspaceBackground());
        static uint16_t picture[16 * 16] = {};
        twoD->attachImage(picture, nullptr, 16, 16);
        twoD->refreshImage();
        twoD->showWindow();
        QCoreApplication::processEvents();
        // A press on the frame's title activates the window.
        ASSERT_NE(twoD->getFrame(), nullptr);
        QWidget* title = twoD->getFrame()->titleLabel();
        QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
        QCoreApplication::processEvents();
        afterClick = isEnabledAction(window, "toolsMeasure1Action");
        pipeAfterClick = isEnabledAction(window, "toolsMeasure4Action");
        delete twoD;
        QCoreApplication::processEvents();
        afterClose = isEnabledAction(window, "toolsMeasure1Action");
    };
    run();
    EXPECT_FALSE(before);
    EXPECT_TRUE(afterClick);
    EXPECT_TRUE(pipeAfterClick);
    EXPECT_FALSE(afterClose);
}

TEST_F(ProgramSeams, ChangedLightsReachTheModelsViewAtOnce)
{
    const std::string model = file("lights.sat");
    float diffuse[4] = {};
    scenario = [&](PyxInterface* window) {
        threeDrawClass_c* three = openSmallModel(window, model);
        ASSERT_NE(three, nullptr);
        OglClass* view = three->getOglClass();
        ASSERT_NE(view, nullptr);
        // The first picture sets the lights up once.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(static_cast<QWidget*>(view)->window(), 30000));
        QCoreApplication::processEvents();
        const float changed[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        std::copy(changed, changed + 4, three->lightTable[0].diffuse);
        // As the options dialog's lighting page tells the window.
        three->lightingContentsChanged();
        view->makeCurrent();
        glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        view->doneCurrent();
    };
    run();
    EXPECT_FLOAT_EQ(diffuse[0], 0.25f);
    EXPECT_FLOAT_EQ(diffuse[1], 0.5f);
    EXPECT_FLOAT_EQ(diffuse[2], 0.75f);
}
