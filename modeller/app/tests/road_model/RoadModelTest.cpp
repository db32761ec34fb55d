// The modelling part of the road from a scan to a plant model, walked in the
// running program as a user walks it, one step a test, so that a step that
// fails is named and the steps after it are not run. The scan of a pipe run
// before a wall loaded into its model's 3D window, clouds captured there
// with the lasso, the pipes, the flange on the run's open end and the wall
// fitted, the pipes re-fitted to the sample catalogue's pipe and a
// catalogue elbow patched between them, undone and redone from the Edit
// menu, the catalogue's flange patched on the riser's free end, the model
// saved and its window closed: one session, as the re-fits take the clouds
// only that session holds. Then the saved model opened again in a program
// of its own, and, once it reads back as saved, each of its exports read
// back by readers this project did not write.

#include "RoadModelScene.h"

#include "PyxCommandObject.h"

#include <modeller/entities/GenericGroupObjectL.h>
#include <modeller/pipework/PipeObject.h>
#include <modeller/pipework/StandardComponent.h>
#include <modeller/view3d/dialogs/StandardsTable.h>
#include <modeller/view3d/dialogs/StandardsTablesPopUp.h>
#include <modeller/primitives/BendObject.h>
#include <modeller/primitives/PlaneObject.h>
#include <modeller/shell/BackingFrame.h>

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QXmlStreamReader>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <typeinfo>

namespace {

using namespace running;
using namespace road;

// What the fits made, read inside the run.
struct Fitted {
    struct Pipe {
        Vector start, end;
        double radius = 0;
        std::string type;
    };
    std::vector<Pipe> pipes;
    // The fitted flanges: their faces' centres, their radius and the name of
    // the group that holds each.
    struct Flange {
        Vector start, end;
        double radius = 0;
        std::string holder;
    };
    std::vector<Flange> flanges;
    Vector planeNormal, planePoint;
    int planes = 0, bends = 0;
    // The catalogue components and the pipe run's members, by name.
    std::vector<std::string> components, runMembers;
    // The catalogue components' angles ("an"), in degrees.
    std::vector<double> componentAngles;
};

Fitted readFitted(threeDrawClass_c* model)
{
    Fitted f;
    for (PipeObject* p : objectsOfKind<PipeObject>(model->getRootNode())) {
        if (auto* flange = dynamic_cast<FlangeObject*>(p)) {
            Fitted::Flange band;
            flange->getStartPoint(band.start, nullptr);
            flange->getEndPoint(band.end, nullptr);
            band.radius = flange->getRadius();
            ThreeDEntity* holder = flange->getParentEntity();
            band.holder = holder != nullptr && holder->getName() != nullptr ? holder->getName() : "";
            f.flanges.push_back(band);
            continue;
        }
        Fitted::Pipe pipe;
        p->getStartPoint(pipe.start, nullptr);
        p->getEndPoint(pipe.end, nullptr);
        pipe.radius = p->getRadius();
        pipe.type = typeid(*p).name();
        f.pipes.push_back(pipe);
    }
    for (PlaneObject* plane : objectsOfKind<PlaneObject>(model->getRootNode())) {
        ++f.planes;
        plane->getNormal(f.planeNormal, nullptr);
        plane->getRootPoint(f.planePoint, nullptr);
    }
    f.bends = int(objectsOfKind<BendObject>(model->getRootNode()).size());
    for (StandardComponent* c : objectsOfKind<StandardComponent>(model->getRootNode()))
        if (ThreeDEntity* group = c->getParentEntity(); group != nullptr && group->getName() != nullptr &&
                                                        std::string(group->getName()) == "Line 1") {
            f.components.push_back(c->getName() != nullptr ? c->getName() : "");
            double angle = 0;
            bool prefixed = false;
            c->getKeyReal("an", angle, prefixed);
            f.componentAngles.push_back(angle);
        }
    for (GenericGroupObjectL* g : objectsOfKind<GenericGroupObjectL>(model->getRootNode()))
        if (g->getName() != nullptr && std::string(g->getName()) == "Line 1")
            for (ThreeDEntity* member : listElements(g->getChildren()))
                f.runMembers.push_back(typeid(*member).name());
    return f;
}

// A mesh file as assimp reads it: its meshes, triangles and extent.
struct MeshSummary {
    std::string error;
    int meshes = 0, triangles = 0;
    Vector low{1e30, 1e30, 1e30}, high{-1e30, -1e30, -1e30};
    std::vector<std::array<Vector, 3>> faces;
};

MeshSummary readMeshes(const std::string& path)
{
    MeshSummary m;
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate | aiProcess_PreTransformVertices);
    if (scene == nullptr) {
        m.error = importer.GetErrorString();
        return m;
    }
    m.meshes = int(scene->mNumMeshes);
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        const aiMesh* mesh = scene->mMeshes[i];
        for (unsigned f = 0; f < mesh->mNumFaces; ++f)
            if (const aiFace& face = mesh->mFaces[f]; face.mNumIndices == 3) {
                ++m.triangles;
                std::array<Vector, 3> corners;
                for (int k = 0; k < 3; ++k) {
                    const aiVector3D& p = mesh->mVertices[face.mIndices[k]];
                    corners[std::size_t(k)] = Vector(p.x, p.y, p.z);
                }
                m.faces.push_back(corners);
            }
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D& p = mesh->mVertices[v];
            m.low = Vector(std::min(m.low.x, double(p.x)), std::min(m.low.y, double(p.y)), std::min(m.low.z, double(p.z)));
            m.high = Vector(std::max(m.high.x, double(p.x)), std::max(m.high.y, double(p.y)), std::max(m.high.z, double(p.z)));
        }
    }
    return m;
}

// What Debian's Python prints for the script given the file, or an error
// text starting with "error:".
std::string runPython(const char* script, const std::string& file)
{
    QProcess python;
    python.start("/usr/bin/python3", {"-c", QString::fromLatin1(script), QString::fromStdString(file)});
    if (!python.waitForFinished(60000))
        return "error: python did not finish";
    const std::string out = python.readAllStandardOutput().toStdString();
    if (python.exitCode() != 0)
        return "error: " + python.readAllStandardError().toStdString();
    return out;
}

// VTK's VRML 2.0 reader (Debian's assimp has none): the triangles of every
// shape of the scene and their extent, "triangles x0 y0 z0 x1 y1 z1".
const char* const vrmlTriangles = R"(
import sys, vtk
importer = vtk.vtkVRMLImporter()
importer.SetFileName(sys.argv[1])
importer.Read()
actors = importer.GetRenderer().GetActors()
actors.InitTraversal()
count = 0
low = [1e30] * 3
high = [-1e30] * 3
for i in range(actors.GetNumberOfItems()):
    actor = actors.GetNextActor()
    triangles = vtk.vtkTriangleFilter()
    triangles.SetInputData(actor.GetMapper().GetInput())
    triangles.Update()
    mesh = triangles.GetOutput()
    count += mesh.GetNumberOfPolys()
    b = mesh.GetBounds()
    for k in range(3):
        if mesh.GetNumberOfPoints() > 0:
            low[k] = min(low[k], b[2 * k])
            high[k] = max(high[k], b[2 * k + 1])
print(count, *low, *high)
)";

// The distance of a point from the line through a along the unit axis.
double offLine(const Vector& p, const Vector& a, const Vector& axis)
{
    const Vector d = p - a;
    return vectorLength(d - (d * axis) * axis);
}

// What a step saw in its model, kept as text beside the model for the
// steps after it (the numbers to their last digit).
bool keepFitted(const std::string& path, const Fitted& f)
{
    std::ofstream out(path);
    out.precision(17);
    auto point = [&](const Vector& v) { out << v.x << ' ' << v.y << ' ' << v.z << ' '; };
    out << f.pipes.size() << '\n';
    for (const Fitted::Pipe& p : f.pipes) {
        point(p.start);
        point(p.end);
        out << p.radius << ' ' << std::quoted(p.type) << '\n';
    }
    out << f.flanges.size() << '\n';
    for (const Fitted::Flange& b : f.flanges) {
        point(b.start);
        point(b.end);
        out << b.radius << ' ' << std::quoted(b.holder) << '\n';
    }
    point(f.planeNormal);
    point(f.planePoint);
    out << f.planes << ' ' << f.bends << '\n';
    for (const std::vector<std::string>* names : {&f.components, &f.runMembers}) {
        out << names->size();
        for (const std::string& name : *names)
            out << ' ' << std::quoted(name);
        out << '\n';
    }
    out << f.componentAngles.size();
    for (double angle : f.componentAngles)
        out << ' ' << angle;
    out << '\n';
    out.close();
    return !out.fail();
}

// What keepFitted kept; false when the file is missing or not one it wrote.
bool keptFitted(const std::string& path, Fitted& f)
{
    std::ifstream in(path);
    auto point = [&](Vector& v) { in >> v.x >> v.y >> v.z; };
    // The road's model holds a handful of each: anything more is no kept list.
    auto count = [&](auto& list) {
        std::size_t n = 0;
        if (!(in >> n) || n > 100)
            return false;
        list.resize(n);
        return true;
    };
    if (!count(f.pipes))
        return false;
    for (Fitted::Pipe& p : f.pipes) {
        point(p.start);
        point(p.end);
        in >> p.radius >> std::quoted(p.type);
    }
    if (!count(f.flanges))
        return false;
    for (Fitted::Flange& b : f.flanges) {
        point(b.start);
        point(b.end);
        in >> b.radius >> std::quoted(b.holder);
    }
    point(f.planeNormal);
    point(f.planePoint);
    in >> f.planes >> f.bends;
    for (std::vector<std::string>* names : {&f.components, &f.runMembers}) {
        if (!count(*names))
            return false;
        for (std::string& name : *names)
            in >> std::quoted(name);
    }
    if (!count(f.componentAngles))
        return false;
    for (double& angle : f.componentAngles)
        in >> angle;
    return !in.fail();
}

// The run's folder under the build's test data; each step's folder in it
// holds the model the step saved and what the step saw in it.
const std::string runFolder = ROAD_MODEL_DIR;

std::string stepFolder(const std::string& step) { return runFolder + "/" + step; }
std::string stepModel(const std::string& step) { return stepFolder(step) + "/site/road.sat"; }
// A list of objects the step kept, by what it holds.
std::string stepObjects(const std::string& step, const std::string& what)
{
    return stepFolder(step) + "/" + what + ".txt";
}

// F2 in the view: every point drawn, so the lasso takes every point.
bool drawEveryPoint(threeDrawClass_c* model)
{
    if (model->getOglClassSubDraw() != 1)
        QTest::keyClick(model->getOglClass(), Qt::Key_F2);
    return model->getOglClassSubDraw() == 1;
}

void fitWith(PyxInterface* window, const char* entry)
{
    QAction* a = action(window, entry);
    EXPECT_TRUE(a != nullptr && a->isEnabled()) << entry;
    if (a != nullptr)
        a->trigger();
    QTest::qWait(50);
}

// File > Save > Model; false when the entry is off.
bool saveModel(PyxInterface* window)
{
    QAction* save = action(window, "fileSaveModelAction");
    if (save == nullptr || !save->isEnabled())
        return false;
    save->trigger();
    QTest::qWait(50);
    return true;
}

// The objects of a model read back are those of the model saved.
void expectSameObjects(const Fitted& read, const Fitted& saved, const std::string& context)
{
    EXPECT_EQ(read.pipes.size(), saved.pipes.size()) << context;
    for (std::size_t i = 0; i < std::min(read.pipes.size(), saved.pipes.size()); ++i) {
        EXPECT_LT(vectorLength(read.pipes[i].start - saved.pipes[i].start), 1e-6);
        EXPECT_LT(vectorLength(read.pipes[i].end - saved.pipes[i].end), 1e-6);
        EXPECT_NEAR(read.pipes[i].radius, saved.pipes[i].radius, 1e-9);
    }
    EXPECT_EQ(read.planes, saved.planes);
    EXPECT_LT(vectorLength(read.planeNormal - saved.planeNormal), 1e-6);
    EXPECT_EQ(read.components, saved.components);
    EXPECT_EQ(read.runMembers, saved.runMembers);
    EXPECT_EQ(read.flanges.size(), saved.flanges.size()) << context;
    for (std::size_t i = 0; i < std::min(read.flanges.size(), saved.flanges.size()); ++i) {
        EXPECT_LT(vectorLength(read.flanges[i].start - saved.flanges[i].start), 1e-6);
        EXPECT_LT(vectorLength(read.flanges[i].end - saved.flanges[i].end), 1e-6);
        EXPECT_NEAR(read.flanges[i].radius, saved.flanges[i].radius, 1e-9);
        EXPECT_EQ(read.flanges[i].holder, saved.flanges[i].holder);
    }
}

class RoadModel : public RoadModelProgram {
protected:
    void SetUp() override
    {
        RoadModelProgram::SetUp();
        dialogs.answers = {{"First create a new", "Create", {}},
                           {"Enter New Equipment Name", {}, typeAndAccept("Wall side")},
                           {"Pipework", {}, typeAndAccept("Line 1")},
                           {"Standard Objects Tables", "OK", chooseStandardPipe}};
    }

    // The model the step `from` saved, its site folder (the model, the files
    // kept beside it and the scan it finds there) copied into this step's
    // own folder, so that no step writes another's files, and opened there
    // through File > Open Model; null when it did not open.
    threeDrawClass_c* openSavedBy(PyxInterface* window, const std::string& from, const std::string& step)
    {
        const QDir source = QFileInfo(QString::fromStdString(stepModel(from))).dir();
        const QString own = QString::fromStdString(stepModel(step));
        QDir(QString::fromStdString(stepFolder(step))).removeRecursively();
        if (!QFile::exists(QString::fromStdString(stepModel(from))) || !QDir().mkpath(QFileInfo(own).path())) {
            ADD_FAILURE() << "the step \"" << from << "\" saved no model in " << stepModel(from);
            return nullptr;
        }
        for (const QString& name : source.entryList(QDir::Files))
            if (!QFile::copy(source.filePath(name), QFileInfo(own).dir().filePath(name))) {
                ADD_FAILURE() << "the file " << name.toStdString() << " the step \"" << from
                              << "\" saved could not be copied to " << QFileInfo(own).path().toStdString();
                return nullptr;
            }
        messageAnswer = 0;
        threeDrawClass_c* model = openModel(window, own.toStdString());
        messageAnswer = 1;
        if (model == nullptr)
            ADD_FAILURE() << "the model window did not come up: " << joined(messages);
        return model;
    }

    // A list of objects the step `from` kept.
    static Fitted keptBy(const std::string& from, const std::string& what)
    {
        Fitted f;
        if (!keptFitted(stepObjects(from, what), f))
            ADD_FAILURE() << "the step \"" << from << "\" kept no list of objects in " << stepObjects(from, what);
        return f;
    }

    std::string context() const { return joined(messages) + "\ndialogs: " + joined(dialogs.seen); }

    ModalDialogs dialogs;
};

TEST_F(RoadModel, TheRunIsFittedPatchedUndoneRedoneAndSaved)
{
    // The run starts afresh: nothing an earlier run saved is handed on.
    QDir(QString::fromStdString(runFolder)).removeRecursively();
    const PipeRun pipeRun;
    Fitted afterPipe, afterFlange, afterRiser, afterWall, afterStandard, afterElbow, afterUndo, afterRedo,
        afterCatalogueFlange;
    std::vector<std::pair<bool, bool>> states;  // Undo and Redo enabled
    run([&](PyxInterface* window) {
        dialogs.start();
        threeDrawClass_c* model = openRoadModel(window, stepFolder("modelled") + "/site");
        ASSERT_NE(model, nullptr);
        QTest::qWait(200);
        ASSERT_TRUE(drawEveryPoint(model));
        // Task > Equipment, where clouds are captured in the 3D window.
        ASSERT_TRUE(chooseTask(window, "Equipment"));
        QAction* lasso = action(window, "toolsCaptureCloudInside3Action");
        ASSERT_NE(lasso, nullptr);
        ASSERT_TRUE(lasso->isEnabled()) << "the lasso is off in the Equipment task";
        auto capture = [&](const Vector& low, const Vector& high) {
            lasso->trigger();
            drawLassoAround(model, low, high);
            return model->getActiveCloud() != nullptr;
        };

        // From above, the main pipe between the tee and the elbow.
        lookAt(model, Vector(2.5, -0.85, 4.0), Vector(2.5, -0.85, 0.0), Vector(1, 0, 0));
        ASSERT_TRUE(capture(Vector(2.38, -0.75, -0.1), Vector(2.62, -0.3, 0.1))) << joined(messages);
        fitWith(window, "modelFitObjectPipeAction");
        afterPipe = readFitted(model);

        // Straight above the flange on the main pipe's open end, the lasso
        // round its rim inside its two faces (seen edge on from here, so
        // the face and the pipe beyond it stay out of the cloud); then Fit
        // Flange to Cloud, which asks for the pipe it hangs on: a click on
        // the fitted pipe.
        const Vector flangeMiddle = (pipeRun.flangeFace + pipeRun.flangeBack) / 2.0;
        lookAt(model, flangeMiddle + Vector(0, 0, 1.2), flangeMiddle, Vector(1, 0, 0));
        const double rimWide = flangeRadius + 0.015;
        ASSERT_TRUE(capture(Vector(flangeMiddle.x - rimWide, pipeRun.flangeBack.y + 0.002, 0.0),
                            Vector(flangeMiddle.x + rimWide, pipeRun.flangeFace.y - 0.003, 0.0)))
            << joined(messages);
        EXPECT_TRUE(clickWhilePicking(model, {Vector(2.5, -0.5, pipeRadius)},
                                      [&] { fitWith(window, "modelFitObjectFlangeAction"); }))
            << joined(messages);
        afterFlange = readFitted(model);

        // From the side, the riser above the elbow.
        lookAt(model, Vector(2.5, 3.0, 0.7), Vector(2.5, -0.05, 0.7), Vector(0, 0, 1));
        ASSERT_TRUE(capture(Vector(2.38, -0.2, 0.45), Vector(2.62, 0.1, 1.0))) << joined(messages);
        fitWith(window, "modelFitObjectPipeAction");
        afterRiser = readFitted(model);

        // From the scanner, the wall beside the run.
        lookAt(model, Vector(0, 0, 0.5), Vector(3, 0.5, 0.5), Vector(0, 0, 1));
        ASSERT_TRUE(capture(Vector(2.95, 0.6, 0.5), Vector(3.05, 1.5, 1.3))) << joined(messages);
        fitWith(window, "modelFitObjectPlaneAction");
        afterWall = readFitted(model);

        // Task > Pipework: each pipe re-fitted to the catalogue's standard
        // pipe (Fit Standard Pipe to Cloud and a click on the pipe), then an
        // elbow patched between the two.
        ASSERT_TRUE(chooseTask(window, "Pipework"));
        lookAt(model, Vector(1.0, -0.6, 1.5), Vector(2.5, -0.3, 0.3), Vector(0, 0, 1));
        const Vector onPipe(2.5 - 0.04, -0.5, 0.04), onRiser(2.5 - 0.054, pipeRun.elbowEnd.y - 0.019, 0.7);
        for (const Vector& at : {onPipe, onRiser})
            EXPECT_TRUE(clickWhilePicking(model, {at}, [&] { fitWith(window, "modelFitStandardPipeAction"); }));
        afterStandard = readFitted(model);
        QAction* elbow = action(window, "model2PipePatchBendAction");
        ASSERT_TRUE(elbow != nullptr && elbow->isEnabled());
        EXPECT_TRUE(clickWhilePicking(model, {onPipe, onRiser}, [&] { elbow->trigger(); })) << joined(messages);
        afterElbow = readFitted(model);

        // Edit > Undo takes the elbow back, Edit > Redo puts it back; the
        // entries' states checked at each step.
        QAction* undo = action(window, "editUndoAction");
        QAction* redo = action(window, "editRedoAction");
        states.push_back({undo->isEnabled(), redo->isEnabled()});
        undo->trigger();
        QTest::qWait(50);
        afterUndo = readFitted(model);
        states.push_back({undo->isEnabled(), redo->isEnabled()});
        redo->trigger();
        QTest::qWait(50);
        afterRedo = readFitted(model);
        states.push_back({undo->isEnabled(), redo->isEnabled()});

        // Patch Flange: a click on the riser near its free top end, and the
        // sample catalogue's 4 inch flange chosen from its table (its first
        // 4 inch row, class 150).
        QAction* patchFlange = action(window, "model2PipePatchFlangeAction");
        ASSERT_TRUE(patchFlange != nullptr && patchFlange->isEnabled());
        const Vector nearRiserTop(2.5 - 0.054, pipeRun.elbowEnd.y - 0.019, 0.95);
        EXPECT_TRUE(clickWhilePicking(model, {nearRiserTop}, [&] { patchFlange->trigger(); })) << joined(messages);
        afterCatalogueFlange = readFitted(model);

        // File > Save > Model, and the model window closed.
        ASSERT_TRUE(saveModel(window)) << "File > Save > Model is off";
        auto* commands = dynamic_cast<PyxCommandObject*>(pyxFnc);
        ASSERT_TRUE(commands != nullptr && commands->models.count == 1);
        QPointer<QWidget> frame = commands->models.head->element->modelWindow;
        ASSERT_FALSE(frame.isNull());
        // The close button of the frame round the model window.
        QWidget* outer = frame;
        while (outer != nullptr && dynamic_cast<BackingFrame*>(outer) == nullptr)
            outer = outer->parentWidget();
        (outer != nullptr ? outer : frame.data())->close();
        ASSERT_TRUE(waitFor([&] { return commands->models.count == 0; })) << "the model window did not close";
    });
    // What was saved and the flange as it was fitted, for the steps after.
    ASSERT_TRUE(keepFitted(stepObjects("modelled", "saved"), afterCatalogueFlange));
    ASSERT_TRUE(keepFitted(stepObjects("modelled", "as-fitted"), afterFlange));

    // The main pipe: on the run's axis, its radius within 2 mm.
    ASSERT_EQ(afterPipe.pipes.size(), 1u) << context();
    const Vector along(0, 1, 0), up(0, 0, 1);
    EXPECT_NEAR(afterPipe.pipes[0].radius, pipeRadius, 0.002);
    EXPECT_LT(offLine(afterPipe.pipes[0].start, pipeRun.start, along), 0.003);
    EXPECT_LT(offLine(afterPipe.pipes[0].end, pipeRun.start, along), 0.003);
    // The flange: on the main pipe's axis, its radius the class 150 flange's
    // within 2 mm; the band it spans is the rim the lasso took, inside the
    // flange's faces within 1.5 mm and at least half its thickness. Like any
    // fitted object without a catalogue key it is filed into the active
    // equipment group.
    ASSERT_EQ(afterFlange.flanges.size(), 1u) << context();
    const Fitted::Flange& flange = afterFlange.flanges[0];
    EXPECT_NEAR(flange.radius, flangeRadius, 0.002);
    for (const Vector& face : {flange.start, flange.end}) {
        EXPECT_LT(offLine(face, pipeRun.start, along), 0.003);
        EXPECT_LT(offLine(face, afterPipe.pipes[0].start, unitVector(afterPipe.pipes[0].end - afterPipe.pipes[0].start)),
                  0.003);
        EXPECT_GT(face.y, pipeRun.flangeBack.y - 0.0015);
        EXPECT_LT(face.y, pipeRun.flangeFace.y + 0.0015);
    }
    EXPECT_GT(vectorLength(flange.end - flange.start), flangeThickness / 2);
    EXPECT_EQ(flange.holder, "Wall side");
    // The riser, on its vertical axis.
    ASSERT_EQ(afterRiser.pipes.size(), 2u);
    EXPECT_NEAR(afterRiser.pipes[1].radius, pipeRadius, 0.002);
    EXPECT_LT(offLine(afterRiser.pipes[1].start, pipeRun.elbowEnd, up), 0.003);
    EXPECT_LT(offLine(afterRiser.pipes[1].end, pipeRun.elbowEnd, up), 0.003);
    // The wall: the plane x = 3.
    ASSERT_EQ(afterWall.planes, 1);
    EXPECT_NEAR(std::abs(afterWall.planeNormal.x), 1.0, 1e-3);
    EXPECT_NEAR(afterWall.planePoint.x, pipeRun.wallX, 0.002);
    // Fit Standard Pipe made the pipe run "Line 1" and took the pipes into it.
    const int pipesInRun = int(std::count(afterStandard.runMembers.begin(), afterStandard.runMembers.end(),
                                          std::string(typeid(PipeObject).name())));
    EXPECT_EQ(pipesInRun, 2) << joined(afterStandard.runMembers) << "\ndialogs: " << joined(dialogs.seen);
    // The elbow patched between the pipes is the sample catalogue's 4 inch
    // elbow, the 90 degree one, as the pipes meet square.
    ASSERT_EQ(afterElbow.components.size(), 1u) << joined(messages);
    EXPECT_EQ(afterElbow.components[0].rfind("ASME/ELL", 0), 0u) << afterElbow.components[0];
    EXPECT_NE(afterElbow.components[0].find("ELL90_4"), std::string::npos) << afterElbow.components[0];
    EXPECT_EQ(afterElbow.componentAngles, std::vector<double>{90.0});

    // Undo and Redo: on and off after the patch, both on after Undo; after
    // Undo the run as it was before the patch, after Redo as the patch left it.
    const std::vector<std::pair<bool, bool>> expectedStates = {{true, false}, {true, true}, {true, false}};
    EXPECT_EQ(states, expectedStates);
    EXPECT_EQ(afterUndo.components, afterStandard.components);
    EXPECT_EQ(afterUndo.runMembers, afterStandard.runMembers);
    EXPECT_EQ(afterRedo.components, afterElbow.components);
    EXPECT_EQ(afterUndo.flanges.size(), 1u);
    EXPECT_EQ(afterRedo.flanges.size(), 1u);
    // The patch leaves the run's members in order along the run, and Redo
    // brings them back in that order.
    EXPECT_EQ(afterElbow.runMembers, (std::vector<std::string>{typeid(PipeObject).name(), typeid(StandardComponent).name(),
                                                               typeid(PipeObject).name()}));
    EXPECT_EQ(afterRedo.runMembers, afterElbow.runMembers);
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };

    // Patch Flange put the sample catalogue's 4 inch class 150 weld-neck
    // flange into the run (where it sits is checked in the run's file).
    EXPECT_EQ(afterCatalogueFlange.components, (std::vector<std::string>{"ASME/WN150_4", "ASME/ELL90_4"})) << context();
    EXPECT_EQ(sorted(afterCatalogueFlange.runMembers),
              sorted({typeid(StandardComponent).name(), typeid(StandardComponent).name(), typeid(PipeObject).name(),
                      typeid(PipeObject).name()}));
}

TEST_F(RoadModel, TheSavedModelIsReadBack)
{
    const Fitted fitted = keptBy("modelled", "as-fitted"), saved = keptBy("modelled", "saved");
    Fitted afterReopen;
    run([&](PyxInterface* window) {
        dialogs.start();
        threeDrawClass_c* reopened = openSavedBy(window, "modelled", "read-back");
        ASSERT_NE(reopened, nullptr);
        afterReopen = readFitted(reopened);
    });
    // The model read back holds what was saved, the fitted flange as it was
    // fitted.
    expectSameObjects(afterReopen, saved, context());
    ASSERT_EQ(afterReopen.flanges.size(), 1u);
    ASSERT_EQ(fitted.flanges.size(), 1u);
    const Fitted::Flange& flange = fitted.flanges[0];
    EXPECT_LT(vectorLength(afterReopen.flanges[0].start - flange.start), 1e-6);
    EXPECT_LT(vectorLength(afterReopen.flanges[0].end - flange.end), 1e-6);
    EXPECT_NEAR(afterReopen.flanges[0].radius, flange.radius, 1e-9);
    EXPECT_EQ(afterReopen.flanges[0].holder, flange.holder);
}

TEST_F(RoadModel, TheRunIsExportedAsStlAndVrmlThatAssimpAndVtkRead)
{
    const PipeRun pipeRun;
    const Fitted fitted = keptBy("modelled", "as-fitted");
    ASSERT_EQ(fitted.flanges.size(), 1u);
    const Fitted::Flange& flange = fitted.flanges[0];
    const std::string stlPath = stepFolder("meshes") + "/road.stl";
    const std::string vrmlPath = stepFolder("meshes") + "/road.wrl";
    run([&](PyxInterface* window) {
        dialogs.start();
        ASSERT_NE(openSavedBy(window, "modelled", "meshes"), nullptr);
        // File > Export > STL Model and VRML Model of the model read back.
        for (auto [entry, file] : {std::pair{"fileExportStlAction", &stlPath}, std::pair{"fileExportVrmlAction", &vrmlPath}}) {
            QAction* exporter = action(window, entry);
            ASSERT_TRUE(exporter != nullptr && exporter->isEnabled()) << entry;
            dialogAnswer = {QString::fromStdString(*file)};
            exporter->trigger();
            dialogAnswer.clear();
            QTest::qWait(50);
        }
    });

    // The STL and VRML files as assimp reads them: the same triangles in both,
    // spanning the fitted run and wall (the STL in millimetres).
    const MeshSummary stl = readMeshes(stlPath);
    ASSERT_TRUE(stl.error.empty()) << stl.error << "\n"
                                   << context();
    MeshSummary vrml;
    std::istringstream(runPython(vrmlTriangles, vrmlPath)) >> vrml.triangles >> vrml.low.x >> vrml.low.y >>
        vrml.low.z >> vrml.high.x >> vrml.high.y >> vrml.high.z;
    EXPECT_GT(stl.triangles, 0);
    EXPECT_EQ(stl.triangles, vrml.triangles) << runPython(vrmlTriangles, vrmlPath);
    // In millimetres: from the flange's rim (x = 2.5 m less its radius) to the
    // wall, from the flange's back face on, and up to the top of the wall's
    // cloud.
    const Vector flangeAxis = unitVector(flange.end - flange.start);
    EXPECT_NEAR(stl.low.x, 1000 * (flange.start.x - flange.radius), 3);
    EXPECT_NEAR(stl.low.y, 1000 * std::min(flange.start.y, flange.end.y), 1);
    EXPECT_NEAR(stl.high.x, 1000 * pipeRun.wallX, 3);
    EXPECT_NEAR(stl.high.z, 1354, 5);
    // The flange's triangles are those inside its band: a closed faceted
    // cylinder of n corners round each face has 2n side triangles and n - 2
    // on each face.
    int flangeTriangles = 0;
    std::vector<Vector> rimCorners;
    for (const std::array<Vector, 3>& face : stl.faces) {
        bool inside = true;
        for (const Vector& corner : face) {
            const Vector p = corner / 1000.0;
            const double t = (p - flange.start) * flangeAxis;
            inside = inside && t > -0.0005 && t < vectorLength(flange.end - flange.start) + 0.0005 &&
                     offLine(p, flange.start, flangeAxis) < flange.radius + 0.0005;
            if (std::abs(t) < 0.0005 && std::abs(offLine(p, flange.start, flangeAxis) - flange.radius) < 0.0005 &&
                std::none_of(rimCorners.begin(), rimCorners.end(),
                             [&](const Vector& q) { return vectorLength(q - p) < 1e-5; }))
                rimCorners.push_back(p);
        }
        flangeTriangles += inside ? 1 : 0;
    }
    EXPECT_GE(rimCorners.size(), 8u);
    EXPECT_EQ(flangeTriangles, 4 * int(rimCorners.size()) - 4);
}

TEST_F(RoadModel, TheRunIsExportedAsAnIsogenFileFromItsModellingControlRow)
{
    const std::string pcfPath = stepFolder("isogen") + "/road.pcf";
    Fitted afterReopen;
    run([&](PyxInterface* window) {
        dialogs.start();
        threeDrawClass_c* reopened = openSavedBy(window, "modelled", "isogen");
        ASSERT_NE(reopened, nullptr);
        afterReopen = readFitted(reopened);
        // Task > Pipework, View > Modelling Control, and the pipe run's
        // "Intelligent Export " to an ISOGEN file.
        ASSERT_TRUE(chooseTask(window, "Pipework"));
        action(window, "viewModellingControlAction")->trigger();
        QTest::qWait(200);
        GenericGroupObjectL* line = nullptr;
        for (GenericGroupObjectL* g : objectsOfKind<GenericGroupObjectL>(reopened->getRootNode()))
            if (g->getName() != nullptr && std::string(g->getName()) == "Line 1")
                line = g;
        ASSERT_NE(line, nullptr);
        dialogs.answers.push_back({"Intelligent Export", {}, chooseFile(QString::fromStdString(pcfPath))});
        EXPECT_TRUE(chooseRowEntry(window, line, "Intelligent Export ", -1)) << "no Intelligent Export on the run's row";
        QTest::qWait(100);
    });

    // The ISOGEN file of the run, line by line: its header, then the run's
    // components in flow order, each of the 4 inch (100 mm) bore.
    QFile pcf(QString::fromStdString(pcfPath));
    ASSERT_TRUE(pcf.open(QIODevice::ReadOnly | QIODevice::Text)) << joined(dialogs.seen) << "\n"
                                                                 << joined(messages);
    std::vector<std::string> lines;
    for (const QByteArray& line : pcf.readAll().split('\n'))
        lines.push_back(line.toStdString());
    const std::vector<std::string> header = {"ISOGEN-FILES isogen.fls", "UNITS-BORE MM", "UNITS-CO-ORDS MM",
                                             "UNITS-BOLT-DIA MM", "UNITS-BOLT-LENGTH MM", "UNITS-WEIGHT KGS",
                                             "PIPELINE-REFERENCE Line 1"};
    ASSERT_GE(lines.size(), header.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + std::ptrdiff_t(header.size())), header);
    std::vector<std::string> records;
    std::vector<std::vector<Vector>> pipeEnds;  // each PIPE record's end points, in metres
    std::vector<Vector> flangeEnds;             // the FLANGE record's, in metres
    int endPoints = 0, bores = 0;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] != ' ' && line[0] != '!' && line.find("-") == std::string::npos &&
            line.find(' ') == std::string::npos) {
            records.push_back(line);
            if (line == "PIPE")
                pipeEnds.emplace_back();
        }
        if (line.rfind("    END-POINT ", 0) == 0) {
            ++endPoints;
            std::istringstream fields(line.substr(14));
            double x = 0, y = 0, z = 0, bore = 0;
            fields >> x >> y >> z >> bore;
            bores += bore == 100.0 ? 1 : 0;
            if (!pipeEnds.empty() && records.back() == "PIPE")
                pipeEnds.back().push_back(Vector(x, y, z) / 1000.0);
            if (!records.empty() && records.back() == "FLANGE")
                flangeEnds.push_back(Vector(x, y, z) / 1000.0);
        }
    }
    // The catalogue flange on the riser's top, welded to it, then the riser,
    // the elbow and the main pipe. The fitted flange is no member of the run
    // (it went to the equipment group), so the file has no record of it.
    EXPECT_EQ(records, (std::vector<std::string>{"FLANGE", "WELD", "PIPE", "ELBOW", "WELD", "PIPE"}));
    EXPECT_EQ(endPoints, 12);
    EXPECT_EQ(bores, 12);
    // The flange's weld end at the riser's top within 1 mm, its face the
    // catalogue's length through the hub (3 inches) further up the axis.
    ASSERT_EQ(flangeEnds.size(), 2u) << joined(lines);
    const Fitted::Pipe* riser = nullptr;
    for (const Fitted::Pipe& pipe : afterReopen.pipes)
        if (riser == nullptr || std::max(pipe.start.z, pipe.end.z) > std::max(riser->start.z, riser->end.z))
            riser = &pipe;
    ASSERT_NE(riser, nullptr);
    const Vector riserTop = riser->start.z > riser->end.z ? riser->start : riser->end;
    const Vector riserUp = unitVector(riserTop - (riser->start.z > riser->end.z ? riser->end : riser->start));
    const double hubLength = 3.00 * 0.0254;
    EXPECT_LT(std::min(vectorLength(flangeEnds[0] - riserTop), vectorLength(flangeEnds[1] - riserTop)), 0.001)
        << joined(lines);
    EXPECT_LT(std::min(vectorLength(flangeEnds[0] - (riserTop + hubLength * riserUp)),
                       vectorLength(flangeEnds[1] - (riserTop + hubLength * riserUp))),
              0.001)
        << joined(lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("    ITEM-CODE PIP4")), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("    ANGLE 9000")), 1);
    // Each PIPE record ends where one of the model's pipes ends, within 1 mm,
    // and the two records are the two pipes.
    std::vector<bool> matched(afterReopen.pipes.size(), false);
    for (const std::vector<Vector>& ends : pipeEnds) {
        ASSERT_EQ(ends.size(), 2u) << joined(lines);
        bool found = false;
        for (std::size_t i = 0; i < afterReopen.pipes.size() && !found; ++i) {
            const Fitted::Pipe& pipe = afterReopen.pipes[i];
            auto near = [](const Vector& a, const Vector& b) { return vectorLength(a - b) < 0.001; };
            found = !matched[i] && ((near(ends[0], pipe.start) && near(ends[1], pipe.end)) ||
                                    (near(ends[0], pipe.end) && near(ends[1], pipe.start)));
            matched[i] = matched[i] || found;
        }
        EXPECT_TRUE(found) << "no pipe ends at " << ends[0].x << " " << ends[0].y << " " << ends[0].z << " and "
                           << ends[1].x << " " << ends[1].y << " " << ends[1].z << "\n"
                           << joined(lines);
    }
    EXPECT_EQ(pipeEnds.size(), 2u);
}

TEST_F(RoadModel, TheModelReportIsReadByAPlainXmlReader)
{
    const std::string reportPath = stepFolder("report") + "/road.pxr";
    run([&](PyxInterface* window) {
        dialogs.start();
        ASSERT_NE(openSavedBy(window, "modelled", "report"), nullptr);
        // Task > Registration, File > Export > Model Report ...
        ASSERT_TRUE(chooseTask(window, "Registration"));
        QAction* report = action(window, "fileExportModelInfoAction");
        ASSERT_TRUE(report != nullptr && report->isEnabled());
        dialogAnswer = {QString::fromStdString(reportPath)};
        report->trigger();
        dialogAnswer.clear();
        QTest::qWait(50);
    });

    // The model report, as a plain XML reader reads it: one viewpoint,
    // "Station 1", holding the scan, both placed where the model has them.
    QFile reportFile(QString::fromStdString(reportPath));
    ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly)) << context();
    QXmlStreamReader xml(&reportFile);
    std::map<std::string, int> elements;
    std::string viewpointName, imageName, modelFile, numViewpoints;
    std::vector<std::string> matrices;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const std::string name = xml.qualifiedName().toString().toStdString();
        ++elements[name];
        const QXmlStreamAttributes attributes = xml.attributes();
        if (name == "model")
            numViewpoints = attributes.value("numViewpoints").toString().toStdString();
        for (const char* matrix : {"viewpointMatrix", "imageMatrix"})
            if (attributes.hasAttribute(matrix))
                matrices.push_back(attributes.value(matrix).toString().simplified().toStdString());
        if (name == "image")
            imageName = attributes.value("Image:name").toString().toStdString();
        else if (name == "Viewpoint:name")
            viewpointName = xml.readElementText().toStdString();
        else if (name == "Model:filename")
            modelFile = xml.readElementText().replace('\\', '/').toStdString();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber();
    EXPECT_EQ(elements["model"], 1);
    EXPECT_EQ(numViewpoints, "1");
    EXPECT_EQ(elements["viewpoint"], 1);
    EXPECT_EQ(elements["image"], 1);
    EXPECT_EQ(viewpointName, "Station 1");
    EXPECT_EQ(imageName, "road.XYZim");
    EXPECT_TRUE(QString::fromStdString(modelFile).endsWith("/site/road.sat")) << modelFile;
    const std::string identity = "1.00000000 0.00000000 0.00000000 0.00000000 0.00000000 1.00000000 0.00000000 "
                                 "0.00000000 0.00000000 0.00000000 1.00000000 0.00000000 0.00000000 0.00000000 "
                                 "0.00000000 1.00000000";
    EXPECT_EQ(matrices, (std::vector<std::string>{identity, identity}));
}

}  // namespace
