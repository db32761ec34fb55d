// A plan hooked under a model: its floor-plan entity, the transform between
// model and plan coordinates and its block of the model report.

#include "modeller/entities/tests/window/EntityFixture.h"

#include "PlanTestSupport.h"

#include "DXFHooked.h"

#include "core/PathFunctions.h"

#include "modeller/dialogs/tests/OptionsCommands.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/PyxFunctionality.h"
#include "modeller/solids/ENTITY_FLOORPLAN.h"

#include <QTemporaryDir>

#include <QTest>
#include <QWidget>

#include <cmath>
#include <sstream>

namespace {

struct TestFrame : DXFHookedFrame {
    QWidget parent;
    Vector eye{0, 0, 1.5};
    int modelContext = 0;
    struct Site {
        const char* name;
        Vector at;
        bool loaded, current, shown;
    };
    std::vector<Site> sites;
    int counts = 0;
    int countScanSites(float lower, float upper) override
    {
        ++counts;
        int n = 0;
        for (const Site& s : sites)
            n += s.at.z > lower && s.at.z < upper;
        return n;
    }
    void getScanSites(float lower, float upper, int count, const char** names, Vector* at, unsigned char* loaded,
                      unsigned char* current, unsigned char* shown) override
    {
        int i = 0;
        for (const Site& s : sites)
            if (s.at.z > lower && s.at.z < upper && i < count) {
                names[i] = s.name;
                at[i] = s.at;
                loaded[i] = s.loaded;
                current[i] = s.current;
                shown[i] = s.shown;
                ++i;
            }
    }
    QWidget* planWidgetParent() override { return &parent; }
    Vector modelEyePosition() override { return eye; }
    void makeModelContextCurrent() override { ++modelContext; }
};

class HookedPlan : public EntityTest {
protected:
    void SetUp() override
    {
        application();
        EntityTest::SetUp();
        if (!std::getenv("DISPLAY") || QOpenGLContext::globalShareContext() == nullptr)
            GTEST_SKIP() << "no X display with shared GL contexts";
        file = std::make_unique<PlanFile>(rectanglePlan(0, 0, 200, 100));
    }
    void TearDown() override
    {
        plan.reset();
        frame.reset();
        EntityTest::TearDown();
    }
    // A plan 200 x 100 (known extents) at scale s with the origin from the
    // reference points.
    DXFHooked* hook(float scale, float direction, const char* name = nullptr)
    {
        auto* data = new DXFHookedData;
        data->setFilename(name != nullptr ? name : file->path.c_str());
        data->setDirection(direction);
        data->setModelRefPoint(2, 3);
        data->setPlanRefPoint(150, 60);
        data->setOrigin(FloatVector(150 - scale * 2, 60 - scale * 3, 0));
        frame = std::make_unique<TestFrame>();
        entity = nullptr;
        plan = std::make_unique<DXFHooked>(frame.get(), data, entity, 0.5f, scale, true, FloatVector(0, 0, 0),
                                           FloatVector(200, 100, 0), Vector(0, 0, 0));
        return plan.get();
    }
    std::unique_ptr<PlanFile> file;
    std::unique_ptr<TestFrame> frame;
    std::unique_ptr<DXFHooked> plan;
    ENTITY_FLOORPLAN* entity = nullptr;
};

}  // namespace

TEST_F(HookedPlan, ReadsThePlanAndWritesItsEntity)
{
    DXFHooked* h = hook(10, 30);
    ASSERT_TRUE(h->isLoaded());
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(h->getPlanEntity(), entity);
    EXPECT_FLOAT_EQ(h->getDrawing()->getViewScale(), 0.06f * 10);
    EXPECT_FLOAT_EQ(h->getFloorPlanScale(), 10.0f);
    EXPECT_FLOAT_EQ(h->getPlanHeight(), 0.5f);
    EXPECT_EQ(h->getViewer()->parentWidget(), &frame->parent);
    EXPECT_GT(frame->modelContext, 0);
    EXPECT_EQ(std::string(entity->getPlanFileName()), lastTwoPathComponents(file->path));
    EXPECT_FLOAT_EQ(entity->getScale(), 10.0f);
    EXPECT_FLOAT_EQ(entity->getDirection(), 30.0f);
    EXPECT_EQ(entity->getWindowMaxEdgeCorner(), SPAposition(200, 100, 0));
    EXPECT_FLOAT_EQ(entity->getPlanRefPntX(), 150.0f);
    EXPECT_TRUE(h->getShowScanSites());
    EXPECT_FALSE(h->getShowNames());
    EXPECT_FALSE(h->usesPlanCoordinates());

    // Relocating rewrites the same entity.
    h->getHookedData()->setDirection(45);
    EXPECT_EQ(h->relocate(h->getHookedData(), 0.5f, 20, Vector(1, 2, 3)), entity);
    EXPECT_FLOAT_EQ(entity->getDirection(), 45.0f);
    EXPECT_FLOAT_EQ(entity->getScale(), 20.0f);
    EXPECT_FLOAT_EQ(h->getDrawing()->getViewScale(), 0.06f * 20);
}

TEST_F(HookedPlan, ModelToPlanAndBack)
{
    DXFHooked* h = hook(10, 0);
    ASSERT_TRUE(h->isLoaded());
    // Direction 0: the model reference point falls on the plan reference point.
    FloatVector p = h->modelToPlan(2, 3, 0);
    EXPECT_NEAR(p.x, 150, 1e-3);
    EXPECT_NEAR(p.y, 60, 1e-3);
    // Direction 90: turned by 90 degrees about the extents centre (100, 50).
    h->getHookedData()->setDirection(90);
    p = h->modelToPlan(2, 3, 0);
    EXPECT_NEAR(p.x, 100 - (60 - 50), 1e-3);
    EXPECT_NEAR(p.y, 50 + (150 - 100), 1e-3);
    // The centre pixel of a window centred on the image of a model point is
    // that point.
    h->getHookedData()->setDirection(30);
    const FloatVector image = h->modelToPlan(4, -1, 0);
    DXFDrawing* d = h->getDrawing();
    d->setWindowMinEdgeCorner(FloatVector(image.x - 40, image.y - 30, 0));
    d->setWindowMaxEdgeCorner(FloatVector(image.x + 40, image.y + 30, 0));
    Vector eye;
    h->planToModel(40, 30, 80, 60, eye);
    EXPECT_NEAR(eye.x, 4, 1e-4);
    EXPECT_NEAR(eye.y, -1, 1e-4);
    EXPECT_DOUBLE_EQ(eye.z, 1.5) << "the eye keeps its height";
    // The view centres on the eye's image.
    frame->eye = Vector(4, -1, 1.5);
    FloatVector centre;
    h->getViewpointCentre(centre);
    EXPECT_NEAR(centre.x, image.x, 1e-3);
    EXPECT_NEAR(centre.y, image.y, 1e-3);
}

TEST_F(HookedPlan, PlanBlockOfTheModelReport)
{
    DXFHooked* h = hook(1000, 0);
    ASSERT_TRUE(h->isLoaded());
    h->getHookedData()->setScanSitesLimits(-10000000.0f, 10000000.0f);
    std::ostringstream bare;
    h->writePlanBlock(bare, true, nullptr, 0);
    const std::string name = lastTwoPathComponents(file->path);
    EXPECT_EQ(bare.str(), "\t<plan\n"
                          "\t\torigin = \"-1850 -2940 0\"\n"
                          "\t\tdirection = \"0\"\n"
                          "\t\tscanSitesLowerLimit = \"-1e+07\"\n"
                          "\t\tscanSitesUpperLimit = \"1e+07\"\n"
                          "\t\teyeHeightDbleClick = \"1.5\"\n"
                          "\t\tmodelRefPntX = \"2\"\n"
                          "\t\tmodelRefPntY = \"3\"\n"
                          "\t\tplanRefPntX = \"150\"\n"
                          "\t\tplanRefPntY = \"60\"\n"
                          "\t\tscale = \"1000\" >\n"
                          "\t\t\t<plan:filename>" +
                              name +
                              "</plan:filename>\n"
                              "\t</plan>\n");

    auto* picture = new DXFPictureData;
    picture->setFilename("c:\\photos\\site1\\p1&2.jpg");
    picture->setPosition(FloatVector(10.5f, 20, 0));
    picture->setDirection(90);
    ATTRIB_GIFIMAGE* attrib = nullptr;
    h->getHookedData()->addPictureData(picture, entity, attrib);
    std::ostringstream withPicture;
    h->writePlanBlock(withPicture, true, nullptr, 0);
    EXPECT_NE(withPicture.str().find("\t\t\t<picture\n\t\t\t\tpicPos = \"10.5 20 0\"\n\t\t\t\tdirection = \"90\" >\n"
                                     "\t\t\t\t<picture:filename>site1\\p1&amp;2.jpg</picture:filename>\n"
                                     "\t\t\t</picture>\n\t</plan>\n"),
              std::string::npos)
        << withPicture.str();

    // The block, wrapped in a root element, is well-formed XML (namespace
    // prefixes declared on the root).
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        const PlanFile xml("<report xmlns:plan=\"p\" xmlns:picture=\"q\">\n" + withPicture.str() + "</report>\n",
                           "plan_block_" + std::to_string(::getpid()) + ".xml");
        EXPECT_EQ(std::system(("xmllint --noout " + xml.path).c_str()), 0);
    }
}

TEST_F(HookedPlan, PlaceholderAndUnreadablePlans)
{
    auto* data = new DXFHookedData;
    frame = std::make_unique<TestFrame>();
    entity = nullptr;
    plan = std::make_unique<DXFHooked>(frame.get(), data, entity, 0, 1, true, FloatVector(), FloatVector(1, 1, 0),
                                       Vector());
    // No file name reads as an empty plan: the model's placeholder.
    EXPECT_TRUE(plan->isLoaded());
    std::ostringstream out;
    plan->writePlanBlock(out, true, nullptr, 0);
    EXPECT_TRUE(out.str().empty()) << "the placeholder plan writes nothing";

    // Filling the placeholder with a real plan (the empty drawing goes).
    auto* real = new DXFHookedData;
    real->setFilename(file->path);
    plan->setPlan(frame.get(), real, entity, 0.25f, 2, true, FloatVector(0, 0, 0), FloatVector(200, 100, 0));
    EXPECT_TRUE(plan->isLoaded());
    ASSERT_NE(entity, nullptr);
    EXPECT_FLOAT_EQ(plan->getDrawing()->getViewScale(), 0.12f);
    EXPECT_EQ(plan->getHookedData(), real);
    EXPECT_STREQ(plan->getPlanFileName(), file->path.c_str());

    // A file that cannot be read leaves the plan unread and no entity made.
    auto* lost = new DXFHookedData;
    lost->setFilename((std::filesystem::temp_directory_path() / "no_such_dir" / "lost.dxf").string());
    ENTITY_FLOORPLAN* none = nullptr;
    DXFHooked unread(frame.get(), lost, none, 0, 1, false, FloatVector(), FloatVector(), Vector());
    EXPECT_FALSE(unread.isLoaded());
    EXPECT_EQ(none, nullptr);
}

TEST_F(HookedPlan, TheModelsPlaceholderPlanAsksNothing)
{
    // As a model window makes its empty plan: no file, extents not claimed.
    MessageCapture messages;
    frame = std::make_unique<TestFrame>();
    entity = nullptr;
    plan = std::make_unique<DXFHooked>(frame.get(), new DXFHookedData, entity, 0, 1, false,
                                       FloatVector(-1e9f, -1e9f, -1e9f), FloatVector(1e9f, 1e9f, 1e9f), Vector());
    EXPECT_TRUE(plan->isLoaded());
    EXPECT_TRUE(messages.texts.empty()) << (messages.texts.empty() ? "" : messages.texts[0]);
    EXPECT_EQ(plan->getViewer()->getSearchRenders(), 0);
    EXPECT_FLOAT_EQ(plan->getMinEdgeCorner().x, -1e9f);
}

TEST_F(HookedPlan, ScanSitesInTheirColours)
{
    DXFHooked* h = hook(10, 0);
    ASSERT_TRUE(h->isLoaded());
    h->getHookedData()->setScanSitesLimits(-5, 5);
    DXFViewerP* w = h->getViewer();
    w->resize(100, 100);
    h->getDrawing()->setViewScale(2.0f);  // 0.2 model units per pixel: flat discs of 2 x 10 plan units
    // No site between the limits: nothing drawn, asked again next time.
    frame->sites = {{"far\\high", Vector(0, 0, 9), false, false, true}};
    ASSERT_TRUE(w->openOffscreen(QOpenGLContext::globalShareContext(), 100, 100));
    w->redraw();
    EXPECT_EQ(h->getScanSiteCount(), 0);
    EXPECT_TRUE(h->areScanSitesDirty());
    w->redraw();
    EXPECT_EQ(frame->counts, 2);

    // Eye on the model point (5, 2): the view centres on its image (100, 50).
    frame->eye = Vector(5, 2, 1.5);
    frame->sites = {{"s\\normal", Vector(2, 2, 1), false, false, true},
                    {"s\\both", Vector(8, 2, 1), true, true, true},
                    {"s\\loaded", Vector(5, 4, 1), true, false, true},
                    {"s\\hidden", Vector(5, 0, 1), false, false, false}};
    h->invalidateScanSites();
    w->redraw();
    EXPECT_EQ(h->getScanSiteCount(), 4);
    EXPECT_FALSE(h->areScanSitesDirty());
    const QImage image = w->grabOffscreen();
    // Plan point (x, y) at pixel ((x - 0) / 2, 99 - (y - 0) / 2) from the top: window 0..200 x 0..100.
    auto at = [&](double mx, double my) {
        const FloatVector p = h->modelToPlan(static_cast<float>(mx), static_cast<float>(my), 0);
        const FloatVector lo = h->getDrawing()->getWindowMinEdgeCorner();
        return QPoint(static_cast<int>((p.x - lo.x) / 2.0), 99 - static_cast<int>((p.y - lo.y) / 2.0));
    };
    const QPoint normal = at(2, 2) + QPoint(-3, 3), both = at(8, 2) + QPoint(-3, 3), loaded = at(5, 4) + QPoint(-3, 3),
                 hidden = at(5, 0) + QPoint(-3, 3);
    EXPECT_TRUE(hasColourNear(image, normal.x(), normal.y(), qRgb(0, 0, 255)));
    EXPECT_TRUE(hasColourNear(image, both.x(), both.y(), qRgb(255, 255, 0))) << "current wins over loaded";
    EXPECT_TRUE(hasColourNear(image, loaded.x(), loaded.y(), qRgb(255, 0, 0)));
    EXPECT_FALSE(hasColourNear(image, hidden.x(), hidden.y(), qRgb(0, 0, 255))) << "a hidden node is not drawn";
    // Names under the sites, as wide as the symbols, yellow (the current
    // site's red) below each symbol.
    h->setShowNames(true);
    w->redraw();
    const QImage named = w->grabOffscreen();
    bool yellowBelow = false;
    for (int dy = 0; dy < 6 && !yellowBelow; ++dy)
        for (int dx = -8; dx <= 10 && !yellowBelow; ++dx)
            yellowBelow = hasColourNear(named, at(2, 2).x() + dx, at(2, 2).y() + dy, qRgb(255, 255, 0));
    EXPECT_TRUE(yellowBelow) << "the name of the normal site";
    h->setShowNames(false);
    // The isometric view draws the sites as shaded spheroids.
    QTest::keyClick(w, Qt::Key_Control);
    ASSERT_TRUE(w->isIsometric());
    w->redraw();
    const QImage iso = w->grabOffscreen();
    bool someBlue = false;
    for (int y = 0; y < iso.height() && !someBlue; ++y)
        for (int x = 0; x < iso.width() && !someBlue; ++x) {
            const QRgb p = iso.pixel(x, y);
            someBlue = qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) > 100;
        }
    EXPECT_TRUE(someBlue);
    // Names in the isometric view are drawn beside the spheroids at any zoom.
    h->setShowNames(true);
    w->redraw();
    EXPECT_NE(w->grabOffscreen(), iso) << "the isometric view shows the names";
    h->setShowNames(false);
    QTest::keyClick(w, Qt::Key_Control);
    // Sites that leave the limits are dropped, not drawn from the old arrays.
    const auto kept = frame->sites;
    for (auto& site : frame->sites)
        site.at.z = 20;
    h->invalidateScanSites();
    w->redraw();
    EXPECT_EQ(h->getScanSiteCount(), 0);
    EXPECT_TRUE(h->areScanSitesDirty());
    EXPECT_FALSE(hasColourNear(w->grabOffscreen(), normal.x(), normal.y(), qRgb(0, 0, 255)));
    frame->sites = kept;
    w->redraw();
    EXPECT_EQ(h->getScanSiteCount(), 4);
    // Off: no refresh, nothing drawn.
    h->setShowScanSites(false);
    h->invalidateScanSites();
    const int counts = frame->counts;
    w->redraw();
    EXPECT_EQ(frame->counts, counts);
    EXPECT_FALSE(hasColourNear(w->grabOffscreen(), normal.x(), normal.y(), qRgb(0, 0, 255)));
}

// The first flat symbols of a plan take the symbol size the options file holds
// at that moment, saved there by another window after this program read it;
// later redraws keep the lists' size.
TEST_F(HookedPlan, FirstFlatSymbolsTakeTheSymbolSizeSavedSince)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    GlobalVariables options(folder);
    ASSERT_DOUBLE_EQ(options.SizeOfScanSitesInPlan, 2.0);
    auto saveSize = [&](double size) {
        GlobalVariables other(folder);
        other.SizeOfScanSitesInPlan = size;
        return other.writeOptionsFile();
    };
    ASSERT_TRUE(saveSize(4.0));
    ASSERT_DOUBLE_EQ(options.SizeOfScanSitesInPlan, 2.0);
    OptionsCommands commands(&options);
    struct Restore {
        PyxFunctionality* previous = pyxFnc;
        ~Restore() { pyxFnc = previous; }
    } restore;
    pyxFnc = &commands;

    DXFHooked* h = hook(10, 0);
    ASSERT_TRUE(h->isLoaded());
    h->getHookedData()->setScanSitesLimits(-5, 5);
    frame->eye = Vector(5, 2, 1.5);
    frame->sites = {{"s\normal", Vector(2, 2, 1), false, false, true}};
    DXFViewerP* w = h->getViewer();
    w->resize(100, 100);
    h->getDrawing()->setViewScale(2.0f);
    ASSERT_TRUE(w->openOffscreen(QOpenGLContext::globalShareContext(), 100, 100));
    w->redraw();
    ASSERT_EQ(h->getScanSiteCount(), 1);
    EXPECT_DOUBLE_EQ(options.SizeOfScanSitesInPlan, 4.0) << "read from the file, not the document read at start";
    ASSERT_TRUE(saveSize(6.0));
    w->redraw();
    EXPECT_DOUBLE_EQ(options.SizeOfScanSitesInPlan, 4.0) << "built lists do not read the file again";
}
