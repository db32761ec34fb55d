/*
 * Runs single tasks on synthetic scans and checks what they return, write, log and change, along
 * with the parameter store, the clip mask and the scanner pose matrix. Much of the behaviour hangs
 * on state shared across the program: thirdPartySourcePath decides whether a scan counts as
 * foreign or native, while scanModified, conversionErrors and transformApplied carry results out
 * of run(). Image generation from grids goes through replaceable hooks, so the tests record the
 * requests instead of making pictures. The TaskRunner fixture resets these shared values around
 * its tests.
 */
#include "ProcessorWindowFixture.h"

#include "scanprocessor/LimitReport.h"
#include "scanprocessor/ProcessorTempFolder.h"
#include "scanprocessor/ScanProcesser.h"
#include "scanprocessor/ScanProcesserAction.h"

#include "core/PathFunctions.h"
#include "scan/images/WZCImage.h"
#include "scan/masks/ImageMask.h"
#include "scan/tests/ScanImageFixtures.h"
#include "scanexchange/PyxRead.h"
#include "scanexchange/SimpleScanXLCore.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace {

// A null owner gives a task that stands alone, with no list to take limits from. The type is set
// here because run() acts by it.
std::unique_ptr<ScanProcesserAction> task(ScanProcesser* owner, int type)
{
    auto t = std::make_unique<ScanProcesserAction>(owner);
    t->setType(type);
    return t;
}

// A grid file the header reader accepts.
void writeGrid(const std::string& path)
{
    SimpleScanXLCore grid;
    // A failed ASSERT leaves this helper but not the calling test, which goes on and fails later
    // at the missing grid.
    ASSERT_TRUE(grid.setSize(2, 2));
    grid.beginBlocks(2, path);
    for (int l = 0; l < 2; ++l)
        for (int p = 0; p < 2; ++p)
            grid.putPoint(l, p, 1 + l, 2 + p, 3, 100, 0.0f);
    ASSERT_TRUE(grid.closeXyzFile());
}

struct GeneratorCalls {
    std::vector<ImageGenerationHooks::XyzRequest> calls;
    std::function<bool(const ImageGenerationHooks::XyzRequest&)> answer = [](const auto&) { return true; };
};

class TaskRunner : public ProcessorWindowTest {
protected:
    void SetUp() override
    {
        ProcessorWindowTest::SetUp();
        scanModified = false;
        conversionErrors = false;
        transformApplied = false;
        // This is a copy of the hooks. TearDown assigns it back, so lambdas that captured a
        // finished test's local variables are not left installed for the next test.
        saved = imageGenerationHooks();
    }
    void TearDown() override
    {
        imageGenerationHooks() = saved;
        // A path left here would make the next test's scan count as foreign or native by the wrong
        // extension.
        thirdPartySourcePath.clear();
        conversionErrors = false;
        ProcessorWindowTest::TearDown();
    }
    ImageGenerationHooks saved;
};

}  // namespace

TEST(TaskParameters, NamesByTypeAndUnknownCodes)
{
    const std::vector<std::pair<int, std::string>> names = {
        {0, "Mask Mixed Pixel"}, {2, "Limit Range"}, {3, "Limit Intensity"}, {9, "Apply External Transform"}, {12, "Read Scan Options"}, {13, "Generate Registration File"}, {14, "Reset Scan Headers: clear transforms and delete targets"}, {15, "Generate XYZ File"}, {16, "Generate Images"}, {17, "Extract Colour (If Available)"}, {18, "Additional Options"}, {-1, "ScanProcesserAction::getName() Not Implemented"}, {19, "ScanProcesserAction::getName() Not Implemented"}};
    for (const auto& [type, name] : names) {
        ScanProcesserAction t(nullptr);
        t.setType(type);
        EXPECT_EQ(t.getName(), name) << type;
    }
    ScanProcesser list(nullptr);
    auto* odd = new ScanProcesserAction(&list);
    // A type without a name of its own still goes into the list and can be found there under the
    // fallback text.
    odd->setType(42);
    list.addTask(odd, true);
    EXPECT_EQ(list.findTaskByName("ScanProcesserAction::getName() Not Implemented"), odd);
}

TEST(TaskParameters, AddKeepsTheFirstValueAndSettersNeverCreateKeys)
{
    ScanProcesserAction mixed(nullptr);
    mixed.setType(MaskMixedPixelTask);
    mixed.addIntParameter("maxNeighbours", 2);
    // Adding a key that is already there changes nothing, so the value stays 2; the setter below
    // does replace it with 7.
    mixed.addIntParameter("maxNeighbours", 9);
    EXPECT_EQ(mixed.getIntParameters().at("maxNeighbours"), 2);
    EXPECT_TRUE(mixed.setIntParameter("maxNeighbours", 7));
    EXPECT_EQ(mixed.getIntParameters().at("maxNeighbours"), 7);

    ScanProcesserAction range(nullptr);
    range.setType(LimitRangeTask);
    range.addIntParameter("minRange", 300);
    // The key is absent here, and in the next three calls it exists but holds an integer. Setters
    // answer false in both situations and create no entry.
    EXPECT_FALSE(range.setIntParameter("maxNeighbours", 1));
    EXPECT_FALSE(range.setDoubleParameter("minRange", 1.0));
    EXPECT_FALSE(range.setBoolParameter("minRange", true));
    EXPECT_FALSE(range.setStringParameter("minRange", StringParameter{"x", 0}));
    EXPECT_EQ(range.getIntParameters().size(), 1u);
    EXPECT_TRUE(range.getDoubleParameters().empty() && range.getBoolParameters().empty());
    EXPECT_FALSE(range.getBoolParameter("absent"));

    // The getter answers true even though this task lacks the key, and leaves the variable alone.
    // The caller therefore has to put its default in first, and cannot use the result to detect
    // the key.
    double deadRegion = 24.0;
    EXPECT_TRUE(range.getDoubleParameter("Dead Region (in degrees)", deadRegion));
    EXPECT_EQ(deadRegion, 24.0);
}

TEST(TaskParameters, LimitParametersComeFromTheLaterTaskOfEachType)
{
    ScanProcesser list(nullptr);
    auto addRange = [&](int lo, int hi) {
        auto* t = new ScanProcesserAction(&list);
        t->setType(LimitRangeTask);
        t->addIntParameter("minRange", lo);
        t->addIntParameter("maxRange", hi);
        list.addTask(t, false);
    };
    addRange(1, 2);
    auto* intensity = new ScanProcesserAction(&list);
    intensity->setType(LimitIntensityTask);
    intensity->addIntParameter("minIntensity", 5);
    intensity->addIntParameter("maxIntensity", 6);
    list.addTask(intensity, true);
    // The second range task replaces the limits of the first, giving 3 and 4 instead of 1 and 2.
    // Both were added with false as the second argument and count all the same.
    addRange(3, 4);
    int32_t a = -1, b = -1, c = -1, d = -1;
    // A task in the list can ask for limits held by its neighbours. A null pointer is allowed for
    // a limit the caller does not want.
    list.getTasks().front()->findLimitParameters(&a, &b, &c, nullptr);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(c, 5);
    EXPECT_EQ(d, -1);
    // Without a list there is nothing to search, so the outputs keep their values.
    ScanProcesserAction orphan(nullptr);
    orphan.findLimitParameters(&a, &b, &c, &d);
    EXPECT_EQ(a, 3);
}

TEST_F(TaskRunner, ForeignOrNativeByTheSourceExtension)
{
    // The extension is compared without regard to case and as a whole: .FLS matches, but .ptx2 and
    // .e5 do not.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"C:\\s\\a.fls", true}, {"C:\\s\\a.FLS", true}, {"C:\\s\\a.ptx", true}, {"C:\\s\\a.e57", true}, {"C:\\s\\a.ptx2", false}, {"C:\\s\\a.e5", false}, {"C:\\s\\a.wzs", false}, {"C:\\s\\noextension", false}};
    WZCImage scan;
    makeScan(scan, 12, 10);
    auto mixed = task(nullptr, MaskMixedPixelTask);
    mixed->addIntParameter("maxNeighbours", 2);
    mixed->addDoubleParameter("rejectionAngle", 5.0);
    for (const auto& [path, foreign] : cases) {
        thirdPartySourcePath = path;
        // A native run sets this flag and it stays set, so without the reset a foreign scan after
        // a native one would answer true.
        scanModified = false;
        EXPECT_EQ(mixed->run(scan, suite("out")), !foreign) << path;
    }
    // Once set, every later task of the scan answers true.
    auto images = task(nullptr, GenerateImagesTask);
    EXPECT_TRUE(images->run(scan, suite("nothing")));
}

TEST_F(TaskRunner, ForeignImagesWithNeitherOutputWriteNothing)
{
    GeneratorCalls calls;
    // The hook stores requests in a local variable captured by reference, so it may be called only
    // while this test runs.
    imageGenerationHooks().imagesFromXyz = [&](const auto& r) {
        calls.calls.push_back(r);
        return true;
    };
    writeGrid(processorTempPath("scan.xyz"));
    thirdPartySourcePath = "C:\\in\\scan.fls";
    auto images = task(nullptr, GenerateImagesTask);
    images->addBoolParameter("Create Bubble", false);
    images->addBoolParameter("Create Png", false);
    WZCImage scan;
    images->run(scan, suite("scan"));
    EXPECT_TRUE(calls.calls.empty());

    images->setBoolParameter("Create Png", true);
    images->run(scan, suite("scan"));
    ASSERT_EQ(calls.calls.size(), 1u);
    EXPECT_EQ(calls.calls[0].gridPath, processorTempPath("scan.xyz"));
    EXPECT_EQ(calls.calls[0].outputPath, suite("scan") + ".xyz");
    EXPECT_EQ(calls.calls[0].bubbleKinds, 0);
    EXPECT_TRUE(calls.calls[0].createPictures);
    // This task has no list and no limit parameters of its own, so the request carries the default
    // angle, neighbour count and limits.
    EXPECT_EQ(calls.calls[0].rejectionAngle, 5.0f);
    EXPECT_EQ(calls.calls[0].maxNeighbours, 2);
    EXPECT_EQ(calls.calls[0].minRange, 300);
    EXPECT_EQ(calls.calls[0].maxRange, 209712);
    EXPECT_EQ(calls.calls[0].minIntensity, 50);
    EXPECT_EQ(calls.calls[0].maxIntensity, 32767);
    std::remove(nativePath(processorTempPath("scan.xyz")).c_str());
}

TEST_F(TaskRunner, SplitGridsConvertInOrderAndAFailedLaterPartIsAnError)
{
    writeGrid(processorTempPath("split.001.xyz"));
    writeGrid(processorTempPath("split.002.xyz"));
    std::ofstream(nativePath(processorTempPath("split.001.jpg"))) << "photo";
    std::ofstream(nativePath(processorTempPath("split.002.JPG"))) << "photo";
    GeneratorCalls calls;
    imageGenerationHooks().imagesFromXyz = [&](const auto& r) {
        calls.calls.push_back(r);
        // The request is stored before the count is tested, so the first call sees size 1 and
        // succeeds and the second sees 2 and fails.
        return calls.calls.size() == 1;  // part 2 fails
    };
    thirdPartySourcePath = "C:\\in\\split.fls";
    ScanProcesser list(nullptr);
    auto* images = new ScanProcesserAction(&list);
    images->setType(GenerateImagesTask);
    images->addBoolParameter("Create Bubble", true);
    images->addBoolParameter("Create Png", true);
    list.addTask(images, true);
    auto* range = new ScanProcesserAction(&list);
    range->setType(LimitRangeTask);
    range->addIntParameter("minRange", 11);
    range->addIntParameter("maxRange", 22);
    // Added with false, yet its limits 11 and 22 reach the request made by the images task.
    list.addTask(range, false);

    BoxAnswerer boxes;
    WZCImage scan;
    EXPECT_TRUE(list.runTask("Generate Images", suite("split"), scan) == false);
    ASSERT_EQ(calls.calls.size(), 2u);
    EXPECT_EQ(calls.calls[0].gridPath, processorTempPath("split.001.xyz"));
    EXPECT_EQ(calls.calls[0].outputPath, suite("split") + ".001.xyz");
    EXPECT_EQ(calls.calls[1].outputPath, suite("split") + ".002.xyz");
    EXPECT_EQ(calls.calls[0].bubbleKinds, 6);
    EXPECT_EQ(calls.calls[0].minRange, 11);
    EXPECT_EQ(calls.calls[0].maxRange, 22);
    EXPECT_TRUE(conversionErrors);
    EXPECT_TRUE(boxes.saw("Extraction Failed"));
    // The photograph beside the converted part is gone; the failed part's stays.
    EXPECT_FALSE(fileExists(processorTempPath("split.001.jpg")));
    EXPECT_TRUE(fileExists(processorTempPath("split.002.JPG")));
    // split.001.jpg is not in this list because the task has already deleted it after converting
    // part 1.
    for (const char* name : {"split.001.xyz", "split.002.xyz", "split.002.JPG"})
        std::remove(nativePath(processorTempPath(name)).c_str());
}

TEST_F(TaskRunner, ExternalTransformFromTheScanFoldersFile)
{
    QDir().mkpath(QString::fromStdString(file("Site1")));
    std::ofstream(file("Site1/transforms.txt")) << "ScanWorld Transformations:\n"
                                                   "scan7\nTranslation: (10, 20, 30) m\nRotation: (0, 0, 1) 90 deg\n"
                                                   "flat\nTranslation: (1, 2, 3) m\nRotation: (0, 0, 1) 0 deg\n";
    WZCImage scan;
    makeScan(scan, 12, 10);
    thirdPartySourcePath = "x.wzc";
    auto apply = task(nullptr, ApplyExternalTransformTask);
    // The folder needs its trailing separator, because the scan's folder name is appended
    // directly, as the logged paths below show.
    apply->setBaseFolder(suitePath(root) + "\\");
    // The X: path need not exist. Its last folder, Site1, picks the transforms file under the base
    // folder, and scan7 picks the entry in it.
    scan.setNameAndPath("X:\\Site1\\scan7.wzc");
    EXPECT_FALSE(apply->run(scan, suite("out")));
    EXPECT_TRUE(transformApplied);
    EXPECT_EQ(scan.getScannerPosition().x, 10);
    EXPECT_NEAR(scan.getScannerOrientation().z, M_PI / 2, 1e-12);

    // An angle of 0 turns nothing.
    scan.setNameAndPath("X:\\Site1\\flat.wzc");
    apply->run(scan, suite("out"));
    EXPECT_EQ(scan.getScannerPosition().z, 3);
    EXPECT_EQ(scan.getScannerOrientation().z, 0.0);

    processorlog::openRunLog(file("run.log"));
    // The two runs before this left the flag true. The log was opened after them, so it holds just
    // the two failures: an entry missing from a file, and a file that is not there.
    transformApplied = false;
    scan.setNameAndPath("X:\\Site1\\other.wzc");
    apply->run(scan, suite("out"));
    scan.setNameAndPath("X:\\Nowhere\\other.wzc");
    apply->run(scan, suite("out"));
    processorlog::closeRunLog();
    EXPECT_FALSE(transformApplied);
    // Each run first clears the status line, which logs an empty line; the
    // files are named as this system writes paths.
    const std::string folder = nativePath(suitePath(root) + "\\");
    EXPECT_EQ(slurp(file("run.log")), "\nTransform for Site1/other.wzc missing from " + folder +
                                          "Site1/transforms.txt\n\nTransforms file " + folder +
                                          "Nowhere/transforms.txt missing or corrupt\n");
}

TEST_F(TaskRunner, TargetListsAndHeaderReset)
{
    WZCImage scan;
    makeScan(scan, 12, 10);
    thirdPartySourcePath = "a.wzs";
    // Inserted after the scan's own two targets, yet listed before them in the file. Coordinates
    // are written with six significant digits, so 1234567 becomes 1.23457e+06.
    scan.insertTarget(TargetPos("A3", FloatVector(0.5f, -1.25f, 1234567.0f), FloatVector(0, 0, 1), 0), false);
    auto targets = task(nullptr, GenerateTargetFileTask);
    targets->run(scan, suite("t"));
    EXPECT_EQ(slurp(file("t_Targets.asc")), "A3 0.5 -1.25 1.23457e+06\r\nT1.1 1 2 3\r\nT2 4 5 6\r\n");

    // The header value and the pose are set to something first, so that the checks after the reset
    // can tell cleared from not set.
    scan.setHeaderParameter(15901, int32_t(1));
    scan.setScannerPose(Vector(1, 2, 3), Vector(0, 0, 1), true);
    auto reset = task(nullptr, ResetScanHeadersTask);
    EXPECT_TRUE(reset->run(scan, suite("t")));
    EXPECT_EQ(scan.getHeaderInt(15901, -1), 0);
    EXPECT_TRUE(scan.getTargets().empty());
    EXPECT_FALSE(scan.hasScannerPose());
    targets->run(scan, suite("t"));
    EXPECT_EQ(slurp(file("t_Targets.asc")), "");
}

TEST_F(TaskRunner, UnwritableTargetListIsAnError)
{
    WZCImage scan;
    makeScan(scan, 12, 10);
    thirdPartySourcePath = "a.wzs";
    processorlog::openRunLog(file("run.log"));
    auto targets = task(nullptr, GenerateTargetFileTask);
    // The folder does not exist, so the list cannot be opened. The failure shows in
    // conversionErrors and in a log line that names the file before the reason.
    targets->run(scan, suite("missing\\folder\\t"));
    processorlog::closeRunLog();
    EXPECT_TRUE(conversionErrors);
    // Named as this system writes paths.
    EXPECT_NE(slurp(file("run.log")).find("Could not write " + file("missing/folder/t_Targets.asc") + ": "),
              std::string::npos)
        << slurp(file("run.log"));
}

TEST_F(TaskRunner, LimitTasksLogWhatTheyRemoveAndWarnBeyondHalfTheScan)
{
    // Ranges 1000 + 10 x + y over 12 x 10 pixels: a near limit of 1060
    // removes the six first columns, exactly half of the points.
    struct Case {
        int32_t minRange;
        int removed;
        bool warned;
    };
    // A limit of 1000 removes nothing but is still logged. At 1060, columns 0 to 5 go, since
    // column 5 ends at 1059: 60 of 120, not yet more than half. At 1061 the point with range 1060
    // goes too, and 61 brings the warning.
    for (const Case& c : {Case{1000, 0, false}, Case{1060, 60, false}, Case{1061, 61, true}}) {
        SCOPED_TRACE(c.minRange);
        limitWarnings().clear();
        WZCImage scan;
        makeScan(scan, 12, 10);
        // The scan's path in the suite's form: the log names it as this
        // system writes paths.
        thirdPartySourcePath = "scans\\native.wzs";
        auto limit = task(nullptr, LimitRangeTask);
        limit->addIntParameter("minRange", c.minRange);
        limit->addIntParameter("maxRange", 100000);
        processorlog::openRunLog(file("run.log"));
        limit->run(scan, suite("t"));
        processorlog::closeRunLog();
        const std::string counts = " removed " + std::to_string(c.removed) + " of 120 points";
        // The log gives the scan's path with its folder, while the warning below gives the file
        // name alone.
        EXPECT_NE(slurp(file("run.log")).find("Range limit " + std::to_string(c.minRange) + " to 100000" + counts + " of scans/native.wzs\n"),
                  std::string::npos)
            << slurp(file("run.log"));
        ASSERT_EQ(limitWarnings().size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(limitWarnings()[0],
                      "Warning: the range limit (" + std::to_string(c.minRange) + " to 100000)" + counts +
                          " of native.wzs");
        }
    }
    limitWarnings().clear();
}

TEST(ClipMask, PassesOverTheMixedPixelMask)
{
    // Eight columns: only column 0 can be cleared by the horizontal pass.
    ImageMask mixed("m", 4, 8, 12, true, true), clip("c", 7, 8, 12, true, true);
    mixed.setAll(0);
    // With an empty mixed pixel mask, the horizontal pass leaves the last seven columns alone: 8 -
    // 7 = 1 column can be cleared. Sizes are given as columns, then rows, but testPixel takes the
    // row first.
    rebuildClipMask(mixed, clip);
    // Column 0 lies outside the vertical pass, so its horizontal result stays.
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(clip.testPixel(r, c), c == 0 ? 0 : 1) << r << "," << c;
    ImageMask narrow("m", 4, 7, 12, true, true), narrowClip("c", 7, 7, 12, true, true);
    narrow.setAll(0);
    // Cleared beforehand to show that the rebuild sets the clip mask itself before its passes.
    // With seven columns, 7 - 7 = 0 columns can be cleared.
    narrowClip.setAll(0);
    rebuildClipMask(narrow, narrowClip);
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(narrowClip.testPixel(r, c), 1);

    // A set pixel keeps its neighbours within two columns, then two rows.
    ImageMask wide("m", 4, 20, 20, true, true), wideClip("c", 7, 20, 20, true, true);
    wide.setAll(0);
    // The horizontal pass keeps columns 8 to 12 of row 10, and the vertical pass spreads that
    // strip over rows 8 to 12. So the corner (12, 8) is kept, while (13, 10) is three rows away
    // and is cleared.
    wide.setPixel(10, 10);
    rebuildClipMask(wide, wideClip);
    EXPECT_EQ(wideClip.testPixel(10, 10), 1);
    EXPECT_EQ(wideClip.testPixel(12, 8), 1);
    EXPECT_EQ(wideClip.testPixel(10, 12), 1);
    EXPECT_EQ(wideClip.testPixel(13, 10), 0);
    EXPECT_EQ(wideClip.testPixel(10, 5), 0);
    EXPECT_EQ(wideClip.testPixel(5, 5), 0);
    // The last seven columns stay set.
    EXPECT_EQ(wideClip.testPixel(5, 13), 1);
}

TEST(ScannerPoseMatrix, RotationUpperLeftPositionInTheLastColumn)
{
    const double o[3] = {0, 0, M_PI / 2}, p[3] = {1, 2, 3};
    const std::array<double, 16> m = scannerPoseMatrix(o, p);
    // Stored row by row, so the position 1, 2, 3 sits at indexes 3, 7 and 11. The orientation's
    // length is the angle: a quarter turn about z takes the x axis to the y axis, hence 1 at index
    // 4 and -1 at index 1.
    const double expected[16] = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[size_t(i)], expected[i], 1e-12) << i;
    // An angle this small counts as no rotation. The comparisons are exact on purpose: turning by
    // it would put about -1e-10, not 0, at index 1.
    const double none[3] = {0, 0, 1e-10};
    const std::array<double, 16> identity = scannerPoseMatrix(none, p);
    EXPECT_EQ(identity[0], 1.0);
    EXPECT_EQ(identity[1], 0.0);
}

TEST_F(TaskRunner, PtxExportWritesThePointsAndTheTargetList)
{
    WZCImage scan;
    makeScan(scan, 12, 10);
    thirdPartySourcePath = "a.wzc";
    auto ptx = task(nullptr, GeneratePtxImageTask);
    ptx->addIntParameter("subSample", 2);
    EXPECT_FALSE(ptx->run(scan, suite("p")));
    const std::string text = slurp(file("p.ptx"));
    // A subSample of 2 takes the 12 by 10 scan to 6 by 5. rfind from position 0 matches just the
    // start of the text, so this tests the header.
    EXPECT_EQ(text.rfind("6\n5\n", 0), 0u) << text.substr(0, 40);
    EXPECT_EQ(slurp(file("p_Targets.asc")), "T1.1 1 2 3\r\nT2 4 5 6\r\n");

    // An output that cannot be made is reported, the task still ends.
    processorlog::openRunLog(file("run.log"));
    ptx->run(scan, suite("no\\such\\p"));
    processorlog::closeRunLog();
    EXPECT_TRUE(conversionErrors);
    EXPECT_NE(slurp(file("run.log")).find("p.ptx"), std::string::npos);
}
