// A lasso in the 3D window over a loaded converted scan, which the window
// shows and captures through the scan's overview grid: the status line says
// when the cloud holds overview points only and how to capture every point;
// and a fit the captured points cannot support says why, instead of making
// an object that matches nothing.

#include "RoadModelScene.h"

#include <modeller/pipework/PipeObject.h>
#include <modeller/entities/Cloud.h>
#include <modeller/primitives/PlaneObject.h>

#include "scan/scanner/ScannerAlder.h"
#include "scanexchange/PointGrid.h"

#include <QTextEdit>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

using namespace running;
using namespace road;

// A converted scan of a wall round the scanner, seen over azimuths
// 150-210 degrees and polar angles 75-105 (the wall faces the scanner along
// -y), at width pixels a turn; rough scatters each range by up to 0.3 m,
// so that no surface holds more than a few of its points.
struct WallScan {
    int width = 720;
    bool rough = false;
};

constexpr double wallRange = 5.0;

bool writeWallScan(const std::string& path, const WallScan& wall)
{
    const int height = wall.width / 2;
    const double step = 2 * std::numbers::pi / wall.width;
    PointGrid grid;
    grid.imageWidth = wall.width;
    grid.imageHeight = height;
    for (int b = height * 75 / 180; b < height * 105 / 180; ++b)
        for (int a = wall.width * 150 / 360; a < wall.width * 210 / 360; ++a) {
            double d = wallRange;
            if (wall.rough) {
                // A fixed scatter in [-1, 1) from the pixel's place.
                const std::uint32_t h = (std::uint32_t(a) * 73856093u) ^ (std::uint32_t(b) * 19349663u);
                d += 0.3 * (double((h * 2654435761u) >> 8) / double(1u << 23) - 1.0);
            }
            const double az = (a + 0.5) * step, polar = (b + 0.5) * step;
            const Vector p(d * std::sin(polar) * std::sin(az), d * std::sin(polar) * std::cos(az), d * std::cos(polar));
            grid.points.insert(grid.points.end(), {float(p.x), float(p.y), float(p.z)});
            grid.intensities.push_back(int16_t(100 + (a + b) % 50));
        }
    grid.columns = int32_t(grid.intensities.size());
    grid.rows = 1;
    ScannerAlder scan;
    return scan.buildFromPointGrid(grid) && scan.saveWzcFile(path, false, false) == ScanWritten;
}

class SparseCapture : public RunningProgram {
protected:
    // The model of the one scan opened in its 3D window and the scan loaded
    // from its browser row; then the lasso (Task > Equipment) round the
    // middle of the wall, seen from the scanner.
    threeDrawClass_c* openAndCapture(PyxInterface* window, const WallScan& wall)
    {
        const std::string folder = temp.path().toStdString() + "/site";
        EXPECT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        const std::string scanPath = folder + "/wall.wzc", modelPath = folder + "/wall.sat";
        if (!writeWallScan(scanPath, wall) || !saveRoadModel(modelPath, scanPath)) {
            ADD_FAILURE() << "the scan or its model could not be written";
            return nullptr;
        }
        // A one-scan model would open as a scan window: "Load the Scan?" No.
        messageAnswer = 0;
        threeDrawClass_c* model = openModel(window, modelPath);
        messageAnswer = 1;
        ImageNode* scan = firstScanNode(model);
        if (model == nullptr || scan == nullptr) {
            ADD_FAILURE() << "the model window or its scan node did not come up: " << joined(messages);
            return nullptr;
        }
        if (!chooseRowEntry(window, scan, "&Load Scan") || !waitFor([&] { return scan->isScanLoaded(); })) {
            ADD_FAILURE() << "the scan did not load: " << joined(messages);
            return nullptr;
        }
        QTest::qWait(200);
        if (!chooseTask(window, "Equipment")) {
            ADD_FAILURE() << "no Equipment task";
            return nullptr;
        }
        lookAt(model, Vector(0, 0, 0), Vector(0, -wallRange, 0), Vector(0, 0, 1));
        action(window, "toolsCaptureCloudInside3Action")->trigger();
        drawLassoAround(model, Vector(-0.4, -wallRange, -0.4), Vector(0.4, -wallRange, 0.4));
        if (model->getActiveCloud() == nullptr) {
            ADD_FAILURE() << "the lasso made no cloud: " << joined(messages);
            return nullptr;
        }
        return model;
    }
    static std::string statusText()
    {
        QTextEdit* field = getStatusTextField();
        return field != nullptr ? field->toPlainText().toStdString() : std::string();
    }
};

const std::string sparseStatus = "Cloud of overview points only";
const std::string fullDensityWay = "for full density, draw a partial box on the scan's 2D window and capture again.";

// Each case runs the program once: the status line after the capture.
class OverviewCapture : public SparseCapture {
protected:
    std::string captureStatus(int width, int& points)
    {
        std::string status;
        run([&](PyxInterface* window) {
            threeDrawClass_c* model = openAndCapture(window, WallScan{width, false});
            ASSERT_NE(model, nullptr);
            points = model->getActiveCloud()->getPointCount();
            status = statusText();
        });
        return status;
    }
};

// 0.5 degrees a pixel: the overview grid has a cell of 2 x 2 pixels.
TEST_F(OverviewCapture, ACaptureFromACoarseOverviewSaysItIsSparseAndHowToTakeEveryPoint)
{
    int points = 0;
    const std::string status = captureStatus(720, points);
    EXPECT_GT(points, 10);
    EXPECT_NE(status.find(sparseStatus + " (one a cell of 2 x 2 scan pixels, about 1.0 degrees)"), std::string::npos) << status;
    EXPECT_NE(status.find(fullDensityWay), std::string::npos) << status;
}

// One degree a pixel: the overview grid holds every pixel.
TEST_F(OverviewCapture, ACaptureFromAnOverviewOfEveryPixelSaysNothingOfIt)
{
    int points = 0;
    const std::string status = captureStatus(360, points);
    EXPECT_GT(points, 10);
    EXPECT_EQ(status.find(sparseStatus), std::string::npos) << status;
}

// A fit of the rough wall's captured points, from the entry of the main
// window: the fitter's reason, then the command's word; no object, and the
// cloud back as the active one.
class UnsupportedFit : public SparseCapture {
protected:
    void fitAndExpectNoSupport(const char* entry)
    {
        std::vector<std::string> told;
        std::size_t pipes = 1, planes = 1;
        bool cloudBack = false;
        ModalDialogs dialogs;
        dialogs.answers = {{"First create a new", "Create", {}},
                           {"Enter New Equipment Name", {}, typeAndAccept("Wall side")}};
        run([&](PyxInterface* window) {
            dialogs.start();
            threeDrawClass_c* model = openAndCapture(window, WallScan{720, true});
            ASSERT_NE(model, nullptr);
            Cloud* cloud = model->getActiveCloud();
            messages.clear();
            action(window, entry)->trigger();
            QTest::qWait(50);
            told = messages;
            pipes = objectsOfKind<PipeObject>(model->getRootNode()).size();
            planes = objectsOfKind<PlaneObject>(model->getRootNode()).size();
            cloudBack = model->getActiveCloud() == cloud;
        });
        const std::vector<std::string> expected = {
            "The data does not provide enough\n support for the desired model.", "Fitting was unsuccessful."};
        EXPECT_EQ(told, expected) << joined(told) << " dialogs: " << joined(dialogs.seen);
        EXPECT_EQ(pipes, 0u);
        EXPECT_EQ(planes, 0u);
        EXPECT_TRUE(cloudBack);
    }
};

TEST_F(UnsupportedFit, APipeSaysTheDataDoNotSupportIt) { fitAndExpectNoSupport("modelFitObjectPipeAction"); }

TEST_F(UnsupportedFit, APlaneSaysTheDataDoNotSupportIt) { fitAndExpectNoSupport("modelFitObjectPlaneAction"); }

}  // namespace
