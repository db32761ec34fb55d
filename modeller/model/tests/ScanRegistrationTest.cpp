// Naming scan targets from the survey's distance patterns through the
// in-memory data and the model's cache files in TEMP.

#include "modeller/model/ScanRegistration.h"
#include "modeller/model/TreeRegistration.h"
#include "modeller/registration/TargetConstellation.h"

#include "core/NativePath.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each target is stored under its own name; emplace keeps the first of two equal names.
TargetMap tableOf(const std::vector<std::pair<std::string, Vector>>& targets)
{
    TargetMap table;
    for (const auto& [name, p] : targets) table.emplace(name, TargetPos(name, FloatVector(p), FloatVector(), 0));
    return table;
}

// Two triangles with sides between 10 and 18 m.
const std::vector<std::pair<std::string, Vector>> surveyed = {
    {"S1", Vector(0, 0, 0)}, {"S2", Vector(12, 0, 1)}, {"S3", Vector(3, 13, -1)}, {"S4", Vector(11, 11, 2)}};

// The survey of those targets: far targets hold its extremes, so that the
// near ones lie inside its box and make triangles.
TargetMap surveyOf(const std::vector<std::pair<std::string, Vector>>& near)
{
    std::vector<std::pair<std::string, Vector>> all = near;
    const Vector far[] = {Vector(-90, 1, 2), Vector(90, 2, 3), Vector(1, -90, 4),
                          Vector(2, 90, 5), Vector(3, 1, -90), Vector(4, 2, 90)};
    // F0 to F5 lie about 90 m out along each axis, both ways, so the near targets, at most 14 m
    // from the origin on an axis, are never the extremes.
    for (int i = 0; i < 6; ++i) all.emplace_back("F" + std::to_string(i), far[i]);
    TargetMap table;
    for (const auto& [name, p] : all) table.emplace(name, TargetPos(name, FloatVector(p), FloatVector(), 0));
    return table;
}

// Shifts each target by 30 m in x and takes its name away: S2 at (12, 0, 1) becomes unnamed_1 at
// (42, 0, 1). The distances between targets stay the same, so they alone can give the names back.
TargetMap unnamedScan(const std::vector<std::pair<std::string, Vector>>& from)
{
    std::vector<std::pair<std::string, Vector>> seen;
    for (std::size_t i = 0; i < from.size(); ++i)
        seen.emplace_back("unnamed_" + std::to_string(i), from[i].second + Vector(30, 0, 0));
    return tableOf(seen);
}

class ScanRegistrationCaches : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* saved = std::getenv("TEMP");
        hadTemp = saved != nullptr;
        // Copied at once, because the pointer from getenv may no longer be valid after setenv.
        if (hadTemp) savedTemp = saved;
        // Sends the cache files into this test's own directory, which is removed with the fixture.
        // Data in memory are dropped as well, or an earlier test could answer in place of the
        // files.
        setenv("TEMP", (dir.path().toStdString() + "/").c_str(), 1);
        forgetRegistrationData();
    }
    void TearDown() override
    {
        forgetRegistrationData();
        // An unset variable is not the same as an empty one, so it is removed again if it was not
        // there before.
        if (hadTemp)
            setenv("TEMP", savedTemp.c_str(), 1);
        else
            unsetenv("TEMP");
    }
    std::string listFile() const { return dir.path().toStdString() + "/plant2"; }
    // The survey fingerprint the names file ends with.
    std::string surveyLine() const
    {
        // Each line read replaces the one before, which leaves the last. A missing file gives an
        // empty string.
        std::ifstream in(listFile());
        std::string key;
        std::string line;
        while (std::getline(in, line)) key = line;
        return key;
    }

    QTemporaryDir dir;
    bool hadTemp = false;
    std::string savedTemp;
};

}  // namespace

TEST_F(ScanRegistrationCaches, TheCachesServeOnlyTheirOwnSurvey)
{
    const TargetMap survey = surveyOf(surveyed);
    TargetMap scan = unnamedScan(surveyed);
    // An empty survey has no distances to compare with, so the match fails.
    EXPECT_FALSE(matchWithRegistrationData("plant.sat", scan, TargetMap(), 0.05));
    // The folder of the model's name plays no part in the cache names: /models/plant.sat leads to
    // plant1 and plant2 in TEMP, as plain plant.sat does below.
    ASSERT_TRUE(matchWithRegistrationData("/models/plant.sat", scan, survey, 0.05));
    EXPECT_EQ(scan.count("S4"), 1u);
    EXPECT_TRUE(fileExists(dir.path().toStdString() + "/plant1"));
    EXPECT_EQ(surveyLine(), surveyFingerprint(survey));

    // A later run reads the files of the same survey.
    forgetRegistrationData();
    TargetMap again = unnamedScan(surveyed);
    EXPECT_TRUE(matchWithRegistrationData("plant.sat", again, survey, 0.05));
    EXPECT_EQ(again.count("S3"), 1u);

    // Another survey: neither the memory nor the files of the first serve it.
    std::vector<std::pair<std::string, Vector>> moved = {
        {"M1", Vector(0, 0, 0)}, {"M2", Vector(14, 0, 0.5)}, {"M3", Vector(2, 11, 1)}, {"M4", Vector(13, 12.5, -1)}};
    const TargetMap other = surveyOf(moved);
    TargetMap third = unnamedScan(moved);
    // The data in memory are not forgotten first, so the first survey is still held there and on
    // disk when the second arrives.
    EXPECT_TRUE(matchWithRegistrationData("plant.sat", third, other, 0.05));
    EXPECT_EQ(third.count("M2"), 1u);
    EXPECT_EQ(surveyLine(), surveyFingerprint(other));

    // A damaged tree file is built again.
    {
        // Only the tree file is spoilt; the names file still ends with the right fingerprint. The
        // block closes the stream, so the text is on disk before the next match reads it.
        std::ofstream damage(dir.path().toStdString() + "/plant1", std::ios::binary | std::ios::trunc);
        damage << "not a tree";
    }
    forgetRegistrationData();
    TargetMap fourth = unnamedScan(moved);
    EXPECT_TRUE(matchWithRegistrationData("plant.sat", fourth, other, 0.05));
    EXPECT_EQ(fourth.count("M1"), 1u);
}

TEST_F(ScanRegistrationCaches, ALaterRunReadsTheOwnersCacheFilesAndBuildsNothing)
{
    const std::string base = dir.path().toStdString();
    const TargetMap survey = surveyOf(surveyed);
    TargetMap scan = unnamedScan(surveyed);
    ASSERT_TRUE(matchWithRegistrationData("plant.sat", scan, survey, 0.05));
    struct stat first[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(::stat((base + "/plant" + std::to_string(i + 1)).c_str(), &first[i]), 0);
        // For this user alone.
        EXPECT_EQ(first[i].st_mode & 077, 0u) << i;
    }
    forgetRegistrationData();
    TargetMap again = unnamedScan(surveyed);
    ASSERT_TRUE(matchWithRegistrationData("plant.sat", again, survey, 0.05));
    for (const char* name : {"S1", "S2", "S3", "S4"}) EXPECT_EQ(again.count(name), 1u) << name;
    for (int i = 0; i < 2; ++i) {
        struct stat later;
        ASSERT_EQ(::stat((base + "/plant" + std::to_string(i + 1)).c_str(), &later), 0);
        // The same inode number shows that the file was not replaced by a new one.
        EXPECT_EQ(later.st_ino, first[i].st_ino) << "written again: " << i;
    }

    // A names file whose index runs outside its count is not used: the data
    // are built and written afresh.
    {
        std::ofstream damage(base + "/plant2", std::ios::trunc);
        // With a count of 1 the only valid index is 0, so 5 is out of range. The fingerprint is
        // the right one, so the file cannot be turned down for belonging to another survey.
        damage << "1\n5:S1,S2,S3\n"
               << surveyFingerprint(survey) << "\n";
    }
    forgetRegistrationData();
    TargetMap third = unnamedScan(surveyed);
    ASSERT_TRUE(matchWithRegistrationData("plant.sat", third, survey, 0.05));
    EXPECT_EQ(third.count("S2"), 1u);
    std::ifstream in(base + "/plant2");
    std::string count;
    std::getline(in, count);
    EXPECT_NE(count, "1");
}

TEST_F(ScanRegistrationCaches, LinksPlantedUnderTheCacheNamesAreNeitherFollowedNorReplaced)
{
    const std::string base = dir.path().toStdString();
    QTemporaryDir elsewhere;
    const std::string victim = elsewhere.path().toStdString() + "/precious.txt";
    std::ofstream(victim) << "precious";
    // The links are in place before the first match, so the caches meet them when they are about
    // to be written.
    for (const char* name : {"/plant1", "/plant2"})
        ASSERT_EQ(::symlink(victim.c_str(), (base + name).c_str()), 0);

    const TargetMap survey = surveyOf(surveyed);
    TargetMap scan = unnamedScan(surveyed);
    // The match must succeed although neither cache file can be stored, from the data built in
    // memory.
    ASSERT_TRUE(matchWithRegistrationData("/models/plant.sat", scan, survey, 0.05));
    EXPECT_EQ(scan.count("S4"), 1u);
    std::ifstream in(victim);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "precious");
    for (const char* name : {"/plant1", "/plant2"}) {
        struct stat info;
        // lstat describes the link itself; stat would follow it and report the text file.
        ASSERT_EQ(::lstat((base + name).c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << name;
    }
}
