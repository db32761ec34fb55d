// The 3D option record: its start from the program's options, the calls it
// makes on its window, and the dialog it may or may not have.

#include "modeller/view3d/Options3D.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A window's side of the record: what the record hands it.
class RecordingWindow : public Options3D {
public:
    // std::to_string writes six decimals, so a near distance of 0.1 is kept as "near 0.100000";
    // the expected strings below rely on that form.
    void setOglClassNearr(double d) override { calls.push_back("near " + std::to_string(d)); }
    void setOglClassFarr(double d) override { calls.push_back("far " + std::to_string(d)); }
    // Kept out of calls, so the exact list compared after initialiseFromOptions holds no entry for
    // it.
    void setOglClassDeltaInc(double d) override { delta = d; }
    void setOglClassSubDraw(int n) override { calls.push_back("subdraw " + std::to_string(n)); }
    void setOglClassSubDrawStore(int n) override { calls.push_back("store " + std::to_string(n)); }
    // Each element is its own index, so a 15 in recordViewRotation[15] can be traced to this
    // method.
    void getOglClassTR(double m[16]) const override
    {
        for (int i = 0; i < 16; ++i)
            m[i] = i;
    }
    std::vector<std::string> calls;
    double delta = 0;
};

struct Dialog : Options3DPopUp {
    void setConNearClipping(double d) override { nearShown = d; }
    void setFastDrawing(bool on) override { fast = on ? 1 : 0; }
    void setPointCountFields(const std::string& count, const std::string&) override { countShown = count; }
    void setInformation(const std::string& text) override { information = text; }
    void hide() override { hidden = true; }
    // The -1 here and in fast means that no call has arrived, which a shown 0 or false could not
    // tell apart.
    double nearShown = -1;
    int fast = -1;
    std::string countShown, information;
    bool hidden = false;
};

TEST(Options3D, TheRecordStartsWithItsDefaultsAndHandsTheWindowItsValues)
{
    RecordingWindow w;
    EXPECT_EQ(w.dialogShown, 1);
    EXPECT_DOUBLE_EQ(w.deltaIncrement, 0.02);
    EXPECT_FLOAT_EQ(w.lightTable[0].position[0], -100000.0f);
    EXPECT_FLOAT_EQ(w.lightTable[6].position[2], 100000.0f);
    EXPECT_EQ(w.iterations, 10);
    EXPECT_DOUBLE_EQ(w.getMeshingValue0(), 0.02);
    EXPECT_EQ(w.getMeshingCount0(), 2);
    w.flyingSensitivity = 0.05;
    w.initialiseFromOptions();  // no program options: the record's own values
    EXPECT_DOUBLE_EQ(w.delta, 0.05);
    // The whole list is compared, so both the order of the calls and the absence of further ones
    // are fixed.
    EXPECT_EQ(w.calls, (std::vector<std::string>{"near 0.100000", "far 100.000000", "subdraw 1", "store 4"}));
    EXPECT_EQ(w.recordViewRotation[15], 15.0);
    EXPECT_FALSE(w.facetFlag);
}

TEST(Options3D, InformationInGroupsOfThreeBecomesLines)
{
    // With at least three fields, every third comma becomes a newline and the others tabs. "a,b"
    // has only two fields and is returned unchanged, while "x,," counts as three, two of them
    // empty.
    EXPECT_EQ(Options3D::informationText("a,b,c,d,e,f"), "a\tb\tc\nd\te\tf");
    EXPECT_EQ(Options3D::informationText("a,b"), "a,b");
    EXPECT_EQ(Options3D::informationText("x,,"), "x\t\t");
}

TEST(Options3D, WithoutADialogOnlyTheRecordChanges)
{
    RecordingWindow w;
    w.setNearShown(2.5);
    w.setFastDrawingShown(true);
    w.showCloudPointCount(12);
    w.showInformation("a,b,c");
    w.refreshDialog();
    w.hideDialog();
    EXPECT_TRUE(w.fastDrawing);
    EXPECT_EQ(w.dialogShown, 0);
    // The near distance reaches the window without a dialog, and being last shows that the five
    // calls after it add nothing to the list.
    EXPECT_EQ(w.calls.back(), "near 2.500000");

    auto owned = std::make_unique<Dialog>();
    // Taken before the move, because owned is empty afterwards. Reading through d later depends on
    // w keeping the dialog alive, also after hideDialog.
    Dialog* d = owned.get();
    w.setDialog(std::move(owned));
    w.setNearShown(3);
    w.setFastDrawingShown(false);
    w.showCloudPointCount(42);
    w.showInformation("1,2,3,4,5,6");
    w.hideDialog();
    EXPECT_DOUBLE_EQ(d->nearShown, 3.0);
    EXPECT_EQ(d->fast, 0);
    EXPECT_EQ(d->countShown, "42");
    EXPECT_EQ(d->information, "1\t2\t3\n4\t5\t6");
    EXPECT_TRUE(d->hidden);
}

}  // namespace
