// Tools > Data Points > Remove Noise and Restore Data Points, chosen from
// the main window's menu over a model window whose viewpoint holds a
// loaded scan: the noise mask takes the values of its dialog, Cancel masks
// nothing and says so, and deleted points come back.

#include "MainWindowFixture.h"
#include "ModelWindowEntries.h"

#include <modeller/dialogs/ScanProcessingPrompts.h>
#include <modeller/model/ImageNode.h>
#include <modeller/model/ModelServices.h>
#include <modeller/model/RotVkNode.h>
#include <modeller/solids/SolidRegistry.h>
#include <modeller/view3d/ActiveThreeDrawWindow.h>
#include <modeller/view3d/ThreeDrawClass.h>

#include <kernel/Startup.h>
#include <scan/images/WZCImage.h>
#include <scan/masks/ImageMask.h>
#include <scan/tests/ScanImageFixtures.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

MaskMixedPixelsPopUp* shownNoiseDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<MaskMixedPixelsPopUp*>(widget); dialog != nullptr && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Answers the noise dialog when it shows: the neighbour count and angle
// with OK, or Cancel when count is 0. The poll goes with its owner.
void answerNoiseDialog(QObject* owner, int count, const char* angle)
{
    auto* poll = new QTimer(owner);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, count, angle] {
        MaskMixedPixelsPopUp* dialog = shownNoiseDialog();
        if (dialog == nullptr) return;
        poll->stop();
        poll->deleteLater();
        if (count == 0) {
            QTest::mouseClick(dialog->thinButtonCancel, Qt::LeftButton);
            return;
        }
        dialog->mixedNeightboursComboBox->setCurrentIndex(dialog->mixedNeightboursComboBox->findText(QString::number(count)));
        dialog->mixedPixelsRejAngleTextField->setText(angle);
        QTest::mouseClick(dialog->thinButtonOk, Qt::LeftButton);
    });
    poll->start();
}

class ScanPointEntriesTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        pyxFnc = real.get();
        ASSERT_EQ(registerSolidClasses(), 14);
        api_stop_modeller();
        ASSERT_TRUE(api_start_modeller(0).ok());
        setMessageCallback(showMessage);
        model = std::make_unique<threeDrawMulti_c>();
        auto* viewpoint = new RotVkNode(model.get(), model->getRootNode(), "ViewNode");
        viewpoint->setName("Station");
        // A 9 x 9 scan of even ranges whose centre pixel stands out from
        // its four neighbours: the one mixed pixel.
        scan = new WZCImage;
        makeScan(*scan, 9, 9);
        for (int c = 0; c < 9; ++c)
            for (int r = 0; r < 9; ++r) scan->rangeImageRef().setPixel(c, r, 3000);
        for (auto [dc, dr] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
            scan->rangeImageRef().setPixel(4 + dc, 4 + dr, 9000);
        scan->azimuthCountsPerLine = 10.0f;
        scan->azimuthCountsPerRevolution = 36000;
        scan->rowStepValue = 10;
        scan->elevationCountsPerRevolution = 36000;
        auto* node = new ImageNode(model.get(), viewpoint, "ImageNode");
        node->setName("s1");
        node->adoptImage(scan);
        setActiveThreeDrawWindow(model.get());
        messages.clear();
    }
    void TearDown() override
    {
        setActiveThreeDrawWindow(nullptr);
        model.reset();
        setMessageCallback(nullptr);
        api_stop_modeller();
        MainWindowTest::TearDown();
    }
    bool masked(int column, int row) { return !scan->getImageMask(MixedPixelMask, false)->testPixel(row, column); }
    void choose(const char* name)
    {
        QAction* entry = action(name);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->isEnabled()) << name;
        entry->trigger();
        // A tool of the menu, its toggle is off again once it has run.
        EXPECT_FALSE(entry->isChecked()) << name;
    }

    std::unique_ptr<threeDrawMulti_c> model;
    WZCImage* scan = nullptr;
};

TEST_F(ScanPointEntriesTest, RemoveNoiseMasksWithTheDialogsValuesAndCancelMasksNothing)
{
    answerNoiseDialog(window.get(), 0, "");
    choose("toolsDataPointsMixedPixelsAction");
    EXPECT_EQ(messages, std::vector<std::string>{"Mixed pixel mask cancelled."});
    EXPECT_FALSE(masked(4, 4));

    // Four neighbours stand out: four votes are not enough, three are.
    messages.clear();
    answerNoiseDialog(window.get(), 4, "80");
    choose("toolsDataPointsMixedPixelsAction");
    EXPECT_FALSE(masked(4, 4));
    answerNoiseDialog(window.get(), 3, "80");
    choose("toolsDataPointsMixedPixelsAction");
    EXPECT_TRUE(masked(4, 4));
    EXPECT_FALSE(masked(2, 2));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ScanPointEntriesTest, RestoreDataPointsBringsTheDeletedPointsBack)
{
    scan->deletePixel(2, 3);
    scan->deletePixel(6, 6);
    scan->rebuildDrawMask();
    ASSERT_FALSE(scan->getDrawMask().testPixel(2, 3));
    choose("toolsDataPointsShowAllAction");
    EXPECT_TRUE(scan->getImageMask(DeletionMask, false)->testPixel(2, 3));
    EXPECT_TRUE(scan->getDrawMask().testPixel(2, 3));
    EXPECT_TRUE(scan->getDrawMask().testPixel(6, 6));
    EXPECT_TRUE(messages.empty());
}

}  // namespace
