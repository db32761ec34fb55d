// Survey, bundle and target maps of the model tree: gathering targets from
// nodes and point objects, the bundle's points, the bundle survey report
// section, the registration caches' names and the report checksum.

#include "ModelTreeFixture.h"
#include "RegistrationTestModel.h"

#include "modeller/model/ImageNode.h"
#include "modeller/model/TreeRegistration.h"
#include "modeller/primitives/PrimitiveObjects.h"
#include "modeller/shell/MeasurementLogText.h"

#include "core/NativePath.h"
#include "tests/support/FileContents.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class TargetMaps : public RegistrationModelTest {};

}  // namespace

TEST_F(TargetMaps, ChecksumLineOfAReport)
{
    // The folder and everything in it go when dir leaves scope, so neither the report nor a file
    // made by mistake outlives the test.
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/report.html";
    {
        // Binary mode keeps the three bytes as they are on any platform. The inner block ends the
        // stream, so the bytes are on disk before the report is opened again by its path.
        std::ofstream out(path, std::ios::binary);
        out << "abc";
    }
    ASSERT_TRUE(appendReportChecksum(path));
    // The checksum goes behind the old content as an HTML comment closed by a newline; the
    // report's own bytes stay in front unchanged.
    EXPECT_EQ(fileContents(path), "abc<!--0960000000003-->\n");
    // A file that cannot be read gets nothing, and none is made.
    const std::string missing = dir.path().toStdString() + "/missing.html";
    EXPECT_FALSE(appendReportChecksum(missing));
    EXPECT_FALSE(fileExists(missing));
}

TEST_F(TargetMaps, CacheFileNamesJoinTheTemporaryFolderAndTheModelBaseName)
{
    // Environment variables belong to the whole process, so the test notes them and puts them
    // back. had tells an unset variable from an empty one, which need unsetenv and setenv in turn.
    struct Saved {
        const char* name;
        bool had;
        std::string value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"TEMP", "TMPDIR"}) {
        const char* value = std::getenv(name);
        // The value is copied into a std::string because a later setenv may invalidate the pointer
        // that getenv returned. A null pointer must not reach the std::string, hence the empty
        // text.
        saved.push_back({name, value != nullptr, value != nullptr ? value : ""});
    }
    struct Case {
        const char* temp;    // null: unset
        const char* tmpdir;  // null: unset
        const char* model;
        const char* expected;
    };
    // A TEMP with text in it gives the folder, else TMPDIR, else /tmp; the fifth row shows an
    // empty TEMP treated like an unset one. A slash at the end of the folder is not doubled, and
    // the model loses its folder and extension, with / or with backslashes. So C:\Temp,
    // C:\models\plant.sat and 1 give C:\Temp/plant1, joined by a forward slash.
    const Case cases[] = {
        {"/tmp", nullptr, "/models/plant.sat", "/tmp/plant1"},
        {"/tmp/", nullptr, "/models/plant.sat", "/tmp/plant1"},
        {"C:\\Temp", nullptr, "C:\\models\\plant.sat", "C:\\Temp/plant1"},
        {nullptr, "/scratch", "plant.sat", "/scratch/plant1"},
        {"", "/scratch", "plant.sat", "/scratch/plant1"},
        {nullptr, nullptr, "plant.sat", "/tmp/plant1"},
    };
    // Each row sets or unsets both variables, so nothing from the row before or from the caller's
    // environment can decide the result.
    for (const Case& c : cases) {
        if (c.temp) setenv("TEMP", c.temp, 1);
        else unsetenv("TEMP");
        if (c.tmpdir) setenv("TMPDIR", c.tmpdir, 1);
        else unsetenv("TMPDIR");
        EXPECT_EQ(registrationCacheFileName(c.model, 1), c.expected) << (c.temp ? c.temp : "unset");
    }
    // The last row left TMPDIR unset, so TEMP alone counts here. The number goes straight behind
    // the base name, which keeps the names for 1 and 2 apart.
    setenv("TEMP", "/tmp", 1);
    EXPECT_EQ(registrationCacheFileName("/models/plant.sat", 2), "/tmp/plant2");
    // The checks above are EXPECT and not ASSERT, so this loop is reached even when one of them
    // fails and later tests find the environment as it was.
    for (const Saved& s : saved) {
        if (s.had) setenv(s.name, s.value.c_str(), 1);
        else unsetenv(s.name);
    }
}

TEST_F(TargetMaps, PointObjectsAsTargets)
{
    RotVkNode* surveyNode = addSurveyNode("control.crd");
    // One point has a target connector and a direction, the other is a bare PointObject with
    // neither. Both must be gathered, as the connector is no condition for a survey target.
    PointObject* a = addTargetPoint(surveyNode, "S1", Vector(1, 2, 3), Vector(0, 0, 1));
    auto* plain = new PointObject(Vector(4, 5, 6), surveyNode, "P1");
    surveyNode->addObject(plain, nullptr, 1);
    EXPECT_TRUE(a->hasTargetConnector());
    EXPECT_FALSE(plain->hasTargetConnector());
    EXPECT_EQ(surveyNode->itemKind(), 140);

    TargetMap survey;
    // Gathering starts at the world node and finds the points in the object list of the survey
    // node below it. The map is keyed by the point's name.
    gatherSurveyTargets(world(), survey);
    ASSERT_EQ(survey.size(), 2u);
    const TargetPos& s1 = survey.at("S1");
    EXPECT_NEAR(s1.position.x, 1.0f, 1e-5);
    EXPECT_NEAR(s1.position.z, 3.0f, 1e-5);
    EXPECT_NEAR(s1.orientation.z, 1.0f, 1e-6);
    EXPECT_EQ(s1.hasOrientation, 1);
    EXPECT_TRUE(s1.isUsedForRegistration());
    // The entry holds the address of the point object itself and not a copy, so userData is of use
    // only while that object lives.
    EXPECT_EQ(s1.userData, a);
    // The bare point is in the map under its name, but marked as having no direction, so its
    // orientation must not be read as one.
    EXPECT_EQ(survey.at("P1").hasOrientation, 0);
}

TEST_F(TargetMaps, ViewpointTargetsTakeTheChildTransformsAndTheFirstScanWins)
{
    RotVkNode* viewpoint = addViewpointAt("V1", Vector(), Vector());
    // Target positions are given in the scan's own frame. T1 is in both scans with different
    // positions, so the result shows which scan was taken.
    RotVkNode* first = addScan(viewpoint, "Scans\\s1.wzc", {{"T1", Vector(1, 0, 0)}, {"T2", Vector(0, 1, 0)}});
    RotVkNode* second = addScan(viewpoint, "Scans\\s2.wzc", {{"T1", Vector(5, 5, 5)}, {"T3", Vector(0, 0, 1)}});
    // The rotation comes first and the translation second. This scan is only shifted by 10 along
    // x, so its T1 goes from (1, 0, 0) to (11, 0, 0) and its T2 from (0, 1, 0) to (10, 1, 0).
    first->setFullTransform(Vector(), Vector(10, 0, 0));
    // A quarter turn about z: (0, 0, 1) stays, then moves up by 2.
    second->setFullTransform(Vector(0, 0, M_PI / 2), Vector(0, 0, 2));
    TargetMap out;
    viewpoint->collectTargets(out);
    // Four targets under three names give three entries. The second scan's T1 would end at height
    // 5 + 2 = 7 and nowhere near x = 11, so the check on T1 fails if a later scan replaces an
    // earlier one.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_NEAR(out.at("T1").position.x, 11.0f, 1e-5);
    EXPECT_NEAR(out.at("T2").position.x, 10.0f, 1e-5);
    EXPECT_NEAR(out.at("T2").position.y, 1.0f, 1e-5);
    EXPECT_NEAR(out.at("T3").position.z, 3.0f, 1e-5);
    EXPECT_EQ(viewpoint->getTargets().size(), 3u);
}

TEST_F(TargetMaps, TheBundleMakesTargetPointsAndLeavesTheUsersPoints)
{
    RotVkNode* bundle = createBundleNode(world());
    ASSERT_NE(bundle, nullptr);
    EXPECT_STREQ(bundle->getName(), "Bundle");
    EXPECT_EQ(bundle->getRegistrationState(), 201);
    EXPECT_EQ(findBundleNode(world()), bundle);

    // The user's point takes the name T2 before the update runs, so the update meets a name that
    // is already in use by an object it did not make.
    auto* users = new PointObject(Vector(9, 9, 9), bundle, "T2");
    bundle->addObject(users, nullptr, 1);
    TargetMap targets;
    targets.emplace("T1", TargetPos("T1", FloatVector(1, 2, 3), FloatVector(0, 0, 1), 1));
    targets.emplace("T2", TargetPos("T2", FloatVector(4, 5, 6), FloatVector(0, 0, 1), 0));
    // T1 has no object yet and gets a point with a target connector. T2 is in the map too, but the
    // user's point holds that name and is neither moved nor replaced.
    bundle->updateBundle(targets);

    ThreeDEntity* t1 = bundle->findObjectByName("T1");
    ASSERT_NE(t1, nullptr);
    auto* point = dynamic_cast<PointObject*>(t1);
    ASSERT_NE(point, nullptr);
    EXPECT_TRUE(point->hasTargetConnector());
    Vector centre;
    point->getCentre(centre, nullptr);
    EXPECT_NEAR(centre.x, 1.0, 1e-6);
    EXPECT_NEAR(centre.z, 3.0, 1e-6);
    // Comparing addresses shows that this is the very same object, not a new one under the old
    // name.
    EXPECT_EQ(bundle->findObjectByName("T2"), users);
    EXPECT_EQ(bundle->getTargets().count("T1"), 1u);
    EXPECT_EQ(bundle->getTargets().at("T1").getSymbol(), 151);
    // T2 was in the map handed in, yet the bundle does not count it among its targets, because the
    // object of that name is a plain point.
    EXPECT_EQ(bundle->getTargets().count("T2"), 0u);
    EXPECT_FALSE(bundleHasOnlyTargetPoints());

    // A target point whose name is gone is deleted; the user's point stays.
    TargetMap fewer;
    fewer.emplace("T3", TargetPos("T3", FloatVector(0, 0, 7), FloatVector(1, 0, 0), 1));
    // The map is taken as the full set of targets, not as an addition. T1 is missing from it, so
    // its point is deleted, and t1 and point must not be used after this call.
    bundle->updateBundle(fewer);
    EXPECT_EQ(bundle->findObjectByName("T1"), nullptr);
    EXPECT_NE(bundle->findObjectByName("T3"), nullptr);
    EXPECT_EQ(bundle->findObjectByName("T2"), users);

    // removeElement only unlinks the point, so the test has to delete it itself, and in this
    // order, or the list would hold a dead object.
    bundle->getObjectList().removeElement(users);
    delete users;
    bundle->updateBundle(fewer);
    EXPECT_TRUE(bundleHasOnlyTargetPoints());
    EXPECT_DOUBLE_EQ(nameMatchingTolerance(), 0.25);
}

TEST_F(TargetMaps, BundlePointsAreMadeInTheBundlesFrame)
{
    RotVkNode* bundle = createBundleNode(world());
    ASSERT_NE(bundle, nullptr);
    // The frame is moved before the update, since the points are placed by the transform that the
    // bundle has at that moment.
    bundle->setFullTransform(Vector(), Vector(0, 0, 10));
    TargetMap targets;
    // The target is given in world coordinates. With the bundle raised by 10, its z of 13 becomes
    // 13 - 10 = 3 in the bundle's frame.
    targets.emplace("T1", TargetPos("T1", FloatVector(1, 2, 13), FloatVector(0, 0, 1), 1));
    bundle->updateBundle(targets);
    Vector centre;
    ASSERT_NE(bundle->findObjectByName("T1"), nullptr);
    bundle->findObjectByName("T1")->getCentre(centre, nullptr);
    EXPECT_NEAR(centre.z, 3.0, 1e-6);
}

TEST_F(TargetMaps, BundleSurveyReportSection)
{
    std::ostringstream none;
    // Without observations the section is left out altogether, its heading included.
    world()->writeBundleSurveyReport({}, none);
    EXPECT_EQ(none.str(), "");

    RotVkNode* bundle = createBundleNode(world());
    TargetMap targets;
    targets.emplace("T1", TargetPos("T1", FloatVector(0, 0, 0), FloatVector(0, 0, 1), 1));
    targets.emplace("T2", TargetPos("T2", FloatVector(10, 0, 0), FloatVector(0, 0, 1), 1));
    bundle->updateBundle(targets);
    // One target name can hold several observations: both entries for T2 are kept, one for each
    // scan.
    BundleObservations observations;
    observations.emplace("T1", BundleObservation{"S1", Vector(0, 0, 0.5)});
    observations.emplace("T2", BundleObservation{"S1", Vector(10, 0, 1)});
    observations.emplace("T2", BundleObservation{"S2", Vector(10, 0, 3)});
    std::ostringstream out;
    world()->writeBundleSurveyReport(observations, out);
    // The position is that of the bundle's point, and an error is the distance of an observation
    // from it. T2 has distances 1 and 3: mean 2, sample deviation sqrt((1 + 1) / 1) = 1.41421356.
    // Each scan line then gives the distance from the mean in deviations, 1 / 1.41421356 =
    // 0.70710678. T1 was seen once, so its deviation, its counts and its scan value are all 0.
    const std::string expected =
        "\nLiteral,Bundle Survey\n"
        "Description,Target Name,Position X,Position Y,Position Z,Mean Error,Std Dev Error,Scan Count,Count within "
        "1/2/3 std devs\n"
        "T1,0.00000000,0.00000000,0.00000000,0.50000000,0.00000000,1,0 0 0\n"
        "S1,0\n"
        "T2,10.00000000,0.00000000,0.00000000,2.00000000,1.41421356,2,2 2 2\n"
        "S1,0.70710678\n"
        "S2,0.70710678\n";
    EXPECT_EQ(out.str(), expected);
}

// The three counts are cumulative: within one, two and three sample
// standard deviations of the mean.
TEST_F(TargetMaps, BundleSurveyCountsWithinOneTwoAndThreeStandardDeviations)
{
    RotVkNode* bundle = createBundleNode(world());
    TargetMap targets;
    targets.emplace("T1", TargetPos("T1", FloatVector(0, 0, 0), FloatVector(0, 0, 1), 1));
    bundle->updateBundle(targets);
    // In the first case the mean is 1 and the deviation sqrt(6 / 2) = 1.732; the 3 lies 2 / 1.732
    // = 1.15 deviations off, so it counts from the second band on. The 10 lies 9 / 3.162 = 2.85
    // off and counts only in the third. The 11 lies 10 / 3.317 = 3.02 off and counts in none.
    const struct {
        std::vector<double> distances;
        const char* pointLine;
    } cases[] = {
        {{0, 0, 3}, "T1,0.00000000,0.00000000,0.00000000,1.00000000,1.73205081,3,2 3 3"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 10}, "T1,0.00000000,0.00000000,0.00000000,1.00000000,3.16227766,10,9 9 10"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11}, "T1,0.00000000,0.00000000,0.00000000,1.00000000,3.31662479,11,10 10 10"},
    };
    for (const auto& c : cases) {
        BundleObservations observations;
        // The target sits at the origin, so an offset along z is the distance itself. Each
        // observation gets its own scan name.
        for (std::size_t i = 0; i < c.distances.size(); ++i)
            observations.emplace("T1", BundleObservation{"S" + std::to_string(i), Vector(0, 0, c.distances[i])});
        std::ostringstream out;
        world()->writeBundleSurveyReport(observations, out);
        std::istringstream lines(out.str());
        std::string line;
        // The fourth read is the wanted one: the section starts with an empty line, its title and
        // the column heading, and the line of T1 follows.
        for (int skip = 0; skip < 4; ++skip) std::getline(lines, line);
        EXPECT_EQ(line, c.pointLine);
    }
}

TEST_F(TargetMaps, RebuildingTheBundleFromTheRegisteredViewpoints)
{
    // taskName() gives access to a shared setting. An unforced rebuild works only under this name,
    // as the end of the test shows.
    taskName() = "Miscellaneous";
    // The viewpoint stands at x = 1, so its T1 lies at x = 1 in the world; the T1 of V2 lies at x
    // = 3. T2 is seen from V1 alone.
    RotVkNode* v1 = addViewpointAt("V1", Vector(), Vector(1, 0, 0));
    addScan(v1, "Scans\\s1.wzc", {{"T1", Vector(0, 0, 0)}, {"T2", Vector(0, 2, 0)}});
    v1->setRegistrationState(2);
    RotVkNode* v2 = addViewpointAt("V2", Vector(), Vector(3, 0, 0));
    addScan(v2, "Scans\\s2.wzc", {{"T1", Vector(0, 0, 0)}});
    v2->setRegistrationState(2);
    world()->rebuildBundle(false);
    RotVkNode* bundle = findBundleNode(world());
    ASSERT_NE(bundle, nullptr);
    TargetMap made;
    gatherPointTargets(bundle, made);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_NEAR(made.at("T1").position.x, 2.0f, 1e-5);  // the mean of 1 and 3
    EXPECT_EQ(made.at("T1").typeCode, 1);               // seen twice
    EXPECT_EQ(made.at("T2").typeCode, 0);
    // With targets in place and no force nothing is redone.
    v2->setFullTransform(Vector(), Vector(5, 0, 0));
    world()->rebuildBundle(false);
    // Emptied before each gathering, so that the values checked next can only come from the points
    // that are in the bundle now.
    made.clear();
    gatherPointTargets(bundle, made);
    EXPECT_NEAR(made.at("T1").position.x, 2.0f, 1e-5);
    // With V2 now at 5 the forced rebuild gives (1 + 5) / 2 = 3, where the unforced one kept the
    // old 2.
    world()->rebuildBundle(true);
    made.clear();
    gatherPointTargets(bundle, made);
    EXPECT_NEAR(made.at("T1").position.x, 3.0f, 1e-5);
    // Outside the Miscellaneous task an unforced rebuild does nothing.
    taskName() = "Registration";
    v2->setFullTransform(Vector(), Vector(7, 0, 0));
    // The points are removed first, because existing targets alone would stop an unforced rebuild.
    // Now only the task name can hold it back, and the empty list shows that it did.
    deleteAllBundlePoints(bundle);
    world()->rebuildBundle(false);
    EXPECT_EQ(bundle->getObjectList().count, 0);
}

TEST_F(TargetMaps, OneBundlePointFromItsObservations)
{
    TargetMap survey;
    survey.emplace("T1", TargetPos("T1", FloatVector(2, 0, 4), FloatVector(0, 0, 1), 0));
    RotVkNode* v1 = addViewpointAt("V1", Vector(), Vector(1, 0, 0));
    RotVkNode* s1 = addScan(v1, "Scans\\s1.wzc", {{"T1", Vector(0, 0, 1)}});
    s1->setRegistrationState(2);
    RotVkNode* v2 = addViewpointAt("V2", Vector(), Vector(3, 0, 0));
    RotVkNode* s2 = addScan(v2, "Scans\\s2.wzc", {{"T1", Vector(0, 0, 1)}});
    s2->setRegistrationState(2);
    // Registered scans have state 2 here and this one has state 3. Its T1 would lie at x = 3 + 50
    // = 53, so the mean would be far off if it were counted.
    RotVkNode* unregistered = addScan(v2, "Scans\\s3.wzc", {{"T1", Vector(50, 0, 0)}});
    unregistered->setRegistrationState(3);
    // The test makes no bundle node itself; the call has to see to it that there is one, and puts
    // the single named point into it.
    world()->updateBundlePoint(survey, "T1");
    RotVkNode* bundle = findBundleNode(world());
    ASSERT_NE(bundle, nullptr);
    auto* point = dynamic_cast<PointObject*>(bundle->findObjectByName("T1"));
    ASSERT_NE(point, nullptr);
    Vector centre;
    point->getCentre(centre, nullptr);
    // The mean of (1, 0, 1), (3, 0, 1) and the survey's (2, 0, 4).
    EXPECT_NEAR(centre.x, 2.0, 1e-6);
    EXPECT_NEAR(centre.z, 2.0, 1e-6);
    TargetMap made;
    gatherPointTargets(bundle, made);
    // The code is 1 for a target with more than one observation, as in the rebuild of the whole
    // bundle.
    EXPECT_EQ(made.at("T1").typeCode, 1);

    // A locked bundle is left as it is.
    bundle->setBundleState(true);
    // With an empty survey the mean would drop to z = 1, so there would be something to update.
    // The lock has to keep the same point object in place.
    world()->updateBundlePoint(TargetMap(), "T1");
    EXPECT_EQ(bundle->findObjectByName("T1"), point);
}

TEST_F(TargetMaps, OneBundlePointNeedsASurveyViewpoint)
{
    auto bare = std::make_unique<threeDrawMulti_c>(false);
    bare->getRootNode()->updateBundlePoint(TargetMap(), "T1");
    // The call ends with a message as the last one noted, and reports nothing through a return
    // value or an exception.
    EXPECT_EQ(messages().back().first, "No Survey Node Present");
    EXPECT_EQ(messages().back().second, 0);
}

TEST_F(TargetMaps, DeviationFromASurveyFile)
{
    // Qt widgets need an application object, so this has to come before the log is made.
    testApplication();
    MeasurementLogText log;
    // The log is a local object registered by its address, so it must be taken out again before
    // the test ends.
    registerMeasurementLog(&log, nullptr);
    RotVkNode* viewpoint = addViewpointAt("V1", Vector(), Vector());
    RotVkNode* node = addScan(viewpoint, "Scans\\s1.wzc", {});
    addTargetPoint(node, "P1", Vector(0, 0, 0), Vector(0, 0, 1));
    addTargetPoint(node, "P2", Vector(10, 0, 0), Vector(0, 0, 1));
    // The chooser lambda captures nothing and can read chosen only because it is static. It keeps
    // its text when the test is run again in one process, hence the clear().
    static std::string chosen;
    chosen.clear();
    surveyFileChooser() = [] { return chosen; };
    // Stands in for reading a file. P1 is 0.5 away from the node's own P1 and P2 is 0.25 away from
    // its P2, while P3 has no partner on the node.
    surveyFileReader() = [](RotVkNode* into, const std::string&) {
        addTargetPoint(into, "P1", Vector(0, 0, 0.5), Vector(0, 0, 1));
        addTargetPoint(into, "P2", Vector(10, 0.25, 0), Vector(0, 0, 1));
        addTargetPoint(into, "P3", Vector(5, 5, 5), Vector(0, 0, 1));
        return 3;
    };
    // No file chosen: nothing happens.
    node->deviationFromSurvey();
    EXPECT_EQ(node->getChildCount(), 0);
    EXPECT_TRUE(log.toPlainText().isEmpty());
    chosen = "/surveys/site.crd";
    node->deviationFromSurvey();
    // The node that the survey was read into must not stay behind as a child.
    EXPECT_EQ(node->getChildCount(), 0);
    // The distances are added up, 0.5 + 0.25, and P3 without a partner adds nothing. The whole
    // text is compared, so the run without a file must have left no line either.
    EXPECT_EQ(log.toPlainText().toStdString(), "Total deviation from survey: 0.750000");
    registerMeasurementLog(nullptr, nullptr);
    surveyFileChooser() = nullptr;
    surveyFileReader() = nullptr;
}
