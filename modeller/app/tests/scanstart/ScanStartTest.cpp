// The modelling program started in this process on the X display of the
// test run with a scan file on its command line: the scan's bubble view and
// its single-scan 3D window come up on the workspace before the event loop,
// and the main window's picture is not blank.

#include "PyxCommandObject.h"
#include "tests/support/FreeLinkPorts.h"
#include "PyxInterface.h"
#include "VandrelMain.h"

#include <MessageBox.h>
#include <PyxFunctionality.h>
#include <modeller/bubble/BubbleViewer.h>
#include <modeller/components/Forge.h>
#include <modeller/shell/BackingFrame.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/ThreeDrawFrame.h>

#include "scan/tests/ScanImageFixtures.h"

#include <QApplication>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Seen {
    bool mainWindowUp = false;
    int items = 0;
    std::string caption;
    bool viewShown = false, threeDShown = false;
    int colours = 0;
};
Seen seen;

int answerYes(const char*, int) { return 1; }
void ignoreCatalogueWarning(const std::string&, const std::string&) {}

int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); y += 2) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); x += 2)
            colours.insert(line[x]);
    }
    return static_cast<int>(colours.size());
}

void inspectAndClose(PyxInterface* window)
{
    seen.mainWindowUp = window && window->isVisible();
    if (auto* commands = dynamic_cast<PyxCommandObject*>(pyxFnc)) {
        seen.items = commands->standalone.count;
        if (commands->standalone.count > 0) {
            ContainerS* item = commands->standalone.head->element;
            if (item->scanViewer && item->scanViewer->getFrame()) {
                seen.caption = item->scanViewer->getFrame()->title().toStdString();
                seen.viewShown = item->scanViewer->getFrame()->isVisible();
            }
            if (auto* frame = dynamic_cast<ThreeDrawFrame*>(item->threeDWindow.data()); frame && frame->getFrame())
                seen.threeDShown = frame->getFrame()->isVisible();
        }
    }
    // Once the windows have painted, the picture of the main window.
    QTimer::singleShot(1500, window, [window] {
        seen.colours = distinctColours(window->grab().toImage());
        window->close();
    });
}

}  // namespace

TEST(ScanStart, AScanOnTheCommandLineOpensInItsBubbleViewAndSingleScanWindow)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the scan's 3D window needs GL: run under xvfb-run";
    QTemporaryDir home, temp;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("TEMP", temp.path().toLocal8Bit().constData(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const std::string scanPath = temp.path().toStdString() + "/site/scan01.wzc";
    ASSERT_TRUE(QDir().mkpath(temp.path() + "/site"));
    {
        WZCImage scan;
        makeScan(scan, 64, 32);
        ASSERT_EQ(scan.saveScanFile(scanPath, 0, 0), ScanWritten);
    }
    // The platform plugin and the GL driver stay loaded to the end of the
    // process, so that what they keep for its life is known by name.
    for (const char* library : {"/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqxcb.so",
                                "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(library, RTLD_NOW | RTLD_NODELETE);
    setMessageBoxEntry(answerYes);
    setCatalogueWarningEntry(ignoreCatalogueWarning);
    vandrelBeforeEventLoop = inspectAndClose;
    std::string argv0 = "vandrel", argv1 = scanPath;
    char* argv[] = {argv0.data(), argv1.data(), nullptr};
    EXPECT_EQ(vandrelMain(2, argv), -1);
    vandrelBeforeEventLoop = nullptr;
    setMessageBoxEntry(nullptr);

    EXPECT_TRUE(seen.mainWindowUp);
    EXPECT_EQ(seen.items, 1);
    EXPECT_TRUE(seen.viewShown);
    EXPECT_TRUE(seen.threeDShown);
    const std::string ending = "scan01.wzc [intensity]";
    ASSERT_GE(seen.caption.size(), ending.size()) << seen.caption;
    EXPECT_EQ(seen.caption.substr(seen.caption.size() - ending.size()), ending);
    EXPECT_GT(seen.colours, 40) << "the main window's picture is blank";
}
