/*
 * Checks a popup whose single checkbox edits one of two global switches, chosen by the mode last
 * set. Each test builds its own popup on a button in a shown host window, drives it by calls or by
 * sent events, and reads the switches back. As the switches outlive a test, the fixture clears
 * them before and after each one.
 */
#include "MainWindowFixture.h"
#include "StructuralOptionsPopup.h"

#include <ProcessFlags.h>

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

class FitOptionsPopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget is constructed.
        testApplication();
        structureFitConstraints = false;
        pipeworkFitConstraints = false;
        hostWindow = std::make_unique<QWidget>();
        hostWindow->setGeometry(300, 200, 200, 100);
        // The host window owns the button as its Qt parent, so the fixture never deletes it.
        anchor = new QPushButton("Fit Options", hostWindow.get());
        anchor->setGeometry(40, 30, 60, 20);
        hostWindow->show();
    }
    void TearDown() override
    {
        structureFitConstraints = false;
        pipeworkFitConstraints = false;
    }

    std::unique_ptr<QWidget> hostWindow;  // made after the application
    QPushButton* anchor = nullptr;
};

TEST_F(FitOptionsPopupTest, LayoutAndStartingState)
{
    StructuralOptionsPopup popup(anchor);
    EXPECT_EQ(popup.objectName(), "structuralOptionsPopup");
    EXPECT_FALSE(popup.isVisible());
    // A widget with a parent is normally embedded in it; being a window lets this one be placed in
    // screen coordinates.
    EXPECT_TRUE(popup.isWindow());
    EXPECT_TRUE(popup.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(popup.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(popup.parentWidget(), anchor);
    auto* frame = popup.findChild<QFrame*>("frame1");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->frameShape(), QFrame::StyledPanel);
    auto* box = popup.findChild<QCheckBox*>("constraintsCheckBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Using constraints");
    EXPECT_FALSE(popup.structureMode());
    EXPECT_FALSE(popup.pipeMode());
    // Without a mode the box edits neither switch.
    box->setChecked(true);
    EXPECT_FALSE(structureFitConstraints);
    EXPECT_FALSE(pipeworkFitConstraints);
}

TEST_F(FitOptionsPopupTest, EachToolSetShowsAndEditsItsOwnSwitch)
{
    StructuralOptionsPopup popup(anchor);
    popup.setMode(true, false);
    EXPECT_FALSE(popup.constraintsBox()->isChecked());
    popup.constraintsBox()->setChecked(true);
    EXPECT_TRUE(structureFitConstraints);
    EXPECT_FALSE(pipeworkFitConstraints);

    popup.setMode(false, true);
    EXPECT_FALSE(popup.constraintsBox()->isChecked());  // the pipework switch, not the structure one
    EXPECT_TRUE(structureFitConstraints);               // showing it changed nothing
    popup.constraintsBox()->setChecked(true);
    EXPECT_TRUE(pipeworkFitConstraints);
    popup.constraintsBox()->setChecked(false);
    EXPECT_FALSE(pipeworkFitConstraints);
    EXPECT_TRUE(structureFitConstraints);

    // The box was last left unchecked for pipework, so a tick here can only come from re-reading
    // the structure switch.
    popup.setMode(true, false);
    EXPECT_TRUE(popup.constraintsBox()->isChecked());
}

TEST_F(FitOptionsPopupTest, StatesAboveOneCountAsOn)
{
    StructuralOptionsPopup popup(anchor);
    popup.setMode(false, true);
    // Called directly, past the box: Qt::Checked is 2, so a test for exactly 1 would miss it.
    popup.constraintChanged(Qt::Checked);  // 2
    EXPECT_TRUE(pipeworkFitConstraints);
    popup.constraintChanged(Qt::Unchecked);
    EXPECT_FALSE(pipeworkFitConstraints);
}

TEST_F(FitOptionsPopupTest, OpensLeftOfTheAnchorLevelWithItsTop)
{
    StructuralOptionsPopup popup(anchor);
    popup.popup(anchor);
    EXPECT_TRUE(popup.isVisible());
    // pos() is relative to the parent, so the host does the mapping: (40, 30) in a host at (300,
    // 200) gives (340, 230).
    const QPoint anchorCorner = hostWindow->mapToGlobal(anchor->pos());
    EXPECT_EQ(popup.x() + popup.width(), anchorCorner.x());
    EXPECT_EQ(popup.y(), anchorCorner.y());
    popup.hide();
    EXPECT_FALSE(popup.isVisible());
    const QPoint before = popup.pos();
    popup.popup(nullptr);  // no anchor: where it was
    EXPECT_EQ(popup.pos(), before);
}

TEST_F(FitOptionsPopupTest, HidesAfterTheMouseLeavesUnlessItComesBack)
{
    StructuralOptionsPopup popup(anchor);
    popup.setMode(true, false);
    popup.popup(anchor);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup, 30000));

    // Events are sent by hand so that the result does not hang on where the real cursor is.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&popup, &leave);
    EXPECT_TRUE(popup.hideTimer()->isActive());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), popup.mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&popup, &enter);
    EXPECT_FALSE(popup.hideTimer()->isActive());  // back in time: it stays
    EXPECT_TRUE(popup.isVisible());

    QApplication::sendEvent(&popup, &leave);
    EXPECT_EQ(popup.hideTimer()->interval(), StructuralOptionsPopup::hideAfterMs);
    // qWaitFor runs the event loop, which lets the hide timer fire; 30000 ms is a ceiling, not a
    // fixed delay.
    EXPECT_TRUE(QTest::qWaitFor([&popup] { return !popup.isVisible(); }, 30000));
    EXPECT_FALSE(popup.hideTimer()->isActive());
}

}  // namespace
