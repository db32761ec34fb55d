#pragma once
// A model window with a GL view and a status line, in which a modelling tool
// runs while a zero-delay timer answers each of its waits with the next
// scripted click or key. The view's colour-id pass is stood in for: a click
// left of x = 100 hits the object the step names, at the world point it gives;
// a click farther right hits nothing.

#include "modeller/view3d/tests/ScriptedWaits.h"
#include "modeller/entities/tests/window/PipeRunFixture.h"

#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ToolFramework.h"

#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace toolrun {
inline std::string hitName;
inline Vector hitPoint;
inline Vector spacePoint;

inline int pickByName(threeDrawClass_c*, int x, int, ThreeDEntity* const* candidates, int count, Vector* world)
{
    if (x >= 100) return -1;
    for (int i = 0; i < count; ++i) {
        const char* name = candidates[i]->getName();
        if (name != nullptr && hitName == name) {
            if (world != nullptr) *world = hitPoint;
            return i;
        }
    }
    return -1;
}
inline Vector pickInSpace(threeDrawClass_c*, int, int) { return spacePoint; }
}  // namespace toolrun

class ToolRunTest : public PipeRunTest {
public:
    void SetUp() override
    {
        PipeRunTest::SetUp();
        gl = std::make_unique<OglClass>(window);
        gl->resize(200, 200);
        window->setOglClass(gl.get());
        setActiveThreeDrawWindow(window);
        previousPicker = setCandidatePixelPicker(toolrun::pickByName);
        previousScreen = setScreenPointPicker(toolrun::pickInSpace);
        toolrun::hitName.clear();
        toolrun::hitPoint = Vector();
        toolrun::spacePoint = Vector();
    }
    void TearDown() override
    {
        setCandidatePixelPicker(previousPicker);
        setScreenPointPicker(previousScreen);
        setActiveThreeDrawWindow(nullptr);
        window->setOglClass(nullptr);
        waits.stop();
        gl.reset();
        PipeRunTest::TearDown();
    }

    using Step = std::function<void()>;
    // Each step runs once a wait is running, one step a wait. A wait the
    // script leaves unanswered fails the test and is cancelled.
    void script(std::vector<Step> steps)
    {
        waits.start([this]() -> threeDrawClass_c* { return window; }, gl.get(), std::move(steps));
    }
    bool allStepsTaken() const { return waits.allTaken(); }
    // A left click on the named object at the world point.
    Step on(const char* name, const Vector& world, Qt::MouseButton button = Qt::LeftButton)
    {
        return [this, name = std::string(name), world, button] {
            toolrun::hitName = name;
            toolrun::hitPoint = world;
            QTest::mouseClick(gl.get(), button, Qt::NoModifier, QPoint(20, 10));
        };
    }
    // A click on empty background, where the pick in space answers world.
    Step empty(const Vector& world = Vector(), Qt::MouseButton button = Qt::LeftButton)
    {
        return [this, world, button] {
            toolrun::spacePoint = world;
            QTest::mouseClick(gl.get(), button, Qt::NoModifier, QPoint(150, 60));
        };
    }
    Step escape()
    {
        return [this] { QTest::keyClick(gl.get(), Qt::Key_Escape); };
    }
    std::string statusText() const { return status.toPlainText().toStdString(); }
    // The last non-empty line of the status line.
    std::string lastStatus() const
    {
        std::string all = statusText();
        while (!all.empty() && (all.back() == '\n' || all.back() == ' ')) all.pop_back();
        const std::size_t at = all.rfind('\n');
        return at == std::string::npos ? all : all.substr(at + 1);
    }
    bool boxShown(const std::string& text) const
    {
        for (const auto& [shown, kind] : messages())
            if (shown == text) return true;
        return false;
    }
    // The pipes of the node, in list order.
    std::vector<PipeObject*> nodePipes() const
    {
        std::vector<PipeObject*> out;
        for (ThreeDEntity* e : listElements(node->getObjectList()))
            if (auto* p = dynamic_cast<PipeObject*>(e)) out.push_back(p);
        return out;
    }
    static Vector startOf(Global3DEntity* o)
    {
        Vector s;
        o->getStartPoint(s, nullptr);
        return s;
    }
    static Vector endOf(Global3DEntity* o)
    {
        Vector e;
        o->getEndPoint(e, nullptr);
        return e;
    }

    std::unique_ptr<OglClass> gl;
    CandidatePixelPicker previousPicker = nullptr;
    ScreenPointPicker previousScreen = nullptr;
    ScriptedWaits waits;
};
