// Cloud registration on the model tree: a reference viewpoint and a scene
// viewpoint whose scans see the same box corner, with registration data
// files written beside the scans. The scene starts a little off its true
// pose; "Register to Reference" and the dialog's Register bring it back and
// move its scans under the reference, Reject undoes that.

#include "modeller/dialogs/Graph.h"
#include "RegistrationTestModel.h"

#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "core/PlaneLineGeometry.h"
#include "modeller/dialogs/RegistrationDlg.h"
#include "modeller/model/CloudRegistration.h"
#include "modeller/view3d/dialogs/RegistrationWindowsInstall.h"
#include "modeller/model/NodeTransforms.h"
#include "modeller/model/RegistrationData.h"
#include "modeller/registration/CloudIcp.h"
#include "scan/images/XYZImage.h"
#include "scan/tests/ScanImageFixtures.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

// Points on the planes x = 1, y = 1 and z = 1 (each over 2 x 2 m, stopping
// short of the others), in the world, with their plane vectors there.
struct Corner {
    std::vector<Vector> points;
    std::vector<Vector> normals;
};

Corner boxCorner(double spacing)
{
    Corner c;
    const int n = int(std::lround(2.0 / spacing));
    for (int axis = 0; axis < 3; ++axis)
        for (int a = 0; a <= n; ++a)
            for (int b = 0; b <= n; ++b) {
                double p[3], v[3] = {0, 0, 0};
                p[axis] = 1.0;
                p[(axis + 1) % 3] = 1.3 + a * spacing;
                p[(axis + 2) % 3] = 1.3 + b * spacing;
                v[axis] = 1.0;
                c.points.emplace_back(p[0], p[1], p[2]);
                c.normals.emplace_back(v[0], v[1], v[2]);
            }
    return c;
}

Vector apply(const double m[16], const Vector& p)
{
    return Vector(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                  m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
}

void invertRigid(const double m[16], double out[16])
{
    identityMatrix(out);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i * 4 + j] = m[j * 4 + i];
    for (int i = 0; i < 3; ++i) out[i * 4 + 3] = -(out[i * 4] * m[3] + out[i * 4 + 1] * m[7] + out[i * 4 + 2] * m[11]);
}

// The corner as a scanner at the pose (r, t) in the world sees it: points
// and plane vectors in the scanner's frame.
void writeRegistrationFile(const std::string& path, const Corner& world, const Vector& r, const Vector& t)
{
    double pose[16], inverse[16];
    transformFromRotvec(r, t, pose);
    invertRigid(pose, inverse);
    std::vector<KdPoint> points, planes;
    for (std::size_t i = 0; i < world.points.size(); ++i) {
        const Vector p = apply(inverse, world.points[i]);
        // The plane n.x = 1 seen from the scanner: n' = R^T n, d' = 1 - n.t.
        const Vector n = apply(inverse, world.normals[i]) - apply(inverse, Vector());
        const double d = 1.0 - (world.normals[i] * t);
        KdPoint point(float(p.x), float(p.y), float(p.z));
        point.imageX = std::uint16_t(i % 40);
        point.imageY = std::uint16_t(i / 40 % 40);
        points.push_back(point);
        planes.emplace_back(float(n.x * d), float(n.y * d), float(n.z * d));
    }
    KdTree tree;
    ASSERT_TRUE(tree.buildFromPoints(points.data(), std::int32_t(points.size()), 3, planes.data(), 1));
    std::ofstream out(nativePath(path), std::ios::binary);
    ASSERT_TRUE(writeKdTree(out, tree, "test"));
}

void expectNear(const Vector& a, const Vector& b, double tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// What the dialog script does once the dialog is shown.
enum class Script {
    Nothing,
    RegisterAccept,
    RegisterReject,
    RegisterEsc,
    Close
};
Script script = Script::Nothing;
int shown = 0;
int iterationsShown = 0;
QString rotationShown, errorShown;

void runScript(RegistrationDlg& d)
{
    ++shown;
    auto press = [&d](const char* name) { QTest::mouseClick(d.findChild<QPushButton*>(name), Qt::LeftButton); };
    if (script == Script::Nothing) return;
    if (script == Script::Close) return press("dismiss");
    press("registerIt");
    iterationsShown = d.findChild<QLineEdit*>("lineEdit7")->text().toInt();
    rotationShown = d.findChild<QLineEdit*>("lineEdit11")->text();
    errorShown = d.findChild<QLineEdit*>("lineEdit12")->text();
    if (script == Script::RegisterAccept) press("dismiss");
    if (script == Script::RegisterReject) press("undo");
    if (script == Script::RegisterEsc) d.reject();
}

class CloudRegistration : public RegistrationModelTest {
protected:
    void SetUp() override
    {
        RegistrationModelTest::SetUp();
        testApplication();
        setRegistrationDialogRunner(runScript);
        // The dialog's buttons run the registration, as the program's start-up has them.
        installCloudRegistrationCalls();
        script = Script::Nothing;
        shown = 0;
        iterationsShown = 0;
        root = suitePath(temp.path().toStdString());
        cloudIcp() = Icp();
        endCloudRegistration();
    }
    void TearDown() override
    {
        endCloudRegistration();
        setRegistrationDialogRunner(nullptr);
        // A script that left the dialog open: it goes with the test.
        if (registrationDialog() != nullptr) registrationDialog()->hide();
        RegistrationModelTest::TearDown();
    }

    // A scan node holding a loaded scan at root\name (nothing is written
    // there: the node only needs to know its file).
    ImageNode* addLoadedScan(RotVkNode* viewpoint, const std::string& name)
    {
        auto* node = new ImageNode(window.get(), viewpoint, "ImageNode");
        node->setName(name.c_str());
        auto* image = new WZCImage;
        makeScan(*image, 12, 6);
        image->setImageType(1);  // as a converted scan read from its file
        image->setNameAndPath(root + "\\" + name);
        node->adoptImage(image);
        return node;
    }
    std::string wzr(const std::string& name) const { return replaceExtension(root + "\\" + name, ".wzr"); }

    // Reference viewpoint R (active, at the origin) with ref.wzc, scene
    // viewpoint S with scene.wzc whose data show the corner from the true
    // pose while S starts at the true pose put off a little.
    void buildModel(bool writeReference = true, bool writeScene = true)
    {
        reference = addViewpointAt("R", Vector(), Vector());
        reference->setActiveViewpointFlag(true);
        referenceScan = addLoadedScan(reference, "ref.wzc");
        scene = addViewpointAt("S", trueRotation + Vector(0.004, -0.006, 0.01), trueTranslation + Vector(0.02, -0.015, 0.01));
        sceneScan = addLoadedScan(scene, "scene.wzc");
        if (writeReference) writeRegistrationFile(wzr("ref.wzc"), corner, Vector(), Vector());
        if (writeScene) writeRegistrationFile(wzr("scene.wzc"), corner, trueRotation, trueTranslation);
    }

    QTemporaryDir temp;
    std::string root;
    const Corner corner = boxCorner(0.05);
    const Vector trueRotation{0.0, 0.0, 0.2};
    const Vector trueTranslation{0.3, -0.2, 0.05};
    RotVkNode* reference = nullptr;
    RotVkNode* scene = nullptr;
    ImageNode* referenceScan = nullptr;
    ImageNode* sceneScan = nullptr;
};

}  // namespace

TEST_F(CloudRegistration, RegisterAndAcceptMovesTheScenesScansUnderTheReference)
{
    buildModel();
    auto* second = addLoadedScan(scene, "second.wzc");
    // The second scan sits 1 m along the scene's x axis.
    second->setFullTransform(Vector(), Vector(1, 0, 0));
    const int states = window->getNamedStateCount();
    script = Script::RegisterAccept;
    scene->registerToReference();
    EXPECT_EQ(shown, 1);
    EXPECT_GE(iterationsShown, 2);
    EXPECT_TRUE(messages().empty());
    // The read-outs: the correction's turns about z, y and x in degrees (the
    // scene started 0.01 rad too far about z), and the mean pair distance,
    // all but zero once the scans lie on each other.
    const QStringList turns = rotationShown.split(", ");
    ASSERT_EQ(turns.size(), 3);
    EXPECT_NEAR(turns[0].toDouble(), 0.573, 0.05);
    EXPECT_NEAR(turns[1].toDouble(), -0.344, 0.05);
    EXPECT_NEAR(turns[2].toDouble(), 0.229, 0.05);
    EXPECT_LT(errorShown.toDouble(), 0.001);

    // Both scans are the reference's now, at the scene's true pose.
    EXPECT_EQ(scene->getChildCount(), 0);
    ASSERT_EQ(reference->getChildCount(), 3);
    EXPECT_EQ(sceneScan->getParentNode(), reference);
    EXPECT_EQ(second->getParentNode(), reference);
    expectNear(sceneScan->getRotation(), trueRotation, 2e-4);
    expectNear(sceneScan->getTranslation(), trueTranslation, 1e-3);
    // The second scan moved with the viewpoint, keeping its place in it.
    double pose[16];
    transformFromRotvec(trueRotation, trueTranslation, pose);
    expectNear(second->getTranslation(), apply(pose, Vector(1, 0, 0)), 1.5e-3);
    expectNear(second->getRotation(), trueRotation, 2e-4);
    // Written to the kernel, the scene viewpoint at the zero transform.
    ASSERT_NE(sceneScan->getAcisNode(), nullptr);
    EXPECT_NEAR(sceneScan->getAcisNode()->translation[0], sceneScan->getTranslation().x, 1e-12);
    expectNear(scene->getRotation(), Vector(), 1e-12);
    expectNear(scene->getTranslation(), Vector(), 1e-12);
    EXPECT_GT(window->getNamedStateCount(), states);
    // The end of the dialog freed the registration trees.
    EXPECT_EQ(sceneScan->getRegistrationData(), nullptr);
    EXPECT_EQ(referenceScan->getRegistrationData(), nullptr);
    EXPECT_FALSE(cloudIcp().pending);
    EXPECT_EQ(cloudIcp().method, Icp::pointToPlane);
    EXPECT_EQ(cloudIcp().maxIterations, 25);
}

TEST_F(CloudRegistration, RejectPutsTheScansAndTheViewpointBack)
{
    buildModel();
    const Vector r = scene->getRotation(), t = scene->getTranslation();
    sceneScan->setFullTransform(Vector(0, 0, 0.01), Vector(0.1, 0, 0));
    script = Script::RegisterReject;
    scene->registerToReference();
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(scene->getChildCount(), 1);
    EXPECT_EQ(reference->getChildCount(), 1);
    EXPECT_EQ(sceneScan->getParentNode(), scene);
    expectNear(scene->getRotation(), r, 1e-9);
    expectNear(scene->getTranslation(), t, 1e-9);
    expectNear(sceneScan->getRotation(), Vector(0, 0, 0.01), 1e-9);
    expectNear(sceneScan->getTranslation(), Vector(0.1, 0, 0), 1e-9);
    // The kernel follows the undo.
    EXPECT_NEAR(scene->getAcisNode()->translation[0], t.x, 1e-9);
    EXPECT_NEAR(sceneScan->getAcisNode()->translation[0], 0.1, 1e-9);
    EXPECT_FALSE(cloudIcp().pending);
}

TEST_F(CloudRegistration, MissingAndCorruptRegistrationFilesStopWithTheirMessages)
{
    struct Case {
        const char* name;
        bool writeReference;
        bool writeScene;
        const char* corrupt;  // file to spoil, or null
        std::string expected;
    };
    const Case cases[] = {
        {"reference missing", false, true, nullptr, "Cannot locate: "},
        {"scene missing", true, false, nullptr, "Cannot locate: "},
        {"reference truncated", true, true, "ref.wzc", "Registration Error: Corrupt Registration File "},
        {"scene not a tree", true, true, "scene.wzc", "Registration Error: Corrupt Registration File "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages().clear();
        shown = 0;
        window = std::make_unique<threeDrawMulti_c>(true);
        std::remove(nativePath(wzr("ref.wzc")).c_str());
        std::remove(nativePath(wzr("scene.wzc")).c_str());
        buildModel(c.writeReference, c.writeScene);
        const std::string file = !c.writeReference || (c.corrupt && std::string(c.corrupt) == "ref.wzc")
                                     ? wzr("ref.wzc")
                                     : wzr("scene.wzc");
        if (c.corrupt != nullptr) {
            std::ifstream in(nativePath(file), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            in.close();
            // Half the file, or a header that is not one.
            bytes = std::string(c.corrupt) == "ref.wzc" ? bytes.substr(0, bytes.size() / 2) : "WZQ" + bytes.substr(3);
            std::ofstream(nativePath(file), std::ios::binary | std::ios::trunc) << bytes;
        }
        const Vector t = scene->getTranslation();
        script = Script::RegisterAccept;
        scene->registerToReference();
        EXPECT_EQ(shown, 0);
        ASSERT_EQ(messages().size(), 1u);
        // The file named as this system writes paths.
        EXPECT_EQ(messages()[0], std::make_pair(c.expected + nativePath(file), 0));
        expectNear(scene->getTranslation(), t, 0.0);
        EXPECT_EQ(scene->getChildCount(), 1);
        // A refused file leaves no tree behind.
        EXPECT_EQ(loadedRegistrationData(file == wzr("ref.wzc") ? referenceScan : sceneScan), nullptr);
    }
}

TEST_F(CloudRegistration, TheDriverRunsOnlyWithDataAndTwoDifferentViewpoints)
{
    buildModel();
    registrationPromptBox(scene, reference, false);
    const Vector t = scene->getTranslation();
    EXPECT_EQ(runCloudRegistration(scene, scene, 0.1, 10, 0.0001), 0);
    EXPECT_EQ(runCloudRegistration(nullptr, reference, 0.1, 10, 0.0001), 0);
    // The reference without its scan loaded: nothing to register against.
    referenceScan->adoptImage(nullptr);
    EXPECT_EQ(runCloudRegistration(scene, reference, 0.1, 10, 0.0001), 0);
    expectNear(scene->getTranslation(), t, 0.0);
    EXPECT_EQ(scene->getChildCount(), 1);
    EXPECT_FALSE(registrationDialog()->isRegistering());
    EXPECT_TRUE(messages().empty());
    // A viewpoint is not registered against itself.
    reference->setActiveViewpointFlag(false);
    scene->setActiveViewpointFlag(true);
    scene->registerToReference();
    EXPECT_EQ(shown, 0);
}

TEST_F(CloudRegistration, ThePartialSelectionQuestionAndTheDialogDefaults)
{
    buildModel();
    dynamic_cast<WZCImage*>(sceneScan->getImage())->addPartialBox(0, 0, 6, 6);
    static std::vector<int> answers;
    answers = {0};
    setMessageCallback([](const char* text, int kind) {
        messages().emplace_back(text, kind);
        const int a = answers.empty() ? 1 : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        return a;
    });
    script = Script::Close;
    scene->registerToReference();
    const std::string question = "Scan scene.wzc has a Partial Selected. \n Only this region will be used in the "
                                 "Registration. \n    Do you wish to continue?";
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], std::make_pair(question, 3));
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(loadedRegistrationData(referenceScan), nullptr);
    // The first use in the window gave the defaults.
    RegistrationDlg& d = *registrationDialog();
    EXPECT_EQ(d.findChild<QLineEdit*>("maxIterationsEdit")->text(), "25");
    EXPECT_EQ(d.findChild<QLineEdit*>("thresholdEdit")->text(), "0.10000000");
    EXPECT_EQ(d.findChild<QLineEdit*>("lineEdit15")->text(), "0.00010000");
    EXPECT_EQ(d.graph()->horizontalAxis().title, "Dist (m)");
    EXPECT_EQ(d.graph()->horizontalAxis().labels(), (QStringList{"0.00", "0.03", "0.07", "0.10"}));

    // Yes goes on; the spread samples only the box. What was typed stays.
    d.setThreshold(0.2);
    messages().clear();
    answers = {1};
    script = Script::Nothing;
    scene->registerToReference();
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_EQ(shown, 1);
    const RegistrationData* data = sceneScan->getRegistrationData();
    ASSERT_NE(data, nullptr);
    std::size_t inside = 0;
    for (std::int32_t i = 1; i < data->tree.nodeCount; ++i) {
        const KdPoint& p = data->tree.nodes->at(i).point;
        if (p.imageX > 0 && p.imageX < 6 && p.imageY > 0 && p.imageY < 6) ++inside;
    }
    EXPECT_GT(inside, 0u);
    EXPECT_EQ(data->samples.size(), 3 * inside);
    EXPECT_EQ(d.getThreshold(), 0.2);
    EXPECT_EQ(d.graph()->horizontalAxis().range, 0.2);
    EXPECT_EQ(d.graph()->segments().size(), 2 * icpHistogramBins);
}

TEST_F(CloudRegistration, TheInitialSpreadAndARunOnTheScanNodes)
{
    buildModel();
    registrationPromptBox(scene, reference, false);
    std::string file;
    ASSERT_EQ(readRegistrationData(referenceScan, "r", file), RegistrationDataStatus::Read);
    EXPECT_EQ(file, wzr("ref.wzc"));
    ASSERT_EQ(readRegistrationData(sceneScan, "s", file), RegistrationDataStatus::Read);
    EXPECT_EQ(readRegistrationData(sceneScan, "s", file), RegistrationDataStatus::Present);

    showInitialSpread(sceneScan, referenceScan, 0.1);
    const RegistrationData* data = sceneScan->getRegistrationData();
    // Every other tree node.
    EXPECT_EQ(data->samples.size(), 3 * std::size_t(data->tree.nodeCount / 2));
    const QPolygon bars = registrationDialog()->graph()->segments();
    ASSERT_EQ(bars.size(), 400);
    int tallest = 0;
    for (int k = 0; k < 200; ++k) {
        // Every bar stands on the plot's bottom row and stays inside it.
        EXPECT_EQ(bars[2 * k], QPoint(k, Graph::plotSize - 1));
        EXPECT_GE(bars[2 * k + 1].y(), 0);
        if (k >= Graph::plotSize) {
            EXPECT_EQ(bars[2 * k + 1].y(), Graph::plotSize - 1);
        }
        tallest = std::max(tallest, Graph::plotSize - 1 - bars[2 * k + 1].y());
    }
    EXPECT_EQ(tallest, Graph::plotSize - 1);

    Icp& icp = cloudIcp();
    icp.setThreshold(0.1);
    icp.setMaxIterations(30);
    icp.setConvergence(1e-7);
    registerClouds(icp, sceneScan, referenceScan);
    EXPECT_TRUE(icp.pending);
    EXPECT_TRUE(registrationDialog()->registrationDone);
    expectNear(scene->getRotation(), trueRotation, 2e-4);
    expectNear(scene->getTranslation(), trueTranslation, 1e-3);
    // Not yet in the kernel; a second run commits the first.
    EXPECT_GT(std::fabs(scene->getAcisNode()->translation[0] - scene->getTranslation().x), 1e-3);
    registerClouds(icp, sceneScan, referenceScan);
    EXPECT_NEAR(scene->getAcisNode()->translation[0], scene->getTranslation().x, 1e-3);
    // The Reject of the dialog undoes the last run only.
    const Vector afterFirst = scene->getTranslation();
    undoCloudRegistration(scene);
    EXPECT_FALSE(icp.pending);
    expectNear(scene->getTranslation(), afterFirst, 1e-3);
}

TEST_F(CloudRegistration, APointGridSceneIsSampledCellByCellAndRegistered)
{
    buildModel();
    registrationPromptBox(scene, reference, false);
    std::string file;
    ASSERT_EQ(readRegistrationData(referenceScan, "r", file), RegistrationDataStatus::Read);
    // The scene's scan a 20 x 20 grid on the corner's x = 1 plane as the
    // scene's scanner sees it at its true pose; cells at the origin hold no
    // point.
    double pose[16], inverse[16];
    transformFromRotvec(trueRotation, trueTranslation, pose);
    invertRigid(pose, inverse);
    auto* grid = new XYZImage;
    ASSERT_TRUE(grid->allocateGrid(20, 20, true, true, true));
    float* points = grid->getPointArray();
    int withPoint = 0;
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 20; ++column) {
            float* q = points + 3 * (column + row * 20);
            if ((column + row) % 7 == 0) {
                q[0] = q[1] = q[2] = 0.0f;
                continue;
            }
            const Vector p = apply(inverse, Vector(1.0, 1.5 + 0.08 * column, 1.5 + 0.08 * row));
            q[0] = float(p.x);
            q[1] = float(p.y);
            q[2] = float(p.z);
            ++withPoint;
        }
    sceneScan->adoptImage(grid);
    showInitialSpread(sceneScan, referenceScan, 0.1);
    ASSERT_NE(sceneScan->getRegistrationData(), nullptr);
    const std::vector<double>& samples = sceneScan->getRegistrationData()->samples;
    ASSERT_EQ(samples.size(), 3 * std::size_t(withPoint));
    // In the reference's frame the samples lie off the plane by the scene's
    // error of pose, a centimetre or two.
    for (std::size_t i = 0; i < samples.size(); i += 3) EXPECT_NEAR(samples[i], 1.0, 0.05);

    // One plane fixes the shift along its normal: the run takes it out.
    Icp& icp = cloudIcp();
    icp.setThreshold(0.1);
    icp.setMaxIterations(30);
    icp.setConvergence(1e-9);
    registerClouds(icp, sceneScan, referenceScan);
    double now[16];
    transformFromRotvec(scene->getRotation(), scene->getTranslation(), now);
    for (int column = 0; column < 20; column += 5) {
        const Vector seen = apply(inverse, Vector(1.0, 1.5 + 0.08 * column, 2.0));
        EXPECT_NEAR(apply(now, seen).x, 1.0, 1e-3);
    }
}
