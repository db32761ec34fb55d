/*
 * Shows one progress box while the annotation store waits for its lock. The wait hook makes the
 * box on its first call and reuses it on later ones, and the end hook deletes it.
 */
#include "AnnotationLockBox.h"

#include "modeller/annotations/AnnotationStore.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

namespace {

QProgressDialog* lockWaitBox = nullptr;

// Waits a second for the lock; false when the user gave up.
bool waitForAnnotationLock(int)
{
    if (!lockWaitBox) {
        lockWaitBox = new QProgressDialog("Another window or program is changing the annotations of this "
                                          "model.\nWaiting for it to finish...",
                                          "&Cancel", 0, 0);
        lockWaitBox->setWindowTitle("Annotations");
        lockWaitBox->setMinimumDuration(0);
        lockWaitBox->show();
    }
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    // Cancel cuts the one-second pause short.
    QObject::connect(lockWaitBox, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    loop.exec();
    return !lockWaitBox->wasCanceled();
}

void closeAnnotationLockBox()
{
    // Deleting the box also forgets its cancelled state, so the next wait starts with a new one.
    delete lockWaitBox;
    lockWaitBox = nullptr;
}

}  // namespace

void installAnnotationLockBox()
{
    setAnnotationLockWaitHook(waitForAnnotationLock);
    setAnnotationLockWaitEndHook(closeAnnotationLockBox);
}
