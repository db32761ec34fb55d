// The plan viewer under the run's X display: plans loaded through hidden
// off-screen renderers (extents found from the pixels), drawn in the widget
// and read back, steered by wheel, drags, clicks and keys, printed to pages.

#include "PlanTestSupport.h"

#include "DXFReader.h"
#include "DXFViewer.h"

#include "core/NativePath.h"
#include "modeller/shell/MessageBox.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>

#include <GL/gl.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// An owner that records what the widget tells it.
struct RecordingOwner : DXFViewer {
    // One entry for each redirectView call, so the size tells a click from a drag and the pair
    // gives the view point that was asked for.
    std::vector<std::pair<float, float>> redirects;
    int repositions = 0;
    int activations = 0;
    int extraBits = 0;
    int printExtraBits = 0;
    // Starts at -1 because 0 is a real menu index, that of the coordinates item.
    int menuChoice = -1;
    bool menuAnswer = true;
    std::string coordinates;
    // With menuAnswer false the base class is not asked at all, which is how a test plays an owner
    // that refuses the menu. Otherwise the base class fills the menu and its answer is passed on.
    bool populateMenu(int x, int y, int width, int height) override
    {
        return menuAnswer && DXFViewer::populateMenu(x, y, width, height);
    }
    void redirectView(float x, float y) override { redirects.emplace_back(x, y); }
    void repositionView(int, int, int, int) override { ++repositions; }
    void activateOwner() override { ++activations; }
    // The conditional picks which counter is incremented, so drawing on the screen and drawing for
    // a printed page are counted apart.
    void drawExtraBits(int printing) override { ++(printing ? printExtraBits : extraBits); }
    void menuSelect(int index) override { menuChoice = index; }
    void showCoordinates(const char* text) override { coordinates = text; }
};

class PlanViewer : public PlanGlTest {};

// The widget drawn into a framebuffer of its own size in the program's share
// group (the test platform has no on-screen GL widgets).
bool drawOffscreen(DXFViewerP* w)
{
    // The framebuffer takes the widget's size at this moment, so a test must resize the widget
    // before it calls this helper. A false return means nothing was drawn, and the callers assert
    // on it.
    if (!w->openOffscreen(QOpenGLContext::globalShareContext(), w->width(), w->height()))
        return false;
    w->redraw();
    return true;
}

}  // namespace

// The corners go in unset and come back through the references. The plan lies away from the origin
// and is twice as wide as high, so a swapped axis or a lost offset would show.
TEST_F(PlanViewer, ExtentsAreFoundFromThePixelsAndListsHandedOver)
{
    const PlanFile file(rectanglePlan(10, 20, 110, 70));
    RecordingOwner owner;
    owner.createDXF(false, nullptr);
    FloatVector lo, hi;
    ASSERT_EQ(owner.popUp(file.path.c_str(), "rect.dxf", false, lo, hi), 0);
    ASSERT_TRUE(owner.isLoaded());
    EXPECT_TRUE(owner.extentsKnown());
    // The box is found to within a pixel of the last (fine) rendering.
    const float pixel = 100.0f * 1.1f / 120.0f * 1.5f;
    // The tolerance works out as 100 * 1.1 / 120 * 1.5 = 1.375 plan units, so the left edge may be
    // reported anywhere from 8.625 to 11.375.
    EXPECT_NEAR(lo.x, 10, pixel);
    EXPECT_NEAR(lo.y, 20, pixel);
    EXPECT_NEAR(hi.x, 110, pixel);
    EXPECT_NEAR(hi.y, 70, pixel);
    // Compared exactly, unlike the edges above: the caller's corner and the stored one must be the
    // same number, however the search came to it.
    EXPECT_EQ(owner.getMinEdgeCorner().x, lo.x);
    // Both edges can be off by the tolerance in opposite directions, so the width is allowed twice
    // as much, 2.75 units.
    EXPECT_NEAR(owner.getExtentsWidth(), 100, 2 * pixel);
    const DXFDrawing* d = owner.getDrawing();
    // The counter must stand one past the drawing's own display list, so that a list numbered from
    // it does not overwrite the plan.
    EXPECT_EQ(owner.getViewer()->getListCounter(), d->getGLListId() + 1);
    EXPECT_EQ(d->getViewer(), owner.getViewer());
    EXPECT_STREQ(owner.getPlanFileBaseName(), fs::path(file.path).filename().c_str());
}

TEST_F(PlanViewer, KnownExtentsNeedNoSearchAndFailuresLeaveNoDrawing)
{
    const PlanFile file(rectanglePlan(0, 0, 40, 30));
    DXFViewer owner;
    owner.createDXF(false, nullptr);
    // These corners differ on purpose from the rectangle's own, 0,0 to 40,30. The checks below can
    // then tell corners that were taken over from corners found again in the pixels.
    FloatVector lo(-5, -6, 0), hi(50, 60, 0);
    ASSERT_EQ(owner.popUp(file.path.c_str(), "r", true, lo, hi), 0);
    EXPECT_EQ(owner.getViewer()->getSearchRenders(), 0);
    EXPECT_TRUE(owner.extentsKnown());
    EXPECT_EQ(owner.getMinEdgeCorner().x, -5);
    EXPECT_EQ(owner.getMaxEdgeCorner().y, 60);
    EXPECT_EQ(owner.getViewer()->getListCounter(), owner.getDrawing()->getGLListId() + 1);

    struct Case {
        std::string text;
        int code;
    };
    // An empty text stands for a file that does not exist and must give -1. The other text is a
    // readable file whose entities section holds a lone VERTEX with no polyline before it, which
    // must give -2.
    const Case cases[] = {{"", -1}, {dxfText({{0, "SECTION"}, {2, "ENTITIES"}, {0, "VERTEX"}, {8, "0"}, {0, "ENDSEC"}, {0, "EOF"}}), -2}};
    for (const Case& c : cases) {
        DXFViewer other;
        other.createDXF(false, nullptr);
        const std::string missing = (fs::temp_directory_path() / "no_such_plan_here.dxf").string();
        std::unique_ptr<PlanFile> f;
        if (!c.text.empty())
            f = std::make_unique<PlanFile>(c.text);
        // The corners are passed as unknown, so a failing load has to return its code before any
        // search could make sense.
        FloatVector a, b;
        EXPECT_EQ(other.popUp(f ? f->path.c_str() : missing.c_str(), "x", false, a, b), c.code);
        // After either failure the viewer must look as if nothing had been loaded: no drawing and
        // a null base name, not an empty string.
        EXPECT_FALSE(other.isLoaded());
        EXPECT_EQ(other.getDrawing(), nullptr);
        EXPECT_EQ(other.getPlanFileBaseName(), nullptr);
    }
}

// A plan with a layer but no entities loads with code 0, since an empty drawing is no read error.
// What fails is the search for its extents, and that ends in a message while the corners stay at
// the reader's plus and minus 6.0e10.
TEST_F(PlanViewer, AnEmptyPlanFailsTheSearchAndKeepsTheReadersExtents)
{
    MessageCapture messages;
    const PlanFile file(dxfText({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "0"}, {62, "7"}, {6, "CONTINUOUS"}, {0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}, {0, "EOF"}}));
    DXFViewer owner;
    owner.createDXF(false, nullptr);
    FloatVector lo, hi;
    ASSERT_EQ(owner.popUp(file.path.c_str(), "empty.dxf", false, lo, hi), 0);
    EXPECT_FALSE(owner.extentsKnown());
    EXPECT_FLOAT_EQ(lo.x, -6.0e10f);
    EXPECT_FLOAT_EQ(hi.y, 6.0e10f);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0],
              "Plan \"empty.dxf\" has unknown extents.\nFor viewing, please zoom into the Plan manually.");
    // A warning of kind 1, as the plan still opens. The stand-alone window's failed load is
    // reported with kind 0.
    EXPECT_EQ(messages.kinds[0], 1);
    // The full number of renderings made before the search gives up. It changes with the number of
    // steps the search takes, so it has to be updated along with them.
    EXPECT_EQ(owner.getViewer()->getSearchRenders(), 161);
}

TEST_F(PlanViewer, APlanWithoutADrawingIsNotSearched)
{
    // A model's placeholder plan has no file: it loads empty, keeps the
    // corners it was given and tells the user nothing, whether or not its
    // caller claims to know the extents.
    for (const bool known : {false, true}) {
        MessageCapture messages;
        DXFViewer owner;
        owner.createDXF(false, nullptr);
        // Corners of 1e9 cannot be mistaken for the 6.0e10 that an empty plan file is given, so
        // the checks below show whose corners were kept.
        FloatVector lo(-1e9f, -1e9f, 0), hi(1e9f, 1e9f, 0);
        ASSERT_EQ(owner.popUp("", "", known, lo, hi), 0) << known;
        EXPECT_TRUE(owner.isLoaded());
        EXPECT_TRUE(messages.texts.empty()) << (messages.texts.empty() ? "" : messages.texts[0]);
        EXPECT_EQ(owner.getViewer()->getSearchRenders(), 0);
        EXPECT_FLOAT_EQ(lo.x, -1e9f);
        EXPECT_FLOAT_EQ(hi.y, 1e9f);
        EXPECT_FLOAT_EQ(owner.getMinEdgeCorner().x, -1e9f);
        // The flag simply repeats what the caller claimed, as no search ran that could have
        // settled it.
        EXPECT_EQ(owner.extentsKnown(), known);
        EXPECT_EQ(owner.getViewer()->getListCounter(), owner.getDrawing()->getGLListId() + 1);
    }
}

TEST_F(PlanViewer, DrawsThePlanAndIsSteeredByMouseAndWheel)
{
    const PlanFile file(rectanglePlan(0, 0, 100, 100));
    RecordingOwner owner;
    owner.createDXF(false, nullptr);
    FloatVector lo(0, 0, 0), hi(100, 100, 0);
    ASSERT_EQ(owner.popUp(file.path.c_str(), "sq", true, lo, hi), 0);
    DXFViewerP* w = owner.getViewer();
    w->resize(100, 100);
    // The scale is plan units per pixel. 100 pixels at 1.25 show x from 50 - 62.5 = -12.5 to
    // 112.5, so x = 0 falls 12.5 / 1.25 = 10 pixels from the left.
    owner.getDrawing()->setViewScale(1.25f);  // 125 units across: the square's edges inside
    ASSERT_TRUE(drawOffscreen(w));
    QImage image = w->grabOffscreen();
    ASSERT_FALSE(image.isNull());
    // The left edge (x = 0) sits at pixel 10 from the left, drawn red.
    EXPECT_TRUE(hasColourNear(image, 10, 50, qRgb(255, 0, 0)));
    // The middle of the square must not be red: the plan is an outline, and a filled shape would
    // pass the check on the edge alone.
    EXPECT_FALSE(hasColourNear(image, 50, 50, qRgb(255, 0, 0)));
    EXPECT_GT(owner.extraBits, 0);

    // Wheel: away zooms in by 0.7, towards and zero out by 1.3.
    struct Wheel {
        int delta;
        float factor;
    };
    for (const Wheel& c : {Wheel{120, 0.7f}, Wheel{-120, 1.3f}, Wheel{0, 1.3f}}) {
        // Read afresh for each case because the steps build on one another: 1.25 * 0.7 = 0.875,
        // then 1.1375, then about 1.479.
        const float before = owner.getDrawing()->getViewScale();
        QWheelEvent event(QPointF(50, 50), w->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, c.delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &event);
        EXPECT_FLOAT_EQ(owner.getDrawing()->getViewScale(), before * c.factor) << c.delta;
    }
    // Back to one plan unit per pixel, so that the clicks and drags below can be worked out
    // directly in pixels.
    owner.getDrawing()->setViewScale(1.0f);
    w->redraw();

    // A press and release in place redirects with the release point.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(75, 25));
    ASSERT_EQ(owner.redirects.size(), 1u);
    // Pixel 75 lies 25 right of the centre at 50, which gives x = 75. Pixel rows count downwards
    // from the top while the plan's y runs up, so row 25 is row 99 - 25 = 74 from the bottom and y
    // = 74.
    EXPECT_NEAR(owner.redirects[0].first, 50 + 1.0f * (75 - 50), 1e-3);
    EXPECT_NEAR(owner.redirects[0].second, 50 + 1.0f * ((99 - 25) - 50), 1e-3);
    EXPECT_EQ(owner.activations, 1);

    // A drag pans and does not redirect.
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    // Built by hand so that the held button is explicit. A move event has no button of its own and
    // lists the left one among those held down, which marks it as part of a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 50), w->mapToGlobal(QPointF(40, 50)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(40, 50));
    // Still the single entry from the click above, so the release at the end of a drag added none.
    EXPECT_EQ(owner.redirects.size(), 1u);
    // Dragging 10 pixels to the left moves the view 10 units to the right over the plan, hence a
    // positive offset.
    EXPECT_NEAR(w->getPanOffset().x, 10.0f, 1e-4);
    EXPECT_EQ(owner.coordinates.empty(), false);

    // A double click centres the view on the clicked pixel; the right button does nothing of its own.
    const FloatVector pan = w->getPanOffset();
    // The right button goes first, while the offset still has the value saved above. Any change
    // could then come from nothing else.
    QTest::mouseDClick(w, Qt::RightButton, Qt::NoModifier, QPoint(80, 50));
    EXPECT_FLOAT_EQ(w->getPanOffset().x, pan.x);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(80, 50));
    // The pixel is 80 - 50 = 30 right of the centre, and at scale 1 that adds 30 to the 10 left by
    // the drag.
    EXPECT_NEAR(w->getPanOffset().x, pan.x + 30.0f, 1e-3);
}

TEST_F(PlanViewer, RightPressShowsTheCoordinatesMenuUnlessTheOwnerRefuses)
{
    const PlanFile file(rectanglePlan(0, 0, 100, 100));
    RecordingOwner owner;
    owner.createDXF(false, nullptr);
    FloatVector lo(0, 0, 0), hi(100, 100, 0);
    ASSERT_EQ(owner.popUp(file.path.c_str(), "sq", true, lo, hi), 0);
    DXFViewerP* w = owner.getViewer();
    w->resize(100, 100);
    owner.getDrawing()->setViewScale(1.0f);
    ASSERT_TRUE(drawOffscreen(w));
    // The menu comes up on the press, so the checks run before the release. At scale 1 the pixel
    // (60, 30) is x = 60 and y = 99 - 30 = 69, the text expected below.
    QTest::mousePress(w, Qt::RightButton, Qt::NoModifier, QPoint(60, 30));
    ASSERT_NE(w->getPopupMenu(), nullptr);
    ASSERT_EQ(w->getPopupMenu()->actions().size(), 1);
    EXPECT_EQ(w->getPopupMenu()->actions()[0]->text(), QStringLiteral("(60.00, 69.00)"));
    w->getPopupMenu()->actions()[0]->trigger();
    EXPECT_EQ(owner.menuChoice, 0);
    // Hidden by hand so that the visibility check after the second press speaks for that press
    // alone.
    w->getPopupMenu()->hide();
    QTest::mouseRelease(w, Qt::RightButton, Qt::NoModifier, QPoint(60, 30));

    owner.menuAnswer = false;
    QTest::mousePress(w, Qt::RightButton, Qt::NoModifier, QPoint(60, 30));
    // The menu object from the first press still exists, so a refusal is seen by its staying
    // hidden and not by a null pointer.
    EXPECT_FALSE(w->getPopupMenu()->isVisible());
    QTest::mouseRelease(w, Qt::RightButton, Qt::NoModifier, QPoint(60, 30));
}

TEST_F(PlanViewer, PageKeysSizesAndGrid)
{
    const PlanFile file(rectanglePlan(0, 0, 100, 100));
    DXFViewer owner;
    owner.createDXF(false, nullptr);
    FloatVector lo(0, 0, 0), hi(100, 100, 0);
    ASSERT_EQ(owner.popUp(file.path.c_str(), "sq", true, lo, hi), 0);
    DXFViewerP* w = owner.getViewer();
    // The height of 100 is what the page grid keeps. The width of 200 is replaced as soon as the
    // pages are shown.
    w->resize(200, 100);
    // The arrows and F8 do nothing while the grid is off.
    QTest::keyClick(w, Qt::Key_Right);
    QTest::keyClick(w, Qt::Key_F8);
    EXPECT_EQ(w->getPagesAcross(), 1);
    EXPECT_FALSE(w->getPortrait());
    QTest::keyClick(w, Qt::Key_F9);
    ASSERT_TRUE(w->getShowPages());
    // Metres (no options): landscape pages 1280 x 905.
    EXPECT_EQ(w->getPageWidth(), 1280.0);
    EXPECT_EQ(w->getPageHeight(), 905.0);
    // 100 * 1280 / 905 is 141.4, cut to 141: the widget takes the shape of the page at its present
    // height.
    EXPECT_EQ(w->width(), static_cast<int>(100.0 * 1280.0 / 905.0));
    // Left and Down take pages away, but both counts hold at one. A count of zero would leave a
    // grid without a page.
    QTest::keyClick(w, Qt::Key_Left);
    QTest::keyClick(w, Qt::Key_Down);
    EXPECT_EQ(w->getPagesAcross(), 1);
    EXPECT_EQ(w->getPagesDown(), 1);
    QTest::keyClick(w, Qt::Key_Right);
    QTest::keyClick(w, Qt::Key_Up);
    QTest::keyClick(w, Qt::Key_Up);
    EXPECT_EQ(w->getPagesAcross(), 2);
    EXPECT_EQ(w->getPagesDown(), 3);
    // The page is portrait after this one press, so the F8 pressed while the grid was off was
    // dropped and not remembered.
    QTest::keyClick(w, Qt::Key_F8);
    EXPECT_TRUE(w->getPortrait());
    EXPECT_EQ(w->getPageWidth(), 905.0);
    EXPECT_EQ(w->getPageHeight(), 1280.0);
    // Three pages share the height of 100, so one is 33.3 high and 33.3 * 905 / 1280 = 23.57 wide.
    // Two across give 47.1, cut to 47.
    EXPECT_EQ(w->width(), static_cast<int>((100.0 / 3) * (905.0 / 1280.0) * 2));
    QTest::keyClick(w, Qt::Key_F9);
    EXPECT_FALSE(w->getShowPages());
    EXPECT_FALSE(w->isIsometric());
    // Each press of Control switches the isometric view over; it does not have to be held.
    QTest::keyClick(w, Qt::Key_Control);
    EXPECT_TRUE(w->isIsometric());
    QTest::keyClick(w, Qt::Key_Control);
    EXPECT_FALSE(w->isIsometric());
}

TEST(PlanPageNames, ExtensionReplacedByPageNumber)
{
    struct Case {
        const char* chosen;
        int page;
        const char* name;
    };
    // The page number takes the place of the last extension, and a name without one gains .png. A
    // dot counts only after the last separator, slash or backslash, so the folders a.b and out.v2
    // are left alone while plan.x.png loses just its final part.
    const Case cases[] = {{"plan.png", 0, "plan0.png"},
                          {"plan.png", 5, "plan5.png"},
                          {"plan", 1, "plan1.png"},
                          {"/tmp/a.b/plan", 2, "/tmp/a.b/plan2.png"},
                          {"c:\\out.v2\\plan.x.png", 3, "c:\\out.v2\\plan.x3.png"}};
    for (const Case& c : cases)
        EXPECT_EQ(DXFViewerP::pageFileName(c.chosen, c.page), c.name) << c.chosen;
}

TEST_F(PlanViewer, PrintsEveryPageOnWhiteThroughTheOwner)
{
    const PlanFile file(rectanglePlan(0, 0, 100, 100));
    RecordingOwner owner;
    owner.createDXF(false, nullptr);
    FloatVector lo(0, 0, 0), hi(100, 100, 0);
    ASSERT_EQ(owner.popUp(file.path.c_str(), "sq", true, lo, hi), 0);
    DXFViewerP* w = owner.getViewer();
    w->resize(100, 100);
    owner.getDrawing()->setViewScale(1.25f);
    QTest::keyClick(w, Qt::Key_F9);  // 1280 x 905 pages
    // One more page across makes a grid of two by one, which is where the two files, the two calls
    // for extra bits and the two messages below come from.
    QTest::keyClick(w, Qt::Key_Right);
    // The process number keeps test runs going on at the same time out of each other's folder,
    // where the file count below would go wrong.
    const fs::path dir = fs::temp_directory_path() / ("plan_pages_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string chosen = (dir / "plan.png").string();
    EXPECT_EQ(w->printToFiles(chosen), 2);
    EXPECT_FALSE(w->isPrinting());
    // The owner is asked to add its own drawing once for each printed page, with the printing flag
    // set.
    EXPECT_EQ(owner.printExtraBits, 2);
    for (int page = 0; page < 2; ++page) {
        QImage img(QString::fromStdString((dir / ("plan" + std::to_string(page) + ".png")).string()));
        ASSERT_FALSE(img.isNull()) << page;
        EXPECT_EQ(img.width(), 1280);
        EXPECT_EQ(img.height(), 905);
        // The mask drops the alpha byte, so just the colour of a pixel near the corner is
        // compared.
        EXPECT_EQ(img.pixel(3, 3) & 0xffffff, 0xffffffu) << "white ground";
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2) << "no stray files";
    // Pages whose plan cannot be read again are reported and not saved.
    MessageCapture messages;
    // Printing reads the plan from its file again, so removing the file makes the pages fail
    // although the plan is still loaded in the widget.
    std::remove(file.path.c_str());
    // Names in the suite's form are told as this system writes paths.
    EXPECT_EQ(w->printToFiles(suitePath((dir / "gone.png").string())), 0);
    EXPECT_FALSE(fs::exists(dir / "gone0.png"));
    // One message for each of the two pages: the first failure does not end the run.
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(messages.texts[0],
              "The plan page " + (dir / "gone0.png").string() + " could not be drawn and was not saved.");
    // The folder goes before the next case, so the save has no parent folder either. The last
    // check of the test shows that printing does not create one.
    fs::remove_all(dir);
    // A page that cannot be saved is reported, not counted.
    const PlanFile again(rectanglePlan(0, 0, 100, 100));
    RecordingOwner other;
    other.createDXF(false, nullptr);
    ASSERT_EQ(other.popUp(again.path.c_str(), "sq", true, lo, hi), 0);
    messages.texts.clear();
    // This viewer never had its page grid switched on, so it prints a single page and one message
    // is expected.
    EXPECT_EQ(other.getViewer()->printToFiles(suitePath((dir / "missing_folder" / "plan.png").string())), 0);
    ASSERT_EQ(messages.texts.size(), 1u);
    const std::string told = "The plan page could not be saved as " + (dir / "missing_folder" / "plan0.png").string();
    // Just the beginning is compared, which leaves room for a reason after the file name.
    EXPECT_EQ(messages.texts[0].compare(0, told.size(), told), 0) << messages.texts[0];
    EXPECT_EQ(messages.texts[0].find('\\'), std::string::npos) << messages.texts[0];
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(PlanViewer, RedrawRequestsAreCoalesced)
{
    const PlanFile file(rectanglePlan(0, 0, 10, 10));
    DXFViewer owner;
    owner.createDXF(false, nullptr);
    FloatVector lo(0, 0, 0), hi(10, 10, 0);
    ASSERT_EQ(owner.popUp(file.path.c_str(), "sq", true, lo, hi), 0);
    // No events are handled between these calls, so the timer cannot fire and the requests pile up
    // to five.
    for (int i = 0; i < 5; ++i)
        owner.requestRedraw();
    EXPECT_NE(owner.getTimerId(), 0);
    EXPECT_EQ(owner.getPendingRedraws(), 5);
    // The sixth request does not wait for the timer: it leaves nothing pending and the timer
    // stopped. A steady stream of requests therefore cannot put off the drawing for ever.
    owner.requestRedraw();
    EXPECT_EQ(owner.getTimerId(), 0);
    EXPECT_EQ(owner.getPendingRedraws(), 0);
    owner.requestRedraw();
    // A lone request has to be served by the timer itself, so this waits with events running, for
    // two seconds at most.
    QTRY_COMPARE_WITH_TIMEOUT(owner.getTimerId(), 0, 2000);
    EXPECT_EQ(owner.getPendingRedraws(), 0);
}
