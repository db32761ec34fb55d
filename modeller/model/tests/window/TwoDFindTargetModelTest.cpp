// The 2D window's "Find Target" over a box of a scan shown from a model: the
// box's plane and its checkerboard centre become objects of the scan node.

#include "RegistrationTestModel.h"

#include "modeller/primitives/PlaneObject.h"
#include "modeller/primitives/PointObject.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/view2d/TwoDrawClass.h"

#include "scan/tests/ScanImageFixtures.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// The message hook is a plain function with no state of its own, so its calls are collected in
// this file-level list, which the test clears before use.
std::vector<std::string> shown;
// Stands in for the message box: a text "No plane" of kind 2 is kept as "No plane/2", and 0 is
// returned as the answer.
int record(const char* text, int kind)
{
    shown.push_back(std::string(text) + "/" + std::to_string(kind));
    return 0;
}

class TwoDFindTargetModel : public RegistrationModelTest {};

}  // namespace

TEST_F(TwoDFindTargetModel, TheBoxGivesAPlaneAndTheCentrePointOnIt)
{
    testApplication();
    const MessageBoxEntry previous = setMessageBoxEntry(&record);
    shown.clear();
    RotVkNode* viewpoint = addViewpointAt("V1", Vector(), Vector());
    auto* node = new ImageNode(window.get(), viewpoint, "ImageNode");

    // A full turn of 120 columns, 3 degrees apart, rows half a degree: a
    // ceiling 2.5 m above the scanner with a checkerboard round (30, 40).
    WZCImage scan;
    makeScan(scan, 120, 80);
    scan.rowStepValue = 28;
    for (size_t x = 0; x < scan.encoderList().size(); ++x)
        scan.encoderList()[x].w2 = int32_t(300 * x);
    // Every pixel first gets the same range, so that computePoint has a point to give for each
    // direction below.
    for (int x = 0; x < 120; ++x)
        for (int y = 0; y < 80; ++y) {
            scan.rangeImageRef().setPixel(x, y, 3000);
            scan.fineRangeImageRef().setPixel(x, y, 0);
        }
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 80; ++y) {
            float p[3] = {0, 0, 0};
            // The height p[2] is a divisor two lines on, so a pixel without a point has to end the
            // test here.
            ASSERT_TRUE(scan.computePoint(x, y, p));
            const double length = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
            // The slant range to a level ceiling is its height times length / p[2]. A direction
            // (3, 0, 4) has length 5, so its range is 2500 * 5 / 4 = 3125.
            scan.rangeImageRef().setPixel(x, y, uint32_t(std::lround(2500.0 * length / p[2])));
            // The product of the two tanh terms changes sign across column 30 and across row 40.
            // Pixel (20, 28) comes out near 15000, (40, 28) near 1000, and the two dividing lines
            // at 8000.
            scan.intensityImageRef().setPixel(
                x, y, uint32_t(8000.0 + 7000.0 * std::tanh((x - 30) / 1.5) * std::tanh((y - 40) / 1.5)));
        }
    scan.clearTargets();
    scan.setImageType(1);

    {
        twoDrawClass_c view(nullptr);
        view.setScanImage(&scan);
        view.setImageKind(0);
        view.setThreeDrawWindow(window.get());
        view.setOwnerNode(node);
        // Columns 20 to 40 and rows 28 to 52 put the box's middle at (30, 40), on the
        // checkerboard's corner.
        auto* box = new PartialBox_c;
        box->ix1 = 20;
        box->iy1 = 28;
        box->ix2 = 40;
        box->iy2 = 52;
        view.partials.addTail(box);
        const int before = node->getObjectList().length();
        // False is the expected answer here even though objects are made; success shows in the
        // silent message list and the two new objects.
        EXPECT_FALSE(view.findTarget());
        EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown.front());

        PlaneObject* plane = nullptr;
        PointObject* point = nullptr;
        for (ThreeDEntity* object : listElements(node->getObjectList())) {
            if (auto* p = dynamic_cast<PlaneObject*>(object)) plane = p;
            if (auto* p = dynamic_cast<PointObject*>(object)) point = p;
        }
        EXPECT_EQ(node->getObjectList().length(), before + 2);
        EXPECT_NE(plane, nullptr);
        ASSERT_NE(point, nullptr);
        Vector at;
        point->getCentre(at, nullptr);
        EXPECT_NEAR(at.z, 2.5, 0.01) << "the centre lies on the ceiling";
        // Near the checkerboard's corner, pixel (30, 40).
        float corner[3] = {0, 0, 0};
        ASSERT_TRUE(scan.computePoint(30, 40, corner));
        EXPECT_LT(vectorLength(at - Vector(corner[0], corner[1], corner[2])), 0.2);
        // The scan is a local of the test, so the view lets go of it before it is destroyed.
        view.setScanImage(nullptr);
        view.partials.freeNodes(1);
    }
    // The hook outlasts the test, so the previous one goes back in.
    setMessageBoxEntry(previous);
}
