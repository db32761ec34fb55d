// The model's registrations written into all its scan headers, the targets
// of a model report put into scans found anew, and how the scan nodes of an
// opened model file treat their scans.

#include "RegistrationTestModel.h"

#include "modeller/model/NodeMenuHooks.h"
#include "modeller/model/SatFileReader.h"
#include "modeller/model/support/SearchPath.h"
#include "modeller/shell/ProcessFlags.h"

#include "core/NativePath.h"
#include "core/StringCipher.h"
#include "scan/images/WZCImage.h"
#include "scan/images/WZCImageCore.h"
#include "scan/support/ScanStatusCode.h"
#include "scan/tests/ScanFixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <string>
#include <vector>

namespace {

const char* const relocateText =
    "This will clear the existing file search path, then ask you to locate a new set of wzcs.\n"
    "These wzcs will be populated with the target information contained in the currently open Model Report "
    "File.\nProceed?";

// Each test works on real scan files in a temporary folder that is also the search path. A node
// named "Scans\a.wzc" is therefore found as the file a.wzc in the folder's Scans directory.
class ScanHeaders : public RegistrationModelTest {
protected:
    void SetUp() override
    {
        RegistrationModelTest::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkpath("Scans"));
        SearchPathHooks hooks;
        const std::string folder = suitePath(dir.path().toStdString());
        // The flag is read when the hook is called, not when it is installed, so a test can add
        // the Scans folder later. Results already cached do not notice this; clearSearchPathCache
        // must follow the change.
        hooks.searchPaths = [this, folder](std::vector<std::string>& paths, std::vector<bool>& flags) {
            paths = {folder};
            flags = {true};
            if (scansFolderSearched) {
                paths.push_back(folder + "\\Scans");
                flags.push_back(true);
            }
        };
        // Records the key that was asked for and, through the comma operator, returns -1. A test
        // can then check that no search path edit was requested.
        hooks.editSearchPath = [this](const std::string& key) { return edited.push_back(key), -1; };
        savedSearch = setSearchPathHooks(hooks);
        clearSearchPathCache();
        resetIgnoreAllMissingFiles();
        installScanNodeRegistrationCalls();
        // The list is static and would otherwise carry unused answers over from an earlier test.
        answers.clear();
        setMessageCallback(answerFromList);
    }
    void TearDown() override
    {
        setSearchPathHooks(savedSearch);
        clearSearchPathCache();
        resetIgnoreAllMissingFiles();
        RegistrationModelTest::TearDown();
    }

    // Answers come from the front of the list, one per question, and 1 is returned once the list
    // is empty. With answers = {0}, the first question gets 0 and later ones get 1. Each question
    // is recorded with its kind, a null text as an empty string.
    static int answerFromList(const char* text, int kind)
    {
        asked().emplace_back(text != nullptr ? text : "", kind);
        if (answers.empty()) return 1;
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    static std::vector<std::pair<std::string, int>>& asked() { return messages(); }

    std::string filePath(const std::string& file) const { return dir.path().toStdString() + "/Scans/" + file; }

    // A small scan file with one target T0, without a pose.
    void writeScan(const std::string& file)
    {
        WZCImage scan;
        fillSyntheticScan(scan, 8, 4);
        scan.clearTargets();
        TargetPos target("T0", FloatVector(1, 2, 3), FloatVector(0, 0, 0), 0);
        target.hasOrientation = 0;
        scan.insertTarget(target, false);
        MessageRecorder quiet;
        ASSERT_EQ(scan.saveScanFile(filePath(file), 0, 0), ScanWritten);
        // An earlier lookup may have cached this file as missing, so the cache is dropped once the
        // file exists.
        clearSearchPathCache();
    }

    struct ScanOnDisk {
        bool posed = false;
        Vector position, orientation;
        std::vector<std::string> targets;
    };
    // Loads the file into a new image, so a test sees what was written to disk and not what a node
    // holds in memory. Without a pose, position and orientation keep their default values; without
    // a target table, the list stays empty.
    ScanOnDisk readBack(const std::string& file) const
    {
        WZCImage back;
        MessageRecorder quiet;
        back.loadScanFile(filePath(file), 0, 1, 0);
        ScanOnDisk out;
        out.posed = back.hasScannerPose();
        if (out.posed) {
            out.position = back.getScannerPosition();
            out.orientation = back.getScannerOrientation();
        }
        if (TargetTable* table = back.getTargetTable())
            for (const auto& entry : *table) out.targets.push_back(entry.first);
        return out;
    }

    // Unlike addScan, this puts no targets into the node; they exist only in the scan file.
    ImageNode* addScanNode(RotVkNode* viewpoint, const std::string& file)
    {
        auto* node = new ImageNode(window.get(), viewpoint, "ImageNode");
        node->setName(("Scans\\" + file).c_str());
        return node;
    }

    QTemporaryDir dir;
    SearchPathHooks savedSearch;
    std::vector<std::string> edited;
    bool scansFolderSearched = false;
    // Static because answerFromList is a static member used as a callback and has no fixture
    // object to reach.
    static inline std::vector<int> answers;
};

void expectNear(const Vector& a, const Vector& b, double tolerance = 1e-4)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace

TEST_F(ScanHeaders, EveryScanTakesItsViewpointsPoseWithoutBeingAsked)
{
    writeScan("a.wzc");
    writeScan("b.wzc");
    writeScan("c.wzc");
    // A scan under the survey viewpoint is not a viewpoint's scan.
    addScanNode(surveyViewpoint(), "c.wzc");
    RotVkNode* v1 = addViewpointAt("V1", Vector(0, 0, 0.5), Vector(1, 2, 3));
    RotVkNode* v2 = addViewpointAt("V2", Vector(0.1, 0, 0), Vector(-4, 5, 6));
    addScanNode(v1, "a.wzc");
    addScanNode(v2, "b.wzc");
    // This scan has no file, yet the update below still has to return true and write the other
    // headers.
    addScanNode(v2, "missing.wzc");
    // Switched on beforehand, so the check after the update would notice if the questions were
    // left switched off.
    WZCImageCore::setQuestionsEnabled(true);

    EXPECT_TRUE(world()->updateScanHeaders(false));

    EXPECT_TRUE(WZCImageCore::questionsEnabled()) << "the caller's setting comes back";
    const ScanOnDisk a = readBack("a.wzc"), b = readBack("b.wzc");
    ASSERT_TRUE(a.posed);
    expectNear(a.position, Vector(1, 2, 3));
    expectNear(a.orientation, Vector(0, 0, 0.5));
    ASSERT_TRUE(b.posed);
    expectNear(b.position, Vector(-4, 5, 6));
    expectNear(b.orientation, Vector(0.1, 0, 0));
    // The file exists and has a node, but that node hangs under the survey viewpoint, so no pose
    // may be written to it.
    EXPECT_FALSE(readBack("c.wzc").posed);
    // Writing the headers must not leave an image in memory, neither for the two written scans nor
    // for the missing one.
    for (RotVkNode* v : {v1, v2})
        for (int i = 0; i < v->getChildCount(); ++i)
            EXPECT_FALSE(static_cast<ImageNode*>(v->getChildNode(i))->isImageLoaded());
}

TEST_F(ScanHeaders, TheFirstScanAloneTellsWhetherScansCanBeWritten)
{
    struct Case {
        const char* first;
        bool onDisk;
        bool expected;
    };
    // Only the first case has a file on disk; the other two names point to nothing, so the result
    // must be false even though the second scan could be written.
    const Case cases[] = {{"first.wzc", true, true}, {"missing.wzc", false, false}, {"raw.wzs", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        // A new window drops the previous case's nodes, so c.first is again the first scan in the
        // tree.
        window = std::make_unique<threeDrawMulti_c>(true);
        if (c.onDisk) writeScan(c.first);
        // The name contains the first scan's name, as in "second-first.wzc.wzc", so every case
        // checks a file of its own that no earlier case has touched.
        const std::string second = std::string("second-") + c.first + ".wzc";
        writeScan(second);
        addScanNode(addViewpointAt("V1", Vector(), Vector(1, 1, 1)), c.first);
        addScanNode(addViewpointAt("V2", Vector(), Vector(2, 2, 2)), second);
        WZCImageCore::setQuestionsEnabled(true);
        EXPECT_EQ(world()->updateScanHeaders(true), c.expected);
        EXPECT_TRUE(WZCImageCore::questionsEnabled());
        if (c.onDisk) {
            EXPECT_TRUE(readBack(c.first).posed);
        }
        EXPECT_FALSE(readBack(second).posed) << "only the first scan node is written";
    }
    window = std::make_unique<threeDrawMulti_c>(true);
    // With no scan node there is nothing that could fail, so the answer is true.
    EXPECT_TRUE(world()->updateScanHeaders(true)) << "a model without scans";
}

TEST_F(ScanHeaders, ReportTargetsGoIntoTheScansOnTheUsersWord)
{
    writeScan("a.wzc");
    writeScan("b.wzc");
    RotVkNode* v1 = addViewpointAt("V1", Vector(), Vector(7, 8, 9));
    ImageNode* a = addScanNode(v1, "a.wzc");
    addScanNode(v1, "b.wzc");
    TargetPos r1("R1", FloatVector(4, 5, 6), FloatVector(0, 0, 1), 0);
    TargetPos r2("R2", FloatVector(-1, 0, 2), FloatVector(0, 0, 1), 0);
    std::vector<TargetPos*> pending = {&r1, &r2};
    // Only node a gets pending targets; b.wzc has none and serves as the control for what must
    // stay unchanged.
    a->setPendingTargets(pending.data(), static_cast<int>(pending.size()));

    // 0 stands for No and 1 for Yes. The refusal is tried first, while the file still holds only
    // T0.
    answers = {0};
    world()->relocateScansFromReport();
    ASSERT_EQ(asked().size(), 1u);
    EXPECT_EQ(asked()[0], (std::pair<std::string, int>{relocateText, 3}));
    EXPECT_EQ(readBack("a.wzc").targets, std::vector<std::string>{"T0"}) << "No changes nothing";

    // Clears the first question, so the count below covers the second round alone.
    asked().clear();
    answers = {1};
    world()->relocateScansFromReport();
    EXPECT_EQ(asked().size(), 1u);
    const ScanOnDisk onDisk = readBack("a.wzc");
    // The report's targets replace those in the file: T0 is gone, not kept beside R1 and R2.
    EXPECT_EQ(onDisk.targets, (std::vector<std::string>{"R1", "R2"}));
    // The scan had no pose before; along with the targets it receives that of its viewpoint V1.
    ASSERT_TRUE(onDisk.posed);
    expectNear(onDisk.position, Vector(7, 8, 9));
    const ScanOnDisk untouched = readBack("b.wzc");
    EXPECT_EQ(untouched.targets, std::vector<std::string>{"T0"}) << "a scan without report targets stays";
    EXPECT_FALSE(untouched.posed);
    EXPECT_FALSE(a->isImageLoaded());
    // r1 and r2 are locals of this test, while the node lives until TearDown, so it is given an
    // empty list before they go out of scope.
    a->setPendingTargets(nullptr, 0);
}

TEST_F(ScanHeaders, TheWorldViewsReportTargetsEntryAsksFirst)
{
    answers = {0};
    // The entry returns 1 although the user's answer is No, so the result does not tell whether
    // scans were changed.
    EXPECT_EQ(world()->runRegistrationEntry(0, 10), 1);
    ASSERT_EQ(asked().size(), 1u);
    EXPECT_EQ(asked()[0].first, relocateText);
}

namespace {
// Adds a fixed cipher key to the scan fixture, so that a model saved and read again within one
// test meets the same key both times.
class OpenedModel : public ScanHeaders {
protected:
    void SetUp() override
    {
        ScanHeaders::SetUp();
        CipherKey key{};
        for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(3 * i + 7);
        selectCipherKeyTable(0);
        setCipherKey(key, 0);
    }
    void TearDown() override
    {
        // The keys are global state and must not stay set for tests that do not expect them.
        clearCipherKeys();
        ScanHeaders::TearDown();
    }
};
}  // namespace

TEST_F(OpenedModel, ScansOfAnOpenedModelAreOnlyLookedFor)
{
    writeScan("a.wzc");
    const std::string path = dir.path().toStdString() + "/model.sat";
    {
        // The source window lives only in this block, so it is gone before the file is read and
        // the opened model shares no nodes with it.
        threeDrawMulti_c source(true);
        RotVkNode* v = addViewpoint(source, "V1");
        auto* found = new ImageNode(&source, v, "ImageNode");
        found->setName("Scans\\a.wzc");
        auto* missing = new ImageNode(&source, v, "ImageNode");
        missing->setName("Scans\\gone.wzc");
        ASSERT_TRUE(source.saveModelFile(path));
    }
    // Scan nodes are saved by their file names alone, which are looked for
    // as they are.
    scansFolderSearched = true;
    clearSearchPathCache();
    SatFileReader reader;
    ASSERT_EQ(reader.read(path.c_str(), true), SatRead);
    threeDrawMulti_c opened(false);
    ASSERT_EQ(opened.getScanReadingMode(), 1) << "a window starts in mode 1";
    opened.loadModel(reader);
    EXPECT_EQ(opened.getScanReadingMode(), 1) << "the mode comes back after the read";

    RotVkNode* v = nullptr;
    // The root has other children besides the viewpoint, so V1 is looked up by name and not by a
    // fixed index.
    for (int i = 0; i < opened.getRootNode()->getChildCount(); ++i)
        if (std::string(opened.getRootNode()->getChildNode(i)->getName()) == "V1") v = opened.getRootNode()->getChildNode(i);
    ASSERT_NE(v, nullptr);
    // Both nodes come back, also the one whose scan is missing, and in the order in which they
    // were added.
    ASSERT_EQ(v->getChildCount(), 2);
    auto* found = dynamic_cast<ImageNode*>(v->getChildNode(0));
    auto* missing = dynamic_cast<ImageNode*>(v->getChildNode(1));
    ASSERT_NE(found, nullptr);
    ASSERT_NE(missing, nullptr);
    EXPECT_STREQ(found->getName(), "a.wzc");
    EXPECT_FALSE(found->isImageLoaded()) << "nothing is loaded while the model is read";
    EXPECT_TRUE(found->scanExists());
    EXPECT_FALSE(missing->isImageLoaded());
    EXPECT_FALSE(missing->scanExists());
    // The search path hook would have left an entry here had the user been asked to locate
    // gone.wzc.
    EXPECT_TRUE(edited.empty()) << "a missing scan is noted without a question";
    // Still at the value from SetUp, so reading the model did not switch on ignoring of all
    // missing files to avoid the question.
    EXPECT_EQ(ignoreAllMissingFiles, 0);
}
