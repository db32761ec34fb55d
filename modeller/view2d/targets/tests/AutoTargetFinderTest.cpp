/*
 * Runs AutoTargetFinder on a synthetic wall and checks which targets it confirms, how it names
 * them and what it asks of the scan. WallScan supplies the pixels and also stands in for the
 * program's target list, code reader and log, recording the calls as it answers them. Each finder
 * test plants dots, sets the scan's fields, runs findTargets or refineAroundReferences, then
 * compares confirmedNames with the recorded state. The fields must be set before the run, since
 * the finder reads them through the overrides.
 */
#include "AutoTargetFinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace targets;

namespace {

// A wall 10 m away, 1 cm a pixel: pixel (c, r) at (c / 100, 10, r / 100).
// Location answers the wall's point under the pick (shifted by `miss`),
// names it "located_N" and keeps the identified list.
class WallScan : public AutoTargetScan {
public:
    // The background is 1638.4, a tenth of the 16384 that dot() writes, so undotted pixels stay
    // far below the 0.95 passed to the finders.
    WallScan(int w, int h) : width(w), height(h), values(size_t(w) * size_t(h), 1638.4) {}
    int columns() const override { return width; }
    int rows() const override { return height; }
    int scannerType() const override { return 0; }
    double range(int, int) const override { return 10.0; }
    double intensity(int c, int r) const override { return values[size_t(r) * size_t(width) + size_t(c)]; }
    bool usable(int, int) const override { return true; }
    Vector point(int c, int r) const override { return Vector(c * 0.01, 10.0, r * 0.01); }

    double horizontalExtent() override { return extent; }
    // Inverse of point(): x = 5.09 gives column 509. The column and row are written even when the
    // result is false for a point off the wall.
    bool projectToPixel(const Vector& p, double& column, double& row) override
    {
        column = p.x / 0.01;
        row = p.z / 0.01;
        return column >= 0 && column < width && row >= 0 && row < height;
    }
    // Location succeeds for every pick, so a target that goes missing in a test was dropped by the
    // finder. The pick is cut to whole pixels, which moves the position by less than 1 cm along
    // each axis before `miss` is added.
    bool locateTarget(double column, double row, std::string& name, Vector& position, Vector& normal) override
    {
        picks.push_back({column, row});
        name = "located_" + std::to_string(++located);
        position = point(int(column), int(row)) + Vector(miss, 0, 0);
        normal = Vector(0, -1, 0);
        identified.insert(name);
        // Keeps the pick under the name, because storeReferenceTargets later needs it as the
        // reference's image position.
        at[name] = {column, row};
        return true;
    }
    bool isIdentified(const std::string& name) override { return identified.count(name) != 0; }
    int identifiedCount() override { return int(identified.size()); }
    void removeIdentified(const std::string& name) override { identified.erase(name); }
    // Refuses a name already in the list and then changes nothing. The pick is copied to the new
    // name so that it can still be found after the rename.
    bool renameIdentified(const std::string& from, const std::string& to) override
    {
        if (identified.count(to))
            return false;
        identified.erase(from);
        identified.insert(to);
        at[to] = at[from];
        return true;
    }
    void setUsedForRegistration(const std::string& name, bool used) override { usedForRegistration[name] = used; }
    int readTargetCode(const CodeRingRead& read) override
    {
        reads.push_back(read);
        return code;
    }
    bool readsTargetCodes() override { return readCodes; }
    // Counts up before returning, so the first default number is 1, as in "unnamed_1".
    int nextDefaultTargetNumber() override { return ++defaultNumber; }
    std::vector<Reference> referenceTargets() override { return references; }
    // Turns the identified targets into references under their present names and keeps the targets
    // themselves under name + "_0". That frees the plain name, so a second pass can give it to the
    // same target without renameIdentified refusing.
    void storeReferenceTargets() override
    {
        references.clear();
        std::set<std::string> renamed;
        for (const std::string& name : identified) {
            renamed.insert(name + "_0");
            references.push_back({name, at[name].first, at[name].second, 128});
        }
        identified = renamed;
        ++stores;
    }
    void log(const std::string& line) override { logged.push_back(line); }
    std::string scanName() override { return "wall.zfs"; }

    // A 5 x 5 block at full intensity centred on (c, r). Nothing checks the bounds, so the centre
    // must lie at least 2 pixels inside the wall.
    void dot(int c, int r)
    {
        for (int x = c - 2; x <= c + 2; ++x)
            for (int y = r - 2; y <= r + 2; ++y)
                values[size_t(y) * size_t(width) + size_t(x)] = 16384.0;
    }
    // The three dots of a target with its first dot at (c, r).
    void target(int c, int r)
    {
        // At 1 cm a pixel the sides are 0.19 m, about 0.288 m (10 and 27 pixels) and about 0.285 m
        // (9 and 27 pixels).
        dot(c, r);
        dot(c + 19, r);
        dot(c + 10, r + 27);
    }

    int width, height;
    std::vector<double> values;
    double extent = 3.0;
    double miss = 0.0;
    int code = 0;
    bool readCodes = false;
    std::vector<CodeRingRead> reads;
    int located = 0, defaultNumber = 0, stores = 0;
    std::set<std::string> identified;
    std::map<std::string, bool> usedForRegistration;
    std::vector<Reference> references;
    std::vector<std::string> logged;
    std::vector<std::pair<double, double>> picks;
    std::map<std::string, std::pair<double, double>> at;
};

}  // namespace

TEST(AutoTargetFinder, NarrowScanStripsAlternateBetweenTheHalves)
{
    // The first half gives 0, 1900 and 3800, the second 4000, 5900 and 7800, and the list takes
    // one from each in turn.
    EXPECT_EQ(AutoTargetFinder::narrowScanStripStarts(8000), (std::vector<int>{0, 4000, 1900, 5900, 3800, 7800}));
    EXPECT_TRUE(AutoTargetFinder::narrowScanStripStarts(1).empty());
}

TEST(AutoTargetFinder, TargetsOfANarrowScanAreLocatedAtTheirCentroidAndNamed)
{
    // 1300 rows leave room for dots at rows 1100 and 1150, well below the top rows that the search
    // leaves out.
    WallScan scan(4200, 1300);
    scan.target(500, 1100);
    scan.target(3000, 1150);
    // The values from 1 to 0.005 are the code reader's settings; the code ring test checks that
    // they reach it unchanged.
    AutoTargetFinder finder(scan, nullptr, 20, 0.95, 1, 980, 0.06, 0.1, 0.005);
    finder.findTargets();
    ASSERT_EQ(finder.confirmedNames(), (std::vector<std::string>{"unnamed_1", "unnamed_2"}));
    EXPECT_EQ(scan.identified, (std::set<std::string>{"unnamed_1", "unnamed_2"}));
    // One pick per target: neither is sent to location twice. The size is asserted first because
    // the lines below index the list.
    ASSERT_EQ(scan.picks.size(), 2u);
    // The centroid of the dots (first dot + (29/3, 9)) is where location looks.
    EXPECT_NEAR(scan.picks[0].first, 500 + 29.0 / 3, 1.0);
    EXPECT_NEAR(scan.picks[0].second, 1100 + 9.0, 1.0);
    EXPECT_TRUE(scan.usedForRegistration.empty()) << "only unnamed targets of a code-reading run are set aside";
}

TEST(AutoTargetFinder, RowsAboveTheFirstSearchedRowAreNeverSearched)
{
    WallScan scan(2100, 1300);
    scan.target(500, 200);
    AutoTargetFinder finder(scan, nullptr, 20, 0.95, 1, 980, 0.06, 0.1, 0.005);
    finder.findTargets();
    EXPECT_TRUE(finder.confirmedNames().empty());
    // With no pick at all, the dots were not even taken as a candidate, rather than being located
    // and then rejected.
    EXPECT_TRUE(scan.picks.empty());
}

TEST(AutoTargetFinder, ALocationFarFromItsCandidateIsDropped)
{
    WallScan scan(2100, 1300);
    scan.target(500, 1100);
    // Shifts the located position 6 cm along the wall, which is 6 pixels.
    scan.miss = 0.06;
    AutoTargetFinder finder(scan, nullptr, 20, 0.95, 1, 980, 0.06, 0.1, 0.005);
    finder.findTargets();
    EXPECT_TRUE(finder.confirmedNames().empty());
    // The fake adds each target it locates to the list, so an empty set shows that the finder
    // called removeIdentified.
    EXPECT_TRUE(scan.identified.empty()) << "the located target is removed again";
}

TEST(AutoTargetFinder, CodeRingNamesAndUnreadTargetsAreSetAside)
{
    // 42 stands for a ring that was read and becomes the name; 0 for one that was not, which
    // leaves a default name and takes the target out of registration.
    for (int code : {42, 0}) {
        WallScan scan(2100, 1300);
        scan.target(500, 1100);
        scan.readCodes = true;
        scan.code = code;
        AutoTargetFinder finder(scan, nullptr, 20, 0.95, 1, 980, 0.06, 0.1, 0.005);
        finder.findTargets();
        ASSERT_EQ(finder.confirmedNames().size(), 1u) << code;
        // The reader gets the dots on the target's plane, their centroid and
        // its settings in the order it takes them.
        ASSERT_EQ(scan.reads.size(), 1u);
        const AutoTargetScan::CodeRingRead& read = scan.reads[0];
        EXPECT_DOUBLE_EQ(read.h, 0.3);
        EXPECT_DOUBLE_EQ(read.a, 0.06);
        EXPECT_DOUBLE_EQ(read.b, 0.1);
        EXPECT_DOUBLE_EQ(read.c, 0.005);
        EXPECT_EQ(read.codeOffset, 980);
        EXPECT_EQ(read.checkOffset, 1);
        const Vector mean = (read.dots[0] + read.dots[1] + read.dots[2]) * (1.0 / 3.0);
        EXPECT_NEAR(read.centre.x, mean.x, 1e-12);
        EXPECT_NEAR(read.centre.z, mean.z, 1e-12);
        // The wall lies at y = 10 throughout, so dots projected onto the target's plane must keep
        // that depth.
        for (const Vector& dot : read.dots)
            EXPECT_NEAR(dot.y, 10.0, 1e-9) << "on the wall's plane";
        EXPECT_LT(read.box[0], read.box[1]);
        EXPECT_LT(read.box[2], read.box[3]);
        if (code > 0) {
            EXPECT_EQ(finder.confirmedNames()[0], "42");
            EXPECT_TRUE(scan.usedForRegistration.empty());
        } else {
            EXPECT_EQ(finder.confirmedNames()[0], "unnamed_1");
            EXPECT_EQ(scan.usedForRegistration["unnamed_1"], false);
        }
    }
}

TEST(AutoTargetFinder, APredictedNameWinsOverADifferentCode)
{
    WallScan scan(2100, 1300);
    scan.target(500, 1100);
    scan.readCodes = true;
    scan.code = 42;
    // A reference beside the true centroid (509.67, 1109), entered by hand because this test calls
    // the refinement without findTargets before it.
    scan.references.push_back({"T7", 510, 1109, 128});
    AutoTargetFinder finder(scan, nullptr, 20, 0.95, 1, 980, 0.06, 0.1, 0.005);
    finder.refineAroundReferences(true);
    ASSERT_EQ(finder.confirmedNames(), (std::vector<std::string>{"T7"}));
    ASSERT_EQ(scan.logged.size(), 2u);
    EXPECT_EQ(scan.logged[0], "Predicted target name: T7 does not match that read from code ring on target: 42");
    EXPECT_EQ(scan.logged[1], "Using the predicted name");
    // The given position is the candidate's centre.
    ASSERT_EQ(scan.picks.size(), 1u);
    // Compared exactly: 510 is the reference's own column, whereas the measured centroid would
    // give about 509.67.
    EXPECT_EQ(scan.picks[0].first, 510);
    EXPECT_EQ(scan.picks[0].second, 1109);
}

TEST(AutoTargetFinder, AFullCircleKeepsTheFirstPassUnderAndFindsTheTargetAgainByItsName)
{
    WallScan scan(4200, 1300);
    // Just over 2 pi (about 6.283), so the scan counts as a full circle; the default of 3.0 does
    // not.
    scan.extent = 6.3;
    scan.target(500, 1100);
    AutoTargetFinder finder(scan, nullptr, 20, 0.95, 1, 980, 0.06, 0.1, 0.005);
    finder.findTargets();
    EXPECT_EQ(scan.stores, 1);
    // The strips name the target "unnamed_1", storing turns it into "unnamed_1_0", and the search
    // round the reference then gives the plain name to the new find.
    EXPECT_EQ(scan.identified, (std::set<std::string>{"unnamed_1_0", "unnamed_1"}));
    ASSERT_EQ(scan.picks.size(), 2u) << "found once in the strips, once round its reference";
}

TEST(AutoTargetFinder, AStripOfTooManySpotsIsReportedAndTheSearchGoesOn)
{
    // Strip 0 (columns 0..1999) holds more dot-sized spots than a search
    // takes; a target in the strip from column 1900 on is still found.
    WallScan scan(4000, 1420);
    scan.extent = 3.0;
    int spots = 0;
    // Stops at one spot more than the limit. A row holds 154 dots, so 5001 of them take 33 rows
    // and end at row 1389, inside the wall's 1420. The last column is 1841, which keeps the crowd
    // out of the strip that starts at 1900.
    for (int r = 1005; spots <= int(maxSpotsPerSearch); r += 12)
        for (int c = 5; c < 1850 && spots <= int(maxSpotsPerSearch); c += 12, ++spots)
            scan.dot(c, r);
    scan.target(3000, 1200);
    AutoTargetFinder finder(scan, nullptr, 20, 0.95, 1, 980, 0.06, 0.1, 0.005);
    finder.findTargets();
    // A single line shows that just one strip was passed over.
    ASSERT_EQ(scan.logged.size(), 1u);
    EXPECT_EQ(scan.logged[0], "Automatic target finding: the strip at columns 0 to 1999 of scan wall.zfs holds " +
                                  std::to_string(spots) + " bright spots, more than the 5000 that can be searched "
                                                          "for targets; it is passed over");
    EXPECT_EQ(finder.confirmedNames(), std::vector<std::string>{"unnamed_1"});
}
