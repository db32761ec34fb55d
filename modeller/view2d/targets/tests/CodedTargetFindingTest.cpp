// A coded survey target drawn into a scan of a wall: the automatic target
// search finds its dot triangle and names it by the number its code ring
// carries; a ring whose check digit fails leaves it unnamed and out of
// registration.

#include "AutoTargetFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace targets;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A wall 10 m ahead, 5 mm a pixel, seen straight on at the target centre
// (c0, r0): pixel (c, r) is at ((c - c0) p, 10, (r - r0) p), so up in the
// scan is +z. Location answers the wall's point at the candidate.
class CodedWallScan : public AutoTargetScan {
public:
    static constexpr int width = 400, height = 1300, c0 = 200, r0 = 1150;
    static constexpr double pitch = 0.005;

    // type 2: a scanner of 16-bit intensities (full scale 65536).
    explicit CodedWallScan(int scanner = 0)
        : type(scanner), scale(scanner == 2 ? 4.0 : 1.0), values(size_t(width) * size_t(height), 0.3 * 16384 * scale)
    {
    }

    int columns() const override { return width; }
    int rows() const override { return height; }
    int scannerType() const override { return type; }
    double range(int, int) const override { return 10.0; }
    double intensity(int c, int r) const override { return values[size_t(r) * size_t(width) + size_t(c)]; }
    bool usable(int, int) const override { return true; }
    Vector point(int c, int r) const override { return Vector((c - c0) * pitch, 10.0, (r - r0) * pitch); }

    double horizontalExtent() override { return 1.0; }
    bool projectToPixel(const Vector& p, double& column, double& row) override
    {
        column = p.x / pitch + c0;
        row = p.z / pitch + r0;
        return column >= 0 && column < width && row >= 0 && row < height;
    }
    bool locateTarget(double column, double row, std::string& name, Vector& position, Vector& normal) override
    {
        name = "located_" + std::to_string(++located);
        position = Vector((column - c0) * pitch, 10.0, (row - r0) * pitch);
        normal = Vector(0, -1, 0);
        identified.insert(name);
        return true;
    }
    bool isIdentified(const std::string& name) override { return identified.count(name) != 0; }
    int identifiedCount() override { return int(identified.size()); }
    void removeIdentified(const std::string& name) override { identified.erase(name); }
    bool renameIdentified(const std::string& from, const std::string& to) override
    {
        if (identified.count(to))
            return false;
        identified.erase(from);
        identified.insert(to);
        return true;
    }
    void setUsedForRegistration(const std::string& name, bool used) override { usedForRegistration[name] = used; }
    // The real reader over this scan's pixels.
    int readTargetCode(const CodeRingRead& read) override
    {
        std::string error;
        const int code = readCodeRing(*this, read, false, &error);
        errors.push_back(error);
        return code;
    }
    bool readsTargetCodes() override { return true; }
    int nextDefaultTargetNumber() override { return ++defaultNumber; }

    // The printed target, centred on (c0, r0): in the target's frame (x up
    // the wall, y along it, z along the line of sight) the apex dot lies
    // up, the checkerboard's black quadrants face the apex and its base,
    // and the six code sectors of the ring run from the apex's direction
    // turned by 3/4 pi, each a sixth of a turn. levels[k]: cell k + 1.
    void drawTarget(const std::array<int, 6>& levels, double whiteFraction = 0.8)
    {
        const double white = whiteFraction * 16384 * scale, black = 0.1 * 16384 * scale;
        // A level's fraction of the way from white to black.
        const double fraction[4] = {0.0, 0.27, 0.57, 1.0};
        for (int r = r0 - 30; r <= r0 + 30; ++r)
            for (int c = c0 - 30; c <= c0 + 30; ++c) {
                const double x = (r - r0) * pitch, y = (c - c0) * pitch;
                const double radius = std::hypot(x, y);
                double& v = values[size_t(r) * size_t(width) + size_t(c)];
                if (radius < 0.06) {
                    v = std::fabs(x) > std::fabs(y) ? black : white;
                } else if (radius < 0.1) {
                    double psi = std::fmod(std::atan2(y, x) - 0.75 * kPi, 2 * kPi);
                    if (psi < 0)
                        psi += 2 * kPi;
                    const int cell = std::min(5, int(psi / (kPi / 3)));
                    v = white + fraction[levels[size_t(cell)]] * (black - white);
                }
            }
        // Dots of 5 x 5 pixels: the base 0.19 m wide below the centre, the
        // apex 0.29 m from either base dot.
        dot(c0, r0 + 37);
        dot(c0 - 19, r0 - 18);
        dot(c0 + 19, r0 - 18);
    }

    std::vector<std::string> errors;
    std::set<std::string> identified;
    std::map<std::string, bool> usedForRegistration;

private:
    void dot(int c, int r)
    {
        for (int x = c - 2; x <= c + 2; ++x)
            for (int y = r - 2; y <= r + 2; ++y)
                values[size_t(y) * size_t(width) + size_t(x)] = 16383.0 * scale;
    }

    int type;
    double scale;
    std::vector<double> values;
    int located = 0, defaultNumber = 0;
};

}  // namespace

TEST(CodedTargetFinding, ATargetIsNamedByTheNumberOnItsRing)
{
    struct Case {
        std::array<int, 6> levels;  // cells 1 (the check digit) to 6
        std::string name;
        std::string error;  // empty: the name was read
        int scannerType = 0;
        double white = 0.8;  // of the scanner's full scale
    } cases[] = {
        {{2, 1, 2, 3, 0, 1}, "1865", ""},
        {{3, 0, 0, 0, 0, 0}, "1772", ""},
        {{2, 3, 3, 3, 3, 3}, "1775", ""},
        // The same ring seen by a scanner of 16-bit intensities.
        {{2, 1, 2, 3, 0, 1}, "1865", "", 2, 0.4},
        // Its white there is above 1.9 on the reader's scale of 4: too many
        // bright points round the centre to read a ring.
        {{2, 1, 2, 3, 0, 1}, "unnamed_1", "refMax overload", 2, 0.8},
        // The check digit fails: no name is read from the ring.
        {{2, 0, 0, 0, 0, 0}, "unnamed_1", "code2number2 returned false"},
    };
    for (const Case& c : cases) {
        CodedWallScan scan(c.scannerType);
        scan.drawTarget(c.levels, c.white);
        AutoTargetFinder finder(scan, nullptr, 20, 0.95, 1, 980, 0.06, 0.1, 0.005);
        finder.findTargets();
        ASSERT_EQ(finder.confirmedNames(), std::vector<std::string>{c.name}) << c.name;
        EXPECT_EQ(scan.identified, std::set<std::string>{c.name});
        ASSERT_EQ(scan.errors.size(), 1u) << c.name;
        EXPECT_EQ(scan.errors[0], c.error) << c.name;
        if (c.error.empty())
            EXPECT_TRUE(scan.usedForRegistration.empty()) << c.name;
        else
            EXPECT_EQ(scan.usedForRegistration, (std::map<std::string, bool>{{c.name, false}}));
    }
}
