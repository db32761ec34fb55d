/*
 * Runs locateTarget on small scans built in memory and checks its four effects: the returned
 * pointer, the type written to the caller's record, the scan's target list and the messages shown.
 * A named target that is located comes back as the entry stored in the scan, while refusals and
 * failures return null and leave the list as it was. Two pieces of state outlive a call, the
 * message hook and the patch pick state. The tests therefore install the hook through a scoped
 * object and reset the pick state before searching for a patch target.
 */
#include "TargetLocate.h"
#include "TargetLocation.h"

#include "scan/images/WZCImage.h"
#include "scan/targets/TargetPos.h"
#include "scan/tests/ScanImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

using namespace targets;

namespace {

// Collects messages instead of showing them for as long as an object lives. The list and the hook
// are static because a plain function pointer is installed, so the constructor empties what an
// earlier test left. Objects must not be nested: the inner destructor would remove the hook for
// the outer one too.
struct TargetMessages {
    static inline std::vector<std::pair<std::string, int>> shown;
    static int hook(const char* text, int kind)
    {
        // A std::string must not be built from a null pointer, so null text is recorded as empty.
        shown.emplace_back(text ? text : "", kind);
        return 0;
    }
    TargetMessages()
    {
        shown.clear();
        setTargetMessageHook(hook);
    }
    ~TargetMessages() { setTargetMessageHook(nullptr); }
};

TargetPos pick(const char* name, float x, float y)
{
    TargetPos t;
    t.name = name;
    t.x = x;
    t.y = y;
    return t;
}

}  // namespace

TEST(LocateTarget, RefusesCodesOutsideTheTypesAndScansWithoutData)
{
    TargetMessages messages;
    WZCImage scan;
    makeScan(scan, 60, 40);
    scan.setImageType(1);
    const size_t before = scan.getTargets().size();
    // -1 and 6 lie just outside the valid codes 0 to 5. The code is written to the record even
    // though it is refused.
    for (int code : {-1, 6, 9}) {
        TargetPos record = pick("T1", 30, 20);
        EXPECT_EQ(locateTarget(record, false, scan, code, nullptr), nullptr) << code;
        EXPECT_EQ(record.kind, code);
    }
    WZCImage empty;
    TargetPos record = pick("T1", 30, 20);
    record.kind = 3;
    // Passing true as the second argument protects the record's type: it stays 3 although code 0
    // is requested. These refusals are silent, unlike a search that fails.
    EXPECT_EQ(locateTarget(record, true, empty, 0, nullptr), nullptr);
    EXPECT_EQ(record.kind, 3) << "the record keeps its type when asked to";
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(scan.getTargets().size(), before);
}

TEST(LocateTarget, AnUnlocatedPatchTargetIsReportedByNameAndNothingIsAdded)
{
    TargetMessages messages;
    patchPickState() = PatchPickState();
    WZCImage scan;
    makeScan(scan, 60, 40);
    scan.setImageType(1);
    const size_t before = scan.getTargets().size();
    // A plain intensity ramp has no saddle; the name is shown as it stands,
    // even when it looks like a format.
    for (int code : {0, 1, 3, 5}) {
        messages.shown.clear();
        // The percent signs would be expanded if the name were ever used as a format string; the
        // message must repeat them unchanged.
        TargetPos record = pick("T%s%d.9", 30, 20);
        EXPECT_EQ(locateTarget(record, false, scan, code, nullptr), nullptr) << code;
        ASSERT_EQ(messages.shown.size(), 1u) << code;
        EXPECT_EQ(messages.shown[0].first, "Problem locating target T%s%d.9 !\n");
        EXPECT_EQ(messages.shown[0].second, 1);
        EXPECT_EQ(record.kind, code);
    }
    EXPECT_EQ(scan.getTargets().size(), before);
}

TEST(LocateTarget, AFailedSphereFitIsReportedAndStoresNothing)
{
    TargetMessages messages;
    WZCImage scan;
    makeScan(scan, 60, 40);
    scan.setImageType(1);
    // Nothing around the pick is usable, so no sphere can be fitted.
    scan.getImageMask(DeletionMask, false)->setAll(0);
    // The deletion mask is changed first and the draw mask rebuilt afterwards, so that the draw
    // mask takes the deletion into account.
    scan.rebuildDrawMask();
    const size_t before = scan.getTargets().size();
    TargetPos record = pick("S%n1", 30, 20);
    EXPECT_EQ(locateTarget(record, false, scan, SphereTarget, nullptr), nullptr);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].first, "Problem locating target S%n1 !\n");
    EXPECT_EQ(messages.shown[0].second, 1);
    EXPECT_EQ(scan.getTargets().size(), before);
    EXPECT_EQ(scan.findTarget("S%n1"), nullptr);
}

TEST(LocateTarget, ALocatedCheckerboardIsAddedWithItsTypeAndSymbol)
{
    TargetMessages messages;
    struct Case {
        int code;
        int symbol;
    };
    for (const Case c : {Case{0, 115}, Case{1, 114}, Case{3, 120}, Case{5, 120}}) {
        // Needed for each case: the same pixel is picked every time, and a repeated pick nearby
        // would cut the width limit from 40 to 20 pixels.
        patchPickState() = PatchPickState();
        WZCImage scan;
        makeScan(scan, 120, 80);
        scan.setImageType(1);
        // Intensities run from 1000 to 15000 with the saddle at pixel (60, 40). They stay
        // positive, so the cast to unsigned is well defined, and the pick below is deliberately a
        // few pixels off the centre.
        for (int x = 0; x < 120; ++x)
            for (int y = 0; y < 80; ++y)
                scan.intensityImageRef().setPixel(
                    x, y, uint32_t(8000.0 + 7000.0 * std::tanh((x - 60) / 1.5) * std::tanh((y - 40) / 1.5)));
        TargetPos record = pick("B7", 62.4f, 38.9f);
        TargetPos* entry = locateTarget(record, false, scan, c.code, nullptr);
        ASSERT_NE(entry, nullptr) << c.code;
        EXPECT_EQ(entry, scan.findTarget("B7"));
        EXPECT_EQ(entry->getSymbol(), c.symbol);
        // Codes 3 and 5 share symbol 120, so the type has to be checked as well as the symbol.
        EXPECT_EQ(entry->kind, c.code);
        EXPECT_EQ(entry->flags & 1, 1);
        EXPECT_EQ(entry->hasOrientation, 0);
        // This scan's pixels are far wider than tall, so the patch is a
        // flat strip; the centre's accuracy is the finder's own tests'.
        EXPECT_GE(entry->x, 22.0f);
        // The pick is cut to pixel (62, 38), and the first-pick limit of 40 gives columns 22 to
        // 102. The row bounds are 38 - 8 and 38 + 8.
        EXPECT_LE(entry->x, 102.0f);
        EXPECT_GE(entry->y, 30.0f);
        EXPECT_LE(entry->y, 46.0f);
        EXPECT_TRUE(messages.shown.empty());
    }
}

TEST(LocateTarget, AFlatTargetTakesTheFittedPlaneTurnedTowardsTheScanner)
{
    TargetMessages messages;
    WZCImage scan;
    makeScan(scan, 120, 80);
    scan.setImageType(1);
    TargetPos record = pick("F1", 60, 40);
    TargetPos* entry = locateTarget(record, false, scan, FlatTarget, nullptr);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->getSymbol(), 126);
    EXPECT_EQ(entry->kind, FlatTarget);
    EXPECT_EQ(entry->hasOrientation, 1);
    // A flat target keeps the picked pixel, whereas a checkerboard moves to the centre that was
    // found.
    EXPECT_EQ(entry->x, 60.0f);
    EXPECT_EQ(entry->y, 40.0f);
    // The normal faces the scanner from the picked pixel's point, and the
    // position lies on the line of sight through it.
    float q[3] = {0, 0, 0};
    ASSERT_TRUE(scan.computePoint(60, 40, q));
    const Vector pixel(q[0], q[1], q[2]);
    const Vector n(entry->orientation), p(entry->position);
    // The scanner is at the origin, so the pixel's point is also the viewing direction; a normal
    // facing the scanner has a product with it that is not positive.
    EXPECT_LE(n * pixel, 0.0);
    EXPECT_NEAR(vectorLength(n), 1.0, 1e-5);
    // The cross product vanishes when the position and the pixel's point are parallel, i.e. on one
    // line of sight. Its size grows with both lengths, so the tolerance below is scaled by them.
    const Vector cross(p.y * pixel.z - p.z * pixel.y, p.z * pixel.x - p.x * pixel.z, p.x * pixel.y - p.y * pixel.x);
    EXPECT_NEAR(vectorLength(cross), 0.0, 1e-4 * vectorLength(pixel) * std::max(1.0, vectorLength(p)));
    EXPECT_TRUE(messages.shown.empty());

    // Unnamed: located but not added.
    const size_t before = scan.getTargets().size();
    TargetPos unnamed = pick("", 60, 40);
    // A null return therefore does not by itself mean that the fit failed.
    EXPECT_EQ(locateTarget(unnamed, false, scan, FlatTarget, nullptr), nullptr);
    EXPECT_EQ(scan.getTargets().size(), before);
}
