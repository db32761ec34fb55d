/*
 * Checks how AnnotationStore adds, verifies, renames and removes tie-ins, and what it asks of its
 * window on the way. The first tests give the store a ScanModel, which answers from plain lists
 * and records the calls made to it, so parents, markers and repaints can be compared exactly. One
 * of them adds a database that cannot take the record. The later tests use the real model window
 * of PipeRunTest and look at the cones and browser rows that result. Messages from both groups
 * land in one shared list, cleared before each test.
 */
#include "modeller/annotations/Annotation.h"
#include "modeller/annotations/AnnotationStore.h"
#include "modeller/annotations/AnnotationWindow.h"

#include "core/NativePath.h"
#include "modeller/database/DatabaseConnection.h"
#include "modeller/database/SqlDialect.h"
#include "modeller/database/SqlStatements.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A model with scans at given places whose ranges differ from the true
// distance by given amounts.
class ScanModel : public AnnotationWindow {
public:
    std::vector<ScanSite> sites;
    std::map<std::string, double> differences;  // loaded scans only
    std::vector<std::string> markers, removed, repainted;

    std::vector<ScanSite> scanSites() override { return sites; }
    bool scanPosition(const std::string& name, Vector& position) override
    {
        for (const ScanSite& site : sites) {
            if (site.name == name) {
                position = site.position;
                return true;
            }
        }
        return false;
    }
    // Fails for a scan without an entry in differences, which is how a scan that is not loaded is
    // played. Adding the entry later makes the same scan measurable.
    bool measureRangeDifference(const std::string& name, const Vector&, double& difference) override
    {
        const auto found = differences.find(name);
        if (found == differences.end())
            return false;
        difference = found->second;
        return true;
    }
    void addTieInMarker(const std::string& label, const Vector&, const Vector&, double) override
    {
        markers.push_back(label);
    }
    void removeTieInMarker(const std::string& label) override { removed.push_back(label); }
    void repaintScanViews(const std::string& name) override { repainted.push_back(name); }
};

// Shared by both fixtures, because the callback has no argument through which it could reach a
// fixture.
std::vector<std::string> messages;
int collect(const char* text, int)
{
    messages.emplace_back(text);
    return 1;
}

// Keeps the order of the parents, so one comparison checks the names, the verified flags and the
// order together.
std::vector<std::pair<std::string, bool>> parentsOf(const Annotation& a)
{
    std::vector<std::pair<std::string, bool>> out;
    for (const AnnotationParent& p : a.parents())
        out.emplace_back(p.scanName, p.verified);
    return out;
}

class TieInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        messages.clear();
        setAnnotationMessageCallback(&collect);
    }
    void TearDown() override { setAnnotationMessageCallback(nullptr); }
    // A fixture member, so it outlives the stores that the test bodies make with a pointer to it.
    ScanModel model;
};

TEST_F(TieInTest, ThresholdGrowsWithTheSize)
{
    AnnotationStore store(&model);
    // The growth is not a straight line: 0.2 + 2 * size fits 0 and 0.1, but would give 0.238 for
    // 0.019, where 0.22 is expected. A negative size counts as 0.
    const std::pair<double, double> cases[] = {{0.0, 0.2}, {0.1, 0.4}, {-3.0, 0.2}, {0.019, 0.22}};
    int n = 0;
    for (const auto& [size, threshold] : cases) {
        // Each round needs a new label (t0, t1, ...), since a label already in use is refused.
        ASSERT_TRUE(store.addTieIn("t" + std::to_string(n++), Vector(), Vector(0, 0, 1), size, false));
        Annotation* a = nullptr;
        // Walks to the end of the list, where the tie-in just added is expected.
        for (Annotation* i = store.firstAnnotation(); i; i = store.nextAnnotation())
            a = i;
        EXPECT_NEAR(a->tieInThreshold(), threshold, 1e-12) << size;
        EXPECT_EQ(a->category, "None");
        EXPECT_EQ(a->getParentEntry(), store.getTieInsFolder());
    }
}

TEST_F(TieInTest, NearbyConvertedScansBecomeParentsAndAreVerified)
{
    // The tie-in sits at the origin, so each scan's distance is the length of its position.
    model.sites = {
        {"a.wzc", Vector(15, 0, 0), true},     // exactly 15 away: too far
        {"b.wzc", Vector(14.99, 0, 0), true},  // disagrees
        {"c.wzc", Vector(0, 3, 0), true},      // agrees
        {"raw.wzs", Vector(1, 0, 0), true},    // not a converted scan
        {"d.wzc", Vector(0, 0, 5), false},     // not loaded
        {"e.wzc", Vector(0, 0, 6), true},      // exactly at the threshold
    };
    // The threshold is 0.2 for size 0, and a difference must be below it: c.wzc passes with 0.19,
    // while e.wzc with exactly 0.2 and b.wzc with 0.5 are dropped as parents. A scan that cannot
    // be measured stays as an unverified parent, so a.wzc or raw.wzs would show up in the list
    // below if either were let in wrongly.
    model.differences = {{"b.wzc", 0.5}, {"c.wzc", 0.19}, {"e.wzc", 0.2}};
    AnnotationStore store(&model);
    ASSERT_TRUE(store.addTieIn("T1", Vector(), Vector(0, 0, 1), 0.0, true));
    EXPECT_EQ(model.markers, std::vector<std::string>{"T1"});
    Annotation* tieIn = store.firstAnnotation();
    EXPECT_EQ(parentsOf(*tieIn), (std::vector<std::pair<std::string, bool>>{{"c.wzc", true}, {"d.wzc", false}}));
    // Every measured scan is repainted; the one not loaded is not measured.
    EXPECT_EQ(model.repainted.size(), 3u);
    // The label is in use now.
    EXPECT_FALSE(store.addTieIn("T1", Vector(1, 1, 1), Vector(0, 0, 1), 0.0, true));
    EXPECT_EQ(store.count(), 1u);
    EXPECT_EQ(model.markers.size(), 1u);

    // The scan that was not loaded is examined once it is.
    model.differences["d.wzc"] = 0.01;
    // Now d.wzc measures 0.01, below 0.2, and turns verified; c.wzc keeps its state.
    store.verifyAllTieIns();
    EXPECT_EQ(parentsOf(*tieIn), (std::vector<std::pair<std::string, bool>>{{"c.wzc", true}, {"d.wzc", true}}));

    store.removeTieIn("nothing");
    EXPECT_EQ(store.count(), 1u);
    store.removeTieIn("T1");
    EXPECT_EQ(store.count(), 0u);
    EXPECT_TRUE(model.removed.empty());  // the window deletes its own marker
}

TEST_F(TieInTest, ATieInWithoutOpenViewsStaysUnverified)
{
    model.sites = {{"a.wzc", Vector(1, 0, 0), false}};
    // A measurement would succeed and verify the scan at once, so the unverified parent below
    // shows that none was made while adding.
    model.differences = {{"a.wzc", 0.0}};
    AnnotationStore store(&model);
    ASSERT_TRUE(store.addTieIn("T", Vector(), Vector(0, 0, 1), 0.0, false));
    EXPECT_EQ(parentsOf(*store.firstAnnotation()), (std::vector<std::pair<std::string, bool>>{{"a.wzc", false}}));
}

bool databaseMode() { return true; }
void quiet(const std::string&) {}

// A tie-in the database refuses leaves nothing behind: not in the list and
// no marker in the model.
TEST_F(TieInTest, ATieInTheDatabaseRefusesIsRemovedWithItsMarker)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int dialect = -1;
    // The new database has no tables, so it opens normally but storing the annotation fails.
    QSqlDatabase connection = openDatabaseConnection(
        "tie-ins", dialect, suitePath(folder.filePath("no tables.db").toStdString()), SqliteAccess::ReadWrite);
    ASSERT_TRUE(connection.isOpen());
    const AnnotationModeHook previousMode = setAnnotationModeHook(&databaseMode);
    const SqlTraceHook previousTrace = setSqlTraceHook(&quiet);
    {
        AnnotationStore store(&model);
        store.setDatabase(connection, SqlDialectSqlite);
        // The result is true although nothing is kept: a refusal by the database shows in the
        // count and the message, not in the return value.
        EXPECT_TRUE(store.addTieIn("T", Vector(), Vector(0, 0, 1), 0.0, true));
        EXPECT_EQ(store.count(), 0u);
        EXPECT_EQ(model.markers, std::vector<std::string>{"T"});
        EXPECT_EQ(model.removed, std::vector<std::string>{"T"});
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), "Failed to add annotation to database.\nUnknown error.");
    }
    setAnnotationModeHook(previousMode);
    setSqlTraceHook(previousTrace);
    // Qt expects no QSqlDatabase object to still refer to a connection when it is removed, so the
    // local one is emptied first.
    connection = QSqlDatabase();
    closeDatabaseConnection("tie-ins");
}

}

// ---- the markers of a model window's tie-ins

#include "modeller/entities/tests/window/PipeRunFixture.h"
#include "modeller/primitives/ConeObject.h"
#include "modeller/shell/GenericListView.h"

namespace {

class ModelWindowTieIns : public PipeRunTest {
public:
    void SetUp() override
    {
        PipeRunTest::SetUp();
        ::messages.clear();
        setAnnotationMessageCallback(&collect);
    }
    // Runs even when a failed ASSERT leaves the test early, so neither the callback nor a test's
    // rename prompt reaches the next test.
    void TearDown() override
    {
        setAnnotationMessageCallback(nullptr);
        setAnnotationRenamePrompt(previousPrompt);
        PipeRunTest::TearDown();
    }
    // Null means either that the group is absent or that it has no member of that name, so a check
    // for null also holds once the whole group has gone.
    ThreeDEntity* marker(const std::string& name) const
    {
        ThreeDEntity* group = window->getRootNode()->findObjectByName("Tie-In Cones");
        if (group == nullptr)
            return nullptr;
        for (ThreeDEntity* member : listElements(group->getChildren()))
            if (member->getName() == name)
                return member;
        return nullptr;
    }
    AnnotationRenamePrompt previousPrompt = nullptr;
    std::unique_ptr<GenericListView> page;
};

}  // namespace

TEST_F(ModelWindowTieIns, ATieInHasItsConeInTheWindowWhoseTipIsThePoint)
{
    AnnotationStore* store = window->getAnnotationStore();
    ASSERT_TRUE(store->addTieIn("T1", Vector(1, 2, 3), Vector(0, 0, 1), 0.1, true));
    auto* cone = dynamic_cast<ConeObject*>(marker("Tie-In_T1"));
    ASSERT_NE(cone, nullptr) << "the window made the marker";
    Vector start, end;
    cone->getStartPoint(start, nullptr);
    cone->getEndPoint(end, nullptr);
    // The cone starts 0.04 behind the point, against the direction (0, 0, 1), at z = 2.96, and
    // ends in its tip at the point itself.
    EXPECT_NEAR(start.z, 3.0 - 0.04, 1e-9);
    EXPECT_NEAR(end.x, 1.0, 1e-9);
    EXPECT_NEAR(end.y, 2.0, 1e-9);
    EXPECT_NEAR(end.z, 3.0, 1e-9);

    // Renamed, the marker follows; deleted, it goes.
    previousPrompt = setAnnotationRenamePrompt([](const std::string&, std::string& result) {
        result = "T2";
        return true;
    });
    Annotation* tieIn = store->firstAnnotation();
    ASSERT_NE(tieIn, nullptr);
    tieIn->rename();
    EXPECT_EQ(marker("Tie-In_T1"), nullptr);
    ASSERT_NE(marker("Tie-In_T2"), nullptr);
    tieIn->confirmDelete();
    EXPECT_EQ(store->count(), 0u);
    EXPECT_EQ(marker("Tie-In_T2"), nullptr);

    // Without the marker flag the window is left alone.
    ASSERT_TRUE(store->addTieIn("T3", Vector(0, 0, 0), Vector(1, 0, 0), 0.0, false));
    EXPECT_EQ(marker("Tie-In_T3"), nullptr);
}

TEST_F(ModelWindowTieIns, TheAnnotationsAreListedOnTheModelsBrowserPage)
{
    // The page outlives the window (a fixture member), whose entries' rows go first.
    page = std::make_unique<GenericListView>(nullptr, nullptr, browserPageRole, nullptr, "model page");
    window->setBrowserList(page.get());
    AnnotationStore* store = window->getAnnotationStore();
    ASSERT_TRUE(store->addTieIn("T1", Vector(1, 2, 3), Vector(0, 0, 1), 0.1, false));
    Annotation* tieIn = store->firstAnnotation();
    ASSERT_NE(tieIn, nullptr);
    // The row does not depend on the marker: this tie-in was added without one and is still
    // listed, as is its folder.
    EXPECT_EQ(tieIn->getListView(), page.get());
    ASSERT_NE(store->getTieInsFolder(), nullptr);
    EXPECT_EQ(store->getTieInsFolder()->getListView(), page.get());
}
