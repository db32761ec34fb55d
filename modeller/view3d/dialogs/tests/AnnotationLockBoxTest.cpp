/*
 * Checks that cancelling the progress box ends a wait for an annotation lock held elsewhere. Two
 * stores open the same file in a temporary folder; the first takes the lock, and a timer cancels
 * the box while the second waits.
 */
#include "modeller/view3d/dialogs/AnnotationLockBox.h"

#include "modeller/annotations/AnnotationStatus.h"
#include "modeller/annotations/AnnotationStore.h"
#include "modeller/annotations/AnnotationWindow.h"
#include "modeller/model/tests/window/ModelTreeFixture.h"

#include "core/NativePath.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class AnnotationLockBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        path = suitePath(folder.filePath("model.ann").toStdString());
        // Each setter hands back the hook it replaces, so these calls must come before the box is
        // installed; otherwise TearDown would put back the box's own hooks.
        previousWait = setAnnotationLockWaitHook(nullptr);
        previousEnd = setAnnotationLockWaitEndHook(nullptr);
        installAnnotationLockBox();
    }
    void TearDown() override
    {
        setAnnotationLockWaitHook(previousWait);
        setAnnotationLockWaitEndHook(previousEnd);
    }

    QTemporaryDir folder;
    std::string path;
    AnnotationLockWaitHook previousWait = nullptr;
    AnnotationLockWaitEndHook previousEnd = nullptr;
    AnnotationWindow window;
};

// The wait shows a box whose Cancel gives up; the box goes when the wait ends.
TEST_F(AnnotationLockBox, TheWaitBoxCancelGivesUp)
{
    ASSERT_NE(testApplication(), nullptr);
    AnnotationStore first(&window), second(&window);
    ASSERT_EQ(first.openFile(path), FileReadSuccessfully);
    ASSERT_EQ(second.openFile(path), FileReadSuccessfully);
    bool refreshed = false;
    ASSERT_EQ(first.lockAndRefresh(refreshed), FileReadSuccessfully);
    bool sawBox = false;
    // Armed before the second lock attempt because that call blocks; the callback can only run
    // from events processed during the wait.
    QTimer::singleShot(100, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QProgressDialog*>(w); box && box->isVisible()) {
                sawBox = true;
                box->cancel();
            }
        }
    });
    EXPECT_EQ(second.lockAndRefresh(refreshed), AnnotationLockFailed);
    EXPECT_TRUE(sawBox);
    EXPECT_FALSE(second.holdsLock());
    // Visibility is not tested here, so even a hidden box left behind fails the test.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QProgressDialog*>(w), nullptr);
    // The abandoned wait must leave the first store's lock intact, so its save still succeeds.
    EXPECT_EQ(first.saveAndUnlock(), FileSavedSuccessfully);
}

}  // namespace
