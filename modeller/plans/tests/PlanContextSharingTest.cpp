// The program runs without a program-wide GL share group: a plan widget's
// hidden loader must share its display lists with the widget's own context.

#include "PlanTestSupport.h"

#include "DXFSingle.h"

#include <QOpenGLContext>
#include <QTest>
#include <QWidget>

#include <cstdlib>

TEST(PlanContextSharing, AStandalonePlanWindowDrawsItsPlanWithoutAShareGroup)
{
    // The attribute can only be cleared before the application exists.
    if (QCoreApplication::instance() != nullptr)
        GTEST_SKIP() << "needs a process of its own";
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
    // Plan widgets draw on the X display (the offscreen platform has no GL widgets).
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication& app = planApplication();
    ASSERT_EQ(QOpenGLContext::globalShareContext(), nullptr);

    const PlanFile file(rectanglePlan(0, 0, 200, 100));
    // The workspace is up when a plan window opens.
    QWidget workspace;
    workspace.resize(600, 500);
    workspace.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&workspace, 30000));
    DXFSingle* single = createStandaloneDXF(&workspace, file.path.c_str(), nullptr);
    ASSERT_NE(single, nullptr);
    app.processEvents();
    single->getDrawing()->setViewScale(1.0f);
    const QImage image = single->getViewer()->grabFramebuffer();
    ASSERT_FALSE(image.isNull());
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            red += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
        }
    EXPECT_GT(red, 100) << "the walls were drawn from the loader's lists";
    deleteDXFSingle(single);
}
