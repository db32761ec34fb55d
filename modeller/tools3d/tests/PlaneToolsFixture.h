#pragma once
// A window with a GL view and a status line, plane slabs the tests build, and
// clicks into the view while a tool waits: the object under a click is the
// one the test put at that window column.
#include "modeller/view3d/tests/ScriptedWaits.h"
#include "modeller/entities/tests/window/EntityFixture.h"

#include "modeller/dialogs/EntityPromptBoxes.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/shell/MainWindowWidgets.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "modeller/view3d/ToolFramework.h"

#include "kernel/Booleans.h"
#include "kernel/Sweep.h"
#include "kernel/Topology.h"
#include "scan/regions/BoundaryPoint.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace planetest {

// Column -> (object name, world point) of the stand-in object pass.
inline std::map<int, std::pair<std::string, Vector>>& hits()
{
    static std::map<int, std::pair<std::string, Vector>> table;
    return table;
}
// The world point under a click in space, by column (none: nothing there).
inline std::map<int, Vector>& spaceHits()
{
    static std::map<int, Vector> table;
    return table;
}
// The text typed into the first field of the next prompt, and whether it is accepted.
inline std::vector<std::pair<std::string, bool>>& promptAnswers()
{
    static std::vector<std::pair<std::string, bool>> answers;
    return answers;
}

inline int pickByColumn(threeDrawClass_c*, int x, int, ThreeDEntity* const* candidates, int count, Vector* world)
{
    auto it = hits().find(x);
    if (it == hits().end()) return -1;
    for (int i = 0; i < count; ++i) {
        const char* name = candidates[i]->getName();
        if (name != nullptr && it->second.first == name) {
            if (world != nullptr) *world = it->second.second;
            return i;
        }
    }
    return -1;
}

inline Vector pickInSpace(threeDrawClass_c*, int x, int)
{
    auto it = spaceHits().find(x);
    return it == spaceHits().end() ? Vector() : it->second;
}

// The first field's text of each prompt as it was shown.
inline std::vector<std::string>& promptsShown()
{
    static std::vector<std::string> shown;
    return shown;
}

// Fields are filled in order from the answer's texts separated by '|'.
inline int answerPrompt(QDialog& dialog)
{
    const QList<QLineEdit*> fields = dialog.findChildren<QLineEdit*>();
    promptsShown().push_back(fields.isEmpty() ? std::string() : fields.front()->text().toStdString());
    if (promptAnswers().empty()) return QDialog::Rejected;
    auto [text, accept] = promptAnswers().front();
    promptAnswers().erase(promptAnswers().begin());
    const QStringList parts = QString::fromStdString(text).split('|');
    for (int i = 0; i < parts.size() && i < fields.size() && !text.empty(); ++i) fields[i]->setText(parts[i]);
    return accept ? QDialog::Accepted : QDialog::Rejected;
}

using Points = std::vector<Vector>;

inline Points rectangle(double x0, double y0, double x1, double y1, double z = 0)
{
    return {Vector(x0, y0, z), Vector(x1, y0, z), Vector(x1, y1, z), Vector(x0, y1, z)};
}

class PlaneToolsTest : public EntityTest {
public:
    void SetUp() override
    {
        application();
        EntityTest::SetUp();
        registerMainWindow(nullptr, nullptr, nullptr, &status);
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        gl = std::make_unique<OglClass>(window);
        gl->resize(200, 200);
        window->setOglClass(gl.get());
        setActiveThreeDrawWindow(window);
        previousPicker = setCandidatePixelPicker(pickByColumn);
        previousScreen = setScreenPointPicker(pickInSpace);
        previousAnswerer = setPromptAnswerer(answerPrompt);
        hits().clear();
        spaceHits().clear();
        promptAnswers().clear();
        promptsShown().clear();
        window->noteHistoryState(1);
    }
    void TearDown() override
    {
        setCandidatePixelPicker(previousPicker);
        setScreenPointPicker(previousScreen);
        setPromptAnswerer(previousAnswerer);
        setActiveThreeDrawWindow(nullptr);
        window->setOglClass(nullptr);
        waits.stop();
        gl.reset();
        delete node;
        delete window;
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
        EntityTest::TearDown();
    }

    // A node of its own for the next case of a table (the old one takes its objects with it).
    void freshPlanes()
    {
        delete node;
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        hits().clear();
    }
    // A slab of the outline (thickness along +z for a z = 0 outline) held by the node.
    PlaneObject* addSlab(const Points& outline, const char* name, double thickness = 0.1)
    {
        std::vector<BoundaryPoint> b;
        for (const Vector& p : outline) b.emplace_back(p, 0);
        BODY* body = makePlaneSlab(b.data(), static_cast<int>(b.size()), thickness);
        EXPECT_NE(body, nullptr);
        auto* plane = new PlaneObject(body, node, ArPLANE);
        plane->setName(name);
        node->getObjectList().addTail(plane);
        return plane;
    }
    // A full circle hole (one closed edge) of radius r at (x, y) through a z = 0 slab.
    void cutCircle(PlaneObject* plane, double x, double y, double r)
    {
        BODY* slab = plane->getBody();
        ASSERT_TRUE(inBracket([&] {
                        EDGE* circle = nullptr;
                        api_mk_ed_ellipse({x, y, 0}, {0, 0, 1}, {r, 0, 0}, 1.0, 0, 2 * M_PI, circle);
                        ENTITY_LIST edges;
                        edges.add(circle);
                        BODY* tool = nullptr;
                        create_wire_from_edge_list(edges, tool);
                        FACE* face = nullptr;
                        api_cover_wire(tool->wire(), nullptr, face);
                        if (planeFaceNormal(face) % planeFaceNormal(findPlaneFace(slab)) < 0)
                            api_reverse_face(face);
                        api_body_to_2d(tool);
                        api_sw_face_norm(face, TRUE, 20 * std::fabs(plane->getThickness()), 0, 0);
                        api_boolean(tool, slab, SUBTRACTION, NDBOOL_KEEP_NEITHER);
                    }).ok());
    }
    static bool hasFullCircleHole(PlaneObject* plane)
    {
        for (LOOP* l = plane->getReferenceFace()->loop(); l; l = l->next()) {
            const COEDGE* c = l->start();
            if (c && c->next() == c && is_ELLIPSE(c->edge()->geometry())) return true;
        }
        return false;
    }
    // The outer outline's vertices (kind 0) in body coordinates.
    static Points corners(PlaneObject* plane)
    {
        int count = 0;
        float* radii = nullptr;
        const SPAtransf identity;
        std::unique_ptr<BoundaryPoint[]> points(plane->getVertices(count, radii, &identity));
        delete[] radii;
        Points out;
        for (int i = 0; i < count; ++i)
            if (points[i].tag == 0) out.push_back(points[i].position);
        return out;
    }
    static bool hasCorner(PlaneObject* plane, const Vector& p, double tolerance = 1e-6)
    {
        for (const Vector& c : corners(plane))
            if (vectorLength(c - p) < tolerance) return true;
        return false;
    }
    // The named object of the node (null when none).
    PlaneObject* planeNamed(const char* name)
    {
        for (ThreeDEntity* e : listElements(node->getObjectList()))
            if (e->getName() && std::string(e->getName()) == name) return dynamic_cast<PlaneObject*>(e);
        return nullptr;
    }

    // Each step runs once a wait is running, one step a wait.
    void script(std::vector<std::function<void()>> steps)
    {
        waits.start([this]() -> threeDrawClass_c* { return window; }, gl.get(), std::move(steps));
    }
    // A left click at the column (row 50).
    std::function<void()> click(int x, Qt::MouseButton button = Qt::LeftButton)
    {
        return [this, x, button] { QTest::mouseClick(gl.get(), button, Qt::NoModifier, QPoint(x, 50)); };
    }
    std::function<void()> escape()
    {
        return [this] { QTest::keyClick(gl.get(), Qt::Key_Escape); };
    }
    // The plane answers a click at the column, at the world point.
    void place(int x, PlaneObject* plane, const Vector& at) { hits()[x] = {plane->getName(), at}; }
    bool shows(const std::string& text) const
    {
        return status.toPlainText().toStdString().find(text) != std::string::npos;
    }
    std::string lastStatus() const
    {
        const QStringList lines = status.toPlainText().split('\n', Qt::SkipEmptyParts);
        return lines.isEmpty() ? std::string() : lines.back().toStdString();
    }
    bool boxed(const std::string& text) const
    {
        for (const auto& [message, kind] : messages())
            if (message == text) return true;
        return false;
    }

    QApplication& app = application();
    QTextEdit status;
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
    std::unique_ptr<OglClass> gl;
    CandidatePixelPicker previousPicker = nullptr;
    ScreenPointPicker previousScreen = nullptr;
    PromptAnswerer previousAnswerer = nullptr;
    ScriptedWaits waits;
};

}  // namespace planetest
