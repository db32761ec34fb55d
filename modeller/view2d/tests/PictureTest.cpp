// The picture window: its zoom choice from the picture's size, the magenta
// frame, and a picture too large to magnify refusing every zoom.

#include "modeller/view2d/Picture.h"

#include "modeller/shell/MessageBox.h"

#include "core/NativePath.h"
#include "tests/support/RemovedAtScopeEnd.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

QApplication& app()
{
    // QApplication keeps a reference to argc and to the argument array, so all three must live as
    // long as it does.
    static int argc = 1;
    static char name[] = "view2d_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, so an existing one is reused. The one made
    // here is never deleted.
    static QApplication* instance = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                             : new QApplication(argc, argv);
    return *instance;
}

std::vector<std::string> refusals;
int recordRefusal(const char* text, int)
{
    refusals.emplace_back(text);
    return 1;
}

std::string writePicture(const QTemporaryDir& dir, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The modulo keeps each channel within a byte: column 300 gives red 44.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 128));
    // The size becomes part of the name, as in p40x30.png for 40 x 30; the attach test expects
    // that name in the title.
    const QString path = dir.filePath(QString("p%1x%2.png").arg(width).arg(height));
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(image.save(path));
    return path.toStdString();
}

}  // namespace

TEST(PictureWindow, ZoomChoiceFollowsThePictureSize)
{
    app();
    QTemporaryDir dir;
    QWidget workspace;
    Picture picture(&workspace, "picture", writePicture(dir, 3000, 1000));
    EXPECT_EQ(picture.frameColourType(), 4);
    EXPECT_TRUE(picture.isPicture());
    EXPECT_EQ(picture.largestMagnification(), 8);
    EXPECT_EQ(picture.zoomItems(), QStringList({"0.125", "0.25", "0.5", "1", "2", "4", "8", "16", "32", "64", "128"}));
    EXPECT_EQ(picture.getFrame()->comboBox()->count(), 11);
    EXPECT_EQ(picture.imageKind, 2);
    // Fitted into 800 x 800 when it opens.
    EXPECT_DOUBLE_EQ(picture.scale, 0.25);
    // Not attached to a plan: only the attaching is offered.
    ASSERT_EQ(picture.getFrame()->getPopupMenu()->actions().size(), 1);
    // The size check above is an ASSERT, so this index is not reached with an empty menu.
    EXPECT_EQ(picture.getFrame()->getPopupMenu()->actions()[0]->text(), "&Attach to Plan");
    picture.activateWindow();
    EXPECT_EQ(getActivePicture(), &picture);
}

// A picture named in the suite's form, with a byte that is not UTF-8 (a
// name from an older system), is opened as that file and titled as this
// system writes paths.
TEST(PictureWindow, APictureIsOpenedByTheBytesOfItsSuiteName)
{
    app();
    QTemporaryDir dir;
    // A lone E9 byte followed by a full stop is not valid UTF-8. The full stop also ends the hex
    // escape, which would otherwise take in further hex digits.
    const std::string native = dir.path().toStdString() + "/caf\xE9.png";
    // Declared after dir, so it is destroyed first, while the directory still exists.
    const RemovedAtScopeEnd removed(native);
    // The picture is saved under a plain name and then renamed through the C library, which takes
    // the bytes as they are given.
    ASSERT_EQ(std::rename(writePicture(dir, 40, 30).c_str(), native.c_str()), 0);
    QWidget workspace;
    Picture picture(&workspace, "picture", suitePath(native));
    EXPECT_EQ(picture.srcWidth, 40);
    EXPECT_EQ(picture.srcHeight, 30);
    EXPECT_EQ(picture.windowTitle(), nativeQPath(suitePath(native)));
    EXPECT_FALSE(picture.windowTitle().contains('\\'));
}

TEST(PictureWindow, APictureTooLargeToMagnifyRefusesEveryZoom)
{
    app();
    refusals.clear();
    setScrollMessageCallback(&recordRefusal);
    QTemporaryDir dir;
    QWidget workspace;
    Picture picture(&workspace, "picture", writePicture(dir, 16384, 4));
    EXPECT_EQ(picture.largestMagnification(), 0);
    const QStringList items = picture.zoomItems();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.first(), "1");
    const double before = picture.scale;
    // Picking 1, enlarging and shrinking must each be refused, giving three messages and leaving
    // the scale as it was.
    picture.zoomPicked("1");
    picture.resizeImage(2.0);
    picture.resizeImage(0.5);
    EXPECT_DOUBLE_EQ(picture.scale, before);
    ASSERT_EQ(refusals.size(), 3u);
    for (const std::string& text : refusals)
        EXPECT_EQ(text, "Image is already at maximum resolution.");
    EXPECT_FALSE(picture.displayPixmap.isNull());
}

namespace {

std::vector<std::string> shownMessages;
int keepShown(const char* text, int)
{
    shownMessages.emplace_back(text);
    return 1;
}
int planAnswer = 0;
std::vector<int> planCalls;
int attachedPlan = 0;
// Records every operation, even one it refuses, and returns planAnswer. An accepted attach
// (operation 0) sets the data and the model name; a detach changes nothing here, so the cleared
// data seen later is the picture's own doing.
int planSide(Picture* picture, int operation)
{
    planCalls.push_back(operation);
    if (planAnswer == 0 && operation == 0) {
        // The address serves as an identity to compare with; the number in attachedPlan is not
        // used.
        picture->setPictureData(&attachedPlan);
        picture->setPlanModelName("Site A");
    }
    return planAnswer;
}

// Reads the menu afresh on each call, since its entries change with attaching.
QStringList menuTexts(Picture& picture)
{
    QStringList texts;
    for (QAction* action : picture.getFrame()->getPopupMenu()->actions()) texts << action->text();
    return texts;
}

}  // namespace

TEST(PictureWindow, AttachRelocateAndDetachGoThroughThePlanSide)
{
    app();
    QTemporaryDir dir;
    QWidget workspace;
    shownMessages.clear();
    planCalls.clear();
    const MessageBoxEntry before = setMessageBoxEntry(&keepShown);
    picturePlanHook = nullptr;
    {
        // This scope ends the picture before the hook and the message box entry are put back.
        Picture picture(&workspace, "picture", writePicture(dir, 40, 30));
        // Without plans, or without an attached plan, each entry says so.
        EXPECT_EQ(picture.attachToPlan(), 1);
        EXPECT_EQ(picture.relocateWithinPlan(), 1);
        EXPECT_EQ(picture.detachFromPlan(), 1);
        EXPECT_EQ(shownMessages, std::vector<std::string>({"No active Plan! First select a Model with attached Plan(s).",
                                                           "This Picture is not attached to any Plan!",
                                                           "This Picture is not attached to any Plan!"}));

        picturePlanHook = &planSide;
        planAnswer = 4;
        EXPECT_EQ(picture.attachToPlan(), 4) << "the plan side's refusal is passed on";
        EXPECT_EQ(menuTexts(picture), QStringList({"&Attach to Plan"}));
        planAnswer = 0;
        EXPECT_EQ(picture.attachToPlan(), 0);
        EXPECT_STREQ(picture.getTitle(), "p40x30.png [model Site A]");
        EXPECT_EQ(menuTexts(picture), QStringList({"&Relocate within Plan", "&Detach from Plan"}));
        EXPECT_EQ(picture.relocateWithinPlan(), 0);

        int closes = 0;
        picture.setCloseHandler([&] { ++closes; });
        planAnswer = 3;
        EXPECT_EQ(picture.detachFromPlan(), 3);
        EXPECT_EQ(closes, 0) << "a refused detach keeps the window";
        EXPECT_EQ(picture.getPictureData(), &attachedPlan);
        planAnswer = 0;
        EXPECT_EQ(picture.detachFromPlan(), 0);
        EXPECT_EQ(picture.getPictureData(), nullptr);
        EXPECT_EQ(closes, 1) << "a detached picture's window goes";
        // Refused and accepted attach, relocate, then refused and accepted detach. The three calls
        // made without a hook left no entry.
        EXPECT_EQ(planCalls, std::vector<int>({0, 0, 1, 2, 2}));
    }
    picturePlanHook = nullptr;
    setMessageBoxEntry(before);
}
