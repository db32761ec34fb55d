// A scan's 2D window and bubble window in the running program, as a user
// opens them from the scan's row: the zoom the 2D window opens at, what its
// picture shows where the scan has no points, the picture of a scan that
// covers only part of the turn, and the points the Measure Points tool
// reads where the user clicks.

#include "BubbleViewHand.h"
#include "ScanModelProgram.h"
#include "ScreenHand.h"

#include "Containers.h"
#include "PyxCommandObject.h"

#include <modeller/bubble/BubbleViewer.h>
#include <modeller/model/ImageNode.h>
#include <modeller/shell/MeasurementLogText.h>

#include "scan/bubbles/BubbleStore.h"
#include "scan/images/WZCImage.h"

#include <QRegularExpression>
#include <QTextEdit>
#include <QToolButton>

#include <cmath>
#include <iostream>
#include <sstream>
#include <vector>

#include <X11/keysym.h>

namespace {

using namespace running;

// A scan of `width` columns a turn and `height` rows from the zenith (the
// same angular step both ways), whose points lie on a sphere of `radius`
// round the scanner over columns [c0, c1) and rows [r0, r1); every other
// pixel has no point.
struct WallScan {
    int width = 2520, height = 900;
    int c0 = 400, c1 = 2200, r0 = 300, r1 = 600;
    double radius = 4.0;

    double step() const { return 2 * M_PI / width; }
    Vector point(double a, double b) const
    {
        return Vector(radius * std::sin(b * step()) * std::sin(a * step()),
                      radius * std::sin(b * step()) * std::cos(a * step()), radius * std::cos(b * step()));
    }
    bool write(const std::string& path) const
    {
        PointGrid grid;
        grid.imageWidth = width;
        grid.imageHeight = height;
        for (int b = r0; b < r1; ++b)
            for (int a = c0; a < c1; ++a) {
                const Vector p = point(a + 0.5, b + 0.5);
                grid.points.insert(grid.points.end(), {float(p.x), float(p.y), float(p.z)});
                grid.intensities.push_back(int16_t(3000 + 200 * ((a / 7 + b / 5) % 40)));
            }
        grid.columns = int32_t(grid.intensities.size());
        grid.rows = 1;
        ScannerAlder scan;
        if (!scan.buildFromPointGrid(grid)) return false;
        return scan.saveWzcFile(path, false, false) == ScanWritten;
    }
};

class ScanViews : public RunningProgram {
protected:
    void SetUp() override
    {
        RunningProgram::SetUp();
        setMessageBoxEntry(answerKeepingTheModel);
    }
    // The model of one scan node on the scan, opened in the Registration task.
    ImageNode* openModelOf(PyxInterface* window, const WallScan& wall)
    {
        if (!QDir().mkpath(temp.path() + "/site")) return nullptr;
        if (!wall.write(temp.path().toStdString() + "/site/w1.wzc")) return nullptr;
        const std::string model = file("site.sat");
        if (!saveOneScanModel(model, "site\\w1.wzc")) return nullptr;
        currentOptions()->addSearchPath(temp.path().toStdString() + "/site");
        window->registrationTask();
        return firstScanNode(openModel(window, model));
    }
    // The scan's row entry that opens a viewer; its shown view once it has
    // settled, or null.
    static PlastorBubbleView* viewFromRow(PyxInterface* window, ImageNode* scan, const std::string& entry, bool flat)
    {
        rowMenu(window, scan, entry);
        if (!waitFor([&] { return (flat ? scan->getPanoramaViewer() : scan->getBubbleViewer()) != nullptr; }))
            return nullptr;
        BubbleViewer* viewer = flat ? scan->getPanoramaViewer() : scan->getBubbleViewer();
        auto* view = dynamic_cast<PlastorBubbleView*>(viewer->getView());
        if (view == nullptr || !waitFor([&] { return view->isVisible(); })) return nullptr;
        QTest::qWait(100);
        settle(view);
        return view;
    }
    // Until the view has made its picture at full resolution.
    static void settle(PlastorBubbleView* view)
    {
        waitFor([&] { return !view->isRefinePending(); }, 3000);
        QTest::qWait(50);
    }
    void expectMeasuredClicksOn(const WallScan& wall);
};

// The share of the window's pixels over scan pixels that hold a point which
// the picture draws as no return (dark red).
double pointsDrawnAsNoReturn(PlastorBubbleView* view, WZCImage* image)
{
    const QImage picture = view->getImage();
    int points = 0, noReturn = 0;
    for (int y = 1; y < picture.height(); ++y)
        for (int x = 1; x < picture.width(); ++x) {
            int c = 0, r = 0;
            if (!view->windowToBubblePixel(x, y, c, r) || !image->isValidAt(r, c)) continue;
            ++points;
            if ((picture.pixel(x, y) & 0xFFFFFFu) == 0x400000u) ++noReturn;
        }
    return points > 0 ? double(noReturn) / points : 1.0;
}

// The 2D window of a scan opens at the zoom that fits the scan's width into
// the window's width ("Default2DWindowSizeX", 630): 2520 columns give 4.
TEST_F(ScanViews, The2DWindowOpensAtTheZoomThatFitsTheScansWidth)
{
    const WallScan wall;
    double zoom = -1;
    run([&](PyxInterface* window) {
        ImageNode* scan = openModelOf(window, wall);
        ASSERT_NE(scan, nullptr);
        PlastorBubbleView* view = viewFromRow(window, scan, "&Load Scan, view in 2D Image Window", true);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->isFlatView());
        zoom = view->getZoom();
    });
    EXPECT_EQ(zoom, 4.0);
}

// At each zoom the 2D window draws every scan pixel it shows from the scan:
// none of the pixels that hold a point shows as no return, as the columns
// the bubble built from the scan had not been filled in yet did.
TEST_F(ScanViews, The2DWindowDrawsThePointsOfEveryColumnAtEachZoom)
{
    const WallScan wall;
    std::vector<std::pair<double, double>> shares;
    run([&](PyxInterface* window) {
        ImageNode* scan = openModelOf(window, wall);
        ASSERT_NE(scan, nullptr);
        PlastorBubbleView* view = viewFromRow(window, scan, "&Load Scan, view in 2D Image Window", true);
        ASSERT_NE(view, nullptr);
        auto* image = dynamic_cast<WZCImage*>(scan->getImage());
        ASSERT_NE(image, nullptr);
        for (int step = 0; step < 3; ++step) {
            shares.emplace_back(view->getZoom(), pointsDrawnAsNoReturn(view, image));
            // "+" zooms in one level, with the pointer away from the view.
            view->setLastMousePosition(-1, -1);
            QTest::keyClick(view, Qt::Key_Plus);
            settle(view);
        }
    });
    ASSERT_EQ(shares.size(), 3u);
    for (const auto& [zoom, share] : shares) EXPECT_EQ(share, 0.0) << "at zoom " << zoom;
    EXPECT_EQ(shares.back().first, 1.0);
}

// The part of a widget that its parents do not clip away (a window partly
// beyond the workspace's edge shows only this much).
QRect unclippedPart(const QWidget* widget)
{
    QRect part = widget->rect();
    for (const QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget())
        part &= QRect(widget->mapFrom(up, QPoint(0, 0)), up->size());
    return part;
}

// What the screen shows of a flat view over the scan: the screen columns
// over the scan's points that are black (no intensity) at most of them,
// and the pixels off the scan's points that show anything but no return.
struct ShownScan {
    double zoom = 0;
    std::string when;
    int blackColumns = 0, columnsOverPoints = 0;
    int drawnOffPoints = 0, offPoints = 0;
};

ShownScan shownScan(PlastorBubbleView* view, WZCImage* image, const std::string& when)
{
    ShownScan shown;
    shown.zoom = view->getZoom();
    shown.when = when;
    const QImage screen = shownOnScreen(view);
    const QRect seen = unclippedPart(view);
    for (int x = std::max(1, seen.left()); x <= seen.right() && x < screen.width(); ++x) {
        int points = 0, black = 0;
        for (int y = std::max(1, seen.top()); y <= seen.bottom() && y < screen.height(); ++y) {
            int c = 0, r = 0;
            if (!view->windowToBubblePixel(x, y, c, r)) continue;
            const QRgb colour = screen.pixel(x, y) & 0xFFFFFFu;
            if (image->isValidAt(r, c)) {
                ++points;
                black += colour == 0 ? 1 : 0;
            } else {
                // No return: dark red in the painted picture, black in the GL one.
                ++shown.offPoints;
                shown.drawnOffPoints += colour != 0 && colour != 0x400000u ? 1 : 0;
            }
        }
        if (points < 10) continue;
        ++shown.columnsOverPoints;
        shown.blackColumns += black * 10 > points * 9 ? 1 : 0;
    }
    return shown;
}

// The screen over the 2D window at each zoom, as soon as "+" or "-" has
// shown it and after it has been refined: no column over the scan's points
// is black, and nothing is drawn where the scan has no point.
TEST_F(ScanViews, TheScreenShowsEveryColumnOfTheScanIn2DWindowAtEachZoom)
{
    // 5040 columns open the window at zoom 8.
    const WallScan wall{5040, 1800, 800, 4400, 600, 1200, 4.0};
    std::vector<ShownScan> shown;
    run([&](PyxInterface* window) {
        ImageNode* scan = openModelOf(window, wall);
        ASSERT_NE(scan, nullptr);
        PlastorBubbleView* view = viewFromRow(window, scan, "&Load Scan, view in 2D Image Window", true);
        ASSERT_NE(view, nullptr);
        auto* image = dynamic_cast<WZCImage*>(scan->getImage());
        ASSERT_NE(image, nullptr);
        shown.push_back(shownScan(view, image, "opened"));
        // The pointer rests on the view's middle while the keys zoom it
        // there (a move over the view gives it the keyboard focus).
        ASSERT_TRUE(movePointerTo(view, view->rect().center()));
        for (const unsigned long key : {XK_plus, XK_plus, XK_plus, XK_minus, XK_minus, XK_minus, XK_minus}) {
            ASSERT_TRUE(movePointerTo(view, view->rect().center()));
            ASSERT_TRUE(typeKey(key));
            shown.push_back(shownScan(view, image, key == XK_plus ? "first shown after +" : "first shown after -"));
            settle(view);
            shown.push_back(shownScan(view, image, "refined"));
        }
    });
    ASSERT_EQ(shown.size(), 15u);
    EXPECT_EQ(shown.front().zoom, 8.0);
    EXPECT_EQ(shown[6].zoom, 1.0);
    EXPECT_EQ(shown.back().zoom, 16.0);
    for (const ShownScan& s : shown) {
        SCOPED_TRACE("zoom " + std::to_string(s.zoom) + ", " + s.when);
        EXPECT_GT(s.columnsOverPoints, 100);
        EXPECT_EQ(s.blackColumns, 0) << "of " << s.columnsOverPoints << " columns over the scan's points";
        EXPECT_EQ(s.drawnOffPoints, 0) << "of " << s.offPoints << " pixels off the scan's points";
    }
}

// The Measure Points tool of the toolbar in a scan's bubble window: each
// click reports the scan pixel under the pointer, and the distance between
// the two clicks is the distance between the wall's points there.
void ScanViews::expectMeasuredClicksOn(const WallScan& wall)
{
    std::string logged;
    std::vector<std::pair<int, int>> under;
    run([&](PyxInterface* window) {
        ImageNode* scan = openModelOf(window, wall);
        ASSERT_NE(scan, nullptr);
        PlastorBubbleView* view = viewFromRow(window, scan, "&Load Scan, view in Bubble Window", false);
        ASSERT_NE(view, nullptr);
        ASSERT_FALSE(view->isFlatView());
        QWidget* overlay = view->getModelOverlayWidget();
        QWidget* target = overlay != nullptr && overlay->isVisible() ? overlay : view;
        const QPoint clicks[2] = {QPoint(view->getViewWidth() / 2 - 20, view->getViewHeight() / 2),
                                  QPoint(view->getViewWidth() / 2 + 20, view->getViewHeight() / 2)};
        for (const QPoint& p : clicks) {
            int c = 0, r = 0;
            ASSERT_TRUE(view->windowToBubblePixel(p.x(), p.y(), c, r));
            under.emplace_back(c, r);
        }
        MeasurementLogText* log = window->getMeasurementLogText();
        ASSERT_NE(log, nullptr);
        const QString before = log->toPlainText();
        // The tool's run waits for its clicks in a loop of its own.
        QTimer::singleShot(300, [&] {
            for (const QPoint& p : clicks) {
                QTest::mousePress(target, Qt::LeftButton, {}, p);
                QTest::mouseRelease(target, Qt::LeftButton, {}, p);
                QTest::qWait(200);
            }
        });
        action(window, "toolsMeasure1Action")->trigger();
        logged = log->toPlainText().mid(before.size()).toStdString();
    });
    ASSERT_EQ(under.size(), 2u);
    for (const auto& [c, r] : under) {
        EXPECT_TRUE(c >= wall.c0 && c < wall.c1 && r >= wall.r0 && r < wall.r1) << c << ", " << r;
        const std::string coords = "[X,Y]: [" + std::to_string(c) + ", " + std::to_string(r) + "]";
        EXPECT_NE(logged.find(coords), std::string::npos) << coords << " in " << logged;
    }
    EXPECT_NE(under[0], under[1]);
    const Vector a = wall.point(under[0].first + 0.5, under[0].second + 0.5);
    const Vector b = wall.point(under[1].first + 0.5, under[1].second + 0.5);
    const double truth = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    const QRegularExpression distance("Distance between points = ([0-9.]+) m");
    const QRegularExpressionMatch found = distance.match(QString::fromStdString(logged));
    ASSERT_TRUE(found.hasMatch()) << logged;
    EXPECT_NEAR(found.captured(1).toDouble(), truth, 0.002) << logged;
}

// A turn of 10000 columns, the angular step PTX rows are converted at.
TEST_F(ScanViews, MeasurePointsInTheBubbleReportsThePixelsClickedAndTheirDistance)
{
    expectMeasuredClicksOn(WallScan{10000, 4400, 2200, 2800, 2000, 2800, 4.0});
}

// A turn of 9999 columns and 3188 rows: the bubble's starting centre
// (2500, 1594) is not what every click reports.
TEST_F(ScanViews, MeasurePointsInTheBubbleOfA9999ColumnScanReportsThePixelsClicked)
{
    expectMeasuredClicksOn(WallScan{9999, 3188, 2200, 2800, 1300, 1900, 4.0});
}

// The toolbar's button of an action, or null.
QToolButton* toolbarButtonOf(PyxInterface* window, const char* actionName)
{
    QAction* wanted = action(window, actionName);
    for (QToolButton* button : window->findChildren<QToolButton*>())
        if (wanted != nullptr && button->defaultAction() == wanted && button->isVisible()) return button;
    return nullptr;
}

// The same tool driven through the X server as a user drives it: the
// toolbar's button "Measure Points in Intensity Window" clicked, then a
// click on each of two points of the wall; then a right click on the view
// opens its menu.
TEST_F(ScanViews, MeasurePointsInTheBubbleWithThePointerReportsTheClicksAndLeavesTheMenu)
{
    const WallScan wall{10000, 4400, 2200, 2800, 2000, 2800, 4.0};
    std::string logged;
    std::vector<std::pair<int, int>> under;
    std::vector<std::string> menu;
    run([&](PyxInterface* window) {
        ImageNode* scan = openModelOf(window, wall);
        ASSERT_NE(scan, nullptr);
        PlastorBubbleView* view = viewFromRow(window, scan, "&Load Scan, view in Bubble Window", false);
        ASSERT_NE(view, nullptr);
        const QPoint clicks[2] = {QPoint(view->getViewWidth() / 2 - 20, view->getViewHeight() / 2),
                                  QPoint(view->getViewWidth() / 2 + 20, view->getViewHeight() / 2)};
        for (const QPoint& p : clicks) {
            int c = 0, r = 0;
            ASSERT_TRUE(view->windowToBubblePixel(p.x(), p.y(), c, r));
            under.emplace_back(c, r);
        }
        MeasurementLogText* log = window->getMeasurementLogText();
        ASSERT_NE(log, nullptr);
        const QString before = log->toPlainText();
        QToolButton* button = toolbarButtonOf(window, "toolsMeasure1Action");
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        // The tool's run waits for its clicks in a loop of its own, which
        // the button's release starts.
        bool clicked = false, clickedAll = false, endedByClicks = true;
        QTimer waiting;
        QObject::connect(&waiting, &QTimer::timeout, view, [&] {
            if (getBubbleMeasuringFilter() == nullptr || clicked) return;
            clicked = clickedAll = true;
            for (const QPoint& p : clicks)
                if (!clickAt(view, p)) clickedAll = false;
            // A run the clicks did not end (its loop goes on once this
            // returns) is ended as a user would.
            QTimer::singleShot(20000, view, [&] {
                if (getBubbleMeasuringFilter() == nullptr) return;
                endedByClicks = false;
                typeKey(XK_Escape);
            });
        });
        waiting.start(20);
        ASSERT_TRUE(clickAt(button, button->rect().center()));
        ASSERT_TRUE(waitFor([&] { return clicked && getBubbleMeasuringFilter() == nullptr; }));
        waiting.stop();
        EXPECT_TRUE(clickedAll);
        EXPECT_TRUE(endedByClicks) << "the second click did not end the run";
        logged = log->toPlainText().mid(before.size()).toStdString();
        // The menu runs its own loop: its entries are read, and it is
        // closed, from within it.
        QTimer menuOpen;
        QObject::connect(&menuOpen, &QTimer::timeout, view, [&] {
            if (QApplication::activePopupWidget() != nullptr && menu.empty()) menu = entriesOfOpenMenu("");
        });
        menuOpen.start(20);
        ASSERT_TRUE(movePointerTo(view, view->rect().center()));
        EXPECT_TRUE(pressButton(Qt::RightButton));
        letGoOf(Qt::RightButton);
        waitFor([&] { return !menu.empty(); });
        menuOpen.stop();
    });
    ASSERT_EQ(under.size(), 2u);
    for (const auto& [c, r] : under) {
        const std::string coords = "[X,Y]: [" + std::to_string(c) + ", " + std::to_string(r) + "]";
        EXPECT_NE(logged.find(coords), std::string::npos) << coords << " in " << logged;
    }
    EXPECT_NE(logged.find("Distance between points = "), std::string::npos) << logged;
    EXPECT_FALSE(menu.empty()) << "no menu on a right click after the run";
}

// The share of the pixels the screen shows of the view (where its parents
// let it show) that are points: neither no return's dark red of the painted
// picture nor the black of the GL one.
double pointsOnScreen(PlastorBubbleView* view)
{
    const QImage screen = shownOnScreen(view);
    const QRect seen = unclippedPart(view) & screen.rect();
    int shown = 0;
    for (int y = seen.top(); y <= seen.bottom(); ++y)
        for (int x = seen.left(); x <= seen.right(); ++x) {
            const QRgb colour = screen.pixel(x, y) & 0xFFFFFFu;
            shown += colour != 0 && colour != 0x400000u ? 1 : 0;
        }
    return seen.isEmpty() ? 0.0 : double(shown) / (double(seen.width()) * seen.height());
}

// The middle of the part of the wall the view shows where its parents let
// it show, when a point of the wall is there; else (-1, -1).
QPoint wallOnScreen(PlastorBubbleView* view, WZCImage* image)
{
    const QRect seen = unclippedPart(view);
    QRect onWall;
    for (int y = seen.top() + 1; y <= seen.bottom(); ++y)
        for (int x = seen.left() + 1; x <= seen.right(); ++x) {
            int c = 0, r = 0;
            if (view->windowToBubblePixel(x, y, c, r) && image->isValidAt(r, c)) onWall |= QRect(x, y, 1, 1);
        }
    const QPoint middle = onWall.center();
    int c = 0, r = 0;
    return !onWall.isEmpty() && view->windowToBubblePixel(middle.x(), middle.y(), c, r) && image->isValidAt(r, c)
               ? middle
               : QPoint(-1, -1);
}

// The same through the X server, with the pointer and the keys: "-" shows
// the whole turn; a double-click on the points turns the model window to
// look at that point from the scanner and leaves the 2D window where it is;
// each "+" zooms in about the pointer, so that with the pointer moved onto
// the points before each the window comes to them (a move over the view
// gives it the keyboard focus back from the model overlay drawn over it).
TEST_F(ScanViews, AScanOutsideThe2DWindowsFirstViewIsFoundWithTheKeysAndThePointer)
{
    const WallScan wall{10000, 4400, 7100, 8000, 2000, 2800, 4.0};
    double whole = 0, found = 0;
    std::pair<int, int> centreBefore{-1, -1}, centreAfter{-2, -2};
    double offPoint = -1;
    run([&](PyxInterface* window) {
        threeDrawClass_c* model = activeThreeDrawWindow();
        ImageNode* scan = openModelOf(window, wall);
        ASSERT_NE(scan, nullptr);
        model = activeThreeDrawWindow();
        ASSERT_TRUE(model != nullptr && model->getOglClass() != nullptr);
        PlastorBubbleView* view = viewFromRow(window, scan, "&Load Scan, view in 2D Image Window", true);
        ASSERT_NE(view, nullptr);
        auto* image = dynamic_cast<WZCImage*>(scan->getImage());
        ASSERT_NE(image, nullptr);
        ASSERT_TRUE(movePointerTo(view, view->rect().center()));
        ASSERT_TRUE(typeKey(XK_minus));
        settle(view);
        whole = pointsOnScreen(view);
        QPoint on = wallOnScreen(view, image);
        ASSERT_GE(on.x(), 0) << "the whole turn shows none of the wall";
        int c = 0, r = 0;
        ASSERT_TRUE(view->windowToBubblePixel(on.x(), on.y(), c, r));
        const Vector point = wall.point(c + 0.5, r + 0.5);
        centreBefore = {view->getCentreColumn(), view->getCentreRow()};
        ASSERT_TRUE(doubleClickAt(view, on));
        settle(view);
        centreAfter = {view->getCentreColumn(), view->getCentreRow()};
        const Vector looked = model->getOglClass()->getViewCentre();
        offPoint = vectorLength(Vector(looked.x - point.x, looked.y - point.y, looked.z - point.z));
        for (int k = 0; k < 4; ++k) {
            // Off the points and back onto them, as a hand goes.
            ASSERT_TRUE(movePointerTo(view, QPoint(view->width() / 2, 5)));
            on = wallOnScreen(view, image);
            ASSERT_GE(on.x(), 0) << "the view shows none of the wall at zoom " << view->getZoom();
            ASSERT_TRUE(movePointerTo(view, on));
            ASSERT_TRUE(typeKey(XK_plus));
            settle(view);
        }
        found = pointsOnScreen(view);
    });
    EXPECT_GT(whole, 0.0);
    EXPECT_EQ(centreAfter, centreBefore);
    // The scan stands at the world's origin: its point is the model's too.
    EXPECT_LT(offPoint, 0.05);
    EXPECT_GT(found, 0.9);
}

// "Print Local Coordinates" from the bubble window's menu, then a click on
// the wall where the user clicks (on the model overlay when it covers the
// view): the log names the scan pixel under the pointer and the wall's point
// there, in the perspective bubble and then in the flat view. The scan's
// rows are 1/7 degree apart, not the row step of a scanner's own encoders.
TEST_F(ScanViews, PrintLocalCoordinatesInTheBubbleReportsTheWallsPointUnderTheClick)
{
    const WallScan wall;
    struct Printed {
        int c = -1, r = -1;
        double offWall = -1;  // radians between the picture's direction there and the wall's point
        std::string logged;
    };
    std::vector<Printed> printed;
    run([&](PyxInterface* window) {
        ImageNode* scan = openModelOf(window, wall);
        ASSERT_NE(scan, nullptr);
        PlastorBubbleView* view = viewFromRow(window, scan, "&Load Scan, view in Bubble Window", false);
        ASSERT_NE(view, nullptr);
        MeasurementLogText* log = window->getMeasurementLogText();
        ASSERT_NE(log, nullptr);
        for (const bool flat : {false, true}) {
            if (flat) {
                menuOfView(view, view->rect().center(), "Switch to Flat View");
                ASSERT_TRUE(waitFor([&] { return view->isFlatView(); }, 3000));
                settle(view);
            }
            Printed p;
            const QPoint centre(view->getViewWidth() / 2, view->getViewHeight() / 2);
            ASSERT_TRUE(view->windowToBubblePixel(centre.x(), centre.y(), p.c, p.r));
            // The picture's pixel looks where the scan's point of that pixel lies.
            Vector d;
            ASSERT_TRUE(view->getStore() != nullptr && view->getStore()->pixelToDirection(p.c, p.r, d));
            p.offWall = angleBetween(d, wall.point(p.c + 0.5, p.r + 0.5));
            const QString before = log->toPlainText();
            auto [target, at] = widgetUnder(view, centre);
            const std::vector<std::string> entries = menuOfView(target, at, "Print &Local Coordinates");
            ASSERT_TRUE(holds(entries, "Print &Local Coordinates")) << joined(entries);
            QTest::mousePress(target, Qt::LeftButton, {}, at);
            QTest::mouseRelease(target, Qt::LeftButton, {}, at);
            QTest::qWait(100);
            p.logged = log->toPlainText().mid(before.size()).toStdString();
            printed.push_back(p);
            QTest::keyClick(view, Qt::Key_Escape);
        }
    });
    ASSERT_EQ(printed.size(), 2u);
    for (const Printed& p : printed) {
        SCOPED_TRACE(&p == &printed.front() ? "bubble view" : "flat view");
        EXPECT_TRUE(p.c >= wall.c0 && p.c < wall.c1 && p.r >= wall.r0 && p.r < wall.r1) << p.c << ", " << p.r;
        EXPECT_LT(p.offWall, 2 * wall.step());
        const std::string coords = "Image Coords: [" + std::to_string(p.c) + ", " + std::to_string(p.r) + "]";
        EXPECT_NE(p.logged.find(coords), std::string::npos) << coords << " in " << p.logged;
        // The second print also says how far it lies from the first.
        EXPECT_NE(p.logged.find(&p == &printed.front() ? "Local Position: [" : "Local Pos'n: ["), std::string::npos)
            << p.logged;
        const QRegularExpressionMatch range =
            QRegularExpression("Range: ([0-9.]+) m").match(QString::fromStdString(p.logged));
        ASSERT_TRUE(range.hasMatch()) << p.logged;
        EXPECT_NEAR(range.captured(1).toDouble(), wall.radius, 0.01) << p.logged;
    }
}

}  // namespace
