// The Object Info rows of the primitives read back as the values they were
// given: every length of one printout is its own number, never the text of
// another length formatted after it.

#include "ShapeObjectFixture.h"

#include "modeller/dialogs/tests/OptionsCommands.h"
#include "modeller/primitives/BendObject.h"
#include "modeller/primitives/ConeObject.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/primitives/SphereObject.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/PyxFunctionality.h"
#include "modeller/solids/PlaneBuilders.h"
#include "scan/regions/BoundaryPoint.h"

#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

// Runs the printouts with fixed options by putting its own command object in the global pyxFnc for
// the length of a test.
class ObjectInfoRows : public ShapeObjectTest {
protected:
    void SetUp() override
    {
        ShapeObjectTest::SetUp();
        previous = pyxFnc;
        pyxFnc = &commands;
        // Both options are pinned because they bear on the printed numbers; with these values a
        // length reads back as it was given, such as 0.25 for a radius of 0.25.
        options.defaultIOUnits = 0;
        options.ObjectInfoInWorldCoords = 0;
    }
    void TearDown() override
    {
        // The commands object dies with the fixture, so the global pointer is put back before
        // anything else is taken down.
        pyxFnc = previous;
        ShapeObjectTest::TearDown();
    }

    // Declared before the commands, which take its address; members are constructed in this order.
    GlobalVariables options{std::string("/nonexistent")};
    OptionsCommands commands{&options};
    PyxFunctionality* previous = nullptr;
};

// The number of the row "label,131,value" of an Object Info text; false
// when the text has no such row.
bool rowValue(const std::string& text, const std::string& label, double& value)
{
    const std::string row = label + ",131,";
    // The label must open the text or follow a comma. A search for "Diameter" therefore does not
    // stop at "First Diameter", where a space comes before the word.
    std::size_t at = text.rfind(row, 0) == 0 ? 0 : text.find("," + row);
    if (at == std::string::npos)
        return false;
    // When the match began with a comma, this second search steps over it; either way the position
    // ends up on the first character of the value.
    at = text.find(row, at) + row.size();
    try {
        // The value runs to the next comma or, if there is none, to the end of the text. A value
        // that is no number, or is out of range, makes stod throw and counts as no row.
        value = std::stod(text.substr(at, text.find(',', at) - at));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

TEST_F(ObjectInfoRows, EveryLengthOfAPrintoutReadsBackAsItsOwnValue)
{
    struct Case {
        const char* what;
        // The object made, its Object Info text and the rows it must hold.
        std::function<std::pair<std::string, std::vector<std::pair<std::string, double>>>()> print;
    };
    const Case cases[] = {
        {"plane",
         [&] {
             // A slab of 1 mm at z = 4.5: the distance, the thickness and
             // the normal's last component all differ.
             std::vector<BoundaryPoint> outline;
             for (const Vector& p : {Vector(0, 0, 4.5), Vector(3, 0, 4.5), Vector(3, 2, 4.5), Vector(0, 2, 4.5)})
                 outline.emplace_back(p, 0);
             auto* plane = hang(new PlaneObject(makePlaneSlab(outline.data(), int(outline.size()), 0.001), node, ArPLANE),
                                "wall");
             Vector n, r;
             plane->getNormal(n, nullptr);
             plane->getRootPoint(r, nullptr);
             // The normal and distance are worked out from the plane itself, so the expected signs
             // hold whichever way the slab's normal points.
             return std::make_pair(plane->csvPrintout(false),
                                   std::vector<std::pair<std::string, double>>{
                                       {"Normal Z", n.z}, {"Distance", dotProduct(r, n)}, {"Thickness", 0.001}});
         }},
        {"sphere",
         [&] {
             // Three different numbers, so a row that repeats another row's text shows up.
             auto* sphere = hang(new SphereObject(Vector(1, 2, 3), 0.25, node), "ball");
             return std::make_pair(sphere->csvPrintout(false), std::vector<std::pair<std::string, double>>{
                                                                   {"Centre X", 1}, {"Centre Z", 3}, {"Radius", 0.25}});
         }},
        {"bend",
         [&] {
             // Centre (0, 0, 0), from (1, 0, 0) a quarter turn to (0, 1, 0).
             auto* bend = hang(new BendObject(Vector(1, 0, 0), Vector(0, 0, 0), Vector(0, 1, 0), 0.1,
                                              std::numbers::pi / 2, node),
                               "elbow");
             return std::make_pair(bend->csvPrintout(false),
                                   std::vector<std::pair<std::string, double>>{
                                       {"Diameter", 0.2}, {"Bend radius", 1.0}, {"Start X", 1}, {"End Y", 1}, {"End Z", 0}});
         }},
        {"cone",
         [&] {
             // The radii 0.2 and 0.1 print as diameters 0.4 and 0.2, and the length is 1.5 - 0.2 =
             // 1.3.
             auto* cone = hang(new ConeObject(Vector(0, 0, 0.2), Vector(0, 0, 1.5), 0.2, 0.1, node), "taper");
             return std::make_pair(cone->csvPrintout(false), std::vector<std::pair<std::string, double>>{
                                                                 {"First Diameter", 0.4},
                                                                 {"Second Diameter", 0.2},
                                                                 {"Length", 1.3},
                                                                 {"Start Z", 0.2},
                                                                 {"End Z", 1.5}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [text, rows] = c.print();
        for (const auto& [label, expected] : rows) {
            double value = 0;
            // A missing row ends the test here, with the whole text in the message, instead of
            // comparing the preset 0.
            ASSERT_TRUE(rowValue(text, label, value)) << label << " in " << text;
            // The tolerance leaves room for numbers rounded to four decimals, yet is far below the
            // differences between the rows of one object.
            EXPECT_NEAR(value, expected, 5e-5) << label << " in " << text;
        }
    }
}

}  // namespace
