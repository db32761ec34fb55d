// Naming scan targets from the survey's distance patterns through the
// in-memory data and the model's cache files in TEMP.

#include "ModelTreeFixture.h"

#include "modeller/model/ScanRegistration.h"
#include "modeller/model/TreeRegistration.h"
#include "modeller/registration/NameMatching.h"

#include "core/NativePath.h"

#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TargetMap tableOf(const std::vector<std::pair<std::string, Vector>>& targets)
{
    TargetMap table;
    for (const auto& [name, p] : targets) table.emplace(name, TargetPos(name, FloatVector(p), FloatVector(), 0));
    return table;
}

const std::vector<std::pair<std::string, Vector>> surveyed = {
    {"S1", Vector(0, 0, 0)}, {"S2", Vector(6, 0, 0)}, {"S3", Vector(0, 8, 1)}, {"S4", Vector(7, 9, 0.5)}};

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
        if (hadTemp) savedTemp = saved;
        setenv("TEMP", (dir.path().toStdString() + "/").c_str(), 1);
        forgetRegistrationData();
    }
    void TearDown() override
    {
        forgetRegistrationData();
        if (hadTemp)
            setenv("TEMP", savedTemp.c_str(), 1);
        else
            unsetenv("TEMP");
    }
    std::string listFile() const { return dir.path().toStdString() + "/plant2"; }
    std::string firstLines() const
    {
        std::ifstream in(listFile());
        std::string count, key;
        std::getline(in, count);
        std::getline(in, key);
        return key;
    }

    QTemporaryDir dir;
    bool hadTemp = false;
    std::string savedTemp;
};

}  // namespace

TEST_F(ScanRegistrationCaches, TheCachesServeOnlyTheirOwnSurvey)
{
    const TargetMap survey = tableOf(surveyed);
    TargetMap scan = unnamedScan(surveyed);
    EXPECT_FALSE(matchWithRegistrationData("plant.sat", scan, TargetMap(), 0.05));
    ASSERT_TRUE(matchWithRegistrationData("/models/plant.sat", scan, survey, 0.05));
    EXPECT_EQ(scan.count("S4"), 1u);
    EXPECT_TRUE(fileExists(dir.path().toStdString() + "/plant1"));
    EXPECT_EQ(firstLines(), "0:" + surveyFingerprint(survey));

    // A later run reads the files of the same survey.
    forgetRegistrationData();
    TargetMap again = unnamedScan(surveyed);
    EXPECT_TRUE(matchWithRegistrationData("plant.sat", again, survey, 0.05));
    EXPECT_EQ(again.count("S3"), 1u);

    // Another survey: neither the memory nor the files of the first serve it.
    std::vector<std::pair<std::string, Vector>> moved = {
        {"M1", Vector(0, 0, 0)}, {"M2", Vector(4, 0, 0)}, {"M3", Vector(0, 5, 0)}, {"M4", Vector(3, 6, 2)}};
    const TargetMap other = tableOf(moved);
    TargetMap third = unnamedScan(moved);
    EXPECT_TRUE(matchWithRegistrationData("plant.sat", third, other, 0.05));
    EXPECT_EQ(third.count("M2"), 1u);
    EXPECT_EQ(firstLines(), "0:" + surveyFingerprint(other));

    // A damaged tree file is built again.
    {
        std::ofstream damage(dir.path().toStdString() + "/plant1", std::ios::binary | std::ios::trunc);
        damage << "not a tree";
    }
    forgetRegistrationData();
    TargetMap fourth = unnamedScan(moved);
    EXPECT_TRUE(matchWithRegistrationData("plant.sat", fourth, other, 0.05));
    EXPECT_EQ(fourth.count("M1"), 1u);
}

TEST_F(ScanRegistrationCaches, LinksPlantedUnderTheCacheNamesAreNeitherFollowedNorReplaced)
{
    const std::string base = dir.path().toStdString();
    QTemporaryDir elsewhere;
    const std::string victim = elsewhere.path().toStdString() + "/precious.txt";
    std::ofstream(victim) << "precious";
    for (const char* name : {"/plant1", "/plant2"})
        ASSERT_EQ(::symlink(victim.c_str(), (base + name).c_str()), 0);

    const TargetMap survey = tableOf(surveyed);
    TargetMap scan = unnamedScan(surveyed);
    ASSERT_TRUE(matchWithRegistrationData("/models/plant.sat", scan, survey, 0.05));
    EXPECT_EQ(scan.count("S4"), 1u);
    std::ifstream in(victim);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "precious");
    for (const char* name : {"/plant1", "/plant2"}) {
        struct stat info;
        ASSERT_EQ(::lstat((base + name).c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << name;
    }
}
