// The 2D view option record and its pop-up: defaults, clipping setters, the
// mask list, the pop-up's life in its frame and the apply protocol.

#include "modeller/shell/BackingFrame.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/view2d/Options2D.h"
#include "modeller/view2d/Options2DPopUp.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QSpinBox>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "view2d_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                             : new QApplication(argc, argv);
    return *instance;
}

class Owner : public Options2D {
public:
    int applied = 0;
    bool lastForce = true;
    void applyOptions(bool force) override
    {
        ++applied;
        lastForce = force;
    }
    void getImageLimits(int& low, int& high, int&, int&) override
    {
        low = 11;
        high = 22;
    }
};

}  // namespace

TEST(Options2DRecord, StartsFromTheGlobalDefaultsAndSetsClipping)
{
    Options2D record;
    EXPECT_TRUE(record.masksChanged);
    EXPECT_EQ(record.maskOverlayCount, 0);
    record.initialiseFromGlobals();
    const GlobalVariables defaults;
    EXPECT_EQ(record.rangeClipNear, defaults.defaultRangeClippingNear);
    EXPECT_EQ(record.defaultRangeClipFar, defaults.defaultRangeClippingFar);
    EXPECT_EQ(record.intensityClipLow, defaults.defaultIntensityClippingLow);
    EXPECT_EQ(record.defaultIntensityClipHigh, defaults.defaultIntensityClippingHigh);
    EXPECT_TRUE(record.rangeClipOn && record.intensityClipOn && record.defaultRangeClipOn &&
                record.defaultIntensityClipOn);
    EXPECT_EQ(record.targetType, defaults.DefaultTargetType);
    EXPECT_EQ(record.popUp, nullptr);
    EXPECT_EQ(record.popUpNew, 1);

    record.intensityClipOn = record.rangeClipOn = false;
    record.setIntensityClipping(500, 100);
    EXPECT_EQ(record.intensityClipLow, 100);
    EXPECT_EQ(record.intensityClipHigh, 500);
    EXPECT_TRUE(record.intensityClipOn);
    record.setRangeClipping(100, 500);
    EXPECT_EQ(record.rangeClipNear, 100);
    EXPECT_EQ(record.rangeClipFar, 500);
    EXPECT_TRUE(record.rangeClipOn);
    int limits[4] = {400, 25000, 400, 25000};
    record.getImageLimits(limits[0], limits[1], limits[2], limits[3]);
    EXPECT_EQ(limits[1], 25000);
    record.showScanInformation("nothing to show it in");
}

TEST(Options2DRecord, MaskListAndItsChangedFlag)
{
    Options2D record;
    record.masksChanged = false;
    record.addMaskEntry(3, true);
    record.addMaskEntry(11, false);
    EXPECT_TRUE(record.masksChanged);
    ASSERT_EQ(record.maskList.size(), 2u);
    EXPECT_EQ(record.maskList[1].maskKind, 11);
    EXPECT_EQ(record.maskList[1].item, nullptr);
    record.masksChanged = false;
    record.clearMaskList();
    EXPECT_TRUE(record.maskList.empty());
    EXPECT_FALSE(record.masksChanged);
    EXPECT_STREQ(maskKindName(13), "Clip Low Intensity");
    EXPECT_STREQ(maskKindName(16), "");
    EXPECT_TRUE(maskKindHasCheckBox(4));
    EXPECT_FALSE(maskKindHasCheckBox(5));
}

TEST(Options2DRecord, PopUpShowsTheRecordAppliesAndGoesWithIt)
{
    app();
    QWidget workspace;
    workspace.resize(1200, 900);
    workspace.show();
    QPointer<BackingFrame> frame;
    {
        Owner owner;
        owner.initialiseFromGlobals();
        owner.addMaskEntry(3, true);
        owner.addMaskEntry(5, false);
        owner.headerParameters[7] = {"7", "Scanner", "X1", ""};
        // The pop-up is made by the default prompt box on the workspace.
        auto* popUp = new Options2DPopUp(&workspace, &owner, "Scan-1 [options]", 0);
        owner.popUp = popUp;
        popUp->fill();
        frame = popUp->getFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->title(), "Scan-1 [options]");
        EXPECT_EQ(popUp->limits[0], 11);
        EXPECT_EQ(popUp->limits[2], 400);
        EXPECT_EQ(popUp->header->topLevelItemCount(), 1);
        ASSERT_EQ(popUp->masks->topLevelItemCount(), 2);
        EXPECT_EQ(popUp->masks->topLevelItem(0)->text(0), "Deletion");
        EXPECT_EQ(owner.maskList[0].item, popUp->masks->topLevelItem(0));
        // Unticking a mask marks the masks changed.
        owner.masksChanged = false;
        popUp->masks->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        EXPECT_FALSE(owner.maskList[0].shown);
        EXPECT_TRUE(owner.masksChanged);
        owner.showScanInformation("rows 10");
        EXPECT_EQ(popUp->imageInfo(), "rows 10");
        popUp->intensityHigh->setValue(900);
        popUp->intensityClipping->setChecked(false);
        popUp->apply();
        EXPECT_EQ(owner.applied, 1);
        EXPECT_FALSE(owner.lastForce);
        EXPECT_EQ(owner.intensityClipHigh, 900);
        EXPECT_FALSE(owner.intensityClipOn);
        // Dismissed, it hides; raised again, it is back and no longer new.
        frame->dismiss();
        EXPECT_FALSE(frame->isVisible());
        owner.raisePopUp();
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(owner.popUpNew, 0);
    }
    EXPECT_TRUE(frame.isNull());
}
