// The CAD side against a model window: the plug-in on the host stand-in
// talks to the link servers of the modelling program, whose commands work
// on a model window shown on the run's X display with a synthetic scan in
// it. Views, pictures, picks on and off the scan, the volume, the version
// gate, objects of every import kind made on the host, and the model
// export through its settings question.
#include "modeller/entities/tests/window/EntityFixture.h"
#include "tests/support/FreeLinkPorts.h"

#include "cadlink/LinkClient.h"
#include "cadlink/LinkSharedMemory.h"
#include "cadlink/plugin/Plugin.h"
#include "modeller/cadlinkserver/tests/LinkTestSupport.h"
#include "modeller/dialogs/tests/OptionsCommands.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/export/ModelExportDriver.h"
#include "modeller/export/PipeWriters.h"
#include "modeller/export/PlaneWriters.h"
#include "modeller/export/PrimitiveWriters.h"
#include "modeller/export/ShapeWriters.h"
#include "modeller/model/ImageNode.h"
#include "modeller/options/LengthUnitsPopUp.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/WindowCadLink.h"
#include "modeller/view3d/dialogs/EntityPromptBoxesInstall.h"
#include "platform/SharedArea.h"
#include "scan/images/XYZImage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// The synthetic scan: a wall of 61 x 41 points 1 cm apart, 1 m in front of
// the host's view 0 (which looks down z at the origin, 1 m by 0.8 m across
// its 100 x 80 pixels), bright everywhere.
constexpr int kWallColumns = 61, kWallRows = 41;
constexpr double kWallSpacing = 0.01, kWallDepth = -1.0;

// The shared areas' names go when the test program ends.
struct AreaNames {
    ~AreaNames()
    {
        SharedArea::unlink("mapfile");
        SharedArea::unlink("renderMap");
        // The plug-in's own area.
        SharedArea::unlink("clashMap");
    }
} areaNames;

// Serves the servers' events and the host's idle calls until `until`.
bool serve(const std::function<bool()>& until, int milliseconds = 20000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!until() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        cadHostRunIdle();
    }
    return until();
}

// An object of the model whose export pushes one import kind.
class KindObject : public PlainObject {
public:
    KindObject(RotVkNode* node, std::function<void()> send) : PlainObject(node, nullptr), send_(std::move(send)) {}
    int exportMacro() override
    {
        send_();
        return 1;
    }

private:
    std::function<void()> send_;
};

const double kIdentity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Pushes one object of each of the eight kinds, in the order of the kinds.
std::vector<std::function<void()>> senderOfEachKind()
{
    static const Vector square[4] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)};
    static const Vector hole[3] = {Vector(0.2, 0.2, 0), Vector(0.4, 0.2, 0), Vector(0.3, 0.4, 0)};
    return {
        [] { sendPipeToCad(Vector(0, 0, 0), Vector(1, 0, 0), 0.05); },
        [] { sendConeToCad(Vector(0, 0, 0), 0.1, Vector(0, 0, 1), 1.0, 0.05, Vector(0, 0, 1)); },
        [] { sendBendToCad(kIdentity3, Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 0), 1.0, 0.05, std::acos(0.0)); },
        [] { sendSphereToCad(Vector(1, 0, 0), 0.05); },
        [] { sendPlaneToCad(Vector(0, 0, 1), 0.01, square, 4); },
        [] {
            const int sizes[1] = {3};
            sendPlaneNegToCad(Vector(0, 0, 1), 0.01, square, 4, 1, sizes, 3, hole);
        },
        [] {
            sendDishedToCad(kIdentity3, Vector(0, 0, 0), Vector(0, 0, 0.1), Vector(0.2, 0, 0), Vector(0, 0.2, 0),
                            Vector(0, 0, 1), Vector(0.1, 0.1, 0));
        },
        [] { sendCellToCad("valves.cel", "gate", kIdentity3, Vector(2, 0, 0)); },
    };
}

class ModelWindowLinkTest : public EntityTest {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        application();
        EntityTest::SetUp();
        ASSERT_TRUE(home.isValid());
        const char* old = std::getenv("HOME");
        oldHome = old ? old : "";
        setenv("HOME", home.path().toLocal8Bit().constData(), 1);
        options = std::make_unique<GlobalVariables>(home.path().toStdString());
        optionCommands = std::make_unique<OptionsCommands>(options.get());
        pyxFnc = optionCommands.get();

        window = new threeDrawMulti_c(true);
        gl = std::make_unique<OglClass>(window);
        window->setOglClass(gl.get());
        gl->resize(200, 160);
        gl->show();
        if (!gl->isValid()) gl->grabFramebuffer();
        if (!gl->isValid()) GTEST_SKIP() << "no GL context";
        addWall();
        setActiveThreeDrawWindow(window);

        // The modelling program's side: the link state afresh, the window's
        // workers, both servers.
        link = std::make_unique<LinkReplyRecorder>();
        linkState().linkCommandPeer = nullptr;
        // The shared areas stay for the process, as the plug-in's mapping
        // of them does: made at the first connection, given back here.
        if (linkState().pictureMemory) linkState().pictureArea = linkState().pictureMemory->data();
        if (linkState().renderMemory) linkState().renderArea = linkState().renderMemory->data();
        linkState().offscreenUsable = true;
        linkState().renderTarget.reset();
        installWindowLinkWorkers();
        // The export's settings question is the program's dialog.
        installEntityPromptBoxes();
        linkWorkers().renderLinkTriangles({});
        commands = std::make_unique<WZSimpleServer>(linkCommandPort(), nullptr);
        imports = std::make_unique<WZSimpleServer>(linkImportPort(), nullptr);
        ASSERT_TRUE(commands->isListening());
        ASSERT_TRUE(imports->isListening());

        // The CAD side.
        closeConnection();
        cadHostReset();
        forgetLinkWindow();
        importSymbology() = ImportSymbology{};
        linkPeerKind = 0;
        started = true;
    }
    void TearDown() override
    {
        if (started) {
            importAbandoned = true;
            closeConnection();
            commands.reset();
            imports.reset();
            std::thread stopper([] { stopImport(); });
            serve([] { return linkImportRunning == 0; }, 5000);
            stopper.join();
            importAbandoned = false;
            QCoreApplication::processEvents();
            linkState().renderTarget.reset();
            linkWorkers().renderLinkTriangles({});
            link.reset();
        }
        setActiveThreeDrawWindow(nullptr);
        if (window != nullptr) {
            window->setOglClass(nullptr);
            gl.reset();
            delete window;
        }
        pyxFnc = nullptr;
        if (!oldHome.empty()) setenv("HOME", oldHome.c_str(), 1);
        if (options) EntityTest::TearDown();
    }
    void addWall()
    {
        auto* station = new RotVkNode(window, window->getRootNode(), "Station");
        station->setName("Station");
        auto* node = new ImageNode(window, station, "ImageNode");
        node->setName("wall.wzc");
        auto* image = new XYZImage;
        ASSERT_TRUE(image->allocateGrid(kWallColumns, kWallRows, true, true, true));
        float* p = image->getPointArray();
        std::uint16_t* intensity = image->getIntensityArray();
        for (int r = 0; r < kWallRows; ++r)
            for (int c = 0; c < kWallColumns; ++c) {
                float* q = p + 3 * (r * kWallColumns + c);
                q[0] = static_cast<float>(-0.3 + kWallSpacing * c);
                q[1] = static_cast<float>(-0.2 + kWallSpacing * r);
                q[2] = static_cast<float>(kWallDepth);
                if (intensity != nullptr) intensity[r * kWallColumns + c] = 60000;
            }
        // Shown whole, as a loaded scan's box.
        image->addPartialBox(0, 0, kWallColumns, kWallRows);
        image->setNameAndPath("Scans\\wall.wzc");
        node->adoptImage(image);
    }
    // Runs the calls on a thread of the CAD side while this thread serves
    // the modelling program and the host's idle queue.
    void onClient(const std::function<void()>& calls)
    {
        std::atomic<bool> done{false};
        std::thread client([&] {
            calls();
            done = true;
        });
        const bool finished = serve([&] { return done.load(); });
        if (!finished) closeConnection();
        client.join();
        EXPECT_TRUE(finished);
    }
    void startPlugIn()
    {
        onClient([] { pluginMain(); });
        ASSERT_EQ(linkPeerKind, 2);
    }
    void startImport()
    {
        onClient([] { pluginImport(); });
        ASSERT_TRUE(serve([] { return primitiveExportSettings().importPeer != nullptr; }, 5000));
        // The cell the "Cell" object names, in the folder the modelling
        // program gave the plug-in.
        HostElement cell;
        cell.type = HostElementType::Cell;
        cell.name = "gate";
        cadHost().cellLibraries[std::string(linkCellFolder) + "valves.cel"]["gate"] = cell;
    }
    bool hasError(const std::string& start) const
    {
        for (const std::string& e : cadHost().errors)
            if (e.rfind(start, 0) == 0) return true;
        return false;
    }

    QTemporaryDir home;
    std::string oldHome;
    std::unique_ptr<GlobalVariables> options;
    std::unique_ptr<OptionsCommands> optionCommands;
    threeDrawMulti_c* window = nullptr;
    std::unique_ptr<OglClass> gl;
    std::unique_ptr<LinkReplyRecorder> link;
    std::unique_ptr<WZSimpleServer> commands, imports;
    bool started = false;
};

}  // namespace

TEST_F(ModelWindowLinkTest, TheModellingProgramAnswersTheClientsCommandsInStep)
{
    startPlugIn();
    EXPECT_EQ(linkPeerVersion, 380004);
    Vector lower, upper;
    ASSERT_TRUE(window->getSceneExtents(lower, upper));
    onClient([&] {
        int kind = 0, version = 0;
        EXPECT_NE(getVersion(&kind, &version), 0);
        EXPECT_EQ(kind, 2);
        EXPECT_EQ(version, 380004);
        EXPECT_EQ(checkVersion(3, 80, 0, 5), 0);
        EXPECT_NE(checkVersion(3, 80, 0, 4), 0);
        double box[6] = {};
        getExtents(&box[0], &box[1], &box[2], &box[3], &box[4], &box[5]);
        EXPECT_NEAR(box[0], lower.x, 1e-6);
        EXPECT_NEAR(box[5], upper.z, 1e-6);
        const char* cells = getCellPath();
        ASSERT_NE(cells, nullptr);
        EXPECT_NE(std::string(cells).find("cellV8Libs"), std::string::npos);
        // The clash server's words are not the modelling program's: refused,
        // and the channel stays in step.
        EXPECT_EQ(serverClash(), 0);
        EXPECT_EQ(serverClashList(), 0);
        EXPECT_NE(getVersion(&kind, &version), 0);
        EXPECT_EQ(kind, 2);
        // The volume and its reset answer nothing; what follows is in step.
        defineVolume(0, 0, kWallDepth, 0.2, 0.2, 0.2, 0);
        resetVolume();
        EXPECT_NE(checkVersion(3, 80, 0, 4), 0);
    });
}

TEST_F(ModelWindowLinkTest, APictureOfTheViewShowsTheScanInTheSharedArea)
{
    startPlugIn();
    int width = 0, height = 0, bytes = 0;
    onClient([&] {
        syncViewAndPicture(0);
        requestView(&width, &height, &bytes, nullptr, nullptr, 0);
    });
    ASSERT_EQ(width, 100);
    ASSERT_EQ(height, 80);
    ASSERT_TRUE(bytes == 4 || bytes == 3);
    const unsigned char* pixels = getSharedMemPlastor();
    ASSERT_NE(pixels, nullptr);
    auto lit = [&](int x, int rowFromTop) {
        const int row = bytes == 4 ? height - 1 - rowFromTop : rowFromTop;
        const unsigned char* p = pixels + (static_cast<std::size_t>(row) * width + x) * bytes;
        return p[0] != 0 || p[1] != 0 || p[2] != 0;
    };
    // The wall in the middle, nothing beside it.
    int litInWall = 0;
    for (int y = 30; y < 50; ++y)
        for (int x = 30; x < 70; ++x) litInWall += lit(x, y) ? 1 : 0;
    EXPECT_GT(litInWall, 100);
    EXPECT_FALSE(lit(5, 5));
    EXPECT_FALSE(lit(95, 75));
    // The window's own view is as it was.
    EXPECT_TRUE(gl->isValid());
}

TEST_F(ModelWindowLinkTest, PicksOnTheScanMeasureAndOffItFindNothing)
{
    startPlugIn();
    // Off the wall: the left edge of the view.
    onClient([] {
        pluginIdPoint();
        cadHostDataPoint(0, 3, 40);
    });
    EXPECT_TRUE(hasError("No Point Found"));
    cadHost().errors.clear();
    // Two picks on the wall 10 pixels (10 cm) apart: the length between.
    onClient([] {
        pluginIdPoint();
        cadHostDataPoint(0, 50, 40);
        cadHostDataPoint(0, 60, 40);
    });
    EXPECT_FALSE(hasError("No Point Found"));
    ASSERT_TRUE(hasError("length "));
    double length = 0;
    for (const std::string& e : cadHost().errors)
        if (e.rfind("length ", 0) == 0) length = std::atof(e.c_str() + 7);
    EXPECT_NEAR(length, 0.1, 0.021);
    // The last pick became the window's view centre, on the wall.
    EXPECT_NEAR(window->getViewCentre().z, kWallDepth, 1e-6);
}

TEST_F(ModelWindowLinkTest, ObjectsOfEveryImportKindAreMadeOnTheHost)
{
    startPlugIn();
    startImport();
    cadHost().globalOrigin = {1000, 0, 0};
    sendLayersToCad(7, 3, 2, 8, 5);
    ASSERT_TRUE(serve([] { return importSymbology().received; }, 10000));
    const std::vector<std::function<void()>> senders = senderOfEachKind();
    for (std::size_t k = 0; k < senders.size(); ++k) {
        const std::size_t before = cadHost().design.size();
        senders[k]();
        EXPECT_TRUE(serve([before] { return cadHost().design.size() > before; }, 10000)) << "kind " << k;
    }
    int cones = 0, cells = 0;
    for (const HostElement& e : cadHost().design) {
        cones += e.type == HostElementType::Cone;
        cells += e.type == HostElementType::Cell;
        if (e.type == HostElementType::Cone) {
            EXPECT_EQ(e.level, 7);
        }
    }
    EXPECT_GE(cones, 2);
    EXPECT_EQ(cells, 1);
}

TEST_F(ModelWindowLinkTest, TheModelExportSendsTheLayersAndEveryKindThroughItsQuestion)
{
    startPlugIn();
    startImport();
    auto* node = new RotVkNode(window, window->getRootNode(), "Model");
    auto* group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "Pipe1", GbGROUP);
    node->getObjectList().addTail(group);
    int made = 0;
    for (const std::function<void()>& send : senderOfEachKind()) {
        auto* object = new KindObject(node, send);
        object->setName(("K-" + std::to_string(made++)).c_str());
        object->setParentEntity(group);
        group->getChildren().addTail(object);
    }
    // The settings question, answered as a user would: levels typed in, OK.
    QTimer::singleShot(0, [] {
        if (LengthUnitsPopUp* d = lengthUnitsPopUp()) {
            d->editObjectLevel->setText("12");
            d->editObjectColour->setText("4");
            d->editCLineLevel->setText("13");
            d->buttonOk->click();
        }
    });
    exportModelGroup(group, ModelExportMode::MicroStation);
    ASSERT_TRUE(serve([] { return importSymbology().received; }, 10000));
    EXPECT_EQ(importSymbology().solidLevel, 12);
    EXPECT_EQ(importSymbology().solidColour, 4);
    EXPECT_EQ(importSymbology().axisLevel, 13);
    // Every object of the group became elements on the host.
    EXPECT_TRUE(serve(
        [] {
            int cells = 0;
            for (const HostElement& e : cadHost().design) cells += e.type == HostElementType::Cell;
            return cells == 1 && cadHost().design.size() >= 8;
        },
        15000));
    for (const HostElement& e : cadHost().design) {
        if (e.type == HostElementType::Cone) {
            EXPECT_EQ(e.level, 12);
        }
    }
    delete node;
}

namespace {

bool hasLine(const std::string& text, const std::string& start)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

// The built plug-in or link library loaded by the host driver in a child
// process, playing a script against this process's servers; `whileRunning`
// is called as the servers are served. The transcript, empty when the
// driver did not end well.
std::string playInChild(const char* library, const std::string& script, const QTemporaryDir& dir,
                        const std::function<void()>& whileRunning)
{
    const std::string scriptPath = QDir(dir.path()).filePath("script").toStdString();
    const std::string transcriptPath = QDir(dir.path()).filePath("transcript").toStdString();
    {
        QFile file(QString::fromStdString(scriptPath));
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write(script.data(), static_cast<qint64>(script.size()));
    }
    char* argv[] = {const_cast<char*>(CADHOST_DRIVER_PATH), const_cast<char*>(library),
                    const_cast<char*>(scriptPath.c_str()), const_cast<char*>(transcriptPath.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, CADHOST_DRIVER_PATH, nullptr, nullptr, argv, environ) != 0) return {};
    int status = 0;
    bool ended = false;
    serve(
        [&] {
            if (ended) return true;
            whileRunning();
            ended = waitpid(child, &status, WNOHANG) == child;
            return ended;
        },
        60000);
    if (!ended) {
        ADD_FAILURE() << "the host driver did not end";
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return {};
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the host driver ended with status " << status;
        return {};
    }
    QFile file(QString::fromStdString(transcriptPath));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

}  // namespace

TEST_F(ModelWindowLinkTest, TheBuiltPlugInInTheHostsProcessPicksAndImports)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Once the plug-in's import channel is up, the model's objects go to it.
    bool sent = false;
    auto pushObjects = [&] {
        if (sent || primitiveExportSettings().importPeer == nullptr) return;
        sent = true;
        sendLayersToCad(5, 3, 1, 6, 2);
        sendPipeToCad(Vector(0, 0, 0), Vector(1, 0, 0), 0.05);
        sendSphereToCad(Vector(1, 0, 0), 0.05);
    };
    const std::string transcript = playInChild(TAMBERXM_PATH,
                                               "main\n"
                                               "view 0 100 80\n"
                                               "command pyxU_idPoint\n"
                                               "datapoint 0 50 40\n"
                                               "datapoint 0 60 40\n"
                                               "datapoint 0 3 40\n"
                                               "menu 0 0\n"
                                               "command pyxU_import\n"
                                               "idle 3000\n"
                                               "unload\n",
                                               dir, pushObjects);
    ASSERT_FALSE(transcript.empty());
    EXPECT_TRUE(hasLine(transcript, "MdlMain 0")) << transcript;
    // Two picks on the wall 10 cm apart, then one off it.
    EXPECT_TRUE(hasLine(transcript, "error: length 0.1")) << transcript;
    EXPECT_TRUE(hasLine(transcript, "error: No Point Found")) << transcript;
    EXPECT_TRUE(sent);
    EXPECT_TRUE(hasLine(transcript, "add cone colour 3 weight 1 style 0 level 5")) << transcript;
    EXPECT_TRUE(hasLine(transcript, "menu deleted")) << transcript;
}

TEST_F(ModelWindowLinkTest, TheBuiltJLibraryAsksForItsCellsAndCallsBackForEachObject)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    bool sent = false;
    auto pushObjects = [&] {
        if (sent || primitiveExportSettings().importPeer == nullptr) return;
        sent = true;
        sendSphereToCad(Vector(1, 2, 3), 0.5);
        sendPipeToCad(Vector(0, 0, 0), Vector(1, 0, 0), 1.0);
    };
    const std::string transcript = playInChild(TAMBERV7_PATH,
                                               "call makeConnection\n"
                                               "callbacks 1\n"
                                               "call import\n"
                                               "idle 3000\n",
                                               dir, pushObjects);
    ASSERT_FALSE(transcript.empty());
    EXPECT_TRUE(hasLine(transcript, "makeConnection 1")) << transcript;
    EXPECT_TRUE(sent);
    EXPECT_TRUE(hasLine(transcript, "callMdl 100 200")) << transcript;
}
