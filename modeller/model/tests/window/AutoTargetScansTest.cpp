// The scan node's automatic target search over scans on disk: it loads a
// scan that is not in memory and unloads it again, leaves a scan the user
// loaded in memory, keeps the targets and the searched mark in the scan
// file, and reports a scan file it cannot write.

#include "RegistrationTestModel.h"

#include "modeller/model/ImageNodeAutoTargets.h"
#include "modeller/model/ModelItems.h"
#include "modeller/model/ScanRegistration.h"

#include "modeller/model/support/SearchPath.h"
#include "modeller/shell/BrowserEntries.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/GenericListView.h"
#include "modeller/shell/ListEntityHooks.h"

#include "core/NativePath.h"

#include "scan/images/WZCImage.h"
#include "scan/support/ScanStatusCode.h"
#include "scan/targets/CompBrowserEntry.h"
#include "scan/tests/ScanFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int16_t searchedMark = 15901;

class AutoTargetScans : public RegistrationModelTest {
protected:
    void SetUp() override
    {
        RegistrationModelTest::SetUp();
        // Loading a scan shows its progress.
        testApplication();
        ASSERT_TRUE(QDir(dir.path()).mkpath("Scans"));
        SearchPathHooks hooks;
        const std::string folder = suitePath(dir.path().toStdString());
        hooks.searchPaths = [folder](std::vector<std::string>& paths, std::vector<bool>& flags) {
            paths = {folder};
            flags = {true};
        };
        savedSearch = setSearchPathHooks(hooks);
        clearSearchPathCache();
        installScanNodeRegistrationCalls();
    }
    void TearDown() override
    {
        setSearchPathHooks(savedSearch);
        clearSearchPathCache();
        RegistrationModelTest::TearDown();
    }

    std::string filePath(const std::string& file) const { return dir.path().toStdString() + "/Scans/" + file; }

    // A small scan file holding one target, not yet searched.
    void writeScan(const std::string& file)
    {
        WZCImage scan;
        fillSyntheticScan(scan, 8, 4);
        scan.clearTargets();
        TargetPos target("Kept", FloatVector(1, 2, 3), FloatVector(0, 0, 0), 0);
        target.hasOrientation = 0;
        scan.insertTarget(target, false);
        MessageRecorder quiet;
        ASSERT_EQ(scan.saveScanFile(filePath(file), 0, 0), ScanWritten);
    }

    ImageNode* addScanNode(RotVkNode* viewpoint, const std::string& file)
    {
        auto* node = new ImageNode(window.get(), viewpoint, "ImageNode");
        node->setName(("Scans\\" + file).c_str());
        return node;
    }

    struct OnDisk {
        bool searched = false;
        std::vector<std::string> targets;
    };
    OnDisk readBack(const std::string& file) const
    {
        WZCImage back;
        MessageRecorder quiet;
        back.loadScanFile(filePath(file), 0, 1, 0);
        OnDisk result;
        auto it = back.headerParameters().find(searchedMark);
        result.searched = it != back.headerParameters().end() && it->second.intValue == 1;
        for (const auto& entry : back.getTargets())
            result.targets.push_back(entry.first);
        return result;
    }

    QTemporaryDir dir;
    SearchPathHooks savedSearch;
};

}  // namespace

TEST_F(AutoTargetScans, TheModelRunSearchesAnUnloadedScanAndMarksItsFile)
{
    writeScan("c.wzc");
    RotVkNode* viewpoint = addViewpointAt("V1", Vector(), Vector());
    ImageNode* scan = addScanNode(viewpoint, "c.wzc");
    ASSERT_FALSE(readBack("c.wzc").searched);

    EXPECT_EQ(world()->findAutoTargets(), 1);
    EXPECT_FALSE(scan->isImageLoaded());
    const OnDisk after = readBack("c.wzc");
    EXPECT_TRUE(after.searched);
    EXPECT_EQ(after.targets, std::vector<std::string>{"Kept"});

    // The mark makes the next run find nothing left to do: it asks whether
    // to clear and run again (answered Yes here), which searches the scan
    // once more.
    messages().clear();
    EXPECT_EQ(world()->findAutoTargets(), 1);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().front().first,
              "All scans in the model have been processed for autotargets already.\nDo you wish to delete existing "
              "targets and run the process again?");
    EXPECT_TRUE(readBack("c.wzc").searched);
    EXPECT_FALSE(scan->isImageLoaded());
}

TEST_F(AutoTargetScans, ASearchedScanKeepsWhatWasFoundInItsFile)
{
    writeScan("c.wzc");
    writeScan("d.wzc");
    RotVkNode* viewpoint = addViewpointAt("V1", Vector(), Vector());

    // Not in memory: loaded for the search and unloaded after it.
    ImageNode* unloaded = addScanNode(viewpoint, "c.wzc");
    EXPECT_EQ(unloaded->findAutoTargets(), 1);
    EXPECT_FALSE(unloaded->isImageLoaded());
    EXPECT_TRUE(readBack("c.wzc").searched);

    // Loaded by the user: it stays loaded, and a target in its list (as the
    // search adds them) reaches the file with the mark.
    ImageNode* loaded = addScanNode(viewpoint, "d.wzc");
    ASSERT_NE(loaded->loadImage(true, nullptr), 0);
    ImageInterface* image = loaded->getImage();
    auto* scan = dynamic_cast<WZCImage*>(image);
    ASSERT_NE(scan, nullptr);
    TargetPos found("unnamed_1", FloatVector(4, 5, 6), FloatVector(0, 0, 0), 0);
    found.hasOrientation = 0;
    ASSERT_NE(scan->insertTarget(found, false), nullptr);
    EXPECT_EQ(loaded->findAutoTargets(), 1);
    EXPECT_TRUE(loaded->isImageLoaded());
    EXPECT_EQ(loaded->getImage(), image);
    const OnDisk after = readBack("d.wzc");
    EXPECT_TRUE(after.searched);
    EXPECT_EQ(after.targets, (std::vector<std::string>{"Kept", "unnamed_1"}));
}

TEST_F(AutoTargetScans, AScanFileThatCannotBeWrittenIsReported)
{
    writeScan("e.wzc");
    RotVkNode* viewpoint = addViewpointAt("V1", Vector(), Vector());
    ImageNode* scan = addScanNode(viewpoint, "e.wzc");
    ASSERT_NE(scan->loadImage(true, nullptr), 0);
    // The file goes while the scan is in memory; a folder takes its name.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(filePath("e.wzc"))));
    ASSERT_TRUE(QDir(dir.path()).mkpath("Scans/e.wzc"));
    clearSearchPathCache();
    messages().clear();

    EXPECT_EQ(scan->findAutoTargets(), 0);
    EXPECT_TRUE(scan->isImageLoaded());
    bool reported = false;
    for (const auto& [text, kind] : messages())
        reported = reported || (text == "The targets found in Scans\\e.wzc could not be saved into its scan file." &&
                                kind == 0);
    EXPECT_TRUE(reported);
}

TEST(AutoTargetSpread, PredictionWaitsForTargetsSpreadInTwoDirections)
{
    // Fewer than three always do; a line of targets never does; two metres
    // by two do (second principal value 1.33), 0.5 by 0.5 do not.
    struct Case {
        std::vector<Vector> positions;
        bool spread;
    } cases[] = {
        {{}, true},
        {{Vector(0, 0, 0), Vector(0.1, 0, 0)}, true},
        {{Vector(0, 0, 0), Vector(5, 0, 0), Vector(10, 0, 0)}, false},
        {{Vector(0, 0, 0), Vector(2, 0, 0), Vector(0, 2, 0), Vector(2, 2, 0)}, true},
        {{Vector(0, 0, 0), Vector(0.5, 0, 0), Vector(0, 0.5, 0), Vector(0.5, 0.5, 0)}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(registrationTargetsSpreadEnough(c.positions), c.spread) << c.positions.size();
}

TEST(AutoTargetCodeRing, ABoxOutsideTheScanReadsNoCode)
{
    WZCImage scan;
    fillSyntheticScan(scan, 8, 4);
    targets::AutoTargetScan::CodeRingRead read;
    read.box[0] = 20;
    read.box[1] = 40;
    read.box[2] = 0;
    read.box[3] = 3;
    EXPECT_EQ(readCodeRing(scan, read, false), 0);
    // Inside, a plain synthetic scan carries no ring to read.
    read.box[0] = 0;
    read.box[1] = 7;
    read.column = 4;
    read.row = 2;
    EXPECT_EQ(readCodeRing(scan, read, false), 0);
}

namespace {

// A survey whose pattern (far targets hold its extremes) the scan file's
// unnamed targets match: they see the near ones 30 m along x.
class SurveyMatchingScans : public AutoTargetScans {
protected:
    void SetUp() override
    {
        AutoTargetScans::SetUp();
        const std::vector<std::pair<std::string, Vector>> near = {
            {"S1", Vector(0, 0, 0)}, {"S2", Vector(12, 0, 1)}, {"S3", Vector(3, 13, -1)}, {"S4", Vector(11, 11, 2)}};
        RotVkNode* survey = addSurveyNode("control.crd");
        for (const auto& [name, p] : near) addTargetPoint(survey, name.c_str(), p, Vector(0, 0, 1));
        const Vector far[] = {Vector(-90, 1, 2), Vector(90, 2, 3), Vector(1, -90, 4),
                              Vector(2, 90, 5), Vector(3, 1, -90), Vector(4, 2, 90)};
        for (int i = 0; i < 6; ++i)
            addTargetPoint(survey, ("F" + std::to_string(i)).c_str(), far[i], Vector(0, 0, 1));
        {
            WZCImage scan;
            fillSyntheticScan(scan, 8, 4);
            scan.clearTargets();
            for (size_t i = 0; i < near.size(); ++i) {
                TargetPos target("unnamed_" + std::to_string(i), FloatVector(near[i].second + Vector(30, 0, 0)),
                                 FloatVector(0, 0, 0), 0);
                target.hasOrientation = 0;
                scan.insertTarget(target, false);
            }
            MessageRecorder quiet;
            ASSERT_EQ(scan.saveScanFile(filePath("m.wzc"), 0, 0), ScanWritten);
        }
        // The survey's pattern is cached under the model's name in TEMP.
        const char* temp = std::getenv("TEMP");
        hadTemp = temp != nullptr;
        savedTemp = temp ? temp : "";
        setenv("TEMP", (dir.path().toStdString() + "/").c_str(), 1);
        forgetRegistrationData();
        window->setHolderName(dir.path().toStdString() + "/plant.sat");
    }
    void TearDown() override
    {
        forgetRegistrationData();
        if (hadTemp)
            setenv("TEMP", savedTemp.c_str(), 1);
        else
            unsetenv("TEMP");
        AutoTargetScans::TearDown();
        // The rows go with the window's nodes, then the list; the hooks
        // that made them go last.
        list.reset();
        if (browserHooksInstalled) {
            compBrowserHooks() = savedBrowserHooks;
            listEntityHooks() = savedListHooks;
        }
    }
    // The browser's rows as the program makes them.
    void installBrowserRows()
    {
        savedBrowserHooks = compBrowserHooks();
        savedListHooks = listEntityHooks();
        browserHooksInstalled = true;
        installBrowserEntryHooks();
        installNodeListHooks();
    }

    bool hadTemp = false;
    std::string savedTemp;
    // Outlives the window, whose nodes own rows in it.
    std::unique_ptr<GenericListView> list;
    bool browserHooksInstalled = false;
    CompBrowserHooks savedBrowserHooks;
    ListEntityHooks savedListHooks;
};

}  // namespace

TEST_F(SurveyMatchingScans, TargetsMatchingTheSurveyTakeItsNamesInTheScanFile)
{
    RotVkNode* viewpoint = addViewpointAt("V1", Vector(), Vector());
    ImageNode* scan = addScanNode(viewpoint, "m.wzc");
    EXPECT_EQ(scan->findAutoTargets(), 1);
    const OnDisk after = readBack("m.wzc");
    EXPECT_TRUE(after.searched);
    EXPECT_EQ(after.targets, (std::vector<std::string>{"S1", "S2", "S3", "S4"}));
}

TEST_F(SurveyMatchingScans, TheScanNodesBrowserItemListsTheTargetsAsSearchedAndNamed)
{
    if (testApplication() == nullptr)
        GTEST_SKIP() << "no widget application in this process";
    installBrowserRows();
    list = std::make_unique<GenericListView>(nullptr, nullptr, 0, nullptr, "model page");
    window->setBrowserList(list.get());
    world()->idItem();
    for (int i = 0; i < world()->getChildCount(); ++i)
        world()->getChildNode(i)->idItem();
    RotVkNode* viewpoint = addViewpointAt("V1", Vector(), Vector());
    viewpoint->idItem();
    ImageNode* scan = addScanNode(viewpoint, "m.wzc");
    scan->idItem();
    ASSERT_NE(scan->getBrowserItem(), nullptr);

    // Loaded for the search and unloaded after it: the rows stay, under
    // the names the scan file now holds.
    EXPECT_EQ(scan->findAutoTargets(), 1);
    EXPECT_FALSE(scan->isImageLoaded());
    std::vector<std::string> rows;
    for (int i = 0; i < scan->getBrowserItem()->childCount(); ++i)
        rows.push_back(scan->getBrowserItem()->child(i)->text(0).toStdString());
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"S1", "S2", "S3", "S4"}));
    std::vector<std::string> listed;
    for (const auto& entry : scan->getTargets())
        listed.push_back(entry.first);
    EXPECT_EQ(listed, (std::vector<std::string>{"S1", "S2", "S3", "S4"}));
}
